#pragma once

#include <QString>

// A tooltip that shows device, file or user text exactly as it is: "&", quotes and tags read
// as themselves and never turn into markup.
QString plainToolTip(const QString& text);

// The same for the whole of a text cut to its place, which may be longer than the screen is
// wide: it is broken into lines (within a long name too), so that all of it stays in sight.
QString wholeTextToolTip(const QString& text);
