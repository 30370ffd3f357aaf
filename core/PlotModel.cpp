/*
 * Maps export formats to their MIME type and file extensions and rewrites export paths to match.
 * Also hashes the plot view and pane records in step with their defaulted equality.
 */
#include "core/PlotModel.h"

#include "core/RpcModel.h"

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

// A dot counts only when it comes after the last '/'. For csv, "/data.v2/run" becomes
// "/data.v2/run.csv" and "run.CSV" is kept. For hdf5, "run.txt" becomes "run.h5". A trailing dot,
// as in "run.", gives "run.csv".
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

size_t qHash(const ViewConfig& value, size_t seed) {
    // The window's hash serves as the seed that qHashMulti mixes the other seven fields into, with
    // enums entering by case index.
    return qHashMulti(qHashNumber(value.windowSeconds, seed), caseIndex(value.mode),
                      value.resolutionMultiplier, value.plotWidthPixels,
                      caseIndex(value.decimationMethod), caseIndex(value.detrend), value.fftLogX,
                      value.fftLogY);
}

size_t qHash(const PlotPaneSelection& value, size_t seed) {
    seed = qHashMulti(seed, value.id, value.viewConfig);
    return qHashRangeCommutative(value.columns.begin(), value.columns.end(), seed);
}

size_t qHash(const PlotPaneRestoreRequest& value, size_t seed) {
    // Columns are hashed in order here, unlike a pane selection, because the vector's order is
    // part of a restore request's equality.
    return qHashRange(value.columns.begin(), value.columns.end(), qHash(value.viewConfig, seed));
}
