#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

// A panel over a window that tells how far a long task (a save, the copy of a log being opened)
// is. It only shows: setting its value handles no events, as a modal progress dialog's does, so
// the task's end, which takes the panel away, never arrives while the panel is inside one of its
// own calls. It is never run as a loop of its own either: a window-modal one is simply shown.
// Neither Escape nor the title bar's close hides it; its owner does, once the task ended
// (hide() and deleteLater(), see dismiss()).
class ProgressPanel final : public QDialog {
    Q_OBJECT
public:
    ProgressPanel(QWidget* window, const QString& title, const QString& text,
                  Qt::WindowModality modality);

    // 0 to 100.
    void setPercent(int percent);
    int percent() const;
    QString text() const;
    // A second line under the text: what happens once the task ended. Empty hides it.
    void setNote(const QString& note);
    QString note() const;

    // Hides it now and deletes it on the next turn of the event loop, out of any call of its own.
    static void dismiss(ProgressPanel* panel);

    void reject() override {}

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* text_;
    QLabel* note_;
    QProgressBar* bar_;
};
