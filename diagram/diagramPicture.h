// One class diagram of a model drawn in UML notation, laid out and rendered by
// Graphviz (layout/diagramGraph.h):
// - a class item is a box with the stereotype in guillemets, the name in bold,
//   "{optional}" for an optional table, and a compartment with one line
//   "name : type" per attribute in "TablePos" order, the type being the
//   "Wertebereich" text of a base type or else the domain's name, followed by
//   "[0..1]" for an OPTIONAL attribute; a domain class (stereotype "type")
//   shows its "Wertebereich" text in the compartment;
// - a package item is a package shape with its stereotype and name;
// - a relation item whose two classes are both shown is a line between them,
//   role name and multiplicity at each end, an open arrowhead at a navigable
//   end; relations to classes not on the diagram are left out;
// - an inheritance or realization item whose two classes are both shown is a
//   line with a hollow triangle at the general class (dashed for a
//   realization), the general class laid out above the specific one;
// - a diagram without items says so.
// The diagram is read through the Rose handles alone (the items, the element
// each shows and its kind, their geometry). Texts of the model are the bytes
// of its code page (options.codePage); the pictures are UTF-8, a text with a
// line break drawn as its lines.
#pragma once

#include "layout/diagramGraph.h"
#include "rose/roseHandles.h"

#include <string>
#include <vector>

struct DiagramPictureOptions {
    // Keep the positions the model gives the items instead of laying out afresh.
    bool keepPositions = false;
    // The code page of the model's texts (basics/codePage.h).
    int codePage = 1252;
};

// The diagram as a graph to lay out. title (UTF-8) is drawn above it.
// An item that shows no class, package, relation or generalization is left out with a
// warning (UTF-8, without line feed) in warnings.
layout::DiagramGraph diagramGraph(const RoseClassDiagram& diagram, const std::string& title,
                                  const DiagramPictureOptions& options, std::vector<std::string>& warnings);

// The drawing of the graph in a Graphviz format ("svg", "png"), laid out by
// layout/diagramLayout.h. A diagram too large to lay out along its relations
// is drawn with its boxes packed and straight lines; note (when given) then
// says so (UTF-8, without line feed), else it is made empty. Throws
// layout::GraphvizError.
std::string drawDiagram(const layout::DiagramGraph& graph, const std::string& format, const DiagramPictureOptions& options,
                        std::string* note = nullptr);
