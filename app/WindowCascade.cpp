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

QRect WindowCascade::fit(const QRect& frame, QSize minimum, const QRect& available) {
    if (!available.isValid())
        return frame;
    const auto axis = [](int start, int length, int least, int from, int room) {
        // Shrink toward the far edge first, then move back. A window whose minimum is longer
        // than the screen keeps its place as far as its title bar stays on the screen.
        start = std::max(start, from);
        length = std::max(least, std::min(length, from + room - start));
        const int reach = length <= room ? length : std::min(room, 4 * step);
        start = std::max(from, std::min(start, from + room - reach));
        return std::pair(start, length);
    };
    const auto [x, width] =
        axis(frame.x(), frame.width(), minimum.width(), available.x(), available.width());
    const auto [y, height] =
        axis(frame.y(), frame.height(), minimum.height(), available.y(), available.height());
    return QRect(x, y, width, height);
}

void WindowCascade::stepAside(QWidget& window, const std::function<bool(const QWidget&)>& isPeer,
                              bool fitToScreen) {
    // Client-area positions on both sides: a window not shown yet knows no frame, so windows
    // of a kind are placed (restored, centred) by their client area, and compared by it.
    std::vector<QPoint> open;
    // The desktop's window frame, as an open window of the kind wears it: the client areas
    // keep that much inside the screen, so a window placed at its top-left keeps its title
    // bar on the screen. The last frame seen stands in while no open window knows its own
    // yet (the first window, or windows shown at once from the command line).
    static QMargins decoration(0, step, 0, 0);
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget != &window && widget->isVisible() && isPeer(*widget)) {
            open.push_back(widget->geometry().topLeft());
            const QRect outer = widget->frameGeometry();
            const QRect inner = widget->geometry();
            if (outer != inner)
                decoration =
                    QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                             outer.right() - inner.right(), outer.bottom() - inner.bottom());
        }
    const QRect frame = window.geometry();
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect clientArea = screen ? screen->availableGeometry() - decoration : QRect();
    QRect placed(place(frame, open, clientArea), frame.size());
    if (fitToScreen)
        placed = fit(placed, window.minimumSize(), clientArea);
    if (placed != frame)
        window.setGeometry(placed);
}
