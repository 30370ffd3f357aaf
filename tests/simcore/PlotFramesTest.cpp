// The plot data helpers of the simulated core: detrending, min/max decimation, spectra, and
// the frame layout.
#include "simcore/PlotFrames.h"
#include "tests/support/HugeSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace simcore;

TEST(PlotFramesDetrend, RemovesMeanLineAndParabolaExactly) {
    std::vector<double> t, line, parabola;
    for (int i = 0; i < 50; ++i) {
        const double x = 100.0 + i * 0.1; // far from zero, as live times are
        t.push_back(x);
        line.push_back(3 + 2 * x);
        parabola.push_back(1 - 0.5 * x + 0.25 * x * x);
    }
    auto mean = line;
    detrend(t, mean, 1);
    double sum = 0;
    for (double v : mean)
        sum += v;
    EXPECT_NEAR(sum, 0, 1e-9);
    detrend(t, line, 2);
    detrend(t, parabola, 3);
    for (size_t i = 0; i < t.size(); ++i) {
        EXPECT_NEAR(line[i], 0, 1e-7);
        EXPECT_NEAR(parabola[i], 0, 1e-6);
    }
    auto untouched = mean;
    detrend(t, untouched, 0);
    EXPECT_EQ(untouched, mean);
}

// Detrending is the spectrum's: a time-series pane plots the samples as they are, whatever
// the detrend setting (raw and decimated alike), while a spectrum is taken of the detrended
// samples, so a large offset stays out of its lowest bin.
TEST(PlotFramesDetrend, AppliesToSpectraOnly) {
    SeriesSamples s;
    s.sampleRate = 100;
    for (int i = 0; i < 400; ++i) {
        s.t.push_back(50 + i * 0.01);
        s.v.push_back(5.035 + 0.01 * i / 400.0 + 0.02 * std::sin(i * 0.3));
    }
    std::vector<double> raw;
    for (size_t i = 0; i < s.t.size(); ++i) {
        raw.push_back(s.t[i]);
        raw.push_back(s.v[i]);
    }
    for (uint8_t method = 0; method <= 3; ++method) {
        PaneConfig pane;
        pane.detrend = method;
        pane.decimation = 0;
        EXPECT_EQ(panePoints(pane, {s})[0].xy, raw) << "detrend " << int(method);
        pane.decimation = 1;
        pane.plotWidth = 64; // fewer buckets than samples: min/max of the samples themselves
        const auto decimated = panePoints(pane, {s})[0].xy;
        ASSERT_LT(decimated.size(), raw.size());
        for (size_t i = 1; i < decimated.size(); i += 2)
            EXPECT_NEAR(decimated[i], 5.035, 0.035) << "detrend " << int(method);
    }
    PaneConfig fft;
    fft.mode = 1;
    fft.decimation = 0;
    fft.detrend = 0;
    const double dcRaw = panePoints(fft, {s})[0].xy[1];
    for (uint8_t method = 1; method <= 3; ++method) {
        fft.detrend = method;
        EXPECT_LT(panePoints(fft, {s})[0].xy[1], dcRaw * 1e-2) << "detrend " << int(method);
    }
}

// Values near the largest double: detrending and the spectrum work in scaled units, so the
// sums do not overflow into NaN; a spectrum then holds finite amplitudes, or infinite ones
// where the amplitude itself exceeds the largest double, never NaN.
TEST(PlotFramesDetrend, ValuesNearTheLargestDoubleStayNumbers) {
    SeriesSamples s;
    s.sampleRate = 50;
    for (int i = 0; i < 500; ++i) {
        s.t.push_back(i * 0.02);
        s.v.push_back(1.5e308 * std::sin(i * 0.7) + (i % 2 ? 1e307 : -1e307));
    }
    for (uint8_t method = 1; method <= 3; ++method) {
        auto v = s.v;
        detrend(s.t, v, method);
        for (double x : v)
            ASSERT_TRUE(std::isfinite(x)) << "detrend " << int(method);
        PaneConfig fft;
        fft.mode = 1;
        fft.decimation = 0;
        fft.detrend = method;
        const auto xy = panePoints(fft, {s})[0].xy;
        ASSERT_GT(xy.size(), 100u);
        int finite = 0;
        for (size_t i = 1; i < xy.size(); i += 2) {
            ASSERT_FALSE(std::isnan(xy[i])) << "detrend " << int(method) << " bin " << i / 2;
            finite += std::isfinite(xy[i]);
        }
        EXPECT_GT(finite, 10) << "detrend " << int(method);
    }
}

// Spectra whose peak passes the largest double, as a log of 500 samples at 100 Hz gives them:
// with every detrend method (the line and the parabola too, whose residuals near ±1.8e308 pass
// it in real units) the peak comes out infinite at its frequency and every other bin finite,
// never NaN.
TEST(PlotFramesSpectrum, APeakBeyondTheLargestDoubleStaysAtItsFrequency) {
    for (const HugeSignals::Signal& c : HugeSignals::all) {
        SeriesSamples s;
        s.sampleRate = HugeSignals::sampleRate;
        for (int i = 0; i < HugeSignals::samples; ++i) {
            s.t.push_back(i / double(HugeSignals::sampleRate));
            s.v.push_back(c.value(i));
        }
        for (const bool logX : {false, true})
            for (uint8_t method = 0; method <= 3; ++method) {
                PaneConfig fft;
                fft.mode = 1;
                fft.logX = logX;
                fft.detrend = method;
                const auto xy = panePoints(fft, {s})[0].xy;
                ASSERT_GT(xy.size(), 200u) << c.name;
                double peakX = -1;
                int finite = 0;
                for (size_t i = 0; i < xy.size(); i += 2) {
                    ASSERT_FALSE(std::isnan(xy[i + 1]))
                        << c.name << ", detrend " << int(method) << ", " << xy[i] << " Hz";
                    finite += std::isfinite(xy[i + 1]);
                    if (std::isinf(xy[i + 1]) && (peakX < 0 || std::fabs(xy[i] - c.peakHz) <
                                                                   std::fabs(peakX - c.peakHz)))
                        peakX = xy[i];
                }
                EXPECT_NEAR(peakX, c.peakHz, 0.21) << c.name << ", detrend " << int(method);
                EXPECT_GT(finite, int(xy.size() / 2) - 3) << c.name << ", detrend " << int(method);
            }
    }
}

TEST(PlotFramesDecimation, KeepsMinAndMaxOfEachColumnInTheirOrder) {
    // Bucket [0,1): max first, then min; bucket [1,2): min first, then max; [2,3): one sample.
    const std::vector<double> t = {0.1, 0.2, 0.5, 0.9, 1.1, 1.5, 1.8, 2.5};
    const std::vector<double> v = {0.0, 5.0, 1.0, -3.0, -2.0, 0.0, 4.0, 7.0};
    const auto xy = decimateMinMax(t, v, 1.0);
    const std::vector<double> expected = {0.2, 5.0, 0.9, -3.0, 1.1, -2.0, 1.8, 4.0, 2.5, 7.0};
    EXPECT_EQ(xy, expected);
}

TEST(PlotFramesDecimation, PointCountFollowsWidthAndResolution) {
    PaneConfig pane;
    pane.windowSeconds = 10;
    pane.plotWidth = 400;
    pane.resolution = 50;
    EXPECT_EQ(decimationBuckets(pane), 200u);
    SeriesSamples s;
    for (int i = 0; i < 10000; ++i) {
        s.t.push_back(i * 0.001);
        s.v.push_back(std::sin(i * 0.01));
    }
    s.sampleRate = 1000;
    const auto points = panePoints(pane, {s});
    ASSERT_EQ(points.size(), 1u);
    EXPECT_LE(points[0].xy.size() / 2, 2 * 200u + 2);
    EXPECT_GE(points[0].xy.size() / 2, 200u);
    pane.decimation = 0;
    EXPECT_EQ(panePoints(pane, {s})[0].xy.size() / 2, 10000u);
}

TEST(PlotFramesSpectrum, AmplitudeDensityIntegratesToTheSignalPower) {
    const double rate = 256, amplitude = 2, hz = 32;
    std::vector<double> v;
    for (int i = 0; i < 1024; ++i)
        v.push_back(amplitude * std::sin(2 * std::numbers::pi * hz * i / rate));
    const auto xy = amplitudeSpectrum(v, rate, false);
    ASSERT_EQ(xy.size() / 2, 513u);
    const double df = rate / 1024;
    double power = 0, peakX = 0, peak = 0;
    for (size_t i = 0; i < xy.size(); i += 2) {
        power += xy[i + 1] * xy[i + 1] * df;
        if (xy[i + 1] > peak) {
            peak = xy[i + 1];
            peakX = xy[i];
        }
    }
    EXPECT_NEAR(peakX, hz, 1e-9);
    EXPECT_NEAR(power, amplitude * amplitude / 2, 0.01); // mean square of the sine
    // On a log axis the DC bin is left out.
    EXPECT_GT(amplitudeSpectrum(v, rate, true)[0], 0);
}

TEST(PlotFramesLayout, VersionTwoFrameCarriesPaneIdAndSeries) {
    SeriesPoints s{PaneColumn{"/1", 2, 5}, 50, {1, 2, 3, 4}};
    const auto bytes = encodePlotFrame(9, 1, 12.5, {s});
    ASSERT_EQ(bytes.size(), 20u + 19 + 2 + 32);
    EXPECT_EQ(bytes[0], 1);  // fft
    EXPECT_EQ(bytes[1], 1);  // viewport end present
    EXPECT_EQ(bytes[2], 2);  // version 2
    EXPECT_EQ(bytes[4], 9);  // pane id
    EXPECT_EQ(bytes[8], 1);  // one series
    EXPECT_EQ(bytes[20], 2); // route length
    EXPECT_EQ(bytes[22], '/');
    EXPECT_EQ(bytes[24], 2); // stream id
    EXPECT_EQ(bytes[25], 5); // column index
    EXPECT_EQ(bytes[37], 2); // point count
    const auto empty = encodePlotFrame(4, 0, std::nullopt, {});
    ASSERT_EQ(empty.size(), 20u);
    EXPECT_EQ(empty[1], 0);
}
