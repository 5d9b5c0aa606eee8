// The objects of the in-process Rose: an application, one model and everything
// in it, each answering its Rose members by dispatch id (standinObjects.cpp).
//
// Internal to the stand-in; the rest of the system sees only DispatchObject
// (through the Rose handles) and the functions of standin.h.
//
// Ownership: the model owns every element, diagram, relation end and diagram
// item in one flat list (no recursion when a deep tree is destroyed); the tree
// itself is held by plain pointers. addRef/release only count references on
// those objects. Lists are snapshots that delete themselves when their last
// reference goes.
#pragma once

#include "basics/codePage.h"
#include "rose/dispatch.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace standin::detail {

enum class Kind {
    Application,
    Model,
    Package,
    ComponentPackage,
    Component,
    Class,
    Attribute,
    Relation,
    RelationEnd,
    Inheritance,
    Realization,
    ClassDiagram,
    ComponentDiagram,
    DiagramItem,
    List,
};

// "class", "component package", ... as used in messages.
const char* kindName(Kind kind);
// "a class", "an attribute", ...
std::string withArticle(Kind kind);

class Model;

class Object : public DispatchObject {
public:
    Object(Kind kind, Model* model) : kind(kind), model(model) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    void addRef() override { ++references; }
    void release() override { --references; }
    Variant invoke(int32_t id, CallKind kind, const std::vector<Variant>& args) override;
    // The members that are known by name only (Rose's "Documentation"),
    // compared without regard to case as COM does.
    int32_t memberId(const std::string& name) override;
    const void* identity() override { return this; }

    const Kind kind;
    Model* const model;
    // Below zero when someone released more than it took.
    long references = 0;
};

// What the model file's format keeps of an object for its next save (the
// JSON file's unknown keys, say): opaque to everything but that format. An
// object made after the load has none. The slots are mutable: a format that
// saves a model keeps there what it wrote (Rose's files do), and a save in
// another format than the one loaded puts its own data in their place.
class FormatData {
public:
    virtual ~FormatData() = default;
};

// The properties of one tool, in the order they were first set.
struct ToolProperties {
    std::string tool;
    std::vector<std::pair<std::string, std::string>> values;
};

class Element : public Object {
public:
    using Object::Object;

    const std::string* findProperty(const std::string& tool, const std::string& name) const;
    void setProperty(const std::string& tool, const std::string& name, const std::string& value);

    std::string name;
    std::string stereotype;
    std::string documentation;   // Rose's documentation text; lines separated by CR LF
    std::string quid;   // empty for the model and relation ends, which have none
    std::vector<ToolProperties> properties;
    mutable std::unique_ptr<FormatData> stored;
};

class Package;
class ComponentPackage;
class Component;
class Class;
class Attribute;
class Relation;
class RelationEnd;
class Generalization;
class ClassDiagram;
class ComponentDiagram;
class DiagramItem;

// Where a view stands on its diagram: left and top edge, width and height.
struct ViewArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class Diagram : public Element {
public:
    using Element::Element;
    // The item showing element (also a generalization), or null.
    DiagramItem* itemOf(const Element* element) const;
    // Shows element at the extents its text needs, in the grid cell of its
    // index. On a diagram that came with views from its model file the item
    // goes there only when that place keeps clear of every view and item,
    // else to the nearest clear place (layout/freePlace.h): what the user
    // drew is never moved or covered.
    DiagramItem* addItem(Element* element);
    // Lays the items out (layout::arrangeBoxes) below the other views.
    void arrange();
    // Where the item at position index (0 first) of a diagram is put when
    // nothing else places it: rows of four 200 by 150 cells.
    static int gridX(int index);
    static int gridY(int index);

    Element* owner = nullptr;   // the package or component package
    std::vector<DiagramItem*> items;
    // The items showing generalizations (inheritances, realizations): lines
    // between the items of their classes, without a place of their own; the
    // positions and free places of the other items do not count them.
    std::vector<DiagramItem*> generalizationItems;
    // Both lists in the order their items came to the diagram (what
    // diagramItems answers).
    std::vector<DiagramItem*> allItems() const;
    // The number of the next item made for the diagram.
    std::size_t nextSequence = 0;
    // Views the diagram shows besides its items (notes, views of elements
    // the model does not hold), as its model file places them.
    std::vector<ViewArea> otherViews;
    // How many of items addItem made; the others came with the model file.
    std::size_t itemsAdded = 0;
    bool flag = false;
};

class ClassDiagram : public Diagram {
public:
    explicit ClassDiagram(Model* m) : Diagram(Kind::ClassDiagram, m) {}
};

class ComponentDiagram : public Diagram {
public:
    explicit ComponentDiagram(Model* m) : Diagram(Kind::ComponentDiagram, m) {}
};

class DiagramItem : public Object {
public:
    DiagramItem(Model* m, Diagram* diagram, Element* element)
        : Object(Kind::DiagramItem, m), diagram(diagram), element(element), sequence(diagram->nextSequence++) {}
    // Width and height that the text shown in the item needs.
    int fittedWidth() const;
    int fittedHeight() const;

    Diagram* const diagram;
    Element* const element;
    // The order in which the items came to the diagram.
    const std::size_t sequence;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    mutable std::unique_ptr<FormatData> stored;
};

class Package : public Element {
public:
    explicit Package(Model* m) : Element(Kind::Package, m) {}
    Package* owner = nullptr;
    std::vector<Package*> packages;
    std::vector<Class*> classes;
    std::vector<Relation*> relations;
    std::vector<ClassDiagram*> diagrams;
};

class ComponentPackage : public Element {
public:
    explicit ComponentPackage(Model* m) : Element(Kind::ComponentPackage, m) {}
    ComponentPackage* owner = nullptr;
    std::vector<ComponentPackage*> packages;
    std::vector<Component*> components;
    std::vector<ComponentDiagram*> diagrams;
};

class Component : public Element {
public:
    explicit Component(Model* m) : Element(Kind::Component, m) {}
    ComponentPackage* owner = nullptr;
    std::string language;
    std::vector<Class*> classes;   // in the order they were assigned
};

class Class : public Element {
public:
    explicit Class(Model* m) : Element(Kind::Class, m) {}
    Package* owner = nullptr;
    std::vector<Attribute*> attributes;
    std::vector<RelationEnd*> ends;   // every end at this class, in relation order
    // What the class inherits from (Kind::Inheritance) and the interfaces it
    // realizes (Kind::Realization), each in the order of the model file.
    std::vector<Generalization*> superclasses;
    std::vector<Generalization*> realizations;
};

// A class's inheritance from a superclass (Kind::Inheritance) or its
// realization of an interface (Kind::Realization): a relation held by the
// specific class (its owner), naming the general class (the supplier).
class Generalization : public Element {
public:
    Generalization(Model* m, Kind kind) : Element(kind, m) {}
    Class* owner = nullptr;
    Class* supplier = nullptr;
};

class Attribute : public Element {
public:
    explicit Attribute(Model* m) : Element(Kind::Attribute, m) {}
    Class* owner = nullptr;
    std::string type;
    std::string initialValue;
};

class RelationEnd : public Element {
public:
    RelationEnd(Model* m, Relation* relation) : Element(Kind::RelationEnd, m), relation(relation) {}
    Relation* const relation;
    Class* endClass = nullptr;
    bool navigable = false;
    std::string multiplicity;
};

class Relation : public Element {
public:
    explicit Relation(Model* m) : Element(Kind::Relation, m) {}
    Package* owner = nullptr;
    RelationEnd* ends[2] = {nullptr, nullptr};
};

// A snapshot of objects of the model; deletes itself with its last reference.
class List : public Object {
public:
    List(Model* m, std::vector<Object*> items);
    ~List() override;
    void release() override;
    const std::vector<Object*> items;

private:
    std::shared_ptr<std::size_t> liveLists;
};

class Application : public Object {
public:
    explicit Application(Model* m) : Object(Kind::Application, m) {}
    std::vector<std::string> log;
    std::function<void(const std::string&)> sink;
};

class Model : public Element {
public:
    // An empty model without top packages; the model file's reader and
    // Rose::create (standin.cpp) give it its top package and top component package.
    Model();
    ~Model() override;

    template <class T, class... Args>
    T* make(Args&&... args)
    {
        auto object = std::make_unique<T>(this, std::forward<Args>(args)...);
        T* raw = object.get();
        objects.push_back(std::move(object));
        return raw;
    }

    template <class T, class Owner>
    T* newNamed(Owner* owner, const std::string& name, std::vector<T*>* list);

    // Creating operations; each appends to its owner and gives a fresh quid.
    Package* newPackage(Package* owner, const std::string& name);
    Class* newClass(Package* owner, const std::string& name);
    Attribute* newAttribute(Class* owner, const std::string& name, const std::string& type,
                            const std::string& initialValue);
    // Kept in package; firstEnd at client, secondEnd at supplier.
    Relation* newRelation(Package* package, Class* client, Class* supplier, const std::string& endName);
    ClassDiagram* newClassDiagram(Package* owner, const std::string& name);
    ComponentPackage* newComponentPackage(ComponentPackage* owner, const std::string& name);
    Component* newComponent(ComponentPackage* owner, const std::string& name);
    ComponentDiagram* newComponentDiagram(ComponentPackage* owner, const std::string& name);

    // The first class of that name: in package first, then in the whole model
    // (depth first, a package's classes before its sub-packages). Null when none.
    Class* findClass(const Package* package, const std::string& name) const;
    // Components depth first, a package's own before those of its sub-packages.
    std::vector<Object*> allComponents() const;

    // A quid not in use yet, marked as used.
    std::string freshQuid();
    // False when the quid is in use already.
    bool claimQuid(const std::string& quid);
    bool quidInUse(const std::string& quid) const { return quids.count(quid) != 0; }

    // Every object of the model, in creation order.
    std::vector<std::unique_ptr<Object>> objects;
    Package* top = nullptr;
    ComponentPackage* topComponents = nullptr;

    // What modelFilePath answers: the file's "modelFilePath" when it had one,
    // else the absolute path of the file (empty when there is none yet).
    std::string givenFilePath;
    bool hasGivenFilePath = false;
    std::string filePath;
    // The code page of the model's texts (basics/codePage.h): the stand-in
    // keeps them as the bytes the file holds; only what leaves it as Unicode
    // (the JSON model file, pictures, messages) is converted.
    int codePage = windows1252;

    std::shared_ptr<std::size_t> liveLists = std::make_shared<std::size_t>(0);

private:
    std::set<std::string> quids;
    uint64_t nextQuid;
};

// The object behind a DispatchObject when it is one of the stand-in's, else null.
Object* standinObject(DispatchObject* object);

}  // namespace standin::detail
