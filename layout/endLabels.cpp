#include "layout/endLabels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

namespace layout {

namespace {

// A browser draws text up to a tenth wider than Graphviz measures it.
constexpr double browserWidth = 1.1;
// Free space around a label, in points.
constexpr double gap = 2;
// How much nearer its own line's end a label's centre must be than any
// other end, and how far the centre may lie from where it is put (a check
// finds it from the drawn text) for that to hold.
constexpr double nearer = 0.05;
constexpr double slackX = 0.1;
constexpr double slackY = 0.1;
// The most room between two lines that meet one side of a box.
constexpr double endSpacing = 40;
// What covering a line costs, as a distance in points.
constexpr double lineCost = 40;
// Ends nearer than this to an end make it crowded.
constexpr double crowdRadius = 60;
// Up to this many labels, each is searched a place for in the whole grid
// around its end; beyond, only near the end and along its line.
constexpr std::size_t maxThorough = 2500;
// A second try is made when at most this many labels found no place near
// their end (it takes time with the labels around each).
constexpr std::size_t maxRetried = 50;
// A label that finds no place at all stands this far right of the drawing.
constexpr double margin = 20;
// How far from an end the labels lie that a second try takes away.
constexpr double reach = 160;
// The side of a cell of the index, in points.
constexpr double cell = 64;
// A line whose label finds no place near its end may meet its box
// elsewhere: at places this far apart along the outline, the nearest so
// many of them, no other end nearer than apart (or, where none is that far
// from the others, than closeApart).
constexpr double elsewhereStep = 8;
constexpr std::size_t maxElsewhere = 80;
constexpr double apart = 16;
constexpr double closeApart = 6;
// The most labels placed before that the moved end may take away and place
// again.
constexpr std::size_t maxAffected = 6;

struct Pt {
    double x = 0;
    double y = 0;
};

Pt operator+(Pt a, Pt b) { return {a.x + b.x, a.y + b.y}; }
Pt operator-(Pt a, Pt b) { return {a.x - b.x, a.y - b.y}; }
Pt operator*(Pt a, double f) { return {a.x * f, a.y * f}; }
double length(Pt a) { return std::sqrt(a.x * a.x + a.y * a.y); }

Pt pt(const std::pair<double, double>& p) { return {p.first, p.second}; }

bool overlaps(const Area& a, const Area& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

double distance(Pt p, const Area& a)
{
    const double dx = std::max({a.left - p.x, 0.0, p.x - a.right});
    const double dy = std::max({a.top - p.y, 0.0, p.y - a.bottom});
    return std::hypot(dx, dy);
}

// Whether the segment from a to b passes through the inside of r.
bool crosses(Pt a, Pt b, const Area& r)
{
    double t0 = 0, t1 = 1;
    const Pt d = b - a;
    const double p[4] = {-d.x, d.x, -d.y, d.y};
    const double q[4] = {a.x - r.left, r.right - a.x, a.y - r.top, r.bottom - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] <= 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 >= t1)
            return false;
    }
    return true;
}

// Items in the cells of a grid over the drawing.
class Grid {
public:
    void add(const Area& a, int item)
    {
        for (int64_t cx = index(a.left); cx <= index(a.right); ++cx)
            for (int64_t cy = index(a.top); cy <= index(a.bottom); ++cy)
                cells[key(cx, cy)].push_back(item);
    }

    // Calls f for each item in the cells that a touches (an item may come
    // more than once); stops when f returns false.
    template <class F>
    bool each(const Area& a, F f) const
    {
        for (int64_t cx = index(a.left); cx <= index(a.right); ++cx)
            for (int64_t cy = index(a.top); cy <= index(a.bottom); ++cy) {
                const auto found = cells.find(key(cx, cy));
                if (found == cells.end())
                    continue;
                for (int item : found->second)
                    if (!f(item))
                        return false;
            }
        return true;
    }

private:
    static int64_t index(double v) { return static_cast<int64_t>(std::floor(v / cell)); }
    static int64_t key(int64_t x, int64_t y) { return (x << 32) ^ (y & 0xFFFFFFFF); }
    std::unordered_map<int64_t, std::vector<int>> cells;
};

struct Segment {
    Pt a, b;
    int edge;
};

struct End {
    Pt at;
    int edge;
    bool head;
};

// Points on each cubic segment of a course.
constexpr int samples = 8;

// The points of a Bezier course, each cubic segment sampled; with the
// arrowheads' tips when tips is set.
std::vector<Pt> polyline(const EdgeCourse& e, bool tips = true)
{
    std::vector<Pt> points;
    if (tips && e.tailTip)
        points.push_back(pt(*e.tailTip));
    if (!e.points.empty())
        points.push_back(pt(e.points[0]));
    for (std::size_t i = 0; i + 3 < e.points.size(); i += 3) {
        const Pt p0 = pt(e.points[i]), p1 = pt(e.points[i + 1]), p2 = pt(e.points[i + 2]), p3 = pt(e.points[i + 3]);
        for (int k = 1; k <= samples; ++k) {
            const double t = double(k) / samples, s = 1 - t;
            points.push_back(p0 * (s * s * s) + p1 * (3 * s * s * t) + p2 * (3 * s * t * t) + p3 * (t * t * t));
        }
    }
    if (tips && e.headTip)
        points.push_back(pt(*e.headTip));
    return points;
}

// The half of the line at one end.
std::vector<Pt> stretch(const std::vector<Pt>& line, bool head)
{
    double total = 0;
    for (std::size_t i = 1; i < line.size(); ++i)
        total += length(line[i] - line[i - 1]);
    const double endStretch = total / 2;
    std::vector<Pt> points;
    double walked = 0;
    for (std::size_t k = 0; k < line.size(); ++k) {
        const Pt p = line[head ? line.size() - 1 - k : k];
        if (!points.empty()) {
            const double step = length(p - points.back());
            if (walked + step >= endStretch) {
                if (step > 0)
                    points.push_back(points.back() + (p - points.back()) * ((endStretch - walked) / step));
                break;
            }
            walked += step;
        }
        points.push_back(p);
    }
    return points;
}

// The places of a grid of 3 points within 240 points of the origin, nearest
// first.
const std::vector<Pt>& gridOffsets()
{
    static const std::vector<Pt> offsets = [] {
        std::vector<Pt> all;
        for (double x = -240; x <= 240; x += 3)
            for (double y = -240; y <= 240; y += 3)
                if (length({x, y}) <= 240)
                    all.push_back({x, y});
        std::stable_sort(all.begin(), all.end(), [](Pt a, Pt b) { return length(a) < length(b); });
        return all;
    }();
    return offsets;
}

// A place on the outline of a box, clockwise from its top left corner (y
// downwards): the point and the outward normal there.
struct Outline {
    double left, top, width, height;

    double length() const { return 2 * (width + height); }

    // Where the ray from the centre through p leaves the box, as a distance
    // along the outline.
    double at(Pt p) const
    {
        const Pt c{left + width / 2, top + height / 2};
        const Pt d = p - c;
        const double tx = d.x == 0 ? std::numeric_limits<double>::max() : width / 2 / std::abs(d.x);
        const double ty = d.y == 0 ? std::numeric_limits<double>::max() : height / 2 / std::abs(d.y);
        if (tx == std::numeric_limits<double>::max() && ty == tx)
            return 0;
        const Pt q = c + d * std::min(tx, ty);
        if (tx <= ty)   // on the right or the left side
            return d.x > 0 ? width + (q.y - top) : 2 * width + height + (top + height - q.y);
        return d.y < 0 ? q.x - left : width + height + (left + width - q.x);
    }

    void point(double u, Pt& p, Pt& normal) const
    {
        u = std::fmod(u, length());
        if (u < 0)
            u += length();
        if (u < width) {
            p = {left + u, top};
            normal = {0, -1};
        } else if (u < width + height) {
            p = {left + width, top + u - width};
            normal = {1, 0};
        } else if (u < 2 * width + height) {
            p = {left + width - (u - width - height), top + height};
            normal = {0, 1};
        } else {
            p = {left, top + height - (u - 2 * width - height)};
            normal = {-1, 0};
        }
    }
};

// The unit vector from the end along the line, and the outward normal of the
// side of the nearest obstacle (the end's box) at the end.
struct Directions {
    Pt along;
    Pt outward;
};

class Placer {
public:
    Placer(const std::vector<Area>& obstacles, const std::vector<EdgeCourse>& edges) : edges(edges)
    {
        for (const Area& a : obstacles) {
            addTaken(a);
            aside = {std::max(aside.x, a.right + margin), std::min(aside.y, a.top)};
        }
        obstacleCount = taken.size();
        segmentsOf.resize(edges.size());
        endsOf.resize(edges.size());
        for (std::size_t e = 0; e < edges.size(); ++e)
            addLine(e);
    }

    std::vector<EndLabelPlace> run(std::vector<MovedLineEnd>* moved)
    {
        // the labels at crowded ends first: they have the least room
        struct Wanted {
            std::size_t edge;
            bool head;
            std::size_t crowd;   // ends near this end
        };
        std::vector<Wanted> wanted;
        for (std::size_t e = 0; e < edges.size(); ++e) {
            if (edges[e].points.empty())
                continue;
            for (const bool head : {true, false}) {
                const auto [w, h] = head ? edges[e].headLabel : edges[e].tailLabel;
                if (w <= 0 || h <= 0)
                    continue;
                const Pt end = endOf(e, head);
                std::size_t crowd = 0;
                endGrid.each({end.x - crowdRadius, end.y - crowdRadius, end.x + crowdRadius, end.y + crowdRadius}, [&](int i) {
                    crowd += length(ends[static_cast<std::size_t>(i)].at - end) < crowdRadius;
                    return true;
                });
                wanted.push_back({e, head, crowd});
            }
        }
        std::stable_sort(wanted.begin(), wanted.end(), [](const Wanted& a, const Wanted& b) { return a.crowd > b.crowd; });
        thorough = wanted.size() <= maxThorough;
        std::vector<Placed> placed;
        for (const Wanted& w : wanted)
            placed.push_back(put(w.edge, w.head));
        // A label that found no place near its end is put first in a second
        // try, the labels placed near that end before it taken away and put
        // again after it.
        const std::size_t far = static_cast<std::size_t>(
            std::count_if(placed.begin(), placed.end(), [](const Placed& p) { return !p.near; }));
        for (int round = 0; round < 3 && far <= maxRetried; ++round) {
            bool changed = false;
            for (std::size_t i = 0; i < placed.size(); ++i) {
                if (placed[i].near)
                    continue;
                const Pt end = endOf(placed[i].edge, placed[i].head);
                std::vector<std::size_t> around;
                for (std::size_t j = 0; j < placed.size(); ++j)
                    if (j != i && length(Pt{placed[j].x, placed[j].y} - end) < reach)
                        around.push_back(j);
                removed[placed[i].taken] = true;
                for (const std::size_t j : around)
                    removed[placed[j].taken] = true;
                const Placed again = put(placed[i].edge, placed[i].head);
                std::vector<Placed> others;
                bool worse = !again.near;
                for (const std::size_t j : around) {
                    others.push_back(put(placed[j].edge, placed[j].head));
                    worse = worse || (placed[j].near && !others.back().near);
                }
                if (worse) {   // as it was
                    removed[again.taken] = true;
                    for (const Placed& o : others)
                        removed[o.taken] = true;
                    removed[placed[i].taken] = false;
                    for (const std::size_t j : around)
                        removed[placed[j].taken] = false;
                    continue;
                }
                placed[i] = again;
                for (std::size_t k = 0; k < around.size(); ++k)
                    placed[around[k]] = others[k];
                changed = true;
            }
            if (!changed)
                break;
        }
        // A label that still found no place near its end: its line meets
        // its box elsewhere, the nearest place of the box's outline where
        // the label finds one (not on a drawing of very many labels, where
        // the search is short and the labels may stand where another end
        // is as near).
        const std::size_t still = static_cast<std::size_t>(
            std::count_if(placed.begin(), placed.end(), [](const Placed& p) { return !p.near; }));
        if (moved && thorough && still <= maxRetried)
            for (std::size_t i = 0; i < placed.size(); ++i)
                if (!placed[i].near)
                    meetElsewhere(placed, i, *moved);
        std::vector<EndLabelPlace> places;
        for (const Placed& p : placed)
            places.push_back({p.edge, p.head, p.x, p.y});
        return places;
    }

private:
    struct Placed {
        std::size_t edge;
        bool head;
        double x, y;
        bool near;           // not put far out for want of a place near its end
        std::size_t taken;   // its area in taken
    };

    Pt endOf(std::size_t e, bool head) const { return pt(head ? edges[e].points.back() : edges[e].points.front()); }

    // The segments and the ends of line e in the grids.
    void addLine(std::size_t e)
    {
        const std::vector<Pt> line = polyline(edges[e]);
        for (std::size_t i = 1; i < line.size(); ++i) {
            // in pieces no longer than a cell, so that a long line is
            // found only in the cells it crosses
            const Pt d = line[i] - line[i - 1];
            const int pieces = std::max(1, static_cast<int>(std::ceil(length(d) / cell)));
            for (int k = 0; k < pieces; ++k) {
                const Segment s{line[i - 1] + d * (double(k) / pieces), line[i - 1] + d * (double(k + 1) / pieces),
                                static_cast<int>(e)};
                segmentGrid.add(bounds(s.a, s.b), static_cast<int>(segments.size()));
                segmentsOf[e].push_back(segments.size());
                segments.push_back(s);
                gone.push_back(false);
                seen.push_back(0);
            }
        }
        if (edges[e].points.empty())
            return;
        for (const bool head : {false, true}) {
            const Pt at = pt(head ? edges[e].points.back() : edges[e].points.front());
            endGrid.add({at.x, at.y, at.x, at.y}, static_cast<int>(ends.size()));
            endsOf[e].push_back(ends.size());
            ends.push_back({at, static_cast<int>(e), head});
        }
    }

    // Takes line e out of the grids (its entries stay, marked gone).
    void removeLine(std::size_t e)
    {
        for (const std::size_t s : segmentsOf[e])
            gone[s] = true;
        for (const std::size_t k : endsOf[e])
            ends[k].edge = -1;
        segmentsOf[e].clear();
        endsOf[e].clear();
    }

    // Lets the line of placed[i] meet its box at another place of its
    // outline, the nearest where its label finds a place nearest its end,
    // no other end comes near and no label placed nearest its end comes
    // nearer to this one; keeps the line as it is when there is none.
    void meetElsewhere(std::vector<Placed>& placed, std::size_t i, std::vector<MovedLineEnd>& moved)
    {
        const std::size_t e = placed[i].edge;
        const bool head = placed[i].head;
        const EdgeCourse original = edges[e];
        if (original.head == original.tail || original.points.size() < 4)
            return;
        const std::optional<std::pair<double, double>>& tipOf = head ? original.headTip : original.tailTip;
        const Pt end = endOf(e, head);
        const Pt tip = tipOf ? pt(*tipOf) : end;
        const Pt next = pt(head ? original.points[original.points.size() - 2] : original.points[1]);
        // its box: the obstacle it touches
        const Area* box = nullptr;
        for (std::size_t k = 0; k < obstacleCount; ++k)
            if (distance(tip, taken[k]) < 1 && (!box || distance(tip, taken[k]) < distance(tip, *box)))
                box = &taken[k];
        if (!box)
            return;
        const Outline outline{box->left, box->top, box->right - box->left, box->bottom - box->top};
        const double here = outline.at(tip);
        const double arrow = length(end - tip);
        const double reachOut = std::clamp(length(next - end), 12.0, 36.0);
        std::vector<std::pair<double, double>> candidates;   // (distance along the outline, place)
        for (double u = 0; u < outline.length(); u += elsewhereStep) {
            const double d = std::abs(u - here);
            candidates.push_back({std::min(d, outline.length() - d), u});
        }
        std::sort(candidates.begin(), candidates.end());
        if (candidates.size() > maxElsewhere)
            candidates.resize(maxElsewhere);
        const auto [w, h] = head ? original.headLabel : original.tailLabel;
        removed[placed[i].taken] = true;
        for (const double away : {apart, closeApart}) {
            for (const auto& [d, u] : candidates) {
                if (d < elsewhereStep)
                    continue;
                Pt p, normal;
                outline.point(u, p, normal);
                const Pt newEnd = p + normal * arrow;
                bool clear = endGrid.each({newEnd.x - away, newEnd.y - away, newEnd.x + away, newEnd.y + away}, [&](int k) {
                    const End& other = ends[static_cast<std::size_t>(k)];
                    return other.edge < 0 || (static_cast<std::size_t>(other.edge) == e && other.head == head) ||
                           length(other.at - newEnd) >= away;
                });
                // the labels placed nearest their ends that this end would come
                // nearer to: placed again after this one
                std::vector<std::size_t> affected;
                for (std::size_t j = 0; j < placed.size() && clear; ++j) {
                    if (j == i || !placed[j].near)
                        continue;
                    const Pt c{placed[j].x, placed[j].y};
                    if (length(c - newEnd) <= length(c - endOf(placed[j].edge, placed[j].head)) + nearer + slackX + slackY)
                        affected.push_back(j);
                }
                if (!clear || affected.size() > maxAffected)
                    continue;
                EdgeCourse course = original;
                auto& endPoint = head ? course.points.back() : course.points.front();
                auto& control = head ? course.points[course.points.size() - 2] : course.points[1];
                endPoint = {newEnd.x, newEnd.y};
                control = {newEnd.x + normal.x * reachOut, newEnd.y + normal.y * reachOut};
                if (head && course.headTip)
                    course.headTip = std::pair<double, double>{p.x, p.y};
                if (!head && course.tailTip)
                    course.tailTip = std::pair<double, double>{p.x, p.y};
                removeLine(e);
                edges[e] = course;
                addLine(e);
                for (const std::size_t j : affected)
                    removed[placed[j].taken] = true;
                bool near = false;
                const Pt at = place(e, head, w, h, near);
                if (near) {
                    const Placed mine{e, head, at.x, at.y, true, taken.size()};
                    addTaken(around(at, w, h));
                    std::vector<Placed> again;
                    bool all = true;
                    for (const std::size_t j : affected) {
                        again.push_back(put(placed[j].edge, placed[j].head));
                        all = all && again.back().near;
                    }
                    if (all) {
                        placed[i] = mine;
                        for (std::size_t k = 0; k < affected.size(); ++k)
                            placed[affected[k]] = again[k];
                        moved.push_back({e, head, p.x, p.y, normal.x, normal.y, reachOut});
                        return;
                    }
                    removed[mine.taken] = true;
                    for (const Placed& a : again)
                        removed[a.taken] = true;
                }
                for (const std::size_t j : affected)
                    removed[placed[j].taken] = false;
                removeLine(e);
                edges[e] = original;
                addLine(e);
            }
        }
        removed[placed[i].taken] = false;
    }

    Placed put(std::size_t e, bool head)
    {
        const auto [w, h] = head ? edges[e].headLabel : edges[e].tailLabel;
        bool near = false;
        const Pt at = place(e, head, w, h, near);
        Placed p{e, head, at.x, at.y, near, taken.size()};
        addTaken(around(at, w, h));
        return p;
    }

    static Area bounds(Pt a, Pt b)
    {
        return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    }

    // The area a label of Graphviz's width w and height h centred at c takes
    // in a browser: its lines start where Graphviz puts them and run up to a
    // tenth longer; a gap around.
    static Area around(Pt c, double w, double h)
    {
        return {c.x - w / 2 - gap, c.y - h / 2 - gap, c.x + w / 2 + w * (browserWidth - 1) + gap, c.y + h / 2 + gap};
    }

    void addTaken(const Area& a)
    {
        takenGrid.add(a, static_cast<int>(taken.size()));
        taken.push_back(a);
        removed.push_back(false);
    }

    bool free(const Area& r) const
    {
        return takenGrid.each(r, [&](int i) {
            const std::size_t k = static_cast<std::size_t>(i);
            return removed[k] || !overlaps(taken[k], r);
        });
    }

    // Whether a centre anywhere within `slack` of c is nearer the end `own`
    // than any other end (of any line, the other end of its own too): the
    // corners of that area are, as the places nearer one end than another
    // make a convex area.
    bool ownEnd(Pt c, const End& own) const
    {
        const Pt corners[4] = {c + Pt{slackX, slackY}, c + Pt{-slackX, slackY}, c + Pt{slackX, -slackY},
                               c + Pt{-slackX, -slackY}};
        const double d = length(c - own.at) + slackX + slackY + nearer;
        return endGrid.each({c.x - d, c.y - d, c.x + d, c.y + d}, [&](int i) {
            const End& other = ends[static_cast<std::size_t>(i)];
            if (other.edge < 0 || (other.edge == own.edge && other.head == own.head))
                return true;
            for (const Pt corner : corners)
                if (length(corner - other.at) <= length(corner - own.at) + nearer)
                    return false;
            return true;
        });
    }

    int linesCovered(const Area& r)
    {
        ++stamp;
        int count = 0;
        segmentGrid.each(r, [&](int i) {
            const std::size_t s = static_cast<std::size_t>(i);
            if (seen[s] != stamp) {
                seen[s] = stamp;
                count += !gone[s] && crosses(segments[s].a, segments[s].b, r);
            }
            return true;
        });
        return count;
    }

    Directions directions(const std::vector<Pt>& line, bool head, Pt end) const
    {
        Pt along{0, -1};
        for (std::size_t k = 0; k < line.size(); ++k) {
            const Pt p = line[head ? line.size() - 1 - k : k];
            if (length(p - end) > 1) {
                along = (p - end) * (1 / length(p - end));
                break;
            }
        }
        // the box the line ends at: the obstacle nearest the end
        Pt outward = along * -1;
        double best = std::numeric_limits<double>::max();
        takenGrid.each({end.x - 4, end.y - 4, end.x + 4, end.y + 4}, [&](int i) {
            if (static_cast<std::size_t>(i) >= obstacleCount)
                return true;
            const Area& a = taken[static_cast<std::size_t>(i)];
            const double sides[4] = {std::abs(end.x - a.left), std::abs(end.x - a.right), std::abs(end.y - a.top),
                                     std::abs(end.y - a.bottom)};
            const Pt normals[4] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
            for (int s = 0; s < 4; ++s)
                if (sides[s] < best && distance(end, a) < 4) {
                    best = sides[s];
                    outward = normals[s];
                }
            return true;
        });
        return {along, outward};
    }

    Pt place(std::size_t e, bool head, double w, double h, bool& near)
    {
        const EdgeCourse& course = edges[e];
        const Pt end = pt(head ? course.points.back() : course.points.front());
        const std::vector<Pt> line = polyline(course);
        const Directions dir = directions(line, head, end);
        const End own{end, static_cast<int>(e), head};
        const std::vector<Pt> ownStretch = stretch(polyline(course, false), head);

        // candidate centres, by their distance from the end
        std::vector<Pt> candidates;
        for (const Pt u : {dir.along, dir.outward}) {
            const Pt n{-u.y, u.x};
            const double hu = std::abs(u.x) * w / 2 + std::abs(u.y) * h / 2;
            const double hn = std::abs(n.x) * w / 2 + std::abs(n.y) * h / 2;
            for (double a = 0; a <= 60; a += 3)
                for (const double side : {1.0, -1.0})
                    candidates.push_back(end + u * (a + hu) + n * (side * (hn + 1)));
            for (double a = 0; a <= (thorough ? 800 : 60); a += 2)
                candidates.push_back(end + u * (a + hu));
        }
        // on the stretch and a little beside it
        for (std::size_t i = 1; i < ownStretch.size(); ++i) {
            const Pt d = ownStretch[i] - ownStretch[i - 1];
            const double l = length(d);
            if (l <= 0)
                continue;
            const Pt n{-d.y / l, d.x / l};
            if (!thorough && i > 4)
                break;
            static const double offsets[] = {0.0, 4.0, -4.0, 8.0, -8.0};
            for (double t = 0; t < l; t += thorough ? 3 : 6)
                for (std::size_t o = 0; o < (thorough ? 5u : 1u); ++o)
                    candidates.push_back(ownStretch[i - 1] + d * (t / l) + n * offsets[o]);
        }

        double bestScore = std::numeric_limits<double>::max();
        Pt best = end;
        bool found = false;
        const auto tryAt = [&](Pt c) {
            const double d = length(c - end);
            if (d >= bestScore)
                return;
            const Area r = around(c, w, h);
            if (!free(r) || !ownEnd(c, own))
                return;
            const double score = d + lineCost * linesCovered(r);
            if (score < bestScore) {
                bestScore = score;
                best = c;
                found = true;
            }
        };
        // by distance, each distance worked out once
        std::vector<std::pair<double, Pt>> byDistance;
        byDistance.reserve(candidates.size());
        for (const Pt c : candidates)
            byDistance.push_back({length(c - end), c});
        std::sort(byDistance.begin(), byDistance.end(),
                  [](const std::pair<double, Pt>& a, const std::pair<double, Pt>& b) { return a.first < b.first; });
        for (const auto& [d, c] : byDistance) {
            if (d >= bestScore)
                break;
            tryAt(c);
        }
        // then every place of a fine grid around the end, nearest first (on
        // a drawing of very many labels only near it, which takes less time)
        const double radius = thorough ? 240 : 30;
        for (const Pt offset : gridOffsets()) {
            if (length(offset) >= std::min(bestScore, radius))
                break;
            tryAt(end + offset);
        }
        near = found;
        if (!found && !thorough) {
            // many labels: the nearest free place near the end, even where
            // another end is as near
            for (const auto& [d, c] : byDistance)
                if (free(around(c, w, h))) {
                    best = c;
                    found = true;
                    break;
                }
        }
        if (!found) {
            // nowhere near: the nearest free place farther out
            for (double r = 160; r <= (thorough ? 1000 : 400) && !found; r += 10)
                for (int k = 0; k < 64 && !found; ++k) {
                    const double angle = 2 * 3.14159265358979 * k / 64;
                    const Pt c = end + Pt{std::cos(angle), std::sin(angle)} * r;
                    if (free(around(c, w, h))) {
                        best = c;
                        found = true;
                    }
                }
        }
        if (!found) {
            // nowhere: in a column right of everything
            best = {aside.x + w / 2 + gap, aside.y + h / 2 + gap};
            aside.y += h + 2 * gap;
        }
        return best;
    }

    std::vector<EdgeCourse> edges;
    std::vector<Area> taken;
    std::vector<bool> removed;   // by index in taken: a label put elsewhere
    std::size_t obstacleCount = 0;   // the first entries of taken: the boxes and the title
    Pt aside{0, std::numeric_limits<double>::max()};   // where a label goes that finds no place
    bool thorough = true;   // the whole search for every label
    Grid takenGrid;
    std::vector<Segment> segments;
    Grid segmentGrid;
    std::vector<End> ends;
    Grid endGrid;
    std::vector<unsigned> seen;
    std::vector<bool> gone;   // by segment: of a line taken out
    std::vector<std::vector<std::size_t>> segmentsOf;   // by line
    std::vector<std::vector<std::size_t>> endsOf;       // by line
    unsigned stamp = 0;
};

}  // namespace

std::vector<EndLabelPlace> placeEndLabels(const std::vector<Area>& obstacles, const std::vector<EdgeCourse>& edges,
                                          std::vector<MovedLineEnd>* moved)
{
    return Placer(obstacles, edges).run(moved);
}

namespace {

// A side of a box is crowded when the lines that meet it would meet it less
// than this far apart: the labels at their ends cannot stand beside them.
constexpr double crowdedSpacing = 20;
// How far apart the lines meet a crowded box, around its whole outline, when
// the outline is long enough.
constexpr double aroundSpacing = 40;

// Places on a closed outline of the given length for wanted places (sorted),
// at least spacing apart (spacing at most length / their number), each as
// near its wanted place as may be: runs of places that would come nearer
// than spacing are spread around the mean of what they want.
std::vector<double> spreadAround(std::vector<double> wanted, double length, double spacing)
{
    const std::size_t n = wanted.size();
    if (n < 2)
        return wanted;
    // cut the outline at the widest gap between wanted places
    std::size_t cut = 0;
    double widest = -1;
    for (std::size_t i = 0; i < n; ++i) {
        const double gapAfter = i + 1 < n ? wanted[i + 1] - wanted[i] : wanted[0] + length - wanted[n - 1];
        if (gapAfter > widest) {
            widest = gapAfter;
            cut = (i + 1) % n;
        }
    }
    std::vector<double> x(n);
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = (cut + k) % n;
        x[k] = wanted[i] + (i < cut ? length : 0);
    }
    struct Run {
        double start;   // the first place
        double sum;     // of x minus the offset in the run
        std::size_t count;
    };
    std::vector<Run> runs;
    for (std::size_t k = 0; k < n; ++k) {
        Run run{x[k], x[k], 1};
        while (!runs.empty() && runs.back().start + spacing * static_cast<double>(runs.back().count) > run.start) {
            const Run before = runs.back();
            runs.pop_back();
            run.sum = before.sum + run.sum - spacing * static_cast<double>(before.count * run.count);
            run.count += before.count;
            run.start = run.sum / static_cast<double>(run.count);
        }
        runs.push_back(run);
    }
    std::vector<double> placed;
    for (const Run& r : runs)
        for (std::size_t j = 0; j < r.count; ++j)
            placed.push_back(r.start + spacing * static_cast<double>(j));
    if (placed.front() + length - placed.back() < spacing - 1e-9) {
        // once around: evenly, as near the wanted places as may be
        const double even = length / static_cast<double>(n);
        double shift = 0;
        for (std::size_t k = 0; k < n; ++k)
            shift += x[k] - even * static_cast<double>(k);
        shift /= static_cast<double>(n);
        for (std::size_t k = 0; k < n; ++k)
            placed[k] = shift + even * static_cast<double>(k);
    }
    std::vector<double> result(n);
    for (std::size_t k = 0; k < n; ++k)
        result[(cut + k) % n] = placed[k];
    return result;
}

}  // namespace

void spreadLineEnds(GraphvizGraph& graph)
{
    const std::vector<NodeBox> nodes = graph.nodes();
    std::unordered_map<std::string, std::size_t> nodeOf;
    for (std::size_t i = 0; i < nodes.size(); ++i)
        nodeOf[nodes[i].name] = i;
    struct Meeting {
        std::size_t edge;
        bool head;
        double along;      // where the line meets the side
        double approach;   // where it comes from, along the side
        Pt from;           // where it comes from
        double reach;      // from its end to the control point next to it
    };
    // by box and side (0 top, 1 bottom, 2 left, 3 right)
    std::map<std::pair<std::size_t, int>, std::vector<Meeting>> sides;
    const std::vector<EdgeCourse> edges = graph.edges();
    for (std::size_t e = 0; e < edges.size(); ++e) {
        const EdgeCourse& c = edges[e];
        if (c.points.size() < 4)
            continue;
        for (const bool head : {false, true}) {
            const auto found = nodeOf.find(head ? c.head : c.tail);
            if (found == nodeOf.end())
                continue;
            const NodeBox& n = nodes[found->second];
            const Pt end = pt(head ? c.points.back() : c.points.front());
            const Pt from = pt(head ? c.points[c.points.size() - 4] : c.points[3]);
            const Pt next = pt(head ? c.points[c.points.size() - 2] : c.points[1]);
            const double gaps[4] = {std::abs(end.y - (n.y - n.height / 2)), std::abs(end.y - (n.y + n.height / 2)),
                                    std::abs(end.x - (n.x - n.width / 2)), std::abs(end.x - (n.x + n.width / 2))};
            const int side = static_cast<int>(std::min_element(gaps, gaps + 4) - gaps);
            const bool horizontal = side < 2;
            sides[{found->second, side}].push_back(
                {e, head, horizontal ? end.x : end.y, horizontal ? from.x : from.y, from, length(next - end)});
        }
    }
    // Boxes with a crowded side: their lines meet them all around (not on
    // a drawing of very many labels, which are placed by a short search).
    std::size_t labels = 0;
    for (const EdgeCourse& c : edges)
        labels += (c.headLabel.first > 0) + (c.tailLabel.first > 0);
    std::map<std::size_t, bool> crowded;
    for (const auto& [key, meetings] : sides) {
        if (labels > maxThorough)
            break;
        const NodeBox& n = nodes[key.first];
        const double span = key.second < 2 ? n.width : n.height;
        const double inner = std::max(0.0, span - 2 * std::min(10.0, span / 4));
        if (meetings.size() >= 2 && inner / static_cast<double>(meetings.size() - 1) < crowdedSpacing)
            crowded[key.first] = true;
    }
    for (const auto& [box, yes] : crowded) {
        const NodeBox& n = nodes[box];
        const Outline outline{n.x - n.width / 2, n.y - n.height / 2, n.width, n.height};
        std::vector<Meeting> all;
        for (int side = 0; side < 4; ++side) {
            const auto found = sides.find({box, side});
            if (found == sides.end())
                continue;
            for (const Meeting& m : found->second)
                if (edges[m.edge].head != edges[m.edge].tail)   // loops stay as they are
                    all.push_back(m);
        }
        std::vector<std::pair<double, std::size_t>> wanted;
        for (std::size_t k = 0; k < all.size(); ++k)
            wanted.push_back({outline.at(all[k].from), k});
        std::stable_sort(wanted.begin(), wanted.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<double> at;
        for (const auto& w : wanted)
            at.push_back(w.first);
        const double spacing = std::min(aroundSpacing, outline.length() / static_cast<double>(std::max<std::size_t>(1, at.size())));
        const std::vector<double> placed = spreadAround(at, outline.length(), spacing);
        for (std::size_t k = 0; k < wanted.size(); ++k) {
            const Meeting& m = all[wanted[k].second];
            Pt p, normal;
            outline.point(placed[k], p, normal);
            graph.setLineEnd(m.edge, m.head, p.x, p.y, normal.x, normal.y, std::clamp(m.reach, 12.0, 36.0));
        }
    }
    for (auto& [key, meetings] : sides) {
        if (meetings.size() < 2 || crowded.count(key.first))
            continue;
        const NodeBox& n = nodes[key.first];
        const bool horizontal = key.second < 2;
        const double low = horizontal ? n.x - n.width / 2 : n.y - n.height / 2;
        const double span = horizontal ? n.width : n.height;
        // spread evenly over the middle of the side, at most endSpacing apart,
        // in the order the lines come from
        std::stable_sort(meetings.begin(), meetings.end(),
                         [](const Meeting& a, const Meeting& b) { return a.approach < b.approach; });
        const double inner = std::max(0.0, span - 2 * std::min(10.0, span / 4));
        const double spacing = std::min(endSpacing, inner / static_cast<double>(meetings.size() - 1));
        const double first = low + span / 2 - spacing * static_cast<double>(meetings.size() - 1) / 2;
        for (std::size_t k = 0; k < meetings.size(); ++k) {
            const double delta = first + spacing * static_cast<double>(k) - meetings[k].along;
            graph.moveLineEnd(meetings[k].edge, meetings[k].head, horizontal ? delta : 0, horizontal ? 0 : delta);
        }
    }
}

void placeEndLabels(GraphvizGraph& graph)
{
    spreadLineEnds(graph);
    std::vector<Area> obstacles;
    for (const NodeBox& n : graph.nodes())
        obstacles.push_back({n.x - n.width / 2, n.y - n.height / 2, n.x + n.width / 2, n.y + n.height / 2});
    if (const std::optional<Area> title = graph.titleArea())
        obstacles.push_back(*title);
    std::vector<MovedLineEnd> moved;
    const std::vector<EndLabelPlace> places = placeEndLabels(obstacles, graph.edges(), &moved);
    for (const MovedLineEnd& m : moved)
        graph.setLineEnd(m.edge, m.head, m.x, m.y, m.nx, m.ny, m.reach);
    for (const EndLabelPlace& p : places)
        graph.moveEndLabel(p.edge, p.head, p.x, p.y);
}

}  // namespace layout
