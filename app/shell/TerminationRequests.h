#pragma once

#include <QObject>

class QSocketNotifier;

// The signals that ask the process to end (SIGTERM, as at logout; SIGINT; SIGHUP, as when its
// terminal goes), delivered as a Qt signal on the main thread. The handler itself only writes
// a byte to a pipe; a second signal of the kind ends the process as the system would.
class TerminationRequests final : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; one instance at a time.
    explicit TerminationRequests(QObject* parent = nullptr);
    // Gives the signals back their earlier action.
    ~TerminationRequests() override;

signals:
    void requested(int signal);

private:
    void drain();

    QSocketNotifier* notifier_ = nullptr;
};
