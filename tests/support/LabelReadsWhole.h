#pragma once

#include <QFontMetrics>
#include <QLabel>

#include <gtest/gtest.h>

// Whether a label shows all of its text: on one line as wide as its room, or broken into lines
// that its height holds, and inside the widget `within` (whose edge would cut it).
inline ::testing::AssertionResult labelReadsWhole(const QLabel& label, const QWidget& within) {
    const QRect box = label.contentsRect();
    if (label.wordWrap()) {
        if (box.height() < label.heightForWidth(label.width()))
            return ::testing::AssertionFailure()
                   << "its lines need " << label.heightForWidth(label.width()) << " px, it has "
                   << box.height();
    } else if (label.fontMetrics().horizontalAdvance(label.text()) > box.width()) {
        return ::testing::AssertionFailure() << "cut at " << box.width() << " px";
    }
    const int right = label.mapTo(&within, box.topRight()).x();
    if (right > within.width())
        return ::testing::AssertionFailure()
               << "runs to " << right << " past the edge at " << within.width();
    return ::testing::AssertionSuccess();
}
