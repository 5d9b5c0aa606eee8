// Where one more box goes on a diagram whose boxes stay where they are: the
// place the stand-in gives an item shown on a diagram that already holds
// items (a user's diagram into which the import puts its component or its
// transfer package).
//
//     layout::Point at = layout::freePlace({{{40, 40}, {200, 100}}}, {80, 56}, {40, 40});
//     // at == {280, 40}: right of the box that stands at the preferred place
//
// Extents and positions are in the diagram's units; a position is the top
// left corner of its box. A negative extent counts as none.
#pragma once

#include "layout/boxLayout.h"

#include <vector>

namespace layout {

// A box that stands on a diagram.
struct StandingBox {
    Point at;
    Extent extent;
};

// The top left corner for a box of extent that keeps layout::margin clear of
// every box of taken: preferred when that place is clear; otherwise the
// highest (then leftmost) clear place at least margin from the top and the
// left among the places beside and below the taken boxes, which lie at
// margin from a taken box's right or lower edge; below every taken box when
// none of them is clear.
Point freePlace(const std::vector<StandingBox>& taken, Extent extent, Point preferred);

}  // namespace layout
