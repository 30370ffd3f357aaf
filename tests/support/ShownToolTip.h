#pragma once

#include <QString>
#include <QTextDocument>

// The text a tooltip shows, read the way Qt's tooltip reads it: as markup when the text looks
// like markup, else as it stands.
inline QString shownToolTip(const QString& tip) {
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

// Outside texts that must read exactly as they are in a tooltip.
inline const char* const awkwardTexts[] = {"t&q", "say \"hi\"", "<b>bold</b>",
                                           "a & \"b\" <b>c</b>"};
