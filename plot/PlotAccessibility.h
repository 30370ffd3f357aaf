#pragma once

// The plot canvas for assistive technology: a graphic whose child, while the cursor is
// placed, is the legend's cursor-time line, named "Cursor time " followed by the cursor's
// time or frequency text. Installed once per process; every PlotCanvas calls it.
void installPlotCanvasAccessibility();
