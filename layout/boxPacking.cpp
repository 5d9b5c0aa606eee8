/*
 * Fixes a column height from the boxes' total area with gaps, then places them in one pass,
 * starting a new column when a box would overrun it.
 */
#include "layout/boxPacking.h"

#include <algorithm>
#include <cmath>

namespace layout {

std::vector<Corner> packInColumns(const std::vector<Size>& boxes, double gapX, double gapY, double minHeight)
{
    double area = 0;
    double tallest = 0;
    for (const Size& box : boxes) {
        area += (box.width + gapX) * (box.height + gapY);
        tallest = std::max(tallest, box.height);
    }
    // Boxes 120x60 and 80x40 with gaps 36 and 50 give sqrt(27600), about 166; the second ends at
    // 150 and stays in the first column.
    const double height = std::max({std::sqrt(area), minHeight, tallest});
    std::vector<Corner> corners;
    corners.reserve(boxes.size());
    double left = 0;
    double widest = 0;
    double y = 0;
    for (const Size& box : boxes) {
        if (y > 0 && y + box.height > height) {
            left += widest + gapX;
            widest = 0;
            y = 0;
        }
        corners.push_back({left, y});
        widest = std::max(widest, box.width);
        y += box.height + gapY;
    }
    return corners;
}

}  // namespace layout
