/*
 * Builds the petal nodes for elements that are new to the file, and writes the component fields
 * into an existing class object. Each builder returns a tree by value that is attached to nothing;
 * the caller puts it in its place. Fields are added in the order they are to be written, so the
 * order of the calls matters. Elements share beginElement and diagrams share diagramObject, while
 * views refer to one another only by tags, which the caller must have handed out beforehand.
 */
#include "rose/modelfile/petal/petalNewObjects.h"
#include "rose/modelfile/petal/petalDocumentation.h"

#include "rose/modelfile/petal/petalLoad.h"

#include "basics/codePage.h"

#include <algorithm>
#include <vector>

namespace standin::petal {

using namespace detail;

namespace {

// The line colour is shared by the views of elements, associations, roles and generalizations, so
// that they match; the fill colour serves elementView alone.
constexpr int lineColor = 3342489;
constexpr int fillColor = 13434879;

// A template because Package and ComponentPackage each have an owner chain of their own type. A
// null pointer gives an empty path.
template <class P>
std::string packagePath(const P* p)
{
    std::vector<const P*> chain;
    for (; p; p = p->owner)
        chain.push_back(p);
    std::string path;
    // The chain was gathered from the inside out, so it is read backwards: [Demo, Logical View]
    // becomes "Logical View" and then "Logical View::Demo".
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        path += (path.empty() ? "" : "::") + (*it)->name;
    return path;
}

// The default name serves the lists of models and presentations; diagramObject asks for another
// one.
Node emptyList(const char* name = "unit_reference_list")
{
    return Node::list(name);
}

// Quid, documentation, stereotype and tool properties, as Rose begins every
// element.
void beginElement(Node& n, const Element& e)
{
    // An empty property list, documentation or stereotype leaves its field out altogether instead
    // of writing an empty one. The quid is written in any case.
    if (!e.properties.empty())
        n.add("attributes", propertiesNode(e.properties));
    n.setString("quid", e.quid);
    if (!e.documentation.empty())
        n.set("documentation", Node::string(fieldOfDocumentation(e.documentation)));
    if (!e.stereotype.empty())
        n.setString("stereotype", e.stereotype);
}

Node diagramObject(const char* className, const std::string& name, const std::string& quid)
{
    // The name goes in twice, as the label of the object and as its title.
    Node d = Node::object(className, {name});
    d.setString("quid", quid);
    d.setString("title", name);
    d.set("zoom", Node::integer(100));
    d.set("max_height", Node::integer(28350));
    d.set("max_width", Node::integer(21600));
    d.set("origin_x", Node::integer(0));
    d.set("origin_y", Node::integer(0));
    d.set("items", emptyList("diagram_item_list"));
    return d;
}

// parentTag must be the tag of the view that takes this label, since Parent_View points back to
// it.
Node label(unsigned parentTag, int x, int y, int maxWidth, const std::string& text)
{
    Node l = Node::object("ItemLabel");
    l.set("Parent_View", Node::reference(parentTag));
    l.set("location", Node::point(x, y));
    l.set("nlines", Node::integer(1));
    l.set("max_width", Node::integer(maxWidth));
    l.set("justify", Node::integer(0));
    l.setString("label", text);
    return l;
}

Node font()
{
    Node f = Node::object("Font");
    f.set("size", Node::integer(10));
    f.setString("face", "Arial");
    f.set("bold", Node::boolean(false));
    f.set("italics", Node::boolean(false));
    f.set("underline", Node::boolean(false));
    f.set("strike", Node::boolean(false));
    f.set("color", Node::integer(0));
    f.set("default_color", Node::boolean(true));
    return f;
}

Node defaults()
{
    Node d = Node::object("defaults");
    // The margins share one value, handed over as text with its six decimals spelled out.
    for (const char* margin : {"rightMargin", "leftMargin", "topMargin", "bottomMargin", "pageOverlap"})
        d.set(margin, Node::decimal("0.250000"));
    d.set("clipIconLabels", Node::boolean(true));
    d.set("autoResize", Node::boolean(true));
    d.set("snapToGrid", Node::boolean(true));
    d.set("gridX", Node::integer(16));
    d.set("gridY", Node::integer(16));
    d.set("defaultFont", font());
    d.set("showMessageNum", Node::integer(1));
    d.set("showClassOfObject", Node::boolean(true));
    d.setString("notation", "Unified");
    return d;
}

}  // namespace

std::string qualifiedName(const Element* e)
{
    // The casts rely on kind agreeing with the real type of the element; a kind that disagrees
    // would make them undefined behaviour. Kinds without a case, such as associations, give their
    // bare name.
    switch (e->kind) {
    case detail::Kind::Package: return packagePath(static_cast<const Package*>(e));
    case detail::Kind::ComponentPackage: return packagePath(static_cast<const ComponentPackage*>(e));
    case detail::Kind::Class: return packagePath(static_cast<const Class*>(e)->owner) + "::" + e->name;
    case detail::Kind::Component: return packagePath(static_cast<const Component*>(e)->owner) + "::" + e->name;
    default: return e->name;
    }
}

Document newModelDocument(const Model& model, const QuidSource& quid)
{
    Document doc;
    Node header = Node::object("Petal");
    header.set("version", Node::integer(newestVersion));
    header.setString("_written", "Vantrel " VANTREL_VERSION);
    // A negative result of charSetOfCodePage is written as 0.
    header.set("charSet", Node::integer(std::max(0L, charSetOfCodePage(model.codePage))));
    doc.append(std::move(header));

    Node design = Node::object("Design", {"Logical View"});
    design.set("is_unit", Node::boolean(true));
    design.set("is_loaded", Node::boolean(true));
    // quid is called six times in this function: for the design, the use case view, its Main
    // diagram, the processes, the deployment diagram and the properties. The two top packages keep
    // the quids the model already holds for them.
    design.setString("quid", quid());
    design.set("defaults", defaults());

    Node useCases = Node::object("Class_Category", {"Use Case View"});
    useCases.setString("quid", quid());
    useCases.setString("exportControl", "Public");
    useCases.set("global", Node::boolean(true));
    useCases.set("logical_models", emptyList());
    Node useCaseDiagrams = emptyList();
    useCaseDiagrams.append(diagramObject("UseCaseDiagram", "Main", quid()));
    useCases.set("logical_presentations", std::move(useCaseDiagrams));
    design.set("root_usecase_package", std::move(useCases));

    Node logical = Node::object("Class_Category", {model.top->name});
    logical.setString("quid", model.top->quid);
    if (!model.top->stereotype.empty())
        logical.setString("stereotype", model.top->stereotype);
    logical.setString("exportControl", "Public");
    logical.set("global", Node::boolean(true));
    // The logical top package names the component top package by name and quid. Both must equal
    // what root_subsystem is given below, or the link would lead nowhere.
    logical.setString("subsystem", model.topComponents->name);
    logical.setString("quidu", model.topComponents->quid);
    logical.set("logical_models", emptyList());
    logical.set("logical_presentations", emptyList());
    design.set("root_category", std::move(logical));

    Node components = Node::object("SubSystem", {model.topComponents->name});
    components.setString("quid", model.topComponents->quid);
    if (!model.topComponents->stereotype.empty())
        components.setString("stereotype", model.topComponents->stereotype);
    components.set("physical_models", emptyList());
    components.set("physical_presentations", emptyList());
    design.set("root_subsystem", std::move(components));

    Node processes = Node::object("Processes");
    processes.setString("quid", quid());
    Node deployment = Node::list("");
    deployment.append(diagramObject("Process_Diagram", "Deployment View", quid()));
    processes.set("ProcsNDevs", std::move(deployment));
    design.set("process_structure", std::move(processes));

    Node properties = Node::object("Properties");
    properties.setString("quid", quid());
    design.set("properties", std::move(properties));
    doc.append(std::move(design));
    return doc;
}

Node propertyNode(const std::string& tool, const std::string& name, const std::string& value)
{
    Node a = Node::object("Attribute");
    a.setString("tool", tool);
    a.setString("name", name);
    a.setString("value", value);
    return a;
}

Node propertiesNode(const std::vector<ToolProperties>& properties)
{
    Node list = Node::list("Attribute_Set");
    // The grouping by tool is flattened: a tool with two values and another with one give three
    // Attribute objects, each repeating its tool. A set without values leaves no trace.
    for (const ToolProperties& set : properties)
        for (const auto& [name, value] : set.values)
            list.append(propertyNode(set.tool, name, value));
    return list;
}

Node packageNode(const Package& p)
{
    Node n = Node::object("Class_Category", {p.name});
    beginElement(n, p);
    n.setString("exportControl", "Public");
    n.set("logical_models", emptyList());
    n.set("logical_presentations", emptyList());
    return n;
}

Node componentPackageNode(const ComponentPackage& p)
{
    Node n = Node::object("SubSystem", {p.name});
    beginElement(n, p);
    n.set("physical_models", emptyList());
    n.set("physical_presentations", emptyList());
    return n;
}

Node classNode(const Class& c)
{
    Node n = Node::object("Class", {c.name});
    beginElement(n, c);
    return n;
}

Node attributeNode(const Attribute& a, const Class* typeClass)
{
    // The type is written even when it is empty, whereas quidu needs a typeClass and initv a
    // non-empty initial value.
    Node n = Node::object("ClassAttribute", {a.name});
    beginElement(n, a);
    n.setString("type", a.type);
    // As Rose links a type to its class: other tools take the name alone for a data type.
    if (typeClass)
        n.setString("quidu", typeClass->quid);
    if (!a.initialValue.empty())
        n.setString("initv", a.initialValue);
    return n;
}

Node componentNode(const Component& c)
{
    // The last two labels are the same for every component made here, and elementView repeats them
    // in the ModView.
    Node n = Node::object("module", {c.name, "NotAModuleType", "NotAModulePart"});
    beginElement(n, c);
    if (!c.language.empty())
        n.setString("language", c.language);
    return n;
}

Node diagramNode(const Diagram& d)
{
    // Any kind other than ComponentDiagram becomes a ClassDiagram.
    Node n = diagramObject(d.kind == detail::Kind::ComponentDiagram ? "Module_Diagram" : "ClassDiagram", d.name, d.quid);
    // At this point quid is field 0, so index 1 puts the stereotype right after it. The attributes
    // go in at 0 afterwards, which gives attributes, quid, stereotype, title; inserting them first
    // would put the stereotype before the quid.
    if (!d.stereotype.empty())
        n.insert(1, "stereotype", Node::string(d.stereotype));
    if (!d.properties.empty())
        n.insert(0, "attributes", propertiesNode(d.properties));
    return n;
}

Node relationNode(const Relation& r, const QuidSource& quid, const std::function<unsigned()>& nextUnnamed)
{
    // Each unnamed object draws its own number, the association before its roles. If nextUnnamed
    // yields 5, 6 and 7, a wholly unnamed association is $UNNAMED$5 with the roles $UNNAMED$6 and
    // $UNNAMED$7.
    const auto nameOf = [&](const std::string& name) {
        return name.empty() ? "$UNNAMED$" + std::to_string(nextUnnamed()) : name;
    };
    Node n = Node::object("Association", {nameOf(r.name)});
    beginElement(n, r);
    Node roles = Node::list("role_list");
    for (const RelationEnd* end : r.ends) {
        Node role = Node::object("Role", {nameOf(end->name)});
        if (!end->properties.empty())
            role.add("attributes", propertiesNode(end->properties));
        // The role gets a fresh quid that is stored only in this node. Whoever needs it later has
        // to read it from here, as relationView does.
        role.setString("quid", quid());
        if (!end->documentation.empty())
            role.set("documentation", Node::string(fieldOfDocumentation(end->documentation)));
        if (!end->stereotype.empty())
            role.setString("stereotype", end->stereotype);
        // Only a real name becomes a label, so a made-up $UNNAMED$ name stays in the object's own
        // label and is not repeated here.
        if (!end->name.empty())
            role.setString("label", end->name);
        // endClass must not be null, as both its path and its quid are read.
        role.setString("supplier", qualifiedName(end->endClass));
        role.setString("quidu", end->endClass->quid);
        if (!end->multiplicity.empty())
            role.set("client_cardinality", Node::typed("cardinality", end->multiplicity));
        if (end->navigable)
            role.set("is_navigable", Node::boolean(true));
        roles.append(std::move(role));
    }
    n.set("roles", std::move(roles));
    return n;
}

Node generalizationNode(const Generalization& g)
{
    // Any kind other than Inheritance is written as a realization.
    Node n = Node::object(g.kind == detail::Kind::Inheritance ? "Inheritance_Relationship" : "Realize_Relationship");
    beginElement(n, g);
    if (!g.name.empty())
        n.setString("label", g.name);
    // The supplier is the general class and must be set. The specific class is not named here,
    // because the object stands in that class's own list.
    n.setString("supplier", qualifiedName(g.supplier));
    n.setString("quidu", g.supplier->quid);
    return n;
}

Node locationOf(const DiagramItem& item)
{
    // Items hold their top left corner while the file holds centres. Integer division rounds an
    // odd size down: x 100 with width 75 gives 137.
    return Node::point(item.x + item.width / 2, item.y + item.height / 2);
}

Node elementView(const DiagramItem& item, unsigned tag)
{
    const Element& e = *item.element;
    const int cx = item.x + item.width / 2;
    const int cy = item.y + item.height / 2;
    Node v;
    if (e.kind == detail::Kind::Class) {
        v = Node::object("ClassView", {"Class", qualifiedName(&e)}, tag);
        v.set("ShowCompartmentStereotypes", Node::boolean(true));
        v.set("IncludeAttribute", Node::boolean(true));
        v.set("IncludeOperation", Node::boolean(true));
    } else if (e.kind == detail::Kind::Component) {
        v = Node::object("ModView", {qualifiedName(&e), "NotAModuleType", "NotAModulePart"}, tag);
    } else {
        v = Node::object("CategoryView", {qualifiedName(&e)}, tag);
    }
    v.set("location", Node::point(cx, cy));
    // The label is centred across the box but sits 20 units below its top edge, and may be as wide
    // as the box.
    v.set("label", label(tag, cx, item.y + 20, item.width, e.name));
    v.setString("icon_style", "Icon");
    v.set("line_color", Node::integer(lineColor));
    v.set("fill_color", Node::integer(fillColor));
    v.setString("quidu", e.quid);
    v.set("width", Node::integer(item.width));
    v.set("height", Node::integer(item.height));
    if (e.kind == detail::Kind::Class)
        v.set("annotation", Node::integer(8));
    v.set("autoResize", Node::boolean(true));
    return v;
}

Node relationView(const DiagramItem& item, const Node& association, unsigned tag, const unsigned roleTags[2],
                  const unsigned endTags[2])
{
    const Node& name = association;
    Node v = Node::object("AssociationViewNew", {name.labels().empty() ? std::string() : name.labels()[0]}, tag);
    v.set("location", locationOf(item));
    v.set("stereotype", Node::boolean(true));
    v.set("line_color", Node::integer(lineColor));
    v.setString("quidu", item.element->quid);
    // The roles are taken from the association's object and not from the model, because only there
    // do the $UNNAMED$ names and the quids of the roles exist. Other items in the list are passed
    // over.
    std::vector<const Node*> roles;
    if (const Node* list = association.find("roles"))
        for (const Node& role : list->items())
            if (role.isObject() && role.name() == "Role")
                roles.push_back(&role);
    // Role views are made both or not at all: the object must have exactly two roles and both ends
    // a view with a tag. Otherwise the association view is returned without a roleview_list.
    if (roles.size() == 2 && endTags[0] != 0 && endTags[1] != 0) {
        Node views = Node::list("RoleViews");
        for (int i = 0; i < 2; ++i) {
            const Node& role = *roles[static_cast<std::size_t>(i)];
            Node r = Node::object("RoleView", {role.labels().empty() ? std::string() : role.labels()[0]}, roleTags[i]);
            r.set("Parent_View", Node::reference(tag));
            r.set("location", locationOf(item));
            r.set("stereotype", Node::boolean(true));
            r.set("line_color", Node::integer(lineColor));
            r.setString("quidu", role.fieldText("quid"));
            // Each half of the line runs from the association view to a class view. With tag 10,
            // roleTags 11 and 12 and endTags 3 and 5, view 11 joins 10 to 3 and view 12 joins 10
            // to 5. The endTags must therefore be in the order of the roles in the object.
            r.set("client", Node::reference(tag));
            r.set("supplier", Node::reference(endTags[i]));
            r.set("line_style", Node::integer(0));
            views.append(std::move(r));
        }
        v.set("roleview_list", std::move(views));
    }
    return v;
}

Node generalizationView(const DiagramItem& item, unsigned tag, unsigned clientTag, unsigned supplierTag)
{
    Node v = Node::object(item.element->kind == detail::Kind::Inheritance ? "InheritView" : "RealizeView", {""}, tag);
    v.set("stereotype", Node::boolean(true));
    v.set("line_color", Node::integer(lineColor));
    v.setString("quidu", item.element->quid);
    // The client is the view of the specific class and the supplier that of the general one;
    // swapping them would turn the relationship round.
    v.set("client", Node::reference(clientTag));
    v.set("supplier", Node::reference(supplierTag));
    v.set("line_style", Node::integer(0));
    return v;
}

void setModule(Node& classObject, const Component& c)
{
    // A reference to the object's own field list, so it shows the changes made to classObject
    // below.
    const std::vector<Field>& fields = classObject.fields();
    // A class that already has a component keeps its fields where they are and only their values
    // change. A class object can hold other quidu fields, so only one standing directly after
    // module is overwritten.
    if (classObject.find("module")) {
        classObject.setString("module", qualifiedName(&c));
        // the quidu right after module is the component's
        for (std::size_t i = 0; i + 1 < fields.size(); ++i)
            if (fields[i].name == "module" && fields[i + 1].name == "quidu") {
                classObject.fields()[i + 1].value = Node::string(c.quid);
                return;
            }
        return;
    }
    // Without a language field the pair goes to the end. Otherwise it goes just before language:
    // quid, language becomes quid, module, quidu, language.
    std::size_t at = fields.size();
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name == "language") {
            at = i;
            break;
        }
    // The second insertion uses at + 1 because module now stands at the position at. The two must
    // stay neighbours, since the branch above finds the quidu by its place.
    classObject.insert(at, "module", Node::string(qualifiedName(&c)));
    classObject.insert(at + 1, "quidu", Node::string(c.quid));
}

}  // namespace standin::petal
