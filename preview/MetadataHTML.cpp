/*
 * Renders the Metadata tab as HTML: a definition list of facts about the file and the preview,
 * then tables of devices, streams and columns, then the readable strings. metadataHTML joins the
 * parts in that fixed order and calls the three table builders, which share tableSection and
 * emptySection so that each part sits in a panel. Text read from the file goes through escapeHTML
 * and counts through decimalText. An empty list gives a one-line notice instead of a table with no
 * rows.
 */
#include "preview/VYRPreviewSummary.h"

#include <algorithm>

namespace {

// Newlines separate the rows but do not end them: {"<tr>a</tr>", "<tr>b</tr>"} gives two lines
// with no trailing newline, and no rows give an empty string.
std::string joinRows(const std::vector<std::string>& rows) {
    std::string out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0)
            out += "\n";
        out += rows[i];
    }
    return out;
}

// Both headings and rows are inserted unescaped, so callers must pass markup whose text from the
// file is already escaped.
std::string tableSection(const std::string& headings, const std::vector<std::string>& rows) {
    return "<section class=\"panel\">\n    <table>\n        <thead><tr>" + headings +
           "</tr></thead>\n        <tbody>" + joinRows(rows) + "</tbody>\n    </table>\n</section>";
}

std::string emptySection(const char* text) {
    return std::string("<section class=\"panel\"><p class=\"empty\">") + text + "</p></section>";
}

} // namespace

std::string VYRPreviewSummary::deviceTableHTML() const {
    if (log.devices.empty())
        return emptySection("No device metadata found.");
    // A copy is sorted, so log.devices keeps its file order for other readers. stable_sort keeps
    // devices that share a route in the order the file gave them.
    std::vector<VYRDevicePreview> devices = log.devices;
    std::stable_sort(devices.begin(), devices.end(),
                     [](const auto& a, const auto& b) { return a.route < b.route; });
    std::vector<std::string> rows;
    for (const VYRDevicePreview& d : devices) {
        rows.push_back("<tr>\n    <td><code>" + escapeHTML(d.route) +
                       "</code></td>\n    <td class=\"name\">" + escapeHTML(d.name) +
                       "</td>\n    <td class=\"name\">" + escapeHTML(d.serialNumber) +
                       "</td>\n    <td class=\"name\">" + escapeHTML(d.firmwareHash) +
                       "</td>\n    <td>" + decimalText(d.nStreams) + "</td>\n</tr>");
    }
    return tableSection(
        "<th>Route</th><th>Name</th><th>Serial</th><th>Firmware</th><th>Streams</th>", rows);
}

// Streams, unlike devices, are listed in the order the log holds them.
std::string VYRPreviewSummary::streamTableHTML() const {
    if (log.streams.empty())
        return emptySection("No stream metadata found.");
    std::vector<std::string> rows;
    for (const VYRStreamPreview& s : log.streams) {
        // The rate is formatted by formatNumber and escaped like file text, and its unit is
        // appended outside the escaping.
        rows.push_back("<tr>\n    <td><code>" + escapeHTML(s.route) + "</code></td>\n    <td>" +
                       decimalText(s.id) + "</td>\n    <td class=\"name\">" + escapeHTML(s.name) +
                       "</td>\n    <td>" + decimalText(s.nColumns) + "</td>\n    <td>" +
                       decimalText(s.sampleSize) + "</td>\n    <td>" +
                       escapeHTML(formatNumber(s.sampleRate)) + " Hz</td>\n</tr>");
    }
    return tableSection(
        "<th>Route</th><th>ID</th><th>Name</th><th>Columns</th><th>Sample Size</th><th>Rate</th>",
        rows);
}

std::string VYRPreviewSummary::columnTableHTML() const {
    if (log.columns.empty())
        return emptySection("No column metadata found.");
    std::vector<std::string> rows;
    for (const VYRColumnPreview& c : log.columns) {
        rows.push_back("<tr>\n    <td><code>" + escapeHTML(c.route) + "</code></td>\n    <td>" +
                       decimalText(c.streamID) + "</td>\n    <td>" + decimalText(c.index) +
                       "</td>\n    <td class=\"name\">" + escapeHTML(c.name) +
                       "</td>\n    <td class=\"name\">" + escapeHTML(c.units) + "</td>\n    <td>" +
                       escapeHTML(c.dataType.typeName()) + "</td>\n</tr>");
    }
    return tableSection(
        "<th>Route</th><th>Stream</th><th>Index</th><th>Name</th><th>Units</th><th>Type</th>",
        rows);
}

std::string VYRPreviewSummary::metadataHTML(const VYRFormatLocale& format) const {
    // A built plot comes first, as route, a blank, then stream.column: route R, stream S and
    // column C give "R S.C". Without a plot the selected key's description is used, and without
    // both the text is "None".
    std::string defaultPlot = "None";
    if (log.plot)
        defaultPlot = log.plot->route + " " + log.plot->streamName + "." + log.plot->columnName;
    else if (log.selectedKeyDescription)
        defaultPlot = *log.selectedKeyDescription;
    const std::string modified =
        modifiedDate ? formatMediumDateTime(*modifiedDate, format) : std::string("Unknown");
    // This is empty when log.parseMessage is absent, so the list then ends with Default Plot and
    // shows no Parser row.
    const std::string parserRow =
        log.parseMessage ? "<dt>Parser</dt><dd>" + escapeHTML(*log.parseMessage) + "</dd>" : "";

    std::string out = "<section class=\"panel\">\n    <dl>\n        <dt>File</dt><dd>" +
                      escapeHTML(vyrFileName(url)) + "</dd>\n        <dt>Size</dt><dd>" +
                      escapeHTML(formatByteCount(fileSize, format.locale)) +
                      "</dd>\n        <dt>Modified</dt><dd>" + escapeHTML(modified) +
                      "</dd>\n        <dt>Packets Read</dt><dd>" + decimalText(log.packetCount) +
                      "</dd>\n        <dt>Preview Samples</dt><dd>" + decimalText(log.sampleCount) +
                      "</dd>\n        <dt>Preview Window</dt><dd>First " +
                      escapeHTML(formatDuration(log.previewDuration)) +
                      "</dd>\n        <dt>Default Plot</dt><dd>" + escapeHTML(defaultPlot) +
                      "</dd>\n        " + parserRow + "\n    </dl>\n</section>\n<h2>Devices</h2>\n";
    out += deviceTableHTML();
    out += "\n<h2>Streams</h2>\n";
    out += streamTableHTML();
    out += "\n<h2>Columns</h2>\n";
    out += columnTableHTML();

    std::string strings;
    // With no readable run, the notice names how many leading bytes were searched: previewBytes,
    // formatted for the locale.
    if (printableRuns.empty()) {
        strings = "<p class=\"empty\">No readable strings were found in the first " +
                  escapeHTML(formatByteCount(std::uint64_t(previewBytes), format.locale)) + ".</p>";
    } else {
        std::vector<std::string> rows;
        for (const std::string& run : printableRuns)
            rows.push_back("<tr><td><code>" + escapeHTML(run) + "</code></td></tr>");
        strings = joinRows(rows);
    }
    // This table has no header row; each run fills one escaped code cell.
    out += "\n<h2>Readable Strings</h2>\n<section class=\"panel\">\n    <table><tbody>" + strings +
           "</tbody></table>\n</section>";
    return out;
}
