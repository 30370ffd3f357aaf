#pragma once

#include <QWidget>

class DocumentWindow;
class QLabel;
class QProgressBar;

// The status row at the bottom of the detail area: document name, temporary-log and
// inspection badges, log size, logged time, time reference, status text, pause badge and
// the latest device log line. Rebuilt from the session and the window on every change.
class WindowStatusBar final : public QWidget {
    Q_OBJECT
public:
    WindowStatusBar(DocumentWindow& window, QWidget* parent);
    void refresh();

    QLabel* documentName() const { return name_; }
    QWidget* temporaryBadge() const { return temporary_; }
    QWidget* inspectionBadge() const { return inspecting_; }
    QLabel* logSize() const { return sizeText_; }
    QWidget* loggedTime() const { return elapsed_; }
    QLabel* loggedTimeText() const { return elapsedText_; }
    QWidget* timeReference() const { return reference_; }
    QLabel* timeReferenceText() const { return referenceText_; }
    QLabel* statusText() const { return status_; }
    QWidget* pauseBadge() const { return paused_; }
    QLabel* latestLogLine() const { return logLine_; }
    QProgressBar* busyIndicator() const { return busy_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void fitLogLine();

    DocumentWindow& window_;
    QLabel* name_;
    QWidget* temporary_;
    QWidget* inspecting_;
    QWidget* size_;
    QLabel* sizeIcon_;
    QLabel* sizeText_;
    QWidget* elapsed_;
    QLabel* elapsedText_;
    QWidget* reference_;
    QLabel* referenceText_;
    QProgressBar* busy_;
    QLabel* status_;
    QWidget* paused_;
    QLabel* logLine_;
    QString fullLogLine_;
};
