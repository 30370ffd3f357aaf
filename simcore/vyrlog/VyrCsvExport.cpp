#include "simcore/vyrlog/VyrExport.h"

#include "simcore/vyrlog/VyrCsvRows.h"
#include "simcore/vyrlog/VyrExportColumns.h"
#include "simcore/vyrlog/VyrExportFile.h"
#include "simcore/vyrlog/VyrNumberText.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <future>
#include <limits>
#include <memory>
#include <thread>

namespace {

// About this much text per batch of rows: big enough to keep a formatting thread busy for a
// while, small enough that the batches in flight stay a few megabytes.
constexpr std::size_t batchTextBytes = 4 << 20;

// A field as RFC 4180 wants it: quoted (quotes doubled) when it holds a comma, a quote or a
// line break.
void appendField(std::string& out, const std::string& field) {
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
        out += field;
        return;
    }
    out += '"';
    for (char c : field) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

std::string label(const VyrExportStream& s, const VyrColumnInfo& c, bool qualified) {
    std::string text;
    if (qualified) {
        text = s.device->route + ":" +
               (s.stream->name.empty() ? std::to_string(s.stream->id) : s.stream->name) + ":";
    }
    text += c.name;
    if (!c.units.empty())
        text += " (" + c.units + ")";
    return text;
}

// A batch with the text made of it; both buffers go back to the merge to be filled again, so
// an export allocates them only once. The text buffer holds the longest text a batch can take
// and is left uninitialised (the text is written over it).
struct BatchText {
    RowBatch rows;
    std::unique_ptr<char[]> text;
    std::size_t textSize = 0;
};

BatchText rowsText(RowBatch rows, std::unique_ptr<char[]> text,
                   const std::vector<VyrExportStream>& streams, const RowLayout& layout) {
    char* out = text.get();
    for (std::size_t row = 0; row < rows.times.size(); ++row) {
        out = VyrNumberText::appendDouble(out, rows.times[row]);
        const std::uint8_t* parts = rows.records.data() + row * layout.stride;
        for (std::size_t i = 0; i < streams.size(); ++i) {
            const std::uint8_t* part = parts + layout.streamOffsets[i];
            for (const VyrExportColumn& c : streams[i].columns) {
                *out++ = ',';
                if (part[0])
                    out = VyrNumberText::appendValue(out, c.info->dataType, part + 1 + c.offset);
            }
        }
        *out++ = '\n';
    }
    const auto size = static_cast<std::size_t>(out - text.get());
    return BatchText{std::move(rows), std::move(text), size};
}

} // namespace

// The merge runs here; the text of each batch of rows is made on a thread of its own (number
// formatting is most of an export's work), and the texts are written in order.
VyrExportResult vyrExportCsv(const VyrLogReader& log, const std::string& outputPath) {
    VyrExportResult result;
    const std::vector<VyrExportStream> streams = vyrExportStreams(log);
    VyrExportFile file;
    if (!file.create(outputPath)) {
        result.error = file.error();
        return result;
    }

    std::string header = "time (s)";
    for (const VyrExportStream& s : streams) {
        for (const VyrExportColumn& c : s.columns) {
            header += ',';
            appendField(header, label(s, *c.info, streams.size() > 1));
        }
    }
    header += '\n';
    if (!file.write(header.data(), header.size())) {
        result.error = file.error();
        return result;
    }

    const RowLayout layout(streams);
    RowMerge merge(log, streams, layout);
    const std::size_t batchRows = std::max<std::size_t>(1, batchTextBytes / layout.maxRowChars);
    const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
    std::deque<std::future<BatchText>> texts;
    std::vector<BatchText> spare; // buffers written out, to be filled again
    bool written = true;
    auto writeOldest = [&] {
        BatchText done = texts.front().get();
        texts.pop_front();
        written = written && file.write(done.text.get(), done.textSize);
        spare.push_back(std::move(done));
    };
    while (written) {
        RowBatch batch;
        std::unique_ptr<char[]> text;
        if (spare.empty()) {
            text.reset(new char[batchRows * layout.maxRowChars]);
        } else {
            batch = std::move(spare.back().rows);
            text = std::move(spare.back().text);
            spare.pop_back();
            batch.times.clear();
            batch.records.clear();
        }
        batch.times.reserve(batchRows);
        batch.records.reserve(batchRows * layout.stride);
        if (!merge.fill(batch, batchRows)) {
            result.error = merge.error();
            return result;
        }
        if (batch.times.empty())
            break;
        result.rows += batch.times.size();
        texts.push_back(std::async(std::launch::async, rowsText, std::move(batch), std::move(text),
                                   std::cref(streams), std::cref(layout)));
        while (texts.size() > threads && written)
            writeOldest();
    }
    while (!texts.empty() && written)
        writeOldest();
    if (!written) {
        result.error = file.error();
        return result;
    }
    if (const std::string error = merge.error(); !error.empty()) {
        result.error = error;
        return result;
    }
    if (!file.commit()) {
        result.error = file.error();
        return result;
    }
    result.bytes = file.bytesWritten();
    result.ok = true;
    return result;
}
