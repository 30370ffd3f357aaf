/*
 * Text helpers for remembered device URLs. normalized and cleaned tidy the stored strings. label
 * and detail parse one URL in strict mode for the picker's row text and fall back to fixed wording
 * when it does not parse. lastPathComponent serves label for URLs that have no host.
 */
#include "session/RememberedDeviceURLs.h"

#include <QSet>
#include <QUrl>

namespace RememberedDeviceURLs {

namespace {

// Parses a URL reference strictly (RFC 3986); unparsable text gives an invalid QUrl.
QUrl parse(const QString& text) {
    return QUrl(text, QUrl::StrictMode);
}

} // namespace

QStringList normalized(const QStringList& urls) {
    QStringList result;
    QSet<QString> seen;
    // Entries are compared after trimming and case-sensitively. The first occurrence wins, and
    // later copies are dropped.
    for (const QString& url : urls) {
        const QString trimmed = url.trimmed();
        if (trimmed.isEmpty() || seen.contains(trimmed))
            continue;
        seen.insert(trimmed);
        result << trimmed;
    }
    return result;
}

std::optional<QString> cleaned(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

QString lastPathComponent(const QString& path) {
    if (path.isEmpty())
        return path;
    // Trailing slashes are ignored, and a path made only of slashes gives "/". Without any slash,
    // lastIndexOf returns -1 and the whole path is kept.
    qsizetype end = path.size();
    while (end > 0 && path.at(end - 1) == u'/')
        --end;
    if (end == 0)
        return QStringLiteral("/");
    const qsizetype slash = path.lastIndexOf(u'/', end - 1);
    return path.mid(slash + 1, end - slash - 1);
}

QString label(const QString& url) {
    const QUrl parsed = parse(url);
    if (!parsed.isValid())
        return QStringLiteral("Saved Device");
    // A URL with a host shows the host. "serial:/dev/cu.x" has none, so its label comes from the
    // path and is "cu.x".
    const QString host = parsed.host(QUrl::FullyDecoded);
    if (!host.isEmpty())
        return host;
    const QString path = parsed.path(QUrl::FullyDecoded);
    if (!path.isEmpty())
        return lastPathComponent(path);
    return QStringLiteral("Saved Device");
}

QString detail(const QString& url) {
    const QUrl parsed = parse(url);
    // The scheme is upper-cased, so "serial" gives "Remembered SERIAL URL".
    if (parsed.isValid() && !parsed.scheme().isEmpty())
        return QStringLiteral("Remembered ") + parsed.scheme().toUpper() + QStringLiteral(" URL");
    return QStringLiteral("Remembered URL");
}

} // namespace RememberedDeviceURLs
