// What the boxes and lines of a diagram's graph (diagramGraph,
// diagram/diagramPicture.h) show: the class or package of each box and the
// relation of each line, in the graph's order, so that a page can make box i
// (layout::boxName(i) in the drawing) and line k a link to their entries.
// Read through the Rose handles alone.
#pragma once

#include "rose/roseHandles.h"

#include <vector>

struct DiagramElements {
    // A class or a package per box; empty when the diagram shows nothing
    // (the graph's one box is then a note).
    std::vector<RoseElement> boxes;
    // The relation of each line.
    std::vector<RoseRelation> lines;
};

DiagramElements diagramElements(const RoseClassDiagram& diagram);
