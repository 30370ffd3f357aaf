#pragma once

#include "core/PlotModel.h"

#include <QObject>

#include <cstdint>
#include <map>

// The axis choices a window keeps for each of its plot panes: shared or independent vertical
// axes, and labels on the independent ones. A pane nobody chose for has independent axes
// without labels. The window's panes and pop-outs read them; its board layouts store them.
class PaneAxisChoices final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    VerticalAxisMode verticalAxisMode(std::int64_t paneId) const;
    bool independentAxisLabels(std::int64_t paneId) const;
    void setVerticalAxisMode(std::int64_t paneId, VerticalAxisMode mode);
    void setIndependentAxisLabels(std::int64_t paneId, bool on);
    // A closed pane's choices go with it.
    void forget(std::int64_t paneId);
    // Every pane's choices at once (a restored board layout).
    void replace(std::map<std::int64_t, VerticalAxisMode> modes,
                 std::map<std::int64_t, bool> labels);

signals:
    void changed();

private:
    std::map<std::int64_t, VerticalAxisMode> verticalAxisModes_;
    std::map<std::int64_t, bool> independentAxisLabels_;
};
