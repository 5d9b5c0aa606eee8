// The labels at the ends of the lines (role name and multiplicity) placed
// after the layout, so that none of them covers another label, a box or the
// title, and each stands next to its own line's end: its centre nearer to
// that end than to any other end of a line. Lines that meet one side of a
// box are first spread over that side (spreadLineEnds), so that their ends
// lie apart; where a side is too crowded for that (twenty to forty lines
// into one class), the lines meet that box all around its outline. A line
// whose label still finds no place nearest its end meets its box at the
// nearest other place of the outline where it finds one. Graphviz puts such
// labels at a fixed angle and distance from the end, blind to what is there.
//
//     layout::GraphvizGraph g(layout::dotText(graph), layout::Engine::dot);
//     layout::placeEndLabels(g);   // then g.render("svg")
//
// Candidates are tried around each end, beside the line first; the nearest
// free place wins, a place that covers a line counting as farther. The labels
// are taken as wide as a browser draws them (a tenth wider than Graphviz
// measures, see diagram/diagramPicture.cpp) with a small gap around.
#pragma once

#include "layout/graphviz.h"

#include <cstddef>
#include <vector>

namespace layout {

struct EndLabelPlace {
    std::size_t edge = 0;   // index in the edges given
    bool head = false;
    double x = 0;   // the centre, y growing downwards
    double y = 0;
};

// A line's end that meets its box at another place, (x, y) on the box's
// outline, leaving it along the outward normal (nx, ny); see
// GraphvizGraph::setLineEnd.
struct MovedLineEnd {
    std::size_t edge = 0;
    bool head = false;
    double x = 0;
    double y = 0;
    double nx = 0;
    double ny = 0;
    double reach = 0;
};

// A place for each end label of edges (those with an extent), clear of the
// obstacles (boxes, the title) and of each other, in the order of the edges,
// the head's label before the tail's. With moved, a line whose label finds
// no place nearest its own end may meet its box elsewhere (an obstacle that
// its end or its arrowhead touches), where the label finds one; moved
// receives those ends, which the places assume.
std::vector<EndLabelPlace> placeEndLabels(const std::vector<Area>& obstacles, const std::vector<EdgeCourse>& edges,
                                          std::vector<MovedLineEnd>* moved = nullptr);

// Lines that meet one side of a box meet it at places spread evenly over
// the middle of that side, in the order they come from, so that their ends
// (and the labels there) can be told apart. The lines of a box with a side
// where they would meet less than 20 points apart meet it all around its
// outline instead, each as near the place its course points to as their
// spacing (up to 40 points) lets it, leaving the box square to its side.
void spreadLineEnds(GraphvizGraph& graph);

// Places the end labels of the laid-out graph, after spreadLineEnds: its
// nodes and its title are the obstacles.
void placeEndLabels(GraphvizGraph& graph);

}  // namespace layout
