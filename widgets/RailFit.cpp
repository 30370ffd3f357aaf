#include "widgets/RailFit.h"

#include "widgets/GraphControls.h"

#include <QLayout>
#include <QWidget>

namespace {

void showCaptions(FadingGraphControlPane& rail, bool shown) {
    for (auto* toggle : rail.findChildren<GraphControlToggleButton*>())
        toggle->setCaptionShown(shown);
    for (auto* action : rail.findChildren<GraphControlActionButton*>())
        action->setCaptionShown(shown);
}

// The rail's width as it stands, measured at once after its buttons changed (the layouts
// would otherwise learn of it only on their next pass).
int measuredWidth(FadingGraphControlPane& rail) {
    rail.row()->invalidate();
    if (QWidget* controls = rail.row()->parentWidget())
        controls->updateGeometry();
    if (QLayout* outer = rail.layout())
        outer->invalidate();
    return rail.sizeHint().width();
}

} // namespace

int fitGraphRail(FadingGraphControlPane& rail, int room, QWidget* spare) {
    showCaptions(rail, true);
    if (spare)
        spare->setVisible(true);
    int width = measuredWidth(rail);
    if (width <= room)
        return width;
    showCaptions(rail, false);
    width = measuredWidth(rail);
    if (width <= room || !spare)
        return width;
    spare->setVisible(false);
    return measuredWidth(rail);
}
