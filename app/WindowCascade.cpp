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

// Steps from `from` until no open window lies there, starting again at the available area's
// top-left corner where the next step would take `reach` past its far edges; the last
// corner tried, with `free` false, when every one was taken.
QPoint cascade(QPoint from, const std::vector<QPoint>& openTopLefts, const QRect& available,
               QSize reach, bool& free) {
    using WindowCascade::step;
    QPoint candidate = from;
    // Each open window can push the new one at most once; the wrap adds one more pass.
    for (std::size_t tries = 0; tries <= 2 * openTopLefts.size() + 1; ++tries) {
        if (!lies(candidate, openTopLefts)) {
            free = true;
            return candidate;
        }
        QPoint next = candidate + QPoint(step, step);
        if (available.isValid() && (next.x() + reach.width() > available.x() + available.width() ||
                                    next.y() + reach.height() > available.y() + available.height()))
            next = available.topLeft();
        candidate = next;
    }
    free = false;
    return candidate;
}

} // namespace

QPoint WindowCascade::place(const QRect& frame, const std::vector<QPoint>& openTopLefts,
                            const QRect& available) {
    bool free = false;
    // A window that fits on the screen stays on it whole, its status bar included, where a
    // free place allows; otherwise (a window about as large as the screen, or larger) it
    // keeps at least its title bar there.
    if (available.isValid() && frame.width() <= available.width() &&
        frame.height() <= available.height()) {
        const QPoint whole = cascade(frame.topLeft(), openTopLefts, available, frame.size(), free);
        if (free)
            return whole;
    }
    return cascade(frame.topLeft(), openTopLefts, available, QSize(step * 4, step * 4), free);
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
