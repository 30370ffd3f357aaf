#include "app/WindowCascade.h"

#include <QApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace {

bool lies(const QPoint& candidate, const std::vector<QPoint>& openTopLefts) {
    return std::any_of(openTopLefts.begin(), openTopLefts.end(), [&](const QPoint& open) {
        return std::abs(open.x() - candidate.x()) < WindowCascade::step / 2 &&
               std::abs(open.y() - candidate.y()) < WindowCascade::step / 2;
    });
}

} // namespace

QPoint WindowCascade::place(const QRect& frame, const std::vector<QPoint>& openTopLefts,
                            const QRect& available) {
    QPoint candidate = frame.topLeft();
    // Each open window can push the new one at most once; the wrap adds one more pass.
    for (std::size_t tries = 0; tries <= 2 * openTopLefts.size() + 1; ++tries) {
        if (!lies(candidate, openTopLefts))
            return candidate;
        QPoint next = candidate + QPoint(step, step);
        // A window that fits on the screen stays on it whole, its status bar included; a
        // larger one keeps at least its title bar there. Past the available area's far edges
        // the steps start again at its top-left corner.
        if (available.isValid()) {
            const bool fits =
                frame.width() <= available.width() && frame.height() <= available.height();
            const QSize reach = fits ? frame.size() : QSize(step * 4, step * 4);
            if (next.x() + reach.width() > available.x() + available.width() ||
                next.y() + reach.height() > available.y() + available.height())
                next = available.topLeft();
        }
        candidate = next;
    }
    return candidate;
}

void WindowCascade::stepAside(QWidget& window, const std::function<bool(const QWidget&)>& isPeer) {
    // Client-area positions on both sides: a window not shown yet knows no frame, so windows
    // of a kind are placed (restored, centred) by their client area, and compared by it.
    std::vector<QPoint> open;
    // The desktop's window frame, as an open window of the kind wears it: the client areas
    // keep that much inside the screen, so a window placed at its top-left keeps its title
    // bar on the screen.
    QMargins decoration;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget != &window && widget->isVisible() && isPeer(*widget)) {
            open.push_back(widget->geometry().topLeft());
            const QRect outer = widget->frameGeometry();
            const QRect inner = widget->geometry();
            decoration = QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                                  outer.right() - inner.right(), outer.bottom() - inner.bottom());
        }
    const QRect frame = window.geometry();
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect clientArea = screen ? screen->availableGeometry() - decoration : QRect();
    const QPoint topLeft = place(frame, open, clientArea);
    if (topLeft != frame.topLeft())
        window.setGeometry(QRect(topLeft, frame.size()));
}
