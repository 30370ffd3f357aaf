// A setting's value field shows a picture of the value the device holds until the user makes a
// draft, and only a draft is written: Return on a picture re-sends the held value exactly (never
// its rounded text), an answer never touches what the user touched in the field since the last
// write, and when the link ends every field, switch and slider shows what the device last
// confirmed. One table of interleavings of the user's keys and clicks, the device's answers,
// Disconnect and reconnect, through the real widgets, checked by the arguments the core library
// got.
#include "tests/app/support/SettingsWindowFixture.h"

#include "app/appearance/Theme.h"
#include "app/window/DevicePickerLayer.h"
#include "app/window/DocumentContentView.h"
#include "app/window/WindowStatusBar.h"
#include "app/window/WindowToolbar.h"
#include "core/ModelJson.h"
#include "settings/CNumberText.h"
#include "sidebar/DevicePicker.h"
#include "sidebar/DevicePickerRows.h"
#include "tests/app/support/MenuBarItems.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPalette>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QWindow>

#include <cfloat>

namespace {

// Where the user edits the setting.
enum class Place { settingField, trayField, sliderWindowField };

// Gives the place's label for the SCOPED_TRACE that run prints with each case; the empty string
// after the switch is reached only for a value outside the three enumerators.
const char* placeName(Place place) {
    switch (place) {
    case Place::settingField:
        return "setting field";
    case Place::trayField:
        return "slider value field in the tray";
    case Place::sliderWindowField:
        return "slider value field in its window";
    }
    return "";
}

// A value as the core library gets it, every digit of a double.
QString argumentDigits(const RpcArgument& argument) {
    // Tries the variant's alternatives in turn and prints a double with 17 significant digits, so
    // every double prints distinctly and the table can demand exact values: a write of
    // 12345678901.0 compares as "12345678901", never as a rounded "1.235e+10". Bool is taken last;
    // std::get throws if the argument holds none of the alternatives checked.
    if (const auto* number = std::get_if<double>(&argument))
        return CNumberText::general(*number, 17);
    if (const auto* text = std::get_if<QString>(&argument))
        return *text;
    if (const auto* i = std::get_if<std::int64_t>(&argument))
        return QString::number(*i);
    if (const auto* u = std::get_if<std::uint64_t>(&argument))
        return QString::number(*u);
    return std::get<bool>(argument) ? QStringLiteral("true") : QStringLiteral("false");
}
// Uses the same 17-digit form as argumentDigits, so an expected entry built from a double matches
// what sent() produces for that double.
QString exactDouble(double value) {
    return CNumberText::general(value, 17);
}

// One row of the table: the description used in traces, the places it runs at, the setting's name
// and core type, the value the device holds at connect, a factory for the steps, and the arguments
// expected at the end.
struct Interleaving {
    const char* what;
    std::vector<Place> places;
    const char* setting;
    const char* argType;
    JSONValue held;
    // A factory, not a list: run calls it once per place, after open, so each place gets fresh
    // closures over the fixture's current state.
    std::function<std::vector<std::function<void()>>()> steps;
    QStringList written; // every argument the library got for the setting
};

// Must equal the number of rows interleavings returns, now 35. The parameterised suite
// instantiates exactly this many indices, and the test asserts the two agree, so a row added
// without raising this number fails rather than going unrun.
constexpr int interleavingRows = 35;

// Fixture state is set by open: place, edited and device. Every Step is a closure over this that
// looks widgets up when it runs, not when it is built, because a disconnect and reconnect can
// replace the rows the case started with.
class FieldPicturesTest : public WindowSettingsTest {
protected:
    using Step = std::function<void()>;

    // The field the case edits, looked up afresh (a reconnect makes new rows).
    QLineEdit* field() {
        // The place chooses which of the three value fields the case's keys and clicks go to; all
        // three edit the same setting.
        switch (place) {
        case Place::settingField:
            return row(edited)->valueField();
        case Place::trayField:
            return sliderRow(edited)->valueField();
        case Place::sliderWindowField:
            return sliderWindowRow()->valueField();
        }
        return nullptr;
    }
    RPCSliderControlRow* sliderWindowRow() {
        // Resolves the setting's id through the bridge, its popout by that id, then the slider row
        // inside. It throws rather than asserting, because gtest's ASSERT macros can only be used
        // in functions returning void.
        const std::optional<RpcInfo> info = window->bridge().rpc(QStringLiteral("/"), edited);
        PopoutWindow* popout = info ? window->popouts().sliderPopout(info->id()) : nullptr;
        auto* r = popout ? popout->findChild<RPCSliderControlRow*>() : nullptr;
        if (!r)
            throw std::runtime_error("no slider window of " + edited.toStdString());
        return r;
    }
    // The slider the case drags: its own window's where the case edits there, else the tray's.
    RPCSliderControlRow* draggedRow() {
        // Expectations about the slider follow the case's place, so a case run at the tray and in
        // the slider window checks the slider the user dragged.
        return place == Place::sliderWindowField ? sliderWindowRow() : sliderRow(edited);
    }

    // The arguments the core library got for the case's setting, in order.
    QStringList sent() const {
        // Only calls that carry an argument are counted, so reads (the readbacks) never appear in
        // the list compared with Interleaving::written.
        QStringList out;
        for (const RecordedCall& call : calls)
            if (call.name == edited && call.argument)
                out << argumentDigits(*call.argument);
        return out;
    }
    // Walks from the newest call backwards. write true finds the newest write of the edited
    // setting, false the newest read. It returns null if there is none, and each caller asserts on
    // that.
    const RecordedCall* lastCall(bool write) const {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->name == edited && it->argument.has_value() == write)
                return &*it;
        return nullptr;
    }
    QString statusText() const { return window->content().statusBar().statusText()->text(); }

    // The steps of a case.
    Step typeNew(const char* text) {
        // typeInto comes from the fixture; the field is looked up only when the step runs, so a
        // case can type after a reconnect has made new rows.
        return [this, text] { typeInto(field(), text); };
    }
    // Keys typed where the keyboard focus is, over whatever is selected.
    Step typeOver(const char* text) {
        // Unlike typeNew, nothing is selected or cleared first. The keys replace only what is
        // already selected, which is how the cases check that a selection left by an answer is
        // still there.
        return [this, text] {
            QTest::keyClicks(QApplication::focusWidget(), text);
            settle();
        };
    }
    Step key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        return [this, k, modifiers] { press(k, modifiers); };
    }
    Step clickField() {
        // A click in the middle of the field, used to give it focus before keys; where it leaves
        // the caret is not relied on.
        return [this] {
            QLineEdit* f = field();
            QTest::mouseClick(f, Qt::LeftButton, {}, QPoint(f->width() / 2, f->height() / 2));
            settle();
        };
    }
    // Keys as the user strikes them, 60 ms apart, where the keyboard focus is: each a key
    // sequence's text ("Ctrl+A", "2", "Return"); nothing selects the text between them.
    Step strokes(std::vector<const char*> keys) {
        // QKeySequence parses each name ("Ctrl+A", "Return", "5") and [0] takes its single key
        // combination. wait(0.06)() advances the fake clock 60 ms after each key, so keys come
        // sooner than any answer is given.
        return [this, keys] {
            for (const char* k : keys) {
                const QKeyCombination combination = QKeySequence(QString::fromLatin1(k))[0];
                QWidget* focused = QApplication::focusWidget();
                // A fatal failure here only leaves the lambda; run checks HasFatalFailure after
                // every step and stops the case.
                ASSERT_TRUE(focused);
                QTest::keyClick(focused, combination.key(), combination.keyboardModifiers());
                wait(0.06)();
            }
        };
    }
    // The mouse on the field: a point at a fraction of its width, on its middle line.
    QPoint onField(double fraction) {
        // Keeps 2 pixels in from each edge. For a field 104 pixels wide, fraction 0 gives x = 2,
        // 0.5 gives 2 + 50 = 52, and 1 gives 102.
        QLineEdit* f = field();
        return QPoint(2 + int(fraction * (f->width() - 4)), f->height() / 2);
    }
    // A press with no release, so another step (a refusal) can arrive while the button is held.
    Step mousePressOnField(double fraction) {
        return [this, fraction] {
            QTest::mousePress(field(), Qt::LeftButton, {}, onField(fraction));
            settle();
        };
    }
    Step mouseReleaseOnField(double fraction) {
        return [this, fraction] {
            QTest::mouseRelease(field(), Qt::LeftButton, {}, onField(fraction));
            settle();
        };
    }
    // With fraction 0.0 this puts the caret before the first character, which several cases then
    // check with expectCaret(0).
    Step clickFieldAt(double fraction) {
        return [this, fraction] {
            QTest::mouseClick(field(), Qt::LeftButton, {}, onField(fraction));
            settle();
        };
    }
    // Pressed at one fraction of the field, dragged to the other, released: a selection.
    Step dragOverField(double from, double to) {
        // Press at from, four moves at quarter steps with the left button reported as held, then
        // release at to. Sending the moves as events with buttons set is what makes the line edit
        // extend its selection, so dragging from 0.0 to 1.0 selects all the text.
        return [this, from, to] {
            QLineEdit* f = field();
            QTest::mousePress(f, Qt::LeftButton, {}, onField(from));
            for (int i = 1; i <= 4; ++i) {
                QMouseEvent move(QEvent::MouseMove, onField(from + (to - from) * i / 4),
                                 f->mapToGlobal(onField(from + (to - from) * i / 4)),
                                 Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(f, &move);
            }
            QTest::mouseRelease(f, Qt::LeftButton, {}, onField(to));
            settle();
        };
    }
    // Time is driven by the test's scheduler, not the wall clock: advancing it fires the window's
    // timers (the 5 s answer timeout, readbacks) deterministically, and settle lets the resulting
    // UI work finish.
    Step wait(double seconds) {
        return [this, seconds] {
            scheduler.advanceSeconds(seconds);
            settle();
        };
    }
    // The device answers the last write, or the last read (the readback), of the setting.
    Step takes(std::optional<JSONValue> value) {
        // Answers the newest write of the setting as accepted, passing value through as the
        // answer's value. It asserts that a write went out.
        return [this, value] {
            const RecordedCall* call = lastCall(true);
            ASSERT_TRUE(call);
            answer(*call, true, value);
        };
    }
    // Answers the newest write as refused with the error text; cases then check the field and the
    // status bar, which shows "<name> was not set: " followed by this text.
    Step refuses(const char* error) {
        return [this, error] {
            const RecordedCall* call = lastCall(true);
            ASSERT_TRUE(call);
            answer(*call, false, std::nullopt, QString::fromLatin1(error));
        };
    }
    // Answers the newest read, that is the readback the window sent after a write; the step fails
    // if none was sent.
    Step readsBack(JSONValue value) {
        return [this, value] {
            const RecordedCall* call = lastCall(false);
            ASSERT_TRUE(call) << "no readback was sent";
            answer(*call, true, value);
        };
    }
    // The last call of the setting, a write or a read, sent before its last write.
    const RecordedCall* sentBeforeLastWrite(bool write) const {
        // Scans calls in send order up to the newest write and keeps the last match before it. For
        // calls [write 200, read, write 100], write false returns the read and write true returns
        // write 200. With no write at all, last is null and the whole list is scanned.
        const RecordedCall* last = lastCall(true);
        const RecordedCall* before = nullptr;
        for (const RecordedCall& call : calls) {
            if (&call == last)
                break;
            if (call.name == edited && call.argument.has_value() == write)
                before = &call;
        }
        return before;
    }
    // The read sent before the last write of the setting (a readback on its way) answers.
    Step earlierReadAnswers(JSONValue value) {
        return [this, value] {
            const RecordedCall* read = sentBeforeLastWrite(false);
            ASSERT_TRUE(read) << "no read went out before the write";
            answer(*read, true, value);
        };
    }
    // The write sent before the last write of the setting answers.
    Step earlierWriteTakes(JSONValue value) {
        return [this, value] {
            const RecordedCall* earlier = sentBeforeLastWrite(true);
            ASSERT_TRUE(earlier) << "no write went out before the last";
            answer(*earlier, true, value);
        };
    }
    // The last write's answer comes through the core's event stream, as late as the core
    // sends it: after a reconnect it is the ended connection's.
    Step lateAnswerTakes(double value) {
        // Bypasses answer() and delivers an rpcResult event carrying the old call's requestId,
        // route and name, as if the core sent it late. Run after a reconnect, it checks that an
        // answer belonging to the ended connection does not change the field.
        return [this, value] {
            const RecordedCall* call = lastCall(true);
            ASSERT_TRUE(call);
            sendEvent({{"type", "rpcResult"},
                       {"requestId", call->requestId},
                       {"ok", true},
                       {"route", call->route},
                       {"name", call->name},
                       {"value", value}});
        };
    }
    Step expectText(const char* text) {
        // EXPECT rather than ASSERT, so a wrong text is reported and the remaining steps still run
        // and are checked.
        return [this, text] { EXPECT_EQ(field()->text(), QString::fromUtf8(text)); };
    }
    Step expectSelected(const char* text) {
        return [this, text] { EXPECT_EQ(field()->selectedText(), QString::fromUtf8(text)); };
    }
    Step expectCaret(int position) {
        // Requires both that nothing is selected and that the caret sits at position. After End
        // and Left in "256", for example, the caret is at 2.
        return [this, position] {
            EXPECT_FALSE(field()->hasSelectedText());
            EXPECT_EQ(field()->cursorPosition(), position);
        };
    }
    // The device stops sending: the core ends its link with the error alone.
    Step stopsSending() {
        // Only the error event is sent, with no status change before or after it, so the window
        // has to end the link from the error alone.
        return [this] {
            sendEvent({{"type", "error"}, {"message", "Device stopped sending: sim://test"}});
        };
    }
    Step expectStatus(const char* text) {
        return [this, text] { EXPECT_EQ(statusText(), QString::fromUtf8(text)); };
    }
    Step expectReadOnly() {
        return [this] { EXPECT_TRUE(field()->isReadOnly()); };
    }
    Step expectSlider(double value, const char* text) {
        // Compares the slider's value exactly, and the slider row's own value field rather than
        // the case's field.
        return [this, value, text] {
            RPCSliderControlRow* r = draggedRow();
            EXPECT_EQ(r->slider()->value(), value);
            EXPECT_EQ(r->valueField()->text(), QString::fromUtf8(text));
        };
    }
    // The toolbar's connection button, or Device > Disconnect, as the user chooses it.
    Step disconnectBy(bool toolbar) {
        // Two routes to the same command: the toolbar's button for the connect action, found with
        // widgetForAction, or the menu action named "Disconnect", triggered directly.
        return [this, toolbar] {
            if (toolbar) {
                auto* bar = window->findChild<WindowToolbar*>();
                ASSERT_TRUE(bar);
                QTest::mouseClick(bar->widgetForAction(bar->connectAction()), Qt::LeftButton);
            } else {
                QAction* item = menuAction(*window, QStringLiteral("Disconnect"));
                ASSERT_TRUE(item);
                item->trigger();
            }
            settle();
        };
    }
    // Ctrl+K, the test device in the picker, Connect; the core connects it, the setting
    // holding the value.
    Step reconnect(JSONValue value) {
        return [this, value] {
            // Works on a copy of device, replacing the held value of the edited setting only. The
            // member keeps the values the case opened with, so each reconnect starts from those
            // and changes just the edited setting.
            std::vector<RpcInfo> rpcs = device;
            for (RpcInfo& info : rpcs)
                if (info.name == edited)
                    info.value = value;
            connectThroughPicker(rpcs);
        };
    }
    // Ctrl+K, the device in the picker, Connect.
    void pickAndConnect(const QString& url) {
        // The shortcut goes to the window's QWindow so it is handled as a real key press. The
        // deviceList event then gives the picker exactly one device, the one at url.
        QTest::keyClick(window->windowHandle(), Qt::Key_K, Qt::ControlModifier);
        settle();
        QJsonArray list;
        list.append(toJson(AvailableDevice{url, QStringLiteral("Test"),
                                           QStringLiteral("simulated"), {}, {}}));
        sendEvent({{"type", "deviceList"}, {"devices", list}});
        auto* picker = qobject_cast<DevicePicker*>(window->content().pickerLayer().card());
        // These ASSERTs only return from this void helper; its callers check HasFatalFailure
        // before going on.
        ASSERT_TRUE(picker && window->isShowingDevicePicker());
        ASSERT_TRUE(picker->rowFor(url));
        QTest::mouseClick(picker->rowFor(url), Qt::LeftButton);
        QTest::mouseClick(picker->connectButton(), Qt::LeftButton);
        settle();
    }
    void connectThroughPicker(const std::vector<RpcInfo>& rpcs) {
        pickAndConnect(QStringLiteral("sim://test"));
        // Stops here if the picker could not be driven, because the events below would then go to
        // a window that never began connecting.
        if (HasFatalFailure())
            return;
        // The status states are sent in this order before the metadata, then "streaming" after it,
        // as a connection goes through them.
        for (const char* state : {"connecting", "connected", "discovering", "metadata"})
            sendEvent({{"type", "status"}, {"state", state}, {"message", state}});
        // The device carries the given rpcs at route "/" with the URL that was picked, so the
        // bridge can resolve each setting by name afterwards.
        DeviceInfo d = makeDevice(QStringLiteral("/"), rpcs, QStringLiteral("Test"));
        d.url = QStringLiteral("sim://test");
        QJsonArray devices;
        devices.append(toJson(d));
        sendEvent({{"type", "metadata"}, {"devices", devices}});
        sendEvent({{"type", "status"}, {"state", "streaming"}, {"message", "Streaming"}});
        // The picker closes 0.8 s after the connection streams.
        scheduler.advanceSeconds(1);
        settle();
        // Makes the document window the active window again once the picker has closed, before any
        // case step runs.
        activate(window.get());
        settle();
    }
    // The mouse through the dragged slider's window at a fraction of its track.
    void mouseOnTrack(QTest::MouseAction action, double fraction) {
        // Keeps 8 pixels in from each end of the track: on a 216-pixel slider, fraction 0 gives x
        // = 8, 0.5 gives 108, and 1 gives 208. The event is delivered through the slider's
        // top-level window at the mapped point, not sent to the slider widget.
        RPCValueSlider* slider = draggedRow()->slider();
        const int x = 8 + int(fraction * (slider->width() - 16));
        QTest::mouseEvent(action, slider->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          slider->mapTo(slider->window(), QPoint(x, slider->height() / 2)));
        settle();
    }
    // Pressed on the thumb and moved, the button held.
    Step grabThumbAndMoveTo(double from, double to) {
        // Presses at from, then moves in four quarter steps 30 ms apart with the button held. No
        // release is sent, so a case can answer or disconnect mid-drag and then call releaseAt.
        return [this, from, to] {
            mouseOnTrack(QTest::MousePress, from);
            for (int i = 1; i <= 4; ++i) {
                mouseOnTrack(QTest::MouseMove, from + (to - from) * i / 4);
                wait(0.03)();
            }
        };
    }
    Step releaseAt(double fraction) {
        return [this, fraction] { mouseOnTrack(QTest::MouseRelease, fraction); };
    }
    Step clickTrackAt(double fraction) {
        return [this, fraction] { mouseOnTrack(QTest::MouseClick, fraction); };
    }
    // A typed bound of the slider.
    Step typeMaximum(const char* text) {
        // Types the bound and commits it with Return; the drag case then sets a maximum beyond the
        // f32 range before dragging to the right end.
        return [this, text] {
            typeInto(draggedRow()->maximumField(), text);
            press(Qt::Key_Return);
        };
    }
    // Another field of the same setting: the setting row's, while the case edits a slider's.
    Step typeInSettingRow(const char* text) {
        // Edits the setting in its setting-row field while the case's place is a slider, so the
        // case can check that the slider follows a write made elsewhere.
        return [this, text] {
            typeInto(row(edited)->valueField(), text);
            press(Qt::Key_Return);
        };
    }

    void sendEvent(const QJsonObject& event) {
        // Serialises the event as compact JSON and feeds it to the bridge as though the core sent
        // it, then settles so the window has reacted before the next step.
        window->bridge().handleRustEvent(0, QJsonDocument(event).toJson(QJsonDocument::Compact));
        settle();
    }

    // Sets the case's setting up where the case edits it.
    void open(Place where, const QString& name, const std::vector<RpcInfo>& rpcs) {
        // The members are set first because every later lookup (field, sliderWindowRow, reconnect)
        // reads them.
        place = where;
        edited = name;
        device = rpcs;
        connectThroughPicker(rpcs);
        if (HasFatalFailure())
            return;
        const std::optional<RpcInfo> info = window->bridge().rpc(QStringLiteral("/"), name);
        ASSERT_TRUE(info);
        // The board's layout may bring back a slider of an earlier case.
        for (const RPCSliderConfiguration& s : std::vector(window->rpcSliders()))
            if (const auto shown = window->bridge().rpc(s.id()))
                window->toggleRPCSlider(*shown);
        settle();
        // For the tray and slider-window places the edited setting's slider is toggled on, so it
        // joins the tray.
        if (where != Place::settingField) {
            window->toggleRPCSlider(*info);
            settle();
        }
        if (where == Place::sliderWindowField) {
            // front() is taken as the edited setting's slider; it relies on the loop above having
            // toggled off the sliders it could resolve.
            window->popOutSliderConfiguration(window->rpcSliders().front());
            settle();
            activate(window->popouts().sliderPopout(info->id()));
            settle();
        }
        // Clearing here means sent() and lastCall see only what the case's steps cause, not the
        // writes or reads made while setting up.
        calls.clear();
    }

    // The table of interleavings, and one row of it run at each of its places.
    std::vector<Interleaving> interleavings();
    void run(const Interleaving& c);

    // Place, edited setting and device rpcs of the running case; open sets them and the steps read
    // them.
    Place place = Place::settingField;
    QString edited; // the setting the case edits
    std::vector<RpcInfo> device;
};

// The refusal text for 256, one past the u8 range. The status bar is expected to show it after
// "led.brightness was not set: ".
const char* const brightnessRefusal =
    "Value 256 is out of range for led.brightness (u8: 0 ... 255)";

} // namespace

std::vector<Interleaving> FieldPicturesTest::interleavings() {
    // The readback value of the first row. The field pictures it as "1.235e+10", but Return must
    // re-send this exact value.
    const JSONValue big = JSONValue::number(12345678901.0);
    const JSONValue f32Max = JSONValue::number(double(FLT_MAX)); // 3.4028234663852886e+38
    const std::vector<Place> everyField = {Place::settingField, Place::trayField,
                                           Place::sliderWindowField};
    // 35 rows in all, one test instance each; run adds a second setting, gain.max, next to each
    // row's setting.
    return {
        // Return on a picture re-sends the value the device holds, every digit of it.
        {"12345678901 typed, Return, answered and read back (1.235e+10), click, Return",
         everyField,
         "gain",
         "f32",
         JSONValue::number(1.5),
         [=, this] {
             // The typed write and the Return on the picture must both send 12345678901.
             // Re-sending the picture's text instead would write 1.235e+10, that is 12350000000,
             // which the second entry of written rules out.
             return std::vector<Step>{typeNew("12345678901"),
                                      key(Qt::Key_Return),
                                      takes(JSONValue::null()),
                                      wait(0.1),
                                      readsBack(big),
                                      expectText("1.235e+10"),
                                      clickField(),
                                      key(Qt::Key_Return)};
         },
         {"12345678901", "12345678901"}},
        {"a value too small for three decimals (0.000), click, Return",
         everyField,
         "gain",
         "f32",
         JSONValue::number(1.234e-05),
         [=, this] {
             // The held 1.234e-05 is pictured as "0.000". Return on that picture must write
             // 1.234e-05 in all 17 digits, not 0.
             return std::vector<Step>{expectText("0.000"), clickField(), key(Qt::Key_Return)};
         },
         {exactDouble(1.234e-05)}},
        {"a picture is never written by leaving the field",
         {Place::settingField},
         "gain",
         "f32",
         JSONValue::number(1.234e-05),
         [=, this] {
             // Clicking, moving the caret and tabbing away changes nothing, so written is empty:
             // leaving the field is never a write.
             return std::vector<Step>{clickField(), key(Qt::Key_End), key(Qt::Key_Tab)};
         },
         {}},
        {"Max 1e39, the thumb dragged to the right end, click the value field, Return",
         {Place::trayField, Place::sliderWindowField},
         "gain",
         "f32",
         JSONValue::number(1.5),
         [=, this] {
             // A maximum of 1e39 is beyond f32, so the drag to the right end is read back as
             // FLT_MAX, pictured as "3.403e+38". calls is cleared so written holds only the
             // Return's re-send, which must be every digit of FLT_MAX, and the device's acceptance
             // must leave no "was not set" in the status bar.
             return std::vector<Step>{typeMaximum("1e39"),
                                      wait(1),
                                      grabThumbAndMoveTo(0.5, 1.0),
                                      releaseAt(1.0),
                                      takes(JSONValue::null()),
                                      wait(0.1),
                                      readsBack(f32Max),
                                      expectText("3.403e+38"),
                                      [this] { calls.clear(); },
                                      clickField(),
                                      key(Qt::Key_Return),
                                      takes(JSONValue::null()),
                                      [this] {
                                          // indexOf returns -1 when the text is absent; the status
                                          // text is printed if it is present.
                                          EXPECT_EQ(statusText().indexOf("was not set"), -1)
                                              << statusText().toStdString();
                                      }};
         },
         {exactDouble(double(FLT_MAX))}},

        // An answer never touches what the user touched since the step.
        {"255, Return; End, Up (256); Ctrl+A; refused; 0.8 s; 42 typed; Return",
         everyField,
         "led.brightness",
         "u8",
         JSONValue::number(128),
         [=, this] {
             // 255 is taken and read back; End and Up write 256. Ctrl+A is the user's last touch,
             // so the refusal that comes 50 ms later leaves 256 selected. The 42 typed over that
             // selection replaces it, the status bar still explains the refusal, and Return writes
             // 42.
             return std::vector<Step>{typeNew("255"),
                                      key(Qt::Key_Return),
                                      takes(JSONValue::number(255)),
                                      wait(0.05),
                                      readsBack(JSONValue::number(255)),
                                      wait(0.5),
                                      key(Qt::Key_End),
                                      key(Qt::Key_Up),
                                      key(Qt::Key_A, Qt::ControlModifier),
                                      wait(0.05),
                                      refuses(brightnessRefusal),
                                      expectSelected("256"),
                                      wait(0.75),
                                      typeOver("42"),
                                      expectText("42"),
                                      [this] {
                                          EXPECT_EQ(statusText(),
                                                    QStringLiteral("led.brightness was not set: ") +
                                                        brightnessRefusal);
                                      },
                                      key(Qt::Key_Return)};
         },
         {"255", "256", "42"}},
        {"Up (256); the caret moved left; refused and read back: text and caret stay",
         {Place::settingField, Place::trayField},
         "led.brightness",
         "u8",
         JSONValue::number(255),
         [=, this] {
             // After End the caret is at 3 and Left moves it to 2. The refusal and the readback
             // 2.1 s later must leave both the text "256" and that caret alone.
             return std::vector<Step>{clickField(),
                                      key(Qt::Key_End),
                                      key(Qt::Key_Up),
                                      key(Qt::Key_Left),
                                      refuses(brightnessRefusal),
                                      wait(2.1),
                                      readsBack(JSONValue::number(255)),
                                      expectText("256"),
                                      expectCaret(2)};
         },
         {"256"}},
        {"Up (256) refused before anything else: the device's value, and Up steps again",
         {Place::settingField, Place::trayField},
         "led.brightness",
         "u8",
         JSONValue::number(255),
         [=, this] {
             // With nothing touched after Up, the refusal puts back the device's 255, and Down
             // then steps from 255 to 254, not from 256.
             return std::vector<Step>{clickField(),      key(Qt::Key_End),
                                      key(Qt::Key_Up),   refuses(brightnessRefusal),
                                      expectText("255"), key(Qt::Key_Down)};
         },
         {"256", "254"}},

        // Typing straight after Return replaces the text, whatever Return sent, whatever the
        // answer and however soon the next key comes.
        {"holding 25: click, Ctrl+A 2 5 Return 5 Return at 60 ms a key",
         everyField,
         "led.brightness",
         "u8",
         JSONValue::number(25),
         [=, this] {
             // The Return on "25" still writes, though it equals the held value. The 5 typed 60 ms
             // later must replace the text, so the second write is "5" and not "255".
             return std::vector<Step>{clickField(),
                                      strokes({"Ctrl+A", "2", "5", "Return", "5", "Return"})};
         },
         {"25", "5"}},
        {"holding 25: click, Ctrl+A 2 5 Return; taken at once; 5 Return at 60 ms a key",
         everyField,
         "led.brightness",
         "u8",
         JSONValue::number(25),
         [=, this] {
             // The answer arrives before the next key and selects the confirmed 25, so 5 replaces
             // it as in the row above.
             return std::vector<Step>{clickField(), strokes({"Ctrl+A", "2", "5", "Return"}),
                                      takes(JSONValue::null()), expectSelected("25"),
                                      strokes({"5", "Return"})};
         },
         {"25", "5"}},
        {"holding 255: click, Ctrl+A 2 5 5 Return 2 5 6 Return at 60 ms a key",
         everyField,
         "led.brightness",
         "u8",
         JSONValue::number(255),
         [=, this] {
             // The second number is typed over what the first Return left, so the writes are "255"
             // and "256", never "255256".
             return std::vector<Step>{
                 clickField(),
                 strokes({"Ctrl+A", "2", "5", "5", "Return", "2", "5", "6", "Return"})};
         },
         {"255", "256"}},
        {"holding 25: click, Return (the held value again), 7 Return at 60 ms a key",
         everyField,
         "led.brightness",
         "u8",
         JSONValue::number(25),
         [=, this] {
             // Return on the picture of the held 25 writes 25 again; the 7 typed after it replaces
             // the text.
             return std::vector<Step>{clickField(), strokes({"Return", "7", "Return"})};
         },
         {"25", "7"}},
        {"holding 25: Ctrl+A 3 0 0 Return; refused at once; 4 0 Return at 60 ms a key",
         everyField,
         "led.brightness",
         "u8",
         JSONValue::number(25),
         [=, this] {
             // After the refusal the field shows the device's 25 selected, so 40 replaces it and
             // the second write is "40", not "2540".
             return std::vector<Step>{clickField(), strokes({"Ctrl+A", "3", "0", "0", "Return"}),
                                      refuses(brightnessRefusal), expectSelected("25"),
                                      strokes({"4", "0", "Return"})};
         },
         {"300", "40"}},

        // The touch after a step is the mouse's: the answer leaves what it did alone.
        {"Up (256); a mouse press on the field; refused while the button is held; released",
         everyField,
         "led.brightness",
         "u8",
         JSONValue::number(255),
         [=, this] {
             // The press on the field, with no release yet, is the user's last touch; after the
             // refusal and the release the field still reads 256 with the caret at 0.
             return std::vector<Step>{clickField(),          key(Qt::Key_End),
                                      key(Qt::Key_Up),       mousePressOnField(0.0),
                                      refuses(brightnessRefusal), mouseReleaseOnField(0.0),
                                      expectText("256"),     expectCaret(0)};
         },
         {"256"}},
        {"Up (129); a click moves the caret to the start; refused: text and caret stay; Up",
         everyField,
         "led.brightness",
         "u8",
         JSONValue::number(128),
         [=, this] {
             // Up from 128 writes 129. The click puts the caret before the first digit and the
             // refusal leaves it there; with the caret there the table expects Up to write 229,
             // one hundred more.
             return std::vector<Step>{clickField(),      key(Qt::Key_End), key(Qt::Key_Up),
                                      clickFieldAt(0.0), refuses(brightnessRefusal),
                                      expectText("129"), expectCaret(0),   key(Qt::Key_Up)};
         },
         {"129", "229"}},
        {"Up (256); a drag selects the text; refused: the selection stays; 9 typed, Return",
         everyField,
         "led.brightness",
         "u8",
         JSONValue::number(255),
         [=, this] {
             // The drag selects all of "256". The refusal keeps that selection, so 9 replaces it
             // and the second write is "9".
             return std::vector<Step>{clickField(),
                                      key(Qt::Key_End),
                                      key(Qt::Key_Up),
                                      dragOverField(0.0, 1.0),
                                      refuses(brightnessRefusal),
                                      expectSelected("256"),
                                      strokes({"9", "Return"})};
         },
         {"256", "9"}},
        {"Ctrl+A 2 0 Return; a click moves the caret to the start; taken; 1 typed, Return",
         everyField,
         "offset",
         "i16",
         JSONValue::number(0),
         [=, this] {
             // i16 setting. The click at the start comes after Return but before the answer; the
             // answer's 20 shows with the caret kept at 0, so the 1 typed there makes "120".
             return std::vector<Step>{clickField(),
                                      strokes({"Ctrl+A", "2", "0", "Return"}),
                                      clickFieldAt(0.0),
                                      takes(JSONValue::number(20)),
                                      expectText("20"),
                                      expectCaret(0),
                                      strokes({"1", "Return"})};
         },
         {"20", "120"}},

        // A write the device took while a newer one was on its way is what the device holds
        // when the newer one is refused.
        {"255, Return, End, Up at once; 255 taken with its value, 256 refused; Return",
         everyField,
         "led.brightness",
         "u8",
         JSONValue::number(128),
         [=, this] {
             // Up sends 256 before 255 is answered. The earlier write is taken with 255 and the
             // newer refused, so the field shows 255, the value the device took, and Return
             // re-sends it.
             return std::vector<Step>{typeNew("255"),
                                      key(Qt::Key_Return),
                                      key(Qt::Key_End),
                                      key(Qt::Key_Up),
                                      earlierWriteTakes(JSONValue::number(255)),
                                      refuses(brightnessRefusal),
                                      expectText("255"),
                                      key(Qt::Key_Return)};
         },
         {"255", "256", "255"}},
        {"10, Return, 11, Return, 300, Return at once; 10 and 11 taken, 300 refused; Return",
         {Place::settingField, Place::trayField},
         "led.brightness",
         "u8",
         JSONValue::number(128),
         [=, this] {
             // Tray and setting field only. Three writes go out before any answer; the first two
             // are answered in order, with no value, and then 300 is refused.
             return std::vector<Step>{typeNew("10"),
                                      key(Qt::Key_Return),
                                      typeNew("11"),
                                      key(Qt::Key_Return),
                                      typeNew("300"),
                                      key(Qt::Key_Return),
                                      [this] { // 10 and 11 taken, in order
                                          // Picks out the writes other than 300 in send order, so
                                          // 10 is answered before 11.
                                          std::vector<RecordedCall> taken;
                                          for (const RecordedCall& call : calls)
                                              if (call.name == edited && call.argument &&
                                                  argumentDigits(*call.argument) != "300")
                                                  taken.push_back(call);
                                          ASSERT_EQ(taken.size(), 2u);
                                          for (const RecordedCall& call : taken)
                                              answer(call, true, std::nullopt);
                                      },
                                      refuses(brightnessRefusal),
                                      expectText("11"),
                                      key(Qt::Key_Return)};
         },
         {"10", "11", "300", "11"}},
        {"255, Return, End, Up at once; 255 taken without a value, 256 refused; Up",
         {Place::settingField, Place::trayField},
         "led.brightness",
         "u8",
         JSONValue::number(128),
         [=, this] {
             // The earlier write is taken without a value, so 255, the value it sent, is what the
             // device holds when 256 is refused; Down then steps from 255 to 254.
             return std::vector<Step>{typeNew("255"),
                                      key(Qt::Key_Return),
                                      key(Qt::Key_End),
                                      key(Qt::Key_Up),
                                      earlierWriteTakes(JSONValue::null()),
                                      refuses(brightnessRefusal),
                                      expectText("255"),
                                      key(Qt::Key_End),
                                      key(Qt::Key_Down)};
         },
         {"255", "256", "254"}},

        // A value comes from the newest call's answer: one to a call sent before a write never
        // replaces what that write's answer brought.
        {"200, Return, read back; 100, Return, taken; the read sent before answers 200; Up",
         everyField,
         "led.brightness",
         "u8",
         JSONValue::number(128),
         [=, this] {
             // The write of 200, once taken, is followed 0.1 s later by a read. That read answers
             // 200 only after the write of 100 was taken with 100, so 100 stays and Up writes 101.
             return std::vector<Step>{typeNew("200"),
                                      key(Qt::Key_Return),
                                      takes(JSONValue::null()),
                                      wait(0.1),
                                      typeNew("100"),
                                      key(Qt::Key_Return),
                                      takes(JSONValue::number(100)),
                                      earlierReadAnswers(JSONValue::number(200)),
                                      expectText("100"),
                                      key(Qt::Key_End),
                                      key(Qt::Key_Up)};
         },
         {"200", "100", "101"}},
        {"255, Return; the read sent before answers 42 while the write is on its way; taken",
         {Place::settingField, Place::trayField},
         "led.brightness",
         "u8",
         JSONValue::number(128),
         [=, this] {
             // The stale read's 42 arrives while 255 is still unanswered and must not replace it;
             // once 255 is taken without a value it still shows, so Up writes 256.
             return std::vector<Step>{typeNew("200"),
                                      key(Qt::Key_Return),
                                      takes(JSONValue::null()),
                                      wait(0.1),
                                      typeNew("255"),
                                      key(Qt::Key_Return),
                                      earlierReadAnswers(JSONValue::number(42)),
                                      expectText("255"),
                                      takes(JSONValue::null()),
                                      expectText("255"),
                                      key(Qt::Key_End),
                                      key(Qt::Key_Up)};
         },
         {"200", "255", "256"}},
        {"250, Return; the read sent before answers 42; the write refused: 42 shows",
         {Place::settingField, Place::trayField},
         "led.brightness",
         "u8",
         JSONValue::number(128),
         [=, this] {
             // The stale 42 is held back while 250 is on its way; when 250 is refused, 42, the
             // newest value the device confirmed, shows, and Up writes 43.
             return std::vector<Step>{typeNew("200"),
                                      key(Qt::Key_Return),
                                      takes(JSONValue::null()),
                                      wait(0.1),
                                      typeNew("250"),
                                      key(Qt::Key_Return),
                                      earlierReadAnswers(JSONValue::number(42)),
                                      expectText("250"),
                                      refuses(brightnessRefusal),
                                      expectText("42"),
                                      key(Qt::Key_End),
                                      key(Qt::Key_Up)};
         },
         {"200", "250", "43"}},

        // When the link ends every field shows what the device last confirmed.
        {"40000 typed, Return and the toolbar's Disconnect at once",
         {Place::settingField, Place::trayField},
         "offset",
         "i16",
         JSONValue::number(0),
         [=, this] {
             // Return is clicked straight into the field with no settle, so the toolbar's
             // Disconnect follows before the window has settled. The field then shows the
             // confirmed 0, and Tab and 3 s later must write nothing more.
             return std::vector<Step>{
                 typeNew("40000"),   [this] { QTest::keyClick(field(), Qt::Key_Return); },
                 disconnectBy(true), expectText("0"),
                 key(Qt::Key_Tab),   wait(3)};
         },
         {"40000"}},
        {"40000 typed, Return, shown early, then Device > Disconnect",
         {Place::settingField, Place::trayField},
         "offset",
         "i16",
         JSONValue::number(0),
         [=, this] {
             // Here the typed 40000 is already shown before Device > Disconnect, and the field
             // must still go back to 0.
             return std::vector<Step>{typeNew("40000"),    key(Qt::Key_Return), expectText("40000"),
                                      disconnectBy(false), expectText("0"),     wait(3)};
         },
         {"40000"}},
        {"a drag, Disconnect while the button is held, release, reconnect, 3 typed, a click",
         {Place::trayField, Place::sliderWindowField},
         "offset",
         "i16",
         JSONValue::number(0),
         [=, this] {
             // The drag writes 1, which is taken; Disconnect comes while the button is held and
             // the release after it. On reconnect holding 0 the slider shows 0 and follows the 3
             // written from the setting row. written holds only 1 and 3, so neither the release
             // nor the later track click adds a write.
             return std::vector<Step>{grabThumbAndMoveTo(0, 1),
                                      takes(JSONValue::number(1)),
                                      disconnectBy(false),
                                      releaseAt(1),
                                      reconnect(JSONValue::number(0)),
                                      expectSlider(0, "0"),
                                      typeInSettingRow("3"),
                                      takes(JSONValue::number(3)),
                                      expectSlider(3, "3"),
                                      clickTrackAt(0.3),
                                      wait(2)};
         },
         {"1", "3"}},
        {"123, Return, Disconnect, reconnect; the ended connection's answer arrives; Return",
         {Place::settingField, Place::trayField},
         "offset",
         "i16",
         JSONValue::number(0),
         [=, this] {
             // After the reconnect the old connection's answer for 123 arrives; the field keeps
             // the reconnected device's 0, and Return on that picture writes 0.
             return std::vector<Step>{typeNew("123"),
                                      key(Qt::Key_Return),
                                      wait(0.3),
                                      disconnectBy(true),
                                      reconnect(JSONValue::number(0)),
                                      wait(2),
                                      lateAnswerTakes(123),
                                      expectText("0"),
                                      clickField(),
                                      key(Qt::Key_Return)};
         },
         {"123", "0"}},
        // A device that stops with a write unanswered: the core's error alone ends the link.
        {"40000 typed, Return just before the device stops sending; Return again",
         everyField,
         "offset",
         "i16",
         JSONValue::number(0),
         [=, this] {
             // The unanswered 40000 gives way to the confirmed 0; the field is read-only and the
             // status shows the core's error. Neither Return nor 7 Return writes, and 6 s outlasts
             // the 5 s answer wait without any effect.
             return std::vector<Step>{typeNew("40000"),
                                      key(Qt::Key_Return),
                                      expectText("40000"),
                                      wait(0.03),
                                      stopsSending(),
                                      expectText("0"),
                                      expectReadOnly(),
                                      expectStatus("Device stopped sending: sim://test"),
                                      key(Qt::Key_Return),
                                      strokes({"7", "Return"}),
                                      expectText("0"),
                                      wait(6)};
         },
         {"40000"}},
        {"Up (1) just before the device stops sending; Up again",
         {Place::settingField, Place::trayField},
         "offset",
         "i16",
         JSONValue::number(0),
         [=, this] {
             // Up's write of 1 is cut off; the field shows 0, and the second Up writes nothing.
             return std::vector<Step>{clickField(), key(Qt::Key_End), key(Qt::Key_Up),
                                      stopsSending(), expectText("0"),  key(Qt::Key_Up)};
         },
         {"1"}},
        {"a drag released just before the device stops sending",
         {Place::trayField, Place::sliderWindowField},
         "offset",
         "i16",
         JSONValue::number(0),
         [=, this] {
             // The released drag writes 1; after the stop the slider and its field show 0, and a
             // later track click writes nothing.
             return std::vector<Step>{grabThumbAndMoveTo(0, 1), releaseAt(1), stopsSending(),
                                      expectSlider(0, "0"), clickTrackAt(0.8), wait(6)};
         },
         {"1"}},
        {"a switch flipped just before the device stops sending",
         {Place::settingField},
         "fan.enabled",
         "bool",
         JSONValue::boolean(true),
         [=, this] {
             // The switch is held on, so the click writes false; once the link ends it must show
             // checked again, the device's confirmed value.
             return std::vector<Step>{
                 [this] { QTest::mouseClick(row(edited)->controlButton(), Qt::LeftButton); },
                 stopsSending(),
                 [this] { EXPECT_TRUE(row(edited)->controlButton()->isChecked()); }};
         },
         {"false"}},

        // A write that waits too long for its answer: what the device confirmed, and why.
        {"40000 typed, Return; no answer for 5 s; Return",
         everyField,
         "offset",
         "i16",
         JSONValue::number(0),
         [=, this] {
             // At 4.9 s the typed 40000 still shows; by 5.1 s the field has gone back to 0,
             // selected, with the status naming the setting. Return on that picture then writes 0,
             // the second entry of written.
             return std::vector<Step>{typeNew("40000"),
                                      key(Qt::Key_Return),
                                      wait(4.9),
                                      expectText("40000"),
                                      wait(0.2),
                                      expectText("0"),
                                      expectSelected("0"),
                                      expectStatus("offset: the device did not answer"),
                                      key(Qt::Key_Return)};
         },
         {"40000", "0"}},
        {"40000 typed, Return; no answer for 5 s; then taken after all",
         {Place::settingField, Place::trayField},
         "offset",
         "i16",
         JSONValue::number(0),
         [=, this] {
             // The answer that comes after the 5 s wait is still used: 40000 shows and the "did
             // not answer" message is gone from the status bar.
             return std::vector<Step>{typeNew("40000"),
                                      key(Qt::Key_Return),
                                      wait(5.1),
                                      expectText("0"),
                                      takes(JSONValue::number(40000)),
                                      expectText("40000"),
                                      [this] {
                                          EXPECT_EQ(statusText().indexOf("did not answer"), -1)
                                              << statusText().toStdString();
                                      }};
         },
         {"40000"}},
        {"a drag released; no answer for 5 s",
         {Place::trayField, Place::sliderWindowField},
         "offset",
         "i16",
         JSONValue::number(0),
         [=, this] {
             // The slider shows the dragged 1 until 5 s have passed, then the confirmed 0, with
             // the same status as a field.
             return std::vector<Step>{grabThumbAndMoveTo(0, 1), releaseAt(1), wait(4.9),
                                      expectSlider(1, "1"), wait(0.2), expectSlider(0, "0"),
                                      expectStatus("offset: the device did not answer")};
         },
         {"1"}},
        {"a switch flipped; no answer for 5 s",
         {Place::settingField},
         "fan.enabled",
         "bool",
         JSONValue::boolean(true),
         [=, this] {
             // The switch shows off while waiting and goes back on after 5 s without an answer.
             return std::vector<Step>{
                 [this] { QTest::mouseClick(row(edited)->controlButton(), Qt::LeftButton); },
                 wait(4.9),
                 [this] { EXPECT_FALSE(row(edited)->controlButton()->isChecked()); },
                 wait(0.2),
                 [this] { EXPECT_TRUE(row(edited)->controlButton()->isChecked()); },
                 expectStatus("fan.enabled: the device did not answer")};
         },
         {"false"}},
        {"a switch flipped, Disconnect before the device answered",
         {Place::settingField},
         "fan.enabled",
         "bool",
         JSONValue::boolean(true),
         [=, this] {
             return std::vector<Step>{
                 [this] {
                     // settle is called before checking, so the switch is seen off as soon as the
                     // click's write goes out.
                     QTest::mouseClick(row(edited)->controlButton(), Qt::LeftButton);
                     settle();
                     EXPECT_FALSE(row(edited)->controlButton()->isChecked());
                 },
                 disconnectBy(true),
                 [this] { EXPECT_TRUE(row(edited)->controlButton()->isChecked()); }};
         },
         {"false"}},
    };
}

// Runs the row once per place, each on a newly connected device, in the order the places are
// listed.
void FieldPicturesTest::run(const Interleaving& c) {
    for (Place where : c.places) {
        SCOPED_TRACE(std::string(c.what) + " (" + placeName(where) + ")");
        // Advances the clock 5 s first, so anything a previous place left waiting on the scheduler
        // has run out before this place connects.
        wait(5)();
        // Besides the row's setting the device has gain.max, an f32 setting holding 10.
        std::vector<RpcInfo> rpcs = {
            setting(QString::fromLatin1(c.setting), QString::fromLatin1(c.argType), c.held),
            makeRpc(QStringLiteral("/"), QStringLiteral("gain.max"), QStringLiteral("f32"),
                    true, false, JSONValue::number(10))};
        open(where, QString::fromLatin1(c.setting), rpcs);
        if (HasFatalFailure())
            return;
        // Built once open has set the place and setting, so the steps' closures look up this
        // place's widgets.
        const std::vector<Step> steps = c.steps();
        for (std::size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i + 1));
            steps[i]();
            if (HasFatalFailure())
                return;
        }
        // Compared as strings of every digit, in send order, including writes a case expects to be
        // refused.
        EXPECT_EQ(sent(), c.written);
        // The next case starts in the document window.
        if (QWidget* popout = QApplication::activeWindow(); popout && popout != window.get())
            popout->close();
        activate(window.get());
        settle();
    }
}

// One instance a row, so that each runs, and fails, on its own.
class InterleavingsTest : public FieldPicturesTest, public ::testing::WithParamInterface<int> {};

TEST_P(InterleavingsTest, OnlyADraftIsWrittenAndAnswersLeaveWhatTheUserTouchedAlone) {
    // interleavings builds the whole table, and GetParam picks this instance's row.
    const std::vector<Interleaving> cases = interleavings();
    ASSERT_EQ(int(cases.size()), interleavingRows)
        << "a row added or taken away: say so in interleavingRows";
    run(cases[std::size_t(GetParam())]);
}

// Indices 0 to interleavingRows - 1, each its own test, so one row's failure does not stop the
// others.
INSTANTIATE_TEST_SUITE_P(EveryRow, InterleavingsTest, ::testing::Range(0, interleavingRows));

// A slider's own window keeps showing its setting, greyed at the value the device confirmed,
// while the window's attempt to connect another device fails, as a disconnected field does;
// once the device is back the slider follows it again.
TEST_F(FieldPicturesTest, ASliderWindowShowsItsSettingWhileAConnectionAttemptFails) {
    open(Place::sliderWindowField, QStringLiteral("offset"),
         {setting(QStringLiteral("offset"), QStringLiteral("i16"), JSONValue::number(7))});
    ASSERT_FALSE(HasFatalFailure());
    typeNew("40")();
    key(Qt::Key_Return)();
    expectText("40")(); // shown before the device answered
    // QPointer becomes null if the row is deleted, so the ASSERT_TRUE(r) checks after the failure
    // and after the reconnect tell whether the slider's window survived.
    const QPointer<RPCSliderControlRow> r = sliderWindowRow();
    activate(window.get());
    settle();
    // Picking another device is what ends the link; the error for the unknown URL then fails the
    // attempt.
    pickAndConnect(QStringLiteral("sim://nope"));
    ASSERT_FALSE(HasFatalFailure());
    sendEvent({{"type", "status"}, {"state", "connecting"}, {"message", "Connecting"}});
    sendEvent({{"type", "error"}, {"message", "Unknown device URL: sim://nope"}});
    ASSERT_TRUE(r) << "the slider's window closed";
    EXPECT_TRUE(r->valueField()->isVisible());
    // The unanswered 40 has given way to 7, the value the device confirmed.
    EXPECT_EQ(r->valueField()->text(), QStringLiteral("7"));
    EXPECT_TRUE(r->valueField()->isReadOnly());
    EXPECT_FALSE(r->slider()->isEnabled());
    EXPECT_TRUE(r->slider()->isVisible());
    // Greyed in either theme: its thumb is not drawn in the accent colour.
    for (const QPalette& theme : {Theme::lightPalette(), Theme::darkPalette()}) {
        // Each theme's palette is set on the slider in turn, and the pixel at the thumb's centre
        // is compared with that palette's active Highlight colour.
        r->slider()->setPalette(theme);
        const std::optional<QPointF> thumb = r->slider()->thumbCentre();
        ASSERT_TRUE(thumb);
        const QImage drawn = r->slider()->grab().toImage();
        // The grab is in device pixels, so the thumb's logical centre is scaled by the image's
        // device pixel ratio before the pixel is read.
        const QPoint at = (*thumb * drawn.devicePixelRatio()).toPoint();
        EXPECT_NE(drawn.pixelColor(at).rgb(), theme.color(QPalette::Active, QPalette::Highlight).rgb());
    }
    // Puts back a default palette so the theme loop leaves no palette set on the slider for the
    // checks below.
    r->slider()->setPalette(QPalette());

    // reconnect starts from device as open set it, with offset now held at 3, and the existing
    // slider window must follow that value.
    reconnect(JSONValue::number(3))();
    ASSERT_TRUE(r) << "the slider's window closed";
    EXPECT_EQ(r->valueField()->text(), QStringLiteral("3"));
    EXPECT_FALSE(r->valueField()->isReadOnly());
    EXPECT_TRUE(r->slider()->isEnabled());
    // Only the typed 40 was ever written: neither the failed attempt nor the reconnect sends a
    // value.
    EXPECT_EQ(sent(), QStringList{QStringLiteral("40")});
}

// However the link is down when a slider's own window is opened from the tray (an attempt that
// failed or was cancelled, Disconnect, a device that stopped sending), the window shows the
// slider greyed at the value the device confirmed, as the tray does.
TEST_F(FieldPicturesTest, ASliderWindowOpenedWhileTheLinkIsDownShowsItsSettingGreyed) {
    // Each case brings the link down in its own way after open has connected; the slider window is
    // then opened from the tray.
    struct Case {
        const char* what;
        std::function<void()> linkGoesDown;
    };
    const QString serialPort = QStringLiteral("serial:///dev/ttyS0");
    const Case cases[] = {
        {"a serial port's attempt fails, Escape",
         [&] {
             pickAndConnect(serialPort);
             sendEvent({{"type", "status"}, {"state", "connecting"}, {"message", "Connecting"}});
             sendEvent({{"type", "error"},
                        {"message", "No simulated device answers on /dev/ttyS0: the simulated "
                                    "core cannot talk to serial hardware"}});
             press(Qt::Key_Escape);
         }},
        {"an attempt cancelled with Escape",
         [&] {
             // The attempt is never answered; Escape is pressed twice. The check after each case
             // requires the picker to be closed.
             pickAndConnect(serialPort);
             sendEvent({{"type", "status"}, {"state", "connecting"}, {"message", "Connecting"}});
             press(Qt::Key_Escape);
             press(Qt::Key_Escape);
         }},
        {"Device > Disconnect", [&] { disconnectBy(false)(); }},
        {"the device stopped sending", [&] { stopsSending()(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case reconnects through the picker from scratch, with offset held at 7 and shown in
        // the tray.
        open(Place::trayField, QStringLiteral("offset"),
             {setting(QStringLiteral("offset"), QStringLiteral("i16"), JSONValue::number(7))});
        ASSERT_FALSE(HasFatalFailure());
        c.linkGoesDown();
        ASSERT_FALSE(HasFatalFailure());
        settle();
        ASSERT_FALSE(window->isShowingDevicePicker());

        // Right-click the tray's "offset", Open in Window.
        QWidget* name = sliderRow(edited)->nameLabel();
        bool chosen = false;
        // Queued before the right-click, it runs once the context menu has opened, finds it as the
        // active popup, makes "Open in Window" its active action and confirms it with Return. An
        // ASSERT here only leaves the lambda; chosen then stays false and fails the check below.
        QTimer::singleShot(0, name, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_TRUE(menu);
            for (QAction* action : menu->actions())
                if (action->text() == QStringLiteral("Open in Window"))
                    menu->setActiveAction(action);
            ASSERT_TRUE(menu->activeAction());
            QTest::keyClick(menu, Qt::Key_Return);
            chosen = true;
        });
        // The right-click goes through the window's QWindow at the label's centre, mapped into the
        // window's coordinates.
        QTest::mouseClick(window->windowHandle(), Qt::RightButton, Qt::NoModifier,
                          name->mapTo(window.get(), name->rect().center()));
        // Processes events up to 100 times so the queued timer can run and choose the item.
        for (int i = 0; i < 100 && !chosen; ++i)
            QCoreApplication::processEvents();
        settle();
        ASSERT_TRUE(chosen);

        // The popout is found by the setting's id, route and name joined by '#'.
        PopoutWindow* popout = window->popouts().sliderPopout(QStringLiteral("/#offset"));
        ASSERT_TRUE(popout);
        auto* r = popout->findChild<RPCSliderControlRow*>();
        ASSERT_TRUE(r);
        EXPECT_TRUE(r->valueField()->isVisible());
        // The window shows 7, the value confirmed before the link went down, read-only, with the
        // slider disabled at the same value.
        EXPECT_EQ(r->valueField()->text(), QStringLiteral("7"));
        EXPECT_TRUE(r->valueField()->isReadOnly());
        EXPECT_TRUE(r->slider()->isVisible());
        EXPECT_FALSE(r->slider()->isEnabled());
        EXPECT_EQ(r->slider()->value(), 7.0);
        // As the tray shows it.
        EXPECT_EQ(sliderRow(edited)->valueField()->text(), QStringLiteral("7"));
        EXPECT_FALSE(sliderRow(edited)->slider()->isEnabled());
        // Opening the window and the link going down wrote nothing.
        EXPECT_EQ(sent(), QStringList());
        // Closes the slider's window and returns to the document window, then lets 5 s pass, so
        // the next case's open starts as the first one did.
        popout->close();
        settle();
        activate(window.get());
        settle();
        wait(5)();
    }
}
