/*
 * Writes the files that dragged plots hand to drop targets, each in a temporary folder of its own,
 * and removes those folders later. add() creates the folder through QTemporaryDir, writes the
 * file, turns off auto-removal and schedules the folder's removal after keepFor, keeping the
 * scheduler token in folders_. discard() and removeAll() go through removeFolder(), which cancels
 * that token before deleting, so each folder is removed by whichever comes first. sweepLeftovers()
 * does not use the map: it removes folders of earlier runs by name, owner, contents and age alone,
 * and sweepLeftoversInBackground() runs it on a worker thread.
 */
#include "plot/PlotDragFiles.h"

#include "core/DeferredScheduler.h"
#include "plot/PlotPdfExport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>

#include <unistd.h>

namespace {

// Shared by add()'s template and the sweep's name filter, so folders written under another prefix
// are never swept.
const QString folderPrefix = QStringLiteral("corvane-plot-");
constexpr int folderSuffixLength = 6; // the Xs of QTemporaryDir's template

// A folder made by add(): the prefix and six characters, a real folder (not a link) of this
// user holding plain files only.
bool isDragFolder(const QFileInfo& folder) {
    const QString name = folder.fileName();
    // The name must be exactly the prefix plus six characters: 13 + 6 = 19 for this prefix.
    if (!name.startsWith(folderPrefix) || name.size() != folderPrefix.size() + folderSuffixLength)
        return false;
    // Only folders owned by the current user count, so other users' folders in a shared temporary
    // folder stay untouched.
    if (!folder.isDir() || folder.isSymLink() || folder.ownerId() != ::getuid())
        return false;
    // Hidden and system entries are listed too, so one subfolder, link or special file keeps the
    // whole folder; an empty folder passes.
    const QFileInfoList entries =
        QDir(folder.filePath())
            .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return std::all_of(entries.begin(), entries.end(),
                       [](const QFileInfo& entry) { return entry.isFile() && !entry.isSymLink(); });
}

// Removes only plain files, then the folder; rmdir fails and leaves the folder if anything else is
// still in it, and no failure is reported.
void removeDragFolder(const QString& path) {
    QDir folder(path);
    for (const QString& file : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        folder.remove(file);
    QDir().rmdir(path);
}

} // namespace

PlotDragFiles::PlotDragFiles(DeferredScheduler& scheduler, QObject* parent)
    : QObject(parent), scheduler_(scheduler) {}

PlotDragFiles::~PlotDragFiles() {
    removeAll();
}

PlotDragFiles& PlotDragFiles::shared() {
    // QPointer turns null once the object is deleted with the application, so a later call builds
    // a new one; without an application it has no parent and no quit connection.
    static QPointer<PlotDragFiles> files;
    if (!files) {
        QCoreApplication* app = QCoreApplication::instance();
        files = new PlotDragFiles(DeferredScheduler::main(), app);
        if (app)
            connect(app, &QCoreApplication::aboutToQuit, files, &PlotDragFiles::removeAll);
    }
    return *files;
}

void PlotDragFiles::sweepLeftoversInBackground() {
    const QString temporary = QDir::tempPath();
    // Fixed on the calling thread and passed by value to the worker: at 1,000,000 seconds now, the
    // cutoff is 1,000,000 − 86,400 = 913,600.
    const double cutoff =
        double(QDateTime::currentSecsSinceEpoch()) - double(std::chrono::seconds(keepFor).count());
    QThreadPool::globalInstance()->start(
        [temporary, cutoff] { sweepLeftovers(temporary, cutoff); });
}

void PlotDragFiles::sweepLeftovers(const QString& temporaryFolder, double cutoffSeconds) {
    const QFileInfoList candidates =
        QDir(temporaryFolder)
            .entryInfoList({folderPrefix + QStringLiteral("*")},
                           QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& folder : candidates) {
        const double changed = double(folder.lastModified().toSecsSinceEpoch());
        // The age test comes first; isDragFolder() lists the folder's entries, so it runs only for
        // old candidates.
        if (changed < cutoffSeconds && isDragFolder(folder))
            removeDragFolder(folder.filePath());
    }
}

QString PlotDragFiles::add(const QString& name, const QByteArray& bytes) {
    QTemporaryDir dir(QDir::tempPath() + QLatin1Char('/') + folderPrefix +
                      QString(folderSuffixLength, u'X'));
    if (!dir.isValid())
        return {};
    // The name limit of the folder's own file system; an error or "no limit" (non-positive) falls
    // back to 255 characters.
    long limit = ::pathconf(QFile::encodeName(dir.path()).constData(), _PC_NAME_MAX);
    if (limit <= 0)
        limit = 255;
    QFile file(QDir(dir.path()).filePath(truncatedFileName(name, int(limit))));
    // A short write counts as failure, because write()'s count must equal the byte count.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        return {}; // the folder goes with `dir`
    file.close();
    // Only after a complete write does the folder outlive `dir`.
    dir.setAutoRemove(false);
    const QString folder = dir.path();
    // The expiry erases its own map entry before deleting, so removeFolder() never later cancels a
    // token that has already fired; the key is new because QTemporaryDir makes a unique path.
    folders_[folder] = scheduler_.schedule(
        std::chrono::duration_cast<DeferredScheduler::Duration>(keepFor), [this, folder] {
            folders_.erase(folder);
            removeDragFolder(folder);
        });
    return file.fileName();
}

void PlotDragFiles::discard(const QString& path) {
    // The file's parent folder is the map key; a path whose folder is not tracked deletes nothing.
    removeFolder(QFileInfo(path).absolutePath());
}

void PlotDragFiles::removeAll() {
    // Each pass erases one entry through removeFolder(), so the loop ends once the map is empty.
    while (!folders_.empty())
        removeFolder(folders_.begin()->first);
}

void PlotDragFiles::removeFolder(QString folder) {
    const auto found = folders_.find(folder);
    if (found == folders_.end())
        return; // not one of ours
    // Cancelled before erasing, so the scheduled removal cannot run later for a folder that is
    // already gone.
    scheduler_.cancel(found->second);
    folders_.erase(found);
    removeDragFolder(folder);
}
