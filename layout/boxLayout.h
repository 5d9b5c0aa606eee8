// Where the boxes of a diagram go: the layout behind the stand-in's
// arrangeDiagram. With Graphviz (layout/diagramGraph.h, the same layout that
// `vantrel diagram` draws with) linked boxes are set in layers along their
// links and the boxes without links are packed into a block beside them; a
// build without Graphviz (the Windows build) puts every box in a grid of rows
// of four.
//
//     std::vector<layout::Point> at = layout::arrangeBoxes({{120, 60}, {80, 40}}, {{0, 1}});
//
// Extents and positions are in the diagram's units; a position is the top
// left corner of its box. No two boxes overlap, and every box lies at least
// layout::margin from the top and the left.
#pragma once

#include "basics/qvex.h"

#include <cstddef>
#include <vector>

namespace layout {

inline constexpr int margin = 40;

struct Extent {
    int width = 0;
    int height = 0;
};

struct Point {
    int x = 0;
    int y = 0;
};

// A link between the boxes at two indexes (a relation between two classes).
struct Link {
    std::size_t from = 0;
    std::size_t to = 0;
};

// The layout could not be made (Graphviz failed); the message says why.
class LayoutError : public EXroot {
public:
    explicit LayoutError(const std::string& message, ThrowSite where = {})
        : EXroot("LayoutError", message, "layout", where) {}
};

// One position per box, in the order of boxes. Links naming a box that is not
// there are not looked at. Throws LayoutError.
std::vector<Point> arrangeBoxes(const std::vector<Extent>& boxes, const std::vector<Link>& links);

}  // namespace layout
