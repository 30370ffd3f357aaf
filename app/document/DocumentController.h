#pragma once

#include "app/document/CorvaneCommands.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

class CorvaneDocument;
class DocumentSave;
class ProgressPanel;
class QWidget;

// A window whose close would cut work short asks the user first. Quit asks every such window
// before it closes any.
class QuitQuestion {
public:
    // Asks when there is work to cut short; true lets the quit close the window without
    // asking again.
    virtual bool confirmQuit() = 0;
    // The quit did not happen: a later close asks again.
    virtual void quitCancelled() = 0;

protected:
    ~QuitQuestion() = default;
};

// A window that a save's panel blocks lends the panel the keys that still act meanwhile: Close
// (the window then closes once the save ended) and the application's own (Quit, New, Open...).
class BlockingPanelKeys {
public:
    virtual void lendKeysTo(QWidget& panel) = 0;

protected:
    ~BlockingPanelKeys() = default;
};

// The application's document system: it creates and opens ".vyr" documents, gives each
// one window (made by the window factory), saves them, asks before a modified document is
// closed, and knows which document window was active last (the target of the
// window-directed menu commands).
class DocumentController final : public QObject {
    Q_OBJECT
public:
    enum class SaveAnswer { save, discard, cancel };

    // The dialogs the controller shows; tests replace them.
    struct Prompts {
        std::function<SaveAnswer(CorvaneDocument*, QWidget* parent)> askSaveChanges;
        std::function<QString(QWidget* parent, const QString& suggestedPath)> chooseSavePath;
        std::function<QStringList(QWidget* parent)> chooseOpenPaths;
        std::function<void(QWidget* parent, const QString& title, const QString& text)> showError;
    };

    using WindowFactory = std::function<QWidget*(CorvaneDocument*)>;

    explicit DocumentController(QObject* parent = nullptr);
    ~DocumentController() override;

    void setWindowFactory(WindowFactory factory) { windowFactory_ = std::move(factory); }
    void setPrompts(Prompts prompts);
    const Prompts& prompts() const { return prompts_; }

    const std::vector<CorvaneDocument*>& documents() const { return documents_; }
    QWidget* windowFor(const CorvaneDocument* document) const;
    CorvaneDocument* documentForWindow(const QWidget* window) const;

    // File > New: a new untitled document and its window. New and Open given while Quit waits
    // for a save give that Quit up (the save's panel says so): what they open is not closed
    // once the save has ended.
    CorvaneDocument* newDocument();
    // Opens a ".vyr" file (an open document of the same file is brought to the front);
    // an unreadable file shows an error and opens nothing.
    CorvaneDocument* openDocument(const QString& path, QWidget* parent = nullptr);
    // File > Open...: asks for files and opens each.
    void openWithDialog(QWidget* parent);
    // Opens a recording that a run left unsaved (taken over at path) as an untitled, edited
    // document: Save keeps it, Close asks first.
    CorvaneDocument* openRecoveredRecording(const QString& path);

    // File > Save: a document without a file asks for one; an unmodified document that
    // already has its file is left alone. True when the document is saved on return. A large
    // log is copied on a thread of its own while a panel over its window says so: these return
    // at once (false, isSaving() true), every window goes on working, and the save's end is
    // settled when it arrives (the file name and the edited mark, or the error). A document
    // being saved is not saved again meanwhile; closing its window or quitting waits for the
    // save to end and then goes on (a failed save says so and keeps the windows open).
    bool saveDocument(CorvaneDocument* document, QWidget* parent);
    bool saveDocumentAs(CorvaneDocument* document, QWidget* parent);
    // File > Save and File > Save As as the user gives them: given while the document's save
    // runs, the command waits for that save to end (the panel says so) and then runs once; a
    // Save with nothing changed since that save began is that save.
    void saveCommand(CorvaneDocument* document, QWidget* parent, bool choosePath);
    bool isSaving(const CorvaneDocument* document) const { return saves_.count(document) != 0; }
    // Work that waits for the document's running save to end (saved or not; it comes as an
    // event of its own then), and the note the save's panel shows meanwhile. False, keeping
    // nothing, when no save runs or the run is ending.
    bool runOnceSaved(const CorvaneDocument* document, const QString& note,
                      std::function<void()> work);
    // Logs of this size and larger are saved with the panel; smaller ones at once.
    void setPanelSaveFrom(std::int64_t bytes) { panelSaveFrom_ = bytes; }
    // Asks Save / Discard / Cancel for a modified document; true when it may close. A window
    // whose document is being saved (or is saved by the answer, as a large log is) closes once
    // the save ended.
    bool confirmClose(CorvaneDocument* document, QWidget* parent);
    // The window of the document has closed: the document is dropped.
    void documentWindowClosed(CorvaneDocument* document);
    // File > Quit: asks about every modified document and every window's work a close would
    // cut short first, then closes every window; a Cancel (or a save that fails) leaves every
    // window open and gives false. While a save runs, or a panel or question is up in a window
    // (WindowHold), it gives false and goes on by itself once every save ended and every such
    // panel was closed; the panels say so meanwhile.
    bool closeAllWindows();
    // File > Quit: the application ends once every window closed.
    void quit();
    // The run is asked to end (a logout): every window closes without a question, as Quit
    // would close it; the recordings of edited documents stay on disk for the next start. A
    // save still running is stopped first (its file stays as it was) and the windows close
    // once it has ended. Every question and panel gets the answer of its Escape key; a window
    // whose panel's loop has not returned yet closes once it has. runEnded() follows the last.
    void closeAllWindowsKeepingRecordings();
    // The run is ending that way: windows close without asking anything.
    bool isEnding() const { return ending_; }

    // Window activation, reported by the document windows.
    void noteWindowActivated(QWidget* window);
    // The active document window (the one a window over it belongs to, when that is the active
    // one), else the one active last, else none (0).
    WindowIdentity commandTargetWindow() const;
    static WindowIdentity identityOf(const QWidget* window) {
        return reinterpret_cast<WindowIdentity>(window);
    }

signals:
    void documentsChanged();
    // A save of the document ended; saved tells whether its file now holds the log.
    void saveEnded(const CorvaneDocument* document, bool saved);
    // The run was asked to end and its last window has closed.
    void runEnded();

private:
    enum class CloseAnswer { close, keepOpen, closeOnceSaved };
    // What a save's end lets happen: its window closes (the close question's Save settled
    // it), or closes asking again about what was logged during the save (a close asked for
    // while the save ran).
    enum class AfterSave { nothing, close, closeAsking };

    // A save of one document, from its start to its end.
    struct RunningSave {
        DocumentSave* save = nullptr; // the controller's; deleted after its end was settled
        QPointer<ProgressPanel> panel;
        QPointer<QWidget> parent;
        QString path;              // the file saved into
        bool setsFilePath = false; // Save As: the document takes that file
        QString errorName;         // how a failure names the document
        std::uint64_t changes = 0; // the document's changes as the save began
        AfterSave then = AfterSave::nothing;
        bool waitsForCopy = false;     // the log is still being copied in: the save begins after
        QStringList waitingNotes;      // what the panel says of each work waiting for the save
        bool saveCommandWaits = false; // a Save or Save As given during the save follows it
        std::vector<std::function<void()>> afterwards;
    };

    CorvaneDocument* adopt(CorvaneDocument* document);
    // The untitled name `base`, numbered from 2 while an open document without a file has it.
    QString freeUntitledName(const QString& base) const;
    // Saves the document's log into path. True when it is saved on return; a large log's save
    // is still running then (isSaving()) and settled once it ended.
    bool save(CorvaneDocument* document, const QString& path, QWidget* parent, bool setsFilePath,
              const QString& errorName);
    // The save of document ended: the document, the panel and what waited for the save learn
    // it. True when it succeeded.
    bool settleSave(CorvaneDocument* document);
    CloseAnswer askToClose(CorvaneDocument* document, QWidget* parent);
    void closeOnceSaved(CorvaneDocument* document, AfterSave then);
    // The save's end lets the window close: once no panel of it is up, and not while it is
    // saved again.
    void closeAfterSave(const QPointer<CorvaneDocument>& document, AfterSave then);
    // Quit waits for the saves under way and the panels up, then goes on by itself.
    void waitToQuit();
    // Quit goes on once each window held now is released; false when none is held.
    bool waitForHeldWindows();
    bool anyWindowHeld() const;
    void bringHeldWindowForward();
    void giveUpWaitingQuit();
    void resumeQuit();
    void showSaveNotes();

    WindowFactory windowFactory_;
    Prompts prompts_;
    std::vector<CorvaneDocument*> documents_;
    std::vector<std::pair<CorvaneDocument*, QPointer<QWidget>>> windows_;
    QPointer<QWidget> lastActiveWindow_;
    // Documents whose closing Quit already settled: their windows close without asking again.
    std::set<const CorvaneDocument*> closeConfirmed_;
    bool ending_ = false;
    std::map<const CorvaneDocument*, RunningSave> saves_;
    std::int64_t panelSaveFrom_;
    bool endAfterSaves_ = false;
    // Quit waits for the saves to end and the panels up to be closed; the documents it has
    // already settled are not asked again.
    bool quitWaits_ = false;
    bool quitGivenUp_ = false; // a waiting Quit was given up while saves still run or panels wait
    std::set<const CorvaneDocument*> quitSettled_;
};
