#include "widgets/PlainToolTip.h"

#include <QFontMetricsF>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolTip>

QString plainToolTip(const QString& text) {
    // A text Qt would take for markup is converted to markup that shows it; any other text is
    // already shown as it stands (escaping it would show the escapes).
    if (!Qt::mightBeRichText(text))
        return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap);
}

QString wholeTextToolTip(const QString& text) {
    // Lines of about 80 letters, broken after a blank or, within a longer name, anywhere; each
    // keeps its blanks, so the lines together are the text.
    const QFont font = QToolTip::font();
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const double width = 80 * QFontMetricsF(font).averageCharWidth();
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines.push_back(text.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    return Qt::convertFromPlainText(lines.join(u'\n'), Qt::WhiteSpaceNoWrap);
}
