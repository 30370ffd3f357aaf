#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <map>

class DeferredScheduler;

// The files that plots dragged out of the application hand to their drop targets. A file
// manager copies a dropped file only after it has accepted the drop, and some targets read it
// much later (a mail composer when the mail is sent), so each file stays until the
// application quits, a day at most. A drag that ends without a drop takes its file at once.
//
// Each file has a folder of its own, "corvane-plot-" and six characters, in the temporary
// folder. Folders that a run could not clean up (it was killed) are removed by a later run
// once they are older than a day: by then any running instance has let go of its own.
class PlotDragFiles final : public QObject {
public:
    static constexpr std::chrono::hours keepFor{24};

    explicit PlotDragFiles(DeferredScheduler& scheduler, QObject* parent = nullptr);
    ~PlotDragFiles() override; // removes every file it keeps

    // The application's: on the main scheduler, emptied when the application quits (its
    // event loop ends) and when the application object goes.
    static PlotDragFiles& shared();
    // Removes, on a worker thread, what earlier runs left in the temporary folder.
    static void sweepLeftoversInBackground();

    // Writes the bytes into a new folder under the name (shortened to what the file system
    // takes); the file's path, or empty when it could not be written.
    QString add(const QString& name, const QByteArray& bytes);
    // Removes the file and its folder now (a drag that ended without a drop).
    void discard(const QString& path);
    void removeAll();
    std::size_t count() const { return folders_.size(); }

    // Removes the drag folders in `temporaryFolder` last changed before `cutoffSeconds`
    // (seconds since 1970) that are the current user's and hold nothing but plain files.
    static void sweepLeftovers(const QString& temporaryFolder, double cutoffSeconds);

private:
    void removeFolder(QString folder); // by value: it may be a key that it erases

    DeferredScheduler& scheduler_;
    std::map<QString, std::uint64_t> folders_; // folder -> its expiry's scheduler token
};
