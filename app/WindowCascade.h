#pragma once

#include <QPoint>
#include <QRect>

#include <vector>

class DocumentWindow;

// Document windows share one saved frame. A new one that would lie on an open one is moved
// down and right by a step (about a title bar) until no open document window has its top-left
// corner within half a step of its own, starting again at the top-left of the available area
// when the next step would take the title bar near the screen's far edges.
namespace WindowCascade {

inline constexpr int step = 28;

QPoint place(const QRect& frame, const std::vector<QPoint>& openTopLefts, const QRect& available);
// Moves a window that is about to be shown clear of the visible document windows.
void stepAside(DocumentWindow& window);

} // namespace WindowCascade
