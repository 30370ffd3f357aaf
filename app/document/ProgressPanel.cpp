#include "app/document/ProgressPanel.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

ProgressPanel::ProgressPanel(QWidget* window, const QString& title, const QString& text,
                             Qt::WindowModality modality)
    : QDialog(window), text_(new QLabel(text, this)), note_(new QLabel(this)),
      bar_(new QProgressBar(this)) {
    setWindowTitle(title);
    setWindowModality(modality);
    // File names are outside text.
    text_->setTextFormat(Qt::PlainText);
    note_->setTextFormat(Qt::PlainText);
    note_->setWordWrap(true);
    note_->hide();
    bar_->setRange(0, 100);
    bar_->setValue(0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addWidget(bar_);
    layout->addWidget(note_);
    // One size, that of its content (at least 360 wide), following the note as it comes and
    // goes: a window that can be resized gets the desktop's resize strip along its bottom,
    // which under the bar read as an empty strip with two tick marks.
    const QMargins margins = layout->contentsMargins();
    bar_->setMinimumWidth(360 - margins.left() - margins.right());
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void ProgressPanel::setPercent(int percent) {
    bar_->setValue(std::clamp(percent, 0, 100));
}

int ProgressPanel::percent() const {
    return bar_->value();
}

QString ProgressPanel::text() const {
    return text_->text();
}

void ProgressPanel::setNote(const QString& note) {
    note_->setText(note);
    note_->setVisible(!note.isEmpty());
}

QString ProgressPanel::note() const {
    return note_->text();
}

void ProgressPanel::dismiss(ProgressPanel* panel) {
    if (!panel)
        return;
    panel->hide();
    panel->deleteLater();
}

void ProgressPanel::closeEvent(QCloseEvent* event) {
    event->ignore();
}
