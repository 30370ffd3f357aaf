/*
 * Builds what a plot's PDF drag carries: a file name made from the first series label, shortened
 * to a byte limit, the vector PDF of the trace layer, and the mime payload that holds the PDF both
 * in memory and as a file kept by PlotDragFiles. The suggested name feeds both the payload's text
 * and the kept file's name. A drag that ends without a drop calls discardPlotPDFFile to remove
 * that file.
 */
#include "plot/PlotPdfExport.h"

#include "plot/PlotDragFiles.h"

#include <QBuffer>
#include <QMimeData>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QUrl>

#include <cmath>

namespace {

bool isForbidden(QChar c) {
    switch (c.unicode()) {
    case u'/':
    case u'\\':
    case u'?':
    case u'%':
    case u'*':
    case u'|':
    case u'"':
    case u'<':
    case u'>':
    case u':':
    case u'\n':
    case u'\r':
    case 0x0B:
    case 0x0C:
    case 0x85:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        // Besides the listed code points, any character in the Other_Control category is also
        // replaced.
        return c.category() == QChar::Other_Control;
    }
}

} // namespace

QString sanitizedFilenameStem(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        out.append(isForbidden(c) ? QChar(u'-') : c);
    return out.trimmed();
}

QString plotPDFSuggestedName(const PlotCanvasInputs& inputs) {
    QString base = inputs.series.empty() ? QString() : inputs.series.front().label.trimmed();
    if (base.isEmpty())
        base = QStringLiteral("Corvane Plot %1").arg(inputs.paneID + 1);
    return sanitizedFilenameStem(base) + (inputs.mode == PlotMode::fft ? " FFT.pdf" : " Time.pdf");
}

QString truncatedFileName(const QString& name, int maxBytes) {
    if (name.toUtf8().size() <= maxBytes)
        return name;
    // The ending starts at the last space, so " Time.pdf" is split off even when the label holds
    // spaces; a name without a space has no ending and is cut as a whole.
    const qsizetype space = name.lastIndexOf(u' ');
    const QString ending = space >= 0 ? name.mid(space) : QString();
    QString stem = space >= 0 ? name.left(space) : name;
    const int room = maxBytes - int(ending.toUtf8().size());
    // When the ending alone fills the limit, only the ending is returned, without its leading
    // space.
    if (room <= 0)
        return ending.trimmed();
    // Drop whole code points from the end until the UTF-8 form fits.
    qsizetype bytes = stem.toUtf8().size();
    while (!stem.isEmpty() && bytes > room) {
        const qsizetype last = stem.size() - 1;
        // A surrogate pair is chopped as a unit, so the cut never leaves half a code point behind.
        const qsizetype cut =
            (stem.size() >= 2 && stem[last].isLowSurrogate() && stem[last - 1].isHighSurrogate())
                ? 2
                : 1;
        bytes -= stem.right(cut).toUtf8().size();
        stem.chop(cut);
    }
    return stem + ending;
}

QByteArray plotPDFData(const PlotTraceLayer& layer) {
    const double w = layer.canvasSize.width(), h = layer.canvasSize.height();
    // The negated comparisons also reject NaN sizes.
    if (!std::isfinite(w) || !std::isfinite(h) || !(w > 1) || !(h > 1))
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return {};
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(72); // one device unit = one point
        writer.setPageLayout(
            QPageLayout(QPageSize(QSizeF(w, h), QPageSize::Point, QString(), QPageSize::ExactMatch),
                        QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        writer.setCreator(QStringLiteral("Corvane"));
        QPainter painter;
        if (!painter.begin(&writer))
            return {};
        layer.draw(painter, PlotTraceLayer::Output::vector);
        painter.end();
    }
    buffer.close();
    return bytes;
}

QMimeData* makePlotPDFMimeData(const QString& suggestedName, const QByteArray& pdf,
                               PlotDragFiles& files) {
    // The caller owns the returned object, which has no parent.
    auto* mime = new QMimeData;
    mime->setText(suggestedName);
    if (pdf.isEmpty())
        return mime;
    mime->setData(QStringLiteral("application/pdf"), pdf);
    const QString file = files.add(suggestedName, pdf);
    // When the file cannot be kept, the PDF still travels in memory under "application/pdf".
    if (!file.isEmpty())
        mime->setUrls({QUrl::fromLocalFile(file)});
    return mime;
}

void discardPlotPDFFile(QMimeData& mime, PlotDragFiles& files) {
    for (const QUrl& url : mime.urls())
        files.discard(url.toLocalFile());
    // The URLs are cleared after their files are gone, so the payload points at no removed file.
    mime.setUrls({});
}
