#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Remembered device URLs: the text rules behind the device picker's remembered rows.
namespace RememberedDeviceURLs {

// Entries trimmed, empty ones dropped, later duplicates dropped, order kept.
QStringList normalized(const QStringList& urls);
// The trimmed text, or none when nothing is left (the whole validity rule).
std::optional<QString> cleaned(const QString& text);
// The URL's host, else the last component of its path, else "Saved Device".
QString label(const QString& url);
// "Remembered <SCHEME> URL", or "Remembered URL" without a scheme.
QString detail(const QString& url);
// The last component of a path read as a file path ("/dev/cu.x" gives "cu.x").
QString lastPathComponent(const QString& path);

} // namespace RememberedDeviceURLs
