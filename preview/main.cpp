// corvane-preview FILE [-o OUT.html]: writes the preview page of a ".vyr" log.
// Paths stay byte strings from argv to open(), so names that are not UTF-8 work.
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

bool writeAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += std::size_t(n);
    }
    return true;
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

    const PreviewReply reply = PreviewProvider::providePreview(input);

    int fd = STDOUT_FILENO;
    if (haveOutput) {
        fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) {
            std::fprintf(stderr, "corvane-preview: cannot write %s: %s\n", output.c_str(),
                         std::strerror(errno));
            return 1;
        }
    }
    const bool written = writeAll(fd, reply.data);
    const bool closed = !haveOutput || ::close(fd) == 0;
    if (!written || !closed) {
        std::fprintf(stderr, "corvane-preview: writing the page failed: %s\n",
                     std::strerror(errno));
        return 1;
    }
    return 0;
}
