/*
 * Shows a text cut to a fixed number of wrapped lines and recomputes the cut from the full text
 * whenever that text or the label's width changes. The cut text becomes the label's displayed
 * text, while the full text stays its accessible name.
 */
#include "sidebar/LineLimitedLabel.h"

#include <QFontMetrics>
#include <QTextLayout>

LineLimitedLabel::LineLimitedLabel(int maximumLines, QWidget* parent)
    : QLabel(parent), maximumLines_(std::max(1, maximumLines)) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void LineLimitedLabel::setFullText(const QString& text) {
    // The picker sets every text on each progress change, up to once per stream-values event.
    if (text == fullText_)
        return;
    fullText_ = text;
    setAccessibleName(text);
    relayout();
}

QStringList LineLimitedLabel::shownLines(const QString& original, const QFont& font, int width,
                                         int maximumLines) {
    // One paragraph: line breaks in the text are wrapped like spaces.
    const QString text = original.simplified();
    // With empty text, or before the label has any width, the result is one line holding the
    // simplified text, uncut.
    if (text.isEmpty() || width <= 0)
        return {text};
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // Example with a limit of 2: the first line is laid out normally, and the second takes all
        // the remaining text, elided to the width. With a limit of 1, the first line is already
        // the last.
        if (int(lines.size()) == maximumLines - 1) {
            // The last line allowed takes everything left, cut to fit.
            const QString rest = text.mid(line.textStart()).simplified();
            lines << QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        QString piece = text.mid(line.textStart(), line.textLength());
        // Trailing spaces left where a line broke at a word are dropped.
        while (!piece.isEmpty() && piece.back().isSpace())
            piece.chop(1);
        lines << piece;
    }
    layout.endLayout();
    return lines;
}

void LineLimitedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    relayout();
}

void LineLimitedLabel::relayout() {
    const QString shown =
        shownLines(fullText_, font(), contentsRect().width(), maximumLines_).join(u'\n');
    // Identical text is not set again, which spares a relayout on each resize that changes
    // nothing.
    if (shown != text())
        setText(shown);
}
