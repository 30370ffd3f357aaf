#include "core/PlotModel.h"

namespace ExportFormats {

QString contentType(ExportFormat format) {
    return QString::fromLatin1(format == ExportFormat::hdf5 ? CorvaneContentTypes::hdf5
                                                            : CorvaneContentTypes::csv);
}

QStringList acceptedExtensions(ExportFormat format) {
    return format == ExportFormat::hdf5 ? QStringList{"h5", "hdf5"} : QStringList{"csv"};
}

QString ownExtension(ExportFormat format) {
    return format == ExportFormat::hdf5 ? QStringLiteral("h5") : QStringLiteral("csv");
}

QString normalizedPath(ExportFormat format, const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    const bool hasExtension = dot > slash;
    const QString extension = hasExtension ? path.mid(dot + 1).toLower() : QString();
    if (hasExtension && acceptedExtensions(format).contains(extension))
        return path;
    const QString stem = hasExtension ? path.left(dot) : path;
    return stem + u'.' + ownExtension(format);
}

} // namespace ExportFormats
