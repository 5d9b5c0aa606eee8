// The Rose members of the stand-in's objects, by kind of object and dispatch id.
//
// Each kind has a table of its members: dispatch id, name, call kind, argument
// kinds and the function that answers. invoke() finds the member, checks the
// call against the table and only then calls the function, so every member
// rejects a wrong call the same way. Elements also answer the element table.
#include "rose/standin/standinObjects.h"

#include "layout/boxLayout.h"
#include "layout/freePlace.h"
#include "rose/roseIds.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <string_view>

namespace standin::detail {

// The texts go into error messages through withArticle, so they are lower case and carry no
// article of their own. The return after the switch answers for a value that matches none of the
// cases.
const char* kindName(Kind kind)
{
    switch (kind) {
    case Kind::Application: return "application";
    case Kind::Model: return "model";
    case Kind::Package: return "package";
    case Kind::ComponentPackage: return "component package";
    case Kind::Component: return "component";
    case Kind::Class: return "class";
    case Kind::Attribute: return "attribute";
    case Kind::Relation: return "relation";
    case Kind::RelationEnd: return "relation end";
    case Kind::Inheritance: return "inheritance";
    case Kind::Realization: return "realization";
    case Kind::ClassDiagram: return "class diagram";
    case Kind::ComponentDiagram: return "component diagram";
    case Kind::DiagramItem: return "diagram item";
    case Kind::List: return "list";
    }
    return "object";
}

std::string withArticle(Kind kind)
{
    const std::string name = kindName(kind);
    return (name[0] == 'a' ? "an " : "a ") + name;
}

// Null comes back both for a null pointer and for a dispatch object that is not a standin Object,
// so the caller has to test the result. objectArgument turns it into an error.
Object* standinObject(DispatchObject* object)
{
    return dynamic_cast<Object*>(object);
}

// ---- elements -----------------------------------------------------------------

const std::string* Element::findProperty(const std::string& tool, const std::string& name) const
{
    // The pointer returned leads into the stored values and is good only until properties changes.
    // Null means that the property was never set, which a caller can tell apart from a property
    // set to an empty text.
    for (const ToolProperties& set : properties) {
        if (set.tool != tool)
            continue;
        for (const auto& [key, value] : set.values)
            if (key == name)
                return &value;
    }
    return nullptr;
}

// Afterwards findProperty gives the new value for this tool and name. A tool's set is created with
// its first property, and a repeated name overwrites the old value instead of adding a second
// entry.
void Element::setProperty(const std::string& tool, const std::string& name, const std::string& value)
{
    auto set = std::find_if(properties.begin(), properties.end(),
                            [&](const ToolProperties& s) { return s.tool == tool; });
    if (set == properties.end()) {
        properties.push_back({tool, {}});
        // push_back may move the vector's storage and leave the old iterator invalid, so the
        // iterator is taken again from the new end.
        set = properties.end() - 1;
    }
    for (auto& [key, old] : set->values) {
        if (key == name) {
            // Assigning in place keeps the property's position in the set. New names go to the
            // end, so the order is that of first setting.
            old = value;
            return;
        }
    }
    set->values.emplace_back(name, value);
}

// ---- diagrams ------------------------------------------------------------------

namespace {

// Extents in the stand-in's diagram units.
constexpr int charWidth = 10;
constexpr int lineHeight = 16;
constexpr int margin = 20;
constexpr int gap = 40;
constexpr int perRow = 4;
// The largest value of a signed 16-bit number. fittedExtentA and fittedExtentB cast the fitted
// extents to int16_t, and this bound keeps the cast from changing them.
constexpr int maxExtent = 32767;

// The comparison is made in size_t, before narrowing, so a very long text gives 32767 and not a
// wrapped or negative int.
int clampExtent(std::size_t value)
{
    return value > static_cast<std::size_t>(maxExtent) ? maxExtent : static_cast<int>(value);
}

// The lines of text an item shows: stereotype, name, one line per attribute.
std::vector<std::string> shownLines(const Element* element)
{
    // fittedWidth and fittedHeight both measure these lines, so a change here alters the extents
    // of new items and the boxes that arrange() hands to the layout. The name adds a line even
    // when it is empty, so there is at least one.
    std::vector<std::string> lines;
    if (!element->stereotype.empty())
        lines.push_back("<<" + element->stereotype + ">>");
    lines.push_back(element->name);
    if (element->kind == Kind::Class)
        for (const Attribute* a : static_cast<const Class*>(element)->attributes)
            lines.push_back(a->name + " : " + a->type);
    return lines;
}

}  // namespace

// The longest line decides the width. A class "Order" with the attribute line "id : int" has lines
// of 5 and 8 characters, which gives 8 * 10 + 2 * 20 = 120. Length is counted in bytes of the
// string.
int DiagramItem::fittedWidth() const
{
    std::size_t longest = 0;
    for (const std::string& line : shownLines(element))
        longest = std::max(longest, line.size());
    return clampExtent(longest * charWidth + 2 * margin);
}

// Counts lines, not their length: a class without a stereotype and with one attribute has 2 lines,
// which gives 2 * 16 + 2 * 20 = 72.
int DiagramItem::fittedHeight() const
{
    return clampExtent(shownLines(element).size() * lineHeight + 2 * margin);
}

// Compares elements by address, not by name, and looks through the plain items before the
// generalization items. Null means that the diagram does not show the element; addItem and
// arrange() both decide by that.
DiagramItem* Diagram::itemOf(const Element* element) const
{
    for (DiagramItem* item : items)
        if (item->element == element)
            return item;
    for (DiagramItem* item : generalizationItems)
        if (item->element == element)
            return item;
    return nullptr;
}

// Joins the two lists into one ordered by sequence. std::merge does not sort, so each list must
// already be in ascending sequence. On equal numbers the entry from items comes first.
std::vector<DiagramItem*> Diagram::allItems() const
{
    std::vector<DiagramItem*> all;
    all.reserve(items.size() + generalizationItems.size());
    std::merge(items.begin(), items.end(), generalizationItems.begin(), generalizationItems.end(),
               std::back_inserter(all), [](const DiagramItem* a, const DiagramItem* b) { return a->sequence < b->sequence; });
    return all;
}

// Showing an element twice gives back the item it already has, with position and extents
// untouched. A new item gets its fitted extents first, because the search for a free place needs
// them.
DiagramItem* Diagram::addItem(Element* element)
{
    if (DiagramItem* item = itemOf(element))
        return item;
    DiagramItem* item = model->make<DiagramItem>(this, element);
    // Taken before the item is appended, so the first item gets index 0 and with it the first grid
    // cell.
    const int index = static_cast<int>(items.size());
    item->width = item->fittedWidth();
    item->height = item->fittedHeight();
    layout::Point at{gridX(index), gridY(index)};
    // While the diagram holds nothing but items added here, each new index has its own grid cell
    // and no search is made. More items than itemsAdded, or any other view, means something may
    // stand on that cell, so freePlace gets the occupied boxes and the cell as its starting wish.
    // Generalization items are not among those boxes.
    if (items.size() > itemsAdded || !otherViews.empty()) {
        std::vector<layout::StandingBox> taken;
        for (const DiagramItem* other : items)
            taken.push_back({{other->x, other->y}, {other->width, other->height}});
        for (const ViewArea& view : otherViews)
            taken.push_back({{view.x, view.y}, {view.width, view.height}});
        at = layout::freePlace(taken, {item->width, item->height}, at);
    }
    item->x = at.x;
    item->y = at.y;
    // Appended after the occupied boxes were collected, so the new item is not counted as an
    // obstacle to itself.
    items.push_back(item);
    // Must rise together with items: the test above compares the two to learn whether items came
    // from elsewhere.
    ++itemsAdded;
    return item;
}

// Columns are 200 apart and start at 40, four to a row. Index 5 is in column 5 % 4 = 1, so x is 40
// + 200 = 240.
int Diagram::gridX(int index)
{
    return gap + (index % perRow) * 200;
}

// Rows are 150 apart and start at 40. Index 5 is in row 5 / 4 = 1, so y is 40 + 150 = 190.
int Diagram::gridY(int index)
{
    return gap + (index / perRow) * 150;
}

// The boxes (classes, packages, relations not drawn as a line) laid out by
// layout::arrangeBoxes at the extents their texts need, the relations between
// two shown classes as links; a relation drawn as a line sits between the
// boxes of its two classes.
void Diagram::arrange()
{
    // Splits items into two groups that are placed one after the other, since a line's position is
    // worked out from boxes that already stand. The generalization items are neither laid out nor
    // moved here.
    std::vector<DiagramItem*> boxes;
    std::vector<DiagramItem*> lines;
    for (DiagramItem* item : items) {
        const Relation* r = item->element->kind == Kind::Relation ? static_cast<const Relation*>(item->element) : nullptr;
        // A relation counts as a line only when both of its classes have an item. With one of them
        // not shown there is nothing to draw it between, and it is laid out as a box like a class.
        if (r && itemOf(r->ends[0]->endClass) && itemOf(r->ends[1]->endClass))
            lines.push_back(item);
        else
            boxes.push_back(item);
    }
    // Filled in the order of boxes. The links and the returned positions refer to boxes by that
    // index, so the order must not change until the positions are assigned. The extents are
    // computed afresh from the texts; the stored width and height of the items are left as they
    // are.
    std::vector<layout::Extent> extents;
    for (const DiagramItem* item : boxes)
        extents.push_back({item->fittedWidth(), item->fittedHeight()});
    std::vector<layout::Link> links;
    // Turns a class into its index in boxes. It is called just for the ends of lines, whose
    // classes were found to have items when the groups were split.
    const auto indexOf = [&boxes, this](const Class* c) {
        return static_cast<std::size_t>(std::find(boxes.begin(), boxes.end(), itemOf(c)) - boxes.begin());
    };
    for (const DiagramItem* item : lines) {
        const Relation* r = static_cast<const Relation*>(item->element);
        // A relation from a class to itself gives a link with the same index at both ends.
        links.push_back({indexOf(r->ends[0]->endClass), indexOf(r->ends[1]->endClass)});
    }
    std::vector<layout::Point> positions;
    try {
        // No item has been changed at this point, so a failed layout leaves the diagram as it was.
        // The layout's error is rethrown as an AutomationError, the type the other members here
        // throw, with the member's name in front.
        positions = layout::arrangeBoxes(extents, links);
    } catch (const layout::LayoutError& e) {
        throw AutomationError(std::string("arrangeDiagram: ") + e.what());
    }
    // The other views (a note of the user's) stay where the model file put
    // them: the arranged boxes go below them.
    long long below = 0;
    // Finds the lowest bottom edge of the other views. A view at y 100 with height 60 gives 160,
    // and a box laid out at y 40 then lands at 200. Starting from 0 means views above the origin
    // never pull the boxes up, and a negative height counts as 0.
    for (const ViewArea& view : otherViews)
        below = std::max(below, static_cast<long long>(view.y) + std::max(0, view.height));
    // The sum is made in long long and cut to the largest int, so a view very far down cannot
    // overflow the coordinate.
    const long long limit = std::numeric_limits<int>::max();
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        boxes[i]->x = positions[i].x;
        boxes[i]->y = static_cast<int>(std::min(limit, positions[i].y + below));
    }
    // Runs after the boxes have their final places, including the shift below the other views,
    // because it reads those coordinates.
    for (DiagramItem* item : lines) {
        const Relation* r = static_cast<const Relation*>(item->element);
        const DiagramItem* a = itemOf(r->ends[0]->endClass);
        const DiagramItem* b = itemOf(r->ends[1]->endClass);
        // The midpoint between the centres of the two boxes. With a at x 40 and width 120 the
        // centre is 100, with b at x 240 and width 100 it is 290, and the item gets 195. These are
        // the stored widths, which a caller may have set through setExtentA.
        item->x = (a->x + a->width / 2 + b->x + b->width / 2) / 2;
        item->y = (a->y + a->height / 2 + b->y + b->height / 2) / 2;
    }
}

// ---- lists --------------------------------------------------------------------

List::List(Model* m, std::vector<Object*> items)
    : Object(Kind::List, m), items(std::move(items)), liveLists(m->liveLists)
{
    // Paired with the decrement in the destructor, so the counter taken from the model tells how
    // many of its lists are still alive.
    ++*liveLists;
}

List::~List()
{
    // Reaches the counter through the list's own member and does not go through the model pointer.
    --*liveLists;
}

// A list deletes itself when its last reference goes, so it has to be created with new, as
// listResult does, and must not be touched after the call that dropped that reference.
void List::release()
{
    if (--references <= 0)
        delete this;
}

// ---- model --------------------------------------------------------------------

Model::Model() : Element(Kind::Model, this), nextQuid(0x3E5A00000001ULL) {}

Model::~Model()
{
    // The flat list holds everything; no destructor reaches another object.
    objects.clear();
}

// Gives 12 upper-case hexadecimal digits, starting at 3E5A00000001. A number already present in
// quids, say through claimQuid, fails to insert, and the loop goes on to the next one.
std::string Model::freshQuid()
{
    for (;;) {
        char text[32];
        // The mask keeps 48 bits, which is what 12 hexadecimal digits can hold, so the text never
        // grows longer.
        std::snprintf(text, sizeof text, "%012llX", static_cast<unsigned long long>(nextQuid++ & 0xFFFFFFFFFFFFULL));
        if (quids.insert(text).second)
            return text;
    }
}

// Reserves an id that was not made by freshQuid, so that freshQuid will skip it. False means that
// the id was already taken; the caller has to deal with that, since nothing is changed then.
bool Model::claimQuid(const std::string& quid)
{
    return quids.insert(quid).second;
}

// A new named element with a fresh quid, appended to its owner's list
// (none for a top package).
template <class T, class Owner>
T* Model::newNamed(Owner* owner, const std::string& name, std::vector<T*>* list)
{
    // make() puts the element under the model's ownership; owner and the owner's list are plain
    // links. Names are not checked for duplicates, so two classes of one package may share a name,
    // and findClass then returns the earlier one.
    T* e = make<T>();
    e->name = name;
    e->quid = freshQuid();
    e->owner = owner;
    if (list)
        list->push_back(e);
    return e;
}

// A null owner makes a top package, which is put in no list and is not stored in the model's top
// here. The test also keeps the null owner from being dereferenced.
Package* Model::newPackage(Package* owner, const std::string& name)
{
    return newNamed<Package>(owner, name, owner ? &owner->packages : nullptr);
}

// The owner must not be null, because its class list is taken without a test. The same holds for
// attributes, components and diagrams, unlike packages, which can stand at the top.
Class* Model::newClass(Package* owner, const std::string& name)
{
    return newNamed<Class>(owner, name, &owner->classes);
}

Attribute* Model::newAttribute(Class* owner, const std::string& name, const std::string& type,
                               const std::string& initialValue)
{
    Attribute* a = newNamed<Attribute>(owner, name, &owner->attributes);
    a->type = type;
    a->initialValue = initialValue;
    return a;
}

// Builds the relation with both ends and links it from three sides: each class lists its own end,
// and the package lists the relation. All three are needed, because relationEndList reads the
// classes' lists. The quid is given to the relation, not to its ends.
Relation* Model::newRelation(Package* package, Class* client, Class* supplier, const std::string& endName)
{
    Relation* r = make<Relation>();
    r->quid = freshQuid();
    r->owner = package;
    // The reference to the pointer lets the loop store into the array itself; a plain copy would
    // leave the ends unset for the lines below.
    for (RelationEnd*& end : r->ends)
        end = make<RelationEnd>(r);
    // End 0 is the client and end 1 the supplier. firstEnd and secondEnd rely on this order, and
    // endName goes to the supplier's end alone.
    r->ends[0]->endClass = client;
    r->ends[1]->endClass = supplier;
    r->ends[1]->name = endName;
    // When a class is related to itself, client and supplier are the same, and its list gets both
    // ends, the client's first.
    client->ends.push_back(r->ends[0]);
    supplier->ends.push_back(r->ends[1]);
    package->relations.push_back(r);
    return r;
}

ClassDiagram* Model::newClassDiagram(Package* owner, const std::string& name)
{
    return newNamed<ClassDiagram>(owner, name, &owner->diagrams);
}

ComponentPackage* Model::newComponentPackage(ComponentPackage* owner, const std::string& name)
{
    return newNamed<ComponentPackage>(owner, name, owner ? &owner->packages : nullptr);
}

Component* Model::newComponent(ComponentPackage* owner, const std::string& name)
{
    return newNamed<Component>(owner, name, &owner->components);
}

ComponentDiagram* Model::newComponentDiagram(ComponentPackage* owner, const std::string& name)
{
    return newNamed<ComponentDiagram>(owner, name, &owner->diagrams);
}

// The given package is searched before the whole tree, so a class name that occurs in several
// packages resolves to the neighbour first. If packages A and B both have an "Item", a relation
// from a class in B goes to the "Item" of B. The comparison is exact, including case, and null
// means no match.
Class* Model::findClass(const Package* package, const std::string& name) const
{
    for (Class* c : package->classes)
        if (c->name == name)
            return c;
    // Starts at the top package, which must be set by then. The given package is met again on the
    // way, which costs time but cannot change the answer.
    std::vector<const Package*> pending{top};
    while (!pending.empty()) {
        const Package* p = pending.back();
        pending.pop_back();
        for (Class* c : p->classes)
            if (c->name == name)
                return c;
        // The stack gives back the last entry first, so pushing the sub-packages in reverse visits
        // them in list order. Pushed forwards, the last sub-package would win when names repeat.
        for (auto it = p->packages.rbegin(); it != p->packages.rend(); ++it)
            pending.push_back(*it);
    }
    return nullptr;
}

// Collects a package's own components before those of its sub-packages, and sub-packages in list
// order, by the same reversed pushing as findClass. The top component package must be set.
std::vector<Object*> Model::allComponents() const
{
    std::vector<Object*> result;
    std::vector<const ComponentPackage*> pending{topComponents};
    while (!pending.empty()) {
        const ComponentPackage* p = pending.back();
        pending.pop_back();
        result.insert(result.end(), p->components.begin(), p->components.end());
        for (auto it = p->packages.rbegin(); it != p->packages.rend(); ++it)
            pending.push_back(*it);
    }
    return result;
}

// ---- members ------------------------------------------------------------------

namespace {

using Args = std::vector<Variant>;
using Answer = Variant (*)(Object& self, const Args& args);

// One member of a kind of object. args spells the argument kinds, one letter
// each: T text, S short, F flag, O object (a put's value included).
struct Member {
    // Not unique by itself: a property's get and put share one id and have a row each. Id and call
    // kind together pick the row.
    int32_t id;
    // Used in error messages. Calls are matched by id, and memberId looks at the name for
    // "Documentation" alone.
    const char* name;
    CallKind call;
    // The length of the text is the number of arguments: an empty text means none, and "TTT" means
    // three texts.
    const char* args;
    // A plain function pointer, so the lambdas in the tables cannot capture anything. It runs
    // after checkArguments has passed, which is why the functions index args without testing its
    // size.
    Answer answer;
};

std::string capitalised(std::string text)
{
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

const char* callKindName(CallKind kind)
{
    switch (kind) {
    case CallKind::Method: return "a method";
    case CallKind::Get: return "a property get";
    case CallKind::Put: return "a property put";
    }
    return "a call";
}

// A letter other than T, S and F is read as an object, so a new argument kind needs its own case
// here as well as in the tables.
Variant::Type argumentType(char letter)
{
    switch (letter) {
    case 'T': return Variant::Type::Text;
    case 'S': return Variant::Type::Short;
    case 'F': return Variant::Type::Flag;
    default: return Variant::Type::Object;
    }
}

std::string signature(const char* letters)
{
    std::string s;
    for (const char* l = letters; *l; ++l) {
        if (!s.empty())
            s += ", ";
        s += Variant::typeName(argumentType(*l));
    }
    return s;
}

// Types must match exactly and nothing is converted. An empty object reference still has the
// object type and passes; objectArgument is where it is refused.
void checkArguments(const Member& m, const Args& args)
{
    const std::string_view letters(m.args);
    // The count is checked first, because the loop below indexes args by the position of each
    // letter.
    if (args.size() != letters.size())
        throw AutomationError(std::string(m.name) + " takes " + std::to_string(letters.size()) + " argument" +
                              (letters.size() == 1 ? "" : "s") + (letters.empty() ? "" : " (" + signature(m.args) + ")") +
                              ", got " + std::to_string(args.size()));
    for (std::size_t i = 0; i < letters.size(); ++i) {
        const Variant::Type want = argumentType(letters[i]);
        if (args[i].type != want)
            throw AutomationError(std::string(m.name) + ": argument " + std::to_string(i + 1) + " must be " +
                                  Variant::typeName(want) + ", not " + Variant::typeName(args[i].type));
    }
}

// The stand-in object of an object argument, checked to be of the kind
// wanted and of the caller's model.
template <class T>
T* objectArgument(const Object& self, const Args& args, std::size_t index, Kind wanted, const char* member)
{
    // index counts from 0, as in args, while the message counts from 1, as checkArguments does.
    const std::string where = std::string(member) + ": argument " + std::to_string(index + 1);
    if (!args[index].object)
        throw AutomationError(where + " is an empty object, not " + withArticle(wanted));
    Object* o = standinObject(args[index].object.get());
    // The null test has to come first: an object of another implementation has no model to
    // compare. An object of a different model is refused too, since linking it in would leave a
    // pointer that this model does not own.
    if (!o || o->model != self.model)
        throw AutomationError(where + " is not an object of this model");
    if (o->kind != wanted)
        throw AutomationError(where + " must be " + withArticle(wanted) + ", not " + withArticle(o->kind));
    // The cast is valid because the kind was just compared, provided the caller passes a T that
    // belongs to the wanted kind.
    return static_cast<T*>(o);
}

// The object can be null: owningPackage passes on the owner of a package, and newPackage leaves
// that null for a top package.
Variant objectResult(Object* o)
{
    return Variant::ofObject(DispatchRef::share(o));
}

// The list is a snapshot of the pointers at the time of the call. A class added to a package
// afterwards does not show up in a list already handed out, and each call makes a new List.
template <class T>
Variant listResult(Model* m, const std::vector<T*>& items)
{
    return objectResult(new List(m, std::vector<Object*>(items.begin(), items.end())));
}

Variant nothing()
{
    return {};
}

// An unchecked downcast. It holds because invoke() takes rows from tablesOf(kind) only, so a table
// must be listed there just for kinds whose type derives from the one its functions name.
template <class T>
T& as(Object& o)
{
    return static_cast<T&>(o);
}

// The name of the class Rose gives an element of this kind (what identifyClass answers).
const char* roseClassName(Kind kind)
{
    // The default covers the application, lists and diagram items. Their tables do not include the
    // element table, so identifyClass is not reached for them.
    switch (kind) {
    case Kind::Model: return "Model";
    case Kind::Package: return roseid::elementClass::package;
    case Kind::ComponentPackage: return "Subsystem";
    case Kind::Component: return "Module";
    case Kind::Class: return roseid::elementClass::rclass;
    case Kind::Attribute: return "Attribute";
    case Kind::Relation: return roseid::elementClass::relation;
    case Kind::RelationEnd: return "Role";
    case Kind::Inheritance: return roseid::elementClass::inheritance;
    case Kind::Realization: return roseid::elementClass::realization;
    case Kind::ClassDiagram: return "ClassDiagram";
    case Kind::ComponentDiagram: return "ModuleDiagram";
    default: return "";
    }
}

// ---- member tables --------------------------------------------------------------

// The stand-in's id of Rose's "Documentation", which callers ask for by name.
constexpr int32_t documentationId = 13000;

// Some rows have no counterpart: elementName has a get but no put, so an attempt to rename an
// element through it is refused in invoke().
const std::vector<Member> elementMembers = {
    {documentationId, "Documentation", CallKind::Get, "",
     [](Object& o, const Args&) { return Variant::ofText(as<Element>(o).documentation); }},
    {documentationId, "Documentation", CallKind::Put, "T",
     [](Object& o, const Args& a) {
         as<Element>(o).documentation = a[0].text;
         return nothing();
     }},
    {roseid::element::elementName, "elementName", CallKind::Get, "",
     [](Object& o, const Args&) { return Variant::ofText(as<Element>(o).name); }},
    {roseid::element::stereotype, "stereotype", CallKind::Get, "",
     [](Object& o, const Args&) { return Variant::ofText(as<Element>(o).stereotype); }},
    {roseid::element::stereotype, "stereotype", CallKind::Put, "T",
     [](Object& o, const Args& a) {
         as<Element>(o).stereotype = a[0].text;
         return nothing();
     }},
    {roseid::element::setToolProperty, "setToolProperty", CallKind::Method, "TTT",
     [](Object& o, const Args& a) {
         as<Element>(o).setProperty(a[0].text, a[1].text, a[2].text);
         return Variant::ofFlag(true);
     }},
    {roseid::element::toolProperty, "toolProperty", CallKind::Method, "TT",
     [](Object& o, const Args& a) {
         const std::string* value = as<Element>(o).findProperty(a[0].text, a[1].text);
         // A property that was never set answers an empty text, the same as one set to an empty
         // text.
         return Variant::ofText(value ? *value : std::string());
     }},
    {roseid::element::identifyClass, "identifyClass", CallKind::Method, "",
     [](Object& o, const Args&) { return Variant::ofText(roseClassName(o.kind)); }},
};

const std::vector<Member> applicationMembers = {
    {roseid::application::activeModel, "activeModel", CallKind::Get, "",
     [](Object& o, const Args&) { return objectResult(o.model); }},
    {roseid::application::logMessage, "logMessage", CallKind::Method, "T",
     [](Object& o, const Args& a) {
         Application& app = as<Application>(o);
         // The message is stored whether or not a sink is set, and the sink is handed the stored
         // entry, so the log already holds the message while the sink runs.
         app.log.push_back(a[0].text);
         if (app.sink)
             app.sink(app.log.back());
         return nothing();
     }},
};

const std::vector<Member> listMembers = {
    {roseid::list::itemCount, "itemCount", CallKind::Get, "",
     [](Object& o, const Args&) {
         const std::size_t count = as<List>(o).items.size();
         // The answer is a short, which ends at 32767. A longer list raises an error here, because
         // the cast would otherwise give a wrong count.
         if (count > 32767)
             throw AutomationError("itemCount: " + std::to_string(count) + " items do not fit a short");
         return Variant::ofShort(static_cast<int16_t>(count));
     }},
    {roseid::list::itemAt, "itemAt", CallKind::Method, "S",
     [](Object& o, const Args& a) {
         const List& list = as<List>(o);
         const int32_t index = a[0].number;
         // Both tests are needed. Index 0 would pass the upper test and then read before the first
         // item; with 3 items, 1 to 3 are accepted.
         if (index < 1 || static_cast<std::size_t>(index) > list.items.size())
             throw AutomationError("itemAt: index " + std::to_string(index) + " is out of range (the list holds " +
                                   std::to_string(list.items.size()) + (list.items.size() == 1 ? " item" : " items") +
                                   ", counted from 1)");
         return objectResult(list.items[index - 1]);
     }},
};

const std::vector<Member> modelMembers = {
    {roseid::model::topPackage, "topPackage", CallKind::Get, "",
     [](Object& o, const Args&) { return objectResult(as<Model>(o).top); }},
    {roseid::model::topComponentPackage, "topComponentPackage", CallKind::Get, "",
     [](Object& o, const Args&) { return objectResult(as<Model>(o).topComponents); }},
    {roseid::model::allComponents, "allComponents", CallKind::Method, "",
     [](Object& o, const Args&) { return listResult(o.model, as<Model>(o).allComponents()); }},
    {roseid::model::modelFilePath, "modelFilePath", CallKind::Method, "",
     [](Object& o, const Args&) {
         // The flag decides, not the text, so a given path replaces filePath even when it is
         // empty.
         const Model& m = as<Model>(o);
         return Variant::ofText(m.hasGivenFilePath ? m.givenFilePath : m.filePath);
     }},
};

const std::vector<Member> packageMembers = {
    {roseid::package::newSubPackage, "newSubPackage", CallKind::Method, "T",
     [](Object& o, const Args& a) { return objectResult(o.model->newPackage(&as<Package>(o), a[0].text)); }},
    {roseid::package::newClass, "newClass", CallKind::Method, "T",
     [](Object& o, const Args& a) { return objectResult(o.model->newClass(&as<Package>(o), a[0].text)); }},
    {roseid::package::newClassDiagram, "newClassDiagram", CallKind::Method, "T",
     [](Object& o, const Args& a) { return objectResult(o.model->newClassDiagram(&as<Package>(o), a[0].text)); }},
    {roseid::package::classDiagramList, "classDiagramList", CallKind::Get, "",
     [](Object& o, const Args&) { return listResult(o.model, as<Package>(o).diagrams); }},
    {roseid::package::owningPackage, "owningPackage", CallKind::Get, "",
     [](Object& o, const Args&) { return objectResult(as<Package>(o).owner); }},
    {roseid::package::subPackages, "subPackages", CallKind::Get, "",
     [](Object& o, const Args&) { return listResult(o.model, as<Package>(o).packages); }},
};

// isTopComponentPackage compares addresses with the model's topComponents, so a package that
// merely has the same name answers false.
const std::vector<Member> componentPackageMembers = {
    {roseid::componentPackage::newComponent, "newComponent", CallKind::Method, "T",
     [](Object& o, const Args& a) { return objectResult(o.model->newComponent(&as<ComponentPackage>(o), a[0].text)); }},
    {roseid::componentPackage::componentDiagramList, "componentDiagramList", CallKind::Get, "",
     [](Object& o, const Args&) { return listResult(o.model, as<ComponentPackage>(o).diagrams); }},
    {roseid::componentPackage::owningComponentPackage, "owningComponentPackage", CallKind::Get, "",
     [](Object& o, const Args&) { return objectResult(as<ComponentPackage>(o).owner); }},
    {roseid::componentPackage::isTopComponentPackage, "isTopComponentPackage", CallKind::Method, "",
     [](Object& o, const Args&) { return Variant::ofFlag(&o == o.model->topComponents); }},
};

const std::vector<Member> componentMembers = {
    {roseid::component::setComponentLanguage, "setComponentLanguage", CallKind::Put, "T",
     [](Object& o, const Args& a) {
         as<Component>(o).language = a[0].text;
         return nothing();
     }},
    {roseid::component::owningComponentPackage, "owningComponentPackage", CallKind::Get, "",
     [](Object& o, const Args&) { return objectResult(as<Component>(o).owner); }},
    {roseid::component::componentClasses, "componentClasses", CallKind::Method, "",
     [](Object& o, const Args&) { return listResult(o.model, as<Component>(o).classes); }},
};

const std::vector<Member> classMembers = {
    {roseid::rclass::newAttribute, "newAttribute", CallKind::Method, "TTT",
     [](Object& o, const Args& a) {
         return objectResult(o.model->newAttribute(&as<Class>(o), a[0].text, a[1].text, a[2].text));
     }},
    {roseid::rclass::newRelation, "newRelation", CallKind::Method, "TT",
     [](Object& o, const Args& a) {
         // The first argument is the name for the supplier's end and the second the supplier's
         // class name. The lookup starts in the client's package, which also becomes the owner of
         // the new relation.
         Class& client = as<Class>(o);
         Class* supplier = o.model->findClass(client.owner, a[1].text);
         if (!supplier)
             throw AutomationError("newRelation: there is no class named \"" + a[1].text + "\" in the model");
         return objectResult(o.model->newRelation(client.owner, &client, supplier, a[0].text));
     }},
    {roseid::rclass::assignToComponent, "assignToComponent", CallKind::Method, "O",
     [](Object& o, const Args& a) {
         Component* c = objectArgument<Component>(o, a, 0, Kind::Component, "assignToComponent");
         Class* self = &as<Class>(o);
         // Assigning a class to the same component again changes nothing, so componentClasses
         // lists it once. The link is kept on the component's side here.
         if (std::find(c->classes.begin(), c->classes.end(), self) == c->classes.end())
             c->classes.push_back(self);
         return nothing();
     }},
    {roseid::rclass::attributeList, "attributeList", CallKind::Get, "",
     [](Object& o, const Args&) { return listResult(o.model, as<Class>(o).attributes); }},
    {roseid::rclass::relationEndList, "relationEndList", CallKind::Method, "",
     [](Object& o, const Args&) { return listResult(o.model, as<Class>(o).ends); }},
    {roseid::rclass::owningPackage, "owningPackage", CallKind::Get, "",
     [](Object& o, const Args&) { return objectResult(as<Class>(o).owner); }},
    {roseid::rclass::inheritRelations, "inheritRelations", CallKind::Method, "",
     [](Object& o, const Args&) { return listResult(o.model, as<Class>(o).superclasses); }},
    {roseid::rclass::realizeRelations, "realizeRelations", CallKind::Method, "",
     [](Object& o, const Args&) { return listResult(o.model, as<Class>(o).realizations); }},
};

// Serves inheritance and realization alike. The owner of such an element is the class that
// inherits or realizes, and supplier is the class it points to.
const std::vector<Member> generalizationMembers = {
    {roseid::generalization::supplierClass, "supplierClass", CallKind::Method, "",
     [](Object& o, const Args&) { return objectResult(as<Generalization>(o).supplier); }},
    {roseid::generalization::contextClass, "contextClass", CallKind::Method, "",
     [](Object& o, const Args&) { return objectResult(as<Generalization>(o).owner); }},
};

const std::vector<Member> attributeMembers = {
    {roseid::attribute::attributeType, "attributeType", CallKind::Get, "",
     [](Object& o, const Args&) { return Variant::ofText(as<Attribute>(o).type); }},
};

const std::vector<Member> relationMembers = {
    {roseid::relation::firstEnd, "firstEnd", CallKind::Get, "",
     [](Object& o, const Args&) { return objectResult(as<Relation>(o).ends[0]); }},
    {roseid::relation::secondEnd, "secondEnd", CallKind::Get, "",
     [](Object& o, const Args&) { return objectResult(as<Relation>(o).ends[1]); }},
};

// Get and put rows share an id but carry different names, such as endNavigable and
// setEndNavigable. invoke() tells them apart by the call kind, and the name serves its messages.
const std::vector<Member> relationEndMembers = {
    {roseid::relationEnd::navigable, "endNavigable", CallKind::Get, "",
     [](Object& o, const Args&) { return Variant::ofFlag(as<RelationEnd>(o).navigable); }},
    {roseid::relationEnd::navigable, "setEndNavigable", CallKind::Put, "F",
     [](Object& o, const Args& a) {
         as<RelationEnd>(o).navigable = a[0].flag;
         return nothing();
     }},
    {roseid::relationEnd::multiplicity, "endMultiplicity", CallKind::Get, "",
     [](Object& o, const Args&) { return Variant::ofText(as<RelationEnd>(o).multiplicity); }},
    {roseid::relationEnd::multiplicity, "setEndMultiplicity", CallKind::Put, "T",
     [](Object& o, const Args& a) {
         as<RelationEnd>(o).multiplicity = a[0].text;
         return nothing();
     }},
    {roseid::relationEnd::endRelation, "endRelation", CallKind::Get, "",
     [](Object& o, const Args&) { return objectResult(as<RelationEnd>(o).relation); }},
    {roseid::relationEnd::endClass, "endClass", CallKind::Get, "",
     [](Object& o, const Args&) { return objectResult(as<RelationEnd>(o).endClass); }},
    {roseid::relationEnd::endClassName, "endClassName", CallKind::Method, "",
     [](Object& o, const Args&) { return Variant::ofText(as<RelationEnd>(o).endClass->name); }},
};

// Both kinds of diagram answer these. refreshDiagram and redrawDiagram are accepted and do
// nothing, so a caller can use them without an error. diagramItems includes the generalization
// items, in sequence order.
const std::vector<Member> diagramMembers = {
    {roseid::diagram::arrangeDiagram, "arrangeDiagram", CallKind::Method, "",
     [](Object& o, const Args&) {
         as<Diagram>(o).arrange();
         return nothing();
     }},
    {roseid::diagram::refreshDiagram, "refreshDiagram", CallKind::Method, "",
     [](Object&, const Args&) { return nothing(); }},
    {roseid::diagram::diagramItems, "diagramItems", CallKind::Get, "",
     [](Object& o, const Args&) { return listResult(o.model, as<Diagram>(o).allItems()); }},
    {roseid::diagram::redrawDiagram, "redrawDiagram", CallKind::Method, "",
     [](Object&, const Args&) { return nothing(); }},
    {roseid::diagram::setDiagramFlag, "setDiagramFlag", CallKind::Put, "F",
     [](Object& o, const Args& a) {
         as<Diagram>(o).flag = a[0].flag;
         return nothing();
     }},
};

// The show members answer true for an element that is already shown as well, since addItem then
// returns the existing item. A wrong or empty object raises an error and does not answer false.
const std::vector<Member> classDiagramMembers = {
    {roseid::classDiagram::showClass, "showClass", CallKind::Method, "O",
     [](Object& o, const Args& a) {
         as<Diagram>(o).addItem(objectArgument<Class>(o, a, 0, Kind::Class, "showClass"));
         return Variant::ofFlag(true);
     }},
    {roseid::classDiagram::showPackage, "showPackage", CallKind::Method, "O",
     [](Object& o, const Args& a) {
         as<Diagram>(o).addItem(objectArgument<Package>(o, a, 0, Kind::Package, "showPackage"));
         return Variant::ofFlag(true);
     }},
    {roseid::classDiagram::showRelation, "showRelation", CallKind::Method, "O",
     [](Object& o, const Args& a) {
         as<Diagram>(o).addItem(objectArgument<Relation>(o, a, 0, Kind::Relation, "showRelation"));
         return Variant::ofFlag(true);
     }},
};

// showComponent answers the diagram item, where the show members of a class diagram answer a flag.
// Showing the same component twice gives the same item.
const std::vector<Member> componentDiagramMembers = {
    {roseid::componentDiagram::showComponent, "showComponent", CallKind::Method, "O",
     [](Object& o, const Args& a) {
         return objectResult(
             as<Diagram>(o).addItem(objectArgument<Component>(o, a, 0, Kind::Component, "showComponent")));
     }},
};

// Fitted extents are computed from the texts at each call, while extentA and extentB answer the
// stored values. Setting an extent neither moves the item nor lays out the diagram again.
const std::vector<Member> diagramItemMembers = {
    {roseid::diagramItem::fittedExtentA, "fittedExtentA", CallKind::Method, "",
     [](Object& o, const Args&) { return Variant::ofShort(static_cast<int16_t>(as<DiagramItem>(o).fittedWidth())); }},
    {roseid::diagramItem::fittedExtentB, "fittedExtentB", CallKind::Method, "",
     [](Object& o, const Args&) { return Variant::ofShort(static_cast<int16_t>(as<DiagramItem>(o).fittedHeight())); }},
    {roseid::diagramItem::setExtentA, "setExtentA", CallKind::Put, "S",
     [](Object& o, const Args& a) {
         as<DiagramItem>(o).width = a[0].number;
         return nothing();
     }},
    {roseid::diagramItem::setExtentB, "setExtentB", CallKind::Put, "S",
     [](Object& o, const Args& a) {
         as<DiagramItem>(o).height = a[0].number;
         return nothing();
     }},
    {roseid::diagramItem::extentA, "extentA", CallKind::Get, "",
     [](Object& o, const Args&) { return Variant::ofLong(as<DiagramItem>(o).width); }},
    {roseid::diagramItem::extentB, "extentB", CallKind::Get, "",
     [](Object& o, const Args&) { return Variant::ofLong(as<DiagramItem>(o).height); }},
    {roseid::diagramItem::xPosition, "xPosition", CallKind::Get, "",
     [](Object& o, const Args&) { return Variant::ofLong(as<DiagramItem>(o).x); }},
    {roseid::diagramItem::yPosition, "yPosition", CallKind::Get, "",
     [](Object& o, const Args&) { return Variant::ofLong(as<DiagramItem>(o).y); }},
    {roseid::diagramItem::itemElement, "itemElement", CallKind::Get, "",
     [](Object& o, const Args&) { return objectResult(as<DiagramItem>(o).element); }},
};

// The member tables a kind answers, most specific first.
std::vector<const std::vector<Member>*> tablesOf(Kind kind)
{
    // The order in each entry matters, because invoke() keeps the first row that matches. Should a
    // class diagram row and a general diagram row share id and call kind, the class diagram's
    // would answer. The tables live as long as the program, so handing out pointers to them is
    // valid.
    switch (kind) {
    case Kind::Application: return {&applicationMembers};
    case Kind::List: return {&listMembers};
    case Kind::DiagramItem: return {&diagramItemMembers};
    case Kind::Model: return {&modelMembers, &elementMembers};
    case Kind::Package: return {&packageMembers, &elementMembers};
    case Kind::ComponentPackage: return {&componentPackageMembers, &elementMembers};
    case Kind::Component: return {&componentMembers, &elementMembers};
    case Kind::Class: return {&classMembers, &elementMembers};
    case Kind::Attribute: return {&attributeMembers, &elementMembers};
    case Kind::Relation: return {&relationMembers, &elementMembers};
    case Kind::RelationEnd: return {&relationEndMembers, &elementMembers};
    case Kind::Inheritance:
    case Kind::Realization: return {&generalizationMembers, &elementMembers};
    case Kind::ClassDiagram: return {&classDiagramMembers, &diagramMembers, &elementMembers};
    case Kind::ComponentDiagram: return {&componentDiagramMembers, &diagramMembers, &elementMembers};
    }
    return {};
}

}  // namespace

// Resolves "Documentation" and nothing else; the other members are reached by dispatch id, and
// asking for them by name raises the error. The application, lists and diagram items have no such
// row, so for them each name fails.
int32_t Object::memberId(const std::string& name)
{
    const auto sameName = [&](const char* member) {
        // With both ends given, std::equal compares the lengths too, so a mere beginning such as
        // "Doc" does not match. Upper and lower case count as equal.
        return std::equal(name.begin(), name.end(), member, member + std::strlen(member), [](char a, char b) {
            // std::tolower is undefined for negative values, which a plain char can hold for bytes
            // above 127, hence the casts.
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
    };
    for (const std::vector<Member>* table : tablesOf(kind))
        for (const Member& m : *table)
            if (m.id == documentationId && sameName(m.name))
                return m.id;
    throw AutomationError(capitalised(withArticle(kind)) + " has no member named " + name);
}

Variant Object::invoke(int32_t id, CallKind call, const std::vector<Variant>& args)
{
    // The scan covers the whole of each table instead of stopping at a match, because a failed
    // call needs to know which other call kinds the id answers.
    const Member* found = nullptr;
    const Member* otherCall = nullptr;
    std::string callsAnswered;
    for (const std::vector<Member>* table : tablesOf(kind)) {
        for (const Member& m : *table) {
            if (m.id != id)
                continue;
            if (m.call == call && !found)
                found = &m;
            if (m.call != call) {
                if (!otherCall)
                    otherCall = &m;
                // Builds the list for the message, for example "a property get or a property put"
                // when Documentation is called as a method.
                callsAnswered += callsAnswered.empty() ? "" : " or ";
                callsAnswered += callKindName(m.call);
            }
        }
    }
    // The id exists but not for this call kind. Putting elementName on a class, for instance,
    // reports that it is a property get, not a property put. An id that is in no table gets the
    // separate message below.
    if (!found && otherCall)
        throw AutomationError(std::string(otherCall->name) + " (dispatch id " + std::to_string(id) + ") of " +
                              withArticle(kind) + " is " + callsAnswered + ", not " + callKindName(call));
    if (!found)
        throw AutomationError(capitalised(withArticle(kind)) + " has no member with dispatch id " + std::to_string(id));
    // Must run before the function, which reads args by index and trusts their types.
    checkArguments(*found, args);
    return found->answer(*this, args);
}

}  // namespace standin::detail
