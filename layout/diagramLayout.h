// A diagram laid out for drawing (`vantrel diagram`): Graphviz's dot lays out
// only the boxes that have lines, in layers along them (layout/diagramGraph.h);
// the boxes without lines are packed in columns beside them
// (layout/boxPacking.h), so that a model of thousands of topics draws in
// linear time. Labelled boxes without lines are added to dot's layout and
// measured there once; boxes of a given extent (no label) go through a
// second layout of all boxes that keeps dot's courses. A diagram of more
// than maxLaidOutBoxes boxes with lines is too large for a useful layered
// picture and too slow for dot: all of its boxes are packed and the lines
// drawn straight. Then the labels at the lines' ends are placed
// (layout/endLabels.h).
//
//     std::string note;
//     std::unique_ptr<layout::GraphvizGraph> g = layout::layOutDiagram(graph, false, note);
//     std::string svg = g->render("svg");
#pragma once

#include "layout/diagramGraph.h"
#include "layout/graphviz.h"

#include <cstddef>
#include <memory>
#include <string>

namespace layout {

inline constexpr std::size_t maxLaidOutBoxes = 1000;

// The laid-out graph, its end labels placed. With keep, every box stays
// where `at` puts it and the lines are straight. note (UTF-8, without line
// feed) says so when the diagram was too large to lay out along its lines;
// it is empty otherwise. Throws GraphvizError.
std::unique_ptr<GraphvizGraph> layOutDiagram(const DiagramGraph& graph, bool keep, std::string& note);

}  // namespace layout
