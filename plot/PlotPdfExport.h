#pragma once

#include "plot/PlotCanvasInputs.h"
#include "plot/PlotLayers.h"

#include <QByteArray>
#include <QString>

class QMimeData;

// Each forbidden file-name character (/ \ ? % * | " < > :, newlines, control characters)
// becomes "-"; white space is trimmed at both ends.
QString sanitizedFilenameStem(const QString& text);
// "<first series label or Corvane Plot N> Time.pdf" / "... FFT.pdf".
QString plotPDFSuggestedName(const PlotCanvasInputs& inputs);
// The name shortened, at a character boundary, so that its UTF-8 form fits `maxBytes`; the
// " Time.pdf"/" FFT.pdf" ending is kept.
QString truncatedFileName(const QString& name, int maxBytes);

// A one-page PDF of the trace layer, the page as large in points as the layer's canvas.
// Empty when the canvas is not larger than 1 x 1 point.
QByteArray plotPDFData(const PlotTraceLayer& layer);

// The drag payload: the PDF as "application/pdf" and as a file in a fresh temporary folder
// (text/uri-list) so file managers accept the drop. Without PDF bytes only the name (as
// text) travels. The folder belongs to the payload: it is removed with it, when the drag
// is over and the drop target has let go of the data.
QMimeData* makePlotPDFMimeData(const QString& suggestedName, const QByteArray& pdf);
// Removes the payload's temporary folder now (a drag that ended without a drop).
void discardPlotPDFFile(QMimeData& mime);
