/*
 * Tests the shell's startup fallback, command routing and stored window preferences, each without
 * real document windows. The untitled-fallback tests drive a CorvaneAppDelegate against a
 * DocumentController and a ManualScheduler, so the 600 ms delay only passes when the test advances
 * the clock. The routing tests check which windows receive a posted command and how the controller
 * picks its target window from activation notices. The DefaultsTest fixture points the shared
 * UserDefaults at a fresh file per test, then checks visibility, width clamping, migration and
 * distraction-free rules, with a last check of the smoke-threshold conversion.
 */
#include "app/appearance/WindowPreferences.h"
#include "app/document/CorvaneCommands.h"
#include "app/document/CorvaneDocument.h"
#include "app/document/DocumentController.h"
#include "app/shell/CorvaneAppDelegate.h"
#include "core/DeferredScheduler.h"
#include "core/UserDefaults.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Members are built in declaration order, so the delegate gets a scheduler and controller that
// already exist.
struct Shell {
    ManualScheduler scheduler;
    DocumentController controller;
    CorvaneAppDelegate delegate{controller, scheduler};
    std::vector<std::unique_ptr<QWidget>> windows;

    Shell() {
        // The factory returns a raw pointer while the vector keeps ownership, so popping an entry
        // destroys that window.
        controller.setWindowFactory([this](CorvaneDocument*) {
            windows.push_back(std::make_unique<QWidget>());
            return windows.back().get();
        });
    }
};

} // namespace

TEST(UntitledFallback, OpensOneUntitledDocument600MillisecondsAfterLaunch) {
    Shell shell;
    shell.delegate.applicationDidFinishLaunching();
    // 599 ms leaves the fallback pending; the one further millisecond reaches the 600 ms mark and
    // opens exactly one untitled document.
    shell.scheduler.advance(599ms);
    EXPECT_TRUE(shell.controller.documents().empty());
    shell.scheduler.advance(1ms);
    ASSERT_EQ(shell.controller.documents().size(), 1u);
    EXPECT_TRUE(shell.controller.documents().front()->filePath().isEmpty());
    EXPECT_EQ(shell.windows.size(), 1u);

    // Later requests (a reactivation with no window) open nothing more.
    shell.controller.documentWindowClosed(shell.controller.documents().front());
    // The call still reports handled, yet five seconds later nothing has opened: the fallback
    // fires once per launch.
    EXPECT_TRUE(shell.delegate.applicationOpenUntitledFile());
    shell.scheduler.advanceSeconds(5);
    EXPECT_TRUE(shell.controller.documents().empty());
}

TEST(UntitledFallback, AFileOpenedAtLaunchSuppressesIt) {
    QTemporaryDir dir;
    const QString path = dir.filePath("saved.vyr");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("bytes");
    }
    Shell shell;
    shell.delegate.applicationDidFinishLaunching();
    // Opening a file before the 600 ms pass cancels the fallback, so two seconds later only that
    // file is open and no startup document was requested.
    ASSERT_TRUE(shell.controller.openDocument(path));
    shell.scheduler.advanceSeconds(2);
    EXPECT_EQ(shell.controller.documents().size(), 1u);
    EXPECT_EQ(shell.controller.documents().front()->filePath(), path);
    EXPECT_FALSE(shell.delegate.didRequestStartupDocument());
}

TEST(UntitledFallback, IsScheduledOnceWhicheverCallComesFirst) {
    Shell shell;
    // The request arrives before launch finishes, and the two calls still leave a single pending
    // task.
    EXPECT_TRUE(shell.delegate.applicationOpenUntitledFile());
    shell.delegate.applicationDidFinishLaunching();
    EXPECT_EQ(shell.scheduler.pendingCount(), 1u);
    shell.scheduler.advance(600ms);
    EXPECT_EQ(shell.controller.documents().size(), 1u);
}

TEST(CommandRouting, WindowDirectedCommandsReachOnlyTheirWindow) {
    struct Case {
        WindowIdentity target, own;
        bool receives;
    } cases[] = {
        {0, 0, true},                   // no object: every window
        {0, 42, true},  {42, 42, true}, // the window the command names
        {42, 7, false},                 // another window
        {42, 0, false},                 // identity not reported yet
    };
    // Target 0 reaches every window; a named target reaches only the window reporting that same
    // identity, and never one whose identity is still 0.
    for (const Case& c : cases)
        EXPECT_EQ(CorvaneCommands::receivesWindowCommand(c.target, c.own), c.receives)
            << c.target << " " << c.own;
}

TEST(CommandRouting, EachCommandHasItsOwnSignalAndDirectedOnesCarryTheTarget) {
    CorvaneCommands commands;
    WindowIdentity target = 1234;
    commands.setTargetWindowProvider([&] { return target; });
    QSignalSpy picker(&commands, &CorvaneCommands::showDevicePicker);
    QSignalSpy exportPanel(&commands, &CorvaneCommands::showExportPanel);
    QSignalSpy settings(&commands, &CorvaneCommands::showPlotSettings);
    QSignalSpy pause(&commands, &CorvaneCommands::togglePlotPause);
    QSignalSpy logging(&commands, &CorvaneCommands::toggleDataLogging);
    QSignalSpy refresh(&commands, &CorvaneCommands::refreshDeviceList);
    QSignalSpy search(&commands, &CorvaneCommands::focusRPCSearch);

    // The export command is posted while the provider returns 1234; the target is set to 0 before
    // logging is toggled, so the two spies see 1234 and 0 in turn.
    commands.postShowExportPanel();
    target = 0;
    commands.postToggleDataLogging();
    commands.postShowDevicePicker();
    commands.postShowPlotSettings();
    commands.postTogglePlotPause();
    commands.postRefreshDeviceList();
    commands.postFocusRPCSearch();

    ASSERT_EQ(exportPanel.size(), 1);
    EXPECT_EQ(exportPanel.at(0).at(0).value<WindowIdentity>(), WindowIdentity(1234));
    ASSERT_EQ(logging.size(), 1);
    EXPECT_EQ(logging.at(0).at(0).value<WindowIdentity>(), WindowIdentity(0));
    for (QSignalSpy* spy : {&picker, &settings, &pause, &refresh, &search})
        EXPECT_EQ(spy->size(), 1);
}

TEST(CommandRouting, TargetIsTheLastActiveDocumentWindow) {
    Shell shell;
    CorvaneDocument* a = shell.controller.newDocument();
    CorvaneDocument* b = shell.controller.newDocument();
    QWidget* wa = shell.controller.windowFor(a);
    QWidget* wb = shell.controller.windowFor(b);
    shell.controller.noteWindowActivated(wa);
    // A pop-out or dialog (not a document window) leaves the last document window as target.
    QWidget popout;
    shell.controller.noteWindowActivated(&popout);
    EXPECT_EQ(shell.controller.commandTargetWindow(), DocumentController::identityOf(wa));
    shell.controller.noteWindowActivated(wb);
    EXPECT_EQ(shell.controller.commandTargetWindow(), DocumentController::identityOf(wb));
    // Once b's window closes, the target becomes 0 and does not fall back to a's window.
    shell.controller.documentWindowClosed(b);
    shell.windows.pop_back();
    EXPECT_EQ(shell.controller.commandTargetWindow(), WindowIdentity(0));
}

class DefaultsTest : public ::testing::Test {
protected:
    // The defaults member is taken from shared() at construction, so useFile here redirects the
    // same object before any test body uses it.
    void SetUp() override { UserDefaults::useFile(dir.filePath("defaults.json")); }
    QTemporaryDir dir;
    UserDefaults& defaults = UserDefaults::shared();
};

TEST_F(DefaultsTest, InterfaceVisibilityReadsOffWhileDistractionFreeAndWritingLeavesIt) {
    using namespace WindowPreferences;
    defaults.setValue(showToolbar, false);
    defaults.setValue(distractionFree, true);
    // While distraction-free is on, all four interface keys read off, whatever is stored.
    for (const QString& key : {showToolbar, showStatusBar, showStreamSidebar, showLogPanel})
        EXPECT_FALSE(interfaceVisibility(defaults, key));
    EXPECT_TRUE(boolValue(defaults, showPlotKey)); // details are not affected
    // Writing one key switches distraction-free off, and the other keys then read their stored
    // values: the toolbar false, the stream sidebar true.
    setInterfaceVisibility(defaults, showStatusBar, true);
    EXPECT_FALSE(boolValue(defaults, distractionFree));
    EXPECT_TRUE(interfaceVisibility(defaults, showStatusBar));
    EXPECT_FALSE(interfaceVisibility(defaults, showToolbar)); // its stored value again
    EXPECT_TRUE(interfaceVisibility(defaults, showStreamSidebar));
}

TEST_F(DefaultsTest, StoredWidthsAreClampedWhenAWindowOpens) {
    using namespace WindowPreferences;
    struct Case {
        double stream, log, streamAfter, logAfter;
    } cases[] = {{150, 100, 220, 260}, {900, 1000, 420, 560}, {300, 400, 300, 400}};
    for (const Case& c : cases) {
        defaults.setValue(streamSidebarWidth, c.stream);
        defaults.setValue(rpcPanelWidth, c.log);
        normalizePersistedSidebarWidths(defaults);
        EXPECT_EQ(streamSidebarWidthValue(defaults), c.streamAfter);
        EXPECT_EQ(rpcPanelWidthValue(defaults), c.logAfter);
    }
}

TEST_F(DefaultsTest, ReportedStreamColumnWidths) {
    using namespace WindowPreferences;
    defaults.setValue(streamSidebarWidth, 300.0);
    // With 300 stored, 218, no width and 300.3 each return false. 500 returns true and stores 420;
    // 219 returns true and stores 220.
    EXPECT_FALSE(updateStreamSidebarWidth(defaults, 218.0));
    EXPECT_FALSE(updateStreamSidebarWidth(defaults, std::nullopt));
    EXPECT_FALSE(updateStreamSidebarWidth(defaults, 300.3));
    EXPECT_TRUE(updateStreamSidebarWidth(defaults, 500.0));
    EXPECT_EQ(streamSidebarWidthValue(defaults), 420);
    EXPECT_TRUE(updateStreamSidebarWidth(defaults, 219.0));
    EXPECT_EQ(streamSidebarWidthValue(defaults), 220);
    // Distraction-free mode or a hidden stream sidebar makes the update return false.
    defaults.setValue(distractionFree, true);
    EXPECT_FALSE(updateStreamSidebarWidth(defaults, 350.0));
    defaults.setValue(distractionFree, false);
    defaults.setValue(showStreamSidebar, false);
    EXPECT_FALSE(updateStreamSidebarWidth(defaults, 350.0));
}

TEST_F(DefaultsTest, LegacyRightSidebarModeMigratesOnce) {
    using namespace WindowPreferences;
    defaults.setValue(legacyRightSidebarMode, QStringLiteral("log"));
    defaults.setValue(legacyShowRPCPanel, true);
    defaults.setValue(showStreamSidebar, false);
    migrateLegacyRightSidebarMode(defaults);
    EXPECT_TRUE(boolValue(defaults, showLogPanel));
    EXPECT_TRUE(boolValue(defaults, showStreamSidebar));
    // The legacy keys are cleared by storing false and an empty string, so the fallbacks true and
    // "x" are not returned.
    EXPECT_FALSE(defaults.boolValue(legacyShowRPCPanel, true));
    EXPECT_EQ(defaults.stringValue(legacyRightSidebarMode, "x"), QString());
}

TEST_F(DefaultsTest, LeavingDistractionFreeBringsToolbarAndStreamsBack) {
    using namespace WindowPreferences;
    defaults.setValue(showToolbar, false);
    defaults.setValue(showStreamSidebar, false);
    // The call with false then true leaves the hidden toolbar hidden; the call with true then
    // false shows both the toolbar and the stream sidebar again.
    applyDistractionFreeChange(defaults, false, true);
    EXPECT_FALSE(boolValue(defaults, showToolbar));
    applyDistractionFreeChange(defaults, true, false);
    EXPECT_TRUE(boolValue(defaults, showToolbar));
    EXPECT_TRUE(boolValue(defaults, showStreamSidebar));
}

TEST(SmokeThreshold, MegabytesToBytes) {
    // One megabyte is counted as 1,000,000 bytes, so 1024 gives 1,024,000,000. Zero and NaN both
    // give the one-megabyte floor, and 1e300 saturates at UINT64_MAX.
    EXPECT_EQ(WindowPreferences::smokeThresholdBytes(1024), 1'024'000'000u);
    EXPECT_EQ(WindowPreferences::smokeThresholdBytes(0), 1'000'000u);
    EXPECT_EQ(WindowPreferences::smokeThresholdBytes(std::nan("")), 1'000'000u);
    EXPECT_EQ(WindowPreferences::smokeThresholdBytes(1e300), UINT64_MAX);
}
