#pragma once

#include <QString>

class DocumentSave;
class QWidget;

// A save that may take a while: a panel over the document's window tells how far it is and
// keeps that window's own controls from starting anything else, while the other windows go on
// working. The save runs on its own thread; the application keeps handling events meanwhile.
namespace SaveProgress {

// Starts the save and returns once it ended: true when it succeeded. Without a window there is
// no panel.
bool run(DocumentSave& save, QWidget* window, const QString& documentName);

} // namespace SaveProgress
