// corvane-preview FILE [-o OUT.html]: writes the preview page of a ".vyr" log.
// Paths stay byte strings from argv to open(), so names that are not UTF-8 work. A file that
// cannot be read, or of which nothing reads as a log, gives no page and exit status 1; a log
// read only in part gives its page and a warning on standard error.
#include "preview/PageFileOutput.h"
#include "preview/PreviewProvider.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void usage(FILE* to) {
    std::fputs("usage: corvane-preview FILE [-o OUT.html]\n"
               "Writes the HTML preview page of a .vyr log to standard output or to OUT.html.\n",
               to);
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return a == b;
}

// Why the log cannot be read at all, or an empty text when it can be opened as a file.
std::string unreadableReason(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::strerror(errno);
    struct stat info {};
    const bool statted = ::fstat(fd, &info) == 0;
    const int statError = errno;
    ::close(fd);
    if (!statted)
        return std::strerror(statError);
    if (S_ISDIR(info.st_mode))
        return std::strerror(EISDIR);
    if (!S_ISREG(info.st_mode))
        return "not a regular file";
    return {};
}

} // namespace

int main(int argc, char** argv) {
    std::string input;
    std::string output;
    bool haveInput = false;
    bool haveOutput = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!optionsEnded && (arg == "-h" || arg == "--help")) {
            usage(stdout);
            return 0;
        }
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg == "-o") {
            if (i + 1 >= argc || haveOutput) {
                usage(stderr);
                return 2;
            }
            output = argv[++i];
            haveOutput = true;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "corvane-preview: unknown option %s\n", arg.c_str());
            usage(stderr);
            return 2;
        } else if (!haveInput) {
            input = arg;
            haveInput = true;
        } else {
            usage(stderr);
            return 2;
        }
    }
    if (!haveInput || (haveOutput && output.empty())) {
        usage(stderr);
        return 2;
    }
    if (haveOutput && sameFile(input, output)) {
        std::fputs("corvane-preview: the output file may not be the input file\n", stderr);
        return 2;
    }

    if (const std::string why = unreadableReason(input); !why.empty()) {
        std::fprintf(stderr, "corvane-preview: cannot read %s: %s\n", input.c_str(), why.c_str());
        return 1;
    }
    const PreviewReply reply = PreviewProvider::providePreview(input);
    if (!reply.hasLogRecords && reply.parseMessage) {
        std::fprintf(stderr, "corvane-preview: %s is not a .vyr log: %s\n", input.c_str(),
                     reply.parseMessage->c_str());
        return 1;
    }
    if (reply.parseMessage)
        std::fprintf(stderr, "corvane-preview: warning: %s was read only in part: %s\n",
                     input.c_str(), reply.parseMessage->c_str());
    else if (!reply.hasLogRecords)
        std::fprintf(stderr, "corvane-preview: warning: %s holds no log records\n", input.c_str());

    if (haveOutput) {
        if (const std::string why = writePageFile(output, reply.data); !why.empty()) {
            std::fprintf(stderr, "corvane-preview: cannot write %s: %s\n", output.c_str(),
                         why.c_str());
            return 1;
        }
        return 0;
    }
    if (!writeAllBytes(STDOUT_FILENO, reply.data)) {
        std::fprintf(stderr, "corvane-preview: writing the page to standard output failed: %s\n",
                     std::strerror(errno));
        return 1;
    }
    return 0;
}
