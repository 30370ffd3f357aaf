#include "widgets/KeyboardFocusReveal.h"

#include "widgets/CoveredControls.h"

#include <QApplication>
#include <QScrollArea>

namespace KeyboardFocusReveal {

void install(QScrollArea* area) {
    CoveredControls::markRevealing(area->viewport());
    // Held as a QWidget: focus also moves while the area is being torn down (its children
    // give up focus), when it is no longer a QScrollArea and must not be used as one.
    QWidget* areaWidget = area;
    QObject::connect(qApp, &QApplication::focusChanged, area, [areaWidget](QWidget*, QWidget* now) {
        auto* liveArea = qobject_cast<QScrollArea*>(areaWidget);
        QWidget* page = liveArea ? liveArea->widget() : nullptr;
        if (!now || !page || !page->isAncestorOf(now) ||
            !now->window()->testAttribute(Qt::WA_KeyboardFocusChange))
            return;
        liveArea->ensureWidgetVisible(now, 0, 8);
    });
}

} // namespace KeyboardFocusReveal
