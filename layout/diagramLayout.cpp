#include "layout/diagramLayout.h"

#include "layout/boxPacking.h"
#include "layout/endLabels.h"

#include <algorithm>
#include <map>

namespace layout {

namespace {

// Gaps between packed boxes, in points: as dot's between boxes side by side
// (nodesep) and between layers (ranksep) of diagramGraph.cpp.
constexpr double columnGap = 36;
constexpr double boxGap = 50;

bool valid(const DiagramGraph& graph, const Line& line)
{
    return line.from < graph.boxes.size() && line.to < graph.boxes.size();
}

// Lines between the same two boxes would be drawn almost on top of each
// other, their end labels beside both; the second and the third of them
// leave and enter their boxes at the sides, east and west.
std::vector<std::pair<std::string, std::string>> spreadPorts(const DiagramGraph& graph)
{
    std::vector<std::pair<std::string, std::string>> ports(graph.lines.size());
    std::map<std::pair<std::size_t, std::size_t>, int> seen;
    for (std::size_t i = 0; i < graph.lines.size(); ++i) {
        const Line& line = graph.lines[i];
        if (line.from == line.to)
            continue;
        const int k = seen[{std::min(line.from, line.to), std::max(line.from, line.to)}]++;
        if (k == 1)
            ports[i] = {"e", "e"};
        else if (k == 2)
            ports[i] = {"w", "w"};
    }
    return ports;
}

// The area the first count nodes cover, y downwards.
Area extentOf(const std::vector<NodeBox>& nodes, std::size_t count)
{
    Area a;
    for (std::size_t k = 0; k < count && k < nodes.size(); ++k) {
        const NodeBox& n = nodes[k];
        a.left = k ? std::min(a.left, n.x - n.width / 2) : n.x - n.width / 2;
        a.top = k ? std::min(a.top, n.y - n.height / 2) : n.y - n.height / 2;
        a.right = k ? std::max(a.right, n.x + n.width / 2) : n.x + n.width / 2;
        a.bottom = k ? std::max(a.bottom, n.y + n.height / 2) : n.y + n.height / 2;
    }
    return a;
}

// The boxes that have lines, laid out by dot: their centres (y downwards,
// the layout's top at 0) and the courses of the lines, by line index.
struct Layered {
    std::vector<std::pair<double, double>> centres;   // by box index; only of boxes with lines
    std::vector<EdgeCourse> courses;                  // by line index
    double width = 0;
    double height = 0;
};

Layered layered(const DiagramGraph& graph, const std::vector<bool>& linked)
{
    DiagramGraph part;
    part.font = graph.font;
    part.layerGap = graph.layerGap;
    part.fontSize = graph.fontSize;
    std::vector<std::size_t> partIndex(graph.boxes.size(), 0);
    std::vector<std::size_t> original;
    for (std::size_t i = 0; i < graph.boxes.size(); ++i)
        if (linked[i]) {
            partIndex[i] = part.boxes.size();
            original.push_back(i);
            Box box = graph.boxes[i];
            box.at.reset();
            part.boxes.push_back(box);
        }
    for (const Line& line : graph.lines) {
        Line l = line;
        if (valid(graph, line)) {
            l.from = partIndex[line.from];
            l.to = partIndex[line.to];
        } else {
            l.from = l.to = part.boxes.size();   // left out as in the whole graph
        }
        part.lines.push_back(l);
    }
    for (const Generalization& g : graph.generalizations)
        if (g.general < graph.boxes.size() && g.specific < graph.boxes.size() && linked[g.general] && linked[g.specific])
            part.generalizations.push_back({partIndex[g.general], partIndex[g.specific], g.realization});
        else
            part.generalizations.push_back({part.boxes.size(), part.boxes.size(), g.realization});   // left out
    const GraphvizGraph laidOut(dotText(part, false, {}, spreadPorts(part)), Engine::dot);
    Layered result;
    result.centres.assign(graph.boxes.size(), {0, 0});
    const std::vector<NodeBox> nodes = laidOut.nodes();
    for (std::size_t k = 0; k < nodes.size() && k < original.size(); ++k)
        result.centres[original[k]] = {nodes[k].x, nodes[k].y};
    const Area area = extentOf(nodes, original.size());
    const double left = area.left, top = area.top;
    result.width = area.right - area.left;
    result.height = area.bottom - area.top;
    result.courses.resize(graph.lines.size() + graph.generalizations.size());
    for (EdgeCourse& course : laidOut.edges())
        if (course.line >= 0 && static_cast<std::size_t>(course.line) < result.courses.size())
            result.courses[static_cast<std::size_t>(course.line)] = std::move(course);
    // the layout's top left corner at (0, 0)
    const auto shift = [left, top](std::pair<double, double>& p) { p = {p.first - left, p.second - top}; };
    for (std::size_t i = 0; i < graph.boxes.size(); ++i)
        if (linked[i])
            shift(result.centres[i]);
    for (EdgeCourse& c : result.courses) {
        for (auto& p : c.points)
            shift(p);
        if (c.tailTip)
            shift(*c.tailTip);
        if (c.headTip)
            shift(*c.headTip);
    }
    return result;
}

}  // namespace

std::unique_ptr<GraphvizGraph> layOutDiagram(const DiagramGraph& graph, bool keep, std::string& note)
{
    note.clear();
    if (keep) {
        auto laidOut = std::make_unique<GraphvizGraph>(dotText(graph, true), Engine::keep);
        placeEndLabels(*laidOut);
        return laidOut;
    }

    std::vector<bool> linked(graph.boxes.size(), false);
    for (const Line& line : graph.lines)
        if (valid(graph, line))
            linked[line.from] = linked[line.to] = true;
    for (const Generalization& g : graph.generalizations)
        if (g.general < graph.boxes.size() && g.specific < graph.boxes.size())
            linked[g.general] = linked[g.specific] = true;
    const std::size_t linkedCount = static_cast<std::size_t>(std::count(linked.begin(), linked.end(), true));
    const bool tooLarge = linkedCount > maxLaidOutBoxes;
    if (tooLarge) {
        note = std::to_string(linkedCount) + " classes with relations are more than " +
               std::to_string(maxLaidOutBoxes) +
               " that can be laid out along their relations; the boxes are packed in columns and the relations drawn "
               "as straight lines";
        std::fill(linked.begin(), linked.end(), false);
    }

    const bool labelled = std::all_of(graph.boxes.begin(), graph.boxes.end(), [](const Box& b) { return !b.label.empty(); });
    if (linkedCount > 0 && !tooLarge && (linkedCount == graph.boxes.size() || labelled)) {
        // dot's layout of the boxes with lines is the drawing, the others
        // added to it and packed beside them
        auto laidOut = std::make_unique<GraphvizGraph>(dotText(graph, false, {}, spreadPorts(graph), linked), Engine::dot);
        laidOut->nameEdgesWithoutPorts();
        laidOut->alignTitleLeft();
        std::vector<NodeBox> nodes = laidOut->nodes();
        const Area area = extentOf(nodes, nodes.size());
        std::vector<std::size_t> added;
        for (std::size_t i = 0; i < graph.boxes.size(); ++i)
            if (!linked[i])
                added.push_back(laidOut->addNode(boxName(i), graph.boxes[i].shape, graph.boxes[i].label));
        if (!added.empty()) {
            nodes = laidOut->nodes();
            std::vector<Size> sizes;
            for (const std::size_t k : added)
                sizes.push_back({nodes[k].width, nodes[k].height});
            // beside the layered boxes, the block at least as high as they are
            const std::vector<Corner> corners = packInColumns(sizes, columnGap, boxGap, area.bottom - area.top);
            for (std::size_t k = 0; k < added.size(); ++k)
                laidOut->moveNode(added[k], area.right + 2 * columnGap + corners[k].x + sizes[k].width / 2,
                                  area.top + corners[k].y + sizes[k].height / 2);
        }
        placeEndLabels(*laidOut);
        return laidOut;
    }

    Layered layers;
    if (linkedCount > 0 && !tooLarge)
        layers = layered(graph, linked);

    // Every box where it goes, the packed ones first piled at the top left
    // of their block (as large as they are estimated), moved once Graphviz
    // has measured them. The keep layout moves the whole drawing by one
    // offset, which the first box shows.
    const double left = layers.width > 0 ? layers.width + 2 * columnGap : 0;
    DiagramGraph whole = graph;
    for (std::size_t i = 0; i < whole.boxes.size(); ++i)
        whole.boxes[i].at = linked[i] ? layers.centres[i]
                                      : std::pair<double, double>{left + graph.boxes[i].width / 2, graph.boxes[i].height / 2};
    auto laidOut = std::make_unique<GraphvizGraph>(dotText(whole, true, layers.courses), Engine::keep);

    const std::vector<NodeBox> nodes = laidOut->nodes();
    std::vector<Size> sizes;
    std::vector<std::size_t> packed;
    for (std::size_t i = 0; i < nodes.size() && i < linked.size(); ++i)
        if (!linked[i]) {
            packed.push_back(i);
            sizes.push_back({nodes[i].width, nodes[i].height});
        }
    if (!packed.empty()) {
        const double dx = nodes[0].x - whole.boxes[0].at->first;
        const double dy = nodes[0].y - whole.boxes[0].at->second;
        // beside the layered boxes, the block at least as high as they are
        const std::vector<Corner> corners = packInColumns(sizes, columnGap, boxGap, layers.height);
        for (std::size_t k = 0; k < packed.size(); ++k)
            laidOut->moveNode(packed[k], dx + left + corners[k].x + sizes[k].width / 2,
                              dy + corners[k].y + sizes[k].height / 2);
    }
    placeEndLabels(*laidOut);
    return laidOut;
}

}  // namespace layout
