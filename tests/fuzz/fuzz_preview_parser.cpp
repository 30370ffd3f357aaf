// Fuzz entry for the log preview: any file content must give a complete page, with every
// file text escaped and no non-finite number in the chart.
#include "preview/VYRPreviewSummary.h"

#include <QLocale>
#include <QTimeZone>

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The preview reads files by path: hand it an in-memory file through /proc.
    static const int fd = ::memfd_create("fuzz.vyr", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (fd < 0 || ::ftruncate(fd, 0) != 0)
        return 0;
    if (size > 0 && ::pwrite(fd, data, size, 0) != ssize_t(size))
        return 0;
    static const VYRFormatLocale format{QLocale(QLocale::English, QLocale::UnitedStates),
                                        QTimeZone("UTC")};
    const VYRPreviewSummary summary(path);
    const std::string page = summary.htmlDocument(format);
    if (!page.ends_with("</html>") || page.find("<script") != std::string::npos)
        __builtin_trap();
    const std::size_t points = page.find("points=\"");
    if (points != std::string::npos) {
        const std::string trace = page.substr(points, page.find('"', points + 8) - points);
        if (trace.find("nan") != std::string::npos || trace.find("inf") != std::string::npos)
            __builtin_trap();
    }
    if (summary.log.plot && summary.log.plot->points.size() > 50000)
        __builtin_trap();
    return 0;
}
