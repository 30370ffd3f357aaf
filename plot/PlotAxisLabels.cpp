#include "plot/PlotAxisLabels.h"

#include "plot/NumericDisplayPolicy.h"
#include "plot/PlotGeometry.h"
#include "plot/PlotStyle.h"
#include "plot/PlotTextWidths.h"
#include "plot/PlotVerticalTitle.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace {

constexpr double leastPositive = std::numeric_limits<double>::denorm_min();

constexpr QPointF haloOffsets[] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                   {1, 0},   {-1, 1}, {0, 1},  {1, 1}};

enum class Anchor { leading, centre, trailing };

double transform(double v, bool log) {
    return log ? std::log10(v > leastPositive ? v : leastPositive) : v;
}

// Screen coordinate of a value of one axis interval.
double mapValue(double v, PlotRange range, bool log, double start, double length, bool upwards) {
    const double lo = transform(range.lower, log), hi = transform(range.upper, log);
    const double span = hi - lo > leastPositive ? hi - lo : leastPositive;
    const double f = (transform(v, log) - lo) / span;
    return upwards ? start - f * length : start + f * length;
}

struct TextFont {
    PlotTextWidths widths;
    double height;
    explicit TextFont(const QFont& font) : widths(font), height(QFontMetricsF(font).height()) {}
};

QRectF textBox(const TextFont& font, const QString& text, double x, double y, Anchor anchor) {
    const double w = font.widths.advance(text), h = font.height;
    const double left = anchor == Anchor::leading    ? x
                        : anchor == Anchor::trailing ? x - w
                                                     : x - w / 2;
    return {left, y - h / 2, w, h};
}

bool inside(const QRectF& box, const QRectF& canvas) {
    constexpr double slack = 0.5;
    return box.left() >= canvas.left() - slack && box.right() <= canvas.right() + slack &&
           box.top() >= canvas.top() - slack && box.bottom() <= canvas.bottom() + slack;
}

bool overlaps(const QRectF& a, const QRectF& b, double gap) {
    return a.adjusted(-gap / 2, -gap / 2, gap / 2, gap / 2)
        .intersects(b.adjusted(-gap / 2, -gap / 2, gap / 2, gap / 2));
}

// Every stride-th label, the smallest stride whose labels neither leave the canvas nor
// touch each other.
std::vector<std::size_t> thinned(const std::vector<QRectF>& boxes, const QRectF& canvas,
                                 double gap) {
    std::vector<std::size_t> kept;
    for (std::size_t stride = 1; stride <= boxes.size(); ++stride) {
        kept.clear();
        bool fits = true;
        for (std::size_t i = 0; i < boxes.size() && fits; i += stride) {
            fits = inside(boxes[i], canvas) &&
                   (kept.empty() || !overlaps(boxes[kept.back()], boxes[i], gap));
            kept.push_back(i);
        }
        if (fits)
            return kept;
    }
    return {};
}

// The texts of an extra axis' lower bound, middle and upper bound, with its units, read apart
// as ticks are: with `middleApart` all three get the digits that tell them apart; without,
// only the bounds do, and a middle that would read as a bound is left out (empty), for a pane
// too narrow for the wider texts. The same number twice on one axis would misread.
std::array<QString, 3> independentAxisTexts(const PlotIndependentAxisDescriptor& axis,
                                            bool middleApart) {
    const double span = axis.range.upper - axis.range.lower;
    double middle = axis.range.lower + span * 0.5;
    // Zero but for rounding (the middle of a range around zero) reads 0, as the ticks do.
    if (std::abs(middle) < std::abs(span) * 1e-6)
        middle = 0;
    const auto tick = [](double value, int digits) { return plotFormatTick(value, digits); };
    const int extra = NumericDisplayPolicy::distinctExtraDigits(
        middleApart ? std::vector<double>{axis.range.lower, middle, axis.range.upper}
                    : std::vector<double>{axis.range.lower, axis.range.upper},
        tick);
    std::array<QString, 3> texts{tick(axis.range.lower, extra), tick(middle, extra),
                                 tick(axis.range.upper, extra)};
    if (texts[1] == texts[0] || texts[1] == texts[2])
        texts[1].clear();
    if (!axis.units.isEmpty())
        for (QString& text : texts)
            if (!text.isEmpty())
                text += u' ' + axis.units;
    return texts;
}

// Right of the plot stand the y tick labels, the vertical title and, with independent axes,
// the extra axes with their texts: each axis in a column of its own, its texts just right of
// its line and ending before the next axis' line; where those columns do not fit, the axes
// close together with all their texts right of the last. Either way no text crosses an axis.
constexpr double tickLabelsGap = 8;     // plot to y tick labels
constexpr double titleGap = 4;          // either side of the title
constexpr double axisTextGap = 4;       // an axis line to its texts
constexpr double nextAxisGap = 7;       // texts to the next axis line, clear of its end ticks
constexpr double closeAxisSpacing = 10; // axes close together: their end ticks stay apart
constexpr double edgeGap = 2;           // the last text to the canvas' edge
constexpr double firstAxisOffset = 82;  // the first column's axis, at the least, right of the plot
constexpr int maxTitleLines = 4;

// The vertical title broken into lines of this font, as few as fit the canvas' height (up to
// the lines `width` holds, at most four), and the pixel size it was set in.
struct TitleSetting {
    int pixelSize = 0; // 0: the body font's own
    double lineHeight = 0;
    PlotTitleLines title;
    double width() const { return lineHeight * double(title.lines.size()); }
};

QFont titleFont(int pixelSize) {
    QFont font = PlotStyle::bodyFont();
    if (pixelSize > 0)
        font.setPixelSize(pixelSize);
    return font;
}

// In the body font where it fits whole; else a size or two smaller rather than cut (the body
// font's, cut, when none holds it whole). It keeps clear of the canvas's top and bottom by more
// than the blank between two words, so that the titles of panes stacked one above another never
// read as one line.
constexpr double titleEndGap = 8;
TitleSetting chooseTitle(const QString& title, double canvasHeight, double width) {
    std::optional<TitleSetting> chosen;
    for (const int size : {0, 12, 11, 10}) {
        const TextFont f(titleFont(size));
        const int maxLines = std::clamp(int(width / f.height), 1, maxTitleLines);
        TitleSetting setting{size, f.height,
                             plotVerticalTitleLines(title, f.widths,
                                                    canvasHeight - 2 * titleEndGap, maxLines)};
        if (!chosen)
            chosen = setting;
        if (setting.title.whole)
            return setting;
    }
    return *chosen;
}

// The texts of every extra axis (lower bound, middle, upper bound), in the two forms tried.
struct AxisTexts {
    std::vector<std::array<QString, 3>> apart, lean;
};

AxisTexts axisTextsOf(const std::vector<PlotIndependentAxisDescriptor>& axes) {
    AxisTexts texts;
    for (const PlotIndependentAxisDescriptor& a : axes) {
        texts.apart.push_back(independentAxisTexts(a, true));
        texts.lean.push_back(independentAxisTexts(a, false));
    }
    return texts;
}

double widestText(const TextFont& digits, const std::array<QString, 3>& texts) {
    double widest = 0;
    for (const QString& text : texts)
        widest = std::max(widest, digits.widths.advance(text));
    return widest;
}

// Where the extra axes stand and where their texts begin, with the texts they carry; `end` is
// the right edge of the rightmost text.
struct AxesPlace {
    std::vector<double> xs;
    std::vector<double> textXs;
    const std::vector<std::array<QString, 3>>* texts = nullptr;
    bool close = false; // all texts right of the last axis, a line of each group per axis
    double end = 0;
};

// Every axis in a column as wide as its widest text, from `first` on.
AxesPlace axisColumns(const TextFont& digits, const std::vector<std::array<QString, 3>>& texts,
                      double first) {
    AxesPlace place{{}, {}, &texts, false, first};
    double x = first;
    for (const std::array<QString, 3>& axis : texts) {
        place.xs.push_back(x);
        place.textXs.push_back(x + axisTextGap);
        place.end = x + axisTextGap + widestText(digits, axis);
        x = place.end + nextAxisGap;
    }
    return place;
}

// The first `count` axes close together from `first` on, their texts right of the last.
AxesPlace closeAxes(const TextFont& digits, const std::vector<std::array<QString, 3>>& texts,
                    std::size_t count, double first) {
    AxesPlace place{{}, {}, &texts, true, first};
    const double textX = first + closeAxisSpacing * double(count - 1) + axisTextGap;
    for (std::size_t o = 0; o < count; ++o) {
        place.xs.push_back(first + closeAxisSpacing * double(o));
        place.textXs.push_back(textX);
        place.end = std::max(place.end, textX + widestText(digits, texts[o]));
    }
    return place;
}

// How the extra axes stand right of the title: in columns where their texts end at
// `columnsLimit` at the most, with texts that tell all three values apart or else the narrower
// ones; otherwise close together, their texts ending at `closeLimit` at the most, with all of
// them or, where even that does not fit, as many as fit in series order (`most` at the most).
// None where fewer than two fit.
std::optional<AxesPlace> chooseAxes(const TextFont& digits, const AxisTexts& texts,
                                    double plotRight, double titleRight, double columnsLimit,
                                    double closeLimit,
                                    std::size_t most = std::numeric_limits<std::size_t>::max()) {
    const std::size_t all = texts.apart.size();
    if (most >= all)
        for (const auto* form : {&texts.apart, &texts.lean}) {
            AxesPlace columns = axisColumns(
                digits, *form, std::max(plotRight + firstAxisOffset, titleRight + titleGap));
            if (columns.end <= columnsLimit)
                return columns;
        }
    for (std::size_t count = std::min(all, most); count >= 2; --count)
        for (const auto* form : {&texts.apart, &texts.lean}) {
            if (count < all && form == &texts.apart)
                continue; // fewer axes only once the narrower texts cannot hold them all
            AxesPlace close = closeAxes(digits, *form, count, titleRight + titleGap);
            if (close.end <= closeLimit)
                return close;
        }
    return std::nullopt;
}

} // namespace

double plotLabelRightInset(const PlotAxisDescriptor& d, QSizeF canvasSize) {
    if (!d.hasData || d.yTicks.empty() || d.verticalAxisTitle.isEmpty())
        return 0;
    const TextFont digits(PlotStyle::bodyMonospacedDigitsFont());
    double widest = 0;
    for (const QString& text : plotTickTexts(d.yTicks, d.useLogY))
        widest = std::max(widest, digits.widths.advance(text));
    // As plotAxisPlacement places them, with all the room the title may take, and a pixel for
    // rounding; the extra axes in the form that fits the most room the plot gives, and no room
    // for them where none fits.
    const double ticksRight = tickLabelsGap + widest;
    const TitleSetting title = chooseTitle(d.verticalAxisTitle, canvasSize.height(),
                                           maxTitleLines * QFontMetricsF(titleFont(0)).height());
    const double titleRight = ticksRight + titleGap + title.width();
    double needed = titleRight + edgeGap + 1;
    if (d.independentAxes.size() >= 2) {
        // Columns where they fit the room extra axes are given; else close together, in the
        // most room the plot gives.
        const double w = canvasSize.width();
        const std::optional<AxesPlace> axes =
            chooseAxes(digits, axisTextsOf(d.independentAxes), 0, titleRight,
                       std::max(plotExtraAxesRoom(w), plotUsualRightInset) - edgeGap - 1,
                       plotMaxLabelRightInset(w) - edgeGap - 1);
        if (axes)
            needed = std::max(needed, axes->end + edgeGap + 1);
    }
    if (needed <= plotUsualRightInset)
        return 0;
    return std::ceil(needed / 8) * 8;
}

std::vector<PlotAxisLabel> plotAxisLabels(const PlotAxesLayer& layer) {
    return plotAxisPlacement(layer).labels;
}

std::vector<double> plotIndependentAxisXs(const PlotAxesLayer& layer) {
    return plotAxisPlacement(layer).axisXs;
}

PlotAxisPlacement plotAxisPlacement(const PlotAxesLayer& layer) {
    using Kind = PlotAxisLabel::Kind;
    const PlotAxisDescriptor& d = layer.descriptor;
    const QRectF& plot = layer.plotRect;
    const QRectF canvas(QPointF(0, 0), layer.canvasSize);
    const double width = canvas.width();
    const TextFont digits(PlotStyle::bodyMonospacedDigitsFont());
    const TextFont body(PlotStyle::bodyFont());
    const QColor secondary = PlotStyle::secondary(layer.scheme);
    PlotAxisPlacement placement;
    std::vector<PlotAxisLabel>& out = placement.labels;
    std::vector<QRectF> placed;
    auto add = [&](Kind kind, const QString& text, const QRectF& box, const QColor& color,
                   const QColor& halo = QColor()) {
        out.push_back({kind, text, box, color, halo});
        placed.push_back(box);
    };
    auto isFree = [&](const QRectF& box, double gap) {
        return inside(box, canvas) && std::none_of(placed.begin(), placed.end(),
                                                   [&](auto& p) { return overlaps(p, box, gap); });
    };

    // X tick labels under the plot, centred on their ticks; one that would reach past the
    // frame (a tick at or near either end) is pulled inside it. Left where it is, a label
    // near the edge would leave the canvas, and the thinning below would then find no
    // stride that keeps the first label, dropping every number of the axis.
    if (d.showsXAxisLabels) {
        const double left = plot.left() + 3, right = plot.right() - 3;
        const std::vector<QString> tickTexts = plotTickTexts(d.xTicks, d.useLogX);
        std::vector<QRectF> boxes;
        std::vector<QString> texts;
        for (std::size_t t = 0; t < d.xTicks.size(); ++t) {
            const double x =
                mapValue(d.xTicks[t], d.xRange, d.useLogX, plot.left(), plot.width(), false);
            if (!std::isfinite(x))
                continue;
            texts.push_back(tickTexts[t]);
            QRectF box = textBox(digits, texts.back(), x, plot.bottom() + 14, Anchor::centre);
            if (box.left() < left)
                box.moveLeft(left);
            else if (box.right() > right)
                box.moveRight(right);
            boxes.push_back(box);
        }
        for (std::size_t i : thinned(boxes, canvas, 8))
            add(Kind::xTick, texts[i], boxes[i], secondary);
    }

    // Y tick labels right of the plot, each at its tick's height: one that would be cut at
    // the canvas's top or bottom edge is left out, since a label moved off its tick misreads.
    {
        const bool roomRight = plot.right() + 8 < width - 8;
        const double x = roomRight ? plot.right() + 8 : width - 4;
        const std::vector<QString> tickTexts = plotTickTexts(d.yTicks, d.useLogY);
        std::vector<QRectF> boxes;
        std::vector<QString> texts;
        for (std::size_t t = 0; t < d.yTicks.size(); ++t) {
            const double y =
                mapValue(d.yTicks[t], d.yRange, d.useLogY, plot.bottom(), plot.height(), true);
            if (!std::isfinite(y))
                continue;
            const QString& text = tickTexts[t];
            const QRectF box =
                textBox(digits, text, x, y, roomRight ? Anchor::leading : Anchor::trailing);
            if (!inside(box, canvas))
                continue;
            texts.push_back(text);
            boxes.push_back(box);
        }
        for (std::size_t i : thinned(boxes, canvas, 5)) // some air, or they read as one column
            add(Kind::yTick, texts[i], boxes[i], secondary);
    }

    // X axis title, on the recording-offset line when that is reserved; it gives way to the
    // offset text (drawn with every frame, trailing at the plot's right edge).
    if (d.showsXAxisLabels && d.reservesRecordingOffset && layer.recordingOffsetWidth > 0) {
        const double w = layer.recordingOffsetWidth, h = body.height;
        placed.emplace_back(plot.right() - w, plot.bottom() + 41 - h / 2, w, h);
    }
    if (d.showsXAxisLabels) {
        const QString title = d.mode == PlotMode::fft
                                  ? QCoreApplication::translate("PlotCanvas", "frequency (Hz)")
                                  : QCoreApplication::translate("PlotCanvas", "Time (s)");
        const double y = plot.bottom() + (d.reservesRecordingOffset ? 41 : 32);
        const QRectF box = textBox(body, title, plot.center().x(), y, Anchor::centre);
        if (isFree(box, 2))
            add(Kind::xTitle, title, box, secondary);
    }

    // Vertical title, turned a quarter, centred on the plot's middle; moved right of the
    // widest y label when that label reaches it. Nothing else stands in its column, so a
    // title longer than the plot is high reaches into the x-axis band (kept inside the
    // canvas). One longer than the canvas is high is broken into lines side by side, as many
    // as the room right of the y labels holds (up to four), or set smaller; only a title too
    // long for those is cut with an ellipsis. Extra axes stand right of it.
    double labelsRight = -1;
    for (const PlotAxisLabel& label : out)
        if (label.kind == Kind::yTick)
            labelsRight = std::max(labelsRight, label.rect.right());
    double titleRight = std::max(plot.right(), labelsRight);
    {
        const double leftLimit = std::max(plot.right(), labelsRight) + titleGap;
        const double rightLimit = width - edgeGap;
        const TitleSetting chosen =
            chooseTitle(d.verticalAxisTitle, canvas.height(), rightLimit - leftLimit);
        const TextFont f(titleFont(chosen.pixelSize));
        const std::vector<QString>& lines = chosen.title.lines;
        const double lineHeight = chosen.lineHeight;
        const double block = chosen.width();
        // Beside extra axes, next to the y labels, leaving the axes all the room right of it.
        const double cx = d.independentAxes.empty() ? std::min(width - 12, plot.right() + 70)
                                                    : leftLimit + block / 2;
        double left = cx - block / 2;
        if (leftLimit > left || left + block > rightLimit)
            left = std::min(std::max(left, leftLimit), rightLimit - block);
        // The first line rightmost: turned a quarter, a text's next line stands left of it.
        std::vector<QRectF> boxes;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const double h = f.widths.advance(lines[i]);
            const double top = std::clamp(plot.center().y() - h / 2, titleEndGap,
                                          std::max(titleEndGap, canvas.height() - titleEndGap - h));
            boxes.emplace_back(left + block - lineHeight * double(i + 1), top, lineHeight, h);
        }
        const bool fits = std::all_of(lines.begin(), lines.end(),
                                      [](const QString& line) { return !line.isEmpty(); }) &&
                          std::all_of(boxes.begin(), boxes.end(),
                                      [&](const QRectF& box) { return isFree(box, 0); });
        if (fits) {
            for (std::size_t i = 0; i < lines.size(); ++i) {
                add(Kind::verticalTitle, lines[i], boxes[i], secondary);
                out.back().pixelSize = chosen.pixelSize;
                if (!chosen.title.whole)
                    out.back().wholeText = d.verticalAxisTitle;
            }
            titleRight = std::max(titleRight, left + block);
        }
    }

    // Independent axes right of the title: the upper bound near the top, the midpoint in the
    // middle and the lower bound near the bottom; in columns staggered over three text lines,
    // close together on a line per axis in series order. A text that finds no room on its line
    // moves to the next free line of its group; ends come before middles, and whatever no
    // longer fits a short pane is left out.
    const AxisTexts texts = d.independentAxes.size() >= 2 && !layer.traceColors.empty()
                                ? axisTextsOf(d.independentAxes)
                                : AxisTexts{};
    // An axis a short pane leaves without a single text cannot be read: one axis fewer then.
    const std::size_t beforeAxes = out.size(), placedBeforeAxes = placed.size();
    for (std::size_t most = texts.apart.size(); most >= 2; --most) {
        out.resize(beforeAxes);
        placed.resize(placedBeforeAxes);
        const std::optional<AxesPlace> chosen =
            chooseAxes(digits, texts, plot.right(), titleRight, width - edgeGap,
                       width - edgeGap, most);
        if (!chosen) {
            placement.axisXs.clear();
            break;
        }
        placement.axisXs = chosen->xs;
        const std::vector<double>& axisXs = chosen->xs;
        const std::size_t count = axisXs.size();
        const double step = digits.height + 2; // a text line and a little air
        const double top = plot.top(), bottom = plot.bottom(), mid = plot.center().y();
        // Close together, the lines the lower bounds have: below the middle and clear of the
        // upper bounds' lines, one per axis at the most.
        int linesAbove = 0, linesBelow = 0;
        while (linesAbove < int(count) && top + 8 + step * linesAbove < mid)
            ++linesAbove;
        const double upperEnd = top + 8 + step * (linesAbove - 1) + digits.height / 2;
        while (linesBelow < int(count) && bottom - 8 - step * linesBelow > mid &&
               bottom - 8 - step * linesBelow - digits.height / 2 >= upperEnd + 1)
            ++linesBelow;
        const auto& axes = d.independentAxes;
        const QColor canvasColor = PlotStyle::canvas(layer.scheme);
        constexpr int fallbackLines[] = {0, 1, 2, 3, 4, 5};
        constexpr int fallbackMiddleLines[] = {-1, 0, 1, -2, 2, -3, 3};
        // Places every axis' texts (lower bound, middle, upper bound; an empty one is left
        // out); false when one found no free line.
        std::vector<bool> hasText;
        auto placeAxes = [&](const std::vector<std::array<QString, 3>>& axisTexts) {
            hasText.assign(axisXs.size(), false);
            bool whole = true;
            for (int group = 0; group < 3; ++group) {
                for (std::size_t o = 0; o < axisXs.size(); ++o) {
                    const QString& text = axisTexts[o][group == 0 ? 2 : group == 1 ? 0 : 1];
                    if (text.isEmpty())
                        continue;
                    const PlotIndependentAxisDescriptor& a = axes[o];
                    const QColor c =
                        layer.traceColors[std::size_t(a.index) % layer.traceColors.size()];
                    // A line of its own per axis where the texts share one x, in series order
                    // from the top down; the lower bounds end on the bottom line, as many as
                    // the lower half holds.
                    const int s = chosen->close ? (group == 0   ? int(o)
                                                   : group == 1 ? linesBelow - 1 - int(o)
                                                                : int(o) - int(count / 2) + 1)
                                                : int(o % 3);
                    const QColor colour = group == 2 ? PlotStyle::withOpacity(c, 0.9) : c;
                    auto lineY = [&](int line) {
                        return group == 0   ? top + 8 + step * line
                               : group == 1 ? bottom - 8 - step * line
                                            : mid + step * line;
                    };
                    std::vector<int> lines;
                    if (group == 2 || s >= 0)
                        lines.push_back(group == 2 ? s - 1 : s);
                    if (group == 2)
                        lines.insert(lines.end(), std::begin(fallbackMiddleLines),
                                     std::end(fallbackMiddleLines));
                    else
                        lines.insert(lines.end(), std::begin(fallbackLines),
                                     std::end(fallbackLines));
                    // Upper bounds stay above the middle, lower bounds below it, middles near
                    // it.
                    auto inItsBand = [&](double y) {
                        return group == 0   ? y < mid
                               : group == 1 ? y > mid
                                            : std::abs(y - mid) <= (bottom - top) / 4;
                    };
                    bool placedText = false;
                    for (const int line : lines) {
                        if (!inItsBand(lineY(line)))
                            continue;
                        const QRectF box =
                            textBox(digits, text, chosen->textXs[o], lineY(line), Anchor::leading);
                        if (!isFree(box, 1))
                            continue;
                        add(Kind::independentAxis, text, box, colour, canvasColor);
                        placedText = hasText[o] = true;
                        break;
                    }
                    whole = whole && placedText;
                }
            }
            return whole;
        };
        // The texts the axes were placed for; where those do not all find room, the narrower
        // ones (their place holds them too), which leave out a middle reading as a bound.
        const std::size_t outMark = out.size(), placedMark = placed.size();
        if (!placeAxes(*chosen->texts) && chosen->texts != &texts.lean &&
            texts.apart != texts.lean) {
            out.resize(outMark);
            placed.resize(placedMark);
            placeAxes(texts.lean);
        }
        if (count <= 2 || std::all_of(hasText.begin(), hasText.end(), [](bool b) { return b; }))
            break;
        most = count; // the next try: one fewer than were placed
    }
    return placement;
}

std::vector<PlotAxisLabel> plotUndrawnTraceNotes(const PlotAxesLayer& layer) {
    std::vector<PlotAxisLabel> notes;
    const PlotAxisDescriptor& d = layer.descriptor;
    if (!d.hasData || layer.traceColors.empty())
        return notes;
    const TextFont body(PlotStyle::bodyFont());
    const QRectF& plot = layer.plotRect;
    const double room = std::max(0.0, plot.width() - 16);
    double y = plot.bottom() - 8 - body.height / 2;
    for (const PlotUndrawnTrace& trace : d.undrawnTraces) {
        if (y - body.height / 2 < plot.top())
            break; // a pane too short for more
        const QString whole = undrawnTraceText(trace);
        const QString text = body.widths.elided(whole, Qt::ElideMiddle, room);
        const QColor colour =
            layer.traceColors[std::size_t(trace.index) % layer.traceColors.size()];
        notes.push_back({PlotAxisLabel::Kind::undrawnTrace, text,
                         textBox(body, text, plot.left() + 8, y, Anchor::leading), colour,
                         PlotStyle::canvas(layer.scheme)});
        if (text != whole)
            notes.back().wholeText = whole;
        y -= body.height + 2;
    }
    return notes;
}

void drawPlotAxisLabels(QPainter& painter, const std::vector<PlotAxisLabel>& labels,
                        std::initializer_list<PlotAxisLabel::Kind> kinds) {
    using Kind = PlotAxisLabel::Kind;
    painter.save();
    for (const PlotAxisLabel& label : labels) {
        if (std::find(kinds.begin(), kinds.end(), label.kind) == kinds.end())
            continue;
        const bool title = label.kind == Kind::xTitle || label.kind == Kind::verticalTitle ||
                           label.kind == Kind::undrawnTrace;
        QFont font = title ? PlotStyle::bodyFont() : PlotStyle::bodyMonospacedDigitsFont();
        if (label.pixelSize > 0)
            font.setPixelSize(label.pixelSize);
        painter.setFont(font);
        constexpr int flags = Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip;
        if (label.halo.isValid()) {
            // The text drawn a pixel off in each of eight directions: a halo one pixel wide
            // that follows the glyphs, instead of a box that would cut whole lines.
            painter.setPen(label.halo);
            for (const QPointF offset : haloOffsets)
                painter.drawText(label.rect.translated(offset), flags, label.text);
        }
        painter.setPen(label.color);
        if (label.kind == Kind::verticalTitle) {
            // Reads top to bottom.
            painter.save();
            painter.translate(label.rect.center());
            painter.rotate(90);
            const QRectF box(-label.rect.height() / 2, -label.rect.width() / 2, label.rect.height(),
                             label.rect.width());
            painter.drawText(box, flags, label.text);
            painter.restore();
        } else {
            painter.drawText(label.rect, flags, label.text);
        }
    }
    painter.restore();
}
