#include "core/UserDefaultsWriter.h"

#include <QCoreApplication>
#include <QEvent>

#include <memory>
#include <vector>

UserDefaultsWriter::UserDefaultsWriter(QString path, QSettings::Format format)
    : path_(std::move(path)), format_(format), thread_([this] { run(); }) {}

UserDefaultsWriter::~UserDefaultsWriter() {
    {
        std::lock_guard hold(lock_);
        ending_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void UserDefaultsWriter::setValue(const QString& key, const QVariant& value) {
    enqueue({key, value, false});
}

void UserDefaultsWriter::remove(const QString& key) {
    enqueue({key, {}, true});
}

void UserDefaultsWriter::enqueue(Change change) {
    {
        std::lock_guard hold(lock_);
        changes_.push_back(std::move(change));
        ++given_;
    }
    wake_.notify_one();
}

void UserDefaultsWriter::flush() {
    std::unique_lock hold(lock_);
    written_.wait(hold, [this] { return done_ == given_; });
}

void UserDefaultsWriter::run() {
    // The settings object is this thread's alone, made once there is something to write (a
    // writer that never writes touches no Qt state, whenever the process ends).
    std::unique_ptr<QSettings> settings;
    std::unique_lock hold(lock_);
    for (;;) {
        wake_.wait(hold, [this] { return ending_ || !changes_.empty(); });
        if (changes_.empty())
            break;
        // Changes that come in meanwhile wait for the next write.
        std::vector<Change> batch(std::make_move_iterator(changes_.begin()),
                                  std::make_move_iterator(changes_.end()));
        changes_.clear();
        hold.unlock();
        if (!settings)
            settings = std::make_unique<QSettings>(path_, format_);
        for (const Change& change : batch) {
            if (change.removal)
                settings->remove(change.key);
            else
                settings->setValue(change.key, change.value);
        }
        settings->sync();
        // The write the settings asked for on a later turn is done: this thread has no loop
        // that would ever carry the request out.
        QCoreApplication::removePostedEvents(settings.get(), QEvent::UpdateRequest);
        hold.lock();
        done_ += batch.size();
        written_.notify_all();
    }
    hold.unlock();
    settings.reset();
}
