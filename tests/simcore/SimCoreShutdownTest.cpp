// Destroying a runtime while it works on a large log: opening, reading frames, seeking,
// copying view data and exporting all stop at their next read, so destroy returns promptly,
// nothing is called back after it and a cut-off export leaves no file. Reads go through a
// simulated slow disk (CORVANE_SIM_READ_DELAY_MS), so each of these works for seconds.
#include "SimCoreHarness.h"
#include "tests/support/LargeVyrLog.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

using namespace std::chrono_literals;

// Far below what any of the cases below still has to read (a second or more, with every read
// of the log taking 200 ms), far above what stopping takes (milliseconds).
constexpr auto promptly = 500ms;

// Every read of a log waits this long.
struct SlowDisk {
    explicit SlowDisk(const char* milliseconds) {
        setenv("CORVANE_SIM_READ_DELAY_MS", milliseconds, 1);
    }
    ~SlowDisk() { unsetenv("CORVANE_SIM_READ_DELAY_MS"); }
};

// One pane of motion stream columns whose window holds the whole log: each frame reads every
// sample of the log once per column.
void setWholeLogPane(SimCore& core, int columns = 3) {
    std::vector<uintptr_t> panes(columns, 1), indexes;
    for (int i = 0; i < columns; ++i)
        indexes.push_back(uintptr_t(i));
    core.setPanes({1}, {0}, {1e6}, {800}, {1}, {0}, panes,
                  std::vector<std::string>(columns, "/1/0"), std::vector<uint8_t>(columns, 1),
                  indexes);
}

// Opens the log with the whole-log pane and waits until the open is done: its first frame,
// then the values at the end of the log. Returns the log's end.
double openAndWait(SimCore& core, const std::string& log, int columns = 3) {
    setWholeLogPane(core, columns);
    core.openLog(core.runtime(), log.c_str());
    const auto playback = core.waitForJson("playback", 20s);
    EXPECT_TRUE(playback);
    const double end = playback ? playback->value("end").toDouble() : 0;
    EXPECT_TRUE(core.waitForFrame(
        1, [&](const DecodedFrame& f) { return f.viewportEnd == end && !f.series.empty(); }, 20s));
    EXPECT_TRUE(core.waitForJson("streamValues", 20s));
    return end;
}

struct Case {
    const char* name;
    int megabytes;
    // Starts long work on the log (its path) and returns while it is under way.
    std::function<void(SimCore& core, const std::string& log, const QDir& folder)> start;
};

const Case cases[] = {
    {"opening", 16,
     [](SimCore& core, const std::string& log, const QDir&) {
         core.openLog(core.runtime(), log.c_str());
         ASSERT_TRUE(core.waitFor([](const ReceivedEvent& e) { return isStatus(e, "loading"); }));
     }},
    {"reading frames", 2,
     [](SimCore& core, const std::string& log, const QDir&) {
         setWholeLogPane(core);
         core.openLog(core.runtime(), log.c_str());
         ASSERT_TRUE(
             core.waitFor([](const ReceivedEvent& e) { return isStatus(e, "inspection"); }, 20s));
     }},
    {"seeking", 2,
     [](SimCore& core, const std::string& log, const QDir&) {
         const double end = openAndWait(core, log, 2);
         for (int i = 1; i <= 10; ++i)
             core.setPlayback(core.runtime(), end - i);
     }},
    {"copying view data", 2,
     [](SimCore& core, const std::string& log, const QDir&) {
         const double end = openAndWait(core, log, 2);
         core.copyViewData(core.runtime(), "VIEW", 1, 1, end);
     }},
    {"exporting CSV", 16,
     [](SimCore& core, const std::string& log, const QDir& folder) {
         core.exportLog(core.runtime(), "CSV", log.c_str(),
                        folder.filePath("out.csv").toUtf8().constData(), 0);
     }},
    {"exporting HDF5", 16,
     [](SimCore& core, const std::string& log, const QDir& folder) {
         core.exportLog(core.runtime(), "HDF5", log.c_str(),
                        folder.filePath("out.h5").toUtf8().constData(), 1);
     }},
};

} // namespace

TEST(SimCoreShutdown, DestroyStopsWorkOnALargeLogPromptly) {
    SlowDisk slowDisk("200");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const std::string log = dir.filePath("large.vyr").toStdString();
        ASSERT_TRUE(LargeVyrLog::write(log, std::uint64_t(c.megabytes) << 20));
        SimCore core;
        ASSERT_TRUE(core.ok());
        c.start(core, log, QDir(dir.path()));
        std::this_thread::sleep_for(100ms); // well inside the work

        const auto before = std::chrono::steady_clock::now();
        core.destroy();
        const auto took = std::chrono::steady_clock::now() - before;
        EXPECT_LT(took, promptly)
            << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";

        const uint64_t calls = core.callbackCount()->load();
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(core.callbackCount()->load(), calls) << "called back after destroy";
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("large.vyr")});
    }
}

// Seeks queued behind a slow read are taken as one: the next frame is at the newest
// position, and none is read for the positions passed on the way.
TEST(SimCoreShutdown, SeeksQueuedBehindASlowReadGoStraightToTheNewest) {
    SlowDisk slowDisk("100");
    QTemporaryDir dir;
    const std::string log = dir.filePath("large.vyr").toStdString();
    ASSERT_TRUE(LargeVyrLog::write(log, 2 << 20));
    SimCore core;
    const double end = openAndWait(core, log, 1);
    core.markNow();
    setWholeLogPane(core, 1); // a frame of the whole log again: the seeks queue behind it
    for (int i = 1; i <= 10; ++i)
        core.setPlayback(core.runtime(), end - i);
    ASSERT_TRUE(core.waitForFrame(
        1, [&](const DecodedFrame& f) { return f.viewportEnd == end - 10; }, 20s));
    int passed = 0;
    for (const auto& event : core.snapshot()) {
        if (event.kind != 1)
            continue;
        const auto frame = decodeFrame(event.bytes);
        if (frame && frame->viewportEnd && *frame->viewportEnd<end&& * frame->viewportEnd> end - 10)
            ++passed;
    }
    EXPECT_EQ(passed, 0);
}
