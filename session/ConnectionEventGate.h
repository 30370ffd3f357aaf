#pragma once

#include "core/RuntimeEvents.h"

#include <deque>

// Lets through only what the core sends for the session's newest connection or opened log.
//
// The core's events name no connection: values, frames, metadata, progress and errors of an
// earlier connection are still on their way after a new connect, and would be taken as the new
// one's. The core handles its calls in order and answers a connect first with the status word
// "connecting", and the opening of a log first with "loading" or "inspection"; so everything
// tied to a connection that arrives before the answer to the newest call belongs to an earlier
// one and is dropped. Answers to requests (exports, view data), device lists, debug lines and
// decode failures belong to no connection and always pass.
//
// A disconnect (or a canceled attempt) ends the connection without an answer to wait for: from
// then on until the next connect or open, nothing the ended connection still sends is taken
// (its frames, values, log lines, settings' answers, metadata, statuses) but the core's word
// that the link is down, its failures (a log that could not be finished among them) and the
// progress of the log it closed, which stays the document's.
class ConnectionEventGate final : public RuntimeEventHandler {
public:
    explicit ConnectionEventGate(RuntimeEventHandler& target) : target_(target) {}

    // Called as the connect or open call goes to the core.
    void expectConnect() { expect(Start::connect); }
    void expectLogOpen() { expect(Start::logOpen); }
    // Called as the session ends its connection (disconnect, cancel).
    void connectionEnded() { ended_ = true; }

    void handleStatusEvent(const StatusEvent& event) override;
    void handleErrorEvent(const ErrorEvent& event) override;
    void handleDebugEvent(const DebugEvent& event) override;
    void handleDeviceList(const DeviceListEvent& event) override;
    void handleMetadataDevices(const MetadataEvent& event) override;
    void handlePlaybackEvent(const PlaybackEvent& event) override;
    void handleLogProgressEvent(const LogProgressEvent& event) override;
    void handleStreamValuesEvent(const StreamValuesEvent& event,
                                 const RuntimeEventReceipt& receipt) override;
    void handleViewDataEvent(const ViewDataEvent& event) override;
    void handleExportResult(const ExportResultEvent& event) override;
    void handleLogMessage(const VyrLogMessageEvent& event) override;
    void handleRpcResult(const RpcResultEvent& event) override;
    void handleRpcInvalidated(const RpcInvalidatedEvent& event) override;
    void handleDeviceEvent(const DeviceEventEvent& event) override;
    void handleActiveColumns(const std::set<ColumnKey>& columns) override;
    void handleBinaryPlotFrame(const QByteArray& frame) override;
    void handleDecodeFailure(const QString& line) override;
    bool isEventProfilingEnabled() const override;

private:
    enum class Start { connect, logOpen };
    static bool answers(Start start, const QString& state);
    void expect(Start start) {
        awaited_.push_back(start);
        ended_ = false;
    }
    // Whether what arrives now comes from the connection or log the session has open.
    bool isCurrent() const { return awaited_.empty() && !ended_; }

    RuntimeEventHandler& target_;
    std::deque<Start> awaited_; // oldest call first
    bool ended_ = false;        // the last connection ended and no new one was asked for
};
