#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

class LogCopyJob;
class VyrLogBacking;

// One save of a document's log into a file. The bytes are copied on a thread of their own
// into a new file beside the destination, which replaces it only once complete and on the
// disk; a log whose temporary copy is still being made (a large log just opened) is saved
// once that copy ended. Every step that waits on the disk (making the new file, putting it in
// place of the old one and freeing that one's blocks, marking what was saved) happens on that
// thread too. The end is announced on the thread that made the save.
class DocumentSave final : public QObject {
    Q_OBJECT
public:
    // A null backing saves an empty file.
    DocumentSave(std::shared_ptr<VyrLogBacking> backing, QString path);
    // Stops a save still running; the destination stays as it was.
    ~DocumentSave() override;

    // Begins the save; a save that cannot begin has ended when this returns.
    void start();
    bool isRunning() const { return running_; }
    // Ends the save now: the destination stays as it was.
    void stop();
    // Blocks until the save ended.
    void waitUntilFinished();

    std::int64_t size() const { return size_; }
    // Valid once finished: empty when the save succeeded.
    const QString& error() const { return error_; }

signals:
    void progressed(std::int64_t copied, std::int64_t size);
    void finished(bool ok);

private:
    void begin();
    void copied();
    void end(QString error);

    std::shared_ptr<VyrLogBacking> backing_;
    QString path_;
    std::int64_t size_ = 0;
    bool running_ = false;
    bool stopped_ = false;
    QString error_;
    std::unique_ptr<LogCopyJob> job_;
};
