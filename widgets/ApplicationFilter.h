#pragma once

#include <QCoreApplication>

// Puts one event filter of this kind on the whole application, which owns it. A rule installed
// from several places acts once on each event: later calls do nothing, and so do calls before
// the application exists.
template <typename Filter> void installApplicationFilterOnce() {
    static Filter* filter = nullptr;
    if (filter || !qApp)
        return;
    filter = new Filter(qApp);
    qApp->installEventFilter(filter);
}
