#include "preview/TextFit.h"
#include "preview/VYRPreviewSummary.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr double kPlotLeft = 58;
constexpr double kPlotWidth = 684;
constexpr double kPlotTop = 20;
constexpr double kPlotHeight = 298;
constexpr std::size_t kMaxDrawnPoints = 1000;

// An SVG coordinate: "%.2f", and never a non-finite number.
std::string svgNumber(double value) {
    if (std::isnan(value))
        value = 0;
    else if (std::isinf(value))
        value = value > 0 ? 1e6 : -1e6;
    return cFormatFixed(value, 2);
}

// Where v lies between lo and hi (0 at lo, 1 at hi), finite even for extreme ranges. A span
// beyond the largest double is measured in halves: divided by an infinite span, every value
// would land on lo.
double fraction(double v, double lo, double hi) {
    double f = std::isfinite(hi - lo) ? (v - lo) / (hi - lo)
                                      : (v * 0.5 - lo * 0.5) / (hi * 0.5 - lo * 0.5);
    return std::isfinite(f) ? f : 0;
}

// The value at the fraction t from `from` towards `to` (from + (to - from) x t), also where
// the span between them exceeds the largest double.
double valueAt(double from, double to, double t) {
    if (std::isfinite(to - from))
        return from + (to - from) * t;
    return from * (1 - t) + to * t;
}

// Room for the value labels, which stand right-aligned at x 50, and the rotated value-axis
// title left of them. The labels are 12 px text; in the page's fonts no character of a
// number is wider than 0.6 em, a point no wider than 0.3 em. The title's baseline stands at
// x 14 while the labels leave it room; wider labels (a sign, four decimals, an exponent)
// push it left and the view box grows to the left with it, so that no label loses its sign
// under the title or at the chart's edge.
struct ValueAxisRoom {
    double titleX = 14;
    double viewLeft = 0;
};

constexpr double kLabelRight = 50;
constexpr double kFontSize = 12;
constexpr double kTitleAscent = 10; // the rotated title reaches this far left of its baseline
constexpr double kTitleDescent = 3; // and this far right
constexpr double kGap = 0.5;

// The labels of the five grid lines of an axis, in order: formatNumber of each value, with
// as many more digits as the lines' step needs for neighbours to read apart (1013.2 twice
// would read as one value).
std::vector<std::string> gridLabels(const std::vector<double>& values) {
    constexpr int mostExtraDigits = 15;
    std::vector<std::string> labels(values.size());
    for (int extra = 0; extra <= mostExtraDigits; ++extra) {
        for (std::size_t i = 0; i < values.size(); ++i)
            labels[i] = VYRPreviewSummary::formatNumber(values[i], extra);
        bool apart = true;
        for (std::size_t i = 1; i < values.size() && apart; ++i)
            apart = values[i] == values[i - 1] || labels[i] != labels[i - 1];
        if (apart)
            return labels;
    }
    for (std::size_t i = 0; i < values.size(); ++i)
        labels[i] = VYRPreviewSummary::formatNumber(values[i]);
    return labels;
}

// The value axis' labels, top (upper bound) to bottom.
std::vector<std::string> valueLabels(const VYRClosedRange& y) {
    std::vector<double> values;
    for (int i = 0; i <= 4; ++i)
        values.push_back(valueAt(y.upperBound, y.lowerBound, i / 4.0));
    return gridLabels(values);
}

// The time axis' labels, left to right: the seconds since the start of the range.
std::vector<std::string> timeLabels(const VYRClosedRange& x) {
    std::vector<double> values;
    for (int i = 0; i <= 4; ++i)
        values.push_back(valueAt(x.lowerBound, x.upperBound, i / 4.0) - x.lowerBound);
    return gridLabels(values);
}

double labelWidth(const std::string& label) {
    double width = 0;
    for (const char c : label)
        width += (c == '.' ? 0.3 : 0.6) * kFontSize;
    return width;
}

ValueAxisRoom valueAxisRoom(const VYRClosedRange& y) {
    double widest = 0;
    for (const std::string& label : valueLabels(y))
        widest = std::max(widest, labelWidth(label));
    const double labelsLeft = kLabelRight - widest;
    ValueAxisRoom room;
    room.titleX = std::min(14.0, labelsLeft - kGap - kTitleDescent);
    room.viewLeft = std::min(0.0, room.titleX - kTitleAscent - kGap);
    return room;
}

std::string columnTitle(const VYRPlotPreview& plot) {
    return plot.route + " " + plot.streamName + "." + plot.columnName;
}

std::string gridLines(const VYRClosedRange& x, const VYRClosedRange& y, bool valueAxis) {
    const std::vector<std::string> labels = valueAxis ? valueLabels(y) : timeLabels(x);
    std::string out;
    for (int i = 0; i <= 4; ++i) {
        const double t = i / 4.0;
        if (i > 0)
            out += "\n";
        if (valueAxis) {
            const double lineY = t * kPlotHeight + kPlotTop;
            const std::string yText = svgNumber(lineY);
            out += "<line class=\"grid-line\" x1=\"58.00\" y1=\"" + yText +
                   "\" x2=\"742.00\" y2=\"" + yText +
                   "\"/>\n<text class=\"tick-label\" x=\"50.00\" y=\"" + svgNumber(lineY + 4) +
                   "\" text-anchor=\"end\">" + escapeHTML(labels[i]) + "</text>";
        } else {
            const std::string xText = svgNumber(t * kPlotWidth + kPlotLeft);
            out += "<line class=\"grid-line\" x1=\"" + xText + "\" y1=\"20.00\" x2=\"" + xText +
                   "\" y2=\"318.00\"/>\n<text class=\"tick-label\" x=\"" + xText +
                   "\" y=\"342.00\" text-anchor=\"middle\">" + escapeHTML(labels[i]) + "</text>";
        }
    }
    return out;
}

// The rotated value-axis title, along the plot's height: whole where it fits, else cut with
// "…" before its units, its whole text then in a tooltip.
std::string valueAxisTitle(const VYRPlotPreview& plot) {
    const std::string units = plot.units.empty() ? std::string() : " (" + plot.units + ")";
    const std::string whole = plot.columnName + units;
    const std::string fitted = fittedText(plot.columnName, units, kPlotHeight, kFontSize);
    if (fitted == whole)
        return escapeHTML(whole);
    return "<title>" + escapeHTML(whole) + "</title>" + escapeHTML(fitted);
}

std::string tracePoints(const std::vector<VYRPlotPoint>& points, const VYRClosedRange& x,
                        const VYRClosedRange& y) {
    const std::size_t n = points.size();
    const std::size_t drawn = std::min(n, kMaxDrawnPoints);
    std::string out;
    out.reserve(drawn * 14);
    for (std::size_t i = 0; i < drawn; ++i) {
        std::size_t index = i;
        if (n > kMaxDrawnPoints) {
            const double step = double(n - 1) / double(kMaxDrawnPoints - 1);
            index = std::min(n - 1, std::size_t(std::round(step * double(i))));
        }
        const VYRPlotPoint& p = points[index];
        const double px = fraction(p.x, x.lowerBound, x.upperBound) * kPlotWidth + kPlotLeft;
        const double py = (1 - fraction(p.y, y.lowerBound, y.upperBound)) * kPlotHeight + kPlotTop;
        if (i > 0)
            out += " ";
        out += svgNumber(px);
        out += ",";
        out += svgNumber(py);
    }
    return out;
}

} // namespace

std::string VYRPreviewSummary::plotHTML() const {
    if (!log.plot || log.plot->points.size() < 2) {
        const bool onePoint = log.plot && log.plot->points.size() == 1;
        const std::string message =
            onePoint ? "Not enough samples to draw a plot."
                     : "No parseable stream samples were found for the default stream column.";
        return "<section class=\"panel\">\n    <p class=\"empty\">" + escapeHTML(message) +
               "</p>\n</section>";
    }
    const VYRPlotPreview& plot = *log.plot;
    const std::string title = escapeHTML(columnTitle(plot));
    const std::string samples = decimalText(plot.totalSamples) + " sample" +
                                (plot.totalSamples == 1 ? "" : "s") +
                                (plot.reachedPreviewLimit ? "" : " available");
    const VYRClosedRange x = plot.xRange();
    const VYRClosedRange y = plot.yRange();
    const ValueAxisRoom room = valueAxisRoom(y);
    const std::string left = room.viewLeft < 0 ? svgNumber(room.viewLeft) : "0";
    const std::string width = svgNumber(760 - room.viewLeft);
    std::string svg = "<svg viewBox=\"" + left + " 0 " + width +
                      " 360.00\" role=\"img\" aria-label=\"" + title + "\">\n    <rect x=\"" +
                      left + "\" y=\"0\" width=\"" + width +
                      "\" height=\"360.00\" rx=\"8\" fill=\"transparent\"/>\n    ";
    svg += gridLines(x, y, true);
    svg += "\n    ";
    svg += gridLines(x, y, false);
    svg +=
        "\n    <line class=\"axis-line\" x1=\"58.00\" y1=\"318.00\" x2=\"742.00\" y2=\"318.00\"/>"
        "\n    <line class=\"axis-line\" x1=\"58.00\" y1=\"20.00\" x2=\"58.00\" y2=\"318.00\"/>"
        "\n    <polyline class=\"trace\" points=\"";
    svg += tracePoints(plot.points, x, y);
    svg += "\"/>\n    <text class=\"axis-label\" x=\"400.00\" y=\"354.00\" "
           "text-anchor=\"middle\">seconds</text>\n    <text class=\"axis-label\" "
           "transform=\"translate(";
    svg += room.titleX == 14 ? std::string("14") : svgNumber(room.titleX);
    svg += " 169.00) rotate(-90)\" text-anchor=\"middle\">";
    svg += valueAxisTitle(plot);
    svg += "</text>\n</svg>";

    // The name wraps, cut after two lines with its whole text in the tooltip; the count beside
    // it never gives way.
    return "<section class=\"panel plot-card\">\n    <div class=\"plot-title\">\n        <div "
           "class=\"plot-name\" title=\"" +
           title + "\">" + title + "</div>\n        <div class=\"sample-count\">" +
           escapeHTML(samples) +
           "</div>\n    </div>\n    <p class=\"preview-note\">Showing the first " +
           escapeHTML(formatDuration(plot.previewDuration)) +
           " of the default stream column.</p>\n    " + svg + "\n</section>";
}
