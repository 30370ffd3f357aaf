#include "widgets/KeyboardFocusReveal.h"

#include <QApplication>
#include <QScrollArea>

namespace KeyboardFocusReveal {

void install(QScrollArea* area) {
    QObject::connect(qApp, &QApplication::focusChanged, area, [area](QWidget*, QWidget* now) {
        QWidget* page = area->widget();
        if (!now || !page || !page->isAncestorOf(now) ||
            !now->window()->testAttribute(Qt::WA_KeyboardFocusChange))
            return;
        area->ensureWidgetVisible(now, 0, 8);
    });
}

} // namespace KeyboardFocusReveal
