#include "simcore/vyrlog/VyrExport.h"

#include "simcore/vyrlog/VyrExportColumns.h"
#include "simcore/vyrlog/VyrExportFile.h"
#include "simcore/vyrlog/VyrNumberText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

constexpr std::size_t flushBytes = 1 << 20;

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

// Whether a stream's next time belongs to the row at `t`: the same instant reached by another
// stream's rate lands a few units in the last place away (3 x 0.05 against 15 x 0.01), far
// closer than any two distinct sample times the log can hold.
bool sameInstant(double next, double t) {
    const double scale = std::max(std::fabs(t), 1.0);
    return next - t <= 16 * std::numeric_limits<double>::epsilon() * scale;
}

} // namespace

VyrExportResult vyrExportCsv(const VyrLogReader& log, const std::string& outputPath) {
    VyrExportResult result;
    const std::vector<VyrExportStream> streams = vyrExportStreams(log);
    VyrExportFile file;
    if (!file.create(outputPath)) {
        result.error = file.error();
        return result;
    }

    std::string out;
    out.reserve(flushBytes + 64 * 1024);
    out += "time (s)";
    for (const VyrExportStream& s : streams) {
        for (const VyrExportColumn& c : s.columns) {
            out += ',';
            appendField(out, label(s, *c.info, streams.size() > 1));
        }
    }
    out += '\n';

    std::vector<std::unique_ptr<VyrLogReader::Cursor>> cursors;
    for (const VyrExportStream& s : streams)
        cursors.push_back(log.openCursor(s.device->route, s.stream->id));

    // Merge the streams by time: each row takes the next record of every stream whose next
    // time is the smallest (or the same instant within rounding).
    std::vector<std::optional<double>> next(streams.size());
    for (std::size_t i = 0; i < streams.size(); ++i)
        next[i] = cursors[i]->peekTime();
    char number[VyrNumberText::maxChars];
    for (;;) {
        double t = std::numeric_limits<double>::infinity();
        bool any = false;
        for (const auto& n : next) {
            if (n && (!any || *n < t)) {
                t = *n;
                any = true;
            }
        }
        if (!any)
            break;
        out.append(number, VyrNumberText::appendDouble(number, t));
        for (std::size_t i = 0; i < streams.size(); ++i) {
            const VyrExportStream& s = streams[i];
            const bool here = next[i] && sameInstant(*next[i], t);
            double time;
            const std::uint8_t* record = nullptr;
            if (here && !cursors[i]->next(time, record)) {
                result.error = cursors[i]->error();
                return result;
            }
            for (const VyrExportColumn& c : s.columns) {
                out += ',';
                if (here)
                    out.append(number, VyrNumberText::appendValue(number, c.info->dataType,
                                                                  record + c.offset));
            }
            if (here)
                next[i] = cursors[i]->peekTime();
        }
        out += '\n';
        ++result.rows;
        if (out.size() >= flushBytes) {
            if (!file.write(out.data(), out.size())) {
                result.error = file.error();
                return result;
            }
            out.clear();
        }
    }
    for (const auto& cursor : cursors) {
        if (!cursor->error().empty()) {
            result.error = cursor->error();
            return result;
        }
    }
    if (!file.write(out.data(), out.size()) || !file.commit()) {
        result.error = file.error();
        return result;
    }
    result.bytes = file.bytesWritten();
    result.ok = true;
    return result;
}
