#pragma once

#include <QFont>
#include <QString>

#include <cstdint>

// Widths of the plot's short texts (tick labels, legend rows, axis titles). The same texts
// come back frame after frame while only their places move, so each width is shaped once
// and kept, per thread, instead of once per frame per pane.
class PlotTextWidths {
public:
    explicit PlotTextWidths(const QFont& font);

    double advance(const QString& text) const;
    // The text cut with an ellipsis to `width`, as QFontMetricsF::elidedText cuts it.
    QString elided(const QString& text, Qt::TextElideMode mode, double width) const;

    // How many texts this thread has shaped (widths and cuts not found among those kept): what
    // fitting the plot's texts costs, counted rather than timed.
    static std::uint64_t shapedTexts();

private:
    QFont font_;
    QString fontKey_;
};
