/*
 * Builds the graph controls and their painting. The toggle and action buttons share one layout:
 * labelSize gives the size hint, paintFrame draws the rounded frame and focus ring, and iconRect
 * and paintCaption place the icon and caption. All of these repeat the same 9 / 24 / 5 / 9 pixel
 * constants, so changing one means changing each helper that uses it. A toggle's on state changes
 * only through setOn, which also updates the tooltip and notifies assistive tools through an
 * accessible interface whose factory is installed once. FadingGraphControlPane fades a backdrop
 * holding its row of controls, recomputing the target opacity whenever its hover, always-visible
 * or keyboard-focus flag changes.
 */
#include "widgets/GraphControls.h"

#include "widgets/FocusRing.h"
#include "widgets/PlainToolTip.h"
#include "widgets/SymbolIcons.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QStyleOption>

#include <mutex>

namespace {

// The caption is 1.5 points smaller than the widget's font, floored at 7: a 9-point font gives
// 7.5, an 8-point font gives 7 rather than 6.5.
QFont captionFont(const QWidget* widget) {
    QFont font = widget->font();
    font.setPointSizeF(std::max(7.0, font.pointSizeF() - 1.5));
    return font;
}

// Multiplies the existing alpha instead of replacing it, so a translucent palette colour stays
// proportionally fainter: alpha 0.5 with 0.18 gives 0.09.
QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(float(c.alphaF() * alpha));
    return c;
}

struct FrameColors {
    QColor foreground, fill, stroke;
};

// On, the frame uses the highlight colour, tinted for fill and stroke. Off, it uses the window
// text colour, and its stroke comes from the secondary colour, ending at 0.55 × 0.16 ≈ 0.088 of
// the text's alpha.
FrameColors frameColors(const QPalette& palette, bool toggleOn) {
    const QColor accent = palette.color(QPalette::Highlight);
    const QColor primary = palette.color(QPalette::WindowText);
    if (toggleOn)
        return {accent, withAlpha(accent, 0.18), withAlpha(accent, 0.34)};
    return {primary, withAlpha(primary, 0.08),
            withAlpha(graphControlSecondaryColor(palette), 0.16)};
}

// Icon 24 x 16, 5 between icon and caption, padding 9 / 5; the icon alone without a caption.
QSize labelSize(const QWidget* widget, const QString& title, bool captionShown) {
    const QFontMetrics fm(captionFont(widget));
    const int caption = captionShown ? 5 + fm.horizontalAdvance(title) : 0;
    // With a caption of advance 20 the width is 9 + 24 + 5 + 20 + 9 = 67; without one it is 42. A
    // font taller than 16 pixels makes the button taller than the icon needs.
    return QSize(9 + 24 + caption + 9, 5 + std::max(16, fm.height()) + 5);
}

void paintFrame(QPainter& p, const QWidget* widget, const FrameColors& colors) {
    const QRectF rect = widget->rect();
    QPainterPath shape;
    // Inset by half a pixel so the antialiased 1-pixel stroke lies inside the widget instead of
    // being cut in half at its edge.
    shape.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    p.fillPath(shape, colors.fill);
    p.setPen(QPen(colors.stroke, 1));
    p.drawPath(shape);
    QStyleOption option;
    option.initFrom(widget);
    // The ring is painted only when FocusRing::shows accepts the option that initFrom filled from
    // the widget's current state.
    if (!FocusRing::shows(option))
        return;
    // Over the frame's edge, as on the application's push buttons.
    FocusRing::paint(p, widget->palette(), rect, {}, 6);
}

void paintCaption(QPainter& p, const QWidget* widget, const QRect& rect, const QString& title,
                  const QColor& color) {
    p.setFont(captionFont(widget));
    p.setPen(color);
    // The text box starts after the left padding, icon and gap (38 pixels) and leaves the 9-pixel
    // right padding, matching the widths labelSize adds.
    const QRect text(rect.left() + 9 + 24 + 5, rect.top(), rect.width() - (9 + 24 + 5 + 9),
                     rect.height());
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, title);
}

QRectF iconRect(const QRect& rect) {
    // QRect::center() rounds down: for a 26-pixel-high button it gives 12, so the box spans 4.5 to
    // 20.5.
    return QRectF(rect.left() + 9, rect.center().y() - 8 + 0.5, 24, 16);
}

} // namespace

QColor graphControlSecondaryColor(const QPalette& palette) {
    // The window text colour at 55 % of its alpha, shared by the off frames, the grip symbol and
    // the backdrop's stroke.
    return withAlpha(palette.color(QPalette::WindowText), 0.55);
}

namespace {

// Assistive tools read a toggle's title as its name, "On" or "Off" as its value and its on
// state as checked; Press and Toggle flip it as a click does.
class AccessibleGraphToggle final : public QAccessibleWidget {
public:
    explicit AccessibleGraphToggle(GraphControlToggleButton* toggle)
        : QAccessibleWidget(toggle, QAccessible::Button) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return toggle()->accessibilityValue();
        if (t == QAccessible::Name)
            return toggle()->text();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        // Read from the toggle each time it is asked, so it follows setOn without a cached copy.
        state.checked = toggle()->isOn();
        return state;
    }
    QStringList actionNames() const override {
        return QStringList{pressAction(), toggleAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        // A disabled toggle does nothing on Press or Toggle; every other action name goes to the
        // base class.
        if ((name == pressAction() || name == toggleAction()) && toggle()->isEnabled())
            toggle()->click();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    GraphControlToggleButton* toggle() const {
        // The static_cast holds because the factory creates this interface only for objects that
        // qobject_cast accepts as toggles.
        return static_cast<GraphControlToggleButton*>(widget());
    }
};

QAccessibleInterface* accessibleGraphToggleFactory(const QString&, QObject* object) {
    if (auto* toggle = qobject_cast<GraphControlToggleButton*>(object))
        return new AccessibleGraphToggle(toggle);
    // Returning null lets Qt try its other factories and its default interface for every other
    // object.
    return nullptr;
}

} // namespace

GraphControlToggleButton::GraphControlToggleButton(const QString& title,
                                                   GraphControlIcon::Kind icon, bool isOn,
                                                   std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), kind_(icon), on_(!isOn) {
    static std::once_flag factoryInstalled;
    // Installed once per process, when the first toggle is constructed.
    std::call_once(factoryInstalled,
                   [] { QAccessible::installFactory(accessibleGraphToggleFactory); });
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setOn(isOn);
    // Connected only when given: calling an empty std::function would throw std::bad_function_call
    // on the first click.
    if (action)
        connect(this, &QAbstractButton::clicked, this, std::move(action));
}

void GraphControlToggleButton::setOn(bool on) {
    // A repeated state also skips the tooltip, the accessibility events and the repaint.
    if (on == on_)
        return;
    on_ = on;
    // For a title "FFT" that is on, the tooltip reads "FFT on".
    setToolTip(plainToolTip(text() + (on ? QStringLiteral(" on") : QStringLiteral(" off"))));
    // The events are built only while an assistive client is listening.
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, accessibilityValue());
        QAccessible::updateAccessibility(&event);
        QAccessible::State changed;
        // The change mask only names the checked flag; tools read its new value back through
        // state().
        changed.checked = true;
        QAccessibleStateChangeEvent stateEvent(this, changed);
        QAccessible::updateAccessibility(&stateEvent);
    }
    update();
}

QString GraphControlToggleButton::accessibilityValue() const {
    return on_ ? QStringLiteral("On") : QStringLiteral("Off");
}

void GraphControlToggleButton::setCaptionShown(bool shown) {
    if (shown == captionShown_)
        return;
    captionShown_ = shown;
    // updateGeometry makes the layout read sizeHint again, which loses the caption's width (down
    // to 42) when hidden.
    updateGeometry();
    update();
}

QSize GraphControlToggleButton::sizeHint() const {
    return labelSize(this, text(), captionShown_);
}

void GraphControlToggleButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const FrameColors colors = frameColors(palette(), on_);
    paintFrame(p, this, colors);
    const auto iconColors = GraphControlIcon::colors(on_, palette().color(QPalette::Highlight),
                                                     palette().color(QPalette::WindowText),
                                                     graphControlSecondaryColor(palette()));
    GraphControlIcon::paint(p, iconRect(rect()), kind_, iconColors);
    if (captionShown_)
        paintCaption(p, this, rect(), text(), colors.foreground);
}

GraphControlActionButton::GraphControlActionButton(const QString& title, const QString& systemImage,
                                                   std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), systemImage_(systemImage) {
    setText(title);
    setAccessibleName(title);
    // Unlike the toggle's, this tooltip is the bare title, since there is no state to report.
    setToolTip(plainToolTip(title));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    if (action)
        connect(this, &QAbstractButton::clicked, this, std::move(action));
}

void GraphControlActionButton::setCaptionShown(bool shown) {
    if (shown == captionShown_)
        return;
    captionShown_ = shown;
    updateGeometry();
    update();
}

QSize GraphControlActionButton::sizeHint() const {
    return labelSize(this, text(), captionShown_);
}

void GraphControlActionButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // An action button has no on state, so it always uses the off colours.
    const FrameColors colors = frameColors(palette(), false);
    paintFrame(p, this, colors);
    const QRectF icon = iconRect(rect());
    // The symbol is a 14 × 14 square centred in the 24 × 16 icon box.
    SymbolIcons::paint(p, QRectF(icon.center().x() - 7, icon.center().y() - 7, 14, 14),
                       systemImage_, colors.foreground);
    if (captionShown_)
        paintCaption(p, this, rect(), text(), colors.foreground);
}

GraphRailGripMenu::GraphRailGripMenu(const QString& title, bool canMoveUp, bool canMoveDown,
                                     std::function<void()> onMoveUp,
                                     std::function<void()> onMoveDown,
                                     std::function<void()> onOpenWindow, QWidget* parent)
    : QToolButton(parent) {
    setFixedSize(28, 28);
    setAutoRaise(true);
    // InstantPopup opens the menu on press; the button itself runs no action.
    setPopupMode(QToolButton::InstantPopup);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    const QString label = QStringLiteral("Move ") + title;
    setToolTip(plainToolTip(label));
    setAccessibleName(label);
    auto* menu = new QMenu(this);
    moveUp_ = menu->addAction(SymbolIcons::icon("arrow.up"_symbol), QStringLiteral("Move Up"));
    moveDown_ =
        menu->addAction(SymbolIcons::icon("arrow.down"_symbol), QStringLiteral("Move Down"));
    if (onMoveUp)
        connect(moveUp_, &QAction::triggered, this, std::move(onMoveUp));
    if (onMoveDown)
        connect(moveDown_, &QAction::triggered, this, std::move(onMoveDown));
    // Without a callback openWindow_ stays null, so openWindowAction() returns null and the menu
    // has no separator.
    if (onOpenWindow) {
        menu->addSeparator();
        openWindow_ = menu->addAction(SymbolIcons::icon("arrow.up.right.square"_symbol),
                                      QStringLiteral("Open in Window"));
        connect(openWindow_, &QAction::triggered, this, std::move(onOpenWindow));
    }
    setMenu(menu);
    // Called last, once both move actions exist, since setCanMove dereferences them.
    setCanMove(canMoveUp, canMoveDown);
}

void GraphRailGripMenu::setCanMove(bool up, bool down) {
    moveUp_->setEnabled(up);
    moveDown_->setEnabled(down);
}

namespace {

// The ring of the rail's buttons around a bare symbol control (which has no frame of its own),
// while it has the keyboard focus.
void paintBareControlRing(QPainter& p, const QWidget* control) {
    // The same ring as paintFrame's, around the whole control, for controls that draw no frame.
    QStyleOption option;
    option.initFrom(control);
    if (!FocusRing::shows(option))
        return;
    FocusRing::paint(p, control->palette(), QRectF(control->rect()), {}, 6);
}

} // namespace

void GraphRailGripMenu::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // This replaces QToolButton's painting entirely, so no raised panel or menu arrow is drawn;
    // the 14 × 14 symbol at 7, 7 is centred in the 28 × 28 button.
    SymbolIcons::paint(p, QRectF(7, 7, 14, 14), "line.3.horizontal"_symbol,
                       graphControlSecondaryColor(palette()));
    paintBareControlRing(p, this);
}

void GraphControlCloseButton::paintEvent(QPaintEvent* event) {
    // The base paints first and its painter has ended before this second painter draws the ring on
    // top.
    QToolButton::paintEvent(event);
    QPainter p(this);
    paintBareControlRing(p, this);
}

namespace {

// The controls' backdrop: the window colour, nearly opaque, under the whole row, so that the
// translucent button fills and the bare grip and close symbols stay legible over any trace.
// It fades with the controls.
class GraphControlBackdrop final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
        // The window colour at 0.92 of its alpha, with a corner radius of 9.
        p.fillPath(shape, withAlpha(palette().color(QPalette::Window), 0.92));
        p.setPen(QPen(withAlpha(graphControlSecondaryColor(palette()), 0.16), 1));
        p.drawPath(shape);
    }
};

} // namespace

FadingGraphControlPane::FadingGraphControlPane(bool alwaysVisible, QWidget* parent)
    : QWidget(parent), alwaysVisible_(alwaysVisible) {
    // Hover events are on so that event() receives HoverEnter, HoverMove and HoverLeave.
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(10, 4, 10, 4);
    content_ = new GraphControlBackdrop(this);
    outer->addWidget(content_);
    row_ = new QHBoxLayout(content_);
    row_->setContentsMargins(6, 6, 6, 6);
    row_->setSpacing(6);
    // The effect sits on content_, so the backdrop and every control in row_ fade together while
    // the pane keeps its margins.
    effect_ = new QGraphicsOpacityEffect(content_);
    effect_->setOpacity(contentOpacity());
    content_->setGraphicsEffect(effect_);
    animation_ = new QPropertyAnimation(effect_, "opacity", this);
    animation_->setDuration(160);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    // Faded-out controls are hidden in their place, so Tab and assistive tools skip them.
    QSizePolicy keepsPlace = content_->sizePolicy();
    keepsPlace.setRetainSizeWhenHidden(true);
    content_->setSizePolicy(keepsPlace);
    // shown_ starts at the initial target, so animate() emits shownChanged only on a real change.
    shown_ = contentOpacity() > 0;
    content_->setVisible(shown_);
    connect(animation_, &QPropertyAnimation::finished, this, [this] {
        // The target is checked again when the animation ends; stop() does not emit finished, so
        // an interrupted fade-out never hides the content.
        if (contentOpacity() == 0 && !reachableByKeyboard_)
            content_->hide();
    });
}

void FadingGraphControlPane::setReachableByKeyboard() {
    if (reachableByKeyboard_)
        return;
    // This is one way: nothing resets the flag, so the content is never hidden again after a fade.
    reachableByKeyboard_ = true;
    // Shown at no opacity, the controls stay Tab stops; the focus on one of them shows them all.
    content_->show();
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // A null widget, when the focus leaves the application, counts as outside.
        setFocusInside(now && content_->isAncestorOf(now));
    });
}

// The focus leaves the controls while QWidget tears them down, after this part of the pane is
// gone: the watch must end first.
FadingGraphControlPane::~FadingGraphControlPane() {
    disconnect(focusWatch_);
}

void FadingGraphControlPane::setFocusInside(bool inside) {
    if (inside == focusInside_)
        return;
    focusInside_ = inside;
    animate();
}

void FadingGraphControlPane::setAlwaysVisible(bool always) {
    alwaysVisible_ = always;
    // Hovering is cleared so that turning always-visible off later fades the controls out instead
    // of keeping a stale hover; animate runs even if the value did not change.
    if (always)
        hovering_ = false;
    animate();
}

void FadingGraphControlPane::setHovering(bool hovering) {
    // While always visible, hover changes are ignored and hovering_ stays false.
    if (alwaysVisible_ || hovering == hovering_)
        return;
    hovering_ = hovering;
    animate();
}

void FadingGraphControlPane::animate() {
    // The fade restarts from the effect's current opacity, so a reversal mid-fade continues from
    // where it was, not from 0 or 1.
    animation_->stop();
    // Shown before a fade-in so that it is visible throughout; hiding after a fade-out is left to
    // the finished handler.
    if (contentOpacity() > 0)
        content_->show();
    animation_->setStartValue(effect_->opacity());
    animation_->setEndValue(contentOpacity());
    animation_->start();
    // shownChanged fires when the target crosses 0, at the start of a fade rather than at its end.
    if (shown_ != (contentOpacity() > 0)) {
        shown_ = !shown_;
        Q_EMIT shownChanged(shown_);
    }
}

bool FadingGraphControlPane::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::Enter:
        // Enter and Leave are handled as well as the hover events; setHovering's no-change check
        // absorbs the repeated HoverMove events.
        setHovering(true);
        break;
    case QEvent::HoverLeave:
    case QEvent::Leave:
        setHovering(false);
        break;
    default:
        break;
    }
    return QWidget::event(event);
}
