/*
 * Provides a recording runtime, a fixture that builds the session on demand, and builders for
 * device descriptions and binary plot frames. FakeRuntime appends each call's arguments to a
 * public vector (or bumps a counter), so tests can check what the session asked the core to do.
 * SessionTest builds its BridgeClient on a ManualScheduler with a factory that either throws or
 * hands over a fresh FakeRuntime, keeping a raw pointer to it in `runtime`. Anything a test sets
 * before the first `session()` call (user defaults, `failLoad`) reaches the client. `runtime` is
 * set only once that factory has run and returned a fake.
 */
#pragma once

#include "core/DeferredScheduler.h"
#include "core/RustRuntime.h"
#include "core/UserDefaults.h"
#include "session/BridgeClient.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

// A core runtime that records every call instead of talking to a library.
struct FakeRuntime final : BridgeRuntime {
    struct RpcCall {
        QString requestId, route, name;
        std::optional<RpcArgument> argument;
    };
    struct Connect {
        QString url, route;
        std::optional<QString> logPath;
    };
    struct Export {
        QString requestId, source, output;
        ExportFormat format;
    };
    struct ViewDataCall {
        QString requestId;
        std::int64_t paneId;
        std::optional<double> viewportEnd;
    };

    // One entry per listDevices call, holding the flag it was given, in call order.
    std::vector<bool> listDevicesCalls;
    std::vector<Connect> connects;
    std::vector<std::pair<bool, std::optional<QString>>> loggingCalls;
    std::vector<QString> openedLogs;
    std::vector<Export> exports;
    // Counted rather than recorded, since disconnect takes no arguments.
    int disconnects = 0;
    std::vector<double> playbackPositions;
    std::vector<ViewDataCall> viewDataCalls;
    std::vector<std::vector<PlotPaneSelection>> paneLists;
    std::vector<RpcCall> rpcCalls;

    void listDevices(bool all) override { listDevicesCalls.push_back(all); }
    void connect(const QString& url, const QString& route,
                 const std::optional<QString>& logPath) override {
        connects.push_back({url, route, logPath});
    }
    void setLogging(bool enabled, const std::optional<QString>& path) override {
        loggingCalls.emplace_back(enabled, path);
    }
    void openLog(const QString& path) override { openedLogs.push_back(path); }
    void exportLog(const QString& id, const QString& source, const QString& output,
                   ExportFormat format) override {
        exports.push_back({id, source, output, format});
    }
    void disconnect() override { ++disconnects; }
    void setPlayback(double position) override { playbackPositions.push_back(position); }
    void copyViewData(const QString& id, std::int64_t pane, std::optional<double> end) override {
        viewDataCalls.push_back({id, pane, end});
    }
    void setPlotPanes(const std::vector<PlotPaneSelection>& panes) override {
        paneLists.push_back(panes);
    }
    // Records nothing, so tests cannot check the view configurations the session sends.
    void setView(const ViewConfig&) override {}
    void callRpc(const QString& id, const QString& route, const QString& name,
                 const std::optional<RpcArgument>& argument) override {
        rpcCalls.push_back({id, route, name, argument});
    }
};

// A session on virtual time with a recording runtime (created on first need, as usual).
class SessionTest : public ::testing::Test {
protected:
    // A fatal assertion in SetUp keeps the test body from running, so no test writes defaults into
    // an unusable directory.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // A fresh, empty defaults file for every test.
        UserDefaults::useFile(dir.filePath(QStringLiteral("defaults.json")));
    }

    // Builds the session (after the test has prepared its user defaults).
    BridgeClient& session() {
        // The client is built once per test; later calls return the same instance, so defaults
        // changed after the first call are not seen at construction.
        if (!client) {
            client = std::make_unique<BridgeClient>(
                scheduler,
                [this](BridgeClient&) -> std::unique_ptr<BridgeRuntime> {
                    // `failLoad` is read when the factory runs, not when `session()` is called, so
                    // a test may set it after building the session but before starting it.
                    if (failLoad)
                        throw RuntimeError::libraryNotFound(QStringLiteral("libcorvane_core.so"));
                    auto fake = std::make_unique<FakeRuntime>();
                    // Non-owning pointer: ownership moves to the client with the returned
                    // unique_ptr, and the pointer stays valid only while the client keeps that
                    // runtime.
                    runtime = fake.get();
                    return fake;
                },
                [this](const QString& text) { clipboard.push_back(text); });
        }
        return *client;
    }
    // The session with its runtime started.
    BridgeClient& started() {
        session().startIfNeeded();
        return *client;
    }

    QTemporaryDir dir;
    ManualScheduler scheduler;
    std::unique_ptr<BridgeClient> client;
    // Stays null until the factory succeeds; tests that use it first call `started()`.
    FakeRuntime* runtime = nullptr;
    bool failLoad = false;
    std::vector<QString> clipboard;
};

inline ColumnKey key(const QString& route, std::uint8_t stream, std::int64_t column) {
    return ColumnKey{route, stream, column};
}

inline ColumnInfo column(const QString& route, std::uint8_t stream, std::int64_t index,
                         const QString& name, const QString& units = {}) {
    // Every column built here has the element type "f32" and leaves its last two fields
    // default-constructed.
    return ColumnInfo{key(route, stream, index), name, units, QStringLiteral("f32"), {}, {}};
}

inline StreamInfo stream(std::uint8_t id, const QString& name, std::vector<ColumnInfo> columns) {
    // The column count comes from the vector, so `stream(1, "s", {a, b})` declares 2 columns; the
    // values 4 and 100.0 are the same for every stream built here.
    return StreamInfo{id, name, std::int64_t(columns.size()), 4, 100.0, std::move(columns)};
}

inline RpcInfo setting(const QString& route, const QString& name, const QString& argType,
                       bool readable, bool writable) {
    RpcInfo info;
    info.route = route;
    info.name = name;
    info.argType = argType;
    info.readable = readable;
    info.writable = writable;
    return info;
}

inline DeviceInfo device(const QString& route, const QString& name, std::vector<StreamInfo> streams,
                         std::vector<RpcInfo> rpcs = {}) {
    DeviceInfo info;
    info.url = QStringLiteral("sim://test");
    info.route = route;
    info.meta.name = name;
    // The stream count is derived from the vector, so metadata and contents cannot disagree.
    info.meta.nStreams = std::int64_t(streams.size());
    info.streams = std::move(streams);
    info.rpcs = std::move(rpcs);
    return info;
}

// Little-endian bytes of a binary plot frame.
class FrameBuilder {
public:
    FrameBuilder& u8(std::uint8_t v) { return raw(&v, 1); }
    FrameBuilder& u16(std::uint16_t v) { return le(v); }
    FrameBuilder& u32(std::uint32_t v) { return le(v); }
    // The double's bits are written as a 64-bit integer through `le`, so the byte order does not
    // depend on the host.
    FrameBuilder& f64(double v) { return le(std::bit_cast<std::uint64_t>(v)); }
    FrameBuilder& bytes(const QByteArray& b) { return raw(b.constData(), std::size_t(b.size())); }
    // Header of version 2: mode, flags, version, pane, series count, viewport end.
    FrameBuilder& header2(std::uint8_t mode, std::uint32_t pane, std::uint32_t count,
                          std::optional<double> end) {
        // The flags byte is 1 only when a viewport end is given; without one, 0 is still written,
        // so the header is always 1+1+2+4+4+8 = 20 bytes.
        return u8(mode).u8(end ? 1 : 0).u16(2).u32(pane).u32(count).f64(end.value_or(0));
    }
    FrameBuilder& series(const QByteArray& route, std::uint8_t streamId, std::uint32_t col,
                         double rate, const std::vector<PlotPoint>& points) {
        // Series layout: u16 route length, route bytes, stream id, u32 column, f64 rate, u32 point
        // count, then an x,y pair of f64 per point; route "/" with 2 points gives 2+1+1+4+8+4+32 =
        // 52 bytes. The length is cast to 16 bits.
        u16(std::uint16_t(route.size())).bytes(route).u8(streamId).u32(col).f64(rate);
        u32(std::uint32_t(points.size()));
        for (const PlotPoint& p : points)
            f64(p.x).f64(p.y);
        return *this;
    }
    QByteArray data() const { return data_; }
    std::size_t size() const { return std::size_t(data_.size()); }

private:
    // Byte i is `(v >> 8i) & 0xFF`, lowest first, so `u16(0x0102)` appends 0x02 then 0x01.
    template <typename T> FrameBuilder& le(T v) {
        unsigned char b[sizeof(T)];
        for (std::size_t i = 0; i < sizeof(T); ++i)
            b[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
        return raw(b, sizeof(T));
    }
    FrameBuilder& raw(const void* p, std::size_t n) {
        data_.append(static_cast<const char*>(p), qsizetype(n));
        return *this;
    }
    QByteArray data_;
};
