// Encodes the non-frame events either as JSON lines (kind 0) or as typed binary events
// (kind 2); "alternate" switches between the two from one event to the next.
#pragma once

#include "simcore/SimModel.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace simcore {

// A finished event: `kind` tells the receiver how to read `bytes`, which hold either a JSON line
// or a typed binary payload, depending on the form chosen for that event.
struct Event {
    uint32_t kind = 0;
    std::vector<uint8_t> bytes;
};

// Alternate is not a third format. It only interleaves the Json and Typed forms across successive
// events.
enum class Encoding { Json, Typed, Alternate };

// "json" (also unset or unknown), "typed" or "alternate", from CORVANE_SIM_ENCODING.
Encoding encodingFromEnvironment();

// `name` is optional, so a route without a name is told apart from one named by an empty string.
struct ListedRoute {
    std::string route;
    std::optional<std::string> name;
};

struct ListedDevice {
    std::string url;
    std::string label;
    std::string kind;
    std::string detail;
    std::vector<ListedRoute> routes;
};

struct StreamValue {
    std::string route;
    uint8_t streamId = 0;
    int64_t columnIndex = 0;
    double value = 0;
};

// The two starts are optional, so an unset start is told apart from a start at 0.
struct PlaybackInfo {
    double start = 0, end = 0, position = 0;
    std::optional<double> recordingStart, timeReferenceStart;
};

struct LogProgressInfo {
    uint64_t packets = 0, bytes = 0;
    std::optional<uint64_t> fileBytes;
    std::optional<double> startSeconds, elapsedSeconds, timeReferenceStart;
    std::optional<uint64_t> serializeErrors;
};

struct ExportResultInfo {
    std::string requestId;
    bool ok = false;
    std::optional<std::string> outputPath, format;
    std::optional<int64_t> rows;
    std::optional<uint64_t> bytes;
    std::optional<std::string> error;
};

struct RpcResultInfo {
    std::string requestId;
    bool ok = false;
    std::optional<std::string> route, name;
    std::optional<SimValue> value; // present null: the device echoed null
    std::optional<std::string> error;
};

// Every encoding method is non-const, because under Alternate each call advances the choice
// between JSON and typed form. The encoding itself is set once at construction, as no setter
// exists.
class EventEncoder {
public:
    explicit EventEncoder(Encoding encoding) : encoding_(encoding) {}

    Event status(const std::string& state, const std::string& message);
    Event error(const std::string& message);
    Event debug(const std::string& message);
    Event deviceList(const std::vector<ListedDevice>& devices);
    Event metadata(const std::string& url, const std::vector<SimDevice>& devices);
    Event playback(const PlaybackInfo& info);
    Event logProgress(const LogProgressInfo& info);
    Event streamValues(const std::vector<StreamValue>& values);
    // `requestId` ties the outcome to its request. `ok` comes with the optional text and row
    // count, or with the optional error.
    Event viewData(const std::string& requestId, bool ok, const std::optional<std::string>& text,
                   std::optional<int64_t> rows, const std::optional<std::string>& error);
    Event exportResult(const ExportResultInfo& info);
    Event logMessage(const std::string& route, double timestampSeconds, const std::string& message);
    Event rpcResult(const RpcResultInfo& info);
    Event rpcInvalidated(const std::string& route, const std::optional<std::string>& name);
    Event deviceEvent(const std::string& route, const std::string& event);

private:
    bool nextIsTyped();
    Encoding encoding_;
    bool alternateTyped_ = false;
};

} // namespace simcore
