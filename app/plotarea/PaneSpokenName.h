#pragma once

#include <QString>

#include <vector>

// What a screen reader calls a plot pane's rail of controls: the pane's place among the
// session's panes ("Plot 2", as the stream menus number them) and its traces as the legend
// names them. The rails' Tab stops all start on "Offset"; named so, two panes sound apart.
namespace PaneSpokenName {

// position counts from 0; labels that are blank are left out.
QString of(int position, const std::vector<QString>& traceLabels);

} // namespace PaneSpokenName
