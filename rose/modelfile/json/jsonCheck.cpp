// The second pass over the JSON model file: the checks in the model's order
// and the references (jsonCheck.h).
#include "rose/modelfile/json/jsonCheck.h"

#include "rose/standin/elementNames.h"
#include "rose/standin/references.h"
#include "rose/standin/standin.h"

#include "basics/codePage.h"
#include "basics/encoding.h"

#include <algorithm>
#include <unordered_set>

namespace standin::detail::json {

namespace {

using View = References::View;

// Takes over what the first pass parsed and makes the finished model of it, throwing
// ModelFileError at the first fault it meets. Faults and unresolved references arrive in maps
// keyed by object. The packages are walked in a fixed order that raises the faults as their
// objects are reached, and only then are the references resolved. Which error is reported thus
// depends on the model's order, not on where the keys stand in the JSON text.
class Checker : private ParsedModel {
public:
    explicit Checker(ParsedModel&& parsed) : ParsedModel(std::move(parsed)) {}

    // Can be called only once, since it moves the model out. The walk claims the file's quids
    // before any reference is resolved, so a reference may name an element that comes later.
    // Missing quids are given last, when no reference of the file can match one of them any more.
    std::unique_ptr<Model> finish()
    {
        // The parse error, the document's type, its format and its version are looked at first, so
        // a foreign file is refused for what it is and not for some key inside it.
        if (!parseError.empty())
            throw ModelFileError("cannot parse model file " + shown + ": " + utf8Safe(parseError));
        if (!documentIsObject)
            fail("the file does not hold a JSON object");
        if (!formatValid)
            fail("not a model file: \"format\" must be \"vantrel-model\"");
        if (!versionValid)
            fail("unsupported model file: \"version\" must be 1");
        for (Key key : {Key::codePage, Key::modelFilePath, Key::name, Key::stereotype, Key::documentation,
                        Key::properties, Key::logicalView, Key::componentView})
            check(*model, slotOf(key));

        std::vector<Object*> order;   // the objects in the order the model is read
        order.reserve(model->objects.size());
        order.push_back(model->top);
        preorder(model->top, [&](Package& p) { checkPackage(p, order); });
        order.push_back(model->topComponents);
        preorder(model->topComponents, [&](ComponentPackage& p) { checkComponentPackage(p, order); });
        keepInOrder(order);

        resolveReferences();
        references.giveMissingQuids();
        return std::move(model);
    }

private:
    [[noreturn]] void fail(const std::string& what) const
    {
        throw ModelFileError("model file " + shown + ": " + utf8Safe(what));
    }

    // ---- failed checks ----

    void check(const Object& at, int slot) const
    {
        // Without recorded faults the lookup is skipped. Otherwise only a fault of this object
        // under this slot is raised; one under another slot waits for the check that asks for it.
        // The message is built only when it is thrown.
        if (faults.empty())
            return;
        const auto it = faults.find(&at);
        if (it == faults.end())
            return;
        for (const auto& [s, message] : it->second)
            if (s == slot)
                fail(message());
    }
    void check(const Object& at, Key key) const { check(at, slotOf(key)); }


    // ---- the second pass: checks in the model's order ----

    template <class P, class Visit>
    static void preorder(P* top, Visit visit)
    {
        // An explicit stack replaces recursion, so deeply nested packages do not use up the call
        // stack.
        std::vector<P*> pending{top};
        while (!pending.empty()) {
            P* p = pending.back();
            pending.pop_back();
            visit(*p);
            // Pushed last to first, so that the first sub-package is popped next: a top with A and
            // B, where A holds A1, is visited as top, A, A1, B. Testing i before the decrement
            // also covers an empty list.
            for (std::size_t i = p->packages.size(); i-- > 0;)
                pending.push_back(p->packages[i]);
        }
    }

    // The checks that every element has: its JSON type, name, quid,
    // stereotype and properties; the quid is claimed, or given later.
    void checkElement(Element& e, bool withQuid = true)
    {
        check(e, objectSlot);
        check(e, Key::name);
        if (withQuid) {
            check(e, Key::quid);
            // claim returns the element that already has this quid, or null when there is none. An
            // element without a quid is only noted here.
            if (e.quid.empty())
                references.needsQuid(e);
            else if (const Element* other = references.claim(e))
                fail("duplicate quid " + inQuotes(e.quid) + ": " + describe(other) + " and " + describe(&e));
        }
        check(e, Key::stereotype);
        check(e, Key::documentation);
        check(e, Key::properties);
    }

    // The model's list of objects is in the order the model is read: the top
    // package, then for each package its classes (each with its attributes),
    // relations (each with its ends) and class diagrams, then its list of
    // sub-packages, packages depth first; the component packages the same way.
    // The check of a package appends its content to order.

    template <class D>
    void checkDiagrams(const std::vector<D*>& diagrams, std::vector<Object*>& order)
    {
        for (D* d : diagrams) {
            order.push_back(d);
            checkElement(*d);
            // Covers only faults recorded by the first pass; what the items show is looked up in
            // resolveItems.
            check(*d, Key::items);
        }
    }

    void checkGeneralizations(const std::vector<Generalization*>& list, std::vector<Object*>& order)
    {
        for (Generalization* g : list) {
            order.push_back(g);
            checkElement(*g);
            check(*g, Key::endClass);
        }
    }

    void checkPackage(Package& p, std::vector<Object*>& order)
    {
        checkElement(p);
        // A list is checked ahead of its members, so a fault of "classes" as a whole is reported
        // before one inside a class.
        check(p, Key::classes);
        for (Class* c : p.classes) {
            order.push_back(c);
            checkElement(*c);
            check(*c, Key::attributes);
            for (Attribute* a : c->attributes) {
                order.push_back(a);
                checkElement(*a);
                check(*a, Key::type);
                check(*a, Key::initialValue);
            }
            check(*c, Key::superclasses);
            checkGeneralizations(c->superclasses, order);
            check(*c, Key::realizedInterfaces);
            checkGeneralizations(c->realizations, order);
        }
        check(p, Key::relations);
        for (Relation* r : p.relations) {
            order.push_back(r);
            checkElement(*r);
            check(*r, Key::ends);
            for (RelationEnd* end : r->ends) {
                order.push_back(end);
                // The quid of an end is neither checked nor claimed, and a missing one is not
                // noted.
                checkElement(*end, false);
                check(*end, Key::navigable);
                check(*end, Key::multiplicity);
                check(*end, Key::endClass);
            }
        }
        check(p, Key::classDiagrams);
        checkDiagrams(p.diagrams, order);
        check(p, Key::packages);
        // All sub-packages are appended before the content of any of them, because preorder visits
        // them only afterwards. With A (holding A1) and B the list goes on: A, B, content of A,
        // A1, content of A1, content of B.
        order.insert(order.end(), p.packages.begin(), p.packages.end());
    }

    void checkComponentPackage(ComponentPackage& p, std::vector<Object*>& order)
    {
        checkElement(p);
        check(p, Key::components);
        for (Component* c : p.components) {
            order.push_back(c);
            checkElement(*c);
            check(*c, Key::language);
            check(*c, Key::classes);
        }
        check(p, Key::componentDiagrams);
        checkDiagrams(p.diagrams, order);
        check(p, Key::packages);
        order.insert(order.end(), p.packages.begin(), p.packages.end());
    }

    // The model's objects in order; objects of lists that a later key of the
    // same name replaced are dropped.
    void keepInOrder(std::vector<Object*>& order)
    {
        auto& objects = model->objects;
        // The set is built only when there may be objects to drop; otherwise just the order
        // changes.
        if (replaced || order.size() != objects.size()) {
            const std::unordered_set<Object*> kept(order.begin(), order.end());
            for (auto& o : objects)
                if (!kept.count(o.get()))
                    o.reset();
        }
        // From here until the last push nothing owns the objects, so no step in between may throw.
        // The raw pointers in order become the owners' source, and an object listed there twice
        // would be deleted twice.
        for (auto& o : objects)
            (void)o.release();
        objects.clear();   // keeps the capacity: the pushes below do not allocate
        for (Object* o : order)
            objects.emplace_back(o);
    }

    // ---- references ----

    Element* resolve(const Ref& ref, std::initializer_list<Kind> kinds, View view, const Message& where) const
    {
        // Throws instead of returning null, so callers use the result untested. Their static_cast
        // to Class relies on passing Kind::Class as the only kind.
        if (!ref.isString)
            fail(where() + ": a reference must be a string (a quid or a path)");
        std::string cp1252;
        if (!utf8ToCodePage(model->codePage, ref.utf8, cp1252))
            fail(where() + ": reference \"" + ref.utf8 + "\" has no " +
                 (model->codePage == windows1252 ? std::string("Windows-1252")
                                                 : "code page " + std::to_string(model->codePage)) +
                 " form");
        std::string error;
        Element* element = references.resolve(cp1252, ref.utf8, kinds, view, &error);
        if (!element)
            fail(where() + ": " + error);
        return element;
    }

    // The element a class diagram's item shows: a class, package or relation,
    // or by its quid a generalization; a reference to none is refused naming
    // the first three kinds.
    Element* resolveShown(const Ref& ref, const Message& where) const
    {
        std::string cp1252;
        std::string error;
        // This first try is silent: its error is dropped, and a generalization found by anything
        // but its exact quid is passed over. The text then goes to resolve, which repeats the
        // string and code page tests and reports what fails.
        if (ref.isString && utf8ToCodePage(model->codePage, ref.utf8, cp1252))
            if (Element* g = references.resolve(cp1252, ref.utf8, {Kind::Inheritance, Kind::Realization},
                                                View::logical, &error);
                g && g->quid == cp1252)
                return g;
        return resolve(ref, {Kind::Class, Kind::Package, Kind::Relation}, View::logical, where);
    }

    int integer(const Integer& value, int fallback, Key key, const Message& where) const
    {
        // An absent value takes the fallback; one that is present but not an integer is refused,
        // not replaced.
        if (value.state == Integer::absent)
            return fallback;
        if (value.state == Integer::invalid)
            fail(where() + ": " + quoted(key) + " must be an integer");
        return value.value;
    }

    template <class D>
    void resolveItems(const std::vector<D*>& diagrams)
    {
        for (D* d : diagrams) {
            const auto found = diagramItems.find(d);
            if (found == diagramItems.end())
                continue;
            std::size_t index = 0;
            for (PendingItem& pending : found->second) {
                ++index;
                const Message where = [d, index] { return "item " + std::to_string(index) + " of " + describe(d); };
                if (!pending.isObject)
                    fail(where() + ": must be a JSON object");
                if (!pending.hasElement)
                    fail(where() + ": \"element\" is missing");
                Element* element =
                    d->kind == Kind::ComponentDiagram
                        ? resolve(pending.element, {Kind::Component}, View::components, where)
                        : resolveShown(pending.element, where);
                // Compares the resolved element, so naming it once by quid and once by path still
                // counts as twice.
                if (d->itemOf(element))
                    fail(where() + ": " + describe(element) + " is shown twice");
                DiagramItem* item = model->make<DiagramItem>(d, element);
                if (element->kind == Kind::Inheritance || element->kind == Kind::Realization) {
                    // A line between the items of its classes: no place of its own.
                    item->stored = std::move(pending.stored);
                    d->generalizationItems.push_back(item);
                    continue;
                }
                // Counts the placed items only. For a class, a generalization and another class,
                // the second class gets slot 1, although messages call it item 3.
                const int slot = static_cast<int>(d->items.size());
                item->x = integer(pending.x, Diagram::gridX(slot), Key::x, where);
                item->y = integer(pending.y, Diagram::gridY(slot), Key::y, where);
                // The fitted size is asked of the item itself, so the item has to be made before
                // its numbers are read.
                item->width = integer(pending.width, item->fittedWidth(), Key::width, where);
                item->height = integer(pending.height, item->fittedHeight(), Key::height, where);
                item->stored = std::move(pending.stored);
                d->items.push_back(item);
            }
        }
    }

    // The classes of relation ends, then those of components, then the
    // diagram items of the packages and of the component packages.
    void resolveReferences()
    {
        preorder(model->top, [&](Package& p) {
            for (Relation* r : p.relations) {
                for (RelationEnd* end : r->ends) {
                    end->endClass = static_cast<Class*>(resolve(endClasses[end], {Kind::Class}, View::logical,
                                                                [end] { return describe(end) + ", \"class\""; }));
                    // The class gets the way back to its end, in the order of this walk; a
                    // relation from a class to itself adds both ends to the same list.
                    end->endClass->ends.push_back(end);
                }
            }
        });
        endClasses.clear();
        preorder(model->top, [&](Package& p) {
            for (Class* c : p.classes)
                for (const std::vector<Generalization*>* list : {&c->superclasses, &c->realizations})
                    for (Generalization* g : *list)
                        g->supplier = static_cast<Class*>(resolve(suppliers[g], {Kind::Class}, View::logical,
                                                                  [g] { return describe(g) + ", \"class\""; }));
        });
        suppliers.clear();
        preorder(model->topComponents, [&](ComponentPackage& p) {
            for (Component* c : p.components) {
                const auto found = componentClasses.find(c);
                if (found == componentClasses.end())
                    continue;
                for (const Ref& ref : found->second) {
                    Class* cls = static_cast<Class*>(resolve(ref, {Kind::Class}, View::logical,
                                                             [c] { return describe(c) + ", \"classes\""; }));
                    // Tested on the resolved class, so two different texts for one class are found
                    // too.
                    if (std::find(c->classes.begin(), c->classes.end(), cls) != c->classes.end())
                        fail(describe(c) + ": " + describe(cls) + " is listed twice in \"classes\"");
                    c->classes.push_back(cls);
                }
            }
        });
        componentClasses.clear();
        preorder(model->top, [&](Package& p) { resolveItems(p.diagrams); });
        preorder(model->topComponents, [&](ComponentPackage& p) { resolveItems(p.diagrams); });
        diagramItems.clear();
    }

    // Built on the model that the base has already taken over, since bases are initialised before
    // members.
    References references{*model};
};

}  // namespace

std::unique_ptr<Model> checkedModel(ParsedModel parsed)
{
    return Checker(std::move(parsed)).finish();
}

}  // namespace standin::detail::json
