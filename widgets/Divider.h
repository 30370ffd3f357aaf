#pragma once

#include <Qt>

class QFrame;
class QWidget;

// A one-pixel separator line in the palette's separator tone (Mid), quieter than the text in
// the light theme and the dark one alike: horizontal between stacked areas, vertical between
// controls in a row.
QFrame* makeDivider(Qt::Orientation orientation, QWidget* parent = nullptr);
