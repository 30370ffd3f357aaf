#pragma once

// A closed interval of Doubles. Equality is numeric, so a NaN bound never equals anything.
struct PlotRange {
    double lower = 0;
    double upper = 0;

    double span() const { return upper - lower; }
    bool contains(double v) const { return v >= lower && v <= upper; }
    friend bool operator==(const PlotRange&, const PlotRange&) = default;
};
