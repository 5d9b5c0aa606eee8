/*
 * Turns model elements into the wording that messages use for them. One form names an element by
 * its kind and quoted path or name, adding its owner where the path does not show it; the other
 * counts its place in the owner's list and falls back to the first form for the remaining kinds.
 * Both work upwards through the owner pointers, so an element must already be linked to its owner,
 * and be in the owner's list for its number to be right.
 */
#include "rose/standin/elementNames.h"

#include "basics/codePage.h"
#include "basics/encoding.h"

#include <algorithm>
#include <vector>

namespace standin::detail {

// Always reads the bytes as code page 1252, whereas shownName goes by the model's code page.
std::string inQuotes(const std::string& cp1252)
{
    return "\"" + cp1252ToUtf8(cp1252) + "\"";
}

namespace {

// An element's name in messages: in the characters of the model's code page.
std::string shownName(const Element* e)
{
    // An element not attached to a model has no code page to ask, so windows1252 is assumed.
    return shownInCodePage(e->model ? e->model->codePage : windows1252, e->name);
}

// Names from below the top package (or top component package) down to
// element, joined with "::"; rawName (UTF-8) stands for the element's own name.
std::string pathBelowTop(const Element* element, const std::string* rawName = nullptr)
{
    std::vector<const Element*> chain;
    for (const Element* e = element; e;) {
        const Element* owner = nullptr;
        // The kind selects the cast, so it must match the object's real type. Other kinds leave
        // owner null, which ends the walk with an empty path.
        switch (e->kind) {
        case Kind::Package: owner = static_cast<const Package*>(e)->owner; break;
        case Kind::Class: owner = static_cast<const Class*>(e)->owner; break;
        case Kind::ComponentPackage: owner = static_cast<const ComponentPackage*>(e)->owner; break;
        case Kind::Component: owner = static_cast<const Component*>(e)->owner; break;
        default: break;
        }
        if (!owner)
            break;   // the top itself is not part of the path
        chain.push_back(e);
        e = owner;
    }
    std::string path;
    // The chain runs from the element upwards, so it is joined in reverse: for class C in package
    // P below the top, it holds C, P and gives "P::C".
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.empty())
            path += "::";
        path += (*it == element && rawName) ? *rawName : shownName(*it);
    }
    return path;
}

template <class T>
std::size_t positionIn(const std::vector<T*>& list, const T* item)
{
    // Counts from 1. An item missing from the list gets the size plus one, as std::find then
    // returns end(): 4 in a list of three.
    return static_cast<std::size_t>(std::find(list.begin(), list.end(), item) - list.begin()) + 1;
}

}  // namespace

// rawName replaces the name of e only; the recursive calls for owners leave it out. An attribute
// id of class C in package P becomes: attribute "id" of class "P::C".
std::string describe(const Element* e, const std::string* rawName)
{
    const auto named = [&](const char* kind) { return std::string(kind) + " \"" + pathBelowTop(e, rawName) + "\""; };
    const std::string ownName = rawName ? *rawName : shownName(e);
    switch (e->kind) {
    case Kind::Model: return "the model";
    case Kind::Package:
        if (!static_cast<const Package*>(e)->owner)
            return "the top package \"" + ownName + "\"";
        return named("package");
    case Kind::ComponentPackage:
        if (!static_cast<const ComponentPackage*>(e)->owner)
            return "the top component package \"" + ownName + "\"";
        return named("component package");
    case Kind::Class: return named("class");
    case Kind::Component: return named("component");
    case Kind::Attribute: {
        const auto* a = static_cast<const Attribute*>(e);
        return "attribute \"" + ownName + "\" of " + describe(a->owner);
    }
    case Kind::Relation: {
        const auto* r = static_cast<const Relation*>(e);
        // The number identifies a relation even when it has no name; the quoted name is added only
        // when there is one.
        return "relation " + std::to_string(positionIn(r->owner->relations, r)) +
               (ownName.empty() ? "" : " \"" + ownName + "\"") + " of " + describe(r->owner);
    }
    case Kind::RelationEnd: {
        const auto* end = static_cast<const RelationEnd*>(e);
        return std::string(end == end->relation->ends[0] ? "end 1" : "end 2") + " of " + describe(end->relation);
    }
    case Kind::Inheritance:
    case Kind::Realization: {
        const auto* g = static_cast<const Generalization*>(e);
        // Inheritances and realizations share one type but sit in separate lists, each numbered
        // from 1, so the kind decides which list is searched.
        const auto& list = e->kind == Kind::Inheritance ? g->owner->superclasses : g->owner->realizations;
        return std::string(kindName(e->kind)) + " " + std::to_string(positionIn(list, g)) +
               (ownName.empty() ? "" : " \"" + ownName + "\"") + " of " + describe(g->owner);
    }
    case Kind::ClassDiagram:
    case Kind::ComponentDiagram:
        return std::string(kindName(e->kind)) + " \"" + ownName + "\" of " +
               describe(static_cast<const Diagram*>(e)->owner);
    default: return kindName(e->kind);
    }
}

// Leaves out the element's own name for the kinds counted here, though the owner is still
// described by name: the second class of package P gives: class 2 of package "P".
std::string positional(const Element* e)
{
    const auto nth = [](const char* kind, std::size_t n, const Element* owner) {
        return std::string(kind) + " " + std::to_string(n) + " of " + describe(owner);
    };
    switch (e->kind) {
    case Kind::Package: {
        const auto* p = static_cast<const Package*>(e);
        // The top package is in no owner's list and so has no number; a fixed text stands for it.
        return p->owner ? nth("package", positionIn(p->owner->packages, p), p->owner) : "\"logicalView\"";
    }
    case Kind::ComponentPackage: {
        const auto* p = static_cast<const ComponentPackage*>(e);
        return p->owner ? nth("component package", positionIn(p->owner->packages, p), p->owner) : "\"componentView\"";
    }
    case Kind::Class: {
        const auto* c = static_cast<const Class*>(e);
        return nth("class", positionIn(c->owner->classes, c), c->owner);
    }
    case Kind::Attribute: {
        const auto* a = static_cast<const Attribute*>(e);
        return nth("attribute", positionIn(a->owner->attributes, a), a->owner);
    }
    case Kind::Component: {
        const auto* c = static_cast<const Component*>(e);
        return nth("component", positionIn(c->owner->components, c), c->owner);
    }
    case Kind::ClassDiagram: {
        const auto* d = static_cast<const ClassDiagram*>(e);
        // The diagram holds its owner as a more general type; the cast relies on class diagrams
        // belonging to packages, as the cast below does on component diagrams belonging to
        // component packages.
        const auto* owner = static_cast<const Package*>(d->owner);
        return nth("class diagram", positionIn(owner->diagrams, d), owner);
    }
    case Kind::ComponentDiagram: {
        const auto* d = static_cast<const ComponentDiagram*>(e);
        const auto* owner = static_cast<const ComponentPackage*>(d->owner);
        return nth("component diagram", positionIn(owner->diagrams, d), owner);
    }
    default: return describe(e);
    }
}

std::string kindsText(std::initializer_list<Kind> kinds)
{
    std::string text;
    std::size_t i = 0;
    for (Kind k : kinds) {
        // The last separator is " or ", the earlier ones commas: three kinds read "x, y or z", two
        // read "x or y". An empty list gives an empty text.
        if (i > 0)
            text += i + 1 == kinds.size() ? " or " : ", ";
        text += withArticle(k);
        ++i;
    }
    return text;
}

}  // namespace standin::detail
