#pragma once

#include "widgets/GraphControlIcon.h"

#include <QAbstractButton>
#include <QToolButton>
#include <QWidget>

#include <functional>

class QAction;
class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QHBoxLayout;

// The controls of the plot pane rails, the pop-out plot windows and the capture pane.

// Colours the controls share: the accent (highlight) and the secondary text colour.
QColor graphControlSecondaryColor(const QPalette& palette);

// A toggle with a drawn icon and a caption; the caller owns the on state (a click only
// runs the action, the caller passes the new state back with setOn()).
class GraphControlToggleButton final : public QAbstractButton {
    Q_OBJECT
public:
    GraphControlToggleButton(const QString& title, GraphControlIcon::Kind icon, bool isOn,
                             std::function<void()> action, QWidget* parent = nullptr);
    void setOn(bool on);
    bool isOn() const { return on_; }
    GraphControlIcon::Kind iconKind() const { return kind_; }
    QString accessibilityValue() const;
    // Without its caption the button is its icon alone; its tooltip and name keep the title.
    void setCaptionShown(bool shown);
    bool isCaptionShown() const { return captionShown_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    GraphControlIcon::Kind kind_;
    bool on_;
    bool captionShown_ = true;
};

// A button with a symbol icon and a caption.
class GraphControlActionButton final : public QAbstractButton {
    Q_OBJECT
public:
    GraphControlActionButton(const QString& title, const QString& systemImage,
                             std::function<void()> action, QWidget* parent = nullptr);
    // Without its caption the button is its icon alone; its tooltip and name keep the title.
    void setCaptionShown(bool shown);
    bool isCaptionShown() const { return captionShown_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString systemImage_;
    bool captionShown_ = true;
};

// The grip menu: Move Up, Move Down and, when given, Open in Window.
class GraphRailGripMenu final : public QToolButton {
    Q_OBJECT
public:
    GraphRailGripMenu(const QString& title, bool canMoveUp, bool canMoveDown,
                      std::function<void()> onMoveUp, std::function<void()> onMoveDown,
                      std::function<void()> onOpenWindow, QWidget* parent = nullptr);
    void setCanMove(bool up, bool down);
    QAction* moveUpAction() const { return moveUp_; }
    QAction* moveDownAction() const { return moveDown_; }
    QAction* openWindowAction() const { return openWindow_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QAction* moveUp_ = nullptr;
    QAction* moveDown_ = nullptr;
    QAction* openWindow_ = nullptr;
};

// A bare close symbol (a rail's Close plot, a slider row's remove button), ringed as the rail's
// buttons are while it has the keyboard focus.
class GraphControlCloseButton final : public QToolButton {
    Q_OBJECT
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A container that shows its controls only while the pointer is over it (fading in and
// out over 0.16 s), or always. The faded content keeps its place and size.
// A rail reachable by the keyboard keeps its faded controls in the Tab chain and shows them
// while one of them has the focus.
class FadingGraphControlPane final : public QWidget {
    Q_OBJECT
public:
    explicit FadingGraphControlPane(bool alwaysVisible, QWidget* parent = nullptr);
    ~FadingGraphControlPane() override;
    QHBoxLayout* row() const { return row_; }
    bool isHovering() const { return hovering_; }
    void setAlwaysVisible(bool always);
    void setReachableByKeyboard();
    // Target opacity of the content.
    double contentOpacity() const {
        return alwaysVisible_ || hovering_ || focusInside_ ? 1.0 : 0.0;
    }
    void setHovering(bool hovering);

Q_SIGNALS:
    // The controls start to show (fading in) or to fade out.
    void shownChanged(bool shown);

protected:
    bool event(QEvent* event) override;

private:
    void animate();
    void setFocusInside(bool inside);

    bool alwaysVisible_;
    bool hovering_ = false;
    bool reachableByKeyboard_ = false;
    bool focusInside_ = false;
    bool shown_ = false; // the content's target opacity is above 0
    QMetaObject::Connection focusWatch_;
    QWidget* content_;
    QHBoxLayout* row_;
    QGraphicsOpacityEffect* effect_;
    QPropertyAnimation* animation_;
};
