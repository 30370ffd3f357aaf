#include "tests/support/CaseGuard.h"

#include "core/UserDefaults.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLocale>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>

// The main thread's running event loops: Qt lists them for QCoreApplication::exit(), which would
// end every later loop of the program too.
#include <QtCore/private/qobject_p.h>
#include <QtCore/private/qthread_p.h>

#include <optional>
#include <vector>

namespace CaseGuard {
namespace {

// A question shown with exec() that nobody answers stops its case here, far beyond any wait a
// case takes (a user's steps give up after 8 s each).
constexpr std::chrono::milliseconds defaultNestedLoopBound{30000};
constexpr int watchMilliseconds = 250;
constexpr int answerMilliseconds = 10; // while the case is abandoned

struct State {
    bool abandoned = false;
    std::chrono::milliseconds nestedLoopBound = defaultNestedLoopBound;
    std::vector<std::function<void()>> resets;
    QLocale locale;
    QPointer<QTimer> watch;
    QPointer<QObject> scope;   // lives while a case runs
    QElapsedTimer nestedSince; // valid while the main thread runs a nested loop
    std::optional<QTemporaryDir> defaults;
};

State& state() {
    static State s;
    return s;
}

// Escape on every question and menu, as a user would press it; the loops they run end with them.
void answerEverything() {
    for (QWidget* popup = QApplication::activePopupWidget(); popup;) {
        popup->close();
        QWidget* next = QApplication::activePopupWidget();
        popup = next == popup ? nullptr : next;
    }
    std::vector<QPointer<QDialog>> dialogs;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(window);
            dialog && dialog->isVisible() && dialog->windowModality() != Qt::NonModal)
            dialogs.emplace_back(dialog);
    for (const QPointer<QDialog>& dialog : dialogs)
        if (dialog)
            dialog->reject();
    // Loops of anything else (a drag, a loop of the case's own) end all the same.
    const QThreadData* mainThread = QObjectPrivate::get(qApp)->threadData.loadRelaxed();
    for (QEventLoop* loop : mainThread->eventLoops)
        loop->exit(1);
}

void watchNestedLoops() {
    State& s = state();
    if (s.abandoned) {
        answerEverything();
        return;
    }
    if (QThread::currentThread()->loopLevel() == 0) {
        s.nestedSince.invalidate();
        return;
    }
    if (!s.nestedSince.isValid()) {
        s.nestedSince.start();
        return;
    }
    if (s.nestedSince.elapsed() < s.nestedLoopBound.count())
        return;
    QWidget* open = QApplication::activePopupWidget();
    if (!open)
        open = QApplication::activeModalWidget();
    abandon("the case stayed in a nested event loop for " +
            std::to_string(s.nestedLoopBound.count()) + " ms" +
            (open ? std::string(" under an unanswered ") + open->metaObject()->className() + " \"" +
                        open->windowTitle().toStdString() + "\""
                  : std::string()));
}

void startWatching() {
    State& s = state();
    if (!s.watch) {
        s.watch = new QTimer(qApp);
        QObject::connect(s.watch, &QTimer::timeout, s.watch, watchNestedLoops);
    }
    s.nestedSince.invalidate();
    s.watch->start(s.abandoned ? answerMilliseconds : watchMilliseconds);
}

// Every case reads and writes user defaults of its own, empty at its start.
void freshDefaults() {
    State& s = state();
    std::optional<QTemporaryDir> previous = std::move(s.defaults);
    s.defaults.emplace();
    if (s.defaults->isValid())
        UserDefaults::useFile(s.defaults->filePath(QStringLiteral("defaults.json")));
}

class Listener final : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        state().abandoned = false;
        state().scope = new QObject(qApp);
        freshDefaults();
        startWatching();
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        State& s = state();
        delete s.scope.data();
        closeEveryWindow();
        for (const auto& reset : s.resets)
            reset();
        QLocale::setDefault(s.locale);
        s.abandoned = false;
        if (s.watch)
            s.watch->stop();
    }
};

} // namespace

void abandon(const std::string& why) {
    State& s = state();
    if (!s.abandoned)
        ADD_FAILURE() << why << "; the case ends here";
    s.abandoned = true;
    if (s.watch)
        s.watch->start(answerMilliseconds);
    answerEverything();
}

bool isAbandoned() {
    return state().abandoned;
}

QObject* caseScope() {
    State& s = state();
    return s.scope ? s.scope.data() : qApp;
}

void closeEveryWindow() {
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    if (QWidget* grabber = QWidget::keyboardGrabber())
        grabber->releaseKeyboard();
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    std::vector<QPointer<QWidget>> left;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (!window->parent())
            left.emplace_back(window);
    // A window may take others with it.
    for (const QPointer<QWidget>& window : left)
        delete window.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool atEveryCaseEnd(std::function<void()> reset) {
    state().resets.push_back(std::move(reset));
    return true;
}

void setNestedLoopBound(std::chrono::milliseconds bound) {
    state().nestedLoopBound = bound;
}

void install() {
    state().locale = QLocale();
    ::testing::UnitTest::GetInstance()->listeners().Append(new Listener);
}

} // namespace CaseGuard
