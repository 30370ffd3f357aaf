/*
 * Builds the connection progress card. A header shows either a spinning busy arc or a final state
 * symbol beside the phase title and a two-line message; below it sits a grid of five rows, each
 * with a symbol, a bold title and a one-line detail. setProgress takes every decision from
 * ConnectionProgressRows and only displays the result. BusyIndicator animates only while shown:
 * its timer starts on show and is killed on hide.
 */
#include "sidebar/ConnectionProgressPanel.h"

#include "sidebar/ConnectionProgressRows.h"
#include "sidebar/LineLimitedLabel.h"
#include "widgets/SymbolIcons.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace {

// The fixed green and red match the header's done and failed symbols; waiting and skipped both
// fall to the default placeholder grey.
QColor stateColor(ConnectionProgressRowState state, const QPalette& palette) {
    switch (state) {
    case ConnectionProgressRowState::active:
        return palette.color(QPalette::Highlight);
    case ConnectionProgressRowState::complete:
        return QColor(52, 168, 83);
    case ConnectionProgressRowState::failed:
        return QColor(220, 60, 50);
    default:
        return palette.color(QPalette::PlaceholderText);
    }
}

// Caption text is 85% of the base point size; a 13 pt font gives 11.05 pt.
QFont captionFont(const QFont& base, bool bold = false) {
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 0.85);
    font.setBold(bold);
    return font;
}

// Plain text format keeps progress text from being read as rich-text markup.
QLabel* plainLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

BusyIndicator::BusyIndicator(QWidget* parent) : QWidget(parent) {
    setFixedSize(16, 16);
}

void BusyIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(palette().color(QPalette::WindowText), 2);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Angles are in sixteenths of a degree. The 270-degree arc starts at -angle_, so as angle_
    // grows the gap turns clockwise; the 2 px inset keeps the 2 px pen inside the widget.
    painter.drawArc(QRectF(rect()).adjusted(2, 2, -2, -2), -angle_ * 16, 270 * 16);
}

void BusyIndicator::timerEvent(QTimerEvent* event) {
    // Ignores timers that are not this widget's animation timer.
    if (event->timerId() != timer_)
        return;
    // Each 80 ms tick advances 30 degrees, so a full turn takes 12 ticks, about 0.96 s.
    angle_ = (angle_ + 30) % 360;
    update();
}

void BusyIndicator::showEvent(QShowEvent*) {
    // Starting only when no timer runs keeps repeated show events from stacking timers.
    if (!timer_)
        timer_ = startTimer(80);
}

void BusyIndicator::hideEvent(QHideEvent*) {
    if (timer_)
        killTimer(timer_);
    // Resetting to 0 lets the next show start a fresh timer.
    timer_ = 0;
}

ConnectionProgressPanel::ConnectionProgressPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("ConnectionProgressPanel"));
    setAutoFillBackground(false);
    // The object-name selector keeps the rounded background on the panel alone instead of passing
    // it to child widgets.
    setStyleSheet(QStringLiteral("#ConnectionProgressPanel { background: palette(alternate-base);"
                                 " border-radius: 8px; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    busy_ = new BusyIndicator(this);
    stateSymbol_ = new QLabel(this);
    stateSymbol_->setFixedSize(16, 16);
    header->addWidget(busy_, 0, Qt::AlignVCenter);
    header->addWidget(stateSymbol_, 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    phaseTitle_ = plainLabel(this);
    QFont headline = font();
    headline.setBold(true);
    phaseTitle_->setFont(headline);
    message_ = new LineLimitedLabel(2, this);
    message_->setFont(captionFont(font()));
    message_->setForegroundRole(QPalette::PlaceholderText);
    titles->addWidget(phaseTitle_);
    titles->addWidget(message_);
    header->addLayout(titles, 1);
    column->addLayout(header);

    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(7);
    // The five rows are created once here; setProgress only updates their contents.
    for (int i = 0; i < int(rows_.size()); ++i) {
        auto& row = rows_[size_t(i)];
        row.symbol = new QLabel(this);
        row.symbol->setFixedWidth(14);
        row.title = plainLabel(this);
        row.title->setFont(captionFont(font(), true));
        row.detail = new LineLimitedLabel(1, this);
        row.detail->setFont(captionFont(font()));
        row.detail->setForegroundRole(QPalette::PlaceholderText);
        grid->addWidget(row.symbol, i, 0, Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(row.title, i, 1, Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(row.detail, i, 2, Qt::AlignVCenter);
    }
    // The detail column takes the remaining width.
    grid->setColumnStretch(2, 1);
    column->addLayout(grid);
}

void ConnectionProgressPanel::setProgress(const ConnectionProgress& progress) {
    const auto indicator = ConnectionProgressRows::indicator(progress);
    // The busy arc and the state symbol are shown mutually exclusively.
    busy_->setVisible(indicator == ConnectionProgressIndicator::busy);
    stateSymbol_->setVisible(indicator != ConnectionProgressIndicator::busy);
    // Any phase that is neither running nor failed gets the done checkmark.
    if (indicator == ConnectionProgressIndicator::failed)
        stateSymbol_->setPixmap(SymbolIcons::pixmap("xmark.circle.fill"_symbol, 16,
                                                    QColor(220, 60, 50), devicePixelRatioF()));
    else if (indicator == ConnectionProgressIndicator::done)
        stateSymbol_->setPixmap(SymbolIcons::pixmap("checkmark.circle.fill"_symbol, 16,
                                                    QColor(52, 168, 83), devicePixelRatioF()));
    phaseTitle_->setText(progress.phaseTitle());
    message_->setFullText(progress.message);

    const auto rows = ConnectionProgressRows::rows(progress);
    // Indexes rows() by the panel's five slots; rows() returns exactly five entries in fixed
    // order.
    for (size_t i = 0; i < rows_.size(); ++i) {
        const auto& row = rows[i];
        rows_[i].symbol->setPixmap(
            SymbolIcons::pixmap(ConnectionProgressRows::symbolName(row.state), 12,
                                stateColor(row.state, palette()), devicePixelRatioF()));
        rows_[i].title->setText(row.title);
        rows_[i].detail->setFullText(row.detail);
    }
}
