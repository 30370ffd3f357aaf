#include "app/document/LogStorage.h"

#include "app/document/FileRelease.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LogStorage {
namespace {

const QString runPrefix = QStringLiteral("Corvane-run-");
const QString lockName = QStringLiteral(".lock");
const QString savedSuffix = QStringLiteral(".saved");

QString savedMarkOf(const QString& path) {
    return path + savedSuffix;
}

QByteArray stampOf(const struct stat& st) {
    char text[128];
    char* at = text;
    const auto put = [&](auto value) {
        at = std::to_chars(at, text + sizeof text - 1, value).ptr;
        *at++ = ' ';
    };
    put(std::uint64_t(st.st_dev));
    put(std::uint64_t(st.st_ino));
    put(std::int64_t(st.st_size));
    put(std::int64_t(st.st_mtim.tv_sec));
    put(std::int64_t(st.st_mtim.tv_nsec));
    return QByteArray(text, int(at - text));
}

// The file was marked as saved and has not changed since.
bool holdsOnlySavedBytes(const QString& path) {
    QFile mark(savedMarkOf(path));
    if (!mark.open(QIODevice::ReadOnly))
        return false;
    const QByteArray marked = mark.read(256);
    return !marked.isEmpty() && marked == stamp(path);
}

QString newUuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

bool isRunFolderName(const QString& name) {
    if (!name.startsWith(runPrefix))
        return false;
    const QString rest = name.mid(runPrefix.size());
    return rest.size() == 36 && !QUuid::fromString(rest).isNull();
}

bool isLogFileName(const QString& name) {
    return name.startsWith(QStringLiteral("Corvane-")) && name.endsWith(QStringLiteral(".vyr"));
}

// The lock of a run folder, held: the file now at folder/.lock locked by this open file, or
// -1 when another run holds it (or it cannot be had). A lock file that was removed while it
// was being locked is not the folder's lock any more, hence the check of its identity.
int lockFolder(const QString& folder) {
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(lockName));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    struct stat held {
    }, named{};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &held) != 0 ||
        ::stat(path.constData(), &named) != 0 || held.st_dev != named.st_dev ||
        held.st_ino != named.st_ino) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Lets a folder go: its lock file first, then the folder itself when nothing else is in it
// (a recording kept for the next start keeps it).
void releaseFolder(const QString& folder, int fd) {
    ::unlink(QFile::encodeName(QDir(folder).filePath(lockName)).constData());
    ::rmdir(QFile::encodeName(folder).constData());
    ::close(fd);
}

// This run's folders, one in each root it used, locked until the process ends.
class RunFolders {
public:
    static RunFolders& shared() {
        static RunFolders folders;
        return folders;
    }

    ~RunFolders() {
        if (pid_ != ::getpid())
            return;
        for (const auto& [root, held] : held_)
            releaseFolder(held.folder, held.fd);
    }

    // This run's folder in root, made and locked on first use. A root that cannot hold it
    // still gives a path, so that the file operations in it fail and say why.
    QString folderIn(const QString& root) {
        std::lock_guard lock(mutex_);
        if (pid_ != ::getpid()) {
            // A forked process is a run of its own; the parent's locks stay the parent's.
            for (const auto& [r, held] : held_)
                ::close(held.fd);
            held_.clear();
            pid_ = ::getpid();
        }
        if (const auto it = held_.find(root); it != held_.end())
            return it->second.folder;
        QDir().mkpath(root);
        QString folder;
        for (int attempt = 0; attempt < 4; ++attempt) {
            folder = QDir(root).filePath(runPrefix + newUuid());
            if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0)
                break;
            // Another run that found the new folder without its lock may have taken it for
            // a left one and removed it: a new name then.
            if (const int fd = lockFolder(folder); fd >= 0) {
                held_[root] = Held{folder, fd};
                return folder;
            }
        }
        return folder;
    }

    bool isOwn(const QString& folder) {
        std::lock_guard lock(mutex_);
        if (pid_ != ::getpid())
            return false;
        return std::any_of(held_.begin(), held_.end(),
                           [&](const auto& entry) { return entry.second.folder == folder; });
    }

private:
    struct Held {
        QString folder;
        int fd = -1;
    };
    std::mutex mutex_;
    pid_t pid_ = 0;
    std::map<QString, Held> held_;
};

QString newFileIn(const QString& root) {
    return QDir(RunFolders::shared().folderIn(root))
        .filePath(QStringLiteral("Corvane-") + newUuid() + QStringLiteral(".vyr"));
}

// Goes through the folders that runs no longer alive left in root, handing each of their log
// files to take; a folder is removed once nothing is left in it.
template <typename Take> void sweepLeftFolders(const QString& root, Take take) {
    const QDir dir(root);
    const QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString& name : names) {
        if (!isRunFolderName(name))
            continue;
        const QString folder = dir.filePath(name);
        if (RunFolders::shared().isOwn(folder))
            continue;
        const int fd = lockFolder(folder);
        if (fd < 0)
            continue; // a live run's
        const QDir left(folder);
        const QFileInfoList files =
            left.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
        for (const QFileInfo& file : files) {
            if (isLogFileName(file.fileName()))
                take(file);
        }
        // The marks of saved recordings go with them (and a mark left half written).
        for (const QFileInfo& file : files)
            if (file.fileName().contains(QStringLiteral(".vyr") + savedSuffix))
                ::unlink(QFile::encodeName(file.absoluteFilePath()).constData());
        releaseFolder(folder, fd);
    }
}

} // namespace

QString recordingsRoot() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (data.isEmpty())
        return QDir(QDir::tempPath()).filePath(QStringLiteral("Corvane-Recordings"));
    return QDir(data).filePath(QStringLiteral("Recordings"));
}

QString copiesRoot() {
    return QDir::tempPath();
}

QString newRecordingPath() {
    return newFileIn(recordingsRoot());
}

QString newCopyPath() {
    return newFileIn(copiesRoot());
}

QByteArray stamp(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return stampOf(st);
}

QByteArray stamp(int fd) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return {};
    return stampOf(st);
}

void markSaved(const QString& path, const QByteArray& stampOfSavedBytes) {
    if (stampOfSavedBytes.isEmpty())
        return;
    // Written beside and renamed, so that a mark is whole or absent; a mark that cannot be
    // written leaves the recording to be offered back, which loses nothing.
    const QString mark = savedMarkOf(path);
    const QString part = mark + QStringLiteral(".part");
    QFile file(part);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    const bool written = file.write(stampOfSavedBytes) == stampOfSavedBytes.size();
    file.close();
    // A mark cleared earlier goes before this one takes its name.
    FileRelease::waitUntilRemoved(mark);
    if (!written ||
        ::rename(QFile::encodeName(part).constData(), QFile::encodeName(mark).constData()) != 0)
        ::unlink(QFile::encodeName(part).constData());
}

void clearSaved(const QString& path, std::function<void()> first) {
    FileRelease::remove(savedMarkOf(path), std::move(first));
}

QStringList takeOverLeftRecordings() {
    struct Taken {
        QString path;
        qint64 modified;
    };
    std::vector<Taken> taken;
    const QString root = recordingsRoot();
    sweepLeftFolders(root, [&](const QFileInfo& file) {
        const QByteArray from = QFile::encodeName(file.absoluteFilePath());
        // An empty recording holds nothing; a saved one is in its document file already.
        if (file.size() == 0 || holdsOnlySavedBytes(file.absoluteFilePath())) {
            ::unlink(from.constData());
            return;
        }
        // A recording that cannot be moved stays where it is, for a later start.
        const QString to = QDir(RunFolders::shared().folderIn(root)).filePath(file.fileName());
        if (::rename(from.constData(), QFile::encodeName(to).constData()) == 0)
            taken.push_back({to, file.lastModified().toMSecsSinceEpoch()});
    });
    sweepLeftFolders(copiesRoot(), [](const QFileInfo& file) {
        ::unlink(QFile::encodeName(file.absoluteFilePath()).constData());
    });
    std::stable_sort(taken.begin(), taken.end(),
                     [](const Taken& a, const Taken& b) { return a.modified < b.modified; });
    QStringList paths;
    for (const Taken& t : taken)
        paths << t.path;
    return paths;
}

} // namespace LogStorage
