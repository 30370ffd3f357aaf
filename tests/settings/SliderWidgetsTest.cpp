#include "FakeSession.h"
#include "tests/support/KeyPress.h"

#include "core/UserDefaults.h"
#include "settings/RPCSliderControlRow.h"
#include "settings/RPCSliderTray.h"
#include "settings/RPCValueSlider.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

using namespace std::chrono_literals;

namespace {

class SliderWidgetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        UserDefaults::useFile(
            QDir::temp().filePath(QStringLiteral("slider-widgets-defaults.json")));
        UserDefaults::shared().remove(QStringLiteral("view.rpcSliderRateLimitHz"));
        session.scheduler.advance(10s); // a quiet period before the first move
    }

    RPCSliderConfiguration configuration(const QString& name, double maximum = 10,
                                         std::optional<QString> companion = std::nullopt) {
        return RPCSliderConfiguration{"/", name, 0, maximum, companion, false, true};
    }

    FakeSession session;
    RpcFocusBinding focus;
};

} // namespace

TEST_F(SliderWidgetsTest, DragSendsAtTheRateAndTheFinalValueOnRelease) {
    session.setDevices(
        {makeDevice("/", {makeRpc("/", "gain", "f64", true, true, JSONValue::number(0))})});
    RPCSliderControlRow row(session.bridge, configuration("gain"), &focus, session.scheduler);
    session.calls.clear();

    row.handleEditingChanged(true);
    row.setSliderValue(1);
    session.scheduler.advance(30ms);
    row.setSliderValue(2);
    session.scheduler.advance(30ms);
    row.setSliderValue(3);
    session.scheduler.advance(39ms);
    EXPECT_EQ(session.writes(), QStringList{"/#gain=1"});
    session.scheduler.advance(1ms); // 100 ms after the first send
    EXPECT_EQ(session.writes(), (QStringList{"/#gain=1", "/#gain=3"}));

    // The held send that went out restarts the interval: a move 40 ms later waits its turn.
    session.scheduler.advance(40ms);
    row.setSliderValue(4);
    EXPECT_EQ(session.writes(), (QStringList{"/#gain=1", "/#gain=3"}));

    // Releasing 50 ms after a send cancels the held send and sends the final value at once.
    session.scheduler.advance(10ms);
    row.setSliderValue(5);
    row.handleEditingChanged(false);
    const QStringList sent{"/#gain=1", "/#gain=3", "/#gain=5"};
    EXPECT_EQ(session.writes(), sent);
    session.scheduler.advance(1s);
    EXPECT_EQ(session.writes(), sent);
    // The value text follows the session's value.
    EXPECT_EQ(row.valueField()->text(), "5.000");

    // A press and release without movement sends nothing.
    session.calls.clear();
    row.handleEditingChanged(true);
    row.handleEditingChanged(false);
    session.scheduler.advance(1s);
    EXPECT_TRUE(session.writes().isEmpty());
}

TEST_F(SliderWidgetsTest, SliderWidgetDragSnapsAndReportsEditing) {
    RPCValueSlider slider;
    slider.resize(316, 42); // track 300
    slider.setRange(0, 10);
    slider.setStep(1.0);
    std::vector<double> values;
    std::vector<bool> editing;
    QObject::connect(&slider, &RPCValueSlider::valueEdited, [&](double v) { values.push_back(v); });
    QObject::connect(&slider, &RPCValueSlider::editingChanged,
                     [&](bool e) { editing.push_back(e); });
    auto mouse = [&](QEvent::Type type, double x) {
        QMouseEvent event(type, QPointF(x, 20), QPointF(x, 20), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&slider, &event);
    };
    // A click without movement changes nothing.
    mouse(QEvent::MouseButtonPress, 100);
    mouse(QEvent::MouseButtonRelease, 100);
    EXPECT_TRUE(values.empty());
    EXPECT_TRUE(editing.empty());
    mouse(QEvent::MouseButtonPress, 100);
    mouse(QEvent::MouseMove, 8 + 0.37 * 300);
    mouse(QEvent::MouseButtonRelease, 400);
    EXPECT_EQ(values, (std::vector<double>{4, 10}));
    EXPECT_EQ(editing, (std::vector<bool>{true, false}));
}

// A drag whose release cannot come ends there: the slider disabled as the link ends, hidden, or
// pressed again after its release went elsewhere (a menu opened over the drag). What was sent
// stays, a move still held back is not sent, the slider follows the device again, and a plain
// click afterwards writes nothing.
TEST_F(SliderWidgetsTest, ADragWithoutItsReleaseSendsNothingMoreAndFollowsTheDevice) {
    session.setDevices(
        {makeDevice("/", {makeRpc("/", "gain", "f64", true, true, JSONValue::number(0))})});
    QWidget window;
    auto* row = new RPCSliderControlRow(session.bridge, configuration("gain", 10), &focus,
                                        session.scheduler, &window);
    row->resize(316, 120);
    window.show();
    RPCValueSlider* slider = row->slider();
    const auto mouse = [slider](QEvent::Type type, double value) {
        const QPointF at(8 + value / 10 * (slider->width() - 16), slider->height() / 2.0);
        QMouseEvent event(type, at, slider->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(slider, &event);
    };
    struct Case {
        const char* what;
        std::function<void()> interrupt;
        QStringList written;
    };
    const Case cases[] = {
        {"the link ends",
         [&] {
             session.bridge.handleStatusEvent({QStringLiteral("disconnected"), QString()});
             mouse(QEvent::MouseButtonRelease, 6); // a disabled slider never gets it
             session.bridge.handleStatusEvent({QStringLiteral("streaming"), QString()});
         },
         {"/#gain=4"}},
        {"hidden",
         [&] {
             window.hide();
             window.show();
         },
         {"/#gain=4"}},
        // The drag goes on until the press: the move held back goes out meanwhile.
        {"pressed again", [] {}, {"/#gain=4", "/#gain=6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        session.scheduler.advance(2s);
        session.calls.clear();
        mouse(QEvent::MouseButtonPress, 1);
        mouse(QEvent::MouseMove, 4); // sent at once
        session.scheduler.advance(30ms);
        mouse(QEvent::MouseMove, 6); // held back by the rate
        c.interrupt();
        session.scheduler.advance(1s);
        mouse(QEvent::MouseButtonPress, 8);
        mouse(QEvent::MouseButtonRelease, 8);
        session.scheduler.advance(1s);
        EXPECT_EQ(session.writes(), c.written);

        session.reply("/", "gain", JSONValue::number(2));
        EXPECT_EQ(slider->value(), 2);
        EXPECT_EQ(row->valueField()->text(), "2.000");
    }
}

// A short label beside an end's keeps its place: only texts that would touch give way, so
// 0 ... 3.3 keeps 0.5 and 3, and 0.1 ... 0.7 keeps 0.6, drawn in the slider's own font.
TEST_F(SliderWidgetsTest, ShortLabelsBesideTheEndsKeepTheirPlaces) {
    struct Case {
        double lower;
        double upper;
        int width;
        const char* drawn; // the texts, one space apart
    };
    const Case cases[] = {
        {0, 3.3, 500, "0 0.5 1 1.5 2 2.5 3 3.3"}, // track 484
        {0.1, 0.7, 316, "0.1 0.4 0.6 0.7"},       // track 300
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.upper);
        RPCValueSlider slider;
        slider.resize(c.width, 42);
        slider.setRange(c.lower, c.upper);
        QStringList drawn;
        for (const RPCValueSlider::DrawnLabel& label : slider.drawnLabels())
            drawn << label.text;
        EXPECT_EQ(drawn.join(QLatin1Char(' ')).toStdString(), c.drawn);
    }
}

TEST_F(SliderWidgetsTest, ReadOnlySettingIsNeverWritten) {
    session.setDevices(
        {makeDevice("/", {makeRpc("/", "level", "f64", true, false, JSONValue::number(2))})});
    RPCSliderControlRow row(session.bridge, configuration("level"), &focus, session.scheduler);
    session.calls.clear();
    row.handleEditingChanged(true);
    row.setSliderValue(7);
    row.handleEditingChanged(false);
    row.valueField()->setText("30");
    pressKey(row.valueField(), Qt::Key_Return);
    pressKey(row.valueField(), Qt::Key_Up);
    session.scheduler.advance(2s);
    EXPECT_TRUE(session.calls.empty());
}

TEST_F(SliderWidgetsTest, CompanionMaximumRulesTheRangeUntilTyped) {
    session.setDevices(
        {makeDevice("/", {makeRpc("/", "gain", "f64", true, true, JSONValue::number(1)),
                          makeRpc("/", "gain.max", "f64", true, true, JSONValue::number(50))})});
    RPCSliderControlRow row(session.bridge, configuration("gain", 10, QString("gain.max")), &focus,
                            session.scheduler);
    EXPECT_EQ(session.reads(), QStringList{"/#gain.max"}); // the companion is read on appear
    EXPECT_EQ(row.effectiveMaximum(), 50);
    session.reply("/", "gain.max", JSONValue::number(80));
    EXPECT_EQ(row.effectiveMaximum(), 80);
    EXPECT_EQ(row.slider()->upper(), 80);
    std::optional<RPCSliderConfiguration> edited;
    QObject::connect(&row, &RPCSliderControlRow::configurationEdited,
                     [&](const RPCSliderConfiguration& c) { edited = c; });
    row.typeMaximum(20);
    EXPECT_EQ(row.effectiveMaximum(), 20);
    ASSERT_TRUE(edited);
    EXPECT_TRUE(edited->maximumEdited);
    session.reply("/", "gain.max", JSONValue::number(90));
    EXPECT_EQ(row.effectiveMaximum(), 20);
}

TEST_F(SliderWidgetsTest, ArrowStepSendsAndTheReplyKeepsTheCaret) {
    session.setDevices(
        {makeDevice("/", {makeRpc("/", "gain", "f64", true, true, JSONValue::number(42))})});
    QWidget window;
    auto* row = new RPCSliderControlRow(session.bridge, configuration("gain", 100), &focus,
                                        session.scheduler, &window);
    window.show();
    QApplication::setActiveWindow(&window);
    EXPECT_EQ(row->valueField()->text(), "42.000");
    row->valueField()->setFocus();
    row->valueField()->setCursorPosition(1); // after the tens digit
    session.calls.clear();
    pressKey(row->valueField(), Qt::Key_Up);
    EXPECT_EQ(row->valueField()->text(), "52.000");
    EXPECT_EQ(session.writes(), QStringList{"/#gain=52"});
    pressKey(row->valueField(), Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(row->valueField()->text(), "52.000");

    // While the user steps, the device's answer leaves the text and the caret alone.
    session.scheduler.advance(1s);
    session.reply("/", "gain", JSONValue::number(52.5));
    EXPECT_EQ(row->valueField()->text(), "52.000");
    EXPECT_EQ(row->valueField()->cursorPosition(), 1);
    EXPECT_TRUE(row->valueField()->hasFocus());

    // So does a different value while the user types; Escape ends the edit and shows it.
    row->valueField()->selectAll();
    QTest::keyClicks(row->valueField(), "7");
    session.reply("/", "gain", JSONValue::number(3));
    EXPECT_EQ(row->valueField()->text(), "7");
    pressKey(row->valueField(), Qt::Key_Escape);
    EXPECT_EQ(row->valueField()->text(), "3.000");
    EXPECT_EQ(session.writes(), QStringList{"/#gain=52"});
}

TEST_F(SliderWidgetsTest, ValueFieldWithoutNumberShowsTheMinimum) {
    session.setDevices({makeDevice("/", {makeRpc("/", "count", "i32")})});
    auto c = configuration("count");
    c.minimum = -3;
    RPCSliderControlRow row(session.bridge, c, &focus, session.scheduler);
    EXPECT_EQ(row.valueField()->text(), "-3");
    EXPECT_EQ(row.slider()->value(), -3);
    EXPECT_TRUE(row.slider()->thumbCentre());
    // A value outside the range has no thumb: at an end it would read as that bound.
    session.reply("/", "count", JSONValue::number(std::numeric_limits<double>::infinity()));
    EXPECT_EQ(row.slider()->value(), std::numeric_limits<double>::infinity());
    EXPECT_FALSE(row.slider()->thumbCentre());
}

TEST_F(SliderWidgetsTest, TrayKeepsRowsByIdAndRemoves) {
    session.setDevices({makeDevice(
        "/", {makeRpc("/", "a", "f64"), makeRpc("/", "b", "f64"), makeRpc("/", "c", "f64")})});
    RPCSliderTray tray(session.bridge, &focus, session.scheduler);
    tray.setSliders({configuration("a"), configuration("b"), configuration("c")});
    RPCSliderControlRow* rowA = tray.row("/#a");
    std::vector<RPCSliderConfiguration> reported;
    QObject::connect(&tray, &RPCSliderTray::slidersChanged,
                     [&](const std::vector<RPCSliderConfiguration>& s) { reported = s; });
    tray.row("/#a")->typeMaximum(20);
    ASSERT_EQ(reported.size(), 3u);
    EXPECT_EQ(reported[0].maximum, 20);
    tray.setSliders(reported);
    EXPECT_EQ(tray.row("/#a"), rowA);

    tray.removeSlider("/#b");
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0].name, "a");
    EXPECT_EQ(reported[1].name, "c");
    tray.removeSlider("/#zzz");
    EXPECT_EQ(tray.sliders().size(), 2u);
    EXPECT_TRUE(tray.row("/#a")->menuTitles() == QStringList{"Remove Slider"});
    tray.setOnOpenSliderWindow([](const RPCSliderConfiguration&) {});
    EXPECT_EQ(tray.row("/#a")->menuTitles(), (QStringList{"Open in Window", "Remove Slider"}));
}
