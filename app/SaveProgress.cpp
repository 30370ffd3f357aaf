#include "app/SaveProgress.h"

#include "app/DocumentSave.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QProgressDialog>

#include <algorithm>

namespace {

// Neither Escape nor the title bar's close hides it: the window stays blocked until the save
// ended.
class SavingPanel final : public QProgressDialog {
public:
    using QProgressDialog::QProgressDialog;
    void reject() override {}

protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

int percent(std::int64_t copied, std::int64_t size) {
    return size > 0 ? int(std::min<std::int64_t>(100, copied * 100 / size)) : 0;
}

} // namespace

namespace SaveProgress {

bool run(DocumentSave& save, QWidget* window, const QString& documentName) {
    QEventLoop loop;
    QPointer<SavingPanel> panel;
    QObject::connect(&save, &DocumentSave::finished, &loop, [&loop, &panel] {
        // The window takes input again at once, even when another window's save keeps this
        // loop from returning yet.
        delete panel;
        loop.quit();
    });
    save.start();
    if (!save.isRunning())
        return save.error().isEmpty();
    if (window) {
        panel = new SavingPanel(window);
        panel->setWindowTitle(documentName);
        auto* label =
            new QLabel(QStringLiteral("Saving \"") + documentName + QStringLiteral("\"…"));
        label->setTextFormat(Qt::PlainText); // a file name is outside text
        panel->setLabel(label);
        panel->setRange(0, 100);
        panel->setCancelButton(nullptr);
        panel->setMinimumDuration(0);
        panel->setAutoReset(false);
        panel->setAutoClose(false);
        panel->setWindowModality(Qt::WindowModal);
        panel->setValue(0);
        QObject::connect(&save, &DocumentSave::progressed, panel,
                         [&panel](std::int64_t copied, std::int64_t size) {
                             panel->setValue(percent(copied, size));
                         });
        panel->show();
    }
    loop.exec();
    delete panel;
    return save.error().isEmpty();
}

} // namespace SaveProgress
