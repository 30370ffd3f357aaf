#include "app/document/FileRelease.h"

#include "core/BackgroundWork.h"

#include <QFile>

#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace FileRelease {
namespace {

constexpr std::uint64_t everyRemoval = std::numeric_limits<std::uint64_t>::max();
// The last removal the waits on this thread wait for (WaitsOnlyForRemovalsUpTo).
thread_local std::uint64_t waitsUpTo = everyRemoval;

// The removals under way, by path, each by its place in the order they were given.
struct Removals {
    std::mutex lock;
    std::condition_variable ended;
    std::uint64_t given = 0;
    std::map<QString, std::set<std::uint64_t>> underWay;

    static Removals& shared() {
        static Removals removals;
        return removals;
    }
};

std::mutex observerLock;
Observer testObserver;

Observer observer() {
    std::lock_guard hold(observerLock);
    return testObserver;
}

void removeNow(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // While a descriptor stays open, removing the name frees nothing yet; the blocks go with
    // the last close.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    ::unlink(name.constData());
    closeInBackground(fd);
}

// What may still put a file under the name (a copy naming its file) ends before the name goes.
void awaitFirst(const QString& path, const std::function<void()>& first) {
    if (const auto removing = observer().removing)
        removing(path);
    if (first)
        first();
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
    std::uint64_t place = 0;
    {
        std::lock_guard hold(removals.lock);
        place = ++removals.given;
        removals.underWay[path].insert(place);
    }
    BackgroundWork::start([&removals, path, place, first = std::move(first)] {
        awaitFirst(path, first);
        removeNow(path);
        {
            std::lock_guard hold(removals.lock);
            const auto it = removals.underWay.find(path);
            it->second.erase(place);
            if (it->second.empty())
                removals.underWay.erase(it);
        }
        removals.ended.notify_all();
    });
}

void waitUntilRemoved(const QString& path) {
    Removals& removals = Removals::shared();
    std::unique_lock hold(removals.lock);
    // Removals given from now on are not waited for: one of them may wait for this thread.
    const std::uint64_t upTo = std::min(removals.given, waitsUpTo);
    if (const auto waiting = observer().waiting) {
        hold.unlock();
        waiting(path);
        hold.lock();
    }
    removals.ended.wait(hold, [&] {
        const auto it = removals.underWay.find(path);
        return it == removals.underWay.end() || *it->second.begin() > upTo;
    });
}

std::uint64_t removalsGiven() {
    Removals& removals = Removals::shared();
    std::lock_guard hold(removals.lock);
    return removals.given;
}

WaitsOnlyForRemovalsUpTo::WaitsOnlyForRemovalsUpTo(std::uint64_t point) : previous_(waitsUpTo) {
    waitsUpTo = std::min(point, previous_);
}

WaitsOnlyForRemovalsUpTo::~WaitsOnlyForRemovalsUpTo() {
    waitsUpTo = previous_;
}

void setObserverForTesting(Observer observer) {
    std::lock_guard hold(observerLock);
    testObserver = std::move(observer);
}

} // namespace FileRelease
