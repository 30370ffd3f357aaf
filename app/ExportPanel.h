#pragma once

#include <QFileDialog>

// The export's save panel. Its name field reads text with quotation marks as a list of quoted
// names ("a" "b"), so a name holding one would export under another name: such a name is
// refused with a message and the panel stays open for another.
class ExportPanel final : public QFileDialog {
    Q_OBJECT
public:
    ExportPanel(QWidget* parent, const QString& caption, const QString& path);

    void accept() override;

private:
    void refuseQuotationMark();
};
