#pragma once

#include <QIcon>
#include <QString>

#include <functional>

// Icons by symbol name ("gearshape", "arrow.clockwise", "trash", ...) for the settings, slider,
// capture and log widgets. The application injects its shared symbol map with setProvider();
// without one, a few simple drawings stand in so the widgets stay usable on their own.
namespace SettingsIcons {

using Provider = std::function<QIcon(const QString& symbolName)>;
void setProvider(Provider provider);
QIcon icon(const QString& symbolName);

} // namespace SettingsIcons
