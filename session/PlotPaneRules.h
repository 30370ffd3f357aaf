#pragma once

#include "core/PlotModel.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

// The limits and value rules of the plot panes, shared by every pane operation.
namespace PlotPaneRules {

inline constexpr std::size_t maxPanes = 5;
inline constexpr std::size_t maxColumnsPerPane = 5;
inline constexpr double minWindowSeconds = 1;
inline constexpr double maxWindowSeconds = 1000;
inline constexpr double defaultWindowSeconds = 10;
inline constexpr double windowChangeThreshold = 0.01;
inline constexpr std::int64_t minResolutionMultiplier = 20;
inline constexpr std::int64_t maxResolutionMultiplier = 200;
inline constexpr std::int64_t minPlotWidth = 64;
inline constexpr std::int64_t plotWidthChangeThreshold = 16;
// Largest width a restored layout may carry; a live plot reports its own width.
inline constexpr std::int64_t maxRestoredPlotWidth = 65536;

// Duplicates removed, sorted in ColumnKey order, the first five kept.
std::vector<ColumnKey> normalizedKeys(const std::vector<ColumnKey>& keys);
std::vector<ColumnKey> normalizedKeys(const std::set<ColumnKey>& keys);
// The pane's columns (normalized) plus new ones while fewer than five; never displaces.
std::set<ColumnKey> columnsByAdding(const std::vector<ColumnKey>& add,
                                    const std::set<ColumnKey>& current);
// 1 ... 1000 s; a non-finite value gives 10 s.
double clampedWindowSeconds(double seconds);
std::int64_t clampedResolutionMultiplier(std::int64_t multiplier);
// Rounded half away from zero and raised to 64; none for a width that is not finite or
// does not fit.
std::optional<std::int64_t> roundedPlotWidth(double width);
// A configuration with every field in the setters' ranges (restored layouts pass here);
// the width is also capped at maxRestoredPlotWidth.
ViewConfig clampedViewConfig(const ViewConfig& config);
// Trimmed of blanks and "/", lower-cased, begins with "comm" or "hub".
bool isCommOrHubBoardName(const QString& name);

} // namespace PlotPaneRules
