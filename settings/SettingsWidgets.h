#pragma once

#include <QAbstractButton>
#include <QLayout>
#include <QMargins>
#include <QWidget>

#include <vector>

// A one-line label of plain text (device text is never read as rich text) that elides where
// asked when it does not fit.
class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr, Qt::TextElideMode mode = Qt::ElideMiddle);
    void setText(const QString& text);
    QString text() const { return text_; }
    void setTextColor(const QColor& color); // invalid: the palette's colour of foregroundRole()
    QColor textColor() const { return color_; }
    void setAlignment(Qt::Alignment alignment);
    // A clickable label acts as a plain button: a left click, or Space or Return while it has
    // the keyboard focus (Tab reaches it), emits clicked().
    void setClickable(bool clickable);
    bool isClickable() const { return clickable_; }
    // Room around the text for the keyboard's focus ring (three pixels each side), so the ring
    // goes round the text instead of crossing its letters.
    void setRingRoom(bool room);
    // While the text is cut, hovering it shows the whole text as its tooltip (for a label
    // without a tooltip of its own, whose text the user has no other way to read).
    void setWholeTextTip(bool tip) { wholeTextTip_ = tip; }
    // The text as painted: whole, or cut with an ellipsis to the label's width.
    QString shownText() const;
    // What a click does, for the keyboard and a screen reader's Press as well.
    void press();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void clicked();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QMargins textMargins() const;

    bool clickable_ = false;
    bool ringRoom_ = false;
    bool wholeTextTip_ = false;
    QString text_;
    QColor color_;
    Qt::TextElideMode mode_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
};

// A small on/off switch drawn as a rounded track with a knob.
class SwitchToggle : public QAbstractButton {
    Q_OBJECT
public:
    explicit SwitchToggle(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {35, 21}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A label and a trailing control on one line when they fit (the label at least
// labelMinimumWidth wide), else the label on top and the control below at the trailing edge.
class SidebarValueRowLayout : public QLayout {
public:
    SidebarValueRowLayout(int labelMinimumWidth, int horizontalSpacing, int verticalSpacing,
                          QWidget* parent = nullptr);
    ~SidebarValueRowLayout() override;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return int(items_.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

private:
    bool fitsOnOneLine(int width) const;
    QSize marginSize() const;
    int labelMinimumWidth_;
    int horizontalSpacing_;
    int verticalSpacing_;
    std::vector<QLayoutItem*> items_;
};
