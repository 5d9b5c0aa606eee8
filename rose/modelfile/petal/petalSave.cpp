// The model into its petal trees, in two passes. The first walks the package
// trees: for each package its elements that have an object already are
// brought up to date first, then the package itself, then its new elements
// are appended to its lists (a package's list moves its objects when it
// grows, so the slots of its elements are pointed at them again). The second
// pass brings the diagrams' items up to date, once every element it refers
// to has its object.
#include "rose/modelfile/petal/petalSave.h"
#include "rose/modelfile/petal/petalDocumentation.h"

#include "rose/standin/classesByName.h"
#include "rose/standin/elementNames.h"
#include "rose/standin/modelFileIo.h"
#include "rose/modelfile/petal/petalLoad.h"
#include "rose/modelfile/petal/petalNewObjects.h"
#include "rose/modelfile/petal/petalSaveTargets.h"
#include "rose/modelfile/petal/petalStore.h"
#include "rose/modelfile/petal/petalWriter.h"
#include "rose/standin/standin.h"

#include "basics/ftools.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

namespace standin::petal {

using namespace detail;

namespace {

bool sameProperties(const std::vector<ToolProperties>& a, const std::vector<ToolProperties>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].tool != b[i].tool || a[i].values != b[i].values)
            return false;
    return true;
}

// The index of the first field of the names, or the end.
std::size_t fieldIndex(const Node& object, std::initializer_list<const char*> names)
{
    const std::vector<Field>& fields = object.fields();
    for (std::size_t i = 0; i < fields.size(); ++i)
        for (const char* name : names)
            if (fields[i].name == name)
                return i;
    return fields.size();
}

// The list field of the object, added before the first of the fields
// before (at the end without them) when it is missing.
Node& listField(Node& object, const char* field, const char* listName, std::initializer_list<const char*> before,
                PetalFile& file)
{
    if (Node* list = object.find(field); list && list->isList())
        return *list;
    if (Node* other = object.find(field)) {
        *other = Node::list(listName);
    } else {
        object.insert(fieldIndex(object, before), field, Node::list(listName));
    }
    file.changed = true;
    return *object.find(field);
}

// A list of a file that gets the objects of new elements. A list moves its
// objects when it grows, so the slots that point into it are pointed at them
// again once every new object is there; the new elements get their slots then.
//
//     Growth models(list, file);
//     models.keep(p.classes);                       // every element of the list first
//     auto added = models.add(p.classes, classNode); // then the new ones
//     models.done();
class Growth {
public:
    // list: null when nothing is added to it.
    Growth(Node* list, PetalFile& file) : list_(*(list ? list : &none_)), file_(file) {}

    // The elements of the list that have their objects already.
    template <class T>
    void keep(const std::vector<T*>& elements)
    {
        std::vector<Node>& items = list_.items();
        for (const T* e : elements) {
            NodeSlot* slot = slotOf(e->stored);
            if (slot && !items.empty() && slot->node >= items.data() && slot->node < items.data() + items.size())
                kept_.emplace_back(slot, static_cast<std::size_t>(slot->node - items.data()));
        }
    }

    // Appends the object make gives for each element that has none; the
    // elements it made them for.
    template <class T, class Make>
    std::vector<const T*> add(const std::vector<T*>& elements, Make make)
    {
        std::vector<const T*> made;
        for (const T* e : elements) {
            if (slotOf(e->stored))
                continue;
            list_.append(make(*e));
            added_.emplace_back(&e->stored, list_.items().size() - 1);
            made.push_back(e);
        }
        return made;
    }

    void done()
    {
        for (auto& [slot, index] : kept_)
            slot->node = &list_.items()[index];
        for (auto& [stored, index] : added_)
            *stored = std::make_unique<NodeSlot>(&list_.items()[index], &file_);
        if (!added_.empty())
            file_.changed = true;
    }

private:
    Node none_;
    Node& list_;
    PetalFile& file_;
    std::vector<std::pair<NodeSlot*, std::size_t>> kept_;
    std::vector<std::pair<std::unique_ptr<detail::FormatData>*, std::size_t>> added_;
};

template <class T>
bool anyNew(const std::vector<T*>& elements)
{
    for (const T* e : elements)
        if (!slotOf(e->stored))
            return true;
    return false;
}

// Where the unit is written for a model file at path (absolute): in its own
// file while the model file stays in its folder (the file its name found,
// whatever the case of the name on disk); for a model file in another
// folder, where its name puts it when that is relative to the model file's
// folder, else where it was read from.
std::string unitTarget(const PetalFile& unit, const ModelFiles& files, const std::string& path,
                       const VariableLookup& lookup)
{
    const std::string folder = ftools::splitdir(path);
    if (folder == files.folder)
        return unit.path;
    std::string variable;
    std::string problem;
    const std::string relative = unitPath(unit.fileName, folder, &variable, &problem, lookup);
    if (variable == "$CURDIR" || (variable.empty() && !relative.empty()))
        return absolutePath(relative);
    return unit.path;
}

class Saver {
public:
    Saver(const Model& model, const std::string& path, const VariableLookup& lookup)
        : model_(model), path_(path), lookup_(lookup)
    {
    }

    std::vector<FileContent> run()
    {
        files_ = dynamic_cast<ModelFiles*>(model_.stored.get());
        checkNesting();
        if (!files_)
            startNewModelFile();
        assignComponents();
        checkUnitAlone();

        if (!files_->componentUnitAlone)
            syncPackage(*model_.top);
        if (!files_->logicalUnitAlone)
            syncComponentPackage(*model_.topComponents);
        if (!files_->logicalUnitAlone && !files_->componentUnitAlone)
            syncModelProperties();
        for (const Diagram* d : diagrams_)
            syncItems(*d);

        std::vector<SaveTarget> targets;
        for (const auto& file : files_->files) {
            const std::string target = file->fileName.empty() ? path_ : unitTarget(*file, *files_, path_, lookup_);
            if (file->fileName.empty() || file->changed || target != file->path)
                targets.push_back({target, file.get()});
        }
        checkSaveTargets(targets, path_);
        std::vector<FileContent> out;
        for (const SaveTarget& target : targets)
            out.push_back({target.path, writePetal(target.file->document)});
        return out;
    }

private:
    [[noreturn]] void fail(const std::string& what) const
    {
        throw ModelFileError("cannot save model file " + shownPath(path_) + ": " + what);
    }

    std::string freshQuid()
    {
        for (;;) {
            char text[16];
            std::snprintf(text, sizeof text, "%012llX", nextQuid_++ & 0xFFFFFFFFFFFFULL);
            if (!model_.quidInUse(text) && files_->givenQuids.insert(text).second)
                return text;
        }
    }

    unsigned nextUnnamed() { return files_->nextUnnamed++; }

    unsigned nextTag(PetalFile& file) { return ++file.lastTag; }

    // A model without petal trees: a new model file, whose top packages are
    // the objects of its root_category and root_subsystem.
    void startNewModelFile()
    {
        auto files = std::make_unique<ModelFiles>();
        files->folder = ftools::splitdir(path_);
        auto main = std::make_unique<PetalFile>();
        main->path = path_;
        main->changed = true;
        files_ = files.get();
        files_->files.push_back(std::move(main));
        PetalFile& file = *files_->files.back();
        file.document = newModelDocument(model_, [this] { return freshQuid(); });
        Node& design = file.document.objects[1];
        model_.top->stored = std::make_unique<NodeSlot>(design.find("root_category"), &file);
        model_.topComponents->stored = std::make_unique<NodeSlot>(design.find("root_subsystem"), &file);
        model_.stored = std::move(files);
    }

    // Packages nest in the file two levels of objects and lists each; what
    // the reader would refuse (or the writer need too deep a stack for) is
    // refused before anything is changed.
    void checkNesting() const
    {
        constexpr int maxPackageDepth = 90;
        const auto deepest = [](const auto* top) {
            int depth = 0;
            std::vector<std::pair<decltype(top), int>> pending{{top, 1}};
            while (!pending.empty()) {
                const auto [p, d] = pending.back();
                pending.pop_back();
                depth = std::max(depth, d);
                for (const auto* sub : p->packages)
                    pending.emplace_back(sub, d + 1);
            }
            return depth;
        };
        const int depth = std::max(deepest(model_.top), deepest(model_.topComponents));
        if (depth > maxPackageDepth)
            fail("its packages nest " + std::to_string(depth) + " levels deep; a Rose model file holds at most " +
                 std::to_string(maxPackageDepth));
    }

    // Each class's component; a Rose model file names one per class.
    void assignComponents()
    {
        for (const auto& object : model_.objects) {
            if (object->kind != detail::Kind::Component)
                continue;
            const auto* c = static_cast<const Component*>(object.get());
            for (const Class* cls : c->classes) {
                const auto [it, fresh] = componentOf_.emplace(cls, c);
                if (!fresh && it->second != c)
                    fail(describe(cls) + " is assigned to two components, " + describe(it->second) + " and " +
                         describe(c) + "; a Rose model file holds one component per class");
            }
        }
    }

    void checkUnitAlone() const
    {
        if (files_->logicalUnitAlone) {
            const ComponentPackage& p = *model_.topComponents;
            if (!p.packages.empty() || !p.components.empty() || !p.diagrams.empty())
                fail("the file is a unit of the logical view (.cat), which holds no components");
        }
        if (files_->componentUnitAlone) {
            const Package& p = *model_.top;
            if (!p.packages.empty() || !p.classes.empty() || !p.relations.empty() || !p.diagrams.empty())
                fail("the file is a unit of the component view (.sub), which holds no classes");
        }
    }

    // ---- what every element has ----

    void syncStereotype(const Element& e, Node& node, PetalFile& file)
    {
        if (node.fieldText("stereotype") == e.stereotype)
            return;
        if (node.find("stereotype"))
            node.setString("stereotype", e.stereotype);
        else
            node.insert(std::min(fieldIndex(node, {"documentation", "quid"}) + 1, node.fields().size()), "stereotype",
                        Node::string(e.stereotype));
        file.changed = true;
    }

    // Rose writes the documentation after the quid; a field that is there
    // already keeps its place, also when the documentation is emptied.
    void syncDocumentation(const Element& e, Node& node, PetalFile& file)
    {
        if (documentationOfField(node.fieldText("documentation")) == e.documentation)
            return;
        const std::string text = fieldOfDocumentation(e.documentation);
        if (node.find("documentation"))
            node.set("documentation", Node::string(text));
        else
            node.insert(std::min(fieldIndex(node, {"quid"}) + 1, node.fields().size()), "documentation",
                        Node::string(text));
        file.changed = true;
    }

    void syncProperties(const Element& e, Node& node, PetalFile& file)
    {
        Element read(detail::Kind::Class, nullptr);
        readToolProperties(read, node);
        if (sameProperties(read.properties, e.properties))
            return;
        file.changed = true;
        if (!node.find("attributes") || !node.find("attributes")->isList())
            node.insert(0, "attributes", Node::list("Attribute_Set"));
        Node& list = *node.find("attributes");
        for (const ToolProperties& set : e.properties) {
            for (const auto& [name, value] : set.values) {
                Node* found = nullptr;
                for (Node& a : list.items())
                    if (a.isObject() && a.name() == "Attribute" && a.fieldText("tool") == set.tool &&
                        a.fieldText("name") == name && a.find("value") && isPropertyValue(*a.find("value")))
                        found = &a;
                if (found && found->find("value")->text() == value)
                    continue;
                if (found)
                    found->setString("value", value);
                else
                    list.append(propertyNode(set.tool, name, value));
            }
        }
    }

    void syncBasics(const Element& e, Node& node, PetalFile& file)
    {
        syncStereotype(e, node, file);
        syncDocumentation(e, node, file);
        syncProperties(e, node, file);
    }

    void syncText(Node& node, const char* field, const std::string& value, PetalFile& file)
    {
        if (node.fieldText(field) == value)
            return;
        node.setString(field, value);
        file.changed = true;
    }

    void syncModelProperties()
    {
        Node& design = files_->files.front()->document.objects[1];
        Node* properties = design.find("properties");
        if (model_.properties.empty() && !properties)
            return;
        if (!properties || !properties->isObject()) {
            design.set("properties", Node::object("Properties"));
            properties = design.find("properties");
            files_->files.front()->changed = true;
        }
        syncProperties(model_, *properties, *files_->files.front());
    }

    // ---- the logical view ----

    void syncPackage(const Package& p)
    {
        NodeSlot* slot = slotOf(p.stored);
        for (const Package* sub : p.packages)
            if (slotOf(sub->stored))
                syncPackage(*sub);
        for (const Class* c : p.classes)
            if (slotOf(c->stored))
                syncClass(*c);
        for (const Relation* r : p.relations)
            if (slotOf(r->stored))
                syncRelation(*r);
        for (const ClassDiagram* d : p.diagrams)
            if (slotOf(d->stored))
                syncDiagram(*d);
        Node& node = *slot->node;
        PetalFile& file = *slot->file;
        syncBasics(p, node, file);

        // A list is added only for what is new: a package as read stays as it was.
        const bool newModels = anyNew(p.classes) || anyNew(p.relations) || anyNew(p.packages);
        const bool newDiagrams = anyNew(p.diagrams);
        if (newModels)
            listField(node, "logical_models", "unit_reference_list", {"logical_presentations"}, file);
        if (newDiagrams)
            listField(node, "logical_presentations", "unit_reference_list", {}, file);
        Growth models(newModels ? node.find("logical_models") : nullptr, file);
        Growth presentations(newDiagrams ? node.find("logical_presentations") : nullptr, file);
        models.keep(p.classes);
        models.keep(p.relations);
        models.keep(p.packages);
        presentations.keep(p.diagrams);
        const auto newClasses = models.add(p.classes, classNode);
        const auto newRelations = models.add(p.relations, [this](const Relation& r) {
            return relationNode(r, [this] { return freshQuid(); }, [this] { return nextUnnamed(); });
        });
        const auto newPackages = models.add(p.packages, packageNode);
        const auto addedDiagrams = presentations.add(p.diagrams, diagramNode);
        models.done();
        presentations.done();
        diagrams_.insert(diagrams_.end(), addedDiagrams.begin(), addedDiagrams.end());

        for (const Relation* r : newRelations) {
            Node& roles = *slotOf(r->stored)->node->find("roles");
            for (int i = 0; i < 2; ++i)
                r->ends[i]->stored = std::make_unique<NodeSlot>(&roles.items()[static_cast<std::size_t>(i)], &file);
        }
        for (const Class* c : newClasses)
            syncClass(*c);
        for (const Package* sub : newPackages)
            syncPackage(*sub);
    }

    void syncClass(const Class& c)
    {
        NodeSlot* slot = slotOf(c.stored);
        Node& node = *slot->node;
        PetalFile& file = *slot->file;
        for (const Attribute* a : c.attributes) {
            const NodeSlot* at = slotOf(a->stored);
            if (!at)
                continue;
            syncBasics(*a, *at->node, file);
            syncText(*at->node, "type", a->type, file);
            syncText(*at->node, "initv", a->initialValue, file);
        }
        syncBasics(c, node, file);
        if (const auto it = componentOf_.find(&c); it != componentOf_.end()) {
            const Component& component = *it->second;
            if (slot->component != &component) {
                setModule(node, component);
                slot->component = &component;
                file.changed = true;
            }
        }
        syncGeneralizations(c, node, file);
        if (!anyNew(c.attributes))
            return;
        Growth attributes(&listField(node, "class_attributes", "class_attribute_list", {"module", "language"}, file),
                          file);
        attributes.keep(c.attributes);
        attributes.add(c.attributes, [this, &c](const Attribute& a) {
            return attributeNode(a, classesByName_.find(c.owner, a.type));
        });
        attributes.done();
    }

    // The inheritances and realizations of the class: those read brought up
    // to date, new ones appended to the class's list of their kind, which is
    // added where Rose has it when missing.
    void syncGeneralizations(const Class& c, Node& node, PetalFile& file)
    {
        for (const std::vector<Generalization*>* list : {&c.superclasses, &c.realizations})
            for (const Generalization* g : *list)
                if (const NodeSlot* at = slotOf(g->stored))
                    syncBasics(*g, *at->node, file);
        if (anyNew(c.superclasses)) {
            Growth superclasses(&listField(node, "superclasses", "inheritance_relationship_list",
                                           {"used_nodes", "realized_interfaces", "operations", "class_attributes",
                                            "module", "language"},
                                           file),
                                file);
            superclasses.keep(c.superclasses);
            superclasses.add(c.superclasses, generalizationNode);
            superclasses.done();
        }
        if (anyNew(c.realizations)) {
            Growth realizations(&listField(node, "realized_interfaces", "realize_rel_list",
                                           {"operations", "class_attributes", "module", "language"}, file),
                                file);
            realizations.keep(c.realizations);
            realizations.add(c.realizations, generalizationNode);
            realizations.done();
        }
    }

    void syncRelation(const Relation& r)
    {
        NodeSlot* slot = slotOf(r.stored);
        PetalFile& file = *slot->file;
        syncBasics(r, *slot->node, file);
        for (const RelationEnd* end : r.ends) {
            const NodeSlot* at = slotOf(end->stored);
            if (!at)
                continue;
            Node& role = *at->node;
            syncBasics(*end, role, file);
            if ((role.fieldText("is_navigable") == "TRUE") != end->navigable) {
                role.set("is_navigable", Node::boolean(end->navigable));
                file.changed = true;
            }
            if (role.fieldText("client_cardinality") != end->multiplicity) {
                role.set("client_cardinality", Node::typed("cardinality", end->multiplicity));
                file.changed = true;
            }
        }
    }

    void syncDiagram(const Diagram& d)
    {
        const NodeSlot* slot = slotOf(d.stored);
        syncBasics(d, *slot->node, *slot->file);
        diagrams_.push_back(&d);
    }

    // ---- the component view ----

    void syncComponentPackage(const ComponentPackage& p)
    {
        NodeSlot* slot = slotOf(p.stored);
        for (const ComponentPackage* sub : p.packages)
            if (slotOf(sub->stored))
                syncComponentPackage(*sub);
        for (const Component* c : p.components)
            if (const NodeSlot* at = slotOf(c->stored)) {
                syncBasics(*c, *at->node, *at->file);
                syncText(*at->node, "language", c->language, *at->file);
            }
        for (const ComponentDiagram* d : p.diagrams)
            if (slotOf(d->stored))
                syncDiagram(*d);
        Node& node = *slot->node;
        PetalFile& file = *slot->file;
        syncBasics(p, node, file);

        const bool newModels = anyNew(p.components) || anyNew(p.packages);
        const bool newDiagrams = anyNew(p.diagrams);
        if (newModels)
            listField(node, "physical_models", "unit_reference_list", {"physical_presentations"}, file);
        if (newDiagrams)
            listField(node, "physical_presentations", "unit_reference_list", {}, file);
        Growth models(newModels ? node.find("physical_models") : nullptr, file);
        Growth presentations(newDiagrams ? node.find("physical_presentations") : nullptr, file);
        models.keep(p.components);
        models.keep(p.packages);
        presentations.keep(p.diagrams);
        models.add(p.components, componentNode);
        const auto newPackages = models.add(p.packages, componentPackageNode);
        const auto addedDiagrams = presentations.add(p.diagrams, diagramNode);
        models.done();
        presentations.done();
        diagrams_.insert(diagrams_.end(), addedDiagrams.begin(), addedDiagrams.end());
        for (const ComponentPackage* sub : newPackages)
            syncComponentPackage(*sub);
    }

    // ---- diagram items ----

    static unsigned tagOf(const Node& view)
    {
        const std::string_view tag = view.tag();
        return tag.empty() || tag.size() > 9 ? 0 : static_cast<unsigned>(std::stoul(std::string(tag)));
    }

    void syncItems(const Diagram& d)
    {
        const NodeSlot* slot = slotOf(d.stored);
        PetalFile& file = *slot->file;
        std::unordered_map<const Element*, unsigned> tags;
        for (std::size_t i = 0; i < d.items.size(); ++i) {
            const DiagramItem& item = *d.items[i];
            const NodeSlot* at = slotOf(item.stored);
            if (!at)
                continue;
            tags[item.element] = tagOf(*at->node);
            syncGeometry(item, static_cast<int>(i), *at->node, file);
        }
        if (!anyNew(d.items) && !anyNew(d.generalizationItems))
            return;
        Growth views(&listField(*slot->node, "items", "diagram_item_list", {}, file), file);
        views.keep(d.items);
        views.keep(d.generalizationItems);
        // Tags first: a new view of an association refers to the views of its classes.
        std::unordered_map<const DiagramItem*, unsigned> newTags;
        for (const DiagramItem* item : d.items) {
            if (slotOf(item->stored))
                continue;
            newTags[item] = nextTag(file);
            if (item->element->kind != detail::Kind::Relation)
                tags[item->element] = newTags[item];
        }
        // In the order the items came to the diagram; a generalization is
        // drawn between the views of its two classes, one whose classes have
        // no views here is not written.
        std::vector<DiagramItem*> drawn;
        for (DiagramItem* item : d.allItems()) {
            const auto* g = dynamic_cast<const Generalization*>(item->element);
            if (!g || slotOf(item->stored) || (tags[g->owner] != 0 && tags[g->supplier] != 0))
                drawn.push_back(item);
        }
        views.add(drawn, [&](const DiagramItem& item) {
            if (const auto* g = dynamic_cast<const Generalization*>(item.element))
                return generalizationView(item, nextTag(file), tags[g->owner], tags[g->supplier]);
            const unsigned tag = newTags[&item];
            if (item.element->kind != detail::Kind::Relation)
                return elementView(item, tag);
            const auto* r = static_cast<const Relation*>(item.element);
            const unsigned roleTags[2] = {nextTag(file), nextTag(file)};
            unsigned endTags[2] = {0, 0};
            for (int i = 0; i < 2; ++i)
                if (const auto it = tags.find(r->ends[i]->endClass); it != tags.end())
                    endTags[i] = it->second;
            return relationView(item, *slotOf(r->stored)->node, tag, roleTags, endTags);
        });
        views.done();
    }

    void syncGeometry(const DiagramItem& item, int slotIndex, Node& view, PetalFile& file)
    {
        const Geometry fallback{Diagram::gridX(slotIndex), Diagram::gridY(slotIndex), item.fittedWidth(),
                                item.fittedHeight()};
        const Geometry read = geometryOf(view, fallback);
        const Geometry now{item.x, item.y, item.width, item.height};
        if (read == now)
            return;
        const int dx = (now.x + now.width / 2) - (read.x + read.width / 2);
        const int dy = (now.y + now.height / 2) - (read.y + read.height / 2);
        view.set("location", locationOf(item));
        if (read.width != now.width || view.find("width"))
            view.set("width", Node::integer(now.width));
        if (read.height != now.height || view.find("height"))
            view.set("height", Node::integer(now.height));
        // The label moves with its item.
        if (Node* label = view.find("label"); label && label->isObject() && (dx != 0 || dy != 0))
            if (Node* at = label->find("location"); at && at->kind() == petal::Kind::Point && at->items().size() == 2) {
                int lx = 0;
                int ly = 0;
                if (integerOf(&at->items()[0], &lx) && integerOf(&at->items()[1], &ly))
                    label->set("location", Node::point(lx + dx, ly + dy));
            }
        file.changed = true;
    }

    const Model& model_;
    // For the attributes' types: findClass for each walks the whole model.
    ClassesByName classesByName_{model_};
    const std::string path_;
    const VariableLookup lookup_;
    ModelFiles* files_ = nullptr;
    unsigned long long nextQuid_ = 0x3E5B00000001ULL;
    std::unordered_map<const Class*, const Component*> componentOf_;
    std::vector<const Diagram*> diagrams_;
};

}  // namespace

std::vector<FileContent> petalFilesToWrite(const Model& model, const std::string& path, const VariableLookup& lookup)
{
    return Saver(model, path, lookup).run();
}

void markSaved(const Model& model, const std::string& path)
{
    auto* files = dynamic_cast<ModelFiles*>(model.stored.get());
    if (!files)
        return;
    for (const auto& file : files->files) {
        file->path = file->fileName.empty() ? path : unitTarget(*file, *files, path, environmentVariable);
        file->changed = false;
    }
    files->folder = ftools::splitdir(path);
}

}  // namespace standin::petal
