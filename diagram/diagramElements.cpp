/*
 * Collects the elements behind a diagram's boxes and lines, so that an index into either list
 * finds what is drawn there. One walk over the items takes classes and packages as boxes and sets
 * relations aside; a second pass keeps a relation if both its end classes were met as boxes.
 */
#include "diagram/diagramElements.h"

#include <map>

DiagramElements diagramElements(const RoseClassDiagram& diagram)
{
    // The same walk as diagramGraph: boxes for class and package items in item
    // order, then a line for each relation item whose two classes are boxes.
    DiagramElements elements;
    // Keyed by object identity, since two handles may stand for one class. Only the presence of a
    // key matters here, not the index stored.
    std::map<const void*, std::size_t> boxOfClass;
    std::vector<RoseRelation> relations;
    const RoseList<RoseDiagramItem> items = diagram.diagramItems();
    const int16_t count = items.itemCount();
    for (int16_t i = 1; i <= count; ++i) {
        const RoseElement element = items.itemAt(i).itemElement();
        const std::string kind = element.empty() ? std::string() : element.identifyClass();
        if (kind == roseid::elementClass::relation) {
            relations.push_back(RoseRelation(element));
        } else if (kind == roseid::elementClass::rclass) {
            boxOfClass[element.dispatch()->identity()] = elements.boxes.size();
            elements.boxes.push_back(element);
        } else if (kind == roseid::elementClass::package) {
            elements.boxes.push_back(element);
        }
    }
    // Waits until all items are read, because a relation may come before its classes in item
    // order.
    for (const RoseRelation& relation : relations) {
        bool shown = true;
        for (const RoseRelationEnd& end : {relation.firstEnd(), relation.secondEnd()}) {
            const RoseClass cls = end.endClass();
            shown = shown && !cls.empty() && boxOfClass.count(cls.dispatch()->identity()) != 0;
        }
        if (shown)
            elements.lines.push_back(relation);
    }
    return elements;
}
