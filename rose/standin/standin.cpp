// The stand-in's Rose object, its outline and comparison of models, and the
// look into objects that the automation members do not offer.
#include "rose/standin/standin.h"

#include "rose/standin/elementNames.h"
#include "rose/standin/modelFileIo.h"
#include "rose/standin/standinObjects.h"

#include "basics/codePage.h"
#include "basics/encoding.h"

#include <algorithm>
#include <sstream>
#include <tuple>
#include <unordered_map>

namespace standin {

using namespace detail;

// Defined here, where Model and Application are complete; the header only declares them, and the
// unique_ptr members need the full types to delete them.
Rose::Rose() = default;
Rose::~Rose() = default;

std::unique_ptr<Rose> Rose::create(const std::string& intendedPath)
{
    // make_unique cannot reach the private constructor, hence the plain new. The unique_ptr frees
    // what is built so far if a later step throws.
    std::unique_ptr<Rose> rose(new Rose);
    rose->data = std::make_unique<Model>();
    Model& m = *rose->data;
    m.top = m.newPackage(nullptr, "Logical View");
    m.newClassDiagram(m.top, "Main");
    m.topComponents = m.newComponentPackage(nullptr, "Component View");
    m.newComponentDiagram(m.topComponents, "Main");
    m.filePath = absolutePath(intendedPath);
    // The Application gets a bare pointer to the Model, so the Model must exist first. app is
    // declared after data and is therefore destroyed before it.
    rose->app = std::make_unique<Application>(&m);
    return rose;
}

std::unique_ptr<Rose> Rose::adopt(std::unique_ptr<Model> model)
{
    std::unique_ptr<Rose> rose(new Rose);
    rose->data = std::move(model);
    // model is empty after the move, so the pointer has to come from rose->data.
    rose->app = std::make_unique<Application>(rose->data.get());
    return rose;
}

DispatchObject* Rose::application() const { return app.get(); }
DispatchObject* Rose::model() const { return data.get(); }

const std::string& Rose::path() const { return data->filePath; }
int Rose::codePage() const { return data->codePage; }
const std::vector<std::string>& Rose::log() const { return app->log; }
void Rose::setLogSink(std::function<void(const std::string&)> sink) { app->sink = std::move(sink); }
std::size_t Rose::liveLists() const { return *data->liveLists; }

// ---- outline ----------------------------------------------------------------------

namespace {

// Writes a model as text in two passes over the same walk: the first numbers the elements, the
// second describes them, so a line can refer to an element that comes later. Quids and addresses
// stay out of the text, which lets sameModel compare two models line by line. out is not cleared,
// so one Outliner serves one run.
class Outliner {
public:
    explicit Outliner(const Model& m) : model(m) {}

    std::string run()
    {
        // numbers.size() is read before the insertion, so numbers start at 1. In a model fresh
        // from create, the top package is #1, its diagram #2, the top component package #3 and its
        // diagram #4.
        visit([this](const Element* e) { numbers.emplace(e, static_cast<int>(numbers.size()) + 1); });
        line("model \"" + utf8(model.name) + "\" stereotype \"" + utf8(model.stereotype) + "\"" +
             (model.codePage == windows1252 ? "" : " code page " + std::to_string(model.codePage)));
        properties(model);
        visit([this](const Element* e) { describe(e); });
        return out.str();
    }

private:
    std::string utf8(const std::string& text) const { return shownInCodePage(model.codePage, text); }

    std::string ref(const Element* e) const
    {
        if (!e)
            return "-";
        const auto it = numbers.find(e);
        // An element the walk did not reach has no number and shows as "?"; the lookup goes by
        // address and does not read the element.
        return it == numbers.end() ? "?" : "#" + std::to_string(it->second);
    }

    void line(const std::string& text) { out << text << '\n'; }

    // The documentation (when there is one, its line breaks as \r and \n)
    // and the tool properties.
    void properties(const Element& e)
    {
        if (!e.documentation.empty()) {
            std::string text;
            // A line break becomes the two characters \r or \n, which keeps the documentation on
            // one line; lines() would otherwise split it and shift the line numbers that sameModel
            // reports.
            for (const char c : utf8(e.documentation))
                text += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
            line("  documentation \"" + text + "\"");
        }
        std::vector<std::tuple<std::string, std::string, std::string>> all;
        for (const ToolProperties& set : e.properties)
            for (const auto& [name, value] : set.values)
                all.emplace_back(set.tool, name, value);
        // Sorted by tool, then name, then value, so the order in which sets and values are stored
        // does not count as a difference.
        std::sort(all.begin(), all.end());
        for (const auto& [tool, name, value] : all)
            line("  property \"" + utf8(tool) + "\" \"" + utf8(name) + "\" = \"" + utf8(value) + "\"");
    }

    std::string head(const Element* e, const char* kind, const Element* owner) const
    {
        return ref(e) + " " + kind + " \"" + utf8(e->name) + "\" in " + ref(owner) + " stereotype \"" +
               utf8(e->stereotype) + "\"";
    }

    // The casts rely on kind naming the real class of the element. A new kind needs a case here
    // and a place in visit, or it is missing from the outline. Attributes and relation ends have
    // no number and are written within their owner's entry.
    void describe(const Element* e)
    {
        switch (e->kind) {
        case Kind::Package:
            line(head(e, "package", static_cast<const Package*>(e)->owner));
            properties(*e);
            break;
        case Kind::ComponentPackage:
            line(head(e, "component package", static_cast<const ComponentPackage*>(e)->owner));
            properties(*e);
            break;
        case Kind::ClassDiagram:
        case Kind::ComponentDiagram: {
            const auto* d = static_cast<const Diagram*>(e);
            std::string shows;
            for (const DiagramItem* item : d->allItems())
                shows += " " + ref(item->element);
            line(head(e, kindName(e->kind), d->owner) + " shows" + shows);
            properties(*e);
            break;
        }
        case Kind::Class: {
            const auto* c = static_cast<const Class*>(e);
            line(head(e, "class", c->owner));
            properties(*e);
            for (const Attribute* a : c->attributes) {
                line("  attribute \"" + utf8(a->name) + "\" type \"" + utf8(a->type) + "\" initial \"" +
                     utf8(a->initialValue) + "\" stereotype \"" + utf8(a->stereotype) + "\"");
                properties(*a);
            }
            break;
        }
        case Kind::Inheritance:
        case Kind::Realization: {
            const auto* g = static_cast<const Generalization*>(e);
            line(head(e, kindName(e->kind), g->owner) + " from " + ref(g->supplier));
            properties(*e);
            break;
        }
        case Kind::Relation: {
            const auto* r = static_cast<const Relation*>(e);
            line(head(e, "relation", r->owner));
            properties(*e);
            // ends[0] is shown as end 1 and ends[1] as end 2, so swapped ends count as a
            // difference. Both must be set, since they are read without a check.
            for (int i = 0; i < 2; ++i) {
                const RelationEnd* end = r->ends[i];
                line("  end " + std::to_string(i + 1) + " \"" + utf8(end->name) + "\" at " + ref(end->endClass) +
                     " navigable " + (end->navigable ? "true" : "false") + " multiplicity \"" +
                     utf8(end->multiplicity) + "\" stereotype \"" + utf8(end->stereotype) + "\"");
                properties(*end);
            }
            break;
        }
        case Kind::Component: {
            const auto* c = static_cast<const Component*>(e);
            // In the order of the model: a Rose model file does not keep the
            // order in which classes were assigned.
            std::vector<int> shown;
            // Classes outside the walk are left out here, while ref would show them as "?".
            for (const Class* cls : c->classes)
                if (const auto it = numbers.find(cls); it != numbers.end())
                    shown.push_back(it->second);
            // Sorted as numbers, before they become text: classes assigned as #10, #9 give "#9
            // #10", where sorting texts would put #10 first.
            std::sort(shown.begin(), shown.end());
            std::string classes;
            for (const int n : shown)
                classes += " #" + std::to_string(n);
            line(head(e, "component", c->owner) + " language \"" + utf8(c->language) + "\" classes" + classes);
            properties(*e);
            break;
        }
        default: break;
        }
    }

    // Every element with a number, in model order: a package, its diagrams,
    // classes and relations, then its sub-packages; then the component view.
    template <class F>
    void visit(F each) const
    {
        // The stack of pending packages stands in for recursion; top must not be null. Both passes
        // of run need the same order from here, or the lines would not come in the order of their
        // numbers.
        std::vector<const Package*> packages{model.top};
        while (!packages.empty()) {
            const Package* p = packages.back();
            packages.pop_back();
            each(p);
            for (const ClassDiagram* d : p->diagrams)
                each(d);
            for (const Class* c : p->classes) {
                each(c);
                // Generalizations follow their class directly, superclasses before realizations,
                // each with a number of its own.
                for (const Generalization* g : c->superclasses)
                    each(g);
                for (const Generalization* g : c->realizations)
                    each(g);
            }
            for (const Relation* r : p->relations)
                each(r);
            // Pushed in reverse so that the first sub-package is popped first: with A (holding A1)
            // and B below top, the order is top, A, A1, B.
            for (auto it = p->packages.rbegin(); it != p->packages.rend(); ++it)
                packages.push_back(*it);
        }
        std::vector<const ComponentPackage*> componentPackages{model.topComponents};
        while (!componentPackages.empty()) {
            const ComponentPackage* p = componentPackages.back();
            componentPackages.pop_back();
            each(p);
            for (const ComponentDiagram* d : p->diagrams)
                each(d);
            for (const Component* c : p->components)
                each(c);
            for (auto it = p->packages.rbegin(); it != p->packages.rend(); ++it)
                componentPackages.push_back(*it);
        }
    }

    const Model& model;
    // Filled by the first pass of run and read by ref. The keys are addresses, so the model must
    // not change during a run.
    std::unordered_map<const Element*, int> numbers;
    std::ostringstream out;
};

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    // getline takes the final line break as an end, so "a\nb\n" gives two lines, not three.
    for (std::string l; std::getline(in, l);)
        result.push_back(l);
    return result;
}

template <class T>
T& standinOfKind(DispatchObject* object, std::initializer_list<Kind> kinds, const char* what)
{
    Object* o = standinObject(object);
    if (!o || std::find(kinds.begin(), kinds.end(), o->kind) == kinds.end())
        throw std::invalid_argument(std::string("not ") + what + " of the Rose stand-in");
    return static_cast<T&>(*o);
}

}  // namespace

std::string outline(const Rose& rose)
{
    return Outliner(*rose.data).run();
}

bool sameModel(const Rose& a, const Rose& b, std::string* difference)
{
    const std::vector<std::string> left = lines(outline(a));
    const std::vector<std::string> right = lines(outline(b));
    const std::size_t common = std::min(left.size(), right.size());
    // The comparison ends at the first difference. As lines carry element numbers, one extra
    // element near the top can change many later lines, so later differences would say little.
    for (std::size_t i = 0; i < common; ++i) {
        if (left[i] != right[i]) {
            if (difference)
                *difference = "line " + std::to_string(i + 1) + ": " + left[i] + " | " + right[i];
            return false;
        }
    }
    if (left.size() == right.size())
        return true;
    if (difference)
        *difference = "line " + std::to_string(common + 1) + ": " +
                      (left.size() > right.size() ? left[common] + " | (nothing)" : "(nothing) | " + right[common]);
    return false;
}

// ---- look into objects ---------------------------------------------------------------

long referenceCount(DispatchObject* object)
{
    Object* o = standinObject(object);
    if (!o)
        throw std::invalid_argument("not an object of the Rose stand-in");
    return o->references;
}

std::string quidOf(DispatchObject* element)
{
    // The kinds listed share the base Element, which holds the quid; a diagram item, for one, is
    // refused.
    return standinOfKind<Element>(element,
                                  {Kind::Package, Kind::Class, Kind::Attribute, Kind::Relation, Kind::Inheritance,
                                   Kind::Realization, Kind::Component, Kind::ComponentPackage, Kind::ClassDiagram,
                                   Kind::ComponentDiagram},
                                  "an element with a quid")
        .quid;
}

std::string componentLanguage(DispatchObject* component)
{
    return standinOfKind<Component>(component, {Kind::Component}, "a component").language;
}

std::string initialValue(DispatchObject* attribute)
{
    return standinOfKind<Attribute>(attribute, {Kind::Attribute}, "an attribute").initialValue;
}

bool diagramFlag(DispatchObject* diagram)
{
    // Diagram is the base of both diagram classes, so one cast serves both kinds.
    return standinOfKind<Diagram>(diagram, {Kind::ClassDiagram, Kind::ComponentDiagram}, "a diagram").flag;
}

ItemGeometry itemGeometry(DispatchObject* item)
{
    const auto& i = standinOfKind<DiagramItem>(item, {Kind::DiagramItem}, "a diagram item");
    // The order must match the members of ItemGeometry, as the braces fill them by position.
    return {i.x, i.y, i.width, i.height};
}

DispatchObject* itemElement(DispatchObject* item)
{
    return standinOfKind<DiagramItem>(item, {Kind::DiagramItem}, "a diagram item").element;
}

DispatchRef newComponentSubPackage(DispatchObject* componentPackage, const std::string& name)
{
    auto& owner = standinOfKind<ComponentPackage>(componentPackage, {Kind::ComponentPackage}, "a component package");
    // The package is made by the owner's own model, so both belong to the same one; the returned
    // reference only counts and does not own it.
    return DispatchRef::share(owner.model->newComponentPackage(&owner, name));
}

}  // namespace standin
