/*
 * Tests deferred scheduling and the persisted user defaults. The ManualScheduler cases move a
 * virtual clock with advance() and check which work runs, in what order, and what now() reports.
 * The main-scheduler case pumps the Qt event loop so that posted and timed work can fire. The
 * UserDefaults cases point the shared store at a temporary JSON file with useFile(), write and
 * sync, then call useFile() again to reload from disk before reading typed values back. The last
 * case starts a separate program many times to show that a write made just before exit still lands
 * in the file.
 */
#include "core/DeferredScheduler.h"
#include "core/UserDefaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

// Both 100ms items run before the 200ms one, and equal deadlines run in the order they were
// scheduled (1 then 2). The cancelled 50ms item never runs, even though it falls due first.
TEST(ManualScheduler, RunsDueWorkInDeadlineThenSchedulingOrder) {
    ManualScheduler s;
    std::vector<int> order;
    s.schedule(200ms, [&] { order.push_back(3); });
    s.schedule(100ms, [&] { order.push_back(1); });
    s.schedule(100ms, [&] { order.push_back(2); });
    const auto cancelled = s.schedule(50ms, [&] { order.push_back(99); });
    s.cancel(cancelled);
    // Only work due by 150ms runs, and the clock stays at 150ms even though the last work ran at
    // 100ms.
    s.advance(150ms);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(s.now(), 150ms);
    // This reaches exactly 200ms, so work due exactly at the new time is included.
    s.advance(50ms);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

// During the work, now() is the work's 30ms deadline, not the 1s that advance() targets.
TEST(ManualScheduler, WorkSeesItsOwnDeadlineAsNow) {
    ManualScheduler s;
    std::chrono::nanoseconds seen{};
    s.schedule(30ms, [&] { seen = s.now(); });
    s.advance(1s);
    EXPECT_EQ(seen, 30ms);
}

TEST(QtMainScheduler, RunsAndCancels) {
    auto& s = DeferredScheduler::main();
    int ran = 0;
    s.post([&] { ++ran; });
    const auto token = s.schedule(1ms, [&] { ran += 10; });
    s.cancel(token);
    QElapsedTimer timer;
    timer.start();
    // Pumping events for 50ms lets the 1ms deadline pass, so the cancelled work had time to run
    // and the count of 1 shows it did not.
    while (timer.elapsed() < 50)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(ran, 1);
}

TEST(UserDefaults, KeepsTypesAndSignalsChanges) {
    QTemporaryDir dir;
    // useFile() runs before shared() so the store reads and writes the temporary file and never
    // the real one.
    UserDefaults::useFile(dir.filePath("defaults.json"));
    auto& d = UserDefaults::shared();
    QSignalSpy spy(&d, &UserDefaults::changed);
    d.setValue("view.flag", true);
    d.setValue("view.number", 2.5);
    d.setValue("view.text", QString("1"));
    d.setValue("list", QStringList{"a", "b"});
    d.sync();
    UserDefaults::useFile(dir.filePath("defaults.json")); // read back from disk
    EXPECT_TRUE(d.boolValue("view.flag", false));
    EXPECT_DOUBLE_EQ(d.doubleValue("view.number", 0), 2.5);
    EXPECT_EQ(d.stringValue("view.text", ""), "1");
    EXPECT_EQ(d.stringListValue("list", {}), (QStringList{"a", "b"}));
    // Strict types: a string is not a bool, a bool is not a number.
    EXPECT_FALSE(d.boolValue("view.text", false));
    EXPECT_EQ(d.doubleValue("view.flag", 7), 7);
    // Four keys were set, so at least four change signals arrived; only a lower bound is checked.
    EXPECT_GE(spy.count(), 4);
    spy.clear();
    d.setValue("view.number", 2.5); // unchanged: no signal
    EXPECT_EQ(spy.count(), 0);
    // Removing a key emits exactly one signal, whose first argument is the removed key.
    d.remove("view.number");
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "view.number");
}

// The defaults file is written on a thread of its own: a process that ends right after a change
// still ends cleanly, with the change in its file, however far that thread had got.
TEST(UserDefaults, AChangeMadeJustBeforeTheProcessEndsReachesTheFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    // Each round writes a different number, so a value left by an earlier round would fail the
    // check below.
    for (int round = 0; round < 25; ++round) {
        QProcess run;
        // The program started is the one the build names in this macro; it is given the file, a
        // key and the round number.
        run.start(QStringLiteral(CORVANE_DEFAULTS_WRITE_AND_END),
                  {path, QStringLiteral("view.round"), QString::number(round)});
        // The wait allows 30000 ms; a hang or a crash fails the round before the file is read.
        ASSERT_TRUE(run.waitForFinished(30000)) << "round " << round;
        ASSERT_EQ(run.exitStatus(), QProcess::NormalExit) << "round " << round;
        ASSERT_EQ(run.exitCode(), 0) << "round " << round;
        // Re-pointing the shared store at the path reloads it, so the read below sees what the
        // child process wrote.
        UserDefaults::useFile(path);
        EXPECT_EQ(UserDefaults::shared().doubleValue("view.round", -1), round);
    }
}
