// corvane-soak: a long headless session against the simulated core. Connects to the demo
// hub, plots five panes of five traces, logs for the given minutes at the core's full rate
// and prints the process's memory and CPU time once a minute; then stops logging and checks
// the log: the preview parser reads it without a message, and every stream's sample numbers
// (and the counter column's values) run without a gap.
//
//   corvane-soak MINUTES [LOG_PATH]     (CORVANE_CORE_PATH picks the core library)
#include "core/UserDefaults.h"
#include "preview/VYRFormat.h"
#include "preview/VYRLogPreviewParser.h"
#include "session/BridgeClient.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Both wait in the event loop instead of polling it, so the CPU figures are the session's and
// the core's, not this driver's spinning.
bool waitFor(const std::function<bool()>& done, int ms) {
    // Returns true as soon as done() holds, and checks it before the first wait, so a condition
    // that is already true returns without processing any events. It returns false only when the
    // deadline has passed and done() is still false. Each pass blocks in processEvents until an
    // event arrives, and the 50 ms timer guarantees one, so the deadline is checked at least that
    // often.
    QDeadlineTimer deadline(ms);
    QTimer wake; // ends each wait below in time to check the deadline
    wake.start(50);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Runs a nested event loop until a single-shot timer quits it. Session signals, frames and logging
// keep being delivered for the whole interval, unlike a plain sleep.
void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The second field of /proc/self/statm is the resident size in pages, which is converted to KiB.
// With 4096-byte pages the factor is 4, so 25600 resident pages give 102400 KiB. If the file
// cannot be read, both values stay 0 and the result is 0.
long currentRssKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The peak RSS is the kernel's high-water mark from getrusage, which on Linux is in KiB. The CPU
// time is user time plus system time for the whole process, so it includes the core's threads.
struct Usage {
    long peakRssKiB = 0;
    double cpuSeconds = 0;
};

Usage usage() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Converts a timeval to seconds, e.g. 3 s and 250000 µs give 3.25.
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return {u.ru_maxrss, seconds(u.ru_utime) + seconds(u.ru_stime)};
}

// Walks the log with the preview parser's packet scan and checks that every stream's sample
// packets continue where the previous one ended (per route and stream, within a segment).
struct GapReport {
    // Counts every scanned packet, including metadata and other non-sample packets.
    std::int64_t packets = 0;
    // Counts samples only in sample packets whose stream has metadata with a positive sample size.
    std::int64_t samples = 0;
    // Counts packets whose first sample number differs from the one the previous packet of the
    // same route, stream and segment led to expect.
    std::int64_t gaps = 0;
    // Counts values of the counter column that are not one more than the value before them.
    std::int64_t counterGaps = 0;
    std::int64_t counterSamples = 0;
};

GapReport checkGaps(const std::string& path) {
    VYRLogPreviewParser parser(path);
    GapReport report;
    // Holds per route and stream: the segment of the last packet, the sample number the next
    // packet should start with, and the last counter value, which is empty until the first one is
    // seen.
    struct Expected {
        std::uint8_t segment = 0;
        std::uint32_t next = 0;
        std::optional<std::uint32_t> counter;
    };
    std::map<std::pair<std::string, int>, Expected> expected;
    parser.scanFile([&](const VYRPacket& packet) {
        ++report.packets;
        // Type 11 packets feed the parser's device and stream tables. A sample packet that arrives
        // before its stream's metadata finds no entry and is skipped uncounted.
        if (packet.type == 11) {
            parser.applyMetadata(packet);
            return true;
        }
        // A sample packet's payload starts with a 4-byte header: a 24-bit first sample number,
        // then a segment byte. Shorter payloads and other types below 128 are passed over.
        if (packet.type < 128 || packet.payload.size() < 4)
            return true;
        // The stream id is the packet type minus 128, e.g. type 131 is stream 3.
        const int streamId = packet.type - 128;
        const auto device = parser.devices.find(packet.route);
        if (device == parser.devices.end())
            return true;
        const auto stream = device->second.streams.find(std::uint8_t(streamId));
        // Without metadata or a positive sample size, the number of samples in the packet cannot
        // be derived, so the packet is ignored.
        if (stream == device->second.streams.end() || !stream->second.metadata ||
            stream->second.metadata->sampleSize <= 0)
            return true;
        const std::size_t size = std::size_t(stream->second.metadata->sampleSize);
        const std::uint32_t first = *VYRBinary::readUInt24(packet.payload, 0);
        const std::uint8_t segment = packet.payload[3];
        // The sample count is the payload after the header divided by the sample size, e.g. a
        // 404-byte payload of 4-byte samples holds 100. Trailing bytes that do not fill a sample
        // are dropped.
        const std::size_t count = (packet.payload.size() - 4) / size;
        report.samples += std::int64_t(count);
        // The first packet of a route and stream inserts a default entry and is never counted as a
        // gap.
        auto [it, inserted] = expected.try_emplace({packet.route, streamId});
        // A change of segment resets the expectation without counting a gap.
        if (!inserted && it->second.segment == segment && it->second.next != first) {
            ++report.gaps;
            std::fprintf(stderr, "gap: %s stream %d expected %u got %u\n", packet.route.c_str(),
                         streamId, it->second.next, first);
        }
        it->second.segment = segment;
        // Sample numbers wrap at 24 bits, e.g. a packet starting at 0xFFFFF0 with 32 samples sets
        // the next expected number to 0x10.
        it->second.next = (first + std::uint32_t(count)) & 0xFFFFFFu;
        // The sensor's counter stream ("counter", one u32 column) counts its samples.
        if (stream->second.metadata->name == "counter" && size == 4) {
            for (std::size_t i = 0; i < count; ++i) {
                const std::uint8_t* p = packet.payload.data() + 4 + i * size;
                // Assembles the little-endian u32 value from four bytes.
                const std::uint32_t value = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                                            std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
                // The counter value is kept across segment changes, so a jump at a new segment
                // still counts. The u32 addition wraps, so 0xFFFFFFFF followed by 0 is not a gap.
                if (it->second.counter && *it->second.counter + 1 != value)
                    ++report.counterGaps;
                it->second.counter = value;
                ++report.counterSamples;
            }
        }
        return true;
    });
    return report;
}

// Formats with std::to_chars, which ignores the locale, at a fixed number of decimals, e.g. (1.5,
// 1) gives "1.5". The 64-character buffer holds any figure printed here.
std::string number(double value, int decimals) {
    char text[64];
    const auto end =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
    return std::string(text, end);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // If the argument does not start with a number, from_chars leaves minutes at 10; "12x" gives
    // 12. Anything below 1 becomes 1.
    int minutes = 10;
    if (argc > 1)
        std::from_chars(argv[1], argv[1] + std::strlen(argv[1]), minutes);
    if (minutes < 1)
        minutes = 1;
    // The temporary folder holds the defaults file and, when no path is given, the log. It is
    // deleted when main returns, after the log has been checked.
    QTemporaryDir dir;
    const QString logPath =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.filePath(QStringLiteral("soak.vyr"));
    UserDefaults::useFile(dir.filePath(QStringLiteral("defaults.json")));
#ifdef CORVANE_SOAK_CORE
    // The compiled-in core path is used only when CORVANE_CORE_PATH is unset or empty.
    if (qEnvironmentVariableIsEmpty("CORVANE_CORE_PATH"))
        qputenv("CORVANE_CORE_PATH", CORVANE_SOAK_CORE);
#endif
    std::printf("core %s, log %s, %d minute(s)\n", qgetenv("CORVANE_CORE_PATH").constData(),
                qPrintable(logPath), minutes);

    BridgeClient client;
    client.connectTo(AvailableDevice{
        QStringLiteral("sim://demo"), QStringLiteral("Demo"), QStringLiteral("sim"), {}, {}});
    // Setup failures exit with 2, which keeps them apart from a failed log check, which exits with
    // 1.
    if (!waitFor([&] { return client.statusState() == u"streaming" && !client.devices().empty(); },
                 20000)) {
        std::fprintf(stderr, "not streaming: %s\n%s\n", qPrintable(client.status()),
                     qPrintable(client.errors().join(u'\n')));
        return 2;
    }

    // Five panes of five traces, cycling through every described column.
    std::vector<ColumnKey> columns;
    // Gathers every column of every stream of every device, in the order the client lists them.
    for (const DeviceInfo& device : client.devices())
        for (const StreamInfo& stream : device.streams)
            for (const ColumnInfo& column : stream.columns)
                columns.push_back(column.key);
    std::vector<PlotPaneRestoreRequest> panes(5);
    for (std::size_t p = 0; p < panes.size(); ++p) {
        panes[p].viewConfig = client.viewConfig();
        for (std::size_t c = 0; c < 5; ++c)
            panes[p].columns.push_back(columns[(p * 5 + c) % columns.size()]);
    }
    client.replacePlotPanes(panes);
    client.setPlotWidthPixels(1600);
    std::size_t traces = 0;
    // The traces are counted from the panes the client reports back, not from the request.
    for (const auto& pane : client.plotPanes())
        traces += pane.columns.size();
    std::printf("%zu panes, %zu traces over %zu columns\n", client.plotPanes().size(), traces,
                columns.size());

    // Removes any older file at the log path, so the file size printed each minute and the final
    // check cover only this run.
    QFile::remove(logPath);
    client.setLogging(true, logPath);
    // Waits until the first packet has been logged. The per-minute table starts only once logging
    // is under way.
    if (!waitFor([&] { return client.logPackets() > 0; }, 20000)) {
        std::fprintf(stderr, "logging did not start: %s\n", qPrintable(client.status()));
        return 2;
    }

    std::uint64_t frames = 0;
    // Counts change notifications from the frame store during the logged minutes only.
    QObject::connect(&client.plotFrames(), &PlotFrameStore::changed, [&] { ++frames; });
    std::printf("minute  rss_MiB  peak_rss_MiB  cpu_s  cpu_%%  log_MiB  packets  frames  errors\n");
    // Keeps the CPU time at the start of each minute. For example, 9 s used in a 60 s minute
    // prints 15.0 %, and the figure can pass 100 when several threads are busy.
    double lastCpu = usage().cpuSeconds;
    for (int minute = 1; minute <= minutes; ++minute) {
        runFor(60000);
        const Usage now = usage();
        std::printf("%6d  %7s  %12s  %5s  %5s  %7s  %7llu  %6llu  %6lld\n", minute,
                    number(currentRssKiB() / 1024.0, 1).c_str(),
                    number(now.peakRssKiB / 1024.0, 1).c_str(), number(now.cpuSeconds, 1).c_str(),
                    number((now.cpuSeconds - lastCpu) / 60 * 100, 1).c_str(),
                    number(double(QFileInfo(logPath).size()) / (1024.0 * 1024.0), 1).c_str(),
                    static_cast<unsigned long long>(client.logPackets()),
                    static_cast<unsigned long long>(frames),
                    static_cast<long long>(client.errors().size()));
        // Flushes so that each minute's row appears right away, even when stdout is a pipe or a
        // file.
        std::fflush(stdout);
        lastCpu = now.cpuSeconds;
    }

    // Stopping the log and disconnecting are followed by half a second of event loop each, so the
    // session can process both before the errors are listed and the file is read.
    client.setLogging(false, logPath);
    runFor(500);
    client.disconnectDevice();
    runFor(500);
    for (const QString& error : client.errors())
        std::printf("session error: %s\n", qPrintable(error));

    // This parser gives the packet and sample counts and the message. checkGaps scans the same
    // file again with its own parser.
    VYRLogPreviewParser parser(logPath.toStdString());
    const VYRLogPreview preview = parser.parse();
    const GapReport gaps = checkGaps(logPath.toStdString());
    std::printf("log: %lld bytes, %lld packets, %lld samples; preview message: %s\n",
                static_cast<long long>(QFileInfo(logPath).size()),
                static_cast<long long>(parser.packetCount),
                static_cast<long long>(parser.sampleCount),
                parser.parseMessage ? parser.parseMessage->c_str() : "(none)");
    std::printf("sample numbers: %lld samples, %lld gaps; counter: %lld values, %lld gaps\n",
                static_cast<long long>(gaps.samples), static_cast<long long>(gaps.gaps),
                static_cast<long long>(gaps.counterSamples),
                static_cast<long long>(gaps.counterGaps));
    // Success also requires at least one sample and one counter value, so an empty log or one
    // without the counter stream fails.
    const bool ok = !parser.parseMessage && gaps.gaps == 0 && gaps.counterGaps == 0 &&
                    gaps.samples > 0 && gaps.counterSamples > 0;
    std::printf("%s\n", ok ? "SOAK OK" : "SOAK FAILED");
    return ok ? 0 : 1;
}
