#include "app/document/DocumentController.h"

#include "app/document/CorvaneDocument.h"
#include "app/document/DocumentSave.h"
#include "app/document/FilePanel.h"
#include "app/document/LogCopyJob.h"
#include "app/document/PanelFolder.h"
#include "app/document/ProgressPanel.h"
#include "app/document/SavePanel.h"
#include "widgets/WindowHold.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include <algorithm>

namespace {

const QString vyrFilter = QStringLiteral("Corvane Log (*.vyr)");

DocumentController::Prompts defaultPrompts() {
    DocumentController::Prompts prompts;
    prompts.askSaveChanges = [](CorvaneDocument* document, QWidget* parent) {
        QMessageBox box(parent);
        box.setIcon(QMessageBox::Warning);
        box.setTextFormat(Qt::PlainText);
        box.setText(QStringLiteral("Do you want to save the changes made to the document \"%1\"?")
                        .arg(document->displayName()));
        box.setInformativeText(QStringLiteral("Your changes will be lost if you don't save them."));
        box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Save);
        box.setWindowModality(Qt::WindowModal);
        switch (WindowHold::exec(box)) {
        case QMessageBox::Save:
            return DocumentController::SaveAnswer::save;
        case QMessageBox::Discard:
            return DocumentController::SaveAnswer::discard;
        default:
            return DocumentController::SaveAnswer::cancel;
        }
    };
    prompts.chooseSavePath = [](QWidget* parent, const QString& suggested) {
        SavePanel dialog(parent, QStringLiteral("Save"), suggested,
                         QStringLiteral("A log name cannot contain a quotation mark (\")."));
        dialog.setNameFilter(vyrFilter);
        dialog.setDefaultSuffix(QStringLiteral("vyr"));
        dialog.setWindowModality(Qt::WindowModal);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().constFirst();
    };
    prompts.chooseOpenPaths = [](QWidget* parent) {
        FilePanel dialog(parent, QStringLiteral("Open"), PanelFolder::start());
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setNameFilter(vyrFilter + QStringLiteral(";;All Files (*)"));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QStringList();
        const QStringList chosen = dialog.selectedFiles();
        PanelFolder::remember(chosen.constFirst());
        return chosen;
    };
    prompts.showError = [](QWidget* parent, const QString& title, const QString& text) {
        QMessageBox box(parent);
        box.setIcon(QMessageBox::Critical);
        box.setTextFormat(Qt::PlainText);
        box.setText(title);
        box.setInformativeText(text);
        WindowHold::exec(box);
    };
    return prompts;
}

} // namespace

DocumentController::DocumentController(QObject* parent)
    : QObject(parent), prompts_(defaultPrompts()),
      panelSaveFrom_(VyrLogBacking::defaultBackgroundCopyBytes) {}

DocumentController::~DocumentController() = default;

void DocumentController::setPrompts(Prompts prompts) {
    const Prompts fallback = defaultPrompts();
    if (!prompts.askSaveChanges)
        prompts.askSaveChanges = fallback.askSaveChanges;
    if (!prompts.chooseSavePath)
        prompts.chooseSavePath = fallback.chooseSavePath;
    if (!prompts.chooseOpenPaths)
        prompts.chooseOpenPaths = fallback.chooseOpenPaths;
    if (!prompts.showError)
        prompts.showError = fallback.showError;
    prompts_ = std::move(prompts);
}

QWidget* DocumentController::windowFor(const CorvaneDocument* document) const {
    for (const auto& [doc, window] : windows_)
        if (doc == document)
            return window;
    return nullptr;
}

CorvaneDocument* DocumentController::documentForWindow(const QWidget* window) const {
    for (const auto& [doc, w] : windows_)
        if (w == window)
            return doc;
    return nullptr;
}

QString DocumentController::freeUntitledName(const QString& base) const {
    const auto taken = [this](const QString& name) {
        return std::any_of(documents_.begin(), documents_.end(), [&](const CorvaneDocument* d) {
            return d->filePath().isEmpty() && d->displayName() == name;
        });
    };
    if (!taken(base))
        return base;
    for (int n = 2;; ++n) {
        const QString numbered = base + QLatin1Char(' ') + QString::number(n);
        if (!taken(numbered))
            return numbered;
    }
}

CorvaneDocument* DocumentController::adopt(CorvaneDocument* document) {
    // Windows without a file tell apart by their titles, as "Untitled", "Untitled 2", ...
    if (document->filePath().isEmpty())
        document->setUntitledName(freeUntitledName(document->untitledName()));
    document->setParent(this);
    documents_.push_back(document);
    QWidget* window = windowFactory_ ? windowFactory_(document) : nullptr;
    windows_.emplace_back(document, window);
    if (window) {
        window->show();
        window->raise();
        window->activateWindow();
        noteWindowActivated(window);
    }
    emit documentsChanged();
    return document;
}

CorvaneDocument* DocumentController::newDocument() {
    giveUpWaitingQuit();
    return adopt(new CorvaneDocument(VyrLogDocument::makeNew()));
}

CorvaneDocument* DocumentController::openDocument(const QString& path, QWidget* parent) {
    const QString canonical = QFileInfo(path).absoluteFilePath();
    for (CorvaneDocument* document : documents_) {
        if (!document->filePath().isEmpty() &&
            QFileInfo(document->filePath()).absoluteFilePath() == canonical) {
            if (QWidget* window = windowFor(document)) {
                window->raise();
                window->activateWindow();
            }
            return document;
        }
    }
    QString error;
    auto value = VyrLogDocument::read(canonical, &error);
    if (!value) {
        prompts_.showError(parent,
                           QStringLiteral("The document \"%1\" could not be opened.")
                               .arg(QFileInfo(path).fileName()),
                           error);
        return nullptr;
    }
    return adopt(new CorvaneDocument(std::move(*value), canonical));
}

void DocumentController::openWithDialog(QWidget* parent) {
    giveUpWaitingQuit();
    const QStringList paths = prompts_.chooseOpenPaths(parent);
    // A Quit given while the panel was up waited for it: the logs chosen in it are not closed.
    if (!paths.isEmpty())
        giveUpWaitingQuit();
    for (const QString& path : paths)
        openDocument(path, parent);
}

CorvaneDocument* DocumentController::openRecoveredRecording(const QString& path) {
    auto* document = new CorvaneDocument(VyrLogDocument::recovered(path));
    document->setUntitledName(QStringLiteral("Recovered Recording"));
    adopt(document);
    // Marked once its window listens, which then shows the mark.
    document->updateChangeCount();
    return document;
}

bool DocumentController::save(CorvaneDocument* document, const QString& path, QWidget* parent,
                              bool setsFilePath, const QString& errorName) {
    const auto& backing = document->value().backing;
    auto* save = new DocumentSave(backing, path);
    save->setParent(this);
    // A Quit given up before this save began is nothing its panel tells.
    if (saves_.empty() && !quitWaits_)
        quitGivenUp_ = false;
    RunningSave& running = saves_[document];
    running.save = save;
    running.parent = parent;
    running.path = path;
    running.setsFilePath = setsFilePath;
    running.errorName = errorName;
    running.changes = document->changeCount();
    const bool large = backing && (backing->isCopying() ||
                                   QFileInfo(backing->temporaryPath()).size() >= panelSaveFrom_);
    save->start();
    if (!large || !save->isRunning()) {
        // A small log is copied at once, blocking no more than writing it takes.
        save->waitUntilFinished();
        return settleSave(document);
    }
    // The end comes as an event of its own, never inside a call of the save or of its panel.
    connect(
        save, &DocumentSave::finished, this, [this, document] { settleSave(document); },
        Qt::QueuedConnection);
    if (parent) {
        // The file being written (Save As writes another than the one the window names).
        const QString name = QFileInfo(path).fileName();
        auto* panel = new ProgressPanel(parent, name,
                                        QStringLiteral("Saving \"") + name + QStringLiteral("\"…"),
                                        Qt::WindowModal);
        connect(save, &DocumentSave::progressed, panel,
                [panel](std::int64_t copied, std::int64_t size) {
                    panel->setPercent(size > 0 ? int(copied * 100 / size) : 0);
                });
        if (auto* keys = dynamic_cast<BlockingPanelKeys*>(parent))
            keys->lendKeysTo(*panel);
        running.panel = panel;
        // A large log still being copied in (opened, or copied back after logging went off):
        // the save begins once that copy has ended, and its panel says so meanwhile.
        if (LogCopyJob* copy = backing ? backing->copyJob() : nullptr; copy && copy->isRunning()) {
            running.waitsForCopy = true;
            connect(
                copy, &LogCopyJob::finished, this,
                [this, document, save] {
                    auto it = saves_.find(document);
                    if (it == saves_.end() || it->second.save != save)
                        return;
                    it->second.waitsForCopy = false;
                    showSaveNotes();
                },
                Qt::QueuedConnection);
        }
        showSaveNotes();
        panel->show();
    }
    return false;
}

bool DocumentController::settleSave(CorvaneDocument* document) {
    auto it = saves_.find(document);
    if (it == saves_.end())
        return false;
    RunningSave ended = std::move(it->second);
    saves_.erase(it);
    if (saves_.empty())
        quitGivenUp_ = false;
    ProgressPanel::dismiss(ended.panel);
    const QString error = ended.save->error();
    ended.save->deleteLater();
    const bool saved = error.isEmpty();
    if (saved) {
        if (ended.setsFilePath)
            document->setFilePath(QFileInfo(ended.path).absoluteFilePath());
        // What was logged while the copy ran may be missing from the file: it stays marked.
        if (document->changeCount() == ended.changes)
            document->clearChanges();
    }
    emit saveEnded(document, saved);
    // A logout came while saving: the windows close now that no save is under way.
    if (ending_) {
        if (endAfterSaves_ && saves_.empty()) {
            endAfterSaves_ = false;
            QMetaObject::invokeMethod(
                this, [this] { closeAllWindowsKeepingRecordings(); }, Qt::QueuedConnection);
        }
        return saved;
    }
    for (std::function<void()>& work : ended.afterwards)
        QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
    if (!saved) {
        // What waited for the save does not happen; the message says so.
        QString consequence;
        if (quitWaits_)
            consequence = QStringLiteral("\n\nQuit was stopped, so that the log is not lost.");
        else if (ended.then != AfterSave::nothing)
            consequence = QStringLiteral("\n\nThe window stays open, so that the log is not lost.");
        quitWaits_ = false;
        quitSettled_.clear();
        showSaveNotes();
        prompts_.showError(
            ended.parent,
            QStringLiteral("The document \"%1\" could not be saved.").arg(ended.errorName),
            error + consequence);
        return false;
    }
    if (ended.then != AfterSave::nothing)
        QMetaObject::invokeMethod(
            this,
            [this, document = QPointer<CorvaneDocument>(document), then = ended.then] {
                closeAfterSave(document, then);
            },
            Qt::QueuedConnection);
    if (quitWaits_ && saves_.empty())
        QMetaObject::invokeMethod(this, &DocumentController::resumeQuit, Qt::QueuedConnection);
    return true;
}

bool DocumentController::saveDocument(CorvaneDocument* document, QWidget* parent) {
    if (!document || isSaving(document))
        return false;
    if (document->filePath().isEmpty())
        return saveDocumentAs(document, parent);
    // Nothing changed since the file was written or read: the file already holds it, and
    // the temporary log may have been removed since (logging switched off).
    if (!document->isModified())
        return true;
    return save(document, document->filePath(), parent, false, document->displayName());
}

bool DocumentController::saveDocumentAs(CorvaneDocument* document, QWidget* parent) {
    if (!document || isSaving(document))
        return false;
    const QString suggested = document->filePath().isEmpty()
                                  ? document->displayName() + QStringLiteral(".vyr")
                                  : document->filePath();
    QString path = prompts_.chooseSavePath(parent, suggested);
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".vyr");
    return save(document, path, parent, true, QFileInfo(path).fileName());
}

void DocumentController::saveCommand(CorvaneDocument* document, QWidget* parent, bool choosePath) {
    auto it = document ? saves_.find(document) : saves_.end();
    if (it == saves_.end()) {
        choosePath ? saveDocumentAs(document, parent) : saveDocument(document, parent);
        return;
    }
    // Save with nothing new since the running save began: that save is the one asked for.
    if (it->second.saveCommandWaits ||
        (!choosePath && document->changeCount() == it->second.changes))
        return;
    const QString note = choosePath ? QStringLiteral("Save As opens once the save has ended.")
                                    : QStringLiteral("Saves again once the save has ended.");
    it->second.saveCommandWaits = runOnceSaved(
        document, note,
        [this, document, choosePath, window = QPointer<QWidget>(windowFor(document)),
         parentAlive = QPointer<QWidget>(parent)] {
            // The window went meanwhile (closed once the save ended): nothing is left to save.
            if (!window)
                return;
            saveCommand(document, parentAlive ? parentAlive.data() : window.data(), choosePath);
        });
}

DocumentController::CloseAnswer DocumentController::askToClose(CorvaneDocument* document,
                                                               QWidget* parent) {
    if (!document || !document->isModified() || closeConfirmed_.count(document) || ending_)
        return CloseAnswer::close;
    const SaveAnswer answer = prompts_.askSaveChanges(document, parent);
    // The run was ended while the question was up: the window goes, its recording stays.
    if (ending_)
        return CloseAnswer::close;
    switch (answer) {
    case SaveAnswer::save:
        if (saveDocument(document, parent))
            return CloseAnswer::close;
        return isSaving(document) ? CloseAnswer::closeOnceSaved : CloseAnswer::keepOpen;
    case SaveAnswer::discard:
        return CloseAnswer::close;
    case SaveAnswer::cancel:
        return CloseAnswer::keepOpen;
    }
    return CloseAnswer::keepOpen;
}

bool DocumentController::confirmClose(CorvaneDocument* document, QWidget* parent) {
    // Closed while its save runs: the window closes once the save ended, asking then about
    // what was logged meanwhile.
    if (isSaving(document)) {
        closeOnceSaved(document, AfterSave::closeAsking);
        return false;
    }
    switch (askToClose(document, parent)) {
    case CloseAnswer::close:
        return true;
    case CloseAnswer::keepOpen:
        return false;
    case CloseAnswer::closeOnceSaved:
        closeOnceSaved(document, AfterSave::close);
        return false;
    }
    return false;
}

void DocumentController::closeAfterSave(const QPointer<CorvaneDocument>& document,
                                        AfterSave then) {
    QWidget* window = document ? windowFor(document) : nullptr;
    if (!window || ending_)
        return;
    // Saved again meanwhile (a Save As that waited for the save): it closes once that save ended.
    if (isSaving(document)) {
        closeOnceSaved(document, then);
        return;
    }
    // A panel or question of the window is up: destroying the window would take it along, and
    // the loop it runs with it. The window closes once it is closed, and it says so.
    if (WindowHold::isHeld(*window)) {
        WindowHold::runOnceReleased(
            *window, [] { return QStringLiteral("The window closes once this panel is closed."); },
            *this, [this, document, then] { closeAfterSave(document, then); });
        return;
    }
    if (then == AfterSave::close)
        closeConfirmed_.insert(document);
    window->close();
    closeConfirmed_.erase(document);
}

void DocumentController::closeOnceSaved(CorvaneDocument* document, AfterSave then) {
    auto it = saves_.find(document);
    if (it == saves_.end())
        return;
    // The question's own Save settled the close; a close asked for during the save asks again.
    if (it->second.then != AfterSave::close)
        it->second.then = then;
    showSaveNotes();
}

bool DocumentController::runOnceSaved(const CorvaneDocument* document, const QString& note,
                                      std::function<void()> work) {
    auto it = saves_.find(document);
    if (it == saves_.end() || ending_)
        return false;
    if (!it->second.waitingNotes.contains(note))
        it->second.waitingNotes << note;
    it->second.afterwards.push_back(std::move(work));
    showSaveNotes();
    return true;
}

void DocumentController::waitToQuit() {
    quitWaits_ = true;
    quitGivenUp_ = false;
    waitForHeldWindows();
    showSaveNotes();
}

bool DocumentController::waitForHeldWindows() {
    bool waits = false;
    for (const auto& [document, window] : windows_) {
        if (!window || !WindowHold::isHeld(*window))
            continue;
        waits = true;
        WindowHold::runOnceReleased(
            *window,
            [this] {
                if (quitWaits_)
                    return QStringLiteral("Corvane quits once this panel is closed.");
                return quitGivenUp_ ? QStringLiteral("Quit was given up.") : QString();
            },
            *this, [this] { resumeQuit(); });
    }
    return waits;
}

void DocumentController::bringHeldWindowForward() {
    // Its panel says why Quit waits; Quit given elsewhere would otherwise seem to do nothing.
    for (const auto& [document, window] : windows_) {
        if (window && WindowHold::isHeld(*window)) {
            window->raise();
            window->activateWindow();
            return;
        }
    }
}

bool DocumentController::anyWindowHeld() const {
    return std::any_of(windows_.begin(), windows_.end(), [](const auto& entry) {
        return entry.second && WindowHold::isHeld(*entry.second);
    });
}

void DocumentController::giveUpWaitingQuit() {
    if (!quitWaits_)
        return;
    quitWaits_ = false;
    quitSettled_.clear();
    quitGivenUp_ = true;
    // The windows it asked about running exports ask again when they close.
    for (const auto& [document, window] : windows_)
        if (auto* question = dynamic_cast<QuitQuestion*>(window.data()))
            question->quitCancelled();
    showSaveNotes();
}

void DocumentController::showSaveNotes() {
    for (const auto& [document, running] : saves_) {
        if (!running.panel)
            continue;
        // Why the save has not begun yet, then what follows once it ended.
        QStringList lines;
        if (running.waitsForCopy)
            lines << QStringLiteral("The save begins once the log's copy has ended.");
        if (quitGivenUp_ && !quitWaits_)
            lines << QStringLiteral("Quit was given up.");
        // What waits for the save (Export, Settings) opens before the window closes or Corvane
        // quits.
        lines << running.waitingNotes;
        const bool waits = !running.waitingNotes.isEmpty();
        if (quitWaits_)
            lines << (waits ? QStringLiteral("Corvane quits after that.")
                            : QStringLiteral("Corvane quits once the save has ended."));
        else if (running.then != AfterSave::nothing)
            lines << (waits ? QStringLiteral("The window closes after that.")
                            : QStringLiteral("The window closes once the save has ended."));
        running.panel->setNote(lines.join(QLatin1Char('\n')));
    }
    // The panels a Quit waits for say the same of it.
    WindowHold::showNotes();
}

void DocumentController::resumeQuit() {
    if (!quitWaits_ || !saves_.empty() || ending_)
        return;
    // A question or panel up in a window (its loop may be what runs this) is closed first; the
    // quit asks its own questions after it.
    if (waitForHeldWindows())
        return;
    quitWaits_ = false;
    quit();
}

void DocumentController::documentWindowClosed(CorvaneDocument* document) {
    auto it = std::find(documents_.begin(), documents_.end(), document);
    if (it == documents_.end())
        return;
    documents_.erase(it);
    if (ending_ && documents_.empty())
        QMetaObject::invokeMethod(this, &DocumentController::runEnded, Qt::QueuedConnection);
    quitSettled_.erase(document);
    windows_.erase(
        std::remove_if(windows_.begin(), windows_.end(),
                       [document](const auto& entry) { return entry.first == document; }),
        windows_.end());
    document->deleteLater();
    emit documentsChanged();
}

bool DocumentController::closeAllWindows() {
    // A save under way ends first, a panel or question up in a window is closed first: Quit goes
    // on by itself then, asking nothing again that was answered.
    if (!saves_.empty() || anyWindowHeld()) {
        waitToQuit();
        if (saves_.empty())
            bringHeldWindowForward();
        return false;
    }
    // A panel the user opened in one window while Quit asked in another.
    const auto waitsForAPanel = [this] {
        if (!anyWindowHeld())
            return false;
        waitToQuit();
        bringHeldWindowForward();
        return true;
    };
    const auto snapshot = windows_;
    // A window closed by its own close while an earlier question was up is gone already.
    const auto stillOpen = [this](const CorvaneDocument* document, const QWidget* window) {
        return window && windowFor(document) == window;
    };
    for (const auto& [document, window] : snapshot) {
        if (!stillOpen(document, window) || !document->isModified() ||
            quitSettled_.count(document))
            continue;
        if (waitsForAPanel())
            return false;
        window->raise();
        window->activateWindow();
        switch (askToClose(document, window)) {
        case CloseAnswer::close:
            quitSettled_.insert(document);
            break;
        case CloseAnswer::keepOpen:
            quitSettled_.clear();
            return false;
        case CloseAnswer::closeOnceSaved:
            quitSettled_.insert(document);
            waitToQuit();
            return false;
        }
    }
    std::vector<QPointer<QWidget>> asked;
    const auto cancelQuit = [&asked] {
        for (const auto& window : asked)
            if (auto* question = dynamic_cast<QuitQuestion*>(window.data()))
                question->quitCancelled();
    };
    for (const auto& [document, window] : snapshot) {
        auto* question = dynamic_cast<QuitQuestion*>(window.data());
        if (!question || !stillOpen(document, window))
            continue;
        if (waitsForAPanel())
            return false;
        asked.push_back(window);
        if (!question->confirmQuit()) {
            quitSettled_.clear();
            cancelQuit();
            return false;
        }
    }
    if (waitsForAPanel())
        return false;
    closeConfirmed_ = std::move(quitSettled_);
    quitSettled_.clear();
    bool closedAll = true;
    for (const auto& [document, window] : snapshot) {
        if (stillOpen(document, window) && !window->close()) {
            closedAll = false;
            break;
        }
    }
    closeConfirmed_.clear();
    if (!closedAll)
        cancelQuit();
    return closedAll;
}

void DocumentController::quit() {
    if (closeAllWindows())
        QApplication::quit();
}

void DocumentController::closeAllWindowsKeepingRecordings() {
    ending_ = true;
    if (!saves_.empty()) {
        endAfterSaves_ = true;
        // A save stopped before its copy began ends at once; its end is settled later.
        std::vector<DocumentSave*> running;
        for (const auto& [document, save] : saves_)
            running.push_back(save.save);
        for (DocumentSave* save : running)
            save->stop();
        return;
    }
    // A question still open would hold its window: it gets the answer of its Escape key.
    for (int i = 0; i < 16; ++i) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            break;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }
    // Only what is still unsaved once the saves ended stays: a save that completed although
    // it was asked to stop leaves no second copy of its log behind.
    for (CorvaneDocument* document : documents_)
        if (document->isModified() && document->value().backing)
            document->value().backing->keepForNextStart();
    const auto snapshot = windows_;
    for (const auto& [document, window] : snapshot)
        if (window)
            window->close();
    // Every window closed at once. (One held by a loop that has not returned yet closes once it
    // has; its close ends the run then.)
    if (documents_.empty())
        QMetaObject::invokeMethod(this, &DocumentController::runEnded, Qt::QueuedConnection);
}

void DocumentController::noteWindowActivated(QWidget* window) {
    if (documentForWindow(window))
        lastActiveWindow_ = window;
}

WindowIdentity DocumentController::commandTargetWindow() const {
    // A window over a document window (a save's panel) acts for that document window, as its
    // Close does, never for the one used before. A pop-out, a window of its own, notes its
    // document window as active whenever it is.
    for (QWidget* window = QApplication::activeWindow(); window;
         window = window->parentWidget() ? window->parentWidget()->window() : nullptr)
        if (documentForWindow(window))
            return identityOf(window);
    if (lastActiveWindow_ && documentForWindow(lastActiveWindow_))
        return identityOf(lastActiveWindow_);
    return 0;
}
