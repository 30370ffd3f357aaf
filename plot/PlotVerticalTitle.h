#pragma once

#include <QString>

#include <vector>

class PlotTextWidths;

// The vertical axis title broken into lines that each fit `length` (turned a quarter, the
// lines stand side by side): one line where the whole title fits, else the fewest lines up to
// maxLines, broken after a blank or after a point, slash, underscore or comma within a name,
// with their longest as short as it can be. A title that maxLines cannot hold is broken into
// maxLines lines, each cut with an ellipsis where it is still too long (not whole).
struct PlotTitleLines {
    std::vector<QString> lines;
    bool whole = true;
};
PlotTitleLines plotVerticalTitleLines(const QString& title, const PlotTextWidths& widths,
                                      double length, int maxLines);
