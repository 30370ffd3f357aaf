#pragma once

// What the application benchmarks share: a scratch folder, a large log, an event loop that
// runs until something holds, and a main that runs them with their own user defaults.
#include "core/BackgroundWork.h"
#include "core/UserDefaults.h"
#include "session/BridgeClient.h"
#include "tests/support/LargeVyrLog.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace AppBench {

inline QTemporaryDir& scratch() {
    static QTemporaryDir dir(
        QDir(QDir::tempPath()).filePath(QStringLiteral("corvane-app-bench-XXXXXX")));
    return dir;
}

// CORVANE_BENCH_LOG names a log to use; else one of CORVANE_BENCH_LOG_MB (or the given size)
// megabytes is written once into the scratch folder.
inline const QString& largeLog(std::uint64_t defaultMegabytes) {
    static const QString path = [defaultMegabytes] {
        if (const QString given = qEnvironmentVariable("CORVANE_BENCH_LOG"); !given.isEmpty())
            return given;
        const QString log = scratch().filePath(QStringLiteral("large.vyr"));
        const char* text = std::getenv("CORVANE_BENCH_LOG_MB");
        const std::uint64_t megabytes =
            text && *text ? std::strtoull(text, nullptr, 10) : defaultMegabytes;
        if (!LargeVyrLog::write(log.toStdString(), megabytes << 20, 100'000))
            std::fprintf(stderr, "could not write %s\n", qPrintable(log));
        return log;
    }();
    return path;
}

// Runs the event loop until `done` holds or `seconds` passed; false on a timeout.
inline bool processEventsUntil(const std::function<bool()>& done, double seconds = 120) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

inline bool inspecting(const BridgeClient& bridge) {
    return bridge.statusState() == QStringLiteral("inspection") && bridge.playbackEnd() > 0;
}

// The benchmarks' main: an offscreen application (unless a platform is given) whose defaults
// live in the scratch folder.
inline int runBenchmarks(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    UserDefaults::useFile(scratch().filePath(QStringLiteral("defaults.json")));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    BackgroundWork::waitForAll();
    return 0;
}

} // namespace AppBench
