/*
 * Lays out the tick marks and labels of a value slider and converts between values and x
 * positions. sliderTicks picks a segment count from the track width and rounds the span per
 * segment up to a 1-2-5 step, or to a whole number of value steps when one is given. It then
 * gathers major values (the ends, zero and multiples of the step) and the finest minor subdivision
 * that keeps a minimum pixel gap, drops minors that sit on majors, and attaches the labels chosen
 * by labels() and thinned by keepTextsApart. SliderTrackMetrics supplies the positions and text
 * spans those passes measure, and snappedValue inverts x. The 8-point inset in x, trackWidth and
 * snappedValue must stay the same in all three.
 */
#include "settings/SliderTicks.h"

#include "plot/NumericDisplayPolicy.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

bool positiveFinite(double v) {
    return std::isfinite(v) && v > 0;
}

// std::clamp would pass a NaN straight through, so NaN is mapped to 0 first.
double clampUnit(double f) {
    if (std::isnan(f))
        return 0;
    return std::clamp(f, 0.0, 1.0);
}

// std::round sends halves away from zero: 2.5 gives 3 and -2.5 gives -3.
double roundHalfAway(double v) {
    return std::round(v);
}

// Multiples of step from ceil(lower / step) * step up to upper + e, kept from lower - e.
std::vector<double> multiples(double lower, double upper, double step, int limit) {
    std::vector<double> out;
    if (!positiveFinite(step))
        return out;
    // The tolerance grows with the step, so a value a rounding error past upper still counts: with
    // step 0.1, 3 * 0.1 is 0.30000000000000004 and is kept for upper 0.3.
    const double e = 0.000001 * step;
    // This is the first multiple at or above lower: lower -0.25 with step 0.1 gives ceil(-2.5) =
    // -2, so the first value is -0.2.
    const double first = std::ceil(lower / step) * step;
    if (!std::isfinite(first))
        return out;
    // limit caps the count, so a step that is tiny against the range cannot make a huge list.
    for (int i = 0; i < limit; ++i) {
        double value = first + double(i) * step;
        if (!(value <= upper + e))
            break;
        if (value >= lower - e) {
            // A sum such as -0.3 + 3 * 0.1 leaves about 5.5e-17 instead of 0, so near-zero results
            // become exactly 0.
            if (std::fabs(value) < 1e-12)
                value = 0.0;
            out.push_back(value);
        }
    }
    return out;
}

// A usable value step: present, finite and above 0.
std::optional<double> usableStep(std::optional<double> valueStep) {
    if (valueStep && positiveFinite(*valueStep))
        return valueStep;
    return std::nullopt;
}

// Whether step is a whole number of value steps.
bool isWholeMultiple(double step, double valueStep) {
    const double count = step / valueStep;
    // count must be at least 1, so a step below the value step fails. With valueStep 1, a step of
    // 0.5 fails and a step of 2 passes. The tolerance scales with count.
    return count >= 1 - 1e-9 && std::fabs(count - std::round(count)) <= 1e-9 * count;
}

} // namespace

// The track is inset 8 points at each end and is never narrower than 1, so divisions by it stay
// finite. A width of 116 gives 100.
double SliderTrackMetrics::trackWidth() const {
    return std::max(width - 16.0, 1.0);
}

// Example: width 116, range 0 to 10, value 2.5 gives 8 + 100 * 0.25 = 33. Minus infinity and NaN
// both get fraction 0.
double SliderTrackMetrics::x(double value, double lower, double upper) const {
    const double span = upper - lower;
    if (!positiveFinite(span))
        return 8;
    double fraction = 0;
    if (value == std::numeric_limits<double>::infinity())
        fraction = 1;
    else if (std::isfinite(value))
        fraction = clampUnit((value - lower) / span);
    return 8 + trackWidth() * fraction;
}

SliderTrackMetrics::LabelAlignment SliderTrackMetrics::labelAlignment(double value, double lower,
                                                                      double upper) const {
    if (!positiveFinite(upper - lower))
        return LabelAlignment::leading;
    const double px = x(value, lower, upper);
    // A tick within half a point of either end of the track counts as that end.
    if (px <= 8.5)
        return LabelAlignment::leading;
    if (px >= 8 + trackWidth() - 0.5)
        return LabelAlignment::trailing;
    return LabelAlignment::center;
}

double SliderTrackMetrics::labelFrameX(double value, double lower, double upper) const {
    const double px = x(value, lower, upper);
    switch (labelAlignment(value, lower, upper)) {
    case LabelAlignment::leading:
        // The frame is 48 wide and its centre is returned. Leading puts the frame's left edge on
        // the tick and trailing puts its right edge there. Both are capped so the frame stays
        // inside the area.
        return std::min(px + 24, width - 24);
    case LabelAlignment::trailing:
        return std::max(px - 24, 24.0);
    case LabelAlignment::center:
        break;
    }
    // The outer max keeps the clamp bounds ordered when the area is narrower than 48.
    return std::clamp(px, 24.0, std::max(24.0, width - 24));
}

std::pair<double, double> SliderTrackMetrics::labelTextSpan(double value, double lower,
                                                            double upper, double textWidth) const {
    // The frame is 48 wide, or as wide as a longer text: an end's text then runs from its tick
    // inward, another's stays centred under its tick, inside the area either way.
    const double frame = std::max(48.0, textWidth);
    const double px = x(value, lower, upper);
    double left = 0;
    switch (labelAlignment(value, lower, upper)) {
    case LabelAlignment::leading:
        left = std::min(px, width - frame);
        break;
    case LabelAlignment::trailing:
        // The frame's right edge is on the tick, and the text is aligned to that edge: px 108,
        // frame 48 and text 30 give left 60 + 48 - 30 = 78 and right 108.
        left = std::max(px - frame, 0.0) + frame - textWidth;
        break;
    case LabelAlignment::center:
        left = std::clamp(px, frame / 2, std::max(frame / 2, width - frame / 2)) - textWidth / 2;
        break;
    }
    return {left, left + textWidth};
}

QString SliderTickMark::id() const {
    std::array<char, 64> buffer{};
    // std::to_chars with no format writes the shortest text that reads back as the same double. 64
    // characters hold any such text.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    QString text = QString::fromLatin1(buffer.data(), int(result.ptr - buffer.data()));
    // The shortest text of a whole number reads "5"; written as a decimal it is "5.0".
    if (std::isfinite(value) && !text.contains(QLatin1Char('.')) &&
        !text.contains(QLatin1Char('e')))
        text += QLatin1String(".0");
    // Non-finite values such as "inf" skip the ".0" suffix and only get the kind prefix.
    return QLatin1String(kind == Kind::major ? "major-" : "minor-") + text;
}

size_t qHash(const SliderTickMark& tick, size_t seed) {
    // -0.0 == 0.0 in operator==, so both map to +0.0 here to keep equal ticks hashing equally.
    const double value = tick.value == 0 ? 0.0 : tick.value;
    // Label presence is hashed apart from its text, matching optional's ==, where no label differs
    // from an empty one.
    return qHashMulti(seed, value, tick.label.has_value(), tick.label.value_or(QString()),
                      int(tick.kind));
}

namespace SliderTicks {

namespace {

// An end's label stands beside its tick rather than centred under it, and a text may be wider
// than the gap kept between ticks, so the gap does not keep texts clear of each other: where
// two texts would come closer than this, one gives way: never an end's, else the later one.
constexpr double minimumTextGap = 4;

void keepTextsApart(std::vector<std::pair<double, QString>>& labelled,
                    const std::vector<double>& majors, const SliderTrackMetrics& metrics,
                    double lower, double upper, const TextWidth& textWidth) {
    // With fewer than two labels there is no pair that could touch.
    if (labelled.size() < 2)
        return;
    // Exact comparison works because labelled values are copied from majors.
    const auto isEnd = [&](double value) {
        return value == majors.front() || value == majors.back();
    };
    // Touching is measured between the drawn text spans, not the ticks, because end labels sit
    // beside their ticks.
    const auto touch = [&](const std::pair<double, QString>& left,
                           const std::pair<double, QString>& right) {
        const double leftEnd =
            metrics.labelTextSpan(left.first, lower, upper, textWidth(left.second)).second;
        const double rightStart =
            metrics.labelTextSpan(right.first, lower, upper, textWidth(right.second)).first;
        return rightStart - leftEnd < minimumTextGap;
    };
    // The first label is always the lower end's.
    std::vector<std::pair<double, QString>> kept = {labelled.front()};
    for (std::size_t i = 1; i < labelled.size(); ++i) {
        const auto& next = labelled[i];
        if (isEnd(next.first)) {
            // An end label removes the non-end labels before it that it touches. It never removes
            // the first kept label, so two end labels both survive.
            while (kept.size() > 1 && !isEnd(kept.back().first) && touch(kept.back(), next))
                kept.pop_back();
            kept.push_back(next);
        } else if (!touch(kept.back(), next)) {
            kept.push_back(next);
        }
    }
    labelled = std::move(kept);
}

} // namespace

// Example: width 300 gives 300 / 74 = 4.05, so 4 segments. Width 1000 gives 1000 / 52 = 19.2, so
// 19. Narrow tracks round to 0 and become 1. The result is at most 36.
int targetMajorSegmentCount(double trackWidth) {
    const double divisor = trackWidth < 360 ? 74 : (trackWidth < 720 ? 62 : 52);
    const double n = roundHalfAway(trackWidth / divisor);
    // The negated test also turns a NaN width into 1.
    if (!(n >= 1))
        return 1;
    return int(std::min(n, 36.0));
}

// This returns the smallest of 1, 2, 5 or 10 times a power of ten that is at least span /
// segments. Span 37 in 4 gives raw 9.25 and step 10. Span 3 in 4 gives raw 0.75, magnitude 0.1, r
// 7.5 and step 1.
double majorStep(double span, int segmentCount) {
    const double raw = span / double(segmentCount);
    if (!positiveFinite(raw))
        return 1;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double r = raw / magnitude;
    const double factor = r <= 1 ? 1 : (r <= 2 ? 2 : (r <= 5 ? 5 : 10));
    return magnitude * factor;
}

// Each value is kept only if none already kept lies within t. Because the list is sorted, the
// lowest of a near-equal group survives. The 1e-12 floor still merges rounding twins when the
// tolerance is 0.
std::vector<double> uniqueSorted(std::vector<double> values, double tolerance) {
    const double t = std::max(tolerance, 1e-12);
    std::erase_if(values, [](double v) { return !std::isfinite(v); });
    std::sort(values.begin(), values.end());
    std::vector<double> kept;
    for (double v : values) {
        const bool near =
            std::any_of(kept.begin(), kept.end(), [&](double k) { return std::fabs(k - v) <= t; });
        if (!near)
            kept.push_back(v);
    }
    return kept;
}

std::vector<double> majorTickValues(double lower, double upper, double step,
                                    std::optional<double> valueStep) {
    std::vector<double> values;
    if (const auto unit = usableStep(valueStep)) {
        // The ends the slider can take: a bound between two values carries no tick.
        const double e = 0.000001 * *unit;
        // Example: range 0.5 to 9.7 with value step 1 gives the ends 1 and 9.
        for (double end :
             {std::ceil((lower - e) / *unit) * *unit, std::floor((upper + e) / *unit) * *unit})
            if (end >= lower - e && end <= upper + e)
                values.push_back(std::fabs(end) < 1e-12 ? 0.0 : end);
    } else {
        // Without a value step, the bounds themselves are the ends.
        values = {lower, upper};
    }
    // Zero gets a major whenever the range strictly straddles it, even when it is not a multiple
    // of the step.
    if (lower < 0 && upper > 0)
        values.push_back(0);
    const auto found = multiples(lower, upper, step, 1000);
    values.insert(values.end(), found.begin(), found.end());
    // Merging within a millionth of a step keeps an end that equals a multiple from appearing
    // twice.
    return uniqueSorted(std::move(values), 0.000001 * step);
}

std::vector<double> minorTickValues(double lower, double upper, double majorStep, double trackWidth,
                                    std::optional<double> valueStep) {
    const double span = upper - lower;
    const double minimumGap = trackWidth < 360 ? 8 : (trackWidth < 720 ? 7 : 5);
    const auto unit = usableStep(valueStep);
    // The finest subdivision that is wide enough wins. Example: major step 10, span 100 and track
    // 300 give a gap of 8. Steps 1, 2 and 2.5 are 3, 6 and 7.5 pixels apart, so halves at 15
    // pixels are used.
    for (double divisor : {10.0, 5.0, 4.0, 2.0}) {
        const double minorStep = majorStep / divisor;
        if (unit && !isWholeMultiple(minorStep, *unit))
            continue;
        if ((minorStep / span) * trackWidth >= minimumGap)
            return uniqueSorted(multiples(lower, upper, minorStep, 4000), 0.000001 * minorStep);
    }
    // When no subdivision keeps the gap, there are no minor ticks.
    return {};
}

std::vector<std::pair<double, QString>> labels(const std::vector<double>& majors, double lower,
                                               double upper, double trackWidth,
                                               const LabelFormatter& formatter,
                                               const TextWidth& textWidth) {
    const double gap = trackWidth < 360 ? 56 : (trackWidth < 720 ? 50 : 44);
    // Adding back the 16-point inset makes metrics.trackWidth() equal the given trackWidth.
    const SliderTrackMetrics metrics{trackWidth + 16};
    std::vector<std::pair<double, QString>> out;
    QSet<QString> used;
    double lastX = -std::numeric_limits<double>::infinity();
    bool anyLabelled = false;
    std::vector<bool> labelled(majors.size(), false);
    // texts is indexed alongside majors.
    const std::vector<QString> texts = NumericDisplayPolicy::distinctTexts(majors, formatter);
    for (std::size_t i = 0; i < majors.size(); ++i) {
        const double px = metrics.x(majors[i], lower, upper);
        // The first label never waits for the gap. Each later major needs its x at least gap
        // points past the last labelled one, for example 56 points on a track under 360.
        if (anyLabelled && px - lastX < gap)
            continue;
        const QString& text = texts[i];
        // A text already taken is skipped, so two majors never carry the same label.
        if (used.contains(text))
            continue;
        used.insert(text);
        out.emplace_back(majors[i], text);
        labelled[i] = true;
        lastX = px;
        anyLabelled = true;
    }
    // The last major gets its label even closer than the gap. keepTextsApart may then drop the one
    // before it.
    if (!majors.empty() && !labelled.back()) {
        const QString& text = texts.back();
        if (!used.contains(text))
            out.emplace_back(majors.back(), text);
    }
    // Without a width measure, texts may overlap. Only the tick gap applies.
    if (textWidth)
        keepTextsApart(out, majors, metrics, lower, upper, textWidth);
    return out;
}

std::vector<SliderTickMark> sliderTicks(double lower, double upper, double trackWidth,
                                        const LabelFormatter& formatter,
                                        std::optional<double> valueStep,
                                        const TextWidth& textWidth) {
    const double span = upper - lower;
    // An empty result covers a reversed, empty or non-finite range and a non-positive track.
    if (!positiveFinite(trackWidth) || !positiveFinite(span))
        return {};
    const int n = targetMajorSegmentCount(trackWidth);
    double step = majorStep(span, n);
    const auto unit = usableStep(valueStep);
    if (unit) // a whole number of values, so a label never names a value halfway between two
        step = std::max(1.0, std::ceil(step / *unit - 1e-9)) * *unit;
    const auto majors = majorTickValues(lower, upper, step, unit);
    const auto minors = minorTickValues(lower, upper, step, trackWidth, unit);
    const double nearMajor = std::max(0.000001 * step, 1e-12);

    std::vector<SliderTickMark> ticks;
    for (double v : minors) {
        const bool coveredByMajor = std::any_of(
            majors.begin(), majors.end(), [&](double m) { return std::fabs(m - v) <= nearMajor; });
        if (!coveredByMajor)
            ticks.push_back({v, std::nullopt, SliderTickMark::Kind::minor});
    }
    const auto labelled = labels(majors, lower, upper, trackWidth, formatter, textWidth);
    for (double v : majors) {
        std::optional<QString> label;
        for (const auto& [value, text] : labelled) {
            // Labels are looked up by exact value; each labelled value came from majors.
            if (value == v)
                label = text;
        }
        ticks.push_back({v, label, SliderTickMark::Kind::major});
    }
    // A strict order (value, then minor before major): minors within reach of a major were
    // dropped above, so no two remaining ticks share a place.
    std::stable_sort(
        ticks.begin(), ticks.end(), [](const SliderTickMark& a, const SliderTickMark& b) {
            if (a.value != b.value)
                return a.value < b.value;
            return a.kind == SliderTickMark::Kind::minor && b.kind == SliderTickMark::Kind::major;
        });
    return ticks;
}

double snappedValue(double x, const SliderTrackMetrics& metrics, double lower, double upper,
                    std::optional<double> step) {
    // This inverts x: pointer 33 in width 116 gives f 0.25, which is 2.5 for range 0 to 10, and 3
    // once rounded to step 1.
    const double f = clampUnit((x - 8) / std::max(metrics.width - 16, 1.0));
    double v = lower + (upper - lower) * f;
    if (step && *step > 0)
        v = roundHalfAway(v / *step) * *step;
    // std::clamp needs lower <= upper, so reversed or NaN bounds return lower. The clamp after it
    // also pulls a rounded value back inside the range.
    if (!(upper >= lower))
        return lower;
    return std::clamp(v, lower, upper);
}

} // namespace SliderTicks
