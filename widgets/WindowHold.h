#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QCloseEvent;
class QMessageBox;
class QObject;

// A window is held while a loop of its own runs for it (a question or a panel run with exec(), a
// drag) and while a panel of it waits for an answer that would be lost with it (the Export
// panel). Destroying the window then would destroy what that loop still uses (the panel on its
// caller's stack, the view being dragged) or the answer the user is giving. So whatever ends a
// window (a save's end with Close pending, Quit, the run being ended, a close from the program)
// asks isHeld() first and, when it is, waits with runOnceReleased(); meanwhile the panels that
// hold the window say what waits for them. A window of another window's own (a pop-out, given its
// owner with setOwner()) holds that window too, as a panel holds the window it is over.
class WindowHold final {
public:
    // What a panel says of the work waiting for it; empty says nothing (any more).
    using Note = std::function<QString()>;
    using ShowNote = std::function<void(const QString& note)>;

    // Holds the window `over` belongs to while this lives: a panel's, the window it is over; a
    // view's, its window. `showNote` shows in the panel what waits for it (empty: nothing).
    explicit WindowHold(QWidget& over, ShowNote showNote = {});
    ~WindowHold();
    WindowHold(const WindowHold&) = delete;
    WindowHold& operator=(const WindowHold&) = delete;

    // Runs a question's own loop (exec()) while it holds the window it is over; what waits for
    // it shows as the last paragraph of its informative text. A question whose informative text
    // changes while it is up gives it as `informative`, read again on each note and on
    // showNotesAgain().
    static int exec(QMessageBox& box, std::function<QString()> informative = {});

    // Whether `window` is held: by a panel over it or a view of it, or through a window of its
    // own (a pop-out) that is held.
    static bool isHeld(const QWidget& window);
    // Runs `work` on a later turn of the event loop once `window` is held no longer (on the next
    // turn when it is not held now), unless `context` is gone by then; the panels holding it show
    // `note` meanwhile. The work decides again then: it may find another panel up and wait anew.
    static void runOnceReleased(QWidget& window, Note note, QObject& context,
                                std::function<void()> work);
    // Shows every waiting note again (one of them now reads otherwise).
    static void showNotes();
    // Shows every panel's note again, also one that reads as before: the panel's own text
    // around it changed.
    static void showNotesAgain();
    // For a window's close event: while the window is held, refuses the close and asks for it
    // again once the window is released (once, however often it was asked meanwhile), saying so
    // in the panels that hold it. True when the close was refused.
    static bool closeOnceReleased(QWidget& window, QCloseEvent& event);

    // `window` (a window of its own, without a parent) is one of `owner`'s windows.
    static void setOwner(QWidget& window, QWidget& owner);

private:
    static void showNotes(bool evenUnchanged);

    QPointer<QWidget> window_;
    ShowNote showNote_;
    QString shown_;
};
