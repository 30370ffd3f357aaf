/*
 * Keeps the list of open documents with their windows, and opens, creates, saves and closes them,
 * asking the user through a replaceable set of prompts. Documents come in through adopt, which
 * numbers untitled names, takes ownership, pairs each document with a window from windowFactory_
 * and emits documentsChanged; documentWindowClosed undoes this. Every save passes through write,
 * which records the running DocumentSave in saves_ so other calls can see a save under way.
 * closeAllWindows ends the session by asking about unsaved changes, and
 * closeAllWindowsKeepingRecordings ends it without asking, keeping modified recordings for the
 * next start.
 */
#include "app/DocumentController.h"

#include "app/CorvaneDocument.h"
#include "app/DocumentSave.h"
#include "app/SavePanel.h"
#include "app/SaveProgress.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include <algorithm>

namespace {

// The one filter used by both the open and the save panels.
const QString vyrFilter = QStringLiteral("Corvane Log (*.vyr)");

// Each default prompt blocks in exec() until the user answers.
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
        // Any result other than Save or Discard, Escape included, counts as cancel.
        switch (box.exec()) {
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
        // A cancelled panel gives an empty path, and saveDocumentAs then returns false without
        // writing.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().constFirst();
    };
    prompts.chooseOpenPaths = [](QWidget* parent) {
        return QFileDialog::getOpenFileNames(parent, QStringLiteral("Open"), QString(),
                                             vyrFilter + QStringLiteral(";;All Files (*)"));
    };
    prompts.showError = [](QWidget* parent, const QString& title, const QString& text) {
        QMessageBox box(parent);
        box.setIcon(QMessageBox::Critical);
        box.setTextFormat(Qt::PlainText);
        box.setText(title);
        box.setInformativeText(text);
        box.exec();
    };
    return prompts;
}

} // namespace

DocumentController::DocumentController(QObject* parent)
    : QObject(parent), prompts_(defaultPrompts()),
      panelSaveFrom_(VyrLogBacking::defaultBackgroundCopyBytes) {}

DocumentController::~DocumentController() = default;

// Each prompt left empty falls back to the default one, so a caller can replace only some of them.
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
    // Linear search. Returns null for an unknown document, or for one paired with no window.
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
    // Only documents without a file count as taking a name. With "Untitled" and "Untitled 2"
    // taken, the loop returns "Untitled 3".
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
    // The controller owns the document until documentWindowClosed deletes it.
    document->setParent(this);
    documents_.push_back(document);
    // Without a factory, the pair is still recorded with a null window.
    QWidget* window = windowFactory_ ? windowFactory_(document) : nullptr;
    windows_.emplace_back(document, window);
    if (window) {
        window->show();
        window->raise();
        window->activateWindow();
        // Recorded at once, so commandTargetWindow targets the new window even before it reports
        // its own activation.
        noteWindowActivated(window);
    }
    emit documentsChanged();
    return document;
}

CorvaneDocument* DocumentController::newDocument() {
    return adopt(new CorvaneDocument(VyrLogDocument::makeNew()));
}

CorvaneDocument* DocumentController::openDocument(const QString& path, QWidget* parent) {
    // Files are matched by absolute path. Opening a file that is already open raises its window
    // and returns the same document without reading the file again.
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
    // On a failed read, the error text from read goes into the error box under the file's name,
    // and the caller gets null.
    if (!value) {
        prompts_.showError(parent,
                           QStringLiteral("The document \"%1\" could not be opened.")
                               .arg(QFileInfo(path).fileName()),
                           error);
        return nullptr;
    }
    // The document keeps the absolute path, the same form that later opens are compared against.
    return adopt(new CorvaneDocument(std::move(*value), canonical));
}

void DocumentController::openWithDialog(QWidget* parent) {
    // Each chosen file is opened in turn, and each failure shows its own error. A cancelled panel
    // gives an empty list.
    for (const QString& path : prompts_.chooseOpenPaths(parent))
        openDocument(path, parent);
}

CorvaneDocument* DocumentController::openRecoveredRecording(const QString& path) {
    auto* document = new CorvaneDocument(VyrLogDocument::recovered(path));
    // adopt passes this name through freeUntitledName, so a second recovered recording becomes
    // "Recovered Recording 2".
    document->setUntitledName(QStringLiteral("Recovered Recording"));
    adopt(document);
    // Marked once its window listens, which then shows the mark.
    document->updateChangeCount();
    return document;
}

bool DocumentController::write(CorvaneDocument* document, const QString& path, QWidget* parent,
                               QString* error) {
    const auto& backing = document->value().backing;
    // The save lives on this stack frame. Its address in saves_ is valid only until the erase
    // below, which runs before this function returns.
    DocumentSave save(backing, path);
    saves_[document] = &save;
    // A save is large when the backing is still copying or its temporary file has at least
    // panelSaveFrom_ bytes. Such a save runs under the progress panel, and any other save blocks
    // here. A document with no backing always takes the short path.
    const bool large = backing && (backing->isCopying() ||
                                   QFileInfo(backing->temporaryPath()).size() >= panelSaveFrom_);
    if (large) {
        SaveProgress::run(save, parent, document->displayName());
    } else {
        save.start();
        save.waitUntilFinished();
    }
    saves_.erase(document);
    // A logout came while saving: the windows close now that no save is under way.
    if (endAfterSaves_ && saves_.empty()) {
        endAfterSaves_ = false;
        // Queued, so the windows close after this call has returned to its caller rather than from
        // inside it.
        QMetaObject::invokeMethod(
            this, [this] { closeAllWindowsKeepingRecordings(); }, Qt::QueuedConnection);
    }
    *error = save.error();
    return error->isEmpty();
}

bool DocumentController::saveDocument(CorvaneDocument* document, QWidget* parent) {
    // A document already being saved is refused, so the same DocumentSave is never started twice.
    if (!document || isSaving(document))
        return false;
    if (document->filePath().isEmpty())
        return saveDocumentAs(document, parent);
    // Nothing changed since the file was written or read: the file already holds it, and
    // the temporary log may have been removed since (logging switched off).
    if (!document->isModified())
        return true;
    // The change count taken before writing. Comparing it afterwards shows whether anything came
    // in during the write.
    const std::uint64_t changes = document->changeCount();
    QString error;
    if (!write(document, document->filePath(), parent, &error)) {
        // While the session is ending, a failed save is not reported.
        if (!ending_)
            prompts_.showError(parent,
                               QStringLiteral("The document \"%1\" could not be saved.")
                                   .arg(document->displayName()),
                               error);
        return false;
    }
    // What was logged while the copy ran may be missing from the file: it stays marked.
    if (document->changeCount() == changes)
        document->clearChanges();
    return true;
}

bool DocumentController::saveDocumentAs(CorvaneDocument* document, QWidget* parent) {
    if (!document || isSaving(document))
        return false;
    // An untitled document suggests its display name plus ".vyr", for example "Untitled 2.vyr". A
    // saved document suggests its current path.
    const QString suggested = document->filePath().isEmpty()
                                  ? document->displayName() + QStringLiteral(".vyr")
                                  : document->filePath();
    QString path = prompts_.chooseSavePath(parent, suggested);
    if (path.isEmpty())
        return false;
    // Only a name with no extension gets ".vyr": "trip" becomes "trip.vyr", while "trip.bin" is
    // kept as it is.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".vyr");
    const std::uint64_t changes = document->changeCount();
    QString error;
    if (!write(document, path, parent, &error)) {
        if (!ending_)
            prompts_.showError(parent,
                               QStringLiteral("The document \"%1\" could not be saved.")
                                   .arg(QFileInfo(path).fileName()),
                               error);
        return false;
    }
    // The new path is taken only after the write succeeded, so a failed Save As leaves the
    // document where it was.
    document->setFilePath(QFileInfo(path).absoluteFilePath());
    if (document->changeCount() == changes)
        document->clearChanges();
    return true;
}

bool DocumentController::confirmClose(CorvaneDocument* document, QWidget* parent) {
    // Its window closes once the save ended.
    if (isSaving(document))
        return false;
    // A null or unmodified document closes without a question. So does one already settled by
    // closeAllWindows, or any document while the session is ending.
    if (!document || !document->isModified() || closeConfirmed_.count(document) || ending_)
        return true;
    const SaveAnswer answer = prompts_.askSaveChanges(document, parent);
    // The run was ended while the question was up: the window goes, its recording stays.
    if (ending_)
        return true;
    switch (answer) {
    case SaveAnswer::save:
        // With "Save", the window closes only if the save succeeded. A failed or cancelled save
        // keeps it open.
        return saveDocument(document, parent);
    case SaveAnswer::discard:
        return true;
    case SaveAnswer::cancel:
        return false;
    }
    return false;
}

void DocumentController::documentWindowClosed(CorvaneDocument* document) {
    auto it = std::find(documents_.begin(), documents_.end(), document);
    // An unknown or already removed document is ignored, so a second call does nothing.
    if (it == documents_.end())
        return;
    documents_.erase(it);
    windows_.erase(
        std::remove_if(windows_.begin(), windows_.end(),
                       [document](const auto& entry) { return entry.first == document; }),
        windows_.end());
    // Deleted later, so code still on the stack with this pointer can return first.
    document->deleteLater();
    emit documentsChanged();
}

bool DocumentController::closeAllWindows() {
    // A window being saved shows so; Quit is asked again once the save ended.
    if (!saves_.empty())
        return false;
    // Works on a copy, because closing a window calls documentWindowClosed, which erases from
    // windows_.
    const auto snapshot = windows_;
    std::set<const CorvaneDocument*> settled;
    for (const auto& [document, window] : snapshot) {
        if (!window || !document->isModified())
            continue;
        window->raise();
        window->activateWindow();
        // First pass: each modified window is brought forward and asked in turn. One cancel stops
        // the quit with nothing closed.
        if (!confirmClose(document, window))
            return false;
        settled.insert(document);
    }
    std::vector<QPointer<QWidget>> asked;
    const auto cancelQuit = [&asked] {
        for (const auto& window : asked)
            if (auto* question = dynamic_cast<QuitQuestion*>(window.data()))
                question->quitCancelled();
    };
    // Second pass: windows that are a QuitQuestion confirm the quit. On a refusal, every window
    // asked so far, the refusing one included, is told the quit was cancelled.
    for (const auto& [document, window] : snapshot) {
        auto* question = dynamic_cast<QuitQuestion*>(window.data());
        if (!question)
            continue;
        asked.push_back(window);
        if (!question->confirmQuit()) {
            cancelQuit();
            return false;
        }
    }
    // Third pass: the documents settled in the first pass are not asked again when their windows'
    // close runs confirmClose. The set is cleared right after.
    closeConfirmed_ = std::move(settled);
    bool closedAll = true;
    for (const auto& [document, window] : snapshot) {
        if (window && !window->close()) {
            closedAll = false;
            break;
        }
    }
    closeConfirmed_.clear();
    if (!closedAll)
        cancelQuit();
    return closedAll;
}

void DocumentController::closeAllWindowsKeepingRecordings() {
    // ending_ is set here and never cleared in this class, so every later confirmClose lets its
    // window go without asking.
    ending_ = true;
    for (CorvaneDocument* document : documents_)
        if (document->isModified() && document->value().backing)
            document->value().backing->keepForNextStart();
    // With saves under way, they are stopped and this returns. write schedules this function again
    // once the last save has ended.
    if (!saves_.empty()) {
        endAfterSaves_ = true;
        for (const auto& [document, save] : saves_)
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
    const auto snapshot = windows_;
    for (const auto& [document, window] : snapshot)
        if (window)
            window->close();
}

void DocumentController::noteWindowActivated(QWidget* window) {
    if (documentForWindow(window))
        lastActiveWindow_ = window;
}

// The active window wins when it is a document window, then the last one noted. Returns 0 when
// neither is a document window.
WindowIdentity DocumentController::commandTargetWindow() const {
    QWidget* active = QApplication::activeWindow();
    if (active && documentForWindow(active))
        return identityOf(active);
    if (lastActiveWindow_ && documentForWindow(lastActiveWindow_))
        return identityOf(lastActiveWindow_);
    return 0;
}
