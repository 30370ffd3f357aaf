#pragma once

#include <QLabel>
#include <QStringList>

// A plain-text label that wraps at word boundaries to at most a given number of lines; text
// beyond the last line is cut with an ellipsis. Its width comes from the layout, never from
// the text, so a long message cannot widen what holds it.
class LineLimitedLabel final : public QLabel {
    Q_OBJECT
public:
    explicit LineLimitedLabel(int maximumLines, QWidget* parent = nullptr);
    void setFullText(const QString& text);
    const QString& fullText() const { return fullText_; }
    int maximumLines() const { return maximumLines_; }

    // The lines that text shows in the font at the width: at most maximumLines, the last one
    // ending in an ellipsis when text was cut.
    static QStringList shownLines(const QString& text, const QFont& font, int width,
                                  int maximumLines);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    QString fullText_;
    int maximumLines_;
};
