// What a model read from Rose's own files keeps for its next save: the petal
// trees of the model file and of its units, and for every element and diagram
// item of the stand-in's model the object of the tree it was read from.
//
// The trees are changed only while the model is saved (petalSave.h); until
// then the nodes the slots point to stay where they are.
#pragma once

#include "rose/modelfile/petal/petalDocument.h"
#include "rose/standin/standinObjects.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace standin::petal {

// One petal file: the model file or a unit.
struct PetalFile {
    // Where it was read from (absolute, Windows-1252).
    std::string path;
    // A unit: its file_name as written in the unit's stub, e.g.
    // "$CURDIR\\Plan.cat"; empty for the model file.
    std::string fileName;
    Document document;
    // Changed since it was read (or made anew): written at the next save.
    bool changed = false;
    // The largest tag @N of the file, for new ones.
    unsigned lastTag = 0;
};

// A unit whose file was not found: kept as written, its content not in the model.
struct MissingUnit {
    std::string name;       // the package's name
    std::string fileName;   // as written
    std::string problem;    // UTF-8: why it was not found
};

// On the model (Model::stored).
class ModelFiles : public detail::FormatData {
public:
    // The model file first, then the units in the order they were read.
    std::vector<std::unique_ptr<PetalFile>> files;
    std::vector<MissingUnit> missing;
    // The folder of the model file as read or last saved (absolute): the
    // $CURDIR its units' files were found in. Empty for a new model.
    std::string folder;
    // A unit opened alone (.cat, .sub): which of the two top packages it holds.
    bool logicalUnitAlone = false;
    bool componentUnitAlone = false;

    // The quids the saves gave to objects the model does not hold (roles,
    // views of a new model); the model knows every other quid in use.
    std::set<std::string> givenQuids;
    // The k of the next $UNNAMED$k: one above the largest in use.
    unsigned nextUnnamed = 0;
};

// On an element or a diagram item: the object it was read from, and its file.
class NodeSlot : public detail::FormatData {
public:
    NodeSlot(Node* node, PetalFile* file) : node(node), file(file) {}
    Node* node;
    PetalFile* file;
    // A class: the component its module field names as the model read it
    // (or as it was last written); null when none.
    const detail::Element* component = nullptr;
};

// The slot of an element or item, null when it was not read from a petal file.
inline NodeSlot* slotOf(const std::unique_ptr<detail::FormatData>& stored)
{
    return dynamic_cast<NodeSlot*>(stored.get());
}

// "$UNNAMED$12" and the like: Rose's name for what has none.
bool isUnnamed(const std::string& label);

// Where a diagram item stands and how large it is, as the model holds it:
// Rose places an item by its centre (location), the model by its top left
// corner. What the node leaves out is taken from the fallback.
struct Geometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Geometry&) const = default;
};
Geometry geometryOf(const Node& view, const Geometry& fallback);

// The tool properties of the object (its attributes list) set on e, as the
// model reads them: a string or text as its text, a number or TRUE/FALSE as
// written, (value Text "...") as its text; lists, tuples and the like are
// not properties of the model.
void readToolProperties(detail::Element& e, const Node& object);
bool isPropertyValue(const Node& value);

// The integer written in the node, false when it holds none (or a huge one).
bool integerOf(const Node* node, int* value);

}  // namespace standin::petal
