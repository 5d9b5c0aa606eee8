// A diagram as Graphviz lays it out: boxes, and lines between two boxes each.
// The stand-in's arrangeDiagram (boxes of a given extent, through
// layout/boxLayout.h) lays out the whole graph with dotText; `vantrel diagram`
// (boxes labelled with their text, layout/diagramLayout.h) lays out with it
// only the boxes that have lines and packs the others itself.
//
// The layout: dot (newrank=true) sets the boxes that have lines in layers
// along them; the boxes without lines are stacked in columns, top to bottom in
// the order given, so that many of them (a model with a thousand topics) make
// a block about as wide as high beside the others instead of one long row.
// The columns are kept by invisible edges: Graphviz's own packing of
// components (pack, packmode) crashes in Debian 12's Graphviz 2.42 when
// combined with newrank on a graph whose lines lie in more than one component.
// Lines and their end labels are drawn over the boxes.
// Texts are UTF-8; extents and positions are in points.
#pragma once

#include "layout/graphviz.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace layout {

struct Box {
    // Graphviz's HTML-like label (without the enclosing <>), or empty for a
    // plain box of the given extent.
    std::string label;
    // A Graphviz node shape ("plain" for a label that draws its own frame).
    std::string shape = "plain";
    double width = 0;
    double height = 0;
    // The centre of the box (y growing downwards) when the layout keeps the
    // given positions.
    std::optional<std::pair<double, double>> at;
};

struct Line {
    std::size_t from = 0;
    std::size_t to = 0;
    // HTML-like labels at the two ends (role name and multiplicity).
    std::string fromLabel;
    std::string toLabel;
    // An open arrowhead at the end (a navigable relation end).
    bool fromArrow = false;
    bool toArrow = false;
};

// A generalization as UML draws it: a line from the specific box to the
// general one with a hollow triangle at the general end, solid for an
// inheritance, dashed for the realization of an interface; the general box
// is laid out above the specific one.
struct Generalization {
    std::size_t general = 0;
    std::size_t specific = 0;
    bool realization = false;
};

struct DiagramGraph {
    std::vector<Box> boxes;
    std::vector<Line> lines;
    std::vector<Generalization> generalizations;
    // HTML-like label above the drawing; empty for none.
    std::string title;
    // The gap between layers of boxes, in inches: room for the labels at
    // the lines' ends.
    double layerGap = 0.7;
    // The font of every text.
    std::string font = "DejaVu Sans";
    double fontSize = 10;
};

// The name of box i in the DOT text ("n" and the index).
std::string boxName(std::size_t index);

// The graph in the DOT language. Lines naming a box that is not there are
// left out; each edge has the attribute "line", the index of its line. With
// keep, the boxes stay where `at` puts them (lay out with Engine::keep);
// boxes without `at` are then put at the origin, and a line whose entry in
// courses (by the index of the line) has points keeps that course, in the
// coordinates of `at`; the others are drawn straight. ports (by the index of
// the line) names the compass points of a line's tail and head (Graphviz's
// tailport and headport; empty for none).
// When shown is given (by box index), only the boxes it marks are written,
// and the lines and generalizations between them.
std::string dotText(const DiagramGraph& graph, bool keep = false, const std::vector<EdgeCourse>& courses = {},
                    const std::vector<std::pair<std::string, std::string>>& ports = {},
                    const std::vector<bool>& shown = {});

// text with the characters that HTML-like labels reserve (& < > ") escaped.
std::string htmlText(const std::string& utf8);

}  // namespace layout
