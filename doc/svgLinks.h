// Links in a diagram that Graphviz drew as SVG: each box and each line
// becomes a link (<a href>) to an entry of the page, with a name that says
// what it is, without changing the drawing.
//
// Graphviz writes a box as <g class="node"> titled by its name in the DOT
// text (layout::boxName) and a line as <g class="edge"> titled "FROM->TO";
// a group whose box or line has no link is left as it is. Lines between the
// same two boxes are matched in the order given (the order of the graph's
// lines). Every id of the drawing gets prefix, so that several drawings can
// share one page. Texts are UTF-8.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct SvgLink {
    std::string href;    // as written in the attribute: escaped already
    std::string label;   // the accessible name, plain text
};

struct SvgLineLink {
    std::size_t from = 0;   // box indices, as in layout::Line
    std::size_t to = 0;
    std::optional<SvgLink> link;
};

struct SvgLinks {
    std::vector<std::optional<SvgLink>> boxes;   // by box index
    std::vector<SvgLineLink> lines;              // in the graph's order
    std::string title;                           // of the whole drawing, plain text
    std::string idPrefix;
};

// The SVG (from its <svg> element on, without XML declaration and document
// type, ready to go inline into HTML) with the links.
std::string linkedSvg(const std::string& svg, const SvgLinks& links);
