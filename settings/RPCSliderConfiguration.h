#pragma once

#include <QHashFunctions>
#include <QString>

#include <limits>
#include <optional>

struct RpcInfo;

// The values a setting's type can hold, as the doubles inside that range: an integer type's
// range, f32's and f64's finite ranges; unbounded for a type that is no number. Every bound a
// slider gets (a new range, a typed Min or Max, a restored layout, a live companion maximum)
// is kept inside it, so the slider never offers a value the device must refuse.
struct SliderValueLimits {
    double lowest = -std::numeric_limits<double>::infinity();
    double largest = std::numeric_limits<double>::infinity();
    bool singlePrecision = false; // f32: the values next to one another are floats'

    static SliderValueLimits of(const RpcInfo& rpc);
    static SliderValueLimits ofType(const QString& baseType);
    // The value moved into lowest...largest; a NaN stays a NaN.
    double clamped(double value) const;
    // A range's lower end moved into lowest...(the value just below largest): a minimum at the
    // type's top would leave no value above it, and the slider nothing to move over.
    double clampedMinimum(double value) const;
    // The upper end for a range that starts at value: value + 1, or the next value up the type
    // holds where adding 1 no longer changes the number; never past largest.
    double above(double value) const;
};

// One setting slider of a window: which setting it drives and the range it shows.
struct RPCSliderConfiguration {
    QString route;
    QString name;
    double minimum = 0; // always finite
    double maximum = 1; // the stored upper end; used when no live companion applies
    std::optional<QString> maximumRPCName; // companion setting (name + ".max") on the route
    bool maximumEdited = false;
    bool isExpanded = true;

    // The setting id of the driven setting.
    QString id() const { return route + u'#' + name; }

    // Floats compare as numbers (0 == -0; a NaN equals nothing).
    friend bool operator==(const RPCSliderConfiguration&, const RPCSliderConfiguration&) = default;

    // A new slider for a setting: minimum 0; maximum the companion's value when it is a
    // finite number above 0, else 10^ceil(log10|value|) for a non-zero number value, else 1
    // (a power that overflows is kept at the largest finite double), never above the largest
    // value the setting's type can hold. The companion's name is kept when the companion is
    // numeric.
    static RPCSliderConfiguration make(const RpcInfo& rpc, const RpcInfo* companion);
};

size_t qHash(const RPCSliderConfiguration& configuration, size_t seed = 0);
