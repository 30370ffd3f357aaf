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

// The clearance between an axis line at x and the nearest stroke of a text placed in box.
double strokeClearance(const std::vector<std::pair<double, double>>& strokes, const QRectF& box,
                       double x) {
    double clearance = std::numeric_limits<double>::infinity();
    for (const auto& [left, right] : strokes) {
        const double a = box.left() + left, b = box.left() + right;
        clearance = std::min(clearance, x < a ? a - x : (x > b ? x - b : 0.0));
    }
    return clearance;
}

// A label that reaches across other axes (or, pulled in from the canvas's edge, its own),
// moved by less than a character so that those axes run through the gaps between its
// letters, not along a stroke that would hide them for the text's whole height. The nearest
// place that clears them all that `fits` accepts; the box unchanged when it crosses none.
template <typename Fits>
QRectF betweenStrokes(const TextFont& font, const QString& text, const QRectF& box,
                      const std::vector<double>& axisXs, std::size_t own, Fits fits) {
    // Right of its own axis, never nearer than 2 to it; one pulled in from the canvas's edge
    // over its own axis may move further in.
    const double leftmost = box.left() < axisXs[own] ? -std::numeric_limits<double>::infinity()
                                                     : std::min(box.left(), axisXs[own] + 2);
    constexpr double enough = 1.0; // half the line's width and some air
    const double reach = font.widths.advance(QStringLiteral("0"));
    const auto strokes = font.widths.strokeSpans(text);
    QRectF best = box;
    double bestClearance = -1;
    for (double step = 0; step <= reach; step += 0.25)
        for (const double shift : {step, -step}) {
            if (shift == 0 && step > 0)
                continue;
            const QRectF moved = box.translated(shift, 0);
            if (moved.left() < leftmost)
                continue;
            double clearance = std::numeric_limits<double>::infinity();
            for (const double x : axisXs)
                if (x > moved.left() && x < moved.right())
                    clearance = std::min(clearance, strokeClearance(strokes, moved, x));
            if (step == 0 && !std::isfinite(clearance))
                return box; // crosses no axis
            if (clearance > bestClearance && (step == 0 || fits(moved))) {
                if (clearance >= enough)
                    return moved;
                bestClearance = clearance;
                best = moved;
            }
        }
    return best;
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

} // namespace

std::vector<double> plotIndependentAxisXs(const PlotAxesLayer& layer) {
    const auto& axes = layer.descriptor.independentAxes;
    const double width = layer.canvasSize.width();
    const QRectF& plot = layer.plotRect;
    double available = width - plot.right();
    if (!(available >= 0))
        available = 0;
    if (axes.size() < 2 || available < 106 || layer.traceColors.empty())
        return {};
    double spacing = std::max(1.0, available - 98) / double(axes.size() - 1);
    spacing = std::clamp(spacing, 18.0, 34.0);
    std::vector<double> xs;
    for (std::size_t o = 0; o < axes.size(); ++o)
        xs.push_back(std::min(width - 36, plot.right() + 82 + double(o) * spacing));
    return xs;
}

double plotLabelRightInset(const PlotAxisDescriptor& d) {
    if (!d.hasData || d.yTicks.empty() || d.verticalAxisTitle.isEmpty())
        return 0;
    const TextFont digits(PlotStyle::bodyMonospacedDigitsFont());
    double widest = 0;
    for (const QString& text : plotTickTexts(d.yTicks, d.useLogY))
        widest = std::max(widest, digits.widths.advance(text));
    // The labels 8 right of the plot, 4 of air, a line of the title, 2 to the canvas's edge
    // (as plotAxisLabels places them), and a pixel for rounding.
    const double needed = 8 + widest + 4 + QFontMetricsF(PlotStyle::bodyFont()).height() + 2 + 1;
    if (needed <= plotUsualRightInset)
        return 0;
    return std::ceil(needed / 8) * 8;
}

std::vector<PlotAxisLabel> plotAxisLabels(const PlotAxesLayer& layer) {
    using Kind = PlotAxisLabel::Kind;
    const PlotAxisDescriptor& d = layer.descriptor;
    const QRectF& plot = layer.plotRect;
    const QRectF canvas(QPointF(0, 0), layer.canvasSize);
    const double width = canvas.width();
    const TextFont digits(PlotStyle::bodyMonospacedDigitsFont());
    const TextFont body(PlotStyle::bodyFont());
    const QColor secondary = PlotStyle::secondary(layer.scheme);
    std::vector<PlotAxisLabel> out;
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
    // canvas). It keeps clear of the canvas's top and bottom by more than the blank between
    // two words, so that the titles of panes stacked one above another never read as one
    // line; one longer than that is broken into lines side by side, as many as the room
    // right of the y labels holds, and only a title too long for those is cut with an
    // ellipsis.
    const std::vector<double> axisXs =
        d.independentAxes.size() >= 2 ? plotIndependentAxisXs(layer) : std::vector<double>{};
    {
        constexpr double endGap = 8;
        double labelsRight = -1;
        for (const PlotAxisLabel& label : out)
            if (label.kind == Kind::yTick)
                labelsRight = std::max(labelsRight, label.rect.right());
        const double leftLimit = std::max(plot.right(), labelsRight) + 4;
        const double rightLimit = axisXs.empty() ? width - 2 : axisXs.front() - 4;
        // In the body font where it fits whole; else a size or two smaller rather than cut (the
        // body font's, cut, when none holds it whole).
        struct Setting {
            int pixelSize;
            double lineHeight;
            PlotTitleLines title;
        };
        std::optional<Setting> chosen;
        for (const int size : {0, 12, 11, 10}) {
            QFont font = PlotStyle::bodyFont();
            if (size > 0)
                font.setPixelSize(size);
            const TextFont f(font);
            // Beside extra axes, one line: their texts, pulled in from the canvas's edge,
            // need the room right of it.
            const int maxLines =
                axisXs.empty() ? std::max(1, int((rightLimit - leftLimit) / f.height)) : 1;
            Setting setting{size, f.height,
                            plotVerticalTitleLines(d.verticalAxisTitle, f.widths,
                                                   canvas.height() - 2 * endGap, maxLines)};
            if (!chosen)
                chosen = setting;
            if (setting.title.whole) {
                chosen = setting;
                break;
            }
        }
        QFont titleFont = PlotStyle::bodyFont();
        if (chosen->pixelSize > 0)
            titleFont.setPixelSize(chosen->pixelSize);
        const TextFont f(titleFont);
        const std::vector<QString>& lines = chosen->title.lines;
        const double lineHeight = chosen->lineHeight;
        const double block = lineHeight * double(lines.size());
        const double cx = d.independentAxes.empty() ? std::min(width - 12, plot.right() + 70)
                                                    : std::min(width - 12, plot.right() + 64);
        double left = cx - block / 2;
        if (labelsRight + 4 > left || left + block > rightLimit)
            left = std::min(std::max(left, labelsRight + 4), rightLimit - block);
        // The first line rightmost: turned a quarter, a text's next line stands left of it.
        std::vector<QRectF> boxes;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const double h = f.widths.advance(lines[i]);
            const double top = std::clamp(plot.center().y() - h / 2, endGap,
                                          std::max(endGap, canvas.height() - endGap - h));
            boxes.emplace_back(left + block - lineHeight * double(i + 1), top, lineHeight, h);
        }
        const bool fits = std::all_of(lines.begin(), lines.end(),
                                      [](const QString& line) { return !line.isEmpty(); }) &&
                          std::all_of(boxes.begin(), boxes.end(),
                                      [&](const QRectF& box) { return isFree(box, 0); });
        if (fits)
            for (std::size_t i = 0; i < lines.size(); ++i) {
                add(Kind::verticalTitle, lines[i], boxes[i], secondary);
                out.back().pixelSize = chosen->pixelSize;
            }
    }

    // Independent axes: the upper bound near the top, the midpoint in the middle and the
    // lower bound near the bottom, staggered over three text lines so that neighbouring
    // axes' texts do not share a line. A text too wide for its line moves to the next free
    // line of its group; ends come before middles, and whatever no longer fits a short pane
    // is left out.
    if (!axisXs.empty()) {
        const double step = digits.height + 2; // a text line and a little air
        const double top = plot.top(), bottom = plot.bottom(), mid = plot.center().y();
        const auto& axes = d.independentAxes;
        const QColor canvasColor = PlotStyle::canvas(layer.scheme);
        constexpr int fallbackLines[] = {0, 1, 2, 3, 4, 5};
        constexpr int fallbackMiddleLines[] = {-1, 0, 1, -2, 2, -3, 3};
        // Places every axis' texts (lower bound, middle, upper bound; an empty one is left
        // out); false when one found no free line.
        auto placeAxes = [&](const std::vector<std::array<QString, 3>>& axisTexts) {
            bool whole = true;
            for (int group = 0; group < 3; ++group) {
                for (std::size_t o = 0; o < axes.size(); ++o) {
                    const QString& text = axisTexts[o][group == 0 ? 2 : group == 1 ? 0 : 1];
                    if (text.isEmpty())
                        continue;
                    const PlotIndependentAxisDescriptor& a = axes[o];
                    const QColor c =
                        layer.traceColors[std::size_t(a.index) % layer.traceColors.size()];
                    const int s = int(o % 3);
                    const QColor colour = group == 2 ? PlotStyle::withOpacity(c, 0.9) : c;
                    auto lineY = [&](int line) {
                        return group == 0   ? top + 8 + step * line
                               : group == 1 ? bottom - 8 - step * line
                                            : mid + step * line;
                    };
                    std::vector<int> lines{group == 2 ? s - 1 : s};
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
                        QRectF box =
                            textBox(digits, text, axisXs[o] + 4, lineY(line), Anchor::leading);
                        if (box.right() > width - 2) // pulled left rather than cut at the edge
                            box.moveRight(width - 2);
                        if (!isFree(box, 1))
                            continue;
                        box = betweenStrokes(digits, text, box, axisXs, o,
                                             [&](const QRectF& moved) { return isFree(moved, 1); });
                        add(Kind::independentAxis, text, box, colour, canvasColor);
                        placedText = true;
                        break;
                    }
                    whole = whole && placedText;
                }
            }
            return whole;
        };
        // Every text with the digits that tell all three apart where they all find room;
        // otherwise the narrower texts that leave out a middle reading as a bound.
        std::vector<std::array<QString, 3>> apart, lean;
        for (const PlotIndependentAxisDescriptor& a : axes) {
            apart.push_back(independentAxisTexts(a, true));
            lean.push_back(independentAxisTexts(a, false));
        }
        const std::size_t outMark = out.size(), placedMark = placed.size();
        if (!placeAxes(apart) && apart != lean) {
            out.resize(outMark);
            placed.resize(placedMark);
            placeAxes(lean);
        }
    }
    return out;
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
        const QString text = body.widths.elided(undrawnTraceText(trace), Qt::ElideMiddle, room);
        const QColor colour =
            layer.traceColors[std::size_t(trace.index) % layer.traceColors.size()];
        notes.push_back({PlotAxisLabel::Kind::undrawnTrace, text,
                         textBox(body, text, plot.left() + 8, y, Anchor::leading), colour,
                         PlotStyle::canvas(layer.scheme)});
        y -= body.height + 2;
    }
    return notes;
}

void drawPlotAxisLabels(QPainter& painter, const std::vector<PlotAxisLabel>& labels,
                        std::initializer_list<PlotAxisLabel::Kind> kinds, PlotLabelPass pass) {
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
        if (label.halo.isValid() && pass != PlotLabelPass::letters) {
            // The text drawn a pixel off in each of eight directions: a halo one pixel wide
            // that follows the glyphs, instead of a box that would cut whole lines.
            painter.setPen(label.halo);
            for (const QPointF offset : haloOffsets)
                painter.drawText(label.rect.translated(offset), flags, label.text);
        }
        if (pass == PlotLabelPass::halos)
            continue;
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
