#include "app/window/WindowCascade.h"

#include <QApplication>
#include <QEvent>
#include <QMargins>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <utility>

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

QRect WindowCascade::arrange(const QRect& frame, QSize minimum,
                             const std::vector<QPoint>& openTopLefts, const QRect& available) {
    if (!available.isValid())
        return QRect(place(frame, openTopLefts, available), frame.size());
    const QSize least = minimum.boundedTo(available.size());
    const QSize wanted = frame.size().boundedTo(available.size()).expandedTo(least);
    // The window at `at` as large as it may be there, or an invalid size where even its
    // minimum would run past the far edges.
    const auto sizedAt = [&](QPoint at) {
        const QSize size = wanted.boundedTo(
            QSize(available.right() + 1 - at.x(), available.bottom() + 1 - at.y()));
        return size.width() >= std::max(least.width(), 1) &&
                       size.height() >= std::max(least.height(), 1)
                   ? size
                   : QSize();
    };
    // Where it was, moved back onto the screen as far as it ran off (a frame saved on a
    // larger screen keeps as much of its size as this one allows).
    QPoint at(std::clamp(frame.x(), available.left(), available.right() + 1 - wanted.width()),
              std::clamp(frame.y(), available.top(), available.bottom() + 1 - wanted.height()));
    int round = 0;
    // Each open window can push the new one at most once a round.
    for (std::size_t tries = 0; tries < 4 * (openTopLefts.size() + 1); ++tries) {
        if (!lies(at, openTopLefts))
            return QRect(at, sizedAt(at));
        QPoint next = at + QPoint(step, step);
        if (!sizedAt(next).isValid()) {
            next = available.topLeft() + QPoint(step * round++, 0);
            if (!sizedAt(next).isValid()) {
                next = available.topLeft();
                round = 1;
            }
        }
        at = next;
    }
    return QRect(available.topLeft(), wanted);
}

namespace {

using WindowCascade::Desktop;

std::optional<Desktop>& desktopForTesting() {
    static std::optional<Desktop> desktop;
    return desktop;
}

// The frame the desktop has drawn around a shown window; none before it has.
std::optional<QMargins> drawnFrame(const QWidget& window) {
    if (const std::optional<Desktop>& injected = desktopForTesting())
        return window.isVisible() ? std::optional(injected->frame) : std::nullopt;
    const QRect outer = window.frameGeometry();
    const QRect inner = window.geometry();
    if (outer == inner)
        return std::nullopt;
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                    outer.right() - inner.right(), outer.bottom() - inner.bottom());
}

// The desktop's window frame as last drawn: the client areas keep that much inside the
// screen, so a window placed at its top-left keeps its title bar on the screen. Until one is
// drawn (the first window, or windows shown at once from the command line), a title bar of a
// step and thin borders.
constexpr QMargins frameGuessed(WindowCascade::step / 4, WindowCascade::step,
                                WindowCascade::step / 4, WindowCascade::step / 4);
QMargins& expectedFrame() {
    static QMargins frame = frameGuessed;
    return frame;
}

QRect screenArea(const QWidget& window) {
    if (const std::optional<Desktop>& injected = desktopForTesting())
        return injected->available;
    const QScreen* screen = QGuiApplication::screenAt(window.geometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// Shrinks and moves a window onto `clientArea`, its minimum giving way to a smaller screen.
void fitWindow(QWidget& window, const std::vector<QPoint>& open, const QRect& clientArea) {
    if (clientArea.isValid()) {
        const QSize least = window.minimumSize().boundedTo(clientArea.size());
        if (least != window.minimumSize())
            window.setMinimumSize(least);
    }
    const QRect frame = window.geometry();
    const QRect placed = WindowCascade::arrange(frame, window.minimumSize(), open, clientArea);
    if (placed != frame)
        window.setGeometry(placed);
}

// Once the desktop has drawn the frame of a window placed by the frame expected (by the
// window's first paint), a window placed at the free area's left or top edge goes to that
// edge of the area the frame drawn leaves (so that the next window steps aside from it
// there), and a larger frame than expected moves the window back onto the screen.
class FrameCheck final : public QObject {
public:
    FrameCheck(QWidget& window, QMargins expected) : QObject(&window), expected_(expected) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint)
            return false;
        watched->removeEventFilter(this);
        deleteLater();
        auto& window = *static_cast<QWidget*>(watched);
        const std::optional<QMargins> frame = drawnFrame(window);
        if (!frame)
            return false;
        expectedFrame() = *frame;
        const QRect area = screenArea(window);
        if (!area.isValid() || *frame == expected_)
            return false;
        const QRect expectedArea = area - expected_;
        const QRect drawnArea = area - *frame;
        QRect placed = window.geometry();
        if (placed.left() == expectedArea.left())
            placed.moveLeft(drawnArea.left());
        if (placed.top() == expectedArea.top())
            placed.moveTop(drawnArea.top());
        if (placed != window.geometry())
            window.setGeometry(placed);
        const bool larger = frame->left() > expected_.left() || frame->top() > expected_.top() ||
                            frame->right() > expected_.right() ||
                            frame->bottom() > expected_.bottom();
        if (larger && !area.contains(placed + *frame))
            fitWindow(window, {}, drawnArea);
        return false;
    }

private:
    QMargins expected_;
};

} // namespace

void WindowCascade::setDesktopForTesting(std::optional<Desktop> desktop) {
    desktopForTesting() = std::move(desktop);
    expectedFrame() = frameGuessed; // it has drawn none yet
}

void WindowCascade::stepAside(QWidget& window, const std::function<bool(const QWidget&)>& isPeer) {
    // Client-area positions on both sides: a window not shown yet knows no frame, so windows
    // of a kind are placed (restored, centred) by their client area, and compared by it.
    std::vector<QPoint> open;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget == &window || !widget->isVisible())
            continue;
        if (isPeer(*widget))
            open.push_back(widget->geometry().topLeft());
        // The desktop frames every plain window alike, of this kind or another.
        if (widget->windowType() == Qt::Window)
            if (const std::optional<QMargins> frame = drawnFrame(*widget))
                expectedFrame() = *frame;
    }
    const QRect area = screenArea(window);
    const QRect clientArea = area.isValid() ? area - expectedFrame() : QRect();
    fitWindow(window, open, clientArea);
    if (!window.isVisible())
        window.installEventFilter(new FrameCheck(window, expectedFrame()));
}

void WindowCascade::centreOver(QWidget& window, const QWidget& over) {
    QRect placed(QPoint(), window.size());
    placed.moveCenter(over.geometry().center());
    window.setGeometry(placed);
    stepAside(window, [](const QWidget&) { return false; });
}
