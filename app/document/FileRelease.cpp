#include "app/document/FileRelease.h"

#include "core/BackgroundWork.h"

#include <QFile>

#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace FileRelease {
namespace {

// The removals under way, by path.
struct Removals {
    std::mutex lock;
    std::condition_variable ended;
    std::map<QString, int> underWay;

    static Removals& shared() {
        static Removals removals;
        return removals;
    }
};

void removeNow(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // While a descriptor stays open, removing the name frees nothing yet; the blocks go with
    // the last close.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    ::unlink(name.constData());
    closeInBackground(fd);
}

} // namespace

void closeInBackground(int fd) {
    if (fd < 0)
        return;
    try {
        std::thread([fd] { ::close(fd); }).detach();
    } catch (const std::system_error&) {
        ::close(fd); // no thread to be had: the caller waits after all
    }
}

void remove(const QString& path, std::function<void()> first) {
    Removals& removals = Removals::shared();
    {
        std::lock_guard hold(removals.lock);
        ++removals.underWay[path];
    }
    BackgroundWork::start([&removals, path, first = std::move(first)] {
        if (first)
            first();
        removeNow(path);
        {
            std::lock_guard hold(removals.lock);
            if (--removals.underWay[path] == 0)
                removals.underWay.erase(path);
        }
        removals.ended.notify_all();
    });
}

void waitUntilRemoved(const QString& path) {
    Removals& removals = Removals::shared();
    std::unique_lock hold(removals.lock);
    removals.ended.wait(hold, [&] { return removals.underWay.count(path) == 0; });
}

} // namespace FileRelease
