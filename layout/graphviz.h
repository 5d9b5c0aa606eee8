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

#include <string>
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

private:
    struct Data;
    Data* data;
};

}  // namespace layout
