// arrangeBoxes with Graphviz: the boxes as plain boxes of their extent, laid
// out as a diagram (layout/diagramGraph.h).
#include "layout/boxLayout.h"

#include "layout/diagramGraph.h"
#include "layout/graphviz.h"

#include <cmath>

namespace layout {

std::vector<Point> arrangeBoxes(const std::vector<Extent>& boxes, const std::vector<Link>& links)
{
    if (boxes.empty())
        return {};
    // One diagram unit is laid out as one point.
    DiagramGraph graph;
    for (const Extent& e : boxes) {
        Box box;
        box.width = e.width;
        box.height = e.height;
        graph.boxes.push_back(box);
    }
    for (const Link& link : links)
        graph.lines.push_back({link.from, link.to, {}, {}, false, false});
    // nodes() follows the order of the text and the code below pairs nodes[i] with boxes[i], so
    // dotText has to write one node per box in the order of graph.boxes.
    std::vector<NodeBox> nodes;
    try {
        nodes = GraphvizGraph(dotText(graph), Engine::dot).nodes();
    } catch (const GraphvizError& e) {
        // Callers get Graphviz's message as a LayoutError and need not know the library behind it.
        throw LayoutError(e.what());
    }

    // Nodes carry centres, the result top left corners relative to the smallest one: with centre
    // 50, width 40 and left 10 a box lies 50 - 20 - 10 = 20 beyond margin, the leftmost exactly at
    // margin.
    double left = 0;
    double top = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const double x = nodes[i].x - boxes[i].width / 2.0;
        const double y = nodes[i].y - boxes[i].height / 2.0;
        left = i == 0 ? x : std::min(left, x);
        top = i == 0 ? y : std::min(top, y);
    }
    std::vector<Point> positions;
    for (std::size_t i = 0; i < boxes.size(); ++i)
        positions.push_back({margin + static_cast<int>(std::lround(nodes[i].x - boxes[i].width / 2.0 - left)),
                             margin + static_cast<int>(std::lround(nodes[i].y - boxes[i].height / 2.0 - top))});
    return positions;
}

}  // namespace layout
