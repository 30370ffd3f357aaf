#include "simcore/PlotFrames.h"

#include "simcore/ByteWriter.h"

#include <fftw3.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>

namespace simcore {
namespace {

// Solves the normal equations of a polynomial fit of degree `degree` (1 or 2) in u.
std::vector<double> polyFit(const std::vector<double>& u, const std::vector<double>& v,
                            int degree) {
    const int n = degree + 1;
    double a[3][4] = {};
    for (size_t i = 0; i < u.size(); ++i) {
        double powers[5] = {1, u[i], u[i] * u[i], u[i] * u[i] * u[i], u[i] * u[i] * u[i] * u[i]};
        for (int r = 0; r < n; ++r) {
            for (int c = 0; c < n; ++c)
                a[r][c] += powers[r + c];
            a[r][n] += powers[r] * v[i];
        }
    }
    // Gaussian elimination with partial pivoting.
    for (int col = 0; col < n; ++col) {
        int pivot = col;
        for (int r = col + 1; r < n; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
                pivot = r;
        if (std::fabs(a[pivot][col]) < 1e-300)
            return {};
        if (pivot != col)
            for (int c = 0; c <= n; ++c)
                std::swap(a[col][c], a[pivot][c]);
        for (int r = 0; r < n; ++r) {
            if (r == col)
                continue;
            const double f = a[r][col] / a[col][col];
            for (int c = col; c <= n; ++c)
                a[r][c] -= f * a[col][c];
        }
    }
    std::vector<double> coefficients(n);
    for (int r = 0; r < n; ++r)
        coefficients[r] = a[r][n] / a[r][r];
    return coefficients;
}

// FFTW's planner is not thread-safe; several runtimes may plan at once.
std::mutex& fftwPlannerMutex() {
    static std::mutex m;
    return m;
}

void pushPoint(std::vector<double>& xy, double x, double y) {
    xy.push_back(x);
    xy.push_back(y);
}

// The power of two at or above the largest finite magnitude (1 when there is none): dividing
// by it is exact and brings every value within ±1 (±2 next to the largest double).
double magnitudeScale(const std::vector<double>& v) {
    double largest = 0;
    for (double x : v)
        if (std::isfinite(x))
            largest = std::max(largest, std::fabs(x));
    if (!(largest > 0))
        return 1;
    int exponent = 0;
    std::frexp(largest, &exponent);
    return std::ldexp(1.0, std::min(exponent, 1023)); // 2^1024 is no longer a double
}

void detrendScaled(const std::vector<double>& t, std::vector<double>& v, uint8_t method) {
    if (method == 1 || v.size() < 3) {
        double sum = 0;
        for (double x : v)
            sum += x;
        const double mean = sum / static_cast<double>(v.size());
        for (double& x : v)
            x -= mean;
        return;
    }
    // Fit in a centred, scaled time so the normal equations stay well conditioned.
    const double t0 = t.front();
    const double span = std::max(t.back() - t.front(), 1e-12);
    std::vector<double> u(t.size());
    for (size_t i = 0; i < t.size(); ++i)
        u[i] = 2 * (t[i] - t0) / span - 1;
    const int degree = method == 2 ? 1 : 2;
    const auto c = polyFit(u, v, degree);
    if (c.empty())
        return;
    for (size_t i = 0; i < v.size(); ++i) {
        double fit = c[0] + c[1] * u[i];
        if (degree == 2)
            fit += c[2] * u[i] * u[i];
        v[i] -= fit;
    }
}

} // namespace

double paneWindowSeconds(const PaneConfig& pane) {
    double w = pane.windowSeconds;
    if (!std::isfinite(w) || w <= 0)
        return 10;
    return std::min(w, 100000.0);
}

uint64_t decimationBuckets(const PaneConfig& pane) {
    const uint64_t width = std::clamp<uint64_t>(pane.plotWidth, 1, 100000);
    const uint64_t resolution = std::clamp<uint64_t>(pane.resolution, 1, 10000);
    return std::max<uint64_t>(1, width * resolution / 100);
}

void detrend(const std::vector<double>& t, std::vector<double>& v, uint8_t method) {
    if (method == 0 || v.empty())
        return;
    // Worked in units of a power of two near the largest value: exact for ordinary values,
    // and values near ±1e308 do not overflow the sums (into infinities, then NaN).
    const double scale = magnitudeScale(v);
    for (double& x : v)
        x /= scale;
    detrendScaled(t, v, method);
    for (double& x : v)
        x *= scale;
}

std::vector<double> decimateMinMax(const std::vector<double>& t, const std::vector<double>& v,
                                   double bucketWidth) {
    std::vector<double> xy;
    if (t.empty())
        return xy;
    if (!(bucketWidth > 0) || !std::isfinite(bucketWidth)) {
        xy.reserve(t.size() * 2);
        for (size_t i = 0; i < t.size(); ++i)
            pushPoint(xy, t[i], v[i]);
        return xy;
    }
    // At most two points per bucket the samples span, and never more than the samples.
    const double span = (t.back() - t.front()) / bucketWidth + 2;
    xy.reserve(2 * std::min(t.size(), static_cast<size_t>(std::min(2 * span, 1e9))));
    size_t i = 0;
    while (i < t.size()) {
        // The bucket of this sample on the lattice k * bucketWidth, so traces do not shimmer
        // as the window moves.
        const double bucket = std::floor(t[i] / bucketWidth);
        size_t first = i, minIndex = i, maxIndex = i;
        while (i < t.size() && std::floor(t[i] / bucketWidth) == bucket) {
            if (v[i] < v[minIndex])
                minIndex = i;
            if (v[i] > v[maxIndex])
                maxIndex = i;
            ++i;
        }
        if (i - first == 1 || minIndex == maxIndex) {
            pushPoint(xy, t[minIndex], v[minIndex]);
        } else {
            const size_t a = std::min(minIndex, maxIndex), b = std::max(minIndex, maxIndex);
            pushPoint(xy, t[a], v[a]);
            pushPoint(xy, t[b], v[b]);
        }
    }
    return xy;
}

std::vector<double> amplitudeSpectrum(const std::vector<double>& v, double sampleRate, bool logX) {
    std::vector<double> xy;
    const size_t n = v.size();
    if (n < 2 || !(sampleRate > 0))
        return xy;
    double* in = fftw_alloc_real(n);
    fftw_complex* out = fftw_alloc_complex(n / 2 + 1);
    // In units of a power of two near the largest value, so that the transform of values near
    // ±1e308 does not overflow; amplitudes beyond the largest double come out infinite.
    const double unit = magnitudeScale(v);
    double windowPower = 0;
    for (size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) /
                                              static_cast<double>(n));
        in[i] = v[i] / unit * w;
        windowPower += w * w;
    }
    fftw_plan plan;
    {
        std::lock_guard lock(fftwPlannerMutex());
        plan = fftw_plan_dft_r2c_1d(static_cast<int>(n), in, out, FFTW_ESTIMATE);
    }
    fftw_execute(plan);
    // Power spectral density normalised by the window power, one-sided.
    const double scale = 1.0 / (sampleRate * std::max(windowPower, 1e-300));
    const size_t bins = n / 2 + 1;
    xy.reserve(bins * 2);
    for (size_t k = logX ? 1 : 0; k < bins; ++k) {
        const double re = out[k][0], im = out[k][1];
        double psd = (re * re + im * im) * scale;
        const bool edge = k == 0 || (n % 2 == 0 && k == n / 2);
        if (!edge)
            psd *= 2;
        pushPoint(xy, static_cast<double>(k) * sampleRate / static_cast<double>(n),
                  std::sqrt(psd) * unit);
    }
    {
        std::lock_guard lock(fftwPlannerMutex());
        fftw_destroy_plan(plan);
    }
    fftw_free(in);
    fftw_free(out);
    return xy;
}

namespace {

// The spectrum of detrended samples. Both steps work in units of a power of two near the largest
// value: samples near ±1e308 less their fitted trend can pass the largest double, and back in
// real units would enter the transform as infinities that turn every bin into NaN. Only an
// amplitude that itself passes the largest double comes out infinite.
std::vector<double> detrendedSpectrum(const std::vector<double>& t, std::vector<double>& v,
                                      uint8_t method, double sampleRate, bool logX) {
    const double unit = magnitudeScale(v);
    for (double& x : v)
        x /= unit;
    if (method != 0 && !v.empty())
        detrendScaled(t, v, method);
    std::vector<double> xy = amplitudeSpectrum(v, sampleRate, logX);
    for (size_t i = 1; i < xy.size(); i += 2)
        xy[i] *= unit;
    return xy;
}

} // namespace

std::vector<double> decimateSpectrum(const std::vector<double>& xy, uint64_t buckets, bool logX) {
    const size_t count = xy.size() / 2;
    if (count <= 2 * buckets || count == 0)
        return xy;
    std::vector<double> t(count), v(count);
    for (size_t i = 0; i < count; ++i) {
        t[i] = xy[2 * i];
        v[i] = xy[2 * i + 1];
    }
    const double xMax = t.back();
    if (logX) {
        const double xMin = t.front() > 0 ? t.front() : t[1];
        const double span = std::log10(xMax) - std::log10(xMin);
        if (!(span > 0))
            return xy;
        for (double& x : t)
            x = std::log10(std::max(x, xMin));
        auto reduced = decimateMinMax(t, v, span / static_cast<double>(buckets));
        for (size_t i = 0; i < reduced.size(); i += 2)
            reduced[i] = std::pow(10.0, reduced[i]);
        return reduced;
    }
    return decimateMinMax(t, v, xMax / static_cast<double>(buckets));
}

std::vector<SeriesPoints> panePoints(const PaneConfig& pane, std::vector<SeriesSamples> samples) {
    std::vector<SeriesPoints> result;
    result.reserve(samples.size());
    const uint64_t buckets = decimationBuckets(pane);
    for (auto& s : samples) {
        SeriesPoints points{s.column, s.sampleRate, {}};
        if (pane.mode == 1) {
            // Detrending keeps a slow drift out of the low bins of a spectrum; a time series
            // shows the samples as the device sent them.
            auto spectrum = detrendedSpectrum(s.t, s.v, pane.detrend, s.sampleRate, pane.logX);
            points.xy = pane.decimation == 1 ? decimateSpectrum(spectrum, buckets, pane.logX)
                                             : std::move(spectrum);
        } else if (pane.decimation == 1 && s.t.size() > 2 * buckets) {
            points.xy = decimateMinMax(s.t, s.v, paneWindowSeconds(pane) / buckets);
        } else {
            points.xy.reserve(s.t.size() * 2);
            for (size_t i = 0; i < s.t.size(); ++i)
                pushPoint(points.xy, s.t[i], s.v[i]);
        }
        result.push_back(std::move(points));
    }
    return result;
}

std::vector<uint8_t> encodePlotFrame(uint64_t paneId, uint8_t mode,
                                     std::optional<double> viewportEnd,
                                     const std::vector<SeriesPoints>& series) {
    ByteWriter w;
    size_t total = 20;
    for (const auto& s : series)
        total += 19 + s.column.route.size() + s.xy.size() * 8;
    w.reserve(total);
    w.u8(mode);
    w.u8(viewportEnd ? 1 : 0);
    w.u16(2);
    w.u32(static_cast<uint32_t>(paneId));
    w.u32(static_cast<uint32_t>(series.size()));
    w.f64(viewportEnd.value_or(0));
    for (const auto& s : series) {
        const size_t routeBytes = std::min<size_t>(s.column.route.size(), 65535);
        w.u16(static_cast<uint16_t>(routeBytes));
        w.raw(s.column.route.data(), routeBytes);
        w.u8(s.column.streamId);
        w.u32(static_cast<uint32_t>(s.column.columnIndex));
        w.f64(s.sampleRate);
        w.u32(static_cast<uint32_t>(s.xy.size() / 2));
        if constexpr (std::endian::native == std::endian::little) {
            w.raw(s.xy.data(), s.xy.size() * sizeof(double)); // already the wire layout
        } else {
            for (double d : s.xy)
                w.f64(d);
        }
    }
    return w.take();
}

} // namespace simcore
