/*
 * Builds a pane's spoken name from its 1-based number and its trimmed, non-blank trace labels.
 */
#include "app/plotarea/PaneSpokenName.h"

#include <QStringList>

namespace PaneSpokenName {

QString of(int position, const std::vector<QString>& traceLabels) {
    QStringList traces;
    for (const QString& label : traceLabels)
        if (const QString trimmed = label.trimmed(); !trimmed.isEmpty())
            traces << trimmed;
    // position 1 with labels " Speed " and "" gives "Plot 2: Speed".
    const QString place = QStringLiteral("Plot ") + QString::number(position + 1);
    if (traces.isEmpty())
        return place + QStringLiteral(": no traces");
    return place + QStringLiteral(": ") + traces.join(QStringLiteral(", "));
}

} // namespace PaneSpokenName
