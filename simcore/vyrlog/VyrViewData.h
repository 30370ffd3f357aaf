// The text of a plot pane's visible data for the clipboard: tab-separated, a header row
// "time (s)" + one label per column ("name (units)" or "name"), then one row per distinct
// sample time of the columns in ascending time, an empty cell where a column has no sample at
// that time. Lines end with "\n". Numbers are printed locale-independently.
#pragma once

#include "simcore/vyrlog/VyrFormat.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class VyrLogReader;

// One column of the view: its label parts and its samples in ascending time.
struct VyrViewColumn {
    std::string name;
    std::string units;
    std::span<const VyrSample> samples;
};

struct VyrViewDataText {
    std::string text;
    std::uint64_t rows = 0; // data rows (header not counted)
};

// From samples the caller holds (live data). Tabs and line breaks in labels become spaces.
VyrViewDataText vyrViewDataText(const std::vector<VyrViewColumn>& columns);

// From a log (inspection): the columns' samples in [from, to]. False with `error` for an
// unknown column or a read failure.
bool vyrViewDataFromLog(const VyrLogReader& log, const std::vector<VyrColumnRef>& columns,
                        double from, double to, VyrViewDataText& out, std::string* error = nullptr);
