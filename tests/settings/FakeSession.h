/*
 * Builds a test session: a ManualScheduler and a BridgeClient whose runtime factory returns a
 * RecordingRuntime, so each callRpc the client makes is appended to calls, and every other runtime
 * request does nothing. Tests hand device lists and RPC results to the client's own handlers, and
 * each helper then runs the scheduler so the deferred work is done before the test checks. reads()
 * and writes() split the recorded calls by whether they carried an argument.
 */
#pragma once

#include "SettingsTestSupport.h"

#include "core/DeferredScheduler.h"
#include "core/RustRuntime.h"
#include "session/BridgeClient.h"

#include <memory>
#include <vector>

// A core runtime that records setting calls, behind a real session on virtual time.
struct RecordedCall {
    QString requestId;
    QString route;
    QString name;
    std::optional<RpcArgument> argument;

    QString argumentText() const {
        if (!argument)
            return QStringLiteral("<none>");
        return std::visit(
            [](const auto& v) -> QString {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, QString>)
                    return v;
                else if constexpr (std::is_same_v<T, bool>)
                    return v ? QStringLiteral("true") : QStringLiteral("false");
                else
                    return QString::number(v);
            },
            *argument);
    }
};

class RecordingRuntime final : public BridgeRuntime {
public:
    // Keeps a reference to the session's call list, which must outlive the runtime; FakeSession
    // owns both.
    explicit RecordingRuntime(std::vector<RecordedCall>& calls) : calls_(calls) {}
    void listDevices(bool) override {}
    void connect(const QString&, const QString&, const std::optional<QString>&) override {}
    void setLogging(bool, const std::optional<QString>&) override {}
    void openLog(const QString&) override {}
    void exportLog(const QString&, const QString&, const QString&, ExportFormat) override {}
    void disconnect() override {}
    void setPlayback(double) override {}
    void copyViewData(const QString&, std::int64_t, std::optional<double>) override {}
    void setPlotPanes(const std::vector<PlotPaneSelection>&) override {}
    void setView(const ViewConfig&) override {}
    void callRpc(const QString& requestId, const QString& route, const QString& name,
                 const std::optional<RpcArgument>& argument) override {
        calls_.push_back({requestId, route, name, argument});
    }

private:
    std::vector<RecordedCall>& calls_;
};

struct FakeSession {
    ManualScheduler scheduler;
    std::vector<RecordedCall> calls;
    // bridge is declared after calls, so the vector the factory's runtime refers to is built first
    // and destroyed last.
    BridgeClient bridge{scheduler, [this](BridgeClient&) -> std::unique_ptr<BridgeRuntime> {
                            return std::make_unique<RecordingRuntime>(calls);
                        }};

    FakeSession() { bridge.startIfNeeded(); }

    void setDevices(std::vector<DeviceInfo> devices) {
        bridge.handleMetadataDevices(MetadataEvent{std::move(devices)});
        scheduler.runPending();
        // Drops the calls made while the device list was handled, so later reads() and writes()
        // count only what the test itself causes.
        calls.clear();
    }
    void reply(const QString& route, const QString& name, std::optional<JSONValue> value,
               bool ok = true) {
        RpcResultEvent event;
        event.requestId = QStringLiteral("reply");
        event.ok = ok;
        event.route = route;
        event.name = name;
        event.value = std::move(value);
        // A failed reply carries the error text "failed" with its ok flag false.
        if (!ok)
            event.error = QStringLiteral("failed");
        bridge.handleRpcResult(event);
        // Runs the deferred work so the bridge's updates reach the widgets before the test checks
        // them.
        scheduler.runPending();
    }
    // The calls with an argument (writes), as "route#name=text".
    QStringList writes() const {
        QStringList out;
        for (const auto& call : calls) {
            if (call.argument)
                out << call.route + u'#' + call.name + u'=' + call.argumentText();
        }
        return out;
    }
    QStringList reads() const {
        QStringList out;
        for (const auto& call : calls) {
            if (!call.argument)
                out << call.route + u'#' + call.name;
        }
        return out;
    }
};
