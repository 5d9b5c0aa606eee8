// Boxes packed into columns side by side, without a layout program: the
// boxes of a diagram that have no lines (a model's thousand topics, domains
// nobody refers to) and, for a diagram too large to lay out along its lines,
// all of its boxes. Linear in the number of boxes.
//
//     std::vector<layout::Corner> at = layout::packInColumns({{120, 60}, {80, 40}}, 36, 50, 0);
//     // at[0] == {0, 0}, at[1] == {0, 110}: one column, the first box on top
//
// Each column is filled top to bottom in the order given, up to a height
// that makes the block about as wide as high (but at least minHeight and the
// height of the tallest box); a column is as wide as its widest box. The
// corners are the boxes' top left corners, y growing downwards, the block's
// top left corner at (0, 0).
#pragma once

#include <vector>

namespace layout {

struct Corner {
    double x = 0;
    double y = 0;
};

struct Size {
    double width = 0;
    double height = 0;
};

// The top left corner of each box, in the order of boxes; gapX between the
// columns, gapY between the boxes of a column.
std::vector<Corner> packInColumns(const std::vector<Size>& boxes, double gapX, double gapY, double minHeight);

}  // namespace layout
