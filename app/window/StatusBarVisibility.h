#pragma once

#include <QObject>

class BridgeClient;

// Whether one window's status bar shows: while the user wants it (and is not distraction-free),
// and, as a failure is told nowhere else, from each failure on (a log that cannot be read, a
// device that stopped sending, a failed export) until the user turns the bar off or the
// failure passes. The View menu's check reads the same answer, so menu and window agree.
class StatusBarVisibility final : public QObject {
    Q_OBJECT
public:
    StatusBarVisibility(BridgeClient& bridge, QObject* parent);

    bool shown() const;
    // The View menu's choice: on stores the wish; off hides the bar, a failure's too.
    void setWanted(bool wanted);

signals:
    // byFailure: a failure began or passed (nobody asked for the change, so the window may
    // hold it while the user aims at the controls it would move); otherwise the user's choice.
    void shownChanged(bool shown, bool byFailure);

private:
    void onStatus();
    void notifyIfChanged(bool byFailure);

    BridgeClient& bridge_;
    bool failureShows_ = false;
    bool lastShown_ = false;
};
