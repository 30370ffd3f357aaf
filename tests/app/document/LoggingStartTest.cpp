// Every way logging starts into the document's log, through the window's own widgets: a new log
// starts the temporary file afresh, so while it holds a recording that is not saved the user is
// asked first, and keeping the recording leaves its bytes and the connection as they were.
#include "tests/app/support/WindowTestSupport.h"

#include "app/appearance/WindowPreferences.h"
#include "app/document/LogFileCopy.h"
#include "app/window/DevicePickerLayer.h"
#include "app/window/DocumentContentView.h"
#include "app/window/ExportFlow.h"
#include "app/window/WindowToolbar.h"
#include "sidebar/DevicePicker.h"
#include "sidebar/DevicePickerController.h"
#include "sidebar/DevicePickerRows.h"
#include "sidebar/LineLimitedLabel.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LogProgress.h"
#include "tests/support/MessageBoxAnswer.h"
#include "tests/support/UserSteps.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QDataStream>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <cerrno>
#include <chrono>
#include <future>

namespace WP = WindowPreferences;

namespace {

const QString demo = QStringLiteral("sim://demo");
const QString solo = QStringLiteral("sim://solo");
const QByteArray recorded("demo samples logged by the core");

AvailableDevice simDevice(const QString& url) {
    return AvailableDevice{url, url, QStringLiteral("sim"), {}, {}};
}

LogProgressEvent progressOfRecording() {
    LogProgressEvent progress;
    progress.packets = 1;
    progress.bytes = quint64(recorded.size());
    return progress;
}

// How the user presses Connect in the picker.
enum class Press { connectButton, returnKey, doubleClick };

class LoggingStartTest : public WindowTest {
protected:
    DevicePicker* picker(DocumentWindow& w) {
        return qobject_cast<DevicePicker*>(w.content().pickerLayer().card());
    }

    // The picker of a window that shows it, with both simulated devices listed.
    DevicePicker* listedPicker(DocumentWindow& w) {
        DevicePicker* card = picker(w);
        if (!card || !w.isShowingDevicePicker())
            return nullptr;
        w.bridge().handleDeviceList(DeviceListEvent{{simDevice(demo), simDevice(solo)}});
        return card;
    }

    void reachStreaming(DocumentWindow& w) {
        for (const char* state :
             {"connecting", "connected", "discovering", "metadata", "streaming"})
            w.bridge().handleStatusEvent(StatusEvent{state, state});
    }

    void pressConnect(DevicePicker& card, const QString& url, Press press) {
        DevicePickerRow* row = card.rowFor(url);
        ASSERT_TRUE(row);
        switch (press) {
        case Press::connectButton:
            QTest::mouseClick(row, Qt::LeftButton);
            QTest::mouseClick(card.connectButton(), Qt::LeftButton);
            break;
        case Press::returnKey:
            QTest::mouseClick(row, Qt::LeftButton);
            QTest::keyClick(&card, Qt::Key_Return);
            break;
        case Press::doubleClick:
            QTest::mouseDClick(row, Qt::LeftButton);
            break;
        }
    }

    // A new window (of the controller's, when given) that logs sim://demo from the start, as
    // ticked in its picker; the core has written `recorded` and the document is edited. The
    // picker has closed itself.
    DocumentWindow* loggingDemo(DocumentController* controller = nullptr) {
        UserDefaults::shared().setValue(WP::logOnStartup, false); // as in fresh settings
        DocumentWindow* w = nullptr;
        if (controller) {
            w = static_cast<DocumentWindow*>(controller->windowFor(controller->newDocument()));
            scheduler.runPending();
        } else {
            w = openNew();
        }
        QApplication::setActiveWindow(w);
        DevicePicker* card = listedPicker(*w);
        EXPECT_TRUE(card);
        if (!card)
            return nullptr;
        QTest::mouseClick(card->logToggle(), Qt::LeftButton, {},
                          QPoint(8, card->logToggle()->height() / 2));
        EXPECT_TRUE(w->isDataLoggingEnabled());
        pressConnect(*card, demo, Press::connectButton);
        reachStreaming(*w);
        scheduler.advanceSeconds(0.8);
        EXPECT_FALSE(w->isShowingDevicePicker());
        temp = w->document().value().backing->temporaryPath();
        QFile file(temp);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(recorded);
        file.close();
        w->bridge().handleStatusEvent(StatusEvent{QStringLiteral("logging"), {}});
        w->bridge().handleLogProgressEvent(progressOfRecording());
        EXPECT_TRUE(w->document().isModified());
        return w;
    }

    QString temp;
};

} // namespace

// A connection from the picker while the window logs, or after its connection ended, would log
// into the document again: the same question as the Log toggle's. Cancel keeps the recording
// (no connection is started, the picker stays, the file keeps its bytes); discarding connects
// and logs into the document.
TEST_F(LoggingStartTest, ConnectingFromThePickerAsksBeforeTheRecordingIsReplaced) {
    RealWindowParts parts;
    enum class Before { streaming, disconnected, deviceWentQuiet };
    struct Case {
        const char* name;
        Before before;
        QString device;
        Press press;
    };
    const Case cases[] = {
        {"another device while logging, Connect button", Before::streaming, solo,
         Press::connectButton},
        {"the same device after Disconnect, Return", Before::disconnected, demo, Press::returnKey},
        {"the same device after it stopped sending, double click", Before::deviceWentQuiet, demo,
         Press::doubleClick},
        {"another device after Disconnect, double click", Before::disconnected, solo,
         Press::doubleClick},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentWindow* w = loggingDemo();
        ASSERT_TRUE(w);
        RecordingRuntime& runtime = *runtimes.back();
        ASSERT_EQ(runtime.connects.size(), 1u);
        QAction* connectAction = w->windowToolbar().connectAction();
        switch (c.before) {
        case Before::streaming:
            QTest::keyClick(w, Qt::Key_K, Qt::ControlModifier); // Connect to Device...
            break;
        case Before::disconnected:
            QTest::mouseClick(w->windowToolbar().widgetForAction(connectAction), Qt::LeftButton);
            ASSERT_EQ(runtime.disconnects, 1);
            w->bridge().handleStatusEvent(
                StatusEvent{QStringLiteral("disconnected"), QStringLiteral("Disconnected")});
            QTest::keyClick(w, Qt::Key_K, Qt::ControlModifier);
            break;
        case Before::deviceWentQuiet:
            w->bridge().handleErrorEvent(
                ErrorEvent{QStringLiteral("Device stopped sending: ") + demo});
            QTest::mouseClick(w->windowToolbar().widgetForAction(connectAction), Qt::LeftButton);
            break;
        }
        // Held so that a picker a step closed (its card deleted) stops the case.
        const QPointer<DevicePicker> card = listedPicker(*w);
        ASSERT_TRUE(card);
        ASSERT_TRUE(card->logToggle()->isChecked());

        auto cancel = answerNextMessageBox(QStringLiteral("Cancel"));
        pressConnect(*card, c.device, c.press);
        EXPECT_TRUE(cancel->seen);
        EXPECT_TRUE(cancel->question.startsWith(QStringLiteral("Log again and discard")))
            << cancel->question.toStdString();
        EXPECT_EQ(runtime.connects.size(), 1u);
        EXPECT_EQ(readAll(temp), recorded);
        EXPECT_TRUE(w->isShowingDevicePicker());
        EXPECT_TRUE(w->isDataLoggingEnabled());
        ASSERT_TRUE(card) << "Cancel closed the picker";
        EXPECT_TRUE(card->logToggle()->isChecked());
        scheduler.runPending();
        EXPECT_TRUE(w->document().isModified());

        auto discard = answerNextMessageBox(QStringLiteral("Discard Logged Data"));
        ASSERT_TRUE(card) << "the picker closed";
        pressConnect(*card, c.device, c.press);
        EXPECT_TRUE(discard->seen);
        ASSERT_EQ(runtime.connects.size(), 2u);
        EXPECT_EQ(runtime.connects[1].url, c.device);
        EXPECT_EQ(runtime.connects[1].logPath, std::optional<QString>(temp));
        closeWindows();
    }
}

// Nothing to lose, nothing asked: a first connection that logs, a connection that does not log
// while an unsaved recording waits in the file, and a connection after the recording was saved.
TEST_F(LoggingStartTest, ConnectingAsksNothingWhenNoRecordingIsAtStake) {
    RealWindowParts parts;
    DocumentWindow* w = loggingDemo(); // asked nothing on its first connection
    ASSERT_TRUE(w);
    RecordingRuntime& runtime = *runtimes.back();
    ASSERT_EQ(runtime.connects.size(), 1u);
    EXPECT_EQ(runtime.connects[0].logPath, std::optional<QString>(temp));

    // The core ended logging (a full disk): the recording waits unsaved, logging is off, and a
    // connection without logging leaves the file alone.
    w->bridge().handleStatusEvent(StatusEvent{QStringLiteral("streaming"), {}});
    ASSERT_FALSE(w->isDataLoggingEnabled());
    QTest::keyClick(w, Qt::Key_K, Qt::ControlModifier);
    // Held so that a picker a step closed (its card deleted) stops the case.
    QPointer<DevicePicker> card = listedPicker(*w);
    ASSERT_TRUE(card);
    ASSERT_FALSE(card->logToggle()->isChecked());
    auto unasked = answerNextMessageBox(QStringLiteral("Cancel"));
    pressConnect(*card, solo, Press::connectButton);
    EXPECT_FALSE(unasked->seen);
    ASSERT_EQ(runtime.connects.size(), 2u);
    EXPECT_FALSE(runtime.connects[1].logPath);
    EXPECT_EQ(readAll(temp), recorded);
    reachStreaming(*w);
    scheduler.advanceSeconds(0.8);

    // Saved: logging again and connecting with logging ask nothing.
    w->document().clearChanges();
    QTest::keyClick(w, Qt::Key_K, Qt::ControlModifier);
    card = listedPicker(*w);
    ASSERT_TRUE(card);
    auto stillUnasked = answerNextMessageBox(QStringLiteral("Cancel"));
    QTest::mouseClick(card->logToggle(), Qt::LeftButton, {},
                      QPoint(8, card->logToggle()->height() / 2));
    ASSERT_TRUE(w->isDataLoggingEnabled());
    ASSERT_TRUE(card) << "the switch closed the picker";
    pressConnect(*card, demo, Press::connectButton);
    EXPECT_FALSE(stillUnasked->seen);
    ASSERT_EQ(runtime.connects.size(), 3u);
    EXPECT_EQ(runtime.connects[2].logPath, std::optional<QString>(temp));
}

// "Log data from start" is remembered for later windows only when the switch really moved: a
// user who keeps the logged data leaves the stored choice as it was.
TEST_F(LoggingStartTest, LogFromStartIsRememberedOnlyWhenLoggingChanged) {
    RealWindowParts parts;
    DocumentWindow* w = loggingDemo();
    ASSERT_TRUE(w);
    ASSERT_TRUE(UserDefaults::shared().boolValue(WP::logOnStartup, false));
    QTest::keyClick(w, Qt::Key_K, Qt::ControlModifier);
    // Held so that a picker a step closed (its card deleted) stops the case.
    const QPointer<DevicePicker> card = listedPicker(*w);
    ASSERT_TRUE(card);
    const QPoint box(8, card->logToggle()->height() / 2);

    // Unticked with unsaved data, then "Keep Logging": logging and the stored choice stay on.
    auto keep = answerNextMessageBox(QStringLiteral("Keep Logging"));
    QTest::mouseClick(card->logToggle(), Qt::LeftButton, {}, box);
    EXPECT_TRUE(keep->seen);
    EXPECT_TRUE(w->isDataLoggingEnabled());
    ASSERT_TRUE(card) << "the question closed the picker";
    EXPECT_TRUE(card->logToggle()->isChecked());
    EXPECT_TRUE(UserDefaults::shared().boolValue(WP::logOnStartup, false));
    EXPECT_EQ(readAll(temp), recorded);

    // The core ends logging; ticked again over the unsaved recording, then "Cancel": logging
    // and the stored choice stay off.
    auto discard = answerNextMessageBox(QStringLiteral("Discard Logged Data"));
    ASSERT_TRUE(card) << "the picker closed";
    QTest::mouseClick(card->logToggle(), Qt::LeftButton, {}, box);
    ASSERT_TRUE(discard->seen);
    ASSERT_FALSE(UserDefaults::shared().boolValue(WP::logOnStartup, true));
    scheduler.runPending(); // the discarded log's edited mark goes
    w->setDataLoggingEnabled(true);
    QFile file(temp);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(recorded);
    file.close();
    w->bridge().handleStatusEvent(StatusEvent{QStringLiteral("logging"), {}});
    w->bridge().handleLogProgressEvent(progressOfRecording());
    w->bridge().handleStatusEvent(StatusEvent{QStringLiteral("streaming"), {}});
    ASSERT_FALSE(w->isDataLoggingEnabled());
    ASSERT_TRUE(card) << "the picker closed";
    ASSERT_FALSE(card->logToggle()->isChecked());
    auto cancel = answerNextMessageBox(QStringLiteral("Cancel"));
    QTest::mouseClick(card->logToggle(), Qt::LeftButton, {}, box);
    EXPECT_TRUE(cancel->seen);
    EXPECT_FALSE(w->isDataLoggingEnabled());
    ASSERT_TRUE(card) << "the question closed the picker";
    EXPECT_FALSE(card->logToggle()->isChecked());
    EXPECT_FALSE(UserDefaults::shared().boolValue(WP::logOnStartup, true));
    EXPECT_EQ(readAll(temp), recorded);
}

// The core sends every pane's frames from the start, before any device is connected. A window
// that logs from its start ("Log data from start" stored on) is edited only once the core
// logged something into its document: until then no mark shows and closing asks nothing.
TEST_F(LoggingStartTest, AWindowLoggingFromItsStartIsEditedOnlyOnceSomethingWasLogged) {
    RealWindowParts parts;
    UserDefaults::shared().setValue(WP::logOnStartup, true);
    DocumentController controller;
    openWindowsThrough(controller);
    // An empty frame of the first pane, as the core sends it with no device connected.
    QByteArray emptyFrame;
    QDataStream frame(&emptyFrame, QIODevice::WriteOnly);
    frame.setByteOrder(QDataStream::LittleEndian);
    frame << quint8(0) << quint8(0) << quint16(2) << quint32(1) << quint32(0) << double(0);

    CorvaneDocument* unused = controller.newDocument();
    CorvaneDocument* logged = controller.newDocument();
    scheduler.runPending();
    for (CorvaneDocument* document : {unused, logged}) {
        auto* w = static_cast<DocumentWindow*>(controller.windowFor(document));
        ASSERT_TRUE(w->isDataLoggingEnabled());
        ASSERT_TRUE(listedPicker(*w));
        for (int i = 0; i < 3; ++i) {
            w->bridge().handleRustEvent(1, emptyFrame);
            scheduler.advanceSeconds(1);
        }
        EXPECT_FALSE(document->isModified());
        EXPECT_FALSE(w->isWindowModified());
        EXPECT_TRUE(w->windowTitle().startsWith(QStringLiteral("Untitled")));
    }

    auto* w = static_cast<DocumentWindow*>(controller.windowFor(logged));
    QApplication::setActiveWindow(w);
    pressConnect(*picker(*w), demo, Press::connectButton);
    reachStreaming(*w);
    w->bridge().handleRustEvent(1, emptyFrame);
    scheduler.advanceSeconds(1);
    EXPECT_FALSE(logged->isModified()) << "connected, nothing logged yet";
    QFile file(w->document().value().backing->temporaryPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(recorded);
    file.close();
    w->bridge().handleStatusEvent(StatusEvent{QStringLiteral("logging"), {}});
    w->bridge().handleLogProgressEvent(progressOfRecording());
    EXPECT_TRUE(logged->isModified());
    EXPECT_TRUE(w->isWindowModified());

    // File > Close: the window that logged asks; the one that logged nothing closes without a
    // question.
    auto asked = answerNextMessageBox(QStringLiteral("Cancel"));
    menuAction(*w, QStringLiteral("Close"))->trigger();
    EXPECT_TRUE(asked->seen);
    EXPECT_EQ(controller.documents().size(), 2u);
    auto unasked = answerNextMessageBox(QStringLiteral("Cancel"));
    menuAction(*static_cast<DocumentWindow*>(controller.windowFor(unused)), QStringLiteral("Close"))
        ->trigger();
    EXPECT_FALSE(unasked->seen);
    EXPECT_EQ(controller.documents().size(), 1u);
    closeWindows();
}

namespace {

// Holds every background copy (a copy back of a saved log) until the test lets it go; a copy
// that is stopped meanwhile ends at once, as a real one does between its pieces.
class HeldCopyBack {
public:
    HeldCopyBack() {
        LogFileCopy::setTransferForTesting(
            [go = go_](int source, int target,
                       const LogFileCopy::Progress& progress) -> LogFileCopy::Result {
                if (QThread::currentThread() == QCoreApplication::instance()->thread())
                    return LogFileCopy::transfer(source, target, progress);
                while (go.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
                    if (progress && !progress(0))
                        return {false, qt_error_string(ECANCELED), 0};
                return LogFileCopy::transfer(source, target, progress);
            });
    }
    ~HeldCopyBack() {
        letGo();
        LogFileCopy::setTransferForTesting({});
    }
    void letGo() {
        if (!released_) {
            released_ = true;
            release_.set_value();
        }
    }

private:
    std::promise<void> release_;
    std::shared_future<void> go_ = release_.get_future().share();
    bool released_ = false;
};

} // namespace

// A saved document that logs on, then Log Data off with "Discard Logged Data": the document holds
// its large saved log again, copied back in the background. Logging switched on again while that
// copy runs (by the Log toggle, by Toggle Log Data, by the picker's "Log data from start" before a
// Connect) ends the copy: the new recording saves with Ctrl+S and exports, and no "File exists"
// comes from a copy named over it.
TEST_F(LoggingStartTest, LoggingOnWhileTheSavedLogIsCopiedBackKeepsTheNewRecordingSavable) {
    RealWindowParts parts;
    enum class On { logToggle, toggleLogDataKey, pickerLogFromStart };
    struct Case {
        const char* name;
        On on;
    };
    const Case cases[] = {
        {"the toolbar's Log toggle", On::logToggle},
        {"Ctrl+Alt+L", On::toggleLogDataKey},
        {"the picker's Log data from start, then Connect", On::pickerLogFromStart},
    };
    const QByteArray saved(int(VyrLogBacking::defaultBackgroundCopyBytes) + 4096, 's');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentController controller;
        openWindowsThrough(controller);
        const QString target = dir.filePath(QStringLiteral("r.vyr"));
        QFile::remove(target);
        QStringList errors;
        DocumentController::Prompts prompts;
        prompts.chooseSavePath = [&](QWidget*, const QString&) { return target; };
        prompts.showError = [&](QWidget*, const QString& title, const QString& text) {
            errors << title + QStringLiteral(" ") + text;
        };
        controller.setPrompts(prompts);
        DocumentWindow* w = loggingDemo(&controller);
        ASSERT_TRUE(w);
        CorvaneDocument& document = w->document();
        writeFile(temp, saved); // a large log, recorded
        w->bridge().handleLogProgressEvent(logProgress(2, quint64(saved.size())));
        QApplication::setActiveWindow(w);
        QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_TRUE(processEventsUntil([&] { return !controller.isSaving(&document); }));
        ASSERT_EQ(readAll(target), saved);
        writeFile(temp, saved + "more"); // logged after the save
        w->bridge().handleLogProgressEvent(logProgress(3, quint64(saved.size()) + 4));
        ASSERT_TRUE(document.isModified());

        HeldCopyBack held;
        QToolButton* logButton = qobject_cast<QToolButton*>(
            w->windowToolbar().widgetForAction(w->windowToolbar().logDataAction()));
        ASSERT_TRUE(logButton);
        auto discard = answerNextMessageBox(QStringLiteral("Discard Logged Data"));
        QTest::mouseClick(logButton, Qt::LeftButton);
        ASSERT_TRUE(discard->seen);
        ASSERT_FALSE(w->isDataLoggingEnabled());
        scheduler.runPending();
        ASSERT_TRUE(document.value().backing->isCopying());

        // Logging on again at once: nothing is asked, nothing unsaved is at stake.
        auto unasked = answerNextMessageBox(QStringLiteral("Cancel"));
        switch (c.on) {
        case On::logToggle:
            QTest::mouseClick(logButton, Qt::LeftButton);
            break;
        case On::toggleLogDataKey:
            QApplication::setActiveWindow(w);
            QTest::keyClick(w, Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
            break;
        case On::pickerLogFromStart: {
            QApplication::setActiveWindow(w);
            QTest::keyClick(w, Qt::Key_K, Qt::ControlModifier);
            DevicePicker* card = listedPicker(*w);
            ASSERT_TRUE(card);
            ASSERT_FALSE(card->logToggle()->isChecked());
            QTest::mouseClick(card->logToggle(), Qt::LeftButton, {},
                              QPoint(8, card->logToggle()->height() / 2));
            pressConnect(*card, demo, Press::connectButton);
            EXPECT_EQ(runtimes.back()->connects.back().logPath, std::optional<QString>(temp));
            break;
        }
        }
        EXPECT_FALSE(unasked->seen);
        ASSERT_TRUE(w->isDataLoggingEnabled());
        held.letGo();
        ASSERT_TRUE(processEventsUntil([&] { return !document.value().backing->isCopying(); }));

        // The core logs the new recording into the document.
        const QByteArray fresh("a new recording");
        writeFile(temp, fresh);
        w->bridge().handleLogProgressEvent(logProgress(4, quint64(fresh.size())));
        ASSERT_TRUE(document.isModified());

        // Export reads it,
        w->showExportPanel();
        QFileDialog* panel = w->exportFlow().panel();
        ASSERT_TRUE(panel && panel->isVisible()) << w->bridge().status().toStdString();
        panel->selectFile(dir.filePath(QStringLiteral("r.csv")));
        static_cast<QDialog*>(panel)->accept(); // the panel's Save button
        ASSERT_FALSE(runtimes.back()->exports.empty()) << w->bridge().status().toStdString();
        EXPECT_EQ(runtimes.back()->exports.back().source, temp);

        // and Ctrl+S keeps it.
        QApplication::setActiveWindow(w);
        QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(processEventsUntil([&] { return !controller.isSaving(&document); }));
        EXPECT_EQ(errors, QStringList{});
        EXPECT_EQ(readAll(target), fresh);
        EXPECT_FALSE(document.isModified());
        closeWindows();
    }
}

// Fresh settings, "Log data from start" ticked in the picker, Connect; Ctrl+K; then logging is
// switched while the picker is up (Toggle Log Data and its question, the toolbar's Log Data, the
// core ending or refusing the log): the picker's box and its "Logging to" line show the window's
// logging as it is now, and Connect logs exactly when the box is ticked.
TEST_F(LoggingStartTest, ThePickersLogSwitchShowsTheWindowsLoggingWhateverMovesIt) {
    RealWindowParts parts;
    enum class Before { loggingDemo, demoWithoutLogging, pickerConnectingWithLog };
    struct Case {
        const char* what;
        Before before;
        std::function<void(DocumentWindow&)> act;
        bool logging;
    };
    // Each answers the question it is meant to get; switching on asks none (nothing unsaved is
    // at stake), and would be cancelled if it did.
    const QString unasked = QStringLiteral("Cancel");
    const auto toggleLogData = [unasked](const QString& answer) {
        return [answer, unasked](DocumentWindow& w) {
            auto asked = answerNextMessageBox(answer, &w);
            QTest::keyClick(&w, Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
            EXPECT_EQ(asked->seen, answer != unasked);
        };
    };
    const auto logDataButton = [unasked](const QString& answer) {
        return [answer, unasked](DocumentWindow& w) {
            auto asked = answerNextMessageBox(answer, &w);
            QAction* logData = w.windowToolbar().logDataAction();
            QTest::mouseClick(w.windowToolbar().widgetForAction(logData), Qt::LeftButton);
            EXPECT_EQ(asked->seen, answer != unasked);
        };
    };
    const Case cases[] = {
        {"Toggle Log Data, Discard Logged Data", Before::loggingDemo,
         toggleLogData(QStringLiteral("Discard Logged Data")), false},
        {"Toggle Log Data, Keep Logging", Before::loggingDemo,
         toggleLogData(QStringLiteral("Keep Logging")), true},
        {"the toolbar's Log Data, Discard Logged Data", Before::loggingDemo,
         logDataButton(QStringLiteral("Discard Logged Data")), false},
        {"Toggle Log Data switches it on", Before::demoWithoutLogging, toggleLogData(unasked),
         true},
        {"the toolbar's Log Data switches it on", Before::demoWithoutLogging,
         logDataButton(unasked), true},
        {"the core stops the log (a full disk)", Before::loggingDemo,
         [](DocumentWindow& w) {
             w.bridge().handleStatusEvent(
                 StatusEvent{QStringLiteral("streaming"), QStringLiteral("Logging stopped")});
             w.bridge().handleErrorEvent(
                 ErrorEvent{QStringLiteral("Logging failed: No space left on device")});
         },
         false},
        {"the core cannot start the log", Before::pickerConnectingWithLog,
         [](DocumentWindow& w) {
             w.bridge().handleErrorEvent(ErrorEvent{
                 QStringLiteral("Could not start logging to Untitled: No space left on device")});
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UserDefaults::shared().setValue(WP::logOnStartup, false); // as in fresh settings
        DocumentWindow* w = nullptr;
        if (c.before == Before::loggingDemo) {
            w = loggingDemo();
            ASSERT_TRUE(w);
            QTest::keyClick(w, Qt::Key_K, Qt::ControlModifier);
        } else {
            w = openNew();
            QApplication::setActiveWindow(w);
            DevicePicker* card = listedPicker(*w);
            ASSERT_TRUE(card);
            if (c.before == Before::pickerConnectingWithLog)
                QTest::mouseClick(card->logToggle(), Qt::LeftButton, {},
                                  QPoint(8, card->logToggle()->height() / 2));
            pressConnect(*card, demo, Press::connectButton);
            reachStreaming(*w);
            if (c.before == Before::demoWithoutLogging) {
                scheduler.advanceSeconds(0.8);
                ASSERT_FALSE(w->isShowingDevicePicker());
                QTest::keyClick(w, Qt::Key_K, Qt::ControlModifier);
            }
        }
        RecordingRuntime& runtime = *runtimes.back();
        const std::size_t connects = runtime.connects.size();
        DevicePicker* card = listedPicker(*w);
        ASSERT_TRUE(card);
        ASSERT_EQ(card->logToggle()->isChecked(), c.before != Before::demoWithoutLogging);

        c.act(*w);
        scheduler.runPending();
        ASSERT_TRUE(w->isShowingDevicePicker());
        ASSERT_EQ(picker(*w), card);
        EXPECT_EQ(w->isDataLoggingEnabled(), c.logging);
        EXPECT_EQ(card->logToggle()->isChecked(), c.logging);
        auto* loggingLine = card->findChild<LineLimitedLabel*>();
        ASSERT_TRUE(loggingLine);
        EXPECT_EQ(loggingLine->isVisibleTo(card), c.logging);

        // Connect: a connection that logs exactly when the box said so (a recording that a new
        // log would replace is given up when asked).
        auto replace = answerNextMessageBox(QStringLiteral("Discard Logged Data"), w);
        pressConnect(*card, demo, Press::connectButton);
        ASSERT_EQ(runtime.connects.size(), connects + 1);
        EXPECT_EQ(runtime.connects.back().logPath.has_value(), c.logging);
        closeWindows();
    }
}

// A switch with a question behind it shows the state in force while the question is up, and the
// answer's state after it: the picker's "Log data from start" and the toolbar's Log Data,
// switched off over a recording not saved, and on over one the core stopped (a full disk).
TEST_F(LoggingStartTest, ASwitchShowsTheStateInForceUntilItsQuestionIsAnswered) {
    RealWindowParts parts;
    enum class Control { pickerBox, pickerBoxByScreenReader, toolbarButton };
    struct Case {
        const char* what;
        Control control;
        bool loggingBefore;
        const char* answer;
        bool loggingAfter;
    };
    const Case cases[] = {
        {"the picker's box unticked, Keep Logging", Control::pickerBox, true, "Keep Logging",
         true},
        {"the picker's box unticked, Discard Logged Data", Control::pickerBox, true,
         "Discard Logged Data", false},
        {"the picker's box toggled by a screen reader, Keep Logging",
         Control::pickerBoxByScreenReader, true, "Keep Logging", true},
        {"the toolbar's Log Data off, Keep Logging", Control::toolbarButton, true, "Keep Logging",
         true},
        {"the toolbar's Log Data off, Discard Logged Data", Control::toolbarButton, true,
         "Discard Logged Data", false},
        {"the picker's box ticked after the core stopped the log, Cancel", Control::pickerBox,
         false, "Cancel", false},
        {"the toolbar's Log Data on after the core stopped the log, Discard Logged Data",
         Control::toolbarButton, false, "Discard Logged Data", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DocumentWindow* w = loggingDemo();
        ASSERT_TRUE(w);
        if (!c.loggingBefore) {
            w->bridge().handleStatusEvent(
                StatusEvent{QStringLiteral("streaming"), QStringLiteral("Logging stopped")});
            w->bridge().handleErrorEvent(
                ErrorEvent{QStringLiteral("Logging failed: No space left on device")});
            ASSERT_FALSE(w->isDataLoggingEnabled());
            ASSERT_TRUE(w->document().isModified());
        }
        QTest::keyClick(w, Qt::Key_K, Qt::ControlModifier);
        DevicePicker* card = listedPicker(*w);
        ASSERT_TRUE(card);
        QAction* logData = w->windowToolbar().logDataAction();
        ASSERT_EQ(card->logToggle()->isChecked(), c.loggingBefore);
        ASSERT_EQ(logData->isChecked(), c.loggingBefore);

        // What both switches show while the question is up, then the answer.
        bool asked = false;
        bool boxWhileAsked = !c.loggingBefore;
        bool buttonWhileAsked = !c.loggingBefore;
        MessageBoxWatch watch([&](QMessageBox& box) {
            watch.stop();
            asked = true;
            boxWhileAsked = card->logToggle()->isChecked();
            buttonWhileAsked = logData->isChecked();
            for (QAbstractButton* b : box.buttons())
                if (b->text() == QString::fromLatin1(c.answer))
                    QTest::mouseClick(b, Qt::LeftButton);
        });
        QTimer::singleShot(2000, &watch, [&] {
            watch.stop();
            if (QMessageBox* box = shownMessageBox())
                box->reject();
        });
        switch (c.control) {
        case Control::pickerBox:
            QTest::mouseClick(card->logToggle(), Qt::LeftButton, {},
                              QPoint(8, card->logToggle()->height() / 2));
            break;
        case Control::pickerBoxByScreenReader: {
            QAccessibleInterface* box = QAccessible::queryAccessibleInterface(card->logToggle());
            ASSERT_TRUE(box && box->actionInterface());
            box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
            break;
        }
        case Control::toolbarButton:
            QTest::mouseClick(w->windowToolbar().widgetForAction(logData), Qt::LeftButton);
            break;
        }
        watch.stop();
        scheduler.runPending();

        EXPECT_TRUE(asked);
        EXPECT_EQ(boxWhileAsked, c.loggingBefore);
        EXPECT_EQ(buttonWhileAsked, c.loggingBefore);
        EXPECT_EQ(w->isDataLoggingEnabled(), c.loggingAfter);
        EXPECT_EQ(card->logToggle()->isChecked(), c.loggingAfter);
        EXPECT_EQ(logData->isChecked(), c.loggingAfter);
        closeWindows();
    }
}
