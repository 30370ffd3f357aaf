/*
 * followPalette() calls redraw once at once, then parents a PaletteFollower to the widget that
 * filters its events and calls redraw again on each PaletteChange the widget itself receives.
 */
#include "widgets/PaletteFollower.h"

#include <QEvent>
#include <QWidget>

namespace {

class PaletteFollower final : public QObject {
public:
    PaletteFollower(QWidget* widget, std::function<void()> redraw)
        : QObject(widget), redraw_(std::move(redraw)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::PaletteChange && watched == parent())
            redraw_();
        // Never consumes the event.
        return false;
    }

private:
    std::function<void()> redraw_;
};

} // namespace

void followPalette(QWidget* widget, std::function<void()> redraw) {
    redraw();
    new PaletteFollower(widget, std::move(redraw));
}
