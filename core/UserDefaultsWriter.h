#pragma once

#include <QSettings>
#include <QString>
#include <QVariant>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

// Writes the user defaults' changes into their file on a thread of its own. Writing the file
// locks it and waits for the disk twice; while a large log is being written that wait can last
// a quarter of a second, which the window that changed a default must not spend.
// The changes are written in the order given, merged into the file as QSettings merges them.
class UserDefaultsWriter {
public:
    UserDefaultsWriter(QString path, QSettings::Format format);
    // Writes what is still queued, then ends the thread.
    ~UserDefaultsWriter();
    UserDefaultsWriter(const UserDefaultsWriter&) = delete;
    UserDefaultsWriter& operator=(const UserDefaultsWriter&) = delete;

    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    // Blocks until every change given so far is in the file.
    void flush();

private:
    struct Change {
        QString key;
        QVariant value; // invalid: the key is removed
        bool removal = false;
    };
    void enqueue(Change change);
    void run();

    const QString path_;
    const QSettings::Format format_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable written_;
    std::deque<Change> changes_;
    std::uint64_t given_ = 0;
    std::uint64_t done_ = 0;
    bool ending_ = false;
    std::thread thread_;
};
