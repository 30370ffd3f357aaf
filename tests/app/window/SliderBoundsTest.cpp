// The bounds and ticks of a setting slider in a real window, and the window's own number fields
// (a slider's Min and Max, the preferences): a slider never offers a value the setting's type
// cannot hold, however its bounds were set; an integer slider's labels stand under the values
// they name; a text these fields cannot take is said in the status bar, never refused in silence;
// a number wider than its field shows its start or a shorter exponent form.
#include "tests/app/support/SettingsWindowFixture.h"

#include "app/window/DocumentContentView.h"
#include "app/window/PlotArea.h"
#include "app/window/WindowStatusBar.h"
#include "sidebar/BoardViewLayouts.h"
#include "settings/FieldTextStart.h"
#include "sidebar/PlotSettingsWindow.h"
#include "tests/support/DecimalLocale.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>

#include <cfloat>
#include <cmath>
#include <limits>
#include <type_traits>
#include <variant>

namespace {

class SliderBoundsTest : public WindowSettingsTest {
protected:
    void TearDown() override {
        QLocale::setDefault(previousLocale_);
        WindowSettingsTest::TearDown();
    }

    QString statusText() const { return window->content().statusBar().statusText()->text(); }

    // The slider row of the setting in the window's tray, or in its own slider window; held
    // so that a row a key took away (its window closed, its slider removed) reads as gone.
    QPointer<RPCSliderControlRow> openSlider(const QString& name, bool inOwnWindow) {
        const auto rpc = window->bridge().rpc(QStringLiteral("/"), name);
        if (!rpc)
            return nullptr;
        if (!inOwnWindow) {
            window->toggleRPCSlider(*rpc);
            settle();
            return sliderRow(name);
        }
        window->popouts().popOutSlider(RPCSliderConfiguration::make(*rpc, nullptr));
        settle();
        PopoutWindow* popout = window->popouts().sliderPopout(rpc->id());
        return popout ? popout->findChild<RPCSliderControlRow*>() : nullptr;
    }

    void enterInto(QLineEdit* field, const QString& text) {
        typeInto(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        settle();
    }

    // A drag of the slider from its middle to x (outside the track reaches an end), released.
    void dragTo(RPCValueSlider* slider, double x) {
        const QPointF start(slider->width() / 2.0, 20);
        const QPointF end(x, 20);
        auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, slider->mapToGlobal(at), Qt::LeftButton, buttons,
                              Qt::NoModifier);
            QApplication::sendEvent(slider, &event);
        };
        send(QEvent::MouseButtonPress, start, Qt::LeftButton);
        send(QEvent::MouseMove, end, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, end, Qt::NoButton);
        settle();
    }

    static QString localeNumber(double value) {
        return QLocale().toString(value, 'f', QLocale::FloatingPointShortest);
    }

    void useGermanLocale() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }

private:
    QLocale previousLocale_;
};

} // namespace

// On the i16 offset slider, Min -40000 and Max 40000 become the type's -32768 and 32767, in the
// window's tray and in the slider's own window; a drag to either end sends a value the device
// takes, and the ends' labels are written as the fields write them.
TEST_F(SliderBoundsTest, TypedBoundsStayInsideTheSettingsType) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const bool inOwnWindow : {false, true}) {
        SCOPED_TRACE(inOwnWindow ? "slider window" : "tray");
        connectDevice({setting("offset", "i16", JSONValue::number(-5))});
        const QPointer<RPCSliderControlRow> row = openSlider("offset", inOwnWindow);
        ASSERT_TRUE(row);
        enterInto(row->minimumField(), localeNumber(-40000));
        ASSERT_TRUE(row) << "the slider went with Return";
        enterInto(row->maximumField(), localeNumber(40000));
        ASSERT_TRUE(row) << "the slider went with Return";
        EXPECT_EQ(row->minimumField()->text(), localeNumber(-32768));
        EXPECT_EQ(row->maximumField()->text(), localeNumber(32767));
        EXPECT_EQ(row->slider()->lower(), -32768);
        EXPECT_EQ(row->slider()->upper(), 32767);
        // The ends' labels read as the fields under them do.
        std::vector<QString> labels;
        for (const SliderTickMark& tick : row->slider()->ticks())
            if (tick.label)
                labels.push_back(*tick.label);
        ASSERT_GE(labels.size(), 2u);
        EXPECT_EQ(labels.front(), "-32,768");
        EXPECT_EQ(labels.back(), "32,767");

        calls.clear();
        dragTo(row->slider(), -40);
        ASSERT_FALSE(writes().isEmpty());
        EXPECT_EQ(writes().last(), "offset=-32768");
        ASSERT_TRUE(row) << "the slider went with the drag";
        calls.clear();
        dragTo(row->slider(), row->slider()->width() + 40);
        ASSERT_FALSE(writes().isEmpty());
        EXPECT_EQ(writes().last(), "offset=32767");

        // A u8 minimum typed below 0 is 0.
        connectDevice({setting("level", "u8", JSONValue::number(3))});
        const QPointer<RPCSliderControlRow> level = openSlider("level", inOwnWindow);
        ASSERT_TRUE(level);
        enterInto(level->minimumField(), localeNumber(-5));
        ASSERT_TRUE(level) << "the slider went with Return";
        EXPECT_EQ(level->slider()->lower(), 0);
        EXPECT_EQ(level->minimumField()->text(), localeNumber(0));
    }
}

// led.brightness (u8) at 128 in its own slider window (Open Slider in Window from the setting's
// field): a Min typed at or past the type's top ("1.000", a thousand, in German) stops below the
// top, so that Max stays above Min; the value, outside the range, has no thumb at an end (where
// it would read as the bound); the ends carry their labels, and a drag to either end sends it.
// The same for the other types' tops (a type of floats steps to its next float), in German and
// English, and for a saved range whose minimum lies at the top.
TEST_F(SliderBoundsTest, AMinimumAtTheTypesTopLeavesALiveSlider) {
    struct Case {
        const char* type;
        double value;
        double typedMinimum;
        double lower;
        double upper;
    };
    const Case cases[] = {
        {"u8", 128, 1000, 254, 255},
        {"u8", 128, 255, 254, 255},
        {"i16", -5, 40000, 32766, 32767},
        {"f32", 1.5, 1e39, double(std::nextafter(FLT_MAX, 0.0f)), double(FLT_MAX)},
        {"f64", 1.5, DBL_MAX, std::nextafter(DBL_MAX, 0.0), DBL_MAX},
    };
    // The numbers the core got, exactly.
    const auto written = [this] {
        std::vector<double> numbers;
        for (const RecordedCall& call : calls)
            if (call.argument)
                std::visit(
                    [&](const auto& v) {
                        if constexpr (std::is_arithmetic_v<std::decay_t<decltype(v)>>)
                            numbers.push_back(double(v));
                    },
                    *call.argument);
        return numbers;
    };
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);

    // A saved range whose minimum lies at the type's top comes back below it.
    BoardViewLayoutStore store;
    store.boards[QStringLiteral("test")].sliders = {
        {QStringLiteral("level"), 255, 255, std::nullopt, true, true}};
    UserDefaults::shared().setValue(BoardViewLayouts::storageKey, *store.rawValue());
    connectDevice({setting("level", "u8", JSONValue::number(128))});
    RPCSliderControlRow* restored = sliderRow("level");
    EXPECT_EQ(restored->slider()->lower(), 254);
    EXPECT_EQ(restored->slider()->upper(), 255);
    window->toggleRPCSlider(*window->bridge().rpc(QStringLiteral("/"), QStringLiteral("level")));
    settle();

    for (const QLocale& locale : {german, english})
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1, %2, Min %3")
                             .arg(locale.name(), QString::fromLatin1(c.type))
                             .arg(c.typedMinimum)
                             .toStdString());
            QLocale::setDefault(locale);
            connectDevice({setting("level", c.type, JSONValue::number(c.value))});
            chooseFromFieldMenu(row("level")->valueField(), "Open Slider in Window");
            const QPointer<PopoutWindow> popout =
                window->popouts().sliderPopout(QStringLiteral("/#level"));
            ASSERT_TRUE(popout);
            activate(popout);
            settle();
            const QPointer<RPCSliderControlRow> slider = popout->findChild<RPCSliderControlRow*>();
            ASSERT_TRUE(slider);
            enterInto(slider->minimumField(), localeNumber(c.typedMinimum));
            ASSERT_TRUE(slider) << "the slider went with Return";
            EXPECT_EQ(slider->slider()->lower(), c.lower);
            EXPECT_EQ(slider->slider()->upper(), c.upper);
            EXPECT_LT(slider->slider()->lower(), slider->slider()->upper());
            EXPECT_FALSE(slider->slider()->thumbCentre()) << "the value outside drawn at an end";
            std::vector<QString> labels;
            for (const SliderTickMark& tick : slider->slider()->ticks())
                if (tick.label)
                    labels.push_back(*tick.label);
            EXPECT_GE(labels.size(), 2u);

            calls.clear();
            dragTo(slider->slider(), -40);
            ASSERT_TRUE(slider) << "the slider went with the drag";
            EXPECT_EQ(written(), std::vector<double>{c.lower});
            calls.clear();
            dragTo(slider->slider(), slider->slider()->width() + 40);
            ASSERT_TRUE(slider) << "the slider went with the drag";
            EXPECT_EQ(written(), std::vector<double>{c.upper});
            popout->close();
            settle();
        }
}

// A saved slider whose range runs past its setting's type comes back inside it.
TEST_F(SliderBoundsTest, RestoredBoundsStayInsideTheSettingsType) {
    BoardViewLayoutStore store;
    store.boards[QStringLiteral("test")].sliders = {
        {QStringLiteral("offset"), -40000, 40000, std::nullopt, true, true}};
    UserDefaults::shared().setValue(BoardViewLayouts::storageKey, *store.rawValue());

    connectDevice({setting("offset", "i16", JSONValue::number(-5))});
    RPCSliderControlRow* row = sliderRow("offset");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->slider()->lower(), -32768);
    EXPECT_EQ(row->slider()->upper(), 32767);
    calls.clear();
    dragTo(row->slider(), -40);
    ASSERT_FALSE(writes().isEmpty());
    EXPECT_EQ(writes().last(), "offset=-32768");
}

// An integer slider has ticks on whole numbers only, and each label names the value it stands
// under: offset at -5 gives 0 ... 10 (in a wide slider window, where a float range would get
// half steps), offset at 0 gives 0 ... 1 with both ends labelled.
TEST_F(SliderBoundsTest, IntegerSliderLabelsStandUnderTheirValues) {
    struct Case {
        double value;
        double upper;
        std::vector<double> labelledEnds;
    };
    const Case cases[] = {{-5, 10, {0, 10}}, {0, 1, {0, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        connectDevice({setting("offset", "i16", JSONValue::number(c.value))});
        const QPointer<RPCSliderControlRow> row = openSlider("offset", true);
        ASSERT_TRUE(row);
        row->window()->resize(1300, 200);
        settle();
        ASSERT_TRUE(row) << "the slider window closed";
        ASSERT_GT(row->slider()->width(), 1100);
        EXPECT_EQ(row->slider()->lower(), 0);
        EXPECT_EQ(row->slider()->upper(), c.upper);

        const auto ticks = row->slider()->ticks();
        ASSERT_FALSE(ticks.empty());
        std::vector<double> labelled;
        for (const SliderTickMark& tick : ticks) {
            EXPECT_EQ(tick.value, std::round(tick.value)) << tick.id().toStdString();
            if (tick.label) {
                EXPECT_EQ(*tick.label, QString::number(tick.value, 'f', 0));
                labelled.push_back(tick.value);
            }
        }
        ASSERT_GE(labelled.size(), 2u);
        EXPECT_EQ(labelled.front(), c.labelledEnds.front());
        EXPECT_EQ(labelled.back(), c.labelledEnds.back());
        window->popouts().closeSliderPopouts({});
        settle();
    }
}

// A float slider over a narrow range far from zero (gain, Min 1000, Max 1000.5) labels its
// scale with the digits its ticks need ("1,000.1", "1,000.2"), in the tray and in its own
// window, in English and German: four significant digits read "1,000" under every tick, so
// all but the first label were left out.
TEST_F(SliderBoundsTest, AFloatSliderOverANarrowRangeLabelsItsScale) {
    for (const DecimalMark mark : {DecimalMark::point, DecimalMark::comma}) {
        for (const bool inOwnWindow : {false, true}) {
            SCOPED_TRACE(std::string(decimalMarkName(mark)) + (inOwnWindow ? " window" : " tray"));
            DecimalLocaleScope locale(mark);
            ASSERT_TRUE(locale.entered());
            connectDevice({setting("gain", "f32", JSONValue::number(1000.2))});
            RPCSliderControlRow* row = openSlider("gain", inOwnWindow);
            ASSERT_TRUE(row);
            enterInto(row->maximumField(), localeNumber(1000.5));
            enterInto(row->minimumField(), localeNumber(1000));
            ASSERT_EQ(row->slider()->lower(), 1000);
            ASSERT_EQ(row->slider()->upper(), 1000.5);
            std::vector<double> values;
            std::vector<QString> texts;
            for (const SliderTickMark& tick : row->slider()->ticks())
                if (tick.label) {
                    values.push_back(tick.value);
                    texts.push_back(*tick.label);
                }
            ASSERT_GE(texts.size(), 3u);
            for (std::size_t i = 0; i < texts.size(); ++i) {
                // Each reads as its own tick, to a tenth.
                EXPECT_NEAR(QLocale().toDouble(texts[i]), values[i], 0.05)
                    << texts[i].toStdString();
                if (i > 0) {
                    EXPECT_NE(texts[i], texts[i - 1]);
                }
            }
            if (inOwnWindow)
                window->popouts().closeSliderPopouts({});
            else
                window->toggleRPCSlider(*window->bridge().rpc(QStringLiteral("/"), "gain"));
            settle();
        }
    }
}

// An i16 slider over the whole range of its type, -32768 ... 32767, keeps its labels apart,
// its ends' labels too ("30,00032,767" ran together at the tray's end), in the tray of a new
// window and of one as wide as the screen, and in the slider's own window as it opens, widened
// and at its narrowest.
TEST_F(SliderBoundsTest, TheEndLabelsOfAWholeI16RangeKeepApartFromTheirNeighbours) {
    struct Case {
        const char* where;
        bool inOwnWindow;
        int windowWidth; // 0: as it opens
    };
    const Case cases[] = {
        {"tray of a new window", false, 1280},
        {"tray of a window as wide as the screen", false, 1600},
        {"slider window as it opens", true, 0},
        {"widened slider window", true, 1300},
        {"slider window at its narrowest", true, 360},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        connectDevice({setting("offset", "i16", JSONValue::number(0))});
        if (!c.inOwnWindow) {
            window->resize(c.windowWidth, 820);
            settle();
        }
        const QPointer<RPCSliderControlRow> row = openSlider("offset", c.inOwnWindow);
        ASSERT_TRUE(row);
        if (c.inOwnWindow && c.windowWidth > 0) {
            row->window()->resize(c.windowWidth, 200);
            settle();
            ASSERT_TRUE(row) << "the slider window closed";
        }
        enterInto(row->minimumField(), localeNumber(-32768));
        ASSERT_TRUE(row) << "the slider went with Return";
        enterInto(row->maximumField(), localeNumber(32767));
        ASSERT_TRUE(row) << "the slider went with Return";
        ASSERT_EQ(row->slider()->lower(), -32768);
        ASSERT_EQ(row->slider()->upper(), 32767);

        const auto labels = row->slider()->drawnLabels();
        ASSERT_GE(labels.size(), 3u) << row->slider()->width();
        EXPECT_EQ(labels.front().text, "-32,768");
        EXPECT_EQ(labels.back().text, "32,767");
        for (std::size_t i = 1; i < labels.size(); ++i)
            EXPECT_GE(labels[i].box.left() - labels[i - 1].box.right(), 4)
                << "at the slider's width " << row->slider()->width() << ": \""
                << labels[i - 1].text.toStdString() << "\" runs into \""
                << labels[i].text.toStdString() << "\"";

        if (c.inOwnWindow)
            window->popouts().closeSliderPopouts({});
        else
            window->toggleRPCSlider(*window->bridge().rpc(QStringLiteral("/"), "offset"));
        settle();
    }
}

// A number too large to write out shows with at most four significant digits in the
// exponent form, never as the digits of the double's binary expansion ("340,299,…",
// "…484516925440.000"): solo's gain slider with Max 1e40, which the f32 setting caps at
// 3.4e38, in the tray and in the slider's own window, in English and in German; its labels,
// its Min and Max fields, and its value field once the slider is dragged to the top. The value
// field and the setting's row read as the Max beside them (in German "3,403e+38", not
// "3.403e+38"), and Up on the value's first digit steps it by 1e38 in German too.
TEST_F(SliderBoundsTest, NumbersTooLargeToWriteOutShowFourSignificantDigits) {
    // Significant digits and length of a shown number: at most four, and short enough to fit.
    const auto readsShort = [](const QString& text) {
        const qsizetype e = text.indexOf(u'e');
        QString digits;
        for (const QChar c : e < 0 ? text : text.left(e))
            if (c.isDigit())
                digits += c;
        while (digits.startsWith(u'0'))
            digits.remove(0, 1);
        while (digits.endsWith(u'0'))
            digits.chop(1);
        return digits.size() <= 4 && text.size() <= 10;
    };
    struct Case {
        const char* name;
        QLocale locale;
        bool inOwnWindow;
        QString maximum;  // as typed
        QString expected; // the Max field then
    };
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    const Case cases[] = {
        {"tray, English", english, false, QStringLiteral("1e40"), QStringLiteral("3.403e+38")},
        {"slider window, English", english, true, QStringLiteral("1e40"),
         QStringLiteral("3.403e+38")},
        {"tray, German", german, false, QStringLiteral("1e40"), QStringLiteral("3,403e+38")},
        {"slider window, German", german, true, QStringLiteral("1e40"),
         QStringLiteral("3,403e+38")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLocale::setDefault(c.locale);
        connectDevice({setting("gain", "f32", JSONValue::number(1.5)),
                       setting("gain.max", "f32", JSONValue::number(10))});
        const QPointer<RPCSliderControlRow> row = openSlider("gain", c.inOwnWindow);
        ASSERT_TRUE(row);
        enterInto(row->maximumField(), c.maximum);
        ASSERT_TRUE(row) << "the slider went with Return";
        EXPECT_FLOAT_EQ(float(row->slider()->upper()), std::numeric_limits<float>::max());
        EXPECT_EQ(row->maximumField()->text(), c.expected);
        EXPECT_TRUE(readsShort(row->minimumField()->text()))
            << row->minimumField()->text().toStdString();
        const auto labels = row->slider()->drawnLabels();
        ASSERT_GE(labels.size(), 2u);
        for (const auto& label : labels)
            EXPECT_TRUE(readsShort(label.text)) << label.text.toStdString();

        dragTo(row->slider(), row->slider()->width() + 40);
        ASSERT_TRUE(row) << "the slider went with the drag";
        EXPECT_EQ(row->valueField()->text(), c.expected);
        const QList<RpcRow*> settingRows = window->findChildren<RpcRow*>();
        const auto gainRow = std::find_if(settingRows.cbegin(), settingRows.cend(), [](RpcRow* r) {
            return r->rpc().name == "gain" && r->isVisible();
        });
        ASSERT_NE(gainRow, settingRows.cend());
        EXPECT_EQ((*gainRow)->valueField()->text(), c.expected);

        // Down with the caret after the first digit: one less in that digit, 2.403e38.
        QLineEdit* value = row->valueField();
        value->setFocus();
        value->setCursorPosition(1);
        calls.clear();
        QTest::keyClick(value, Qt::Key_Down);
        settle();
        ASSERT_FALSE(writes().isEmpty());
        EXPECT_EQ(writes().last(), "gain=2.403e+38");

        if (c.inOwnWindow)
            window->popouts().closeSliderPopouts({});
        else
            window->toggleRPCSlider(*window->bridge().rpc(QStringLiteral("/"), "gain"));
        settle();
    }
}

// The labels of numbers too large to write out show whole where the slider has room for them:
// gain's top label in a tray 1270 wide read "3.403e+…" with free room to its left. Up to the
// type's largest number and from its most negative, in English and in German, in the tray and
// in the slider's own window at its narrowest: every label is its whole text, inside the
// slider, apart from its neighbours.
TEST_F(SliderBoundsTest, LabelsOfNumbersTooLargeToWriteOutShowWhole) {
    struct Case {
        const char* name;
        QLocale locale;
        int sliderWindowWidth; // 0: in the tray, 1270 wide
        QString minimum, maximum;
        std::string top; // the top label
    };
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    const Case cases[] = {
        {"tray, English, up to the largest", english, 0, QStringLiteral("0"),
         QStringLiteral("1e40"), "3.403e+38"},
        {"tray, English, from the most negative", english, 0, QStringLiteral("-1e40"),
         QStringLiteral("1e40"), "3.403e+38"},
        {"tray, German, from the most negative", german, 0, QStringLiteral("-1e40"),
         QStringLiteral("1e40"), "3,403e+38"},
        {"narrowest slider window, English", english, 360, QStringLiteral("-1e40"),
         QStringLiteral("1e40"), "3.403e+38"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLocale::setDefault(c.locale);
        connectDevice({setting("gain", "f32", JSONValue::number(1.5)),
                       setting("gain.max", "f32", JSONValue::number(10))});
        RPCSliderControlRow* row = openSlider("gain", c.sliderWindowWidth > 0);
        ASSERT_TRUE(row);
        if (c.sliderWindowWidth > 0) {
            row->window()->resize(c.sliderWindowWidth, 200);
        } else {
            // The window made as wide as gives its tray 1270.
            QWidget* tray = window->content().plotArea().sliderTray();
            ASSERT_TRUE(tray);
            window->resize(window->width() + 1270 - tray->width(), window->height());
            settle();
            ASSERT_EQ(tray->width(), 1270);
        }
        settle();
        enterInto(row->minimumField(), c.minimum);
        enterInto(row->maximumField(), c.maximum);
        ASSERT_FLOAT_EQ(float(row->slider()->upper()), std::numeric_limits<float>::max());

        RPCValueSlider& slider = *row->slider();
        std::vector<QString> texts;
        for (const SliderTickMark& tick : slider.ticks())
            if (tick.label)
                texts.push_back(*tick.label);
        const auto drawn = slider.drawnLabels();
        ASSERT_EQ(drawn.size(), texts.size());
        ASSERT_GE(drawn.size(), 2u);
        EXPECT_EQ(drawn.back().text.toStdString(), c.top);
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            EXPECT_EQ(drawn[i].text.toStdString(), texts[i].toStdString()) << "a label cut short";
            EXPECT_GE(drawn[i].box.left(), 0) << drawn[i].text.toStdString();
            EXPECT_LE(drawn[i].box.right(), slider.width()) << drawn[i].text.toStdString();
            if (i > 0) {
                EXPECT_GE(drawn[i].box.left() - drawn[i - 1].box.right(), 4)
                    << "\"" << drawn[i - 1].text.toStdString() << "\" runs into \""
                    << drawn[i].text.toStdString() << "\" at the slider's width " << slider.width();
            }
        }

        if (c.sliderWindowWidth > 0)
            window->popouts().closeSliderPopouts({});
        else
            window->toggleRPCSlider(*window->bridge().rpc(QStringLiteral("/"), "gain"));
        settle();
    }
}

// Where the locale writes 2,5, "2.5" typed into a slider's Min or Max is said in the status bar
// with the form the field takes; the bound stays. "2,5" is taken and ends the message.
TEST_F(SliderBoundsTest, ABoundTextThatIsNoNumberIsSaid) {
    useGermanLocale();
    connectDevice({setting("gain", "f32", JSONValue::number(1.5))});
    const QPointer<RPCSliderControlRow> row = openSlider("gain", false);
    ASSERT_TRUE(row);
    const QString before = statusText();

    struct Case {
        QLineEdit* field;
        const char* typed;
        const char* status;
    };
    const Case cases[] = {
        {row->minimumField(), "2.5",
         "gain slider minimum was not set: \"2.5\" is not a number here; write 2,5"},
        {row->maximumField(), "abc", "gain slider maximum was not set: \"abc\" is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(row) << "the slider went with Return";
        const RPCSliderConfiguration kept = window->rpcSliders().front();
        const QString shown = c.field->text();
        enterInto(c.field, c.typed);
        EXPECT_EQ(statusText(), c.status);
        ASSERT_FALSE(window->rpcSliders().empty());
        EXPECT_EQ(window->rpcSliders().front(), kept);
        ASSERT_TRUE(row) << "the slider went with Return";
        EXPECT_EQ(c.field->text(), shown);
    }

    enterInto(row->maximumField(), "12,5");
    EXPECT_EQ(window->rpcSliders().front().maximum, 12.5);
    EXPECT_EQ(statusText(), before);
}

// The preferences' number fields say the same in the window's status bar, whether the text is
// left with Tab or with Return (which also closes the preferences); the stored value stays, and
// a value taken ends the message.
TEST_F(SliderBoundsTest, APreferenceTextThatIsNoNumberIsSaid) {
    useGermanLocale();
    window->setShowingPlotSettings(true);
    settle();
    QPointer<PlotSettingsWindow> sheet = window->findChild<PlotSettingsWindow*>();
    ASSERT_TRUE(sheet);
    activate(sheet);
    settle();
    const QString before = statusText();
    const auto enterInPreferences = [&](QLineEdit* field, const QString& text, int key) {
        QTest::mouseClick(field, Qt::LeftButton);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key(key));
        settle();
    };

    struct Case {
        QLineEdit* field;
        const char* key;
        const char* typed;
        const char* status;
    };
    const Case cases[] = {
        {sheet->sliderRateField(), "view.rpcSliderRateLimitHz", "2.5",
         "Slider rate was not set: \"2.5\" is not a number here; write 2,5"},
        {sheet->captureDelayField(), "view.captureAutoDelaySeconds", "0.75",
         "Capture delay was not set: \"0.75\" is not a number here; write 0,75"},
        {sheet->defaultWindowField(), "view.defaultWindowSeconds", "",
         "Default window was not set: no value was typed"},
        {sheet->floatPrecisionField(), "view.rpcFloatPrecisionPPM", "x",
         "Float precision was not set: \"x\" is not a number"},
        {sheet->sliderRateField(), "view.rpcSliderRateLimitHz", "1e309",
         "Slider rate was not set: \"1e309\" is too large"},
        {sheet->scrollbackField(), "view.logMessageLineLimit", "99999999999999999999",
         "Scrollback was not set: \"99999999999999999999\" is too large"},
        {sheet->scrollbackField(), "view.logMessageLineLimit", "2,5",
         "Scrollback was not set: \"2,5\" is not a whole number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(sheet) << "Tab closed the preferences window";
        const QString shown = c.field->text();
        enterInPreferences(c.field, c.typed, Qt::Key_Tab);
        EXPECT_EQ(statusText(), c.status);
        EXPECT_FALSE(UserDefaults::shared().contains(c.key));
        ASSERT_TRUE(sheet) << "Tab closed the preferences window";
        EXPECT_EQ(c.field->text(), shown);
    }

    enterInPreferences(sheet->sliderRateField(), "2,5", Qt::Key_Tab);
    EXPECT_EQ(UserDefaults::shared().doubleValue("view.rpcSliderRateLimitHz", 0), 2.5);
    EXPECT_EQ(statusText(), "Scrollback was not set: \"2,5\" is not a whole number");
    ASSERT_TRUE(sheet) << "Tab closed the preferences window";
    enterInPreferences(sheet->scrollbackField(), "250", Qt::Key_Tab);
    EXPECT_EQ(statusText(), before);

    ASSERT_TRUE(sheet) << "Tab closed the preferences window";
    enterInPreferences(sheet->captureDelayField(), "0.75", Qt::Key_Return);
    EXPECT_EQ(statusText(), "Capture delay was not set: \"0.75\" is not a number here; write 0,75");
    EXPECT_FALSE(UserDefaults::shared().contains("view.captureAutoDelaySeconds"));
}

// A number wider than its field shows its start, never its end with the start scrolled out:
// a u64 at its top (18446744073709549568) read "6744073709549568" in the slider's value field.
// In the window's tray and in the slider's own window: the slider's value field and the
// setting's row show the number's start, also once the user has been in the field with the
// caret at its end and left it with Tab; the Min and Max of an f64 slider at the ends of its
// type show their exponent form whole, in fewer digits.
TEST_F(SliderBoundsTest, ANumberWiderThanItsFieldShowsItsStart) {
    const QString top = QStringLiteral("18446744073709549568");
    // The field shows the start of a text wider than itself: the caret stands there.
    const auto showsStart = [](QLineEdit* field) {
        EXPECT_GT(field->fontMetrics().horizontalAdvance(field->text()),
                  FieldTextStart::room(*field))
            << "\"" << field->text().toStdString() << "\" fits its field";
        return field->cursorPosition() == 0;
    };
    const auto fits = [](QLineEdit* field) {
        return QFontMetricsF(field->font()).horizontalAdvance(field->text()) <=
               FieldTextStart::room(*field);
    };
    for (const bool inOwnWindow : {false, true}) {
        SCOPED_TRACE(inOwnWindow ? "slider window" : "tray");
        connectDevice({setting("big", "u64", JSONValue::number(18446744073709549568.0)),
                       setting("wide", "f64", JSONValue::number(0))});
        EXPECT_EQ(row("big")->valueField()->text(), top);
        EXPECT_TRUE(showsStart(row("big")->valueField()));
        const QPointer<RPCSliderControlRow> slider = openSlider("big", inOwnWindow);
        ASSERT_TRUE(slider);
        QLineEdit* value = slider->valueField();
        EXPECT_EQ(value->text(), top);
        EXPECT_TRUE(showsStart(value));

        // In the field, the caret to its end, and out with Tab: the start again.
        activate(value->window());
        settle();
        QTest::mouseClick(value, Qt::LeftButton);
        settle();
        QTest::keyClick(value, Qt::Key_End);
        ASSERT_TRUE(value->hasFocus());
        ASSERT_EQ(value->cursorPosition(), top.size());
        press(Qt::Key_Tab);
        ASSERT_TRUE(slider);
        ASSERT_FALSE(value->hasFocus());
        EXPECT_EQ(value->text(), top);
        EXPECT_TRUE(showsStart(value));

        const QPointer<RPCSliderControlRow> wide = openSlider("wide", inOwnWindow);
        ASSERT_TRUE(wide);
        activate(wide->window());
        settle();
        enterInto(wide->minimumField(), QStringLiteral("-1.7976931348623157e308"));
        ASSERT_TRUE(wide) << "the slider went with Return";
        enterInto(wide->maximumField(), QStringLiteral("1.7976931348623157e308"));
        ASSERT_TRUE(wide) << "the slider went with Return";
        press(Qt::Key_Tab);
        ASSERT_TRUE(wide);
        for (QLineEdit* bound : {wide->minimumField(), wide->maximumField()}) {
            EXPECT_TRUE(bound->text().endsWith(QStringLiteral("e+308"))) << bound->text().toStdString();
            EXPECT_TRUE(fits(bound)) << bound->text().toStdString();
        }
        EXPECT_TRUE(wide->minimumField()->text().startsWith(u'-'));

        if (inOwnWindow)
            window->popouts().closeSliderPopouts({});
        else
            for (const char* name : {"big", "wide"})
                window->toggleRPCSlider(*window->bridge().rpc(QStringLiteral("/"), name));
        settle();
    }
}

// A bound typed beyond what a number holds is said as such, not as "not a number": "1e309" as a
// double slider's Max is too large, "-1e309" as its Min too far below 0, "1e-400" too close to
// 0, in English and in German; the bounds stay.
TEST_F(SliderBoundsTest, ABoundBeyondWhatANumberHoldsIsSaidAsSuch) {
    struct Case {
        bool maximum;
        const char* typed;
        const char* status;
    };
    const Case cases[] = {
        {true, "1e309", "level slider maximum was not set: \"1e309\" is too large"},
        {false, "-1e309", "level slider minimum was not set: \"-1e309\" is too far below 0"},
        {false, "1e-400", "level slider minimum was not set: \"1e-400\" is too close to 0"},
    };
    for (const bool german : {false, true}) {
        SCOPED_TRACE(german ? "German" : "English");
        if (german)
            useGermanLocale();
        connectDevice({setting("level", "f64", JSONValue::number(1.5))});
        const QPointer<RPCSliderControlRow> slider = openSlider("level", false);
        ASSERT_TRUE(slider);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            ASSERT_TRUE(slider) << "the slider went with Return";
            const RPCSliderConfiguration kept = window->rpcSliders().front();
            QLineEdit* field = c.maximum ? slider->maximumField() : slider->minimumField();
            const QString shown = field->text();
            enterInto(field, c.typed);
            EXPECT_EQ(statusText(), c.status);
            ASSERT_FALSE(window->rpcSliders().empty());
            EXPECT_EQ(window->rpcSliders().front(), kept);
            ASSERT_TRUE(slider) << "the slider went with Return";
            EXPECT_EQ(field->text(), shown);
        }
        window->toggleRPCSlider(*window->bridge().rpc(QStringLiteral("/"), "level"));
        settle();
    }
}
