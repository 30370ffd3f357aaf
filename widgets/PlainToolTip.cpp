#include "widgets/PlainToolTip.h"

#include <QTextDocument>

QString plainToolTip(const QString& text) {
    // A text Qt would take for markup is converted to markup that shows it; any other text is
    // already shown as it stands (escaping it would show the escapes).
    if (!Qt::mightBeRichText(text))
        return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap);
}
