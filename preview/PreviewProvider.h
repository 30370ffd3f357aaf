#pragma once
// The preview service's entry as a library call: a file path in, the reply out.
#include "preview/PreviewText.h"

#include <optional>
#include <string>

struct PreviewReply {
    std::string title; // the file name without its extension
    std::string contentType = "text/html";
    int contentWidth = 820; // points
    int contentHeight = 620;
    std::string textEncoding = "UTF-8";
    std::string data; // the page's UTF-8 bytes
    // Why reading the log stopped early, as the page's Metadata tab says it; none when the
    // whole file was read.
    std::optional<std::string> parseMessage;
    // Whether any part of the file read as a log (at least one device, stream, segment or
    // column record).
    bool hasLogRecords = false;
};

class PreviewProvider {
public:
    // Builds the file's summary and page; never fails (problems show on the page).
    static PreviewReply providePreview(const std::string& path,
                                       const VYRFormatLocale& format = VYRFormatLocale::system());
};
