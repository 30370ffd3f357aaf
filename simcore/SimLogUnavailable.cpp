// Stand-in used while the vyrlog library is not part of the build: every log call fails
// cleanly with "not available".
#include "simcore/SimLog.h"

namespace simcore {

namespace {
// The shared failure text for the writer's open and append. Playback open and export use their own
// texts.
const char* notAvailable = "Logging is not available in this build";
}

bool simLogAvailable() {
    return false;
}

struct SimLogWriter::State {};
SimLogWriter::SimLogWriter() = default;
SimLogWriter::~SimLogWriter() = default;
// The writer never opens, so isOpen() stays false and progress() reports zeros.
std::string SimLogWriter::open(const std::string&, const std::vector<SimDevice>&, uint32_t,
                               double) {
    return notAvailable;
}
bool SimLogWriter::isOpen() const {
    return false;
}
std::string SimLogWriter::append(const std::string&, uint8_t, const double*, size_t) {
    return notAvailable;
}
// Reports success, since there is never anything to write.
std::string SimLogWriter::flush() {
    return {};
}
void SimLogWriter::close() {}
LogProgressInfo SimLogWriter::progress() const {
    return {};
}

struct SimLogPlayback::State {};
SimLogPlayback::SimLogPlayback() = default;
SimLogPlayback::~SimLogPlayback() = default;
void SimLogPlayback::setReadCheck(SimLogReadCheck) {}
// Open always fails, so every playback query below returns an empty result.
std::string SimLogPlayback::open(const std::string&) {
    return "Log playback is not available";
}
bool SimLogPlayback::isOpen() const {
    return false;
}
void SimLogPlayback::close() {}
std::vector<SimDevice> SimLogPlayback::devices() const {
    return {};
}
std::optional<std::pair<double, double>> SimLogPlayback::timeRange() const {
    return {};
}
std::optional<double> SimLogPlayback::timeReference() const {
    return {};
}
std::string SimLogPlayback::damageReport() const {
    return {};
}
bool SimLogPlayback::window(const PaneColumn&, double, double, SeriesSamples&) const {
    return false;
}
std::vector<StreamValue> SimLogPlayback::valuesAt(double) const {
    return {};
}

// Besides the failure, only requestId is filled in, so the caller can still match the result to
// its request.
ExportResultInfo simExportLog(const std::string& requestId, const std::string&, const std::string&,
                              uint8_t, SimLogReadCheck) {
    ExportResultInfo info;
    info.requestId = requestId;
    info.ok = false;
    info.error = "Export is not available";
    return info;
}

std::optional<std::pair<std::string, int64_t>> simViewDataText(const std::vector<ViewColumn>&) {
    return std::nullopt;
}

} // namespace simcore
