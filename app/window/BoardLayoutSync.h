#pragma once

#include <QObject>
#include <QString>

class DocumentWindow;

// Keeps a window's per-device board layouts in step with the shared "view.boardViewLayouts"
// text: restores panes, axis choices and sliders when the set of connected devices changes,
// and writes them back whenever they change afterwards.
class BoardLayoutSync final : public QObject {
    Q_OBJECT
public:
    explicit BoardLayoutSync(DocumentWindow& window);

    void restoreForCurrentDevices();
    void saveForCurrentDevices();
    QString restoredSignature() const { return restoredSignature_; }

private:
    DocumentWindow& window_;
    bool applying_ = false;
    QString restoredSignature_;
    // The devices listed are those of a connection that a connect or disconnect ended.
    bool endedConnectionListed_ = false;
};
