#pragma once

#include <QHashFunctions>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// Geometry of the value slider's area: the track runs 8 points in from each end.
struct SliderTrackMetrics {
    enum class LabelAlignment { leading, center, trailing };

    double width = 0;

    double trackWidth() const;
    // Position of a value; a NaN or a range without a finite positive span sits at the start,
    // infinities at the matching end.
    double x(double value, double lower, double upper) const;
    LabelAlignment labelAlignment(double value, double lower, double upper) const;
    double labelFrameX(double value, double lower, double upper) const;
    // Left and right of a label text that wide as drawn in its frame (48 wide, or as wide as a
    // longer text): from the tick at the start, up to the tick at the end, centred elsewhere,
    // inside the area.
    std::pair<double, double> labelTextSpan(double value, double lower, double upper,
                                            double textWidth) const;
};

struct SliderTickMark {
    enum class Kind { major, minor };
    double value = 0;
    std::optional<QString> label;
    Kind kind = Kind::major;

    // "major-5.0", "minor-0.25", "major-1e-05": the kind, "-", the shortest round-trip text.
    QString id() const;
    friend bool operator==(const SliderTickMark& a, const SliderTickMark& b) {
        return a.value == b.value && a.label == b.label && a.kind == b.kind;
    }
};

size_t qHash(const SliderTickMark& tick, size_t seed = 0);

// The tick layout of the value slider: how many major steps fit the track, minor ticks when
// they fit, labels that do not crowd. Pure functions of range, track width and formatter.
namespace SliderTicks {

// The text of a value, with extraDigits more digits than its plain form where the formatter
// has more to give (the labels of majors that would otherwise read alike ask for them).
using LabelFormatter = std::function<QString(double value, int extraDigits)>;
// The width a label text takes where it is drawn (the slider measures it in its label font).
using TextWidth = std::function<double(const QString&)>;

int targetMajorSegmentCount(double trackWidth);
double majorStep(double span, int segmentCount);
// With a value step (an integer setting's 1), ticks stand only on the values the slider can
// take: the major step is a whole number of value steps, the ends are the outermost multiples
// of the value step inside the range, and minor steps that fall between values are skipped.
std::vector<double> majorTickValues(double lower, double upper, double step,
                                    std::optional<double> valueStep = std::nullopt);
std::vector<double> minorTickValues(double lower, double upper, double majorStep, double trackWidth,
                                    std::optional<double> valueStep = std::nullopt);
// Pairs of (major value, label text), ascending by value: the values whose ticks keep the
// label gap, and the last value. The texts have the digits the major step needs for
// neighbours to read apart; a text the formatter cannot tell from another's is left out. Given
// text widths, a label whose text would touch its neighbour's is dropped; the ends keep theirs.
std::vector<std::pair<double, QString>> labels(const std::vector<double>& majors, double lower,
                                               double upper, double trackWidth,
                                               const LabelFormatter& formatter,
                                               const TextWidth& textWidth = {});
std::vector<double> uniqueSorted(std::vector<double> values, double tolerance);
std::vector<SliderTickMark> sliderTicks(double lower, double upper, double trackWidth,
                                        const LabelFormatter& formatter,
                                        std::optional<double> valueStep = std::nullopt,
                                        const TextWidth& textWidth = {});
// The value for a pointer x in an area of the metrics' width, snapped to step when above 0.
double snappedValue(double x, const SliderTrackMetrics& metrics, double lower, double upper,
                    std::optional<double> step);

} // namespace SliderTicks
