/*
 * Builds the log pane that slides in over the plots from the host's trailing edge. It holds a
 * resize handle bound to the stored log width and the log body from WindowParts' factory, or a
 * disabled "Log" label when there is none, plus a separate gradient widget placed just left of it
 * as its shadow. setShown animates the geometry between targetGeometry(false) and
 * targetGeometry(true), and the pane is hidden only once the slide-out ends. Every move, resize,
 * show or hide of the pane re-places the shadow and matches its visibility.
 */
#include "app/window/LogSlideOverPane.h"

#include "app/appearance/Theme.h"
#include "app/appearance/WindowPreferences.h"
#include "app/window/DocumentWindow.h"
#include "app/window/SidebarResizeHandle.h"
#include "app/window/WindowParts.h"
#include "core/UserDefaults.h"
#include "widgets/SlideOverCover.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPropertyAnimation>

#include <algorithm>

namespace WP = WindowPreferences;

// The pane's shadow over the plots at its leading edge. A widget of its own, so the pane
// stays opaque: a plot frame under the pane then repaints neither the pane nor its log
// (a shadow effect on the pane itself drew and blurred the whole pane with every frame);
// only this narrow gradient is drawn again over each frame.
class LogPaneShadow final : public QWidget {
public:
    static constexpr int width = 24;
    explicit LogPaneShadow(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }
    void setDark(bool dark) {
        dark_ = dark;
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        // Alpha at the pane's edge: 255×0.34 → 86 when dark, 255×0.16 → 40 when light. The
        // gradient rises from transparent at x=0, over the plots, to a third of that at 60% of the
        // way, and reaches the full value at x=24, where it meets the pane.
        const int strongest = int(255 * (dark_ ? 0.34 : 0.16));
        QLinearGradient fade(0, 0, width, 0);
        fade.setColorAt(0, QColor(0, 0, 0, 0));
        fade.setColorAt(0.6, QColor(0, 0, 0, strongest / 3));
        fade.setColorAt(1, QColor(0, 0, 0, strongest));
        QPainter(this).fillRect(event->rect(), fade);
    }

private:
    bool dark_ = false;
};

LogSlideOverPane::LogSlideOverPane(DocumentWindow& window, QWidget* parent)
    : QWidget(parent), window_(window) {
    setObjectName(QStringLiteral("logSlideOver"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto& defaults = UserDefaults::shared();
    // Writes from the handle land in UserDefaults, and the changed connection below turns them
    // into place() calls.
    handle_ = new SidebarResizeHandle(
        [&defaults] { return WP::rpcPanelWidthValue(defaults); },
        [&defaults](double w) { defaults.setValue(WP::rpcPanelWidth, w); }, WP::logWidthMin,
        WP::logWidthMax, SidebarResizeHandle::DragDirection::leftEdge,
        QStringLiteral("Resize log pane"), this);
    row->addWidget(handle_);
    const auto& factory = WindowParts::shared().logPane;
    body_ = factory ? factory(window_) : nullptr;
    // A null or missing factory result falls back to a label, so body_ is never null afterwards.
    if (!body_) {
        auto* label = new QLabel(QStringLiteral("Log"), this);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setEnabled(false);
        body_ = label;
    }
    body_->setParent(this);
    row->addWidget(body_, 1);

    // Filled whole by paintEvent: what lies under the pane is never drawn for it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The rails of the plots and the capture under it stand left of it.
    SlideOverCover::mark(this);
    // Created on the parent as a sibling, not as a child, because it is drawn left of the pane's
    // own rect at x() - 24.
    shadow_ = new LogPaneShadow(parent);
    animation_ = new QPropertyAnimation(this, "geometry", this);
    animation_->setDuration(160);
    animation_->setEasingCurve(QEasingCurve::InOutQuad);
    // A pane shown again during its slide-out has shown_ true again, so the finished signal of the
    // stopped run does not hide it.
    connect(animation_, &QPropertyAnimation::finished, this, [this] {
        if (!shown_)
            hide();
    });
    connect(&defaults, &UserDefaults::changed, this, [this](const QString& key) {
        if (key == WP::rpcPanelWidth)
            place();
    });
    hide();
}

double LogSlideOverPane::paneWidth(double storedWidth) {
    // The added 9 is the handle. A stored 700 gives 560 + 9 = 569, and a stored 100 gives 260 + 9
    // = 269.
    return std::clamp(storedWidth, WP::logWidthMin, WP::logWidthMax) + 9;
}

QRect LogSlideOverPane::targetGeometry(bool shown) const {
    const QWidget* host = parentWidget();
    const int w = int(paneWidth(WP::rpcPanelWidthValue(UserDefaults::shared())));
    // Parked 24 past the host's width, so the 24-wide shadow, which sits at x - 24, also stays
    // outside the host.
    const int x = shown ? host->width() - w : host->width() + 24;
    return QRect(x, 0, w, host->height());
}

void LogSlideOverPane::setShown(bool shown) {
    // Repeated calls with the same value leave a running slide untouched.
    if (shown == shown_)
        return;
    shown_ = shown;
    shadow_->setDark(window_.isDark());
    // Stopped first so the new run starts from wherever the pane is now; reversing mid-slide then
    // turns back smoothly.
    animation_->stop();
    if (shown) {
        // Entering always starts off-screen. The pane is raised over the plots, and the shadow is
        // kept directly beneath it.
        setGeometry(targetGeometry(false));
        show();
        raise();
        shadow_->stackUnder(this);
    }
    animation_->setStartValue(geometry());
    animation_->setEndValue(targetGeometry(shown));
    animation_->start();
}

void LogSlideOverPane::place() {
    // During a slide only the end is moved, so a width change does not make the pane jump.
    if (animation_->state() == QAbstractAnimation::Running)
        animation_->setEndValue(targetGeometry(shown_));
    else
        setGeometry(targetGeometry(shown_));
}

void LogSlideOverPane::placeShadow() {
    shadow_->setGeometry(x() - LogPaneShadow::width, y(), LogPaneShadow::width, height());
    shadow_->setVisible(!isHidden());
}

void LogSlideOverPane::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    placeShadow();
}

void LogSlideOverPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeShadow();
}

void LogSlideOverPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    placeShadow();
}

void LogSlideOverPane::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    placeShadow();
}

void LogSlideOverPane::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Every pixel is filled, as Qt::WA_OpaquePaintEvent requires.
    p.fillRect(rect(), window_.isDark() ? QColor::fromRgbF(0.085f, 0.087f, 0.094f)
                                        : QColor::fromRgbF(0.955f, 0.955f, 0.96f));
}

QWidget& LogSlideOverPane::shadow() const {
    return *shadow_;
}
