// The page: number texts, ranges, the plot card, the metadata tab, the document and provider.
#include "preview/PreviewProvider.h"
#include "preview/VYRPreviewSummary.h"
#include "tests/preview/TestFiles.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>

namespace {

// Checks the preview page built from a parsed log: the number, duration, byte-count, date and
// file-name texts, the padded value and time ranges, the SVG plot card, the metadata tab and the
// whole HTML document the provider returns. Most tests fill a VYRPreviewSummary by hand through
// plotWith and summaryWith, render one part and search the markup for fixed fragments. The page
// tests instead write log files into a scratch directory and run the provider on them. A pinned
// English locale and UTC keep every text the same on any machine.
constexpr double inf = std::numeric_limits<double>::infinity();

// Pins English (United States) and UTC so separators, month names and clock times come out the
// same wherever the tests run.
VYRFormatLocale pinnedFormat() {
    return {QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone("UTC")};
}

// Builds count points at x = start, start + 1, and so on, with y = sin(i); windowStart is set only
// when a point exists, so plotWith(0) has no time window.
VYRPlotPreview plotWith(std::size_t count, double start = 0) {
    VYRPlotPreview plot;
    plot.route = "/0";
    plot.streamName = "vector";
    plot.columnName = "x";
    plot.units = "nT";
    for (std::size_t i = 0; i < count; ++i)
        plot.points.push_back({start + double(i), std::sin(double(i))});
    plot.totalSamples = std::int64_t(count);
    if (count > 0)
        plot.windowStart = start;
    return plot;
}

VYRPreviewSummary summaryWith(std::optional<VYRPlotPreview> plot) {
    VYRPreviewSummary summary;
    summary.url = "/tmp/trace.vyr";
    summary.log.plot = std::move(plot);
    return summary;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Returns the text after the first from up to the next to, or empty when from is absent; when to
// is absent the length wraps and substr keeps the rest of the text.
std::string between(const std::string& text, const std::string& from, const std::string& to) {
    const auto begin = text.find(from);
    if (begin == std::string::npos)
        return {};
    const auto end = text.find(to, begin + from.size());
    return text.substr(begin + from.size(), end - begin - from.size());
}

// Parses a label with from_chars; anything that is not a number stays NaN, so every comparison
// using it fails.
double number(const std::string& text) {
    double value = std::nan("");
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

} // namespace

// The digits shown follow the magnitude: 0.5 gets four decimals, 25 three and 100 one, and 10000
// switches to the exponent form, while 9999.96 rounds up to 10000.0 and stays fixed. Zero and
// negative zero both read 0, and any infinity or NaN reads ?.
TEST(PreviewText, FormatNumberAndDuration) {
    const struct {
        double value;
        const char* text;
    } numbers[] = {
        {0.5, "0.5000"},
        {25, "25.000"},
        {100, "100.0"},
        {10000, "1e+04"},
        {0.0001, "0.0001"},
        {-3.25, "-3.250"},
        {inf, "?"},
        {-inf, "?"},
        {NAN, "?"},
        {0, "0"},
        {-0.0, "0"},
        {0.001, "0.0010"},
        {9999.96, "10000.0"},
        {123456, "1.23e+05"},
        {-0.00012345, "-0.000123"},
        {1, "1.000"},
        {99.9999, "100.000"},
        {1e300, "1e+300"},
    };
    for (const auto& c : numbers)
        EXPECT_EQ(VYRPreviewSummary::formatNumber(c.value), c.text) << c.value;
    // Whole durations print without decimals and others with three; the unit stays seconds even
    // for 1, and 1e20 is written out in full.
    const struct {
        double value;
        const char* text;
    } durations[] = {
        {100, "100 seconds"}, {2.5, "2.500 seconds"},
        {1, "1 seconds"},     {0, "0 seconds"},
        {-7, "-7 seconds"},   {inf, "?"},
        {NAN, "?"},           {1e20, "100000000000000000000 seconds"},
    };
    for (const auto& c : durations)
        EXPECT_EQ(VYRPreviewSummary::formatDuration(c.value), c.text) << c.value;
}

// All five markup characters are escaped, an existing entity is escaped again, and non-ASCII UTF-8
// bytes pass through unchanged.
TEST(PreviewText, EscapeHTML) {
    EXPECT_EQ(escapeHTML("a & b < c > d \" e ' f"), "a &amp; b &lt; c &gt; d &quot; e &#39; f");
    EXPECT_EQ(escapeHTML("&lt;"), "&amp;lt;");
    EXPECT_EQ(escapeHTML("plain \xC2\xB0"), "plain \xC2\xB0");
}

// Sizes use powers of 1000: 1499 bytes round to 1 KB and 1500 to 2 KB, 999999 to 1 MB; one byte is
// singular, zero reads Zero KB, and the decimal separator follows the locale.
TEST(PreviewText, ByteCountsAndDates) {
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const struct {
        std::uint64_t bytes;
        const char* text;
    } counts[] = {
        {0, "Zero KB"},          {1, "1 byte"},
        {532, "532 bytes"},      {999, "999 bytes"},
        {1000, "1 KB"},          {1499, "1 KB"},
        {1500, "2 KB"},          {524288, "524 KB"},
        {999999, "1 MB"},        {1500000, "1.5 MB"},
        {176123456, "176.1 MB"}, {2345678901, "2.35 GB"},
        {5000000000000, "5 TB"}, {18446744073709551615ull, "18.45 EB"},
    };
    for (const auto& c : counts)
        EXPECT_EQ(formatByteCount(c.bytes, us), c.text) << c.bytes;
    EXPECT_EQ(formatByteCount(1500000, QLocale(QLocale::German, QLocale::Germany)), "1,5 MB");

    // The same instant is shown in UTC and in Berlin time, two hours apart, each in its own
    // locale's medium date and time form.
    const auto date = std::chrono::system_clock::time_point(std::chrono::seconds(1781432772));
    EXPECT_EQ(formatMediumDateTime(date, pinnedFormat()), "Jun 14, 2026, 10:26:12 AM");
    const VYRFormatLocale berlin{QLocale(QLocale::German, QLocale::Germany),
                                 QTimeZone("Europe/Berlin")};
    EXPECT_EQ(formatMediumDateTime(date, berlin), "14. Juni 2026, 12:26:12");
}

// The title drops only the last extension, a name that starts with a dot keeps it, a trailing
// slash is ignored and an invalid byte becomes the replacement character.
TEST(PreviewText, FileNamesAndTitles) {
    EXPECT_EQ(vyrFileTitle("/logs/trace.vyr"), "trace");
    EXPECT_EQ(vyrFileTitle("/logs/a.b.vyr"), "a.b");
    EXPECT_EQ(vyrFileTitle("/logs/run.2024.vyr"), "run.2024");
    EXPECT_EQ(vyrFileTitle("noextension"), "noextension");
    EXPECT_EQ(vyrFileTitle("/logs/.hidden"), ".hidden");
    EXPECT_EQ(vyrFileName("/logs/trace.vyr"), "trace.vyr");
    EXPECT_EQ(vyrFileName("/logs/dir/"), "dir");
    EXPECT_EQ(vyrFileName("/logs/bad\xFF.vyr"), "bad\xEF\xBF\xBD.vyr");
}

// paddedRange ignores non-finite values; with none left it gives 0 to 1, a zero span becomes plus
// or minus 1, a single value is padded by 5 % of its size (100 gives 95 to 105), and otherwise 6 %
// of the span goes on each side (0 to 10 gives -0.6 to 10.6). For -1e308 to 1e308 the span of
// 2e308 overflows, yet each end still moves out by 0.12e308.
TEST(PreviewPlot, PaddedAndWindowRanges) {
    const struct {
        std::vector<double> values;
        double lo, hi;
    } cases[] = {
        {{}, 0, 1},
        {{NAN, inf}, 0, 1},
        {{0, 0}, -1, 1},
        {{100}, 95, 105},
        {{-200}, -210, -190},
        {{0, 10, NAN}, -0.6, 10.6},
        // A span that overflows is padded from both ends; a pad past the largest double is clamped.
        {{-1e308, 1e308}, -1.12e308, 1.12e308},
        {{-1.7e308, 1.7e308},
         -std::numeric_limits<double>::max(),
         std::numeric_limits<double>::max()},
    };
    for (const auto& c : cases) {
        const VYRClosedRange r = VYRPlotPreview::paddedRange(c.values);
        EXPECT_DOUBLE_EQ(r.lowerBound, c.lo);
        EXPECT_DOUBLE_EQ(r.upperBound, c.hi);
        EXPECT_TRUE(std::isfinite(r.lowerBound) && std::isfinite(r.upperBound));
    }
    // With a window the time axis runs from the window start for 100 seconds, 10 to 110; without
    // one it is the padded point range, 10 to 12 widened by 6 % of 2.
    VYRPlotPreview plot = plotWith(3, 10);
    EXPECT_EQ(plot.xRange().lowerBound, 10);
    EXPECT_EQ(plot.xRange().upperBound, 110);
    plot.windowStart.reset();
    EXPECT_DOUBLE_EQ(plot.xRange().lowerBound, 10 - 0.12);
}

// No plot and a plot without points give the same message; a single point is reported as too few
// to draw.
TEST(PreviewPlot, EmptyTexts) {
    EXPECT_EQ(summaryWith(std::nullopt).plotHTML(),
              "<section class=\"panel\">\n    <p class=\"empty\">No parseable stream samples were "
              "found for the default stream column.</p>\n</section>");
    EXPECT_TRUE(contains(summaryWith(plotWith(0)).plotHTML(), "No parseable stream samples"));
    EXPECT_EQ(summaryWith(plotWith(1)).plotHTML(),
              "<section class=\"panel\">\n    <p class=\"empty\">Not enough samples to draw a "
              "plot.</p>\n</section>");
}

// Two points are enough to draw, and the time labels are formatNumber texts of their values.
TEST(PreviewPlot, CardTextsAndGrid) {
    const std::string two = summaryWith(plotWith(2)).plotHTML();
    EXPECT_TRUE(contains(two, "<div class=\"plot-name\" title=\"/0 vector.x\">/0 vector.x</div>\n"
                              "        <div class=\"sample-count\">2 samples available</div>"));
    EXPECT_TRUE(contains(two, "Showing the first 100 seconds of the default stream column."));
    EXPECT_TRUE(contains(two, "aria-label=\"/0 vector.x\""));
    EXPECT_TRUE(contains(two, "rotate(-90)\" text-anchor=\"middle\">x (nT)</text>"));
    // Time labels from the window start: 0, 25.000, 50.000, 75.000, 100.0.
    for (const char* label :
         {">0</text>", ">25.000</text>", ">50.000</text>", ">75.000</text>", ">100.0</text>"})
        EXPECT_TRUE(contains(two, label)) << label;
    // The plot area starts at x 58 and is 684 units wide, so the grid line for 25 seconds stands
    // at 58 + 684 × 25 / 100 = 229, running from the top at 20 down 298 units to 318.
    EXPECT_TRUE(contains(
        two, "<line class=\"grid-line\" x1=\"229.00\" y1=\"20.00\" x2=\"229.00\" y2=\"318.00\"/>"));
    // The value label of the top grid line sits at the margin's x 50, 4 units below the line.
    EXPECT_TRUE(
        contains(two, "<text class=\"tick-label\" x=\"50.00\" y=\"24.00\" text-anchor=\"end\">"));

    // Once the preview limit is reached the count drops the word available, and without units the
    // axis title has no parentheses.
    VYRPlotPreview limited = plotWith(1200);
    limited.reachedPreviewLimit = true;
    limited.units.clear();
    const std::string full = summaryWith(limited).plotHTML();
    EXPECT_TRUE(contains(full, "<div class=\"sample-count\">1200 samples</div>"));
    EXPECT_TRUE(contains(full, "text-anchor=\"middle\">x</text>"));

    VYRPlotPreview single = plotWith(2);
    // The singular sample follows totalSamples, not the number of points held.
    single.totalSamples = 1;
    EXPECT_TRUE(contains(summaryWith(single).plotHTML(),
                         "<div class=\"sample-count\">1 sample available</div>"));
}

// Value labels keep their sign: each one (12 px, no character wider than 0.6 em, a point
// 0.3 em) fits inside the view box, and the rotated title (10 units left and 3 right of its
// baseline) stands clear of them. Labels that leave the title room keep the chart as it is
// laid out: title at x 14, box from 0.
// Neighbouring grid labels never read alike: each carries the digits the grid's step needs
// and reads as its line's value, within half a step. A pressure column around 1013.25 hPa
// whose lines are 0.02 apart ("1013.2" on three of five lines with "%.1f" alone) and a counter
// near 101325 ("1.01e+05" on all five). (The time labels count from the range's start, so
// their step is never below their digits.)
TEST(PreviewPlot, NeighbouringGridLabelsReadApart) {
    const struct {
        const char* name;
        std::vector<VYRPlotPoint> points;
    } cases[] = {
        {"pressure", {{0, 1013.215}, {1, 1013.285}}},
        {"counter", {{0, 101321}, {1, 101329}}},
    };
    const std::string marker = "text-anchor=\"end\">"; // a value label follows
    for (const auto& c : cases) {
        VYRPlotPreview plot = plotWith(0);
        plot.points = c.points;
        plot.windowStart.reset();
        const std::string svg = summaryWith(plot).plotHTML();
        std::vector<std::string> labels;
        // Collects the text after each right-aligned marker, which only value labels carry.
        for (std::size_t at = svg.find(marker); at != std::string::npos;
             at = svg.find(marker, at + 1))
            labels.push_back(between(svg.substr(at), marker, "</text>"));
        ASSERT_EQ(labels.size(), 5u) << c.name;
        // The step is taken from the outermost labels over the four gaps between five lines.
        const double step = std::abs(number(labels[4]) - number(labels[0])) / 4;
        for (std::size_t i = 1; i < labels.size(); ++i) {
            EXPECT_NE(labels[i], labels[i - 1]) << c.name;
            // Each neighbour must differ by that step within half of it, so labels rounded onto
            // one value fail here.
            EXPECT_NEAR(std::abs(number(labels[i]) - number(labels[i - 1])), step, step / 2)
                << c.name << ": " << labels[i - 1] << " then " << labels[i];
        }
    }
}

TEST(PreviewPlot, ValueLabelsKeepTheirSignClearOfTheTitle) {
    struct Case {
        const char* name;
        std::vector<double> values;
        bool moves;
    } cases[] = {{"a million either way", {-1.1e6, 1.05e6}, true},
                 {"small negative values", {-0.0087, 0.0087}, true},
                 {"short labels", {200, 300}, false}};
    for (const Case& c : cases) {
        VYRPlotPreview plot = plotWith(2);
        plot.points = {{0, c.values[0]}, {1, c.values[1]}};
        const std::string svg = summaryWith(plot).plotHTML();
        // The view box's first number is its left edge, which wide labels may push below 0.
        const std::string box = between(svg, "<svg viewBox=\"", "\"");
        const double viewLeft = number(box.substr(0, box.find(' ')));
        // The first translate in the SVG belongs to the rotated axis title.
        const double titleX = number(between(svg, "transform=\"translate(", " "));
        EXPECT_GE(titleX - 10, viewLeft) << c.name << ": title cut at the edge";
        // Short labels leave room, so the box keeps origin 0 and size 760 by 360 and the title
        // stays at x 14.
        if (!c.moves) {
            EXPECT_EQ(box, "0 0 760.00 360.00") << c.name;
            EXPECT_EQ(titleX, 14) << c.name;
        }
        std::size_t at = 0;
        int labels = 0;
        const std::string marker = "x=\"50.00\" y=\"";
        while ((at = svg.find(marker, at)) != std::string::npos) {
            const std::string text = between(svg.substr(at), "text-anchor=\"end\">", "</text>");
            // Labels end at x 50 and grow left; at 12 px a character takes at most 7.2 units and a
            // point 3.6, so left is the furthest edge the label could reach.
            double left = 50;
            for (const char ch : text)
                left -= ch == '.' ? 3.6 : 7.2;
            EXPECT_GE(left, viewLeft) << c.name << ": " << text << " cut at the edge";
            EXPECT_LE(titleX + 3, left) << c.name << ": " << text << " under the title";
            ++labels;
            at += marker.size();
        }
        EXPECT_EQ(labels, 5) << c.name;
        // Labels that would reach the title push it left of its usual x 14.
        if (c.moves) {
            EXPECT_LT(titleX, 14) << c.name;
        }
    }
}

// Past 1000 points the trace is thinned, yet the first and last points survive; they carry y 5 and
// -5 so the trace shows them at its ends.
TEST(PreviewPlot, AtMostAThousandPointsIncludingFirstAndLast) {
    for (std::size_t count : {2u, 1000u, 1001u, 50000u}) {
        VYRPlotPreview plot = plotWith(count);
        plot.windowStart.reset();
        plot.points.front().y = 5; // marks the first and last point in the trace
        plot.points.back().y = -5;
        const std::string trace = between(summaryWith(plot).plotHTML(), "points=\"", "\"");
        // Points in the list are separated by single spaces, so spaces plus one gives the count.
        const std::size_t drawn = std::count(trace.begin(), trace.end(), ' ') + 1;
        EXPECT_EQ(drawn, std::min<std::size_t>(count, 1000)) << count;
        const VYRClosedRange x = plot.xRange();
        // Maps x = 0 through the x range onto the plot area, 684 units wide from 58.
        const double firstX = (0 - x.lowerBound) / (x.upperBound - x.lowerBound) * 684 + 58;
        EXPECT_EQ(trace.substr(0, trace.find(',')), cFormatFixed(firstX, 2));
        // The y range -5 to 5 pads to -5.6 to 5.6, so -5 maps to (1 - 0.6 / 11.2) × 298 + 20 =
        // 302.04.
        EXPECT_TRUE(trace.ends_with(",302.04"))
            << trace.substr(trace.size() - 20); // y = -5, the lowest
    }
}

TEST(PreviewPlot, NoNonFiniteNumberReachesTheSvg) {
    VYRPlotPreview extreme = plotWith(0);
    // Values of plus and minus 1.7e308 make the value span overflow, and at 1e300 the 100-second
    // window has zero width; neither may turn into inf or nan in the markup.
    extreme.points = {{0, -1.7e308}, {1, 1.7e308}, {2, 0}};
    extreme.windowStart = 1e300; // window start + 100 equals the start
    const std::string svg = summaryWith(extreme).plotHTML();
    EXPECT_FALSE(contains(svg, "inf"));
    EXPECT_FALSE(contains(svg, "nan"));
    EXPECT_TRUE(contains(svg, "<polyline class=\"trace\" points=\""));
}

// Values near the largest double stand where they belong, and every value label reads as a
// number: the column 0, 1e308, -1e308, 0, 5e307, -5e307, 0 spans -1.12e308 ... 1.12e308 after
// padding, so 0 stands in the middle and 5e307 above it; the labels read 1.12e+308 at the top,
// 0 in the middle and -1.12e+308 at the bottom.
TEST(PreviewPlot, ValuesNearTheLargestDoubleStandWhereTheyBelong) {
    struct Case {
        const char* name;
        std::vector<double> values; // in units of 1e308, one per second
        double span;                // the padded range is -span ... span (units of 1e308)
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {"near the largest double",
         {0, 1, -1, 0, 0.5, -0.5, 0},
         1.12,
         {"1.12e+308", "5.6e+307", "0", "-5.6e+307", "-1.12e+308"}},
        {"at the largest double, the range clamped",
         {0, 1.7, -1.7, 0},
         std::numeric_limits<double>::max() / 1e308,
         {"1.8e+308", "8.99e+307", "0", "-8.99e+307", "-1.8e+308"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VYRPlotPreview plot = plotWith(0);
        for (std::size_t i = 0; i < c.values.size(); ++i)
            plot.points.push_back({double(i), c.values[i] * 1e308});
        plot.totalSamples = std::int64_t(c.values.size());
        plot.windowStart = 0;
        const std::string svg = summaryWith(plot).plotHTML();
        std::vector<std::string> labels;
        std::size_t at = 0;
        while ((at = svg.find("text-anchor=\"end\">", at)) != std::string::npos) {
            // 18 is the marker's length, so the label starts right after it.
            at += 18;
            labels.push_back(svg.substr(at, svg.find('<', at) - at));
        }
        EXPECT_EQ(labels, c.labels);
        std::string trace = between(svg, "points=\"", "\"");
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            const std::size_t comma = trace.find(',');
            // The last point has no trailing space, so find returns npos and the end is clamped to
            // the text.
            const std::size_t end = std::min(trace.find(' '), trace.size());
            const double y = number(trace.substr(comma + 1, end - comma - 1));
            // The range -span to span maps onto the 298 units below y 20, upside down: 0 lands at
            // 169 and the top of the range at 20.
            const double expected = (1 - (c.values[i] + c.span) / (2 * c.span)) * 298 + 20;
            EXPECT_NEAR(y, expected, 0.006) << "value " << c.values[i] << "e308";
            // Drops the point just read so the next one starts the text.
            trace.erase(0, end + 1);
        }
    }
}

// Markup in route, stream, column and units must come out escaped in the card title, its tooltip,
// the aria label and the axis title.
TEST(PreviewPlot, MarkupInNamesIsEscaped) {
    VYRPlotPreview plot = plotWith(2);
    plot.route = "/<1>";
    plot.streamName = "a&b";
    plot.columnName = "\"x'";
    plot.units = "<b>";
    const std::string html = summaryWith(plot).plotHTML();
    EXPECT_TRUE(contains(
        html, "title=\"/&lt;1&gt; a&amp;b.&quot;x&#39;\">/&lt;1&gt; a&amp;b.&quot;x&#39;</div>"));
    EXPECT_TRUE(contains(html, "aria-label=\"/&lt;1&gt; a&amp;b.&quot;x&#39;\""));
    EXPECT_TRUE(contains(html, ">&quot;x&#39; (&lt;b&gt;)</text>"));
    EXPECT_FALSE(contains(html, "<b>"));
}

// Without a modified date the row reads Unknown and without a plot the default plot reads None;
// the file row shows only the name from the url.
TEST(PreviewMetadata, SummaryListRows) {
    VYRPreviewSummary summary = summaryWith(std::nullopt);
    summary.fileSize = 1500000;
    summary.log.packetCount = 12345;
    const std::string none = summary.metadataHTML(pinnedFormat());
    EXPECT_TRUE(contains(none, "<dt>File</dt><dd>trace.vyr</dd>"));
    EXPECT_TRUE(contains(none, "<dt>Size</dt><dd>1.5 MB</dd>"));
    EXPECT_TRUE(contains(none, "<dt>Modified</dt><dd>Unknown</dd>"));
    EXPECT_TRUE(contains(none, "<dt>Packets Read</dt><dd>12345</dd>"));
    EXPECT_TRUE(contains(none, "<dt>Preview Window</dt><dd>First 100 seconds</dd>"));
    EXPECT_TRUE(contains(none, "<dt>Default Plot</dt><dd>None</dd>\n        \n    </dl>"));

    summary.modifiedDate = std::chrono::system_clock::time_point(std::chrono::seconds(1781432772));
    // A parse message adds a Parser row at the end, and selectedKeyDescription is escaped before
    // it is shown.
    summary.log.parseMessage = "Could not read file.";
    summary.log.selectedKeyDescription = "/1 s.<c>";
    const std::string withMessage = summary.metadataHTML(pinnedFormat());
    EXPECT_TRUE(contains(withMessage, "<dt>Modified</dt><dd>Jun 14, 2026, 10:26:12 AM</dd>"));
    EXPECT_TRUE(contains(withMessage, "<dt>Default Plot</dt><dd>/1 s.&lt;c&gt;</dd>"));
    EXPECT_TRUE(
        contains(withMessage, "\n        <dt>Parser</dt><dd>Could not read file.</dd>\n    </dl>"));

    // Once a plot exists the default plot row names it by route, stream and column in place of
    // selectedKeyDescription.
    summary.log.plot = plotWith(2);
    EXPECT_TRUE(contains(summary.metadataHTML(pinnedFormat()),
                         "<dt>Default Plot</dt><dd>/0 vector.x</dd>"));
}

TEST(PreviewMetadata, EmptySummaryKeepsAllSections) {
    VYRPreviewSummary summary = summaryWith(std::nullopt);
    // previewBytes gives the count quoted in the readable-strings message.
    summary.previewBytes = 3;
    const std::string html = summary.metadataHTML(pinnedFormat());
    const std::string tail =
        "</dl>\n</section>\n<h2>Devices</h2>\n"
        "<section class=\"panel\"><p class=\"empty\">No device metadata found.</p></section>\n"
        "<h2>Streams</h2>\n"
        "<section class=\"panel\"><p class=\"empty\">No stream metadata found.</p></section>\n"
        "<h2>Columns</h2>\n"
        "<section class=\"panel\"><p class=\"empty\">No column metadata found.</p></section>\n"
        "<h2>Readable Strings</h2>\n<section class=\"panel\">\n    <table><tbody><p "
        "class=\"empty\">No "
        "readable strings were found in the first 3 bytes.</p></tbody></table>\n</section>";
    EXPECT_TRUE(html.ends_with(tail));
}

TEST(PreviewMetadata, TablesEscapeSortAndNameTypes) {
    VYRPreviewSummary summary = summaryWith(std::nullopt);
    // Routes are sorted as text, so /10 comes before /2 and the root / comes first.
    for (const char* route : {"/2", "/", "/10", "/0"})
        summary.log.devices.push_back({route, std::string("dev") + route, "S<1>", "f&w", 2});
    summary.log.devices[0].name = "Tom's \"best\"";
    summary.log.streams = {
        {"/9", 3, "late", 2, 6, 200}, {"/1", 1, "early", 1, 4, 0}, {"/1", 2, "odd", 1, 4, NAN}};
    summary.log.columns = {{"/9", 3, 0, "a", "m/s", {0x42}},
                           {"/1", 1, 0, "b", "", {0x05}},
                           {"/1", 1, 1, "c", "", {0x00}},
                           {"/1", 1, 2, "d", "", {0xAB}},
                           {"/1", 1, 3, "e", "", {0x31}}};
    summary.printableRuns = {"<script>", "plain"};
    const std::string html = summary.metadataHTML(pinnedFormat());

    // Each part must be found at or after the previous match, so this checks order without
    // requiring the parts to be adjacent.
    const auto order = [&](std::initializer_list<std::string> parts) {
        std::size_t at = 0;
        for (const std::string& part : parts) {
            const std::size_t found = html.find(part, at);
            if (found == std::string::npos)
                return false;
            at = found;
        }
        return true;
    };
    EXPECT_TRUE(
        order({"<code>/</code>", "<code>/0</code>", "<code>/10</code>", "<code>/2</code>"}));
    EXPECT_TRUE(contains(html,
                         "<td class=\"name\">Tom&#39;s &quot;best&quot;</td>\n    <td "
                         "class=\"name\">S&lt;1&gt;</td>\n    <td class=\"name\">f&amp;w</td>\n"
                         "    <td>2</td>"));
    // Streams are expected in the order given, /9 before /1, unlike the sorted devices.
    EXPECT_TRUE(order({"<td class=\"name\">late</td>", "<td class=\"name\">early</td>",
                       "<td class=\"name\">odd</td>"}));
    // Rates go through formatNumber, so 200 reads 200.0, 0 reads 0 and NaN reads ?.
    EXPECT_TRUE(order({"<td>200.0 Hz</td>", "<td>0 Hz</td>", "<td>? Hz</td>"}));
    // Codes with a name print it; others print as lowercase hexadecimal without padding.
    EXPECT_TRUE(order(
        {"<td>Float32</td>", "<td>0x5</td>", "<td>0x0</td>", "<td>0xab</td>", "<td>Int24</td>"}));
    EXPECT_TRUE(contains(
        html,
        "<tr><td><code>&lt;script&gt;</code></td></tr>\n<tr><td><code>plain</code></td></tr>"));
    EXPECT_TRUE(html.ends_with("</tbody></table>\n</section>"));
    EXPECT_FALSE(contains(html, "<script>"));
}

// The reply title keeps the raw name without its extension, while the page escapes it in the
// heading, the title element and the file row.
TEST(PreviewPage, DocumentStructureAndTitle) {
    ScratchDir dir;
    const std::string path = dir.write("a&b <\"it's\">.vyr", makeRealisticLog().bytes);
    const PreviewReply reply = PreviewProvider::providePreview(path, pinnedFormat());
    EXPECT_EQ(reply.title, "a&b <\"it's\">");
    EXPECT_EQ(reply.contentType, "text/html");
    EXPECT_EQ(reply.textEncoding, "UTF-8");
    EXPECT_EQ(reply.contentWidth, 820);
    EXPECT_EQ(reply.contentHeight, 620);
    const std::string& page = reply.data;
    EXPECT_TRUE(page.starts_with("<!doctype html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"));
    EXPECT_TRUE(page.ends_with("</html>"));
    EXPECT_TRUE(contains(page, "<h1 title=\"a&amp;b &lt;&quot;it&#39;s&quot;&gt;\">a&amp;b "
                               "&lt;&quot;it&#39;s&quot;&gt;</h1>"));
    EXPECT_TRUE(contains(page, "<title>a&amp;b &lt;&quot;it&#39;s&quot;&gt;</title>"));
    EXPECT_TRUE(contains(page, "<dt>File</dt><dd>a&amp;b &lt;&quot;it&#39;s&quot;&gt;.vyr</dd>"));
    // The radio inputs come before the labels and panels, plot checked.
    const std::size_t plotInput =
        page.find("<input id=\"tab-plot\" type=\"radio\" name=\"tabs\" checked>");
    const std::size_t metadataInput =
        page.find("<input id=\"tab-metadata\" type=\"radio\" name=\"tabs\">");
    const std::size_t labels = page.find("<div class=\"tab-labels\">");
    const std::size_t panels = page.find("<div class=\"panels\">");
    // The inputs must precede the panels because the stylesheet's ~ sibling selector only reaches
    // later elements; the checked input decides which panel is displayed.
    EXPECT_LT(plotInput, metadataInput);
    EXPECT_LT(metadataInput, labels);
    EXPECT_LT(labels, panels);
    EXPECT_TRUE(contains(page, "#tab-plot:checked ~ .panels .plot-panel,\n#tab-metadata:checked ~ "
                               ".panels .metadata-panel {\n    display: block;\n}\n"));
    EXPECT_TRUE(contains(
        page,
        "@media (prefers-color-scheme: dark) {\n    :root {\n        --background: #151718;\n"));
}

// A log whose file, device, stream and column names are 255 characters long, markup among
// them. The card's name is cut in an element of its own (two lines at most), its whole text,
// escaped, as its tooltip, and the sample count stands beside it, never inside what is cut. The
// rotated value-axis title, which cannot wrap, is cut to the plot's height with "…" before its
// units, its whole text in a <title>. The heading is cut so too; in the metadata tab the names
// wrap anywhere instead of pushing the other columns out of the panel.
TEST(PreviewPage, NamesOf255CharactersAreCutWithTheirWholeTextInATooltip) {
    // Pads the start to 255 characters with letters chosen by position, a to z in turn.
    const auto longName = [](std::string start) {
        while (start.size() < 255)
            start += char('a' + start.size() % 26);
        return start;
    };
    const std::string device = longName("Magnetometer_"), stream = longName("<b>vector&\"'_"),
                      column = longName("x_");
    // The routing {3, 0} reads as route /0/3 in the expected title.
    const Routing sensor{3, 0};
    VyrLogBuilder log;
    log.device(sensor, device, "MAG-1187", "4be01d7", 1, 2);
    log.stream(sensor, 1, stream, 1, 1, 4);
    log.segment(sensor, 1, 0, 0, 10, 1);
    log.column(sensor, 1, 0, 0x42, column, "nT", "field along x");
    // One hundred records of ten Float32 values give the 1000 samples the card reports.
    for (std::uint32_t k = 0; k < 100; ++k) {
        RecordWriter samples;
        for (std::uint32_t i = 0; i < 10; ++i)
            samples.f32(float(std::sin((k * 10 + i) / 30.0)));
        log.samples(sensor, 1, k * 10, 0, samples.bytes());
    }
    ScratchDir dir;
    // 251 characters plus .vyr make a file name of 255.
    const std::string file = longName("run_").substr(0, 251);
    const std::string page =
        PreviewProvider::providePreview(dir.write(file + ".vyr", log), pinnedFormat()).data;
    EXPECT_FALSE(contains(page, "<b>"));

    const std::string title = escapeHTML("/0/3 " + stream + "." + column);
    // The plot-title block must hold exactly the name element, with the whole escaped text as its
    // tooltip, followed by the sample count.
    EXPECT_EQ(between(page, "<div class=\"plot-title\">", "</div>\n    <p"),
              "\n        <div class=\"plot-name\" title=\"" + title + "\">" + title +
                  "</div>\n        <div class=\"sample-count\">1000 samples available</div>\n    ");
    EXPECT_TRUE(contains(page, "h1, .plot-name {\n    min-width: 0;\n    overflow: hidden;\n    "
                               "overflow-wrap: anywhere;\n    display: -webkit-box;\n    "
                               "-webkit-box-orient: vertical;\n    -webkit-line-clamp: 2;\n}\n"));
    EXPECT_TRUE(contains(page, ".sample-count {\n    flex: none;\n    white-space: nowrap;\n}\n"));

    const std::string whole = "<title>" + escapeHTML(column + " (nT)") + "</title>";
    const std::string axis = between(page, "rotate(-90)\" text-anchor=\"middle\">", "</text>");
    ASSERT_TRUE(axis.starts_with(whole)) << axis;
    // What follows the title element is the visible, shortened axis title.
    const std::string shown = axis.substr(whole.size());
    EXPECT_TRUE(shown.starts_with("x_cde")) << shown;
    EXPECT_TRUE(shown.ends_with("\xE2\x80\xA6 (nT)")) << shown;
    // Within the plot's 298 units at half an em (6 units) a character, narrower than the
    // letters of any common face.
    const auto characters =
        std::count_if(shown.begin(), shown.end(), [](char c) { return (c & 0xC0) != 0x80; });
    EXPECT_LE(characters * 6, 298) << shown;

    const std::string heading = escapeHTML(file);
    EXPECT_TRUE(contains(page, "<h1 title=\"" + heading + "\">" + heading + "</h1>"));
    for (const std::string& name : {device, stream, column})
        EXPECT_TRUE(contains(page, "<td class=\"name\">" + escapeHTML(name) + "</td>")) << name;
    EXPECT_TRUE(contains(page, ".name {\n    overflow-wrap: anywhere;\n}\n"));
}

TEST(PreviewPage, GoldenPageOfTheRealisticLog) {
    ScratchDir dir;
    const std::string path = dir.write("realistic.vyr", makeRealisticLog().bytes);
    // Sets both file times to one instant so the Modified row matches the golden page.
    const timespec times[2] = {{1781432772, 0}, {1781432772, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    const std::string page = PreviewProvider::providePreview(path, pinnedFormat()).data;

    QFile golden(QStringLiteral(CORVANE_PREVIEW_TEST_DIR "/golden/realistic.html"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << "missing golden page";
    const QByteArray expected = golden.readAll();
    // On a mismatch the actual page is written to TMPDIR, or to /tmp when it is unset, so it can
    // be compared before the test fails.
    if (page != expected.toStdString()) {
        const char* tmp = std::getenv("TMPDIR");
        const std::string kept = std::string(tmp ? tmp : "/tmp") + "/realistic.actual.html";
        QFile actual(QString::fromStdString(kept));
        if (actual.open(QIODevice::WriteOnly | QIODevice::Truncate))
            actual.write(page.data(), qint64(page.size()));
        FAIL() << "page differs from the golden page; actual written to " << kept;
    }
}
