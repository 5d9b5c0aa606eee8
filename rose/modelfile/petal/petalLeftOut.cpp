/*
 * Turns what the loaded model leaves behind in its petal trees into lines of text for a reader.
 * contentLeftOut gathers the nodes that elements and diagram items point to through their slots,
 * then walks the trees of the files: an object without a slot counts as left out, and an object
 * with one has its fields checked against the tables in isHeld. Both public functions take the
 * trees and the list of missing units from model.stored, and give an empty list when it holds no
 * ModelFiles. The model itself is not changed.
 */
#include "rose/modelfile/petal/petalLeftOut.h"

#include "rose/modelfile/petal/petalStore.h"
#include "rose/standin/elementNames.h"

#include "basics/codePage.h"
#include "basics/encoding.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>
#include <unordered_set>

namespace standin::petal {

using namespace detail;

namespace {

// Parts of what the model holds, or the file's frame: never left out.
bool isFrame(std::string_view className)
{
    static const std::set<std::string_view> frame = {
        "Petal", "Design", "Properties", "defaults", "Font", "ItemLabel", "SegLabel", "Attribute",
        "RoleView",
    };
    return frame.count(className) != 0;
}

// The fields of each kind of mapped object that the model holds, or that
// only place and draw it.
bool isHeld(std::string_view className, std::string_view field)
{
    static const std::set<std::string_view> common = {"quid", "stereotype", "documentation", "attributes", "is_unit", "is_loaded",
                                                      "file_name"};
    static const std::map<std::string_view, std::set<std::string_view>> byClass = {
        {"Class_Category", {"logical_models", "logical_presentations", "exportControl", "global", "subsystem", "quidu"}},
        {"SubSystem", {"physical_models", "physical_presentations"}},
        {"Class", {"class_attributes", "module", "quidu", "superclasses", "realized_interfaces"}},
        {"Inheritance_Relationship", {"supplier", "quidu", "label"}},
        {"Realize_Relationship", {"supplier", "quidu", "label"}},
        {"ClassAttribute", {"type", "initv"}},
        {"Association", {"roles"}},
        {"Role", {"supplier", "quidu", "client_cardinality", "is_navigable", "label"}},
        {"module", {"language"}},
        {"ClassDiagram", {"title", "zoom", "max_height", "max_width", "origin_x", "origin_y", "items"}},
        {"Module_Diagram", {"title", "zoom", "max_height", "max_width", "origin_x", "origin_y", "items"}},
    };
    if (common.count(field))
        return true;
    // A class without an entry counts as wholly held. For a Class, "quid" is held through the
    // common set, while "type" is not held, as it stands only under ClassAttribute.
    const auto it = byClass.find(className);
    return it == byClass.end() || it->second.count(field) != 0;
}

// "ClassView" passes and a plain "View" does not. "AssociationViewNew" ends otherwise, so its
// fields do go to isHeld, which has no entry for it and calls them held.
bool isView(std::string_view className)
{
    return className.size() > 4 && className.substr(className.size() - 4) == "View";
}

}  // namespace

std::vector<std::string> contentLeftOut(const Model& model)
{
    const auto* files = dynamic_cast<const ModelFiles*>(model.stored.get());
    if (!files)
        return {};
    // Nodes are compared by address, so the slots must point into the very trees walked below, not
    // into copies of them.
    std::unordered_set<const Node*> mapped;
    for (const auto& object : model.objects) {
        const NodeSlot* slot = nullptr;
        if (const auto* e = dynamic_cast<const Element*>(object.get()))
            slot = slotOf(e->stored);
        else if (const auto* item = dynamic_cast<const DiagramItem*>(object.get()))
            slot = slotOf(item->stored);
        if (slot)
            mapped.insert(slot->node);
    }

    std::map<std::string, int> objects;
    std::map<std::string, int> fields;
    int properties = 0;
    for (const auto& file : files->files) {
        forEachObject(file->document, [&](const Node& n) {
            const bool held = mapped.count(&n) != 0;
            // A package without a slot is walked but not counted, such as the stub of a unit: its
            // content has the slot in the unit's own file, or the unit is listed as missing at the
            // end.
            if (!held && !isFrame(n.name()) && n.name() != "Class_Category" && n.name() != "SubSystem") {
                ++objects[std::string(n.name())];
                return false;
            }
            if (n.name() == "Attribute") {
                // Uses the same test as readToolProperties, so a property counts here exactly when
                // its value was present but not loaded.
                if (const Node* value = n.find("value"); value && !isPropertyValue(*value))
                    ++properties;
                return false;
            }
            if (held && !isView(n.name()))
                for (const Field& f : n.fields())
                    if (!isHeld(n.name(), f.name))
                        ++fields[std::string(f.name.str())];
            return true;
        });
    }

    std::vector<std::pair<int, std::string>> lines;
    for (const auto& [name, count] : objects)
        lines.emplace_back(count, std::to_string(count) + (count == 1 ? " object " : " objects ") + cp1252ToUtf8(name));
    for (const auto& [name, count] : fields)
        lines.emplace_back(count, "field " + cp1252ToUtf8(name) + " of " + std::to_string(count) +
                                      (count == 1 ? " element" : " elements"));
    if (properties > 0)
        lines.emplace_back(properties, std::to_string(properties) +
                                           (properties == 1 ? " tool property" : " tool properties") +
                                           " whose value is not a text (a list or a tuple)");
    // Equal counts keep the order of insertion: objects by name, then fields by name, then tool
    // properties. Counts of 3, 5 and 3 come out as the 5, then both 3s in their old order.
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> out;
    for (auto& line : lines)
        out.push_back(std::move(line.second));
    // Missing units carry no count, so they are added after the sort and stay last.
    for (const MissingUnit& unit : files->missing)
        out.push_back("the unit \"" + shownInCodePage(model.codePage, unit.name) + "\", which is not loaded");
    return out;
}

std::vector<std::string> unitsNotLoaded(const detail::Model& model)
{
    std::vector<std::string> lines;
    if (const auto* files = dynamic_cast<const ModelFiles*>(model.stored.get()))
        for (const MissingUnit& unit : files->missing)
            lines.push_back("unit \"" + shownInCodePage(model.codePage, unit.name) + "\" (file_name " +
                            detail::inQuotes(unit.fileName) + ") is not loaded: " + unit.problem);
    return lines;
}

}  // namespace standin::petal
