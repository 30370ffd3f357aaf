/*
 * Turns a capture value into chart points and titles, and supplies the chart's scale rules. make
 * needs an object. It takes points from the "points" array of pairs or, when that yields none,
 * from a whitespace-separated "text" table. It titles the axes from optional "metadata" strings.
 * The geometry works on a Range: paddedRange widens the data's extent, majorTicks picks 1-2-5
 * steps, axisTicks keeps the ticks inside the range and retries with more, tickLabels formats
 * them, and plotRect and fraction map values onto the canvas.
 */
#include "settings/CapturePlotData.h"

#include "plot/NumericDisplayPolicy.h"
#include "settings/CNumberText.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

const QString* stringMember(const JSONValue::Object& object, const char* key) {
    const auto it = object.find(QString::fromLatin1(key));
    // Null when the key is absent; otherwise whatever stringValue yields for the member.
    return it == object.end() ? nullptr : it->second.stringValue();
}

bool isLineBreak(QChar c) {
    const char16_t u = c.unicode();
    // LF, VT, FF, CR, NEL and the Unicode line and paragraph separators each end a table line; a
    // CRLF pair leaves an empty line between them, which takeLine skips.
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

} // namespace

std::optional<CapturePlotData> CapturePlotData::make(const std::optional<JSONValue>& value,
                                                     const QString& fallbackTitle) {
    if (!value)
        return std::nullopt;
    const JSONValue::Object* object = value->objectValue();
    if (!object)
        return std::nullopt;
    // A missing or non-object "metadata" reads as an empty object, so the title falls back to
    // fallbackTitle and the x axis to "x" without units.
    static const JSONValue::Object empty;
    const JSONValue::Object* metadata = &empty;
    if (const auto it = object->find(QStringLiteral("metadata")); it != object->end()) {
        if (const auto* members = it->second.objectValue())
            metadata = members;
    }
    CapturePlotData data;
    data.points = pointsFrom(*object);
    if (data.points.empty())
        return std::nullopt;
    const QString* name = stringMember(*metadata, "name");
    const QString* units = stringMember(*metadata, "units");
    const QString* xName = stringMember(*metadata, "xName");
    const QString* xUnits = stringMember(*metadata, "xUnits");
    data.title = name ? *name : fallbackTitle;
    // Example: xName "time" and xUnits "s" give "time (s)".
    data.xTitle = axisTitle(xName ? *xName : QStringLiteral("x"), xUnits ? *xUnits : QString());
    data.yTitle = axisTitle(data.title, units ? *units : QString());
    return data;
}

std::vector<PlotPoint> CapturePlotData::pointsFrom(const JSONValue::Object& members) {
    std::vector<PlotPoint> out;
    if (const auto it = members.find(QStringLiteral("points")); it != members.end()) {
        if (const JSONValue::Array* array = it->second.arrayValue()) {
            for (const JSONValue& element : *array) {
                const JSONValue::Array* pair = element.arrayValue();
                // Elements that are not arrays of at least two entries are skipped, and entries
                // past the second are ignored.
                if (!pair || pair->size() < 2)
                    continue;
                const auto x = (*pair)[0].numberValue();
                const auto y = (*pair)[1].numberValue();
                if (!x || !y || !std::isfinite(*x) || !std::isfinite(*y))
                    continue;
                out.push_back({*x, *y});
            }
        }
    }
    // The text table is read only when "points" gave no usable pair.
    if (!out.empty())
        return out;
    if (const QString* text = stringMember(members, "text"))
        return textTablePoints(*text);
    return {};
}

std::vector<PlotPoint> CapturePlotData::textTablePoints(const QString& text) {
    std::vector<PlotPoint> out;
    QString line;
    auto takeLine = [&out](const QString& raw) {
        const QString trimmed = raw.trimmed();
        // Blank lines and lines starting with '#' are comments.
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            return;
        QStringList fields;
        QString field;
        for (QChar c : trimmed) {
            // Fields split on runs of spaces and tabs only; "1.5  2e3 extra" gives x 1.5 and y
            // 2000, and the third field is ignored.
            if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
                if (!field.isEmpty())
                    fields.push_back(field);
                field.clear();
            } else {
                field += c;
            }
        }
        if (!field.isEmpty())
            fields.push_back(field);
        if (fields.size() < 2)
            return;
        // The parse is C-locale, so a field "1,5" is not a number and its line is dropped.
        const auto x = CNumberText::parseDouble(fields[0]);
        const auto y = CNumberText::parseDouble(fields[1]);
        if (!x || !y || !std::isfinite(*x) || !std::isfinite(*y))
            return;
        out.push_back({*x, *y});
    };
    for (QChar c : text) {
        if (isLineBreak(c)) {
            takeLine(line);
            line.clear();
        } else {
            line += c;
        }
    }
    takeLine(line);
    return out;
}

QString CapturePlotData::axisTitle(const QString& name, const QString& units) {
    if (units.isEmpty())
        return name;
    return name + QStringLiteral(" (") + units + QLatin1Char(')');
}

namespace CaptureChartGeometry {

Range paddedRange(const std::vector<double>& values, double fraction) {
    bool any = false;
    double lo = 0;
    double hi = 0;
    for (double v : values) {
        if (!std::isfinite(v))
            continue;
        lo = any ? std::min(lo, v) : v;
        hi = any ? std::max(hi, v) : v;
        any = true;
    }
    // With no finite value the range is {0, 1}.
    if (!any)
        return {0, 1};
    // Example: values 2...12 with fraction 0.08 pad by 0.8 to {1.2, 12.8}; a lone value 3 pads by
    // max(0.15, 1) = 1 to {2, 4}.
    const double pad = lo != hi ? fraction * (hi - lo) : std::max(std::fabs(lo) * 0.05, 1.0);
    return {lo - pad, hi + pad};
}

std::vector<double> majorTicks(Range range, int targetCount) {
    const double lo = range.lower;
    const double hi = range.upper;
    const double span = hi - lo;
    // A zero, negative or non-finite span yields the lower bound as the only tick.
    if (!std::isfinite(span) || !(span > 0))
        return {lo};
    const double raw = span / double(std::max(targetCount - 1, 1));
    double step = 1;
    if (std::isfinite(raw) && raw > 0) {
        // Example: range {1.2, 12.8} with target 4 gives raw 11.6 / 3 ≈ 3.87, magnitude 1, r 3.87,
        // step 5, ticks 5 and 10.
        const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
        const double r = raw / magnitude;
        step = r <= 1 ? magnitude
                      : (r <= 2 ? 2 * magnitude : (r <= 5 ? 5 * magnitude : 10 * magnitude));
        if (!(step > 0))
            return {};
    }
    if (!std::isfinite(step))
        return {};
    const double first = std::ceil(lo / step) * step;
    // Half a step of slack past the upper bound absorbs drift; axisTicks trims whatever falls
    // outside.
    const double limit = hi + step / 2;
    if (first > limit)
        return {};
    std::vector<double> ticks;
    // Repeated addition drifts (0.1 + 0.2 ...); a tick within a millionth of a step of zero is 0.
    const double nearZero = step * 1e-6;
    // Never more than 12 ticks.
    for (double v = first; v <= limit && ticks.size() < 12; v += step)
        ticks.push_back(std::fabs(v) < nearZero ? 0.0 : v);
    return ticks;
}

std::vector<double> axisTicks(Range range, int targetCount) {
    const double span = range.upper - range.lower;
    // Rounding the step up can leave one tick for the whole axis, or put one outside the range
    // where its label would sit at the edge with a value the edge does not have.
    const double tolerance = std::isfinite(span) ? span * 1e-9 : 0;
    auto inside = [&](int count) {
        std::vector<double> ticks = majorTicks(range, count);
        std::erase_if(ticks, [&](double t) {
            return t < range.lower - tolerance || t > range.upper + tolerance;
        });
        return ticks;
    };
    std::vector<double> ticks = inside(targetCount);
    if (!std::isfinite(span) || !(span > 0))
        return ticks;
    // Example: range {0.5, 1.4} with target 2 gives step 1 and the lone tick 1. Count 3 gives step
    // 0.5 and ticks 0.5, 1, 1.5. The 1.5 is erased as outside, which leaves two.
    for (int count = std::max(targetCount, 1) + 1; ticks.size() < 2 && count <= 12; ++count)
        ticks = inside(count);
    return ticks;
}

QString tickLabel(double value, int extraDigits) {
    const double magnitude = std::fabs(value);
    // Example: 12500 takes the exponent form; 0.5 takes "%.3g", giving "0.5", or "0,5" in a comma
    // locale.
    if (value != 0 && (magnitude < 0.001 || magnitude >= 10000))
        return NumericDisplayPolicy::exponent(value, 4 + extraDigits);
    // With the locale's decimal mark, as the exponent forms beside them are written.
    QString text = CNumberText::general(value, (magnitude < 10 ? 3 : 4) + extraDigits);
    return text.replace(u'.', QLocale().decimalPoint());
}

std::vector<QString> tickLabels(const std::vector<double>& ticks) {
    return NumericDisplayPolicy::distinctTexts(
        ticks, [](double tick, int extra) { return tickLabel(tick, extra); });
}

std::optional<QRectF> plotRect(double width, double height) {
    if (!(width > 120) || !(height > 120))
        return std::nullopt;
    // The margins are 10 left, 16 top, 72 right for the tick labels and the y title, and 42 bottom
    // for the x labels and the x title; each side is at least 40.
    return QRectF(10, 16, std::max(width - 82, 40.0), std::max(height - 58, 40.0));
}

int tickTargetCount(double side) {
    // Example: a side of 400 gives 4.2, so 4 ticks; 150 gives 1, which is raised to 2.
    const double count = std::trunc(side / 95);
    return int(std::clamp(count, 2.0, 6.0));
}

double fraction(double value, Range range) {
    const double span = range.upper - range.lower;
    if (!std::isfinite(span) || !(span > 0))
        return 0.5;
    // Values outside the range are pinned to 0 or 1.
    return std::clamp((value - range.lower) / span, 0.0, 1.0);
}

} // namespace CaptureChartGeometry
