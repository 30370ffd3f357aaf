/*
 * Builds a row of captions and badges at the foot of a document window and rewrites all of them
 * from the window and its bridge client whenever the window reports a state change or the palette
 * changes. The constructor lays out the widgets once, in display order, and keeps the labels that
 * refresh() later rewrites. Badges are icon-plus-text widgets that are shown or hidden, never
 * rebuilt. refresh() first dims every child label, then recolours only the log size (orange past
 * the smoke threshold) and an error status (red). fitLogLine() runs after each refresh and each
 * resize, so the device log line gets only the width the other visible items leave.
 */
#include "app/window/WindowStatusBar.h"

#include "app/appearance/WindowPreferences.h"
#include "app/document/CorvaneDocument.h"
#include "app/window/DocumentWindow.h"
#include "app/window/SavedLogTiming.h"
#include "core/UserDefaults.h"
#include "session/BridgeClient.h"
#include "settings/LogMessageTime.h"
#include "widgets/PaletteFollower.h"
#include "widgets/PlainToolTip.h"
#include "widgets/StatusFormatters.h"
#include "widgets/SymbolIcons.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QToolTip>

#include <algorithm>

namespace {

// The caption is 1.5 points smaller than the widget's font but never under 7 points: an 11-point
// font gives 9.5, while an 8-point font gives 7 rather than 6.5.
QFont captionFont(const QWidget* w) {
    QFont f = w->font();
    f.setPointSizeF(std::max(7.0, f.pointSizeF() - 1.5));
    return f;
}

QColor secondary(const QPalette& p) {
    QColor c = p.color(QPalette::WindowText);
    // WindowText at 60% opacity is the dimmed colour shared by the badge icons and every caption.
    c.setAlphaF(0.6f);
    return c;
}

QLabel* captionLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(captionFont(parent));
    return label;
}

// A caption whose text changes while the window is open (status, device log line): it asks
// for room to show its whole text but gives it up rather than widen the window's parts, and
// draws what does not fit cut with an ellipsis; its tooltip then shows the whole text.
class ShrinkingCaption final : public QLabel {
public:
    ShrinkingCaption(QWidget* parent, Qt::TextElideMode mode) : QLabel(parent), mode_(mode) {
        setTextFormat(Qt::PlainText);
        setFont(captionFont(parent));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    // The minimum width is one "M" plus an ellipsis, so the layout may squeeze the caption almost
    // to nothing while still showing that its text is cut.
    QSize minimumSizeHint() const override {
        return {fontMetrics().horizontalAdvance(QStringLiteral("M…")),
                QLabel::minimumSizeHint().height()};
    }

protected:
    // The whole-text tooltip replaces the label's own only when the text is wider than the
    // contents rect, which is when paintEvent elides it. Otherwise QLabel handles the event and
    // shows any tooltip that was set, such as the status caption's "Connection status".
    bool event(QEvent* event) override {
        if (event->type() == QEvent::ToolTip &&
            fontMetrics().horizontalAdvance(text()) > contentsRect().width()) {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), plainToolTip(text()),
                               this);
            return true;
        }
        return QLabel::event(event);
    }
    // Paints the elided text itself instead of using QLabel's painting. The stored text stays
    // whole, so the width test in event() still measures the full string.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        const QRect box = contentsRect();
        painter.drawText(box, int(alignment()) | Qt::TextSingleLine,
                         fontMetrics().elidedText(text(), mode_, box.width()));
    }

private:
    Qt::TextElideMode mode_;
};

// An icon followed by a text, as one item.
QWidget* badge(QWidget* parent, const QString& icon, const QString& text, QLabel** textOut,
               QLabel** iconOut = nullptr) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto* iconLabel = new QLabel(box);
    // The log size's icon takes its colour from refresh() (orange past the smoke threshold).
    if (!iconOut)
        followPalette(iconLabel, [iconLabel, icon, parent] {
            iconLabel->setPixmap(SymbolIcons::pixmap(icon, 12, secondary(parent->palette()),
                                                     iconLabel->devicePixelRatioF()));
        });
    iconLabel->setProperty("symbol", icon);
    row->addWidget(iconLabel);
    auto* label = captionLabel(box);
    label->setText(text);
    row->addWidget(label);
    // Both out-pointers are optional. Fixed badges such as "Paused" pass nullptr, because nothing
    // rewrites them later.
    if (textOut)
        *textOut = label;
    if (iconOut)
        *iconOut = iconLabel;
    return box;
}

// Changes only WindowText on a copy of this label's palette, which leaves the label's other roles
// as they were.
void setColor(QLabel* label, const QColor& color) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

// Caps the log line's width in pixels. It is used both as the widget's largest maximum width and
// as the width refresh() first elides the line to.
constexpr int maxLogLineWidth = 360;

} // namespace

// Widgets appear left to right in the order they are added. The stretch after the status caption
// pushes the pause badge and the log line to the right edge.
WindowStatusBar::WindowStatusBar(DocumentWindow& window, QWidget* parent)
    : QWidget(parent), window_(window) {
    setObjectName(QStringLiteral("statusBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 5, 14, 5);
    row->setSpacing(12);
    name_ = new ShrinkingCaption(this, Qt::ElideMiddle);
    row->addWidget(name_);
    temporary_ = badge(this, "clock"_symbol, QStringLiteral("Temporary log"), nullptr);
    row->addWidget(temporary_);
    inspecting_ = badge(this, "pause.fill"_symbol, QStringLiteral("Inspecting"), nullptr);
    row->addWidget(inspecting_);
    size_ = badge(this, "internaldrive"_symbol, QString(), &sizeText_, &sizeIcon_);
    size_->setToolTip(QStringLiteral("Current .vyr log size"));
    row->addWidget(size_);
    elapsed_ = badge(this, "timer"_symbol, QString(), &elapsedText_);
    elapsed_->setToolTip(QStringLiteral("Elapsed time covered by the logged data"));
    row->addWidget(elapsed_);
    reference_ = badge(this, "calendar"_symbol, QString(), &referenceText_);
    reference_->setToolTip(QStringLiteral("Time reference at the beginning of the logged data"));
    row->addWidget(reference_);
    busy_ = new QProgressBar(this);
    busy_->setRange(0, 0); // busy while an export runs
    busy_->setFixedSize(48, 6);
    busy_->setTextVisible(false);
    row->addWidget(busy_);
    status_ = new ShrinkingCaption(this, Qt::ElideRight);
    status_->setToolTip(QStringLiteral("Connection status"));
    row->addWidget(status_);
    row->addStretch(1);
    paused_ = badge(this, "pause.fill"_symbol, QStringLiteral("Paused"), nullptr);
    row->addWidget(paused_);
    logLine_ = new ShrinkingCaption(this, Qt::ElideLeft);
    // This is only the starting cap; fitLogLine() lowers it to the room left once the other items
    // are sized.
    logLine_->setMaximumWidth(maxLogLineWidth);
    logLine_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(logLine_);

    // Window state changes come through this signal, and palette changes come through
    // changeEvent(). The call just after it fills every text before the bar is first shown.
    connect(&window_, &DocumentWindow::windowStateChanged, this, &WindowStatusBar::refresh);
    refresh();
}

void WindowStatusBar::refresh() {
    const BridgeClient& b = window_.bridge();
    const QString path = window_.filePath();
    const QColor dim = secondary(palette());
    // Every label goes back to the dim colour first, so an orange size or a red error from an
    // earlier refresh does not linger once its condition ends.
    for (QLabel* label : findChildren<QLabel*>())
        setColor(label, dim);

    // Without a file, the document's title: "Untitled", or "Recovered Recording".
    name_->setText(path.isEmpty() ? window_.documentTitle() + QStringLiteral(" .vyr")
                                  : QFileInfo(path).fileName());
    temporary_->setVisible(path.isEmpty());
    inspecting_->setVisible(b.isInspectionMode());

    const std::uint64_t bytes = window_.documentLogBytes();
    // The threshold is read from user defaults in megabytes (1024 when unset) and converted by
    // smokeThresholdBytes. A log of exactly that many bytes already counts.
    const bool smoke =
        bytes >= WindowPreferences::smokeThresholdBytes(UserDefaults::shared().doubleValue(
                     WindowPreferences::smokeThresholdMegabytes, 1024));
    sizeText_->setText(formatFileSize(bytes));
    const QColor sizeColor = smoke ? QColor(0xf0, 0x8a, 0x24) : dim;
    setColor(sizeText_, sizeColor);
    // The size icon is drawn here in the same colour as its text, because badge() attached no
    // palette follower to it.
    sizeIcon_->setPixmap(
        SymbolIcons::pixmap("internaldrive"_symbol, 12, sizeColor, devicePixelRatioF()));

    // What the document holds: once logging stopped in a saved document, the saved log's.
    const SavedLogTiming& timing = window_.documentLogTiming();
    const auto elapsed = timing.elapsedSeconds();
    // A badge is hidden when its timing value is absent. Its text is written only when a value
    // exists, so old text stays behind a hidden badge.
    elapsed_->setVisible(elapsed.has_value());
    if (elapsed)
        elapsedText_->setText(formatPlaybackTime(*elapsed));
    const auto reference = timing.timeReferenceStartSeconds();
    reference_->setVisible(reference.has_value());
    if (reference)
        referenceText_->setText(formatTimeReference(*reference));

    // The indeterminate bar shows only while the status state is "exporting".
    busy_->setVisible(b.statusState() == QStringLiteral("exporting"));
    status_->setText(b.status());
    // The status turns red only in the "error" state; every other state keeps the dim colour.
    setColor(status_, b.statusState() == QStringLiteral("error") ? QColor(0xe0, 0x3a, 0x3a) : dim);

    paused_->setVisible(b.isPlotPaused());
    const auto message = b.latestLogMessage();
    logLine_->setVisible(message.has_value());
    if (message) {
        fullLogLine_ = message->route + u' ' + message->message;
        // Truncated at the head: the end of the line stays visible.
        logLine_->setText(
            logLine_->fontMetrics().elidedText(fullLogLine_, Qt::ElideLeft, maxLogLineWidth));
        // The tooltip adds the message's timestamp, formatted by logMessageTime, which the caption
        // itself leaves out.
        logLine_->setToolTip(plainToolTip(logMessageTime(message->timestampSeconds) + u' ' +
                                          message->route + u' ' + message->message));
    }
    // Runs after the texts change, because a longer status raises the other items' size hints and
    // shrinks the room left for the log line.
    fitLogLine();
}

// The status says what the window is doing or what went wrong: a device's log line takes only
// the room the status leaves, so a long status, a failure above all, is not cut for it.
void WindowStatusBar::fitLogLine() {
    // A hidden log line keeps whatever maximum width it was last given.
    if (logLine_->isHidden())
        return;
    const auto* row = static_cast<QBoxLayout*>(layout());
    int others = 0;
    int items = 0;
    // Counts every visible item, including the stretch, which has no widget and so is never
    // skipped, but sums hint widths only for items other than the log line. For example, with
    // width 800, margins 14+14, six counted items (12 px spacing × 5 = 60) and other items 400
    // wide, the room is 800 − 28 − 60 − 400 = 312.
    for (int i = 0; i < row->count(); ++i) {
        QLayoutItem* item = row->itemAt(i);
        if (item->widget() && item->widget()->isHidden())
            continue;
        ++items;
        if (item->widget() != logLine_)
            others += item->sizeHint().width();
    }
    const QMargins margins = row->contentsMargins();
    const int room = width() - margins.left() - margins.right() -
                     row->spacing() * std::max(0, items - 1) - others;
    // The room is clamped between the caption's "M…" minimum and 360. A negative room (crowded
    // bar) becomes the minimum, and a wide bar stops at 360.
    logLine_->setMaximumWidth(
        std::clamp(room, logLine_->minimumSizeHint().width(), maxLogLineWidth));
}

void WindowStatusBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A new width changes the room, so the log line is refitted after the base class handles the
    // resize.
    fitLogLine();
}

void WindowStatusBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // QColor::darker with a factor below 100 lightens, so a dark window gets a slightly lighter
    // bar and a light window a slightly darker one.
    p.fillRect(rect(), palette().color(QPalette::Window).darker(window_.isDark() ? 90 : 103));
}

void WindowStatusBar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A palette change alters the dim colour and the icon tints, so every colour is derived again.
    if (event->type() == QEvent::PaletteChange)
        refresh();
}
