// arrangeBoxes for builds without Graphviz: rows of four cells, each cell as
// large as the largest box, margin between the cells.
#include "layout/boxLayout.h"

#include <algorithm>

namespace layout {

std::vector<Point> arrangeBoxes(const std::vector<Extent>& boxes, const std::vector<Link>&)
{
    constexpr int perRow = 4;
    int cellWidth = 0;
    int cellHeight = 0;
    for (const Extent& box : boxes) {
        cellWidth = std::max(cellWidth, box.width);
        cellHeight = std::max(cellHeight, box.height);
    }
    std::vector<Point> positions;
    for (std::size_t i = 0; i < boxes.size(); ++i)
        positions.push_back({margin + static_cast<int>(i % perRow) * (cellWidth + margin),
                             margin + static_cast<int>(i / perRow) * (cellHeight + margin)});
    return positions;
}

}  // namespace layout
