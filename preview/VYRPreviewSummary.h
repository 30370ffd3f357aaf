#pragma once
// Everything one preview page shows: file facts, readable strings from the file's start and
// the parse result; plus the page's HTML pieces built from it.
#include "preview/PreviewText.h"
#include "preview/VYRPreviewRecords.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct VYRPreviewSummary {
    static constexpr std::size_t previewByteLimit = 524288;
    static constexpr std::size_t printableRunLimit = 14;

    std::string url; // file path as bytes
    std::uint64_t fileSize = 0;
    std::optional<std::chrono::system_clock::time_point> modifiedDate;
    std::int64_t previewBytes = 0;
    std::vector<std::string> printableRuns;
    VYRLogPreview log;

    VYRPreviewSummary() = default;
    // Reads the file's attributes and first bytes and parses it; never fails.
    explicit VYRPreviewSummary(std::string path);

    // One read of up to 524288 bytes from the start; empty on any failure.
    static std::vector<std::uint8_t> readPreviewBytes(const std::string& path);
    // Printable ASCII runs of at least 5 bytes, trimmed, at most 14.
    static std::vector<std::string> findPrintableRuns(VYRBytes bytes);

    // extraDigits more digits than the form of the value's magnitude has.
    static std::string formatNumber(double value, int extraDigits = 0);
    static std::string formatDuration(double seconds);

    std::string plotHTML() const;
    std::string metadataHTML(const VYRFormatLocale& format = VYRFormatLocale::system()) const;
    std::string deviceTableHTML() const;
    std::string streamTableHTML() const;
    std::string columnTableHTML() const;
    std::string htmlDocument(const VYRFormatLocale& format = VYRFormatLocale::system()) const;
};
