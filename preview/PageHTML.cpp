/*
 * Builds the whole preview page as one self-contained HTML document. It holds a head with the
 * title and an inline stylesheet, a header with a badge and the file's title, and Plot and
 * Metadata tabs whose bodies come from plotHTML and metadataHTML. The tabs switch without script:
 * two hidden radio inputs come before the labels and panels, and sibling selectors in the
 * stylesheet show the panel and highlight the label of the checked one. styleSheet builds the CSS
 * rule by rule with appendRule, with most colours in custom properties that a dark-scheme media
 * block overrides.
 */
#include "preview/VYRPreviewSummary.h"

#include <initializer_list>
#include <string>

namespace {

constexpr const char* kSystemFont =
    "-apple-system, BlinkMacSystemFont, \"SF Pro Text\", sans-serif";

// Each declaration goes on its own line with a semicolon, and indent prefixes every line so that a
// rule can nest inside a block. appendRule(css, "a", {"b: c"}, "    ") appends "    a {", "
// b: c;" and "    }" as three lines.
void appendRule(std::string& out, const std::string& selector,
                std::initializer_list<std::string> declarations, const std::string& indent = "") {
    out += indent + selector + " {\n";
    for (const std::string& declaration : declarations)
        out += indent + "    " + declaration + ";\n";
    out += indent + "}\n";
}

std::string styleSheet() {
    std::string css;
    // Colours are defined here only as custom properties. Later rules read them through var(), so
    // the dark block below only has to override these values.
    appendRule(css, ":root",
               {"color-scheme: light dark", "--background: #f5f6f7", "--foreground: #16191c",
                "--secondary: #626a73", "--line: rgba(0, 0, 0, 0.12)",
                "--panel: rgba(255, 255, 255, 0.76)", "--panel-strong: rgba(255, 255, 255, 0.92)",
                "--accent: #3f8f6c", "--accent-soft: rgba(63, 143, 108, 0.18)",
                "--grid: rgba(34, 40, 46, 0.12)"});
    // The media block is opened and closed by hand around the indented dark rule.
    css += "@media (prefers-color-scheme: dark) {\n";
    appendRule(css, ":root",
               {"--background: #151718", "--foreground: #eff1f2", "--secondary: #a6adb5",
                "--line: rgba(255, 255, 255, 0.14)", "--panel: rgba(255, 255, 255, 0.07)",
                "--panel-strong: rgba(255, 255, 255, 0.10)", "--accent: #80c99d",
                "--accent-soft: rgba(128, 201, 157, 0.16)", "--grid: rgba(255, 255, 255, 0.12)"},
               "    ");
    css += "}\n";
    const std::string font = kSystemFont;
    appendRule(css, "*", {"box-sizing: border-box"});
    // html and body do not scroll and body is a flex column, so the header and tab labels stay in
    // place while only the active tab panel scrolls.
    appendRule(css, "html", {"height: 100%", "overflow: hidden"});
    appendRule(css, "body",
               {"margin: 0", "padding: 26px", "height: 100%", "min-height: 0", "display: flex",
                "flex-direction: column", "overflow: hidden", "background: var(--background)",
                "color: var(--foreground)", "font: 13px " + font});
    appendRule(
        css, "header",
        {"display: flex", "align-items: center", "gap: 14px", "margin-bottom: 18px", "flex: none"});
    appendRule(css, ".icon",
               {"width: 44px", "height: 44px", "border-radius: 11px", "display: grid",
                "place-items: center", "background: var(--accent-soft)",
                "border: 1px solid color-mix(in srgb, var(--accent) 34%, transparent)",
                "color: var(--accent)", "font-size: 18px", "font-weight: 700",
                "letter-spacing: 0"});
    // The heading takes the room beside the icon, and no more.
    appendRule(css, ".icon + div", {"flex: 1", "min-width: 0"});
    appendRule(css, "h1",
               {"margin: 0", "font-size: 22px", "line-height: 1.15", "font-weight: 650"});
    appendRule(css, "h2",
               {"margin: 22px 0 10px", "font-size: 13px", "color: var(--secondary)",
                "font-weight: 600", "text-transform: uppercase"});
    appendRule(css, ".subtitle", {"margin-top: 5px", "color: var(--secondary)"});
    // The radios are hidden but stay in the page. Clicking a label checks its input through the
    // label's for attribute.
    appendRule(css, ".tabs > input", {"position: absolute", "opacity: 0", "pointer-events: none"});
    appendRule(css, ".tabs",
               {"flex: 1", "min-height: 0", "display: flex", "flex-direction: column"});
    appendRule(css, ".tab-labels",
               {"display: inline-flex", "align-self: flex-start", "flex: none", "gap: 4px",
                "padding: 3px", "margin-bottom: 14px", "border: 1px solid var(--line)",
                "border-radius: 9px",
                "background: color-mix(in srgb, var(--panel) 78%, transparent)"});
    appendRule(css, ".tab-labels label",
               {"display: block", "min-width: 88px", "padding: 6px 14px", "border-radius: 7px",
                "color: var(--secondary)", "text-align: center", "font-weight: 550"});
    // These ~ selectors match only when the inputs are earlier siblings of .tab-labels and
    // .panels, as htmlDocument places them. They name the input ids, so the ids must change
    // together with the markup.
    appendRule(css,
               "#tab-plot:checked ~ .tab-labels label[for=\"tab-plot\"],\n"
               "#tab-metadata:checked ~ .tab-labels label[for=\"tab-metadata\"]",
               {"background: var(--panel-strong)", "color: var(--foreground)",
                "box-shadow: 0 1px 6px rgba(0, 0, 0, 0.10)"});
    appendRule(css, ".panels", {"flex: 1", "min-height: 0", "overflow: hidden"});
    // Every panel is hidden until the rule below shows the one whose radio is checked.
    appendRule(css, ".tab-panel", {"display: none", "height: 100%", "overflow: auto"});
    appendRule(css,
               "#tab-plot:checked ~ .panels .plot-panel,\n"
               "#tab-metadata:checked ~ .panels .metadata-panel",
               {"display: block"});
    appendRule(css, ".panel",
               {"border: 1px solid var(--line)", "border-radius: 10px", "background: var(--panel)",
                "overflow: hidden"});
    // The plot card keeps at least 680 px; in a narrower window its panel scrolls sideways instead
    // of squeezing the chart.
    appendRule(css, ".plot-card", {"padding: 14px", "min-width: 680px"});
    appendRule(css, ".plot-title",
               {"display: flex", "justify-content: space-between", "gap: 12px",
                "margin-bottom: 10px", "color: var(--secondary)", "font-size: 12px"});
    // A long name wraps anywhere and is cut after two lines, its whole text in the tooltip.
    appendRule(css, "h1, .plot-name",
               {"min-width: 0", "overflow: hidden", "overflow-wrap: anywhere",
                "display: -webkit-box", "-webkit-box-orient: vertical", "-webkit-line-clamp: 2"});
    appendRule(css, ".sample-count", {"flex: none", "white-space: nowrap"});
    // Full width with automatic height scales the chart through its viewBox and keeps its
    // proportions.
    appendRule(css, "svg", {"display: block", "width: 100%", "height: auto"});
    appendRule(css, ".preview-note",
               {"margin: 0 0 12px", "color: var(--secondary)", "font-size: 12px"});
    appendRule(css, ".axis-label, .tick-label", {"fill: var(--secondary)", "font: 12px " + font});
    appendRule(css, ".grid-line", {"stroke: var(--grid)", "stroke-width: 1"});
    appendRule(css, ".axis-line", {"stroke: var(--line)", "stroke-width: 1.2"});
    appendRule(css, ".trace",
               {"fill: none", "stroke: var(--accent)", "stroke-width: 2.1", "stroke-linecap: round",
                "stroke-linejoin: round"});
    // The list has two columns: the terms are as wide as the widest term and the values take the
    // rest. Alternating dt and dd elements fill them pair by pair.
    appendRule(css, "dl", {"display: grid", "grid-template-columns: max-content 1fr", "margin: 0"});
    appendRule(css, "dt, dd",
               {"margin: 0", "padding: 10px 12px", "border-bottom: 1px solid var(--line)"});
    appendRule(css, "dt", {"color: var(--secondary)", "font-weight: 500"});
    appendRule(css, "dd", {"min-width: 0", "overflow-wrap: anywhere"});
    // The last pair drops its border because the panel's own border closes the list; tr:last-child
    // below does the same for tables.
    appendRule(css, "dt:last-of-type, dd:last-of-type", {"border-bottom: 0"});
    appendRule(css, "table", {"width: 100%", "border-collapse: collapse"});
    appendRule(css, "th, td",
               {"padding: 9px 11px", "border-bottom: 1px solid var(--line)", "text-align: left",
                "vertical-align: top"});
    appendRule(css, "th",
               {"color: var(--secondary)", "font-weight: 600",
                "background: color-mix(in srgb, var(--panel) 55%, transparent)"});
    // A name from the file wraps anywhere, so that no name pushes the other columns out of
    // the panel.
    appendRule(css, ".name", {"overflow-wrap: anywhere"});
    appendRule(css, "tr:last-child td", {"border-bottom: 0"});
    // pre-wrap keeps runs of blanks in routes and readable strings visible while still wrapping
    // long ones.
    appendRule(css, "code",
               {"white-space: pre-wrap", "overflow-wrap: anywhere",
                "font: 12px \"SF Mono\", Menlo, monospace"});
    appendRule(css, ".empty", {"margin: 0", "padding: 18px", "color: var(--secondary)"});
    return css;
}

} // namespace

std::string VYRPreviewSummary::htmlDocument(const VYRFormatLocale& format) const {
    // The heading's title also names the page, so a browser tab or window shows the log's name.
    const std::string title = escapeHTML(vyrFileTitle(url));
    std::string page =
        "<!doctype html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<meta "
        "name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    // The title is escaped once and used three times: in the head, in the heading's tooltip
    // attribute and as the heading text.
    page += title;
    page += "</title>\n<style>\n";
    page += styleSheet();
    page += "</style>\n</head>\n<body>\n<header>\n    <div class=\"icon\">VYR</div>\n    <div>\n"
            "        <h1 title=\"";
    page += title;
    page += "\">";
    page += title;
    // Both radios share the name "tabs", so checking one unchecks the other. Plot starts checked,
    // so the page opens on the chart.
    page += "</h1>\n        <div class=\"subtitle\">Corvane VYR Log</div>\n    </div>\n</header>\n"
            "<div class=\"tabs\">\n"
            "    <input id=\"tab-plot\" type=\"radio\" name=\"tabs\" checked>\n"
            "    <input id=\"tab-metadata\" type=\"radio\" name=\"tabs\">\n"
            "    <div class=\"tab-labels\">\n"
            "        <label for=\"tab-plot\">Plot</label>\n"
            "        <label for=\"tab-metadata\">Metadata</label>\n"
            "    </div>\n"
            "    <div class=\"panels\">\n"
            "        <section class=\"tab-panel plot-panel\">\n            ";
    // plotHTML and metadataHTML return markup that is inserted as it is; they escape their own
    // text.
    page += plotHTML();
    page +=
        "\n        </section>\n        <section class=\"tab-panel metadata-panel\">\n            ";
    page += metadataHTML(format);
    page += "\n        </section>\n    </div>\n</div>\n</body>\n</html>";
    return page;
}
