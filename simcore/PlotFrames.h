// Plot data of one pane: the window of samples, min/max decimation, detrended amplitude
// spectra, and the version-2 binary frame that carries the result to the application.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace simcore {

struct PaneColumn {
    std::string route;
    uint8_t streamId = 0;
    uint64_t columnIndex = 0;
};

struct PaneConfig {
    uint64_t id = 0;
    uint8_t mode = 0; // 0 timeseries, 1 fft
    double windowSeconds = 10;
    uint64_t resolution = 100;
    uint64_t plotWidth = 800;
    uint8_t decimation = 1; // 0 none, 1 fpcs
    uint8_t detrend = 0;    // 0 none, 1 mean, 2 linear, 3 quadratic
    bool logX = false;
    bool logY = false;
    std::vector<PaneColumn> columns;
};

// The samples of one column inside a pane's window, in time order.
struct SeriesSamples {
    PaneColumn column;
    double sampleRate = 0;
    std::vector<double> t;
    std::vector<double> v;
};

struct SeriesPoints {
    PaneColumn column;
    double sampleRate = 0;
    std::vector<double> xy; // x0, y0, x1, y1, ...
};

// The window a pane shows, ending at `end`. Guards against non-finite or negative lengths.
double paneWindowSeconds(const PaneConfig& pane);

// Number of pixel columns the pane's data is reduced to (plot width x resolution / 100).
uint64_t decimationBuckets(const PaneConfig& pane);

// Removes the mean, a straight line or a parabola fitted by least squares (in place).
void detrend(const std::vector<double>& t, std::vector<double>& v, uint8_t method);

// Min and max of every bucket of `bucketWidth` seconds on an absolute time lattice, in the
// order in which they occur; buckets with a single sample keep just that sample.
std::vector<double> decimateMinMax(const std::vector<double>& t, const std::vector<double>& v,
                                   double bucketWidth);

// One-sided amplitude spectral density (units / sqrt(Hz)) of evenly spaced samples, with a
// Hann window; x in hertz. The DC bin is left out when `logX` (it has no place on a log axis).
std::vector<double> amplitudeSpectrum(const std::vector<double>& v, double sampleRate, bool logX);

// Reduces spectrum points to about 2 x `buckets` (min/max per bucket, log-spaced for logX).
std::vector<double> decimateSpectrum(const std::vector<double>& xy, uint64_t buckets, bool logX);

// Computes the points of every series of a pane per its view configuration: a time series
// keeps the sample values (only decimated), a spectrum is taken of the detrended samples.
std::vector<SeriesPoints> panePoints(const PaneConfig& pane, std::vector<SeriesSamples> samples);

// The version-2 frame: header with the pane id, then one series per entry.
std::vector<uint8_t> encodePlotFrame(uint64_t paneId, uint8_t mode,
                                     std::optional<double> viewportEnd,
                                     const std::vector<SeriesPoints>& series);

} // namespace simcore
