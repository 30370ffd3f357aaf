/*
 * Gives each PlotCanvas widget an accessible interface of its own, which assistive technology
 * queries through Qt. The factory recognises a PlotCanvas by its meta-object class name and
 * returns a PlotCanvasAccessible. That interface reports the widget's usual children, plus one
 * extra child at the last index while the canvas has a cursor selection. The extra child is a
 * CursorTimeAccessible, created on first request and registered with QAccessible. Its validity,
 * name and screen rectangle are read afresh from the canvas on each query, so it follows the
 * cursor without being notified.
 */
#include "plot/PlotAccessibility.h"

#include "plot/PlotCanvas.h"
#include "plot/PlotOverlays.h"

#include <QAccessibleWidget>
#include <QPointer>

namespace {

// The legend's cursor-time line: drawn, not a widget, so it gets an interface of its own.
class CursorTimeAccessible final : public QAccessibleInterface {
public:
    CursorTimeAccessible(PlotCanvas* canvas, QAccessibleInterface* parent)
        : canvas_(canvas), parent_(parent) {}

    // The QPointer reads null once the canvas is destroyed, so a child that outlives its canvas
    // reports itself invalid instead of touching freed memory.
    bool isValid() const override { return canvas_ && canvas_->currentCursorSelection(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return parent_->window(); }
    QAccessibleInterface* parent() const override { return parent_; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name || !isValid())
            return {};
        // For example, a cursor whose xText is "-2.50" is named "Cursor time -2.50".
        return QStringLiteral("Cursor time ") + canvas_->currentCursorSelection()->xText;
    }

    QAccessible::State state() const override {
        QAccessible::State s;
        s.readOnly = true;
        s.invisible = !isValid();
        return s;
    }

    // Recomputes the legend layout from the canvas's inputs, selection and size, then maps the
    // canvas-local box to screen coordinates, which accessibility rectangles use.
    QRect rect() const override {
        if (!isValid())
            return {};
        const auto layout = plotLegendLayout(canvas_->inputs(), canvas_->currentCursorSelection(),
                                             QSizeF(canvas_->size()));
        if (!layout.cursorTimeRect)
            return {};
        const QRect local = layout.cursorTimeRect->toAlignedRect();
        return {canvas_->mapToGlobal(local.topLeft()), local.size()};
    }

private:
    QPointer<PlotCanvas> canvas_;
    QAccessibleInterface* parent_;
};

class PlotCanvasAccessible final : public QAccessibleWidget {
public:
    explicit PlotCanvasAccessible(PlotCanvas* canvas)
        : QAccessibleWidget(canvas, QAccessible::Graphic) {}
    // The child exists only if child() was asked for it; deleting it by its registered id also
    // removes it from QAccessible's registry.
    ~PlotCanvasAccessible() override {
        if (cursorTimeId_)
            QAccessible::deleteAccessibleInterface(cursorTimeId_);
    }

    int childCount() const override {
        return QAccessibleWidget::childCount() + (hasCursor() ? 1 : 0);
    }

    QAccessibleInterface* child(int index) const override {
        const int widgets = QAccessibleWidget::childCount();
        if (index < widgets)
            return QAccessibleWidget::child(index);
        // Indices below the widget count go to the base class, and the cursor-time child sits
        // exactly at index `widgets`, so indices stay consistent with childCount().
        return index == widgets && hasCursor() ? cursorTime() : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        // With no cursor, the cached child still exists but is no longer listed, so it reports -1,
        // as childCount() implies.
        if (child && child == cursorTime_)
            return hasCursor() ? QAccessibleWidget::childCount() : -1;
        return QAccessibleWidget::indexOfChild(child);
    }

private:
    bool hasCursor() const {
        return static_cast<PlotCanvas*>(widget())->currentCursorSelection().has_value();
    }

    QAccessibleInterface* cursorTime() const {
        // Created lazily from a const accessor, hence the const_cast and the mutable members; this
        // interface is the child's parent.
        if (!cursorTime_) {
            auto* self = const_cast<PlotCanvasAccessible*>(this);
            cursorTime_ = new CursorTimeAccessible(static_cast<PlotCanvas*>(widget()), self);
            cursorTimeId_ = QAccessible::registerAccessibleInterface(cursorTime_);
        }
        return cursorTime_;
    }

    mutable CursorTimeAccessible* cursorTime_ = nullptr;
    mutable QAccessible::Id cursorTimeId_ = 0;
};

QAccessibleInterface* plotCanvasAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(PlotCanvas::staticMetaObject.className()) && object &&
        object->isWidgetType())
        return new PlotCanvasAccessible(static_cast<PlotCanvas*>(object));
    return nullptr;
}

} // namespace

void installPlotCanvasAccessibility() {
    // The function-local static runs its initialiser once per process, so every canvas may call
    // this without installing the factory twice.
    static const bool installed = [] {
        QAccessible::installFactory(plotCanvasAccessibleFactory);
        return true;
    }();
    (void)installed;
}
