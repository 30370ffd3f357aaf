#pragma once
// What a user reads right of a plot with the rail's Labels on: the vertical title as drawn, and
// the extra axes apart from one another with no text across their lines.
#include "plot/PlotAxisLabels.h"
#include "plot/PlotCanvas.h"

#include <QString>

#include <gtest/gtest.h>

#include <map>

// The vertical title as the canvas draws it, its lines joined by blanks.
inline QString shownVerticalTitle(const PlotCanvas& canvas) {
    QString shown;
    for (const PlotAxisLabel& label : canvas.axisLabels())
        if (label.kind == PlotAxisLabel::Kind::verticalTitle)
            shown += (shown.isEmpty() ? QString() : QStringLiteral(" ")) + label.text;
    return shown;
}

// The extra axes' lines at least 10 apart (not piled up), each with at least `textsPerAxis` texts
// in its colour, and no text of the canvas across any of the lines.
inline ::testing::AssertionResult extraAxesReadApart(const PlotCanvas& canvas, int textsPerAxis) {
    const std::vector<double> axes = canvas.independentAxisXs();
    for (std::size_t i = 1; i < axes.size(); ++i)
        if (axes[i] - axes[i - 1] < 10)
            return ::testing::AssertionFailure() << "axes " << i - 1 << " and " << i << " pile up";
    std::map<QRgb, int> textsByColour;
    for (const PlotAxisLabel& label : canvas.axisLabels()) {
        for (const double x : axes)
            if (x > label.rect.left() - 1 && x < label.rect.right() + 1)
                return ::testing::AssertionFailure()
                       << "\"" << label.text.toStdString() << "\" crosses the axis at " << x;
        if (label.kind == PlotAxisLabel::Kind::independentAxis)
            ++textsByColour[label.color.rgb()];
    }
    if (textsByColour.size() != axes.size())
        return ::testing::AssertionFailure()
               << axes.size() << " axes with texts in " << textsByColour.size() << " colours";
    for (const auto& [colour, texts] : textsByColour)
        if (texts < textsPerAxis)
            return ::testing::AssertionFailure() << "an axis with " << texts << " texts";
    return ::testing::AssertionSuccess();
}
