#include "app/document/FolderAccess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

QString FolderAccess::whyNoFileCanBeMadeIn(const QString& folder) {
    // An unnamed file where the file system makes them, else a hidden one that goes at once.
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return {};
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return qt_error_string(errno);
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".corvane-probe-XXXXXX")));
    return probe.open() ? QString() : probe.errorString();
}
