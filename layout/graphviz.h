// Graphviz's library in this process: a graph written in the DOT language,
// laid out and rendered without starting a program.
//
//     layout::GraphvizGraph g("digraph { a -> b }", layout::Engine::dot);
//     std::string svg = g.render("svg");
//     for (const layout::NodeBox& n : g.nodes()) ...
//
// Texts given to Graphviz are UTF-8. Graphviz is not thread-safe: one graph
// at a time per process. Not in builds without Graphviz (the Windows build).
#pragma once

#include "basics/qvex.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace layout {

// Graphviz refused the graph, its layout or its rendering; the message says why.
class GraphvizError : public EXroot {
public:
    explicit GraphvizError(const std::string& message, ThrowSite where = {})
        : EXroot("GraphvizError", message, "layout", where) {}
};

enum class Engine {
    dot,    // layered layout
    keep,   // nodes stay at their "pos" (points); edges are drawn straight
};

// A node after the layout: its centre and extent in points, y growing downwards
// from the top of the drawing.
struct NodeBox {
    std::string name;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// A line after the layout, y growing downwards like NodeBox. points are the
// control points of its spline from the tail to the head (one cubic Bezier
// segment per three points after the first); the ends of the line are the
// first and the last point. Arrowheads, where there are, lie between these
// ends and their boxes. The "line" attribute of the edge, -1 without one.
struct EdgeCourse {
    std::string tail;
    std::string head;
    int line = -1;
    std::vector<std::pair<double, double>> points;
    // The arrowheads' tips, when there are arrowheads.
    std::optional<std::pair<double, double>> tailTip;
    std::optional<std::pair<double, double>> headTip;
    // The extent of the labels at the two ends (width, height); 0 for none.
    std::pair<double, double> tailLabel{0, 0};
    std::pair<double, double> headLabel{0, 0};
};

// A rectangle of the drawing, y growing downwards.
struct Area {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

class GraphvizGraph {
public:
    // Reads and lays out the graph. Throws GraphvizError.
    GraphvizGraph(const std::string& dot, Engine engine);
    ~GraphvizGraph();
    GraphvizGraph(const GraphvizGraph&) = delete;
    GraphvizGraph& operator=(const GraphvizGraph&) = delete;

    // The drawing in one of Graphviz's output formats ("svg", "png").
    // Throws GraphvizError.
    std::string render(const std::string& format) const;
    // Every node, in the order of the text.
    std::vector<NodeBox> nodes() const;
    // Every edge that has a spline, in the order of edgeAt.
    std::vector<EdgeCourse> edges() const;
    // The area of the graph's own label (the title); none without one.
    std::optional<Area> titleArea() const;
    // Moves the label at one end of edges()[edge] so that it is centred at
    // (x, y), y growing downwards; the drawing grows to hold it.
    void moveEndLabel(std::size_t edge, bool head, double x, double y);
    // Moves the end of the line edges()[edge] at its head (or tail) by
    // (dx, dy), y growing downwards, with the control point next to it and
    // the arrowhead, so that the line meets its box at another place.
    void moveLineEnd(std::size_t edge, bool head, double dx, double dy);
    // Lets the line edges()[edge] meet its box at (x, y) at its head (or
    // tail), leaving it along the outward normal (nx, ny) of the box's side
    // there (a unit vector, y growing downwards): the arrowhead's tip, where
    // there is one, at (x, y) and the end of the line beyond it by the
    // arrowhead's length; the control point next to the end along the
    // normal at reach from the end.
    void setLineEnd(std::size_t edge, bool head, double x, double y, double nx, double ny, double reach);
    // The drawing names each edge by its boxes alone ("n1->n0"), also one
    // laid out from a port of its box ("n1:e->n0:e" otherwise).
    void nameEdgesWithoutPorts();
    // Puts the title at the left edge of the boxes and lines: dot centres
    // them under a title wider than they are, the title at the left edge of
    // the drawing.
    void alignTitleLeft();
    // Adds a node without edges to the graph right after its layout (before
    // any other graph is laid out), of the shape and the HTML-like label
    // given (without the enclosing <>), measured as the layout measures its
    // nodes, and returns its index in nodes(); it stays out of the drawing's
    // extent until moveNode puts it somewhere. Throws GraphvizError when the
    // graph has no shapes and labels of nodes to give it.
    std::size_t addNode(const std::string& name, const std::string& shape, const std::string& label);
    // Moves the node nodes()[node] (and its label) so that it is centred at
    // (x, y), y growing downwards; the drawing grows to hold it. Only for
    // nodes without edges.
    void moveNode(std::size_t node, double x, double y);

private:
    struct Data;
    Data* data;
};

}  // namespace layout
