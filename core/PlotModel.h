#pragma once

#include "core/ColumnKey.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

// Text forms and case indexes of the small enumerations. Parsing matches the whole text
// exactly (case-sensitive, no trimming); anything else gives no value.
template <typename Enum> struct EnumTexts;

#define CORVANE_ENUM_TEXTS(Enum, ...)                                                              \
    template <> struct EnumTexts<Enum> {                                                           \
        static constexpr auto names = std::to_array<std::string_view>({__VA_ARGS__});              \
    };

enum class PlotMode : std::uint8_t { timeseries, fft };
enum class VerticalAxisMode : std::uint8_t { independent, shared };
enum class DetrendMethod : std::uint8_t { none, mean, linear, quadratic };
enum class DecimationMethod : std::uint8_t { none, fpcs };
enum class ExportFormat : std::uint8_t { csv, hdf5 };
enum class ThemePreference : std::uint8_t { system, dark, light };

CORVANE_ENUM_TEXTS(PlotMode, "timeseries", "fft")
CORVANE_ENUM_TEXTS(VerticalAxisMode, "independent", "shared")
CORVANE_ENUM_TEXTS(DetrendMethod, "none", "mean", "linear", "quadratic")
CORVANE_ENUM_TEXTS(DecimationMethod, "none", "fpcs")
CORVANE_ENUM_TEXTS(ExportFormat, "csv", "hdf5")
CORVANE_ENUM_TEXTS(ThemePreference, "system", "dark", "light")
#undef CORVANE_ENUM_TEXTS

template <typename Enum> constexpr std::uint8_t caseIndex(Enum value) {
    return static_cast<std::uint8_t>(value);
}

template <typename Enum> constexpr std::size_t caseCount() {
    return EnumTexts<Enum>::names.size();
}

template <typename Enum> QString rawText(Enum value) {
    const auto name = EnumTexts<Enum>::names[caseIndex(value)];
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

template <typename Enum> std::optional<Enum> enumFromRaw(QStringView text) {
    const auto& names = EnumTexts<Enum>::names;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (text == QLatin1StringView(names[i].data(), qsizetype(names[i].size())))
            return static_cast<Enum>(i);
    return std::nullopt;
}

template <typename Enum> std::optional<Enum> enumFromIndex(std::uint64_t index) {
    if (index >= caseCount<Enum>())
        return std::nullopt;
    return static_cast<Enum>(index);
}

template <typename Enum> std::vector<Enum> allCases() {
    std::vector<Enum> cases;
    for (std::size_t i = 0; i < caseCount<Enum>(); ++i)
        cases.push_back(static_cast<Enum>(i));
    return cases;
}

// A pane's view configuration. Equality compares windowSeconds as floats, so a NaN window
// never equals anything.
struct ViewConfig {
    PlotMode mode = PlotMode::timeseries;
    double windowSeconds = 10;
    std::int64_t resolutionMultiplier = 100;
    std::int64_t plotWidthPixels = 800;
    DecimationMethod decimationMethod = DecimationMethod::fpcs;
    DetrendMethod detrend = DetrendMethod::quadratic;
    bool fftLogX = true;
    bool fftLogY = true;

    friend bool operator==(const ViewConfig&, const ViewConfig&) = default;
};

struct PlotPaneSelection {
    std::int64_t id = 0;
    ViewConfig viewConfig;
    std::set<ColumnKey> columns;

    friend bool operator==(const PlotPaneSelection&, const PlotPaneSelection&) = default;
};

struct PlotPaneRestoreRequest {
    ViewConfig viewConfig;
    std::vector<ColumnKey> columns;

    friend bool operator==(const PlotPaneRestoreRequest&, const PlotPaneRestoreRequest&) = default;
};

// Hashes cover the fields that equality compares: equal values hash equally (a window of -0
// hashes like 0), and a pane's column set hashes independently of order.
size_t qHash(const ViewConfig& value, size_t seed = 0);
size_t qHash(const PlotPaneSelection& value, size_t seed = 0);
size_t qHash(const PlotPaneRestoreRequest& value, size_t seed = 0);

template <> struct std::hash<ViewConfig> {
    size_t operator()(const ViewConfig& value) const noexcept { return qHash(value); }
};
template <> struct std::hash<PlotPaneSelection> {
    size_t operator()(const PlotPaneSelection& value) const noexcept { return qHash(value); }
};
template <> struct std::hash<PlotPaneRestoreRequest> {
    size_t operator()(const PlotPaneRestoreRequest& value) const noexcept { return qHash(value); }
};

struct PlotPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const PlotPoint&, const PlotPoint&) = default;
};

// A frame's points are decoded once and then shared, never copied, by the frame store,
// the plot and its renderer.
using PlotPoints = std::shared_ptr<const std::vector<PlotPoint>>;

inline PlotPoints makePlotPoints(std::vector<PlotPoint> points) {
    return std::make_shared<const std::vector<PlotPoint>>(std::move(points));
}

struct PlotSeries {
    ColumnKey key;
    QString label;
    QString units;
    double sampleRate = 0;
    PlotPoints points = makePlotPoints({});

    const std::vector<PlotPoint>& pointList() const { return *points; }
};

// MIME types of the log document, the HDF5 export and the plot-column drag payload.
namespace CorvaneContentTypes {
inline constexpr const char* vyrLog = "application/x-corvane-vyr";
inline constexpr const char* hdf5 = "application/x-hdf5";
inline constexpr const char* csv = "text/csv";
inline constexpr const char* plotColumns = "application/x-corvane-plot-columns+json";
} // namespace CorvaneContentTypes

namespace ExportFormats {
QString contentType(ExportFormat format);
QStringList acceptedExtensions(ExportFormat format);
QString ownExtension(ExportFormat format);
// The destination an export writes to: an accepted extension (any letter case) is kept,
// otherwise the last extension is replaced by the format's own.
QString normalizedPath(ExportFormat format, const QString& path);
} // namespace ExportFormats
