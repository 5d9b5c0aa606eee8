// The petal trees into the stand-in's objects. The tree is walked once for
// the packages and what they hold; references (the classes of roles and of
// components, the elements of diagram items) are resolved once every element
// is there, by quid first and else by qualified name.
#include "rose/modelfile/petal/petalLoad.h"
#include "rose/modelfile/petal/petalDocumentation.h"

#include "rose/standin/elementNames.h"
#include "rose/standin/modelFormat.h"
#include "rose/standin/modelFileIo.h"
#include "rose/modelfile/petal/petalReader.h"
#include "rose/modelfile/petal/petalStore.h"
#include "rose/standin/references.h"
#include "rose/standin/standin.h"

#include "basics/codePage.h"
#include "basics/encoding.h"
#include "basics/ftools.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <unordered_map>

namespace standin::petal {

using namespace detail;

// True for the prefix followed by one or more digits and nothing else: "$UNNAMED$12" passes,
// "$UNNAMED$" and "$UNNAMED$1a" do not. collectIds relies on this when it turns the rest of the
// label into a number.
bool isUnnamed(const std::string& label)
{
    // The prefix is nine characters long, which is the offset collectIds uses to reach the digits.
    constexpr std::string_view prefix = "$UNNAMED$";
    if (label.size() <= prefix.size() || label.compare(0, prefix.size(), prefix) != 0)
        return false;
    return std::all_of(label.begin() + static_cast<std::ptrdiff_t>(prefix.size()), label.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// Leaves *value untouched whenever it returns false, so a caller can preset a default. A null node
// is allowed, which lets the result of find() be passed in directly.
bool integerOf(const Node* node, int* value)
{
    if (!node || node->kind() != petal::Kind::Integer)
        return false;
    const std::string text = node->text();
    long long v = 0;
    // from_chars does not accept a leading plus sign, so it is stepped over: "+12" gives 12. The
    // check on end refuses trailing characters. The limit of 1000000000 either way also keeps the
    // sums in geometryOf within an int: -1000000000 less half of 1000000000 is -1500000000.
    const auto [end, error] = std::from_chars(text.data() + (text[0] == '+' ? 1 : 0), text.data() + text.size(), v);
    if (error != std::errc() || end != text.data() + text.size() || v < -1000000000 || v > 1000000000)
        return false;
    *value = static_cast<int>(v);
    return true;
}

// Shared by readToolProperties and contentLeftOut, so that what is loaded and what is reported as
// left out stay complementary. A kind added here must have a usable text().
bool isPropertyValue(const Node& value)
{
    switch (value.kind()) {
    case petal::Kind::String:
    case petal::Kind::Text:
    case petal::Kind::Integer:
    case petal::Kind::Float:
    case petal::Kind::Boolean:
    case petal::Kind::Typed:
        return true;
    default:
        return false;
    }
}

// Serves the elements and also the model itself, which takes the properties of the Design. A
// property whose value is absent or is a list or tuple is passed over here and remains only in the
// tree.
void readToolProperties(Element& e, const Node& object)
{
    const Node* attributes = object.find("attributes");
    if (!attributes || !attributes->isList())
        return;
    for (const Node& a : attributes->items()) {
        if (!a.isObject() || a.name() != "Attribute")
            continue;
        const Node* value = a.find("value");
        if (value && isPropertyValue(*value))
            e.setProperty(a.fieldText("tool"), a.fieldText("name"), value->text());
    }
}

namespace {

using View = References::View;

// Builds one model in two phases. The read methods walk the trees, make the elements and put
// whatever refers to something else on pending lists; the resolve methods then work those lists
// off. The lists and the slots hold raw pointers into the trees owned by files_, so no node may be
// moved or removed while a load runs. A Loader serves for one load, because load() moves both
// files_ and model_ out.
class Loader {
public:
    Loader(const std::string& path, const VariableLookup& lookup)
        : path_(path), folder_(ftools::splitdir(absolutePath(path))), lookup_(lookup), files_(std::make_unique<ModelFiles>())
    {
    }

    std::unique_ptr<Model> load()
    {
        files_->folder = folder_;
        PetalFile& main = readFile(path_, {});
        // The main file counts as read too, so a stub that names it is refused in unitContent
        // instead of being read without end.
        unitsRead_.insert(absolutePath(path_));
        // The texts of the model are the bytes of the code page the header
        // names (its units are taken to share it).
        if (int charSet = 0; integerOf(main.document.objects[0].find("charSet"), &charSet))
            model_->codePage = codePageOfCharSet(charSet);
        // Only the extension tells a unit opened alone from a whole model; with any other
        // extension the file must hold a Design.
        const std::string ext = extensionOf(path_);
        if (ext == "cat" || ext == "sub") {
            loadUnitAlone(main, ext == "cat");
        } else {
            Node* design = nullptr;
            for (Node& object : main.document.objects)
                if (object.isObject() && object.name() == "Design") {
                    design = &object;
                    break;
                }
            if (!design)
                failFile(main, "there is no \"(object Design ...)\" after the Petal header; a Rose model file has one");
            Node* logical = design->find("root_category");
            if (!logical || !logical->isObject() || logical->name() != "Class_Category")
                fail(main, *design, "the Design has no root_category (object Class_Category \"Logical View\" ...)");
            Node* components = design->find("root_subsystem");
            if (!components || !components->isObject() || components->name() != "SubSystem")
                fail(main, *design, "the Design has no root_subsystem (object SubSystem \"Component View\" ...)");
            // Both tops exist before the resolve methods run; resolveModules starts its walk at
            // model_->top without a check.
            model_->top = model_->make<Package>();
            readPackage(*logical, main, model_->top);
            model_->topComponents = model_->make<ComponentPackage>();
            readComponentPackage(*components, main, model_->topComponents);
            if (Node* properties = design->find("properties"); properties && properties->isObject())
                readToolProperties(*model_, *properties);
        }
        // The order of these calls matters. The ids in use are collected before giveMissingQuids
        // makes new ones, and relations and generalizations are made before resolveItems, whose
        // views refer to them by quid. giveMissingQuids comes after the last element is made, so
        // that it reaches them all.
        collectIds();
        resolveRelations();
        resolveGeneralizations();
        resolveModules();
        resolveItems();
        references_.giveMissingQuids();
        // The slots point into these trees, so the model takes them over and keeps them alive.
        // Moving the unique_ptr leaves the addresses of the nodes as they were. It comes last
        // because the steps above still use files_.
        model_->stored = std::move(files_);
        return std::move(model_);
    }

private:
    // ---- messages ----

    [[noreturn]] void failFile(const PetalFile& file, const std::string& what) const
    {
        throw ModelFileError("Rose model file " + shownPath(file.path) + ": " + what);
    }
    [[noreturn]] void fail(const PetalFile& file, const Node& node, const std::string& what) const
    {
        throw ModelFileError("Rose model file " + shownPath(file.path) + ", line " + std::to_string(node.line()) +
                             ": " + what);
    }

    // A name of the model in quotes, in its characters.
    std::string shownName(const std::string& name) const
    {
        return "\"" + shownInCodePage(model_->codePage, name) + "\"";
    }

    // ---- files ----

    PetalFile& readFile(const std::string& path, const std::string& fileName)
    {
        // The file is built apart and joins files_ only once its header has passed the checks, so
        // a file refused here is not among the files of the model.
        auto file = std::make_unique<PetalFile>();
        file->path = path;
        file->fileName = fileName;
        file->document = readPetalFile(path);
        const std::vector<Node>& objects = file->document.objects;
        // The test for an empty list must come first, as objects[0] is used from here on.
        if (objects.empty() || objects[0].name() != "Petal")
            failFile(*file, "not a Rose model file: it does not begin with \"(object Petal ...)\"");
        int version = 0;
        if (!integerOf(objects[0].find("version"), &version))
            fail(*file, objects[0], "the Petal header has no version number");
        if (version < oldestVersion || version > newestVersion)
            fail(*file, objects[0],
                 "petal version " + std::to_string(version) + " is not supported (this system reads versions " +
                     std::to_string(oldestVersion) + " to " + std::to_string(newestVersion) + ")");
        // After this check objects[1] exists, which unitContent and loadUnitAlone index without
        // asking again.
        if (objects.size() < 2)
            failFile(*file, "the file holds only the Petal header");
        // The list holds pointers, so the reference returned stays valid when units read later
        // make the list grow.
        files_->files.push_back(std::move(file));
        return *files_->files.back();
    }

    // The unit file of the stub node (a package marked is_loaded FALSE), its
    // object of class className; null when its file is not found (the unit
    // is then noted as missing).
    Node* unitContent(const Node& stub, const PetalFile& file, const std::string& className, PetalFile** unitFile)
    {
        const std::string fileName = stub.fieldText("file_name");
        const std::string name = stub.labels().empty() ? std::string() : stub.labels()[0];
        const UnitLocation where = findUnitFile(fileName, folder_, lookup_);
        // A unit that is not found does not stop the load. It is noted with its name, the file
        // name as written and the reason, which contentLeftOut and unitsNotLoaded turn into lines.
        if (where.path.empty()) {
            files_->missing.push_back({name, fileName, where.problem});
            return nullptr;
        }
        const std::string absolute = absolutePath(where.path);
        // insert gives false in second when the path is already there. Units that name each other
        // would otherwise recurse through readSubPackage without end, and a file named by two
        // stubs would put the same elements into the model twice.
        if (!unitsRead_.insert(absolute).second)
            fail(file, stub, "the unit " + shownName(name) + " (" + inQuotes(fileName) +
                                 ") is read twice: units refer to each other in a loop, or two stubs name one file");
        // The path is entered above before the file is read, so a stub deeper in this same unit
        // that leads back to it is caught as well.
        PetalFile& unit = readFile(absolute, fileName);
        Node& content = unit.document.objects[1];
        if (!content.isObject() || content.name() != className)
            fail(unit, content, "the unit " + shownName(name) + " must hold (object " + className + " ...), not " +
                                    inQuotes(std::string(content.name())));
        *unitFile = &unit;
        return &content;
    }

    // All three conditions are needed. A unit marked as loaded, or one without a file_name, is
    // read from the node where it stands.
    static bool isStub(const Node& node)
    {
        return node.fieldText("is_unit") == "TRUE" && node.fieldText("is_loaded") == "FALSE" && node.find("file_name");
    }

    // Reads the one side the file holds and makes a top package for the other, so that both
    // model_->top and model_->topComponents are set as they are for a whole model. The flag set in
    // files_ records which side came from the file.
    void loadUnitAlone(PetalFile& main, bool logical)
    {
        Node& content = main.document.objects[1];
        const char* className = logical ? "Class_Category" : "SubSystem";
        if (!content.isObject() || content.name() != className)
            fail(main, content, std::string("a ") + (logical ? ".cat" : ".sub") + " unit holds (object " + className +
                                    " ...) after the Petal header");
        if (logical) {
            files_->logicalUnitAlone = true;
            model_->top = model_->make<Package>();
            readPackage(content, main, model_->top);
            model_->topComponents = model_->newComponentPackage(nullptr, "Component View");
        } else {
            files_->componentUnitAlone = true;
            model_->topComponents = model_->make<ComponentPackage>();
            readComponentPackage(content, main, model_->topComponents);
            model_->top = model_->newPackage(nullptr, "Logical View");
        }
    }

    // ---- elements ----

    // Name, quid, stereotype, documentation and tool properties; the slot.
    void readElement(Element& e, Node& node, PetalFile& file)
    {
        // A label such as "$UNNAMED$3" stands for no name, so the element gets an empty one; the
        // label itself stays in the node.
        const std::string label = node.labels().empty() ? std::string() : node.labels()[0];
        e.name = isUnnamed(label) ? std::string() : label;
        e.stereotype = node.fieldText("stereotype");
        e.documentation = documentationOfField(node.fieldText("documentation"));
        readToolProperties(e, node);
        // The slot is set before the early returns below. Relation ends need it too, since
        // contentLeftOut takes a node without a slot as left out, and the message about a
        // duplicate quid reads the slot of the other element.
        e.stored = std::make_unique<NodeSlot>(&node, &file);
        // A relation end takes no quid into the model: it neither claims the one in its node nor
        // is noted as needing one.
        if (e.kind == detail::Kind::RelationEnd)
            return;
        e.quid = node.fieldText("quid");
        // The new quid is not made here, because quids further on in the files are not known yet.
        // The element is only noted, and load() has giveMissingQuids supply it at the end.
        if (e.quid.empty()) {
            references_.needsQuid(e);
            return;
        }
        // claim returns the element that already holds the quid, or null when it was free. A
        // second holder ends the load, since a reference by that quid could mean either element;
        // the message gives the place of both.
        if (const Element* other = references_.claim(e)) {
            const NodeSlot* slot = slotOf(other->stored);
            fail(file, node, "duplicate quid " + inQuotes(e.quid) + ": " + describe(&e) + " has the quid of " +
                                 describe(other) + " (" + shownPath(slot->file->path) + ", line " +
                                 std::to_string(slot->node->line()) + ")");
        }
    }

    // A sub-package of p, read where it stands or from its unit's file; left
    // out when that file is not found.
    template <class P>
    void readSubPackage(Node& item, PetalFile& file, P* p, const char* className,
                        void (Loader::*read)(Node&, PetalFile&, P*))
    {
        // The node and its file change together. For a stub both become those of the unit, so that
        // the slots and the line numbers in messages refer to the file the content really stands
        // in.
        PetalFile* where = &file;
        Node* content = &item;
        // Leaves before a package is made, so the model has no empty package in place of a missing
        // unit.
        if (isStub(item) && !(content = unitContent(item, file, className, &where)))
            return;
        P* sub = model_->make<P>();
        sub->owner = p;
        p->packages.push_back(sub);
        (this->*read)(*content, *where, sub);
    }

    // Goes down into sub-packages through readSubPackage, which calls this method again for each.
    // Objects of a class not named here are passed over and stay in the tree.
    void readPackage(Node& node, PetalFile& file, Package* p)
    {
        readElement(*p, node, file);
        if (Node* models = node.find("logical_models"); models && models->isList()) {
            for (Node& item : models->items()) {
                if (!item.isObject())
                    continue;
                if (item.name() == "Class") {
                    readClass(item, file, p);
                } else if (item.name() == "Association") {
                    // Only noted, because the classes at its ends may stand later in the file, in
                    // another package or in another unit. resolveRelations makes the relation.
                    relations_.push_back({&item, &file, p});
                } else if (item.name() == "Class_Category") {
                    readSubPackage(item, file, p, "Class_Category", &Loader::readPackage);
                }
            }
        }
        if (Node* presentations = node.find("logical_presentations"); presentations && presentations->isList())
            for (Node& item : presentations->items())
                if (item.isObject() && item.name() == "ClassDiagram")
                    readDiagram<ClassDiagram>(item, file, p);
    }

    // The counterpart of readPackage for components. They are made at once with no classes: the
    // link is written on the class, and resolveModules fills component->classes once both sides
    // are read.
    void readComponentPackage(Node& node, PetalFile& file, ComponentPackage* p)
    {
        readElement(*p, node, file);
        if (Node* models = node.find("physical_models"); models && models->isList()) {
            for (Node& item : models->items()) {
                if (!item.isObject())
                    continue;
                if (item.name() == "module") {
                    Component* c = model_->make<Component>();
                    c->owner = p;
                    p->components.push_back(c);
                    readElement(*c, item, file);
                    c->language = item.fieldText("language");
                } else if (item.name() == "SubSystem") {
                    readSubPackage(item, file, p, "SubSystem", &Loader::readComponentPackage);
                }
            }
        }
        if (Node* presentations = node.find("physical_presentations"); presentations && presentations->isList())
            for (Node& item : presentations->items())
                if (item.isObject() && item.name() == "Module_Diagram")
                    readDiagram<ComponentDiagram>(item, file, p);
    }

    // Makes the class and its attributes at once. Its component and its generalizations refer to
    // other elements, so only their nodes are noted, for resolveModules and
    // resolveGeneralizations.
    void readClass(Node& node, PetalFile& file, Package* p)
    {
        Class* c = model_->make<Class>();
        c->owner = p;
        p->classes.push_back(c);
        readElement(*c, node, file);
        if (Node* attributes = node.find("class_attributes"); attributes && attributes->isList()) {
            for (Node& item : attributes->items()) {
                if (!item.isObject() || item.name() != "ClassAttribute")
                    continue;
                Attribute* a = model_->make<Attribute>();
                a->owner = c;
                c->attributes.push_back(a);
                readElement(*a, item, file);
                a->type = item.fieldText("type");
                a->initialValue = item.fieldText("initv");
            }
        }
        if (node.find("module"))
            modules_.emplace(c, &node);
        // An object of another class in one of these lists is passed over, so an entry in
        // generalizations_ has the kind that belongs to its list.
        for (const auto& [field, className, kind] : generalizationLists)
            if (Node* list = node.find(field); list && list->isList())
                for (Node& item : list->items())
                    if (item.isObject() && item.name() == className)
                        generalizations_.push_back({&item, &file, c, kind});
    }

    // The lists of a class that hold its generalizations, the class of their
    // objects, and the kind of element each object stands for.
    struct GeneralizationList {
        const char* field;
        const char* className;
        detail::Kind kind;
    };
    // A further kind would also need its own branch in resolveGeneralizations, which puts whatever
    // is not an inheritance among the realizations, and in resolveItems, which picks the kind by
    // the class of the view.
    static constexpr GeneralizationList generalizationLists[] = {
        {"superclasses", "Inheritance_Relationship", detail::Kind::Inheritance},
        {"realized_interfaces", "Realize_Relationship", detail::Kind::Realization},
    };

    // Makes the diagram without its items. They may show elements of packages not read yet, and
    // views of relations need the relations made first, so the node is noted for resolveItems.
    template <class D, class P>
    void readDiagram(Node& node, PetalFile& file, P* p)
    {
        D* d = model_->make<D>();
        d->owner = p;
        p->diagrams.push_back(d);
        readElement(*d, node, file);
        items_.push_back({&node, &file, d});
    }

    // Every quid, tag and $UNNAMED$k of the files, also of what the model
    // does not hold, so that new ones are not given twice.
    void collectIds()
    {
        // Units are read while the packages are walked, so this has to run after that walk; run
        // earlier, it would miss the ids in the unit files.
        for (const auto& file : files_->files) {
            forEachObject(file->document, [&](const Node& n) {
                if (const Node* quid = n.find("quid"); quid && quid->kind() == petal::Kind::String)
                    model_->claimQuid(quid->text());
                // The highest tag is kept for each file separately: tags 3, 17 and 8 leave lastTag
                // at 17 or more. Reading at most nine characters keeps the number at or below
                // 999999999, within what stoul and unsigned can hold.
                if (!n.tag().empty())
                    file->lastTag =
                        std::max(file->lastTag, static_cast<unsigned>(std::stoul(std::string(n.tag().substr(0, 9)))));
                // One counter serves all files and is the next free number, not the highest used:
                // after "$UNNAMED$4" it is at least 5. isUnnamed has made sure that digits follow
                // the prefix.
                if (!n.labels().empty() && isUnnamed(n.labels()[0]))
                    files_->nextUnnamed = std::max(files_->nextUnnamed,
                                                   1 + static_cast<unsigned>(std::stoul(n.labels()[0].substr(9, 9))));
                return true;
            });
        }
    }

    // ---- references ----

    // The element the node refers to by its quidu, or else by the qualified
    // name (its first name, the top package's, left out); null when none.
    Element* resolve(const Node& node, const std::string& qualifiedName, std::initializer_list<detail::Kind> kinds,
                     View view) const
    {
        // The message is dropped: a reference that leads nowhere is no error in this phase, and
        // the callers leave the object out of the model.
        std::string error;
        const std::string quidu = node.fieldText("quidu");
        // The same lookup takes names as well as quids, so the quid of the element found is
        // compared again. Without that, an element whose name happened to equal the quidu could be
        // taken.
        if (!quidu.empty())
            if (Element* e = references_.resolve(quidu, quidu, kinds, view, &error); e && e->quid == quidu)
                return e;
        // "Logical View::Sales::Order" is looked up as "Sales::Order". A name without "::" gives
        // null, so a caller that passes an empty name asks for a match by quidu alone.
        const std::size_t sep = qualifiedName.find("::");
        if (sep == std::string::npos)
            return nullptr;
        const std::string path = qualifiedName.substr(sep + 2);
        return references_.resolve(path, path, kinds, view, &error);
    }

    // Makes a relation only when it has exactly two roles and both suppliers are classes of the
    // model. These checks come before the first make, so an association that fails one leaves
    // nothing half built and is counted by contentLeftOut as an object left out.
    void resolveRelations()
    {
        for (const Pending& pending : relations_) {
            Node& node = *pending.node;
            Node* roles = node.find("roles");
            if (!roles || !roles->isList())
                continue;
            std::vector<Node*> ends;
            for (Node& role : roles->items())
                if (role.isObject() && role.name() == "Role")
                    ends.push_back(&role);
            if (ends.size() != 2)
                continue;
            // Casting to Class is sound because resolve is asked for that kind only; null passes
            // through the cast unchanged.
            Class* classes[2];
            for (int i = 0; i < 2; ++i)
                classes[i] = static_cast<Class*>(
                    resolve(*ends[static_cast<std::size_t>(i)], ends[static_cast<std::size_t>(i)]->fieldText("supplier"),
                            {detail::Kind::Class}, View::logical));
            if (!classes[0] || !classes[1])
                continue;   // kept as written; the model leaves it out
            Package* p = static_cast<Package*>(pending.owner);
            Relation* r = model_->make<Relation>();
            r->owner = p;
            p->relations.push_back(r);
            // The quid of an association is claimed only here, after those of the packages,
            // classes, components and diagrams. One already taken ends the load.
            readElement(*r, node, *pending.file);
            for (int i = 0; i < 2; ++i) {
                Node& role = *ends[static_cast<std::size_t>(i)];
                // The end is entered in the relation and, below, in its class. For an association
                // of a class with itself both ends go into the same class's list.
                RelationEnd* end = r->ends[i] = model_->make<RelationEnd>(r);
                readElement(*end, role, *pending.file);
                end->endClass = classes[i];
                end->navigable = role.fieldText("is_navigable") == "TRUE";
                end->multiplicity = role.fieldText("client_cardinality");
                classes[i]->ends.push_back(end);
            }
        }
    }

    // The inheritances and realizations whose supplier is a class of the
    // model; the others, and one whose quid another element holds, are kept
    // as written and left out of the model.
    void resolveGeneralizations()
    {
        // Runs after resolveRelations, so the quids of relations are already claimed and win over
        // those of generalizations.
        for (const PendingGeneralization& pending : generalizations_) {
            Node& node = *pending.node;
            auto* supplier = static_cast<Class*>(
                resolve(node, node.fieldText("supplier"), {detail::Kind::Class}, View::logical));
            const std::string quid = node.fieldText("quid");
            // The quid is tested before readElement sees it, because readElement would end the
            // load on a duplicate. Of two generalizations with one quid, the first in the list is
            // made and the second is left out. An empty quid is no duplicate; the element is given
            // one later.
            if (!supplier || (!quid.empty() && references_.holding(quid)))
                continue;
            Generalization* g = model_->make<Generalization>(pending.kind);
            g->owner = pending.owner;
            g->supplier = supplier;
            (pending.kind == detail::Kind::Inheritance ? g->owner->superclasses : g->owner->realizations).push_back(g);
            readElement(*g, node, *pending.file);
            // Rose writes the name of a relation between classes as its label.
            if (g->name.empty())
                g->name = node.fieldText("label");
        }
    }

    // The classes of each component, in the order of the model: a
    // package's own classes before those of its sub-packages.
    void resolveModules()
    {
        // A stack in place of recursion. Walking the packages, not modules_, gives a fixed order,
        // as modules_ is unordered.
        std::vector<const Package*> pending{model_->top};
        while (!pending.empty()) {
            const Package* p = pending.back();
            pending.pop_back();
            for (Class* c : p->classes) {
                const auto it = modules_.find(c);
                if (it == modules_.end())
                    continue;
                const Node& node = *it->second;
                // The quidu in the node of a class is the quid of its component, and the module
                // field is the component's qualified name, used when the quid finds none.
                auto* component = static_cast<Component*>(
                    resolve(node, node.fieldText("module"), {detail::Kind::Component}, View::components));
                if (component && std::find(component->classes.begin(), component->classes.end(), c) ==
                                     component->classes.end()) {
                    component->classes.push_back(c);
                    // Only classes that came through readClass are in modules_, so the slot is
                    // there. It remembers the component that was resolved.
                    slotOf(c->stored)->component = component;
                }
            }
            // Pushed in reverse because the last one pushed is taken first: for sub-packages A and
            // B, B goes on before A, and A with all below it is done before B.
            for (auto it = p->packages.rbegin(); it != p->packages.rend(); ++it)
                pending.push_back(*it);
        }
    }

    // Ties each view to the element it shows. Runs after the relations and generalizations are
    // made; before that, their views would find nothing and be taken for views of something
    // outside the model.
    void resolveItems()
    {
        for (const Pending& pending : items_) {
            auto* d = static_cast<Diagram*>(pending.owner);
            Node* items = pending.node->find("items");
            if (!items || !items->isList())
                continue;
            for (Node& item : items->items()) {
                if (!item.isObject())
                    continue;
                Element* element = nullptr;
                const std::vector<std::string>& labels = item.labels();
                // The qualified name is the last label of a ClassView or CategoryView, but the
                // first label of a ModView.
                const std::string last = labels.empty() ? std::string() : labels.back();
                if (d->kind == detail::Kind::ComponentDiagram) {
                    if (item.name() == "ModView")
                        element = resolve(item, labels.empty() ? std::string() : labels[0], {detail::Kind::Component},
                                          View::components);
                } else if (item.name() == "ClassView") {
                    element = resolve(item, last, {detail::Kind::Class}, View::logical);
                } else if (item.name() == "CategoryView") {
                    element = resolve(item, last, {detail::Kind::Package}, View::logical);
                } else if (item.name() == "AssociationViewNew") {
                    // The views of relations and generalizations are found by quidu alone, hence
                    // the empty name.
                    element = resolve(item, std::string(), {detail::Kind::Relation}, View::logical);
                } else if (item.name() == "InheritView") {
                    element = resolve(item, std::string(), {detail::Kind::Inheritance}, View::logical);
                } else if (item.name() == "RealizeView") {
                    element = resolve(item, std::string(), {detail::Kind::Realization}, View::logical);
                }
                // An element has at most one item in a diagram: the first view that resolves to it
                // becomes the item.
                if (!element || d->itemOf(element)) {
                    // A note, a view of what the model does not hold, or a second
                    // view: kept as written, and kept clear by items added later.
                    keepClear(item, *d);
                    continue;
                }
                DiagramItem* shown = model_->make<DiagramItem>(d, element);
                if (element->kind == detail::Kind::Inheritance || element->kind == detail::Kind::Realization) {
                    // A line between the views of its classes: no place of its own.
                    shown->stored = std::make_unique<NodeSlot>(&item, pending.file);
                    d->generalizationItems.push_back(shown);
                    continue;
                }
                // The slot number is the index the item is about to get, so it must be taken
                // before the push_back. The third item, if it has no location, goes to grid place
                // 2 and not onto an earlier item's place.
                readGeometry(item, *shown, static_cast<int>(d->items.size()));
                shown->stored = std::make_unique<NodeSlot>(&item, pending.file);
                d->items.push_back(shown);
            }
        }
    }

    // A view with a place and both extents is an area of the diagram.
    static void keepClear(const Node& view, Diagram& d)
    {
        int width = 0;
        int height = 0;
        const Node* location = view.find("location");
        if (!integerOf(view.find("width"), &width) || !integerOf(view.find("height"), &height) || !location ||
            location->kind() != petal::Kind::Point)
            return;
        // The extents passed as fallback are the ones just read, so the call only turns the centre
        // of the view into its corner.
        const Geometry g = geometryOf(view, {0, 0, width, height});
        d.otherViews.push_back({g.x, g.y, g.width, g.height});
    }

    // Fills the place and size of an item from its view. Each extent that is missing falls back to
    // the fitted size, and a missing location to the grid place of the slot.
    static void readGeometry(const Node& node, DiagramItem& item, int slot)
    {
        const Geometry g = geometryOf(node, {Diagram::gridX(slot), Diagram::gridY(slot), item.fittedWidth(),
                                             item.fittedHeight()});
        item.x = g.x;
        item.y = g.y;
        item.width = g.width;
        item.height = g.height;
    }

    // The owner is a Package in relations_ and a Diagram in items_. The resolve methods cast it
    // back on that basis, so the two lists must not be mixed.
    struct Pending {
        Node* node;
        PetalFile* file;
        Element* owner;
    };

    const std::string path_;
    const std::string folder_;
    const VariableLookup lookup_;
    // Owns the trees that the Node pointers in this class and in the slots lead into, until load()
    // hands it to the model.
    std::unique_ptr<ModelFiles> files_;
    std::unique_ptr<Model> model_ = std::make_unique<Model>();
    // Must be declared after model_: members are initialised in the order of declaration, and this
    // one takes a reference to the model. The model stays at its address when model_ is moved out.
    References references_{*model_};
    // The absolute paths of the main file and of the units found so far.
    std::set<std::string> unitsRead_;
    // Here the owner is the class whose list holds the object, so the more special one; the
    // supplier is found later.
    struct PendingGeneralization {
        Node* node;
        PetalFile* file;
        Class* owner;
        detail::Kind kind;
    };

    std::vector<Pending> relations_;
    std::vector<PendingGeneralization> generalizations_;
    std::vector<Pending> items_;
    // The node of each class that has a module field; a class without one has no entry and belongs
    // to no component.
    std::unordered_map<const Class*, const Node*> modules_;
};

}  // namespace

// The location of a view is its centre, while Geometry holds the corner with the smallest
// coordinates. A view at (400, 300) with width 200 and height 100 gives x 300 and y 250. When an
// extent is missing, half of the fallback extent is subtracted instead, so the centre still holds.
Geometry geometryOf(const Node& view, const Geometry& fallback)
{
    Geometry g = fallback;
    if (!integerOf(view.find("width"), &g.width))
        g.width = fallback.width;
    if (!integerOf(view.find("height"), &g.height))
        g.height = fallback.height;
    const Node* location = view.find("location");
    int cx = 0;
    int cy = 0;
    // Both numbers must be readable before either is used; otherwise x and y both stay those of
    // the fallback.
    if (location && location->kind() == petal::Kind::Point && location->items().size() == 2 &&
        integerOf(&location->items()[0], &cx) && integerOf(&location->items()[1], &cy)) {
        g.x = cx - g.width / 2;
        g.y = cy - g.height / 2;
    }
    return g;
}

// The Loader lives only for this call. When a file is refused, load() throws and the half-built
// model goes with it, so the caller gets a complete model or none.
std::unique_ptr<Model> loadPetalModel(const std::string& path, const VariableLookup& lookup)
{
    return Loader(path, lookup).load();
}

}  // namespace standin::petal
