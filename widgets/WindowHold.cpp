#include "widgets/WindowHold.h"

#include "widgets/AttachedChild.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QStringList>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

struct Wait {
    QPointer<QWidget> window;
    WindowHold::Note note;
    QPointer<QObject> context;
    std::function<void()> work;
};

struct Registry {
    std::vector<WindowHold*> holds;
    std::vector<Wait> waits;
    std::vector<QPointer<QWidget>> closesWaiting;
    bool sweepPosted = false;
};

Registry& registry() {
    static Registry r;
    return r;
}

// The owner of a window of another window's own, a child of that window.
class OwnerLink final : public QObject {
public:
    OwnerLink(QWidget& window, QWidget& owner) : QObject(&window), owner(&owner) {}
    QPointer<QWidget> owner;
};

// The window `window` is over or belongs to, if any.
QWidget* above(const QWidget* window) {
    if (const auto* link = attachedChild<OwnerLink>(window))
        return link->owner;
    return window->parentWidget() ? window->parentWidget()->window() : nullptr;
}

// Whether `held` is `window` or a window over it or of its own.
bool within(const QWidget* held, const QWidget* window) {
    for (const QWidget* w = held; w; w = above(w))
        if (w == window)
            return true;
    return false;
}

// The window that `over` holds: a panel holds the window it is over, a view its own window.
QWidget* heldWindowOf(QWidget& over) {
    if (!over.isWindow())
        return over.window();
    return over.parentWidget() ? over.parentWidget()->window() : &over;
}

void sweep();

void postSweep() {
    Registry& r = registry();
    if (r.sweepPosted || !qApp)
        return;
    r.sweepPosted = true;
    QMetaObject::invokeMethod(
        qApp, [] { sweep(); }, Qt::QueuedConnection);
}

// The work whose window is held no longer runs, in the order it was asked for. Each takes its own
// turn in this call: one that runs a loop of its own (a question) holds the rest back until it
// has returned, and each finds the windows as the works before it left them.
void sweep() {
    Registry& r = registry();
    r.sweepPosted = false;
    std::vector<Wait> due;
    for (auto it = r.waits.begin(); it != r.waits.end();) {
        if (!it->context) {
            it = r.waits.erase(it);
        } else if (!it->window || !WindowHold::isHeld(*it->window)) {
            due.push_back(std::move(*it));
            it = r.waits.erase(it);
        } else {
            ++it;
        }
    }
    for (Wait& wait : due) {
        if (!wait.context)
            continue;
        // An earlier work put up a panel of this window: this one waits for that too.
        if (wait.window && WindowHold::isHeld(*wait.window)) {
            r.waits.push_back(std::move(wait));
            continue;
        }
        wait.work();
    }
    WindowHold::showNotes();
}

} // namespace

WindowHold::WindowHold(QWidget& over, ShowNote showNote)
    : window_(heldWindowOf(over)), showNote_(std::move(showNote)) {
    registry().holds.push_back(this);
    // What already waits for the window waits for this panel too, and it says so.
    showNotes();
}

WindowHold::~WindowHold() {
    auto& holds = registry().holds;
    holds.erase(std::remove(holds.begin(), holds.end(), this), holds.end());
    // The work is never run from here: the loop that held the window has not returned yet.
    if (!registry().waits.empty())
        postSweep();
}

int WindowHold::exec(QMessageBox& box, std::function<QString()> informative) {
    // The informative text's label is made after the box took its format: it takes it here, file
    // names and all being outside text.
    const auto keepFormat = [&box] {
        if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
            label->setTextFormat(box.textFormat());
    };
    keepFormat();
    if (!informative)
        informative = [text = box.informativeText()] { return text; };
    WindowHold hold(box, [&box, informative, keepFormat](const QString& note) {
        QStringList paragraphs;
        if (const QString text = informative(); !text.isEmpty())
            paragraphs << text;
        if (!note.isEmpty())
            paragraphs << note;
        box.setInformativeText(paragraphs.join(QStringLiteral("\n\n")));
        keepFormat();
    });
    return box.exec();
}

bool WindowHold::isHeld(const QWidget& window) {
    const auto& holds = registry().holds;
    return std::any_of(holds.begin(), holds.end(), [&window](const WindowHold* hold) {
        return hold->window_ && within(hold->window_, &window);
    });
}

void WindowHold::runOnceReleased(QWidget& window, Note note, QObject& context,
                                 std::function<void()> work) {
    registry().waits.push_back({&window, std::move(note), &context, std::move(work)});
    showNotes();
    if (!isHeld(window))
        postSweep();
}

void WindowHold::showNotes() {
    showNotes(false);
}

void WindowHold::showNotesAgain() {
    showNotes(true);
}

void WindowHold::showNotes(bool evenUnchanged) {
    Registry& r = registry();
    // A panel's note may run code that opens or closes another: the list is walked as it stands.
    const std::vector<WindowHold*> holds = r.holds;
    for (WindowHold* hold : holds) {
        if (std::find(r.holds.begin(), r.holds.end(), hold) == r.holds.end() || !hold->showNote_ ||
            !hold->window_)
            continue;
        QStringList lines;
        for (const Wait& wait : r.waits) {
            if (!wait.context || !wait.window || !within(hold->window_, wait.window) || !wait.note)
                continue;
            const QString line = wait.note();
            if (!line.isEmpty() && !lines.contains(line))
                lines << line;
        }
        const QString note = lines.join(QLatin1Char('\n'));
        if (note == hold->shown_ && !evenUnchanged)
            continue;
        hold->shown_ = note;
        hold->showNote_(note);
    }
}

bool WindowHold::closeOnceReleased(QWidget& window, QCloseEvent& event) {
    if (!isHeld(window))
        return false;
    event.ignore();
    auto& waiting = registry().closesWaiting;
    std::erase_if(waiting, [](const QPointer<QWidget>& w) { return !w; });
    if (std::find(waiting.begin(), waiting.end(), &window) != waiting.end())
        return true;
    waiting.emplace_back(&window);
    runOnceReleased(
        window, [] { return QStringLiteral("The window closes once this panel is closed."); },
        window, [&window] {
            std::erase(registry().closesWaiting, &window);
            // A window closed some other way meanwhile takes no second close event.
            window.close();
        });
    return true;
}

void WindowHold::setOwner(QWidget& window, QWidget& owner) {
    delete attachedChild<OwnerLink>(&window);
    new OwnerLink(window, owner);
}
