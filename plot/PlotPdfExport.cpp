#include "plot/PlotPdfExport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QUrl>

#include <cmath>
#include <unistd.h>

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
        return c.category() == QChar::Other_Control;
    }
}

const QString dragFolderName = QStringLiteral("plotPDFDragFolder");

// The temporary folder of one drag's PDF file, removed when the drag data goes.
class PlotPDFDragFolder final : public QObject {
public:
    explicit PlotPDFDragFolder(QObject* parent)
        : QObject(parent), dir(QDir::tempPath() + QStringLiteral("/corvane-plot-XXXXXX")) {
        setObjectName(dragFolderName);
    }
    QTemporaryDir dir; // removes itself
};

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
    const qsizetype space = name.lastIndexOf(u' ');
    const QString ending = space >= 0 ? name.mid(space) : QString();
    QString stem = space >= 0 ? name.left(space) : name;
    const int room = maxBytes - int(ending.toUtf8().size());
    if (room <= 0)
        return ending.trimmed();
    // Drop whole code points from the end until the UTF-8 form fits.
    qsizetype bytes = stem.toUtf8().size();
    while (!stem.isEmpty() && bytes > room) {
        const qsizetype last = stem.size() - 1;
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

QMimeData* makePlotPDFMimeData(const QString& suggestedName, const QByteArray& pdf) {
    auto* mime = new QMimeData;
    mime->setText(suggestedName);
    if (pdf.isEmpty())
        return mime;
    mime->setData(QStringLiteral("application/pdf"), pdf);
    auto* folder = new PlotPDFDragFolder(mime);
    QTemporaryDir& dir = folder->dir;
    if (!dir.isValid()) {
        delete folder;
        return mime;
    }
    long limit = ::pathconf(QFile::encodeName(dir.path()).constData(), _PC_NAME_MAX);
    if (limit <= 0)
        limit = 255;
    const QString name = truncatedFileName(suggestedName, int(limit));
    QFile file(QDir(dir.path()).filePath(name));
    if (file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size()) {
        file.close();
        mime->setUrls({QUrl::fromLocalFile(file.fileName())});
    }
    return mime;
}

void discardPlotPDFFile(QMimeData& mime) {
    const auto folders = mime.findChildren<QObject*>(dragFolderName, Qt::FindDirectChildrenOnly);
    for (QObject* folder : folders)
        delete folder;
    mime.setUrls({});
}
