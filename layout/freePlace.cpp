/*
 * Finds a spot for one more box by testing a finite set of corners instead of scanning the plane.
 * The taken boxes become 64-bit rectangles, the preferred corner is tried first, and then corners
 * derived from the edges of those rectangles are tried in sorted order. Results are narrowed back
 * to int at the end.
 */
#include "layout/freePlace.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace layout {

namespace {

// A box in wide numbers, so that no sum of coordinates read from a model
// file overflows.
struct Area {
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = 0;
    int64_t bottom = 0;
};

Area areaOf(Point at, Extent extent)
{
    return {at.x, at.y, int64_t{at.x} + std::max(0, extent.width), int64_t{at.y} + std::max(0, extent.height)};
}

// Whether a comes nearer than margin to b.
bool crowds(const Area& a, const Area& b)
{
    // The comparisons are strict, so a gap of exactly margin is free; the candidates, set at just
    // that distance, depend on it.
    return a.left < b.right + margin && b.left < a.right + margin && a.top < b.bottom + margin &&
           b.top < a.bottom + margin;
}

bool clear(const std::vector<Area>& taken, const Area& a)
{
    return std::none_of(taken.begin(), taken.end(), [&a](const Area& t) { return crowds(a, t); });
}

int clamped(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

Point freePlace(const std::vector<StandingBox>& taken, Extent extent, Point preferred)
{
    std::vector<Area> areas;
    areas.reserve(taken.size());
    for (const StandingBox& box : taken)
        areas.push_back(areaOf(box.at, box.extent));
    // Clamps before testing, so the place tested is the one returned.
    const auto place = [&extent](int64_t x, int64_t y) { return areaOf({clamped(x), clamped(y)}, extent); };
    if (clear(areas, areaOf(preferred, extent)))
        return preferred;

    // Top comes first so that the plain pair order means highest, then leftmost. With a margin of
    // 40 and a box from (40, 40) to (240, 140), (40, 40) crowds it and (40, 280) comes next.
    std::vector<std::pair<int64_t, int64_t>> candidates{{margin, margin}};   // (top, left)
    int64_t lowest = margin;
    for (const Area& a : areas) {
        candidates.emplace_back(a.top, a.right + margin);
        candidates.emplace_back(margin, a.right + margin);
        candidates.emplace_back(a.bottom + margin, a.left);
        candidates.emplace_back(a.bottom + margin, margin);
        lowest = std::max(lowest, a.bottom + margin);
    }
    std::sort(candidates.begin(), candidates.end());
    for (const auto& [top, left] : candidates)
        if (top >= margin && left >= margin && clear(areas, place(left, top)))
            return {clamped(left), clamped(top)};
    // Reached only when clamping shifts the candidate at lowest, which otherwise clears every box.
    return {margin, clamped(lowest)};
}

}  // namespace layout
