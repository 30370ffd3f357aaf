// The bounds and ticks of a setting slider in a real window: a slider never offers a value the
// setting's type cannot hold, however its bounds were set; an integer slider's labels stand under
// the values they name.
#include "SettingsWindowFixture.h"

#include "app/DocumentContentView.h"
#include "app/WindowStatusBar.h"
#include "sidebar/BoardViewLayouts.h"
#include "sidebar/PlotSettingsWindow.h"

#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>

#include <cmath>

namespace {

class SliderBoundsTest : public WindowSettingsTest {
protected:
    void TearDown() override {
        QLocale::setDefault(previousLocale_);
        WindowSettingsTest::TearDown();
    }

    QString statusText() const { return window->content().statusBar().statusText()->text(); }

    // The slider row of the setting in the window's tray, or in its own slider window.
    RPCSliderControlRow* openSlider(const QString& name, bool inOwnWindow) {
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
        RPCSliderControlRow* row = openSlider("offset", inOwnWindow);
        ASSERT_TRUE(row);
        enterInto(row->minimumField(), localeNumber(-40000));
        enterInto(row->maximumField(), localeNumber(40000));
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
        calls.clear();
        dragTo(row->slider(), row->slider()->width() + 40);
        ASSERT_FALSE(writes().isEmpty());
        EXPECT_EQ(writes().last(), "offset=32767");

        // A u8 minimum typed below 0 is 0.
        connectDevice({setting("level", "u8", JSONValue::number(3))});
        RPCSliderControlRow* level = openSlider("level", inOwnWindow);
        ASSERT_TRUE(level);
        enterInto(level->minimumField(), localeNumber(-5));
        EXPECT_EQ(level->slider()->lower(), 0);
        EXPECT_EQ(level->minimumField()->text(), localeNumber(0));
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
        RPCSliderControlRow* row = openSlider("offset", true);
        ASSERT_TRUE(row);
        row->window()->resize(1300, 200);
        settle();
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
