#pragma once

#include "app/document/FilePanel.h"

// A save panel whose name field reads text with quotation marks as a list of quoted names
// ("a" "b"), so a name holding one would be saved under another name, in another folder: such a
// name is refused with a message and the panel stays open for another; a suggested name is
// offered without its quotation marks.
class SavePanel final : public FilePanel {
    Q_OBJECT
public:
    // `refusal` says what cannot hold a quotation mark ("An export name cannot contain ...").
    SavePanel(QWidget* parent, const QString& caption, const QString& path, QString refusal);

    void accept() override;

private:
    void refuseQuotationMark();

    QString refusal_;
};
