/*
 * A side pane that slides in over the right edge of its parent, with a resize handle on its left
 * and a body from the shared WindowParts factory. Its width comes from the stored "rpcPanelWidth"
 * preference. The handle writes that value, and the pane re-places itself when the preference
 * changes. setShown animates the geometry between a rectangle just past the parent's right edge
 * and one flush with it, and hides the pane when a slide-out finishes.
 */
#include "app/LogSlideOverPane.h"

#include "app/DocumentWindow.h"
#include "app/SidebarResizeHandle.h"
#include "app/Theme.h"
#include "app/WindowParts.h"
#include "app/WindowPreferences.h"
#include "core/UserDefaults.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>

#include <algorithm>

namespace WP = WindowPreferences;

LogSlideOverPane::LogSlideOverPane(DocumentWindow& window, QWidget* parent)
    : QWidget(parent), window_(window) {
    setObjectName(QStringLiteral("logSlideOver"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto& defaults = UserDefaults::shared();
    // The handle reads and writes the shared defaults directly, and the changed signal below moves
    // the pane.
    handle_ = new SidebarResizeHandle(
        [&defaults] { return WP::rpcPanelWidthValue(defaults); },
        [&defaults](double w) { defaults.setValue(WP::rpcPanelWidth, w); }, WP::logWidthMin,
        WP::logWidthMax, SidebarResizeHandle::DragDirection::leftEdge,
        QStringLiteral("Resize log pane"), this);
    row->addWidget(handle_);
    const auto& factory = WindowParts::shared().logPane;
    body_ = factory ? factory(window_) : nullptr;
    // Without a factory, or with one that returns null, a disabled centred "Log" label fills the
    // body.
    if (!body_) {
        auto* label = new QLabel(QStringLiteral("Log"), this);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setEnabled(false);
        body_ = label;
    }
    body_->setParent(this);
    row->addWidget(body_, 1);

    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(18 * 2);
    // The shadow falls to the left, onto the content the pane covers.
    shadow->setOffset(-8, 0);
    setGraphicsEffect(shadow);
    animation_ = new QPropertyAnimation(this, "geometry", this);
    animation_->setDuration(160);
    animation_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation_, &QPropertyAnimation::finished, this, [this] {
        // Hidden only if no new showing came in while sliding out.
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
    // The stored width is clamped to the pane's range, then 9 is added. A stored value above
    // logWidthMax gives logWidthMax + 9.
    return std::clamp(storedWidth, WP::logWidthMin, WP::logWidthMax) + 9;
}

QRect LogSlideOverPane::targetGeometry(bool shown) const {
    const QWidget* host = parentWidget();
    const int w = int(paneWidth(WP::rpcPanelWidthValue(UserDefaults::shared())));
    // With a host 1000 wide and w = 309, the shown rectangle starts at x = 691 and the hidden one
    // at x = 1024, fully out of view.
    const int x = shown ? host->width() - w : host->width() + 24;
    return QRect(x, 0, w, host->height());
}

void LogSlideOverPane::setShown(bool shown) {
    if (shown == shown_)
        return;
    shown_ = shown;
    const bool dark = window_.isDark();
    // Relies on the constructor's drop shadow being this widget's graphics effect.
    auto* shadow = static_cast<QGraphicsDropShadowEffect*>(graphicsEffect());
    shadow->setColor(QColor(0, 0, 0, int(255 * (dark ? 0.34 : 0.16))));
    animation_->stop();
    if (shown) {
        // A showing always starts off screen. A hiding starts from the current geometry, so
        // reversing mid-slide carries on from where the pane is.
        setGeometry(targetGeometry(false));
        show();
        raise();
    }
    animation_->setStartValue(geometry());
    animation_->setEndValue(targetGeometry(shown));
    animation_->start();
}

void LogSlideOverPane::place() {
    // While sliding, only the end point moves, so a width change does not cut the animation short.
    if (animation_->state() == QAbstractAnimation::Running)
        animation_->setEndValue(targetGeometry(shown_));
    else
        setGeometry(targetGeometry(shown_));
}

void LogSlideOverPane::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), window_.isDark() ? QColor::fromRgbF(0.085f, 0.087f, 0.094f)
                                        : QColor::fromRgbF(0.955f, 0.955f, 0.96f));
}
