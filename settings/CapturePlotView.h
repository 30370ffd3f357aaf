#pragma once

#include "settings/CapturePlotData.h"

#include <QColor>
#include <QWidget>

#include <optional>

class QPainter;

// The capture chart: one trace through the points in their order over linear axes with a
// light grid, tick labels and axis titles. Keeps no caches; every paint draws everything.
class CapturePlotView : public QWidget {
    Q_OBJECT
public:
    explicit CapturePlotView(QWidget* parent = nullptr);
    void setData(const CapturePlotData& data);
    const CapturePlotData& data() const { return data_; }

    // The first colour of the stored palette of the current appearance.
    QColor traceColor() const;
    bool isDarkAppearance() const;

    // The ranges, the ticks and their labels the chart shows at a canvas size (none at 120
    // points or less).
    struct Axes {
        QRectF plot;
        CaptureChartGeometry::Range x;
        CaptureChartGeometry::Range y;
        std::vector<double> xTicks;
        std::vector<double> yTicks;
        std::vector<QString> xLabels;
        std::vector<QString> yLabels;
    };
    static std::optional<Axes> axes(const QSizeF& size, const CapturePlotData& data);
    std::optional<Axes> axes() const { return axes(size(), data_); }

    // Draws the chart into a canvas of the given size (nothing at 120 points or less).
    static void draw(QPainter& painter, const QSizeF& size, const CapturePlotData& data,
                     const QColor& trace, const QColor& secondary, const QFont& font);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CapturePlotData data_;
};
