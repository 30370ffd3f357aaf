/*
 * Keeps controls clear of widgets that slide over their window. mark() records each sliding widget
 * with a Watch that, on its move, resize, show or hide, calls the followers registered by follow()
 * in that window. coveredRight() measures in window coordinates how far a shown marked widget
 * overlaps a widget's right edge, and clearRight() turns that into a margin. keepLayoutClear()
 * reapplies a layout's right margin when the widget itself moves or resizes and when a cover
 * changes.
 */
#include "widgets/SlideOverCover.h"

#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace SlideOverCover {

namespace {

// The widget is guarded so followers of destroyed widgets can be dropped.
struct Follower {
    QPointer<QWidget> widget;
    std::function<void()> changed;
};

// Main thread only.
std::vector<QPointer<QWidget>>& marked() {
    static std::vector<QPointer<QWidget>> widgets;
    return widgets;
}

std::vector<Follower>& followers() {
    static std::vector<Follower> all;
    return all;
}

void tellFollowers(const QWidget* window) {
    std::erase_if(followers(), [](const Follower& f) { return !f.widget; });
    // A call may add followers (a pane laid out anew): the ones there now are told.
    const std::vector<Follower> now = followers();
    for (const Follower& follower : now)
        if (follower.widget && follower.widget->window() == window)
            follower.changed();
}

class Watch final : public QObject {
public:
    explicit Watch(QWidget* over) : QObject(over), over_(over) { over->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            if (watched == over_)
                tellFollowers(over_->window());
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* over_;
};

// Calls `changed` as the widget moves, resizes or shows: what covers it is measured in its window.
class PlaceWatch final : public QObject {
public:
    PlaceWatch(QWidget* widget, std::function<void()> changed)
        : QObject(widget), widget_(widget), changed_(std::move(changed)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_ && (event->type() == QEvent::Move ||
                                   event->type() == QEvent::Resize ||
                                   event->type() == QEvent::Show))
            changed_();
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* widget_;
    std::function<void()> changed_;
};

// The gap between the controls and the edge of what stands over them (a cover's shadow falls
// there).
constexpr int gap = 6;

QRect inWindow(const QWidget* widget) {
    return {widget->mapTo(widget->window(), QPoint(0, 0)), widget->size()};
}

} // namespace

void mark(QWidget* over) {
    std::erase_if(marked(), [](const QPointer<QWidget>& w) { return !w; });
    marked().emplace_back(over);
    new Watch(over);
}

int coveredRight(const QWidget* widget) {
    const QRect place = inWindow(widget);
    int covered = 0;
    for (const QPointer<QWidget>& over : marked()) {
        if (!over || over == widget || !over->isVisible() || over->window() != widget->window())
            continue;
        const QRect cover = inWindow(over);
        // Over the widget's right edge, at some height of it.
        if (cover.top() > place.bottom() || cover.bottom() < place.top() ||
            cover.left() > place.right() || cover.right() < place.right())
            continue;
        // The overlap runs from the cover's left edge, or the widget's where the cover starts
        // further left, to the widget's right edge: a widget spanning x 100–299 under a cover from
        // 250 gives 299 + 1 − 250 = 50; a cover from 50 gives all 200.
        covered = std::max(covered, place.right() + 1 - std::max(cover.left(), place.left()));
    }
    return covered;
}

void follow(QWidget* widget, std::function<void()> changed) {
    followers().push_back({widget, std::move(changed)});
}

double clearRight(const QWidget* widget, double own) {
    const int covered = coveredRight(widget);
    // With 50 covered and own 8 the result is max(8, 56) = 56; uncovered, own comes back
    // untouched.
    return covered > 0 ? std::max(own, double(covered + gap)) : own;
}

double clearRightOf(const QWidget* widget, const QRect& over, double own) {
    if (!over.intersects(widget->rect()))
        return own;
    // A negative left of over counts as 0; a 300-wide widget with over from 240 gives 300 − 240 +
    // 6 = 66.
    return std::max(own, double(widget->width() - std::max(over.left(), 0) + gap));
}

void keepLayoutClear(QWidget* widget) {
    QLayout* layout = widget->layout();
    if (!layout)
        return;
    // The margin at install time, captured once, so each later apply starts from it rather than
    // from a margin it widened.
    const int own = layout->contentsMargins().right();
    const auto apply = [widget, own] {
        QLayout* layout = widget->layout();
        if (!layout)
            return;
        QMargins margins = layout->contentsMargins();
        const int content = layout->minimumSize().width() - margins.left() - margins.right();
        // Room is what the right margin may take before the content falls below its least width:
        // width 400, left 10, least size 300 with margins 10 and 10 give content 280 and room 110,
        // so a clear of 156 is cut to 110.
        const int room = widget->width() - margins.left() - content;
        const int right = std::clamp(int(clearRight(widget, own)), own, std::max(own, room));
        if (right == margins.right())
            return;
        margins.setRight(right);
        layout->setContentsMargins(margins);
    };
    new PlaceWatch(widget, apply);
    follow(widget, apply);
    apply();
}

} // namespace SlideOverCover
