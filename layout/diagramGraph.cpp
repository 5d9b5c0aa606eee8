#include "layout/diagramGraph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace layout {

namespace {

// Gaps between boxes side by side and between layers, in inches.
constexpr double boxGap = 0.5;
constexpr double layerGap = 0.7;
// Boxes that only start lines: how many to a layer, in at most how many layers.
constexpr std::size_t sourcesPerLayer = 6;
constexpr std::size_t maxSpread = 8;

std::string number(double value, int decimals = 2)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string quoted(const std::string& text)
{
    std::string result = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            result += '\\';
        result += c;
    }
    return result + '"';
}

// How many boxes without lines go into one column: as many that the block
// they make is about as wide as high.
std::size_t columnLength(const DiagramGraph& graph, const std::vector<std::size_t>& alone)
{
    double width = 0;
    double height = 0;
    for (std::size_t i : alone) {
        width += graph.boxes[i].width + boxGap * 72;
        height += graph.boxes[i].height + layerGap * 72;
    }
    const double n = static_cast<double>(alone.size());
    if (n == 0 || height <= 0)
        return 1;
    const double rows = std::ceil(std::sqrt(n * width / height));
    return static_cast<std::size_t>(std::clamp(rows, 1.0, n));
}

// The edges of the generalizations between boxes of the graph, from the
// general box to the specific one so that dot puts the general box a layer
// above, the triangle drawn at the tail; the boxes they join are marked in
// linked.

// The pos attribute of an edge that keeps its course, y turned upwards from
// bottom; nothing for a course without points.
std::string coursePosition(const EdgeCourse& course, double bottom)
{
    if (course.points.empty())
        return "";
    const auto point = [bottom](const std::pair<double, double>& p) {
        return number(p.first) + "," + number(bottom - p.second);
    };
    std::string pos = ", pos=\"";
    if (course.tailTip)
        pos += "s," + point(*course.tailTip) + " ";
    if (course.headTip)
        pos += "e," + point(*course.headTip) + " ";
    for (std::size_t i = 0; i < course.points.size(); ++i)
        pos += (i ? " " : "") + point(course.points[i]);
    return pos + "\"";
}

// The edges of the generalizations between boxes of the graph, from the
// general box to the specific one so that dot puts the general box a layer
// above, the triangle drawn at the tail; the boxes they join are marked in
// linked. Their "line" attribute counts on after the lines, and a kept
// layout keeps their courses as it does the lines'.
std::string generalizationEdges(const DiagramGraph& graph, std::vector<bool>& linked, bool keep,
                                const std::vector<EdgeCourse>& courses, double bottom, const std::vector<bool>& shown)
{
    std::string dot;
    for (std::size_t k = 0; k < graph.generalizations.size(); ++k) {
        const Generalization& g = graph.generalizations[k];
        if (g.general >= graph.boxes.size() || g.specific >= graph.boxes.size())
            continue;
        if (!shown.empty() && !(g.general < shown.size() && shown[g.general] && g.specific < shown.size() && shown[g.specific]))
            continue;
        linked[g.general] = linked[g.specific] = true;
        const std::size_t index = graph.lines.size() + k;
        dot += "  " + boxName(g.general) + " -> " + boxName(g.specific) + " [arrowtail=empty, arrowhead=none" +
               (g.realization ? ", style=dashed" : "") + ", line=" + std::to_string(index);
        if (keep && index < courses.size())
            dot += coursePosition(courses[index], bottom);
        dot += "];\n";
    }
    return dot;
}

}  // namespace

std::string boxName(std::size_t index)
{
    return "n" + std::to_string(index);
}

std::string htmlText(const std::string& utf8)
{
    std::string result;
    for (char c : utf8) {
        switch (c) {
        case '&': result += "&amp;"; break;
        case '<': result += "&lt;"; break;
        case '>': result += "&gt;"; break;
        case '"': result += "&quot;"; break;
        default: result += c;
        }
    }
    return result;
}

std::string dotText(const DiagramGraph& graph, bool keep, const std::vector<EdgeCourse>& courses,
                    const std::vector<std::pair<std::string, std::string>>& ports, const std::vector<bool>& shown)
{
    const auto isShown = [&shown](std::size_t i) { return shown.empty() || (i < shown.size() && shown[i]); };
    const std::string font = quoted(graph.font);
    const std::string size = number(graph.fontSize);
    std::string dot = "digraph diagram {\n";
    dot += "  newrank=true; charset=\"UTF-8\"; outputorder=nodesfirst; pad=0.2; nodesep=" + number(boxGap) + "; ranksep=" + number(graph.layerGap) + ";\n";
    dot += "  fontname=" + font + "; fontsize=" + size + ";\n";
    if (keep)
        dot += "  splines=line;\n";
    if (!graph.title.empty())
        dot += "  label=<" + graph.title + ">; labelloc=t; labeljust=l;\n";
    dot += "  node [fontname=" + font + ", fontsize=" + size + "];\n";
    dot += "  edge [fontname=" + font + ", fontsize=" + size + ", labelfontname=" + font + ", labelfontsize=" +
           number(graph.fontSize * 0.9) + ", labeldistance=1.8, labelangle=30, dir=both, arrowhead=none, "
           "arrowtail=none];\n";

    double bottom = 0;
    for (const Box& box : graph.boxes)
        if (box.at)
            bottom = std::max(bottom, box.at->second + box.height);
    for (std::size_t i = 0; i < graph.boxes.size(); ++i) {
        if (!isShown(i))
            continue;
        const Box& box = graph.boxes[i];
        dot += "  " + boxName(i) + " [";
        if (box.label.empty())
            dot += "shape=box, fixedsize=true, label=\"\", width=" + number(box.width / 72, 4) +
                   ", height=" + number(box.height / 72, 4);
        else
            dot += "shape=" + box.shape + ", label=<" + box.label + ">";
        if (keep) {
            const auto [x, y] = box.at.value_or(std::pair<double, double>{0, 0});
            dot += ", pos=\"" + number(x) + "," + number(bottom - y) + "!\"";
        }
        dot += "];\n";
    }

    // Boxes that only start lines (tables that refer to others) would all sit
    // in the first layer, one long row when many refer to a few; their lines
    // are made longer in turn, so that they spread over a few layers.
    std::vector<bool> linked(graph.boxes.size(), false);
    std::vector<bool> target(graph.boxes.size(), false);
    for (const Line& line : graph.lines)
        if (line.from < graph.boxes.size() && line.to < graph.boxes.size() && line.from != line.to &&
            isShown(line.from) && isShown(line.to)) {
            linked[line.from] = linked[line.to] = true;
            target[line.to] = true;
        }
    std::vector<int> layers(graph.boxes.size(), 1);
    std::size_t sources = 0;
    for (std::size_t i = 0; i < graph.boxes.size(); ++i)
        sources += linked[i] && !target[i];
    const std::size_t spread = std::clamp<std::size_t>((sources + sourcesPerLayer - 1) / sourcesPerLayer, 1, maxSpread);
    for (std::size_t i = 0, k = 0; i < graph.boxes.size(); ++i)
        if (linked[i] && !target[i])
            layers[i] = static_cast<int>(1 + k++ % spread);

    for (const Line& line : graph.lines) {
        if (line.from >= graph.boxes.size() || line.to >= graph.boxes.size() || !isShown(line.from) ||
            !isShown(line.to))
            continue;
        linked[line.from] = linked[line.to] = true;
        dot += "  " + boxName(line.from) + " -> " + boxName(line.to) + " [arrowtail=" +
               (line.fromArrow ? "vee" : "none") + ", arrowhead=" + (line.toArrow ? "vee" : "none");
        if (layers[line.from] > 1)
            dot += ", minlen=" + std::to_string(layers[line.from]);
        if (!line.fromLabel.empty())
            dot += ", taillabel=<" + line.fromLabel + ">";
        if (!line.toLabel.empty())
            dot += ", headlabel=<" + line.toLabel + ">";
        const std::size_t index = static_cast<std::size_t>(&line - graph.lines.data());
        if (index < ports.size() && !ports[index].first.empty())
            dot += ", tailport=" + ports[index].first;
        if (index < ports.size() && !ports[index].second.empty())
            dot += ", headport=" + ports[index].second;
        dot += ", line=" + std::to_string(index);
        if (keep && index < courses.size())
            dot += coursePosition(courses[index], bottom);
        dot += "];\n";
    }
    dot += generalizationEdges(graph, linked, keep, courses, bottom, shown);

    if (!keep) {
        std::vector<std::size_t> alone;
        for (std::size_t i = 0; i < graph.boxes.size(); ++i)
            if (!linked[i] && isShown(i))
                alone.push_back(i);
        const std::size_t perColumn = columnLength(graph, alone);
        for (std::size_t k = 1; k < alone.size(); ++k)
            if (k % perColumn != 0)
                dot += "  " + boxName(alone[k - 1]) + " -> " + boxName(alone[k]) + " [style=invis];\n";
    }
    return dot + "}\n";
}

}  // namespace layout
