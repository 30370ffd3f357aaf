/*
 * Builds the tab-separated clipboard text of plotted columns by merging their time-sorted samples
 * into rows. vyrViewDataText writes the header and then repeatedly takes the smallest pending time
 * across all columns, emitting one row for it. vyrViewDataFromLog first reads each referenced
 * column's samples for the range from the log, then passes spans over those vectors to
 * vyrViewDataText.
 */
#include "simcore/vyrlog/VyrViewData.h"

#include "simcore/vyrlog/VyrLogReader.h"
#include "simcore/vyrlog/VyrNumberText.h"

#include <limits>

namespace {

void appendLabel(std::string& out, const std::string& name, const std::string& units) {
    std::string label = name;
    if (!units.empty())
        label += " (" + units + ")";
    // Turning tabs and line breaks into spaces keeps a label from splitting the header into extra
    // cells or lines.
    for (char& c : label)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    out += label;
}

} // namespace

VyrViewDataText vyrViewDataText(const std::vector<VyrViewColumn>& columns) {
    VyrViewDataText result;
    std::string& out = result.text;
    out += "time (s)";
    for (const VyrViewColumn& c : columns) {
        out += '\t';
        appendLabel(out, c.name, c.units);
    }
    out += '\n';

    // Merge the columns by time: each row takes the next sample of every column whose next
    // time is the smallest.
    std::vector<std::size_t> next(columns.size(), 0);
    // One buffer serves every number, and each append copies only up to the end that appendDouble
    // returns.
    char number[VyrNumberText::maxChars];
    for (;;) {
        double t = std::numeric_limits<double>::infinity();
        bool any = false;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (next[i] < columns[i].samples.size()) {
                const double time = columns[i].samples[next[i]].time;
                // The any flag makes the first pending time count even when it is +infinity, which
                // would never test below the initial t.
                if (!any || time < t) {
                    t = time;
                    any = true;
                }
            }
        }
        if (!any)
            break;
        out.append(number, VyrNumberText::appendDouble(number, t));
        for (std::size_t i = 0; i < columns.size(); ++i) {
            out += '\t';
            // Only columns whose next time equals t exactly fill their cell and advance. For
            // example, A at times 0 and 1 with B at 1 gives row 0 with B empty, then row 1 with
            // both.
            if (next[i] < columns[i].samples.size() && columns[i].samples[next[i]].time == t) {
                out.append(number,
                           VyrNumberText::appendDouble(number, columns[i].samples[next[i]].value));
                ++next[i];
            }
        }
        out += '\n';
        ++result.rows;
    }
    return result;
}

bool vyrViewDataFromLog(const VyrLogReader& log, const std::vector<VyrColumnRef>& refs, double from,
                        double to, VyrViewDataText& out, std::string* error) {
    // These vectors must outlive the columns, whose spans point into them.
    std::vector<std::vector<VyrSample>> samples(refs.size());
    std::vector<VyrViewColumn> columns;
    for (std::size_t i = 0; i < refs.size(); ++i) {
        // The first failing read returns false at once, leaving out unchanged.
        if (!log.readColumn(refs[i], from, to, samples[i], error))
            return false;
        // A column without info keeps its samples under an empty name and units.
        const VyrColumnInfo* info = log.column(refs[i]);
        columns.push_back(
            {info ? info->name : std::string(), info ? info->units : std::string(), samples[i]});
    }
    out = vyrViewDataText(columns);
    return true;
}
