#pragma once

#include <QWidget>

class DocumentWindow;
class LogPaneShadow;
class QPropertyAnimation;
class SidebarResizeHandle;

// The log pane that slides over the right-hand part of the plots: a resize handle on its
// left edge bound to "view.rpcPanelWidth" (260...560, shared by all windows) and the log
// view. It enters from the trailing edge and leaves the same way (0.16 s).
class LogSlideOverPane final : public QWidget {
    Q_OBJECT
public:
    LogSlideOverPane(DocumentWindow& window, QWidget* parent);

    void setShown(bool shown);
    bool isShown() const { return shown_; }
    // Positions the pane at the parent's trailing edge (or outside it while hidden).
    void place();
    // The pane's width: the stored width clamped to 260...560, plus the 9-point handle.
    static double paneWidth(double storedWidth);
    SidebarResizeHandle& handle() const { return *handle_; }

    // The shadow the pane casts over the plots at its leading edge.
    QWidget& shadow() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QRect targetGeometry(bool shown) const;
    void placeShadow();

    DocumentWindow& window_;
    SidebarResizeHandle* handle_;
    QWidget* body_;
    QPropertyAnimation* animation_;
    LogPaneShadow* shadow_;
    bool shown_ = false;
};
