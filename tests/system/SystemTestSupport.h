// Shared by the whole-system tests: the built simulated core, a real-time session against it,
// and a short log written by it.
#pragma once

#include "core/UserDefaults.h"
#include "session/BridgeClient.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace SystemTest {

inline QString builtCore() {
    QString core = qEnvironmentVariable("CORVANE_TEST_CORE");
#ifdef CORVANE_SYSTEM_TEST_CORE
    if (core.isEmpty())
        core = QStringLiteral(CORVANE_SYSTEM_TEST_CORE);
#endif
    return QFileInfo(core).isReadable() ? core : QString();
}

inline bool waitFor(const std::function<bool()>& done, int ms = 10000) {
    return QTest::qWaitFor(done, ms);
}

inline AvailableDevice demoDevice() {
    return AvailableDevice{
        QStringLiteral("sim://demo"), QStringLiteral("Demo"), QStringLiteral("sim"), {}, {}};
}

inline bool isStreaming(const BridgeClient& client) {
    return client.statusState() == u"streaming" && !client.devices().empty();
}

inline QString describe(const BridgeClient& client) {
    return client.statusState() + QStringLiteral(": ") + client.status() + QStringLiteral("\n") +
           client.errors().join(QLatin1Char(10));
}

// A session on the main scheduler with the built simulated core (skips without one).
class LiveSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        core = builtCore();
        if (core.isEmpty())
            GTEST_SKIP() << "the simulated core library is not built";
        qputenv("CORVANE_CORE_PATH", core.toUtf8());
        ASSERT_TRUE(dir.isValid());
        UserDefaults::useFile(dir.filePath(QStringLiteral("defaults.json")));
    }
    void TearDown() override { client.reset(); }

    BridgeClient& session() {
        if (!client)
            client = std::make_unique<BridgeClient>();
        return *client;
    }
    // Connects to the demo hub and waits until it streams.
    ::testing::AssertionResult connectDemo(const std::optional<QString>& logPath = {}) {
        session().connectTo(demoDevice(), logPath);
        if (!waitFor([&] { return isStreaming(*client) || client->statusState() == u"logging"; }))
            return ::testing::AssertionFailure() << describe(*client).toStdString();
        return ::testing::AssertionSuccess();
    }
    // A log of the demo hub, written for a moment by the core, then the session disconnected.
    QString writeDemoLog(const QString& name = QStringLiteral("demo.vyr")) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(connectDemo(path));
        EXPECT_TRUE(waitFor([&] { return client->logPackets() > 40; }))
            << describe(*client).toStdString();
        client->disconnectDevice();
        EXPECT_TRUE(waitFor([&] { return client->statusState() != u"logging"; }));
        return path;
    }

    QString core;
    QTemporaryDir dir;
    std::unique_ptr<BridgeClient> client;
};

} // namespace SystemTest
