#pragma once
// The preview service's entry as a library call: a file path in, the reply out.
#include "preview/PreviewText.h"

#include <string>

struct PreviewReply {
    std::string title; // the file name without its extension
    std::string contentType = "text/html";
    int contentWidth = 820; // points
    int contentHeight = 620;
    std::string textEncoding = "UTF-8";
    std::string data; // the page's UTF-8 bytes
};

class PreviewProvider {
public:
    // Builds the file's summary and page; never fails (problems show on the page).
    static PreviewReply providePreview(const std::string& path,
                                       const VYRFormatLocale& format = VYRFormatLocale::system());
};
