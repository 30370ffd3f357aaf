#pragma once

class FadingGraphControlPane;
class QWidget;

// A rail of graph controls fitted into the width its pane has for it, so that none of its
// controls lies past the pane's edge: whole where it fits; else its buttons show their icons
// without their captions (their tooltips and names keep the titles); else it also leaves out
// `spare`, a button whose action the rail offers elsewhere too (the Window button: the grip
// menu opens the window as well). Returns the rail's width in the form chosen.
int fitGraphRail(FadingGraphControlPane& rail, int room, QWidget* spare);
