#pragma once
// Texts of the chart that cannot wrap (SVG text): how far one may run in the page's 12 px
// sans-serif, and the same cut with an ellipsis to a room. Without a script the page cannot
// measure its texts, so the widths are those of the widest common faces' letters: a text said
// to fit does fit, in any of them.
#include <string>
#include <string_view>

// The most room the text takes at the font size (in the units of that size).
double textWidthAtMost(std::string_view text, double fontSize);

// The text whole when it fits the room; otherwise its start, cut between characters, then "…"
// and `tail` (kept whole when it takes at most half the room, else cut with the rest).
std::string fittedText(std::string_view text, std::string_view tail, double room, double fontSize);
