/*
 * Builds one preview summary from a path. It collects the file size (0 when unknown) and
 * modification time, then does one bounded read of the file's start and scans it for printable
 * text runs. Finally it runs a full log parse with a separate parser whose result is stored in
 * log.
 */
#include "preview/VYRPreviewSummary.h"

#include "preview/VYRFileAccess.h"
#include "preview/VYRLogPreviewParser.h"

VYRPreviewSummary::VYRPreviewSummary(std::string path) : url(std::move(path)) {
    const VYRFileAttributes attributes = vyrFileAttributes(url);
    fileSize = attributes.size.value_or(0);
    modifiedDate = attributes.modified;
    const std::vector<std::uint8_t> bytes = readPreviewBytes(url);
    previewBytes = std::int64_t(bytes.size());
    printableRuns = findPrintableRuns(bytes);
    VYRLogPreviewParser parser(url);
    log = parser.parse();
}

std::vector<std::uint8_t> VYRPreviewSummary::readPreviewBytes(const std::string& path) {
    VYRFileHandle file = VYRFileHandle::openRegular(path);
    if (!file)
        return {};
    std::vector<std::uint8_t> bytes(previewByteLimit);
    const ssize_t count = file.read(bytes.data(), bytes.size());
    // A failed read (negative count) and an empty file both give no bytes.
    if (count <= 0)
        return {};
    bytes.resize(std::size_t(count));
    return bytes;
}

namespace {
bool continuesRun(std::uint8_t byte) {
    // Tab, newline, carriage return and ASCII 32..126 continue a run; any other byte ends it.
    return byte == 9 || byte == 10 || byte == 13 || (byte >= 32 && byte <= 126);
}
bool isTrimmed(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
} // namespace

std::vector<std::string> VYRPreviewSummary::findPrintableRuns(VYRBytes bytes) {
    std::vector<std::string> runs;
    std::string run;
    auto finishRun = [&] {
        // The length check comes before trimming, so a 5-byte run that trims to 3 bytes is still
        // kept; a run of only whitespace is dropped.
        if (run.size() >= 5) {
            std::size_t first = 0;
            std::size_t last = run.size();
            while (first < last && isTrimmed(run[first]))
                ++first;
            while (last > first && isTrimmed(run[last - 1]))
                --last;
            if (last > first)
                runs.push_back(run.substr(first, last - first));
        }
        run.clear();
    };
    for (std::uint8_t byte : bytes) {
        if (continuesRun(byte)) {
            run.push_back(char(byte));
            continue;
        }
        finishRun();
        // Stops scanning the remaining bytes once enough runs are collected.
        if (runs.size() >= printableRunLimit)
            break;
    }
    // Keeps a run that reaches the end of the bytes without a closing byte.
    finishRun();
    if (runs.size() > printableRunLimit)
        runs.resize(printableRunLimit);
    return runs;
}
