#pragma once

#include <QFile>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// Makes a folder take no new files while it lives, as `chattr +i` does (the only way that holds
// for root too; others lose the folder's write permission).
class UnwritableFolder {
public:
    explicit UnwritableFolder(QString folder) : folder_(std::move(folder)) {}
    ~UnwritableFolder() { undo(); }
    // The system's reason a new file then cannot be made; empty when this system cannot do it.
    QString lock() {
        if (::geteuid() != 0) {
            if (::chmod(QFile::encodeName(folder_).constData(), 0555) != 0)
                return {};
            undo_ = [this] { ::chmod(QFile::encodeName(folder_).constData(), 0755); };
            return qt_error_string(EACCES);
        }
        const int fd = ::open(QFile::encodeName(folder_).constData(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd < 0 || ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
            if (fd >= 0)
                ::close(fd);
            return {};
        }
        const int locked = flags | FS_IMMUTABLE_FL;
        if (::ioctl(fd, FS_IOC_SETFLAGS, &locked) != 0) {
            ::close(fd);
            return {};
        }
        undo_ = [fd, flags] {
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
            ::close(fd);
        };
        return qt_error_string(EPERM);
    }
    void undo() {
        if (undo_)
            std::exchange(undo_, {})();
    }

private:
    QString folder_;
    std::function<void()> undo_;
};
