#pragma once

#include <QString>

// A tooltip that shows device, file or user text exactly as it is: "&", quotes and tags read
// as themselves and never turn into markup.
QString plainToolTip(const QString& text);
