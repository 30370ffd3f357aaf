#include "core/BackgroundWork.h"

#include <list>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace BackgroundWork {
namespace {

struct Piece {
    std::thread thread;
    std::shared_ptr<bool> ended = std::make_shared<bool>(false); // guarded by Pieces::lock
};

// The pieces not joined yet. Joined as they are found ended when a new one starts, so a long
// run keeps no thread of each piece it ever started; whatever is left goes with the process's
// static objects at the latest.
class Pieces {
public:
    static Pieces& shared() {
        static Pieces pieces;
        return pieces;
    }
    ~Pieces() { joinAll(); }

    void start(std::function<void()> work) {
        auto task = std::make_shared<std::function<void()>>(std::move(work));
        std::list<Piece> ended;
        std::unique_lock hold(lock);
        for (auto it = running.begin(); it != running.end();) {
            const auto next = std::next(it);
            if (*it->ended)
                ended.splice(ended.end(), running, it);
            it = next;
        }
        Piece piece;
        try {
            piece.thread = std::thread([this, task, done = piece.ended] {
                (*task)();
                *task = nullptr; // what the work holds goes before it counts as ended
                std::lock_guard mark(lock);
                *done = true;
            });
            running.push_back(std::move(piece));
        } catch (const std::system_error&) {
            hold.unlock();
            joinEach(ended);
            (*task)();
            return;
        }
        hold.unlock();
        joinEach(ended);
    }

    void joinAll() {
        for (;;) {
            std::list<Piece> taken;
            {
                std::lock_guard hold(lock);
                taken.swap(running);
            }
            if (taken.empty())
                return;
            joinEach(taken);
        }
    }

private:
    static void joinEach(std::list<Piece>& pieces) {
        for (Piece& piece : pieces)
            if (piece.thread.joinable() && piece.thread.get_id() != std::this_thread::get_id())
                piece.thread.join();
            else if (piece.thread.joinable())
                piece.thread.detach();
    }

    std::mutex lock;
    std::list<Piece> running;
};

} // namespace

void start(std::function<void()> work) {
    Pieces::shared().start(std::move(work));
}

void waitForAll() {
    Pieces::shared().joinAll();
}

} // namespace BackgroundWork
