#pragma once

#include <QString>

#include <vector>

class PlotTextWidths;

// The names a legend's rows show, each cut to its row's room (`widths`, in the font measured by
// `font`; 0 shows no name). Names are cut in the middle, keeping their beginning and end; where
// that makes two different names read alike (a long shared beginning, such as the device's name,
// cut away down to the same last letters), those rows keep their ends or the part where the names
// differ instead, so the rows of one legend always read apart.
std::vector<QString> plotLegendRowNames(const std::vector<QString>& labels,
                                        const std::vector<double>& widths,
                                        const PlotTextWidths& font);
