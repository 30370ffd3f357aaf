#pragma once

#include "plot/PlotCanvasInputs.h"
#include "plot/PlotLayers.h"

#include <QByteArray>
#include <QString>

class QMimeData;
class PlotDragFiles;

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

// The drag payload: the PDF as "application/pdf" and as a file (text/uri-list) that `files`
// keeps for the drop target, so file managers accept the drop. Without PDF bytes only the
// name (as text) travels.
QMimeData* makePlotPDFMimeData(const QString& suggestedName, const QByteArray& pdf,
                               PlotDragFiles& files);
// Removes the payload's file now (a drag that ended without a drop).
void discardPlotPDFFile(QMimeData& mime, PlotDragFiles& files);
