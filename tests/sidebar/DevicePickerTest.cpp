/*
 * Tests the device picker card and its controller over a real `BridgeClient` whose runtime only
 * records connects and disconnects. Tests drive the client by injecting device lists, status words
 * and errors, then check the controller's selection, the widgets' state, and what reached the
 * runtime. A `ManualScheduler` stands in for time, so the 0.8 s auto-close after streaming is
 * stepped explicitly. Defaults are read from a file in a temporary folder, and hooks stand in for
 * the window's logging switch and dismissal. Further tests cover keyboard focus, layout heights,
 * painted corners, the indented route list and the URL editor's commit rules.
 */
#include "sidebar/DevicePicker.h"
#include "core/RustRuntime.h"
#include "core/UserDefaults.h"
#include "session/BridgeClient.h"
#include "sidebar/ConnectionProgressPanel.h"
#include "sidebar/DevicePickerController.h"
#include "sidebar/DevicePickerRows.h"
#include "sidebar/LineLimitedLabel.h"
#include "tests/support/ShownToolTip.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <map>

using namespace std::chrono_literals;

namespace {

// One connect request as the runtime saw it. `logPath` is set only when logging runs from the
// start.
struct RecordedConnect {
    QString url;
    std::optional<QString> logPath;
};

// Records what the session asks of the core library.
class RecordingRuntime final : public BridgeRuntime {
public:
    // Both pointers point into the test fixture, which outlives the client and the runtime it
    // creates.
    explicit RecordingRuntime(std::vector<RecordedConnect>* connects, int* disconnects)
        : connects_(connects), disconnects_(disconnects) {}
    void listDevices(bool) override {}
    // Only connect and disconnect are recorded; every other request is accepted and ignored.
    void connect(const QString& url, const QString&, const std::optional<QString>& log) override {
        connects_->push_back({url, log});
    }
    void setLogging(bool, const std::optional<QString>&) override {}
    void openLog(const QString&) override {}
    void exportLog(const QString&, const QString&, const QString&, ExportFormat) override {}
    void disconnect() override { ++*disconnects_; }
    void setPlayback(double) override {}
    void copyViewData(const QString&, std::int64_t, std::optional<double>) override {}
    void setPlotPanes(const std::vector<PlotPaneSelection>&) override {}
    void setView(const ViewConfig&) override {}
    void callRpc(const QString&, const QString&, const QString&,
                 const std::optional<RpcArgument>&) override {}

private:
    std::vector<RecordedConnect>* connects_;
    int* disconnects_;
};

// The label is the url plus " label", and the kind is "sim" unless given.
AvailableDevice device(const QString& url, const QString& kind = "sim") {
    return AvailableDevice{url, url + " label", kind, "detail", {}};
}

class DevicePickerTest : public ::testing::Test {
protected:
    // The defaults file lives in the fixture's temporary folder, so a setting such as
    // `view.logOnStartup` written by one test cannot reach the next.
    void SetUp() override {
        UserDefaults::useFile(dir.filePath("defaults.json"));
        bridge = std::make_unique<BridgeClient>(
            scheduler, [this](BridgeClient&) -> std::unique_ptr<BridgeRuntime> {
                return std::make_unique<RecordingRuntime>(&connects, &disconnects);
            });
        DevicePickerController::WindowHooks hooks;
        hooks.isLoggingEnabled = [this] { return logging; };
        hooks.setLoggingEnabled = [this](bool on) { logging = on; };
        hooks.dismiss = [this] { ++dismissed; };
        // No document is open, and connects that log from the start are expected to receive this
        // temporary path, as `LoggingFromStartPassesTheTemporaryLog` checks.
        controller = new DevicePickerController(*bridge, documentPath, "/tmp/Corvane-x.vyr", hooks);
        picker = std::make_unique<DevicePicker>(controller);
    }

    void list(std::vector<AvailableDevice> devices) {
        // Simulates a discovery result arriving from the core.
        bridge->handleDeviceList(DeviceListEvent{std::move(devices)});
    }
    // The status word doubles as the status message.
    void status(const char* state) { bridge->handleStatusEvent(StatusEvent{state, state}); }
    void reachStreaming() {
        // Walks the attempt through each phase in the order the core reports them.
        for (const char* s : {"connecting", "connected", "discovering", "metadata", "streaming"})
            status(s);
    }

    // Declared first, so it is built before and destroyed after everything that uses its defaults
    // file.
    QTemporaryDir dir;
    ManualScheduler scheduler;
    std::unique_ptr<BridgeClient> bridge;
    std::vector<RecordedConnect> connects;
    int disconnects = 0;
    bool logging = false;
    int dismissed = 0;
    std::optional<QString> documentPath;
    DevicePickerController* controller = nullptr;
    std::unique_ptr<DevicePicker> picker;
};

} // namespace

TEST_F(DevicePickerTest, EmptyListDisablesConnectOnly) {
    controller->appear();
    EXPECT_FALSE(controller->selection());
    EXPECT_FALSE(picker->connectButton()->isEnabled());
    // An empty list disables only Connect: Add and Refresh remain usable.
    EXPECT_TRUE(picker->addButton()->isEnabled());
    EXPECT_TRUE(picker->refreshButton()->isEnabled());
}

// The card keeps its height whatever its list holds, none or forty devices: a long list scrolls
// inside it, showing several devices at once, and the switches and buttons under the list stay
// in the card, in view.
TEST_F(DevicePickerTest, TheCardKeepsItsHeightAndItsButtonsWhateverTheListHolds) {
    // The picker is shown first so its layout and child visibility are real.
    picker->show();
    controller->appear();
    const auto buttonsInside = [&] {
        // Posted layout requests are flushed and the layout activated, so geometry reflects the
        // list just set before anything is measured.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        picker->layout()->activate();
        for (QWidget* part : {static_cast<QWidget*>(picker->logToggle()),
                              static_cast<QWidget*>(picker->cancelButton()),
                              static_cast<QWidget*>(picker->connectButton())}) {
            // Each of the logging switch, Cancel and Connect must be visible and lie wholly inside
            // the card's rectangle.
            EXPECT_TRUE(part->isVisible());
            EXPECT_TRUE(picker->rect().contains(
                QRect(part->mapTo(picker.get(), QPoint(0, 0)), part->size())))
                << part->metaObject()->className();
        }
    };
    buttonsInside();
    const int emptyHeight = picker->height();
    auto* listView = picker->findChild<QScrollArea*>();
    ASSERT_TRUE(listView);

    std::vector<AvailableDevice> many;
    for (int i = 0; i < 40; ++i)
        many.push_back(device(QStringLiteral("sim://device-%1").arg(i)));
    list(many);
    buttonsInside();
    // Forty rows must not grow the card: it keeps the height it had with an empty list.
    EXPECT_EQ(picker->height(), emptyHeight);
    EXPECT_GT(listView->verticalScrollBar()->maximum(), 0) << "the long list does not scroll";
    DevicePickerRow* row = picker->rowFor(QStringLiteral("sim://device-0"));
    ASSERT_TRUE(row);
    // The visible part of the list must fit at least three rows.
    EXPECT_GE(listView->viewport()->height(), 3 * row->height()) << "fewer than three in view";
}

TEST_F(DevicePickerTest, SelectionFollowsListChanges) {
    controller->appear();
    list({device("sim://a"), device("sim://b")});
    // With no choice made, the first listed device is selected.
    EXPECT_EQ(controller->selection(), "sim://a");
    controller->select("sim://b");
    list({device("sim://c"), device("sim://b")}); // still listed, other position
    EXPECT_EQ(controller->selection(), "sim://b");
    list({device("sim://c")});
    // Once the selected url disappears, selection falls to the first listed device, and to nothing
    // when the list is empty.
    EXPECT_EQ(controller->selection(), "sim://c");
    list({});
    EXPECT_FALSE(controller->selection());
}

TEST_F(DevicePickerTest, ConnectFallsBackToFirstListedDevice) {
    controller->appear();
    list({device("sim://a"), device("sim://b")});
    // Selecting a url that is not listed must not stop Connect: it uses the first listed device.
    controller->select("sim://gone");
    controller->connectSelected();
    ASSERT_EQ(connects.size(), 1u);
    EXPECT_EQ(connects[0].url, "sim://a");
    EXPECT_FALSE(connects[0].logPath); // logging from the start is off
}

// The temporary log's folder is the user's: its path reads in the tooltip exactly as it is.
TEST_F(DevicePickerTest, TemporaryLogTooltipShowsThePathAsItIs) {
    // `awkwardTexts` comes from the shared test support. Each entry becomes a folder name inside
    // the temporary log path.
    for (const char* folder : awkwardTexts) {
        SCOPED_TRACE(folder);
        const QString path =
            QStringLiteral("/tmp/") + QString::fromUtf8(folder) + QStringLiteral("/Corvane-x.vyr");
        DevicePickerController::WindowHooks hooks;
        hooks.isLoggingEnabled = [this] { return logging; };
        hooks.setLoggingEnabled = [this](bool on) { logging = on; };
        logging = false;
        // The stored startup setting is cleared so the switch starts off and the click below turns
        // it on.
        UserDefaults::shared().setValue("view.logOnStartup", false);
        // A fresh controller per path, because the temporary log path is fixed at construction.
        auto* owner = new DevicePickerController(*bridge, documentPath, path, hooks);
        DevicePicker shown(owner);
        shown.show();
        owner->appear();
        // The click lands 8 px in from the left at mid-height, on the switch itself.
        QTest::mouseClick(shown.logToggle(), Qt::LeftButton, {},
                          QPoint(8, shown.logToggle()->height() / 2));
        ASSERT_TRUE(logging);
        // The logging line is the picker's own; the progress panel's labels sit deeper.
        const auto labels = shown.findChildren<LineLimitedLabel*>(Qt::FindDirectChildrenOnly);
        ASSERT_EQ(labels.size(), 1);
        const LineLimitedLabel* label = labels.front();
        ASSERT_TRUE(label->isVisible());
        // The tooltip is compared through the `shownToolTip` support helper and must equal the
        // path unchanged.
        EXPECT_EQ(shownToolTip(label->toolTip()), path);
    }
}

TEST_F(DevicePickerTest, LoggingFromStartPassesTheTemporaryLog) {
    controller->appear();
    list({device("sim://a")});
    // Toggling the switch turns logging on through the window hook and also stores
    // `view.logOnStartup` in the defaults.
    picker->logToggle()->setChecked(true);
    EXPECT_TRUE(logging);
    EXPECT_TRUE(UserDefaults::shared().boolValue("view.logOnStartup", false));
    controller->connectSelected();
    ASSERT_EQ(connects.size(), 1u);
    EXPECT_EQ(connects[0].logPath, "/tmp/Corvane-x.vyr");
    // The status line names a temporary log, not the path.
    EXPECT_EQ(controller->loggingStatusText(), "Logging to a temporary .vyr");
}

TEST_F(DevicePickerTest, RememberedURLFlows) {
    controller->appear();
    list({device("sim://a")});
    // Starting an add clears the selection, disables Add and shows the editor row.
    controller->beginAdd();
    EXPECT_FALSE(controller->selection());
    EXPECT_FALSE(picker->addButton()->isEnabled());
    ASSERT_TRUE(picker->editorRow());
    controller->commitAdd("tcp://one:1");
    controller->beginAdd();
    controller->commitAdd("tcp://two:2");
    // Each committed url is remembered, placed first and selected.
    EXPECT_EQ(controller->selection(), "tcp://two:2");
    // Adding a remembered URL again moves it to the top and selects it.
    controller->beginAdd();
    controller->commitAdd("tcp://one:1");
    EXPECT_EQ(bridge->availableDevices().front().url, "tcp://one:1");
    EXPECT_EQ(controller->selection(), "tcp://one:1");
    ASSERT_TRUE(picker->rowFor("tcp://two:2"));
    EXPECT_TRUE(picker->rowFor("tcp://two:2")->forgetButton()->isVisibleTo(picker.get()));
    EXPECT_FALSE(picker->rowFor("sim://a")->forgetButton()->isVisibleTo(picker.get()));

    // Forgetting an unselected URL leaves the selection; forgetting the selected one moves it.
    const AvailableDevice two =
        *std::find_if(bridge->availableDevices().begin(), bridge->availableDevices().end(),
                      [](const auto& d) { return d.url == "tcp://two:2"; });
    controller->forget(two);
    EXPECT_EQ(controller->selection(), "tcp://one:1");
    // Forgetting the selected url moves selection to the first remaining device.
    controller->forget(bridge->availableDevices().front());
    EXPECT_EQ(controller->selection(), "sim://a");
    controller->forget(device("sim://a")); // discovered devices cannot be forgotten
    EXPECT_EQ(bridge->availableDevices().size(), 1u);
}

TEST_F(DevicePickerTest, RowsAreReusedAcrossRefreshes) {
    controller->appear();
    list({device("sim://a"), device("sim://b")});
    DevicePickerRow* row = picker->rowFor("sim://b");
    ASSERT_TRUE(row);
    list({device("sim://b"), device("sim://c")});
    // A device present before and after a refresh keeps the same row widget, even at a new
    // position.
    EXPECT_EQ(picker->rowFor("sim://b"), row);
}

TEST_F(DevicePickerTest, CancelWithinAutoCloseLeavesConnectionStreaming) {
    controller->appear();
    list({device("sim://a")});
    controller->connectSelected();
    reachStreaming();
    // 565 is the card height with the progress panel shown; it is 420 without the panel, as
    // checked at the end of `EscapeCancelsRunningAttemptThenCloses`.
    EXPECT_EQ(picker->height(), 565);
    EXPECT_EQ(picker->connectButton()->text(), "Connected");
    EXPECT_FALSE(picker->connectButton()->isEnabled());
    // 300 ms is short of the 800 ms auto-close, so the close is still pending when Cancel is
    // pressed.
    scheduler.advance(300ms);
    controller->cancelOrDismiss(); // not running any more: closes at once
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(bridge->connectionProgress().phase, ConnectionProgress::Phase::idle);
    // Closing a streaming attempt resets the progress to idle but leaves the connection up, so
    // nothing is disconnected.
    EXPECT_EQ(disconnects, 0);
    scheduler.advance(1s); // the pending close finds attempt 0 and does nothing
    EXPECT_EQ(dismissed, 1);
}

TEST_F(DevicePickerTest, AutoCloseAfterStreamingIsGuardedByAttempt) {
    controller->appear();
    list({device("sim://a"), device("sim://b")});
    controller->connectSelected();
    reachStreaming();
    // The auto-close fires between 790 and 810 ms after streaming is reached.
    scheduler.advance(790ms);
    EXPECT_EQ(dismissed, 0);
    scheduler.advance(20ms);
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(bridge->connectionProgress().phase, ConnectionProgress::Phase::idle);

    // A second attempt started within 0.8 s is not closed by the first one's work.
    controller->appear();
    controller->connectSelected();
    reachStreaming();
    scheduler.advance(400ms);
    // A new attempt starts 400 ms into the second attempt's auto-close wait. When that close timer
    // fires later, it finds a different attempt and leaves the card open.
    controller->connectDevice(device("sim://b"));
    status("connecting");
    scheduler.advance(1s);
    EXPECT_EQ(dismissed, 1);
}

TEST_F(DevicePickerTest, EscapeCancelsRunningAttemptThenCloses) {
    picker->show();
    list({device("sim://a")});
    // The connect goes through a real click, so the button itself must be wired to the controller.
    QTest::mouseClick(picker->connectButton(), Qt::LeftButton);
    status("connecting");
    EXPECT_EQ(picker->cancelButton()->text(), "Cancel Connection");
    // While an attempt runs, both Connect and Refresh are disabled.
    EXPECT_FALSE(picker->connectButton()->isEnabled());
    EXPECT_FALSE(picker->refreshButton()->isEnabled());
    // The first Escape cancels the running attempt: one disconnect, the card stays open, and the
    // panel keeps showing the cancelled attempt.
    QTest::keyClick(picker.get(), Qt::Key_Escape);
    EXPECT_EQ(disconnects, 1);
    EXPECT_EQ(dismissed, 0);
    EXPECT_EQ(bridge->connectionProgress().phase, ConnectionProgress::Phase::cancelled);
    EXPECT_TRUE(picker->progressPanel()->isVisibleTo(picker.get())); // shows the cancelled attempt
    EXPECT_EQ(picker->cancelButton()->text(), "Cancel");
    // The second Escape only closes the card: no further disconnect, and the progress returns to
    // idle.
    QTest::keyClick(picker.get(), Qt::Key_Escape);
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(disconnects, 1);
    EXPECT_EQ(bridge->connectionProgress().phase, ConnectionProgress::Phase::idle);

    // The next showing has no progress panel.
    DevicePickerController::WindowHooks hooks;
    // Hooks left empty are enough for a picker that is only shown.
    DevicePicker next(new DevicePickerController(*bridge, std::nullopt, "/tmp/x.vyr", hooks));
    next.show();
    EXPECT_FALSE(next.progressPanel()->isVisibleTo(&next));
    EXPECT_EQ(next.height(), 420);
}

// Return in the URL field submits the field and nothing else: it never also connects.
TEST_F(DevicePickerTest, ReturnInTheURLFieldOnlySubmitsIt) {
    picker->show();
    bridge->addRememberedDeviceURL("tcp://old:1");
    list({device("sim://a")});

    QTest::mouseClick(picker->addButton(), Qt::LeftButton);
    ASSERT_TRUE(picker->editorRow());
    // Text is typed key by key so the field's own Return handling is exercised.
    QTest::keyClicks(picker->editorRow()->field(), "tcp://new:1");
    QTest::keyClick(picker->editorRow()->field(), Qt::Key_Return);
    EXPECT_TRUE(connects.empty());
    // The new url is placed before the one remembered earlier and becomes the selection.
    EXPECT_EQ(bridge->rememberedDeviceURLs(), (QStringList{"tcp://new:1", "tcp://old:1"}));
    EXPECT_EQ(controller->selection(), "tcp://new:1");
    EXPECT_FALSE(controller->isAddingURL());

    ASSERT_TRUE(picker->rowFor("tcp://old:1"));
    QTest::mouseClick(picker->rowFor("tcp://old:1")->editButton(), Qt::LeftButton);
    ASSERT_TRUE(picker->editorRow());
    QLineEdit* field = picker->editorRow()->field();
    // Editing a remembered url prefills the field with its current text.
    EXPECT_EQ(field->text(), "tcp://old:1");
    field->selectAll();
    QTest::keyClicks(field, "tcp://edited:2");
    // The keypad Enter key commits the same way Return does.
    QTest::keyClick(field, Qt::Key_Enter);
    EXPECT_TRUE(connects.empty());
    // An edited url replaces the old one at its position instead of moving to the front.
    EXPECT_EQ(bridge->rememberedDeviceURLs(), (QStringList{"tcp://new:1", "tcp://edited:2"}));
    EXPECT_FALSE(controller->editingRememberedURL());

    // Outside an editor Return is the Connect button's.
    QTest::keyClick(picker.get(), Qt::Key_Return);
    ASSERT_EQ(connects.size(), 1u);
    EXPECT_EQ(connects[0].url, "tcp://new:1");
}

TEST_F(DevicePickerTest, ArrowKeysMoveTheSelectionWithinTheList) {
    picker->show();
    list({device("sim://a"), device("sim://b"), device("sim://c")});
    auto* listView = picker->findChild<QScrollArea*>();
    ASSERT_TRUE(listView);
    EXPECT_EQ(controller->selection(), "sim://a");
    // Arrow keys sent to the card move the selection, and the rows' selected state follows.
    QTest::keyClick(picker.get(), Qt::Key_Down);
    EXPECT_EQ(controller->selection(), "sim://b");
    EXPECT_TRUE(picker->rowFor("sim://b")->isSelected());
    EXPECT_FALSE(picker->rowFor("sim://a")->isSelected());

    // A click selects the row and gives the list the keys.
    QTest::mouseClick(picker->rowFor("sim://a"), Qt::LeftButton);
    EXPECT_EQ(controller->selection(), "sim://a");
    QTest::keyClick(listView, Qt::Key_Down);
    QTest::keyClick(listView, Qt::Key_Down);
    // A third Down on a three-row list stays on the last row rather than wrapping.
    QTest::keyClick(listView, Qt::Key_Down); // stays on the last row
    EXPECT_EQ(controller->selection(), "sim://c");
    QTest::keyClick(listView, Qt::Key_Up);
    EXPECT_EQ(controller->selection(), "sim://b");
    QTest::keyClick(picker.get(), Qt::Key_Return);
    ASSERT_EQ(connects.size(), 1u);
    EXPECT_EQ(connects[0].url, "sim://b");

    // The list is disabled while an attempt runs.
    status("connecting");
    QTest::keyClick(listView, Qt::Key_Up);
    QTest::keyClick(picker.get(), Qt::Key_Up);
    EXPECT_EQ(controller->selection(), "sim://b");
}

// The Add button clears the selection and cancelling the editor does not bring it back, so
// Connect then takes the first row.
TEST_F(DevicePickerTest, AddThenCancelLeavesNoSelection) {
    picker->show();
    list({device("sim://a"), device("sim://b")});
    // A row is selected first, so the test shows that Add clears an existing selection.
    QTest::mouseClick(picker->rowFor("sim://b"), Qt::LeftButton);
    QTest::mouseClick(picker->addButton(), Qt::LeftButton);
    ASSERT_TRUE(picker->editorRow());
    QTest::mouseClick(picker->editorRow()->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(controller->isAddingURL());
    // Cancelling the editor restores no selection, and neither row is marked selected.
    EXPECT_FALSE(controller->selection());
    EXPECT_FALSE(picker->rowFor("sim://a")->isSelected());
    EXPECT_FALSE(picker->rowFor("sim://b")->isSelected());
    QTest::mouseClick(picker->connectButton(), Qt::LeftButton);
    ASSERT_EQ(connects.size(), 1u);
    EXPECT_EQ(connects[0].url, "sim://a");
}

// The progress panel's headline names where the attempt stands, phase by phase, as the core's
// status words come: through a link, the device routes and the metadata to "Connected", and
// what ended an attempt that did not get there.
TEST_F(DevicePickerTest, TheProgressHeadlineNamesEachPhaseOfTheAttempt) {
    picker->show();
    list({device("sim://a")});
    // Collects the text of every visible, non-empty label in the progress panel.
    const auto headlines = [&] {
        QStringList shown;
        for (QLabel* label : picker->progressPanel()->findChildren<QLabel*>())
            if (label->isVisible() && !label->text().isEmpty())
                shown << label->text();
        return shown;
    };
    const QStringList every{"Connecting",       "Sensor Link Established",
                            "Discovering Device Routes", "Loading Metadata",
                            "Connected",        "Connection Canceled",
                            "Connection Failed"};
    // Each known title must appear once if it is the expected one and not at all otherwise, so a
    // stale headline showing alongside the new one fails.
    const auto expectHeadline = [&](const QString& title) {
        const QStringList shown = headlines();
        for (const QString& other : every)
            EXPECT_EQ(shown.count(other), other == title ? 1 : 0)
                << title.toStdString() << " / " << shown.join(" | ").toStdString();
    };
    QTest::mouseClick(picker->connectButton(), Qt::LeftButton);
    ASSERT_TRUE(picker->progressPanel()->isVisible());
    // Right after the click, before any status word arrives, the headline already reads
    // "Connecting".
    expectHeadline("Connecting");
    const std::pair<const char*, const char*> phases[] = {
        {"connected", "Sensor Link Established"},
        {"discovering", "Discovering Device Routes"},
        {"metadata", "Loading Metadata"},
        {"streaming", "Connected"},
    };
    for (const auto& [word, title] : phases) {
        status(word);
        expectHeadline(title);
    }

    controller->connectSelected();
    status("connecting");
    expectHeadline("Connecting");
    // Cancel during a running attempt changes the headline to "Connection Canceled".
    QTest::mouseClick(picker->cancelButton(), Qt::LeftButton);
    expectHeadline("Connection Canceled");

    controller->connectSelected();
    expectHeadline("Connecting");
    // An error event ends the attempt, and the headline reads "Connection Failed".
    bridge->handleErrorEvent(ErrorEvent{"Connection refused"});
    expectHeadline("Connection Failed");
}

// The progress panel sits below the list, never over it, and its message keeps to two lines.
TEST_F(DevicePickerTest, ProgressPanelKeepsClearOfTheList) {
    picker->show();
    list({device("sim://a"), device("sim://b")});
    QTest::mouseClick(picker->connectButton(), Qt::LeftButton);
    // The message is twelve copies of a long sentence, far more than two lines, so the label has
    // to cut it short.
    bridge->handleStatusEvent(StatusEvent{
        "connecting", QString("The device has not answered yet. ").repeated(12) + "Last words."});
    ASSERT_EQ(bridge->connectionProgress().phase, ConnectionProgress::Phase::connecting);
    picker->layout()->activate();
    QWidget* listView = picker->findChild<QScrollArea*>();
    ConnectionProgressPanel* panel = picker->progressPanel();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(picker->height(), 565);
    EXPECT_GE(listView->height(), listView->minimumSizeHint().height());
    // The list's bottom edge must sit at or above the panel's top, so the panel never covers rows.
    // Both must keep at least their minimum size hints.
    EXPECT_LE(listView->geometry().bottom(), panel->mapTo(picker.get(), QPoint(0, 0)).y());
    EXPECT_GE(panel->height(), panel->minimumSizeHint().height());

    const QStringList lines = panel->messageLabel()->text().split(u'\n');
    EXPECT_EQ(lines.size(), 2);
    // The two kept lines must end in an ellipsis (U+2026), showing the message was cut.
    EXPECT_TRUE(lines.back().endsWith(QChar(0x2026))) << lines.back().toStdString();
    // Two line spacings plus 2 px leaves room for the label's margins.
    EXPECT_LE(panel->messageLabel()->height(),
              2 * panel->messageLabel()->fontMetrics().lineSpacing() + 2);
}

TEST_F(DevicePickerTest, CardCornersAndRowPadding) {
    // A remembered url is added so a row with edit and forget buttons exists next to the editor
    // row.
    bridge->addRememberedDeviceURL("tcp://old:1");
    picker->show();
    controller->beginAdd();
    // Rows are padded 2 left and right, 8 above and below.
    ASSERT_TRUE(picker->rowFor("tcp://old:1") && picker->editorRow());
    for (QWidget* row : {static_cast<QWidget*>(picker->rowFor("tcp://old:1")),
                         static_cast<QWidget*>(picker->editorRow())})
        EXPECT_EQ(row->layout()->contentsMargins(), QMargins(2, 8, 2, 8));

    // The card's corners are rounded with radius 16: on the second pixel row the arc starts
    // 9.2 from the side (6.2 for a radius of 12), so pixel 7 is outside it and pixel 12 inside.
    QImage image(picker->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Only the card and its children are drawn onto a transparent image, so pixels outside the
    // rounded corners keep alpha 0.
    picker->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // w and h are the last pixel column and row, so each corner is probed in from its own sides.
    const int w = image.width() - 1, h = image.height() - 1;
    for (QPoint outside : {QPoint(7, 1), QPoint(w - 7, 1), QPoint(7, h - 1), QPoint(w - 7, h - 1)})
        EXPECT_EQ(qAlpha(image.pixel(outside)), 0) << outside.x() << "," << outside.y();
    for (QPoint inside :
         {QPoint(12, 1), QPoint(w - 12, 1), QPoint(12, h - 1), QPoint(w - 12, h - 1)})
        EXPECT_GT(qAlpha(image.pixel(inside)), 250) << inside.x() << "," << inside.y();
}

// A device's routes, one line each: its route and its name (or "(no name)"), each line set in
// by its route's depth, the same step per hop, so that what sits behind what reads at a glance.
TEST(DevicePickerRows, RouteListTexts) {
    DeviceRouteList routes;
    // The empty route stands for the root and is shown as "/". An empty name and a missing name
    // both show as "(no name)".
    routes.setRoutes({{"", {}},
                      {"/3", QString("Hub")},
                      {"/3/1", QString("Gyro")},
                      {"/3/2", QString()},
                      {"/4", std::nullopt}});
    routes.show();
    routes.layout()->activate();
    QStringList texts;
    std::map<QString, int> startOf; // where each route's text begins
    const QList<QLabel*> labels = routes.findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    // Direct child labels alternate route and name, so they are read in pairs. Each route label
    // must end left of its name label.
    for (int i = 0; i + 1 < labels.size(); i += 2) {
        texts << labels[i]->text() + QStringLiteral(" ") + labels[i + 1]->text();
        startOf[labels[i]->text()] = labels[i]->x();
        EXPECT_LT(labels[i]->geometry().right(), labels[i + 1]->x()) << texts.back().toStdString();
    }
    EXPECT_EQ(texts, (QStringList{"/ (no name)", "/3 Hub", "/3/1 Gyro", "/3/2 (no name)",
                                  "/4 (no name)"}));
    // "/" has depth 0 and "/3" depth 1, so their difference is one step of indent.
    const int step = startOf["/3"] - startOf["/"];
    EXPECT_GT(step, 0);
    EXPECT_EQ(startOf["/3/1"] - startOf["/3"], step);
    // Routes of equal depth ("/3/1" and "/3/2", or "/3" and "/4") must start at the same x.
    EXPECT_EQ(startOf["/3/2"], startOf["/3/1"]);
    EXPECT_EQ(startOf["/4"], startOf["/3"]);
}

TEST(DevicePickerRows, EditorCommitRules) {
    using namespace DevicePickerURLRules;
    EXPECT_FALSE(canSubmit("   \n"));
    // The commit button is disabled when the trimmed text is empty or equals the starting url,
    // even if whitespace was added.
    EXPECT_FALSE(isCommitButtonEnabled("   ", ""));
    EXPECT_FALSE(isCommitButtonEnabled(" tcp://a:1 ", "tcp://a:1"));
    EXPECT_TRUE(isCommitButtonEnabled("tcp://a:2", "tcp://a:1"));
    EXPECT_TRUE(canSubmit("tcp://a:1")); // Return submits even when unchanged
    // Committed text is trimmed of surrounding spaces, tabs and newlines.
    EXPECT_EQ(committedText("\n tcp://a:1 \t"), "tcp://a:1");

    QStringList committed;
    int cancelled = 0;
    DevicePickerURLInlineRow row(
        "Edit Device URL", "tcp://a:1", "Save", [&](const QString& t) { committed << t; },
        [&] { ++cancelled; });
    // The row starts with the button disabled because the field still holds the unchanged starting
    // url.
    EXPECT_FALSE(row.commitButton()->isEnabled());
    row.field()->setText("  ");
    // Committing whitespace-only text does nothing and calls no callback.
    row.commit();
    EXPECT_TRUE(committed.isEmpty());
    row.field()->setText(" tcp://b:2 ");
    EXPECT_TRUE(row.commitButton()->isEnabled());
    row.commitButton()->click();
    // Clicking the button passes on the trimmed url.
    EXPECT_EQ(committed, QStringList{"tcp://b:2"});
    // Setting a new starting url replaces the field's text.
    row.setInitialURL("tcp://c:3");
    EXPECT_EQ(row.field()->text(), "tcp://c:3");
}

// The list keeps the keyboard through an attempt that fails: the arrows move the selection
// again and Return connects the chosen row, instead of the arrows walking the buttons the focus
// fell to while the list was disabled and Return opening a row's URL editor.
TEST_F(DevicePickerTest, AFailedAttemptGivesTheListItsKeysBack) {
    picker->show();
    // Keyboard focus needs an active window, so the test waits until the card becomes active
    // before checking focus.
    picker->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(picker.get()));
    list({device("sim://a"), device("sim://b")});

    QTest::mouseClick(picker->addButton(), Qt::LeftButton);
    ASSERT_TRUE(picker->editorRow());
    QTest::keyClicks(picker->editorRow()->field(), "tcp://localhost:5555");
    QTest::keyClick(picker->editorRow()->field(), Qt::Key_Return);
    auto* listView = picker->findChild<QScrollArea*>();
    ASSERT_TRUE(listView);
    // Committing the editor hands the keyboard back to the list, and Return there connects the url
    // just added.
    ASSERT_EQ(QApplication::focusWidget(), listView);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(connects.size(), 1u);
    EXPECT_EQ(connects[0].url, "tcp://localhost:5555");

    status("connecting");
    // While connecting, the rows are disabled but the scroll area keeps focus, so the keyboard has
    // not moved to the buttons.
    EXPECT_FALSE(listView->widget()->isEnabled()) << "its rows are disabled";
    EXPECT_EQ(QApplication::focusWidget(), listView) << "it keeps the keyboard meanwhile";
    bridge->handleErrorEvent(ErrorEvent{"Connection refused"});
    EXPECT_EQ(bridge->connectionProgress().phase, ConnectionProgress::Phase::failed);
    // The error ends the attempt and the rows are enabled again.
    ASSERT_TRUE(listView->widget()->isEnabled());

    EXPECT_EQ(QApplication::focusWidget(), listView);
    const QString first = controller->selection().value_or(QString());
    // Down moves the selection again, showing that the keys reach the list.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_NE(controller->selection().value_or(QString()), first);
    const QString chosen = controller->selection().value_or(QString());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Return connects the chosen row rather than opening a url editor.
    EXPECT_FALSE(picker->editorRow());
    ASSERT_EQ(connects.size(), 2u);
    EXPECT_EQ(connects[1].url, chosen);
}
