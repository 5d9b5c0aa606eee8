// The JSON model file: loading it into the stand-in's objects and writing them
// back. Texts are UTF-8 in the file and Windows-1252 in the model.
//
// Packages nest without limit, so neither direction recurses over packages:
// the loader and the writer keep their own stack. The file is written by a
// small streaming writer of our own (nlohmann's dump recurses once per level);
// values of unknown keys are kept as compact JSON text, written back verbatim.
#include "rose/standin/modelFile.h"

#include "rose/standin/standin.h"

#include "basics/encoding.h"
#include "basics/fileSystem.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string_view>
#include <unordered_map>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace standin::detail {

namespace {

// std::map objects: an ordered_map copies its entries (and so whole subtrees,
// recursively) when it grows while parsing, which a deep file does not survive.
using Json = nlohmann::json;

// ---- texts for messages ---------------------------------------------------------

// s with every byte that is not part of valid UTF-8 replaced by "?".
std::string utf8Safe(std::string_view s)
{
    std::string out;
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        bool ok = length > 0 && i + length <= s.size();
        for (std::size_t k = 1; ok && k < length; ++k)
            ok = (static_cast<unsigned char>(s[i + k]) >> 6) == 2;
        if (ok && length > 1) {
            // no overlong forms, surrogates or values above U+10FFFF
            const auto c1 = static_cast<unsigned char>(s[i + 1]);
            ok = !(length == 2 && b < 0xC2) && !(length == 3 && b == 0xE0 && c1 < 0xA0) &&
                 !(length == 3 && b == 0xED && c1 >= 0xA0) && !(length == 4 && b == 0xF0 && c1 < 0x90) &&
                 !(length == 4 && (b > 0xF4 || (b == 0xF4 && c1 >= 0x90)));
        }
        if (!ok) {
            out += '?';
            ++i;
            continue;
        }
        out.append(s.substr(i, length));
        i += length;
    }
    return out;
}

std::string inQuotes(const std::string& cp1252)
{
    return "\"" + cp1252ToUtf8(cp1252) + "\"";
}

// Names from below the top package (or top component package) down to
// element, joined with "::"; rawName (UTF-8) stands for the element's own name.
std::string pathBelowTop(const Element* element, const std::string* rawName = nullptr)
{
    std::vector<const Element*> chain;
    for (const Element* e = element; e;) {
        const Element* owner = nullptr;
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
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.empty())
            path += "::";
        path += (*it == element && rawName) ? *rawName : cp1252ToUtf8((*it)->name);
    }
    return path;
}

template <class T>
std::size_t positionIn(const std::vector<T*>& list, const T* item)
{
    return static_cast<std::size_t>(std::find(list.begin(), list.end(), item) - list.begin()) + 1;
}

// The element for a message, e.g. class "Demo::Plan::Punkt" (UTF-8).
std::string describe(const Element* e, const std::string* rawName = nullptr)
{
    const auto named = [&](const char* kind) { return std::string(kind) + " \"" + pathBelowTop(e, rawName) + "\""; };
    const std::string ownName = rawName ? *rawName : cp1252ToUtf8(e->name);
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
        return "relation " + std::to_string(positionIn(r->owner->relations, r)) +
               (ownName.empty() ? "" : " \"" + ownName + "\"") + " of " + describe(r->owner);
    }
    case Kind::RelationEnd: {
        const auto* end = static_cast<const RelationEnd*>(e);
        return std::string(end == end->relation->ends[0] ? "end 1" : "end 2") + " of " + describe(end->relation);
    }
    case Kind::ClassDiagram:
    case Kind::ComponentDiagram:
        return std::string(kindName(e->kind)) + " \"" + ownName + "\" of " +
               describe(static_cast<const Diagram*>(e)->owner);
    default: return kindName(e->kind);
    }
}

// The element by its place, for an element whose name is not known:
// class 2 of package "Demo".
std::string positional(const Element* e)
{
    const auto nth = [](const char* kind, std::size_t n, const Element* owner) {
        return std::string(kind) + " " + std::to_string(n) + " of " + describe(owner);
    };
    switch (e->kind) {
    case Kind::Package: {
        const auto* p = static_cast<const Package*>(e);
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

// ---- compact JSON text of a value, without recursion --------------------------------

std::string compactJson(const Json& value)
{
    std::string out;
    struct Frame {
        const Json* container;
        Json::const_iterator next;
    };
    std::vector<Frame> stack;
    const Json* current = &value;
    for (;;) {
        if (current) {
            if (current->is_structured() && !current->empty()) {
                out += current->is_object() ? '{' : '[';
                stack.push_back({current, current->begin()});
            } else {
                out += current->dump();   // a scalar, or an empty object or array
            }
            current = nullptr;
        }
        if (stack.empty())
            return out;
        Frame& top = stack.back();
        if (top.next == top.container->end()) {
            out += top.container->is_object() ? '}' : ']';
            stack.pop_back();
            continue;
        }
        if (top.next != top.container->begin())
            out += ',';
        if (top.container->is_object())
            out += Json(top.next.key()).dump() + ':';
        current = &*top.next;
        ++top.next;
    }
}

// ---- loading ------------------------------------------------------------------------

using Where = std::function<std::string()>;

class Loader {
public:
    explicit Loader(std::string shownPath) : shown(std::move(shownPath)) {}

    std::unique_ptr<Model> load(const Json& document)
    {
        model = std::make_unique<Model>();
        const Where root = [] { return std::string("the model"); };
        if (!document.is_object())
            fail("the file does not hold a JSON object");
        const Json* format = member(document, "format");
        if (!format || !format->is_string() || format->get_ref<const std::string&>() != "vantrel-model")
            fail("not a model file: \"format\" must be \"vantrel-model\"");
        const Json* version = member(document, "version");
        if (!version || !version->is_number_integer() || version->get<long long>() != 1)
            fail("unsupported model file: \"version\" must be 1");

        if (const Json* path = member(document, "modelFilePath")) {
            model->givenFilePath = text(*path, "modelFilePath", root);
            model->hasGivenFilePath = true;
        }
        model->name = optionalText(document, "name", root);
        model->stereotype = optionalText(document, "stereotype", root);
        readProperties(*model, document);
        model->unknown = unknownKeys(document, {"format", "version", "modelFilePath", "name", "stereotype",
                                                "properties", "logicalView", "componentView"});

        const Json& logical = required(document, "logicalView", root);
        const Json& components = required(document, "componentView", root);
        readLogicalView(logical);
        readComponentView(components);
        resolveReferences();
        for (Element* e : withoutQuid)
            e->quid = model->freshQuid();
        return std::move(model);
    }

private:
    [[noreturn]] void fail(const std::string& what) const
    {
        throw ModelFileError("model file " + shown + ": " + utf8Safe(what));
    }

    static const Json* member(const Json& object, const char* key)
    {
        const auto it = object.find(key);
        return it == object.end() ? nullptr : &*it;
    }

    const Json& required(const Json& object, const char* key, const Where& where) const
    {
        const Json* value = member(object, key);
        if (!value)
            fail(where() + ": \"" + key + "\" is missing");
        return *value;
    }

    void expectObject(const Json& value, const Where& where) const
    {
        if (!value.is_object())
            fail(where() + ": must be a JSON object");
    }

    // The list under key, or null when it is left out.
    const Json* list(const Json& object, const char* key, const Where& where) const
    {
        const Json* value = member(object, key);
        if (value && !value->is_array())
            fail(where() + ": \"" + key + "\" must be an array");
        return value;
    }

    std::string convert(const std::string& utf8, const std::string& what, const Where& where) const
    {
        std::string cp1252;
        if (!utf8ToCp1252(utf8, cp1252))
            fail(where() + ": " + what + " \"" + utf8 + "\" has no Windows-1252 form");
        return cp1252;
    }

    std::string text(const Json& value, const char* key, const Where& where) const
    {
        if (!value.is_string())
            fail(where() + ": \"" + key + "\" must be a string");
        return convert(value.get_ref<const std::string&>(), std::string("\"") + key + "\"", where);
    }

    std::string optionalText(const Json& object, const char* key, const Where& where) const
    {
        const Json* value = member(object, key);
        return value ? text(*value, key, where) : std::string();
    }

    bool flag(const Json& object, const char* key, const Where& where) const
    {
        const Json& value = required(object, key, where);
        if (!value.is_boolean())
            fail(where() + ": \"" + key + "\" must be true or false");
        return value.get<bool>();
    }

    // An integer of int range under key, or fallback when it is left out.
    int integer(const Json& object, const char* key, int fallback, const Where& where) const
    {
        const Json* value = member(object, key);
        if (!value)
            return fallback;
        if (value->is_number_unsigned() && value->get<unsigned long long>() <= static_cast<unsigned long long>(INT_MAX))
            return static_cast<int>(value->get<unsigned long long>());
        if (value->is_number_integer() && !value->is_number_unsigned() && value->get<long long>() >= INT_MIN &&
            value->get<long long>() <= INT_MAX)
            return static_cast<int>(value->get<long long>());
        fail(where() + ": \"" + key + "\" must be an integer");
    }

    static UnknownKeys unknownKeys(const Json& object, std::initializer_list<std::string_view> known)
    {
        UnknownKeys unknown;
        for (auto it = object.begin(); it != object.end(); ++it)
            if (std::find(known.begin(), known.end(), std::string_view(it.key())) == known.end())
                unknown.emplace_back(it.key(), compactJson(it.value()));
        return unknown;
    }

    void readProperties(Element& e, const Json& object)
    {
        const Where where = [&e] { return describe(&e); };
        const Json* properties = member(object, "properties");
        if (!properties)
            return;
        if (!properties->is_object())
            fail(where() + ": \"properties\" must be an object of tools");
        for (auto tool = properties->begin(); tool != properties->end(); ++tool) {
            if (!tool->is_object())
                fail(where() + ": the properties of tool \"" + tool.key() + "\" must be an object");
            const std::string toolName = convert(tool.key(), "tool name", where);
            for (auto p = tool->begin(); p != tool->end(); ++p) {
                const std::string what = "property \"" + tool.key() + "\"/\"" + p.key() + "\"";
                if (!p->is_string())
                    fail(where() + ": " + what + " must be a string");
                e.setProperty(toolName, convert(p.key(), "property name", where),
                              convert(p->get_ref<const std::string&>(), what, where));
            }
        }
    }

    // name, quid, stereotype and properties, which every element but the
    // model and relation ends has the same way.
    void readElement(Element& e, const Json& object, bool nameRequired)
    {
        const Json* name = member(object, "name");
        if (!name && nameRequired)
            fail(positional(&e) + ": \"name\" is missing");
        if (name) {
            if (!name->is_string())
                fail(positional(&e) + ": \"name\" must be a string");
            const std::string& raw = name->get_ref<const std::string&>();
            if (!utf8ToCp1252(raw, e.name))
                fail(describe(&e, &raw) + ": the name has no Windows-1252 form");
        }
        const Where where = [&e] { return describe(&e); };
        if (e.kind != Kind::RelationEnd)
            readQuid(e, object, where);
        e.stereotype = optionalText(object, "stereotype", where);
        readProperties(e, object);
    }

    void readQuid(Element& e, const Json& object, const Where& where)
    {
        const Json* quid = member(object, "quid");
        if (!quid) {
            withoutQuid.push_back(&e);
            return;
        }
        e.quid = text(*quid, "quid", where);
        if (e.quid.empty())
            fail(where() + ": \"quid\" is empty");
        const auto [it, fresh] = byQuid.emplace(e.quid, &e);
        if (!fresh)
            fail("duplicate quid " + inQuotes(e.quid) + ": " + describe(it->second) + " and " + where());
        model->claimQuid(e.quid);
    }

    void readLogicalView(const Json& top)
    {
        struct Task {
            const Json* json;
            Package* package;
        };
        model->top = model->make<Package>();
        std::vector<Task> pending{{&top, model->top}};
        while (!pending.empty()) {
            const Task task = pending.back();
            pending.pop_back();
            Package& p = *task.package;
            const Json& json = *task.json;
            const Where where = [&p] { return describe(&p); };
            if (!json.is_object())
                fail(positional(&p) + ": must be a JSON object");
            readElement(p, json, true);
            p.unknown = unknownKeys(json, {"name", "quid", "stereotype", "properties", "packages", "classes",
                                           "relations", "classDiagrams"});
            if (const Json* classes = list(json, "classes", where))
                for (const Json& c : *classes)
                    readClass(p, c);
            if (const Json* relations = list(json, "relations", where))
                for (const Json& r : *relations)
                    readRelation(p, r);
            if (const Json* diagrams = list(json, "classDiagrams", where)) {
                for (const Json& d : *diagrams) {
                    ClassDiagram* diagram = model->make<ClassDiagram>();
                    diagram->owner = &p;
                    p.diagrams.push_back(diagram);
                    readDiagram(*diagram, d);
                }
            }
            if (const Json* packages = list(json, "packages", where)) {
                for (std::size_t i = 0; i < packages->size(); ++i) {
                    Package* sub = model->make<Package>();
                    sub->owner = &p;
                    p.packages.push_back(sub);
                }
                // depth first, in order: the first sub-package is taken next
                for (std::size_t i = packages->size(); i-- > 0;)
                    pending.push_back({&(*packages)[i], p.packages[i]});
            }
        }
    }

    void readClass(Package& p, const Json& json)
    {
        Class* c = model->make<Class>();
        c->owner = &p;
        p.classes.push_back(c);
        if (!json.is_object())
            fail(positional(c) + ": must be a JSON object");
        readElement(*c, json, true);
        c->unknown = unknownKeys(json, {"name", "quid", "stereotype", "properties", "attributes"});
        const Where where = [c] { return describe(c); };
        if (const Json* attributes = list(json, "attributes", where)) {
            for (const Json& a : *attributes) {
                Attribute* attribute = model->make<Attribute>();
                attribute->owner = c;
                c->attributes.push_back(attribute);
                if (!a.is_object())
                    fail(positional(attribute) + ": must be a JSON object");
                readElement(*attribute, a, true);
                const Where at = [attribute] { return describe(attribute); };
                attribute->type = text(required(a, "type", at), "type", at);
                attribute->initialValue = optionalText(a, "initialValue", at);
                attribute->unknown = unknownKeys(a, {"name", "quid", "type", "initialValue", "stereotype", "properties"});
            }
        }
    }

    void readRelation(Package& p, const Json& json)
    {
        Relation* r = model->make<Relation>();
        r->owner = &p;
        p.relations.push_back(r);
        const Where where = [r] { return describe(r); };
        expectObject(json, where);
        readElement(*r, json, false);
        r->unknown = unknownKeys(json, {"name", "quid", "stereotype", "properties", "ends"});
        const Json* ends = list(json, "ends", where);
        if (!ends || ends->size() != 2)
            fail(where() + ": \"ends\" must hold exactly two ends");
        for (int i = 0; i < 2; ++i) {
            RelationEnd* end = r->ends[i] = model->make<RelationEnd>(r);
            const Json& e = (*ends)[static_cast<std::size_t>(i)];
            const Where at = [end] { return describe(end); };
            expectObject(e, at);
            readElement(*end, e, false);
            end->navigable = flag(e, "navigable", at);
            end->multiplicity = text(required(e, "multiplicity", at), "multiplicity", at);
            endReferences.push_back({end, &required(e, "class", at)});
            end->unknown = unknownKeys(e, {"name", "class", "navigable", "multiplicity", "stereotype", "properties"});
        }
    }

    void readDiagram(Diagram& d, const Json& json)
    {
        const Where where = [&d] { return describe(&d); };
        if (!json.is_object())
            fail(positional(&d) + ": must be a JSON object");
        readElement(d, json, true);
        d.unknown = unknownKeys(json, {"name", "quid", "stereotype", "properties", "items"});
        if (const Json* items = list(json, "items", where))
            for (std::size_t i = 0; i < items->size(); ++i)
                itemReferences.push_back({&d, &(*items)[i], i + 1});
    }

    void readComponentView(const Json& top)
    {
        struct Task {
            const Json* json;
            ComponentPackage* package;
        };
        model->topComponents = model->make<ComponentPackage>();
        std::vector<Task> pending{{&top, model->topComponents}};
        while (!pending.empty()) {
            const Task task = pending.back();
            pending.pop_back();
            ComponentPackage& p = *task.package;
            const Json& json = *task.json;
            const Where where = [&p] { return describe(&p); };
            if (!json.is_object())
                fail(positional(&p) + ": must be a JSON object");
            readElement(p, json, true);
            p.unknown = unknownKeys(json, {"name", "quid", "stereotype", "properties", "packages", "components",
                                           "componentDiagrams"});
            if (const Json* components = list(json, "components", where))
                for (const Json& c : *components)
                    readComponent(p, c);
            if (const Json* diagrams = list(json, "componentDiagrams", where)) {
                for (const Json& d : *diagrams) {
                    ComponentDiagram* diagram = model->make<ComponentDiagram>();
                    diagram->owner = &p;
                    p.diagrams.push_back(diagram);
                    readDiagram(*diagram, d);
                }
            }
            if (const Json* packages = list(json, "packages", where)) {
                for (std::size_t i = 0; i < packages->size(); ++i) {
                    ComponentPackage* sub = model->make<ComponentPackage>();
                    sub->owner = &p;
                    p.packages.push_back(sub);
                }
                for (std::size_t i = packages->size(); i-- > 0;)
                    pending.push_back({&(*packages)[i], p.packages[i]});
            }
        }
    }

    void readComponent(ComponentPackage& p, const Json& json)
    {
        Component* c = model->make<Component>();
        c->owner = &p;
        p.components.push_back(c);
        if (!json.is_object())
            fail(positional(c) + ": must be a JSON object");
        readElement(*c, json, true);
        const Where where = [c] { return describe(c); };
        c->language = optionalText(json, "language", where);
        c->unknown = unknownKeys(json, {"name", "quid", "stereotype", "language", "properties", "classes"});
        if (const Json* classes = list(json, "classes", where))
            for (const Json& ref : *classes)
                classReferences.push_back({c, &ref});
    }

    // ---- references ----

    static std::string kindsText(std::initializer_list<Kind> kinds)
    {
        std::string text;
        std::size_t i = 0;
        for (Kind k : kinds) {
            if (i > 0)
                text += i + 1 == kinds.size() ? " or " : ", ";
            text += withArticle(k);
            ++i;
        }
        return text;
    }

    Element* resolve(const Json& ref, std::initializer_list<Kind> kinds, bool componentView, const Where& where) const
    {
        if (!ref.is_string())
            fail(where() + ": a reference must be a string (a quid or a path)");
        const std::string& shownRef = ref.get_ref<const std::string&>();
        const std::string r = convert(shownRef, "reference", where);
        const auto wanted = [&](const Element* e) { return std::find(kinds.begin(), kinds.end(), e->kind) != kinds.end(); };
        if (const auto it = byQuid.find(r); it != byQuid.end()) {
            if (!wanted(it->second))
                fail(where() + ": reference \"" + shownRef + "\" is " + describe(it->second) + ", not " +
                     kindsText(kinds));
            return it->second;
        }
        std::vector<std::string> names;
        for (std::size_t start = 0;;) {
            const std::size_t sep = r.find("::", start);
            names.push_back(r.substr(start, sep == std::string::npos ? std::string::npos : sep - start));
            if (sep == std::string::npos)
                break;
            start = sep + 2;
        }
        std::vector<Element*> found;
        if (!componentView) {
            std::vector<Package*> level{model->top};
            for (std::size_t i = 0; i + 1 < names.size(); ++i) {
                std::vector<Package*> next;
                for (Package* p : level)
                    for (Package* sub : p->packages)
                        if (sub->name == names[i])
                            next.push_back(sub);
                level = std::move(next);
            }
            for (Package* p : level) {
                for (Package* sub : p->packages)
                    if (sub->name == names.back() && wanted(sub))
                        found.push_back(sub);
                for (Class* c : p->classes)
                    if (c->name == names.back() && wanted(c))
                        found.push_back(c);
                for (Relation* rel : p->relations)
                    if (!rel->name.empty() && rel->name == names.back() && wanted(rel))
                        found.push_back(rel);
            }
        } else {
            std::vector<ComponentPackage*> level{model->topComponents};
            for (std::size_t i = 0; i + 1 < names.size(); ++i) {
                std::vector<ComponentPackage*> next;
                for (ComponentPackage* p : level)
                    for (ComponentPackage* sub : p->packages)
                        if (sub->name == names[i])
                            next.push_back(sub);
                level = std::move(next);
            }
            for (ComponentPackage* p : level) {
                for (ComponentPackage* sub : p->packages)
                    if (sub->name == names.back() && wanted(sub))
                        found.push_back(sub);
                for (Component* c : p->components)
                    if (c->name == names.back() && wanted(c))
                        found.push_back(c);
            }
        }
        if (found.empty())
            fail(where() + ": unresolved reference \"" + shownRef + "\" (no quid and no path of " + kindsText(kinds) +
                 ")");
        if (found.size() > 1)
            fail(where() + ": ambiguous reference \"" + shownRef + "\" (" + std::to_string(found.size()) +
                 " elements have that path; use the quid)");
        return found.front();
    }

    void resolveReferences()
    {
        for (const EndReference& e : endReferences) {
            RelationEnd* end = e.end;
            end->endClass = static_cast<Class*>(
                resolve(*e.ref, {Kind::Class}, false, [end] { return describe(end) + ", \"class\""; }));
            end->endClass->ends.push_back(end);
        }
        for (const ClassReference& r : classReferences) {
            Component* c = r.component;
            Class* cls = static_cast<Class*>(
                resolve(*r.ref, {Kind::Class}, false, [c] { return describe(c) + ", \"classes\""; }));
            if (std::find(c->classes.begin(), c->classes.end(), cls) != c->classes.end())
                fail(describe(c) + ": " + describe(cls) + " is listed twice in \"classes\"");
            c->classes.push_back(cls);
        }
        for (const ItemReference& r : itemReferences) {
            Diagram* d = r.diagram;
            const std::size_t index = r.index;
            const Where where = [d, index] { return "item " + std::to_string(index) + " of " + describe(d); };
            const Json& json = *r.json;
            expectObject(json, where);
            const bool components = d->kind == Kind::ComponentDiagram;
            Element* element =
                components ? resolve(required(json, "element", where), {Kind::Component}, true, where)
                           : resolve(required(json, "element", where), {Kind::Class, Kind::Package, Kind::Relation},
                                     false, where);
            if (d->itemOf(element))
                fail(where() + ": " + describe(element) + " is shown twice");
            DiagramItem* item = model->make<DiagramItem>(d, element);
            const int slot = static_cast<int>(d->items.size());
            item->x = integer(json, "x", 40 + (slot % 4) * 200, where);
            item->y = integer(json, "y", 40 + (slot / 4) * 150, where);
            item->width = integer(json, "width", item->fittedWidth(), where);
            item->height = integer(json, "height", item->fittedHeight(), where);
            item->unknown = unknownKeys(json, {"element", "x", "y", "width", "height"});
            d->items.push_back(item);
        }
    }

    struct EndReference {
        RelationEnd* end;
        const Json* ref;
    };
    struct ClassReference {
        Component* component;
        const Json* ref;
    };
    struct ItemReference {
        Diagram* diagram;
        const Json* json;
        std::size_t index;
    };

    std::string shown;
    std::unique_ptr<Model> model;
    std::unordered_map<std::string, Element*> byQuid;
    std::vector<Element*> withoutQuid;
    std::vector<EndReference> endReferences;
    std::vector<ClassReference> classReferences;
    std::vector<ItemReference> itemReferences;
};

// ---- writing ----------------------------------------------------------------------------

// Streaming JSON text: one value or key per line, two blanks per level (the
// indentation stops growing at a depth that no hand-made model reaches).
class Writer {
public:
    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }
    void key(std::string_view utf8)
    {
        separate();
        out += quote(utf8);
        out += ": ";
        afterKey = true;
    }
    void text(const std::string& cp1252) { value(quote(cp1252ToUtf8(cp1252))); }
    void boolean(bool b) { value(b ? "true" : "false"); }
    void integer(long long n) { value(std::to_string(n)); }
    void raw(std::string_view json) { value(json); }

    std::string out;

private:
    // A JSON string, escaped as nlohmann's dump escapes it.
    static std::string quote(std::string_view utf8)
    {
        static const char hex[] = "0123456789abcdef";
        std::string q;
        q.reserve(utf8.size() + 2);
        q += '"';
        for (char c : utf8) {
            unsigned char u = static_cast<unsigned char>(c);
            switch (c) {
            case '"': q += "\\\""; break;
            case '\\': q += "\\\\"; break;
            case '\b': q += "\\b"; break;
            case '\f': q += "\\f"; break;
            case '\n': q += "\\n"; break;
            case '\r': q += "\\r"; break;
            case '\t': q += "\\t"; break;
            default:
                if (u < 0x20) {
                    q += "\\u00";
                    q += hex[u >> 4];
                    q += hex[u & 0xF];
                } else {
                    q += c;
                }
            }
        }
        q += '"';
        return q;
    }
    void separate()
    {
        if (afterKey) {
            afterKey = false;
            return;
        }
        if (levels.empty())
            return;
        if (levels.back())
            out += ',';
        levels.back() = true;
        newline();
    }
    void value(std::string_view v)
    {
        separate();
        out += v;
    }
    void open(char c)
    {
        separate();
        out += c;
        levels.push_back(false);
    }
    void close(char c)
    {
        const bool hadItems = levels.back();
        levels.pop_back();
        if (hadItems)
            newline();
        out += c;
    }
    void newline()
    {
        out += '\n';
        out.append(std::min<std::size_t>(levels.size(), 40) * 2, ' ');
    }

    std::vector<bool> levels;   // per open container: has it items yet
    bool afterKey = false;
};

void writeUnknown(Writer& w, const UnknownKeys& unknown)
{
    for (const auto& [key, json] : unknown) {
        w.key(key);
        w.raw(json);
    }
}

void writeProperties(Writer& w, const Element& e)
{
    bool any = false;
    for (const ToolProperties& set : e.properties)
        any = any || !set.values.empty();
    if (!any)
        return;
    w.key("properties");
    w.beginObject();
    for (const ToolProperties& set : e.properties) {
        if (set.values.empty())
            continue;
        w.key(cp1252ToUtf8(set.tool));
        w.beginObject();
        for (const auto& [name, value] : set.values) {
            w.key(cp1252ToUtf8(name));
            w.text(value);
        }
        w.endObject();
    }
    w.endObject();
}

// name (always or when not empty), quid, stereotype, properties.
void writeElement(Writer& w, const Element& e, bool nameAlways)
{
    if (nameAlways || !e.name.empty()) {
        w.key("name");
        w.text(e.name);
    }
    if (!e.quid.empty()) {
        w.key("quid");
        w.text(e.quid);
    }
    if (!e.stereotype.empty()) {
        w.key("stereotype");
        w.text(e.stereotype);
    }
    writeProperties(w, e);
}

void writeDiagram(Writer& w, const Diagram& d)
{
    w.beginObject();
    writeElement(w, d, true);
    if (!d.items.empty()) {
        w.key("items");
        w.beginArray();
        for (const DiagramItem* item : d.items) {
            w.beginObject();
            w.key("element");
            w.text(item->element->quid);
            w.key("x");
            w.integer(item->x);
            w.key("y");
            w.integer(item->y);
            w.key("width");
            w.integer(item->width);
            w.key("height");
            w.integer(item->height);
            writeUnknown(w, item->unknown);
            w.endObject();
        }
        w.endArray();
    }
    writeUnknown(w, d.unknown);
    w.endObject();
}

template <class T, class F>
void writeList(Writer& w, const char* key, const std::vector<T*>& items, F writeItem)
{
    if (items.empty())
        return;
    w.key(key);
    w.beginArray();
    for (const T* item : items)
        writeItem(*item);
    w.endArray();
}

void writeClass(Writer& w, const Class& c)
{
    w.beginObject();
    writeElement(w, c, true);
    writeList(w, "attributes", c.attributes, [&w](const Attribute& a) {
        w.beginObject();
        w.key("name");
        w.text(a.name);
        w.key("quid");
        w.text(a.quid);
        w.key("type");
        w.text(a.type);
        if (!a.initialValue.empty()) {
            w.key("initialValue");
            w.text(a.initialValue);
        }
        if (!a.stereotype.empty()) {
            w.key("stereotype");
            w.text(a.stereotype);
        }
        writeProperties(w, a);
        writeUnknown(w, a.unknown);
        w.endObject();
    });
    writeUnknown(w, c.unknown);
    w.endObject();
}

void writeRelation(Writer& w, const Relation& r)
{
    w.beginObject();
    writeElement(w, r, false);
    w.key("ends");
    w.beginArray();
    for (const RelationEnd* end : r.ends) {
        w.beginObject();
        if (!end->name.empty()) {
            w.key("name");
            w.text(end->name);
        }
        w.key("class");
        w.text(end->endClass->quid);
        w.key("navigable");
        w.boolean(end->navigable);
        w.key("multiplicity");
        w.text(end->multiplicity);
        if (!end->stereotype.empty()) {
            w.key("stereotype");
            w.text(end->stereotype);
        }
        writeProperties(w, *end);
        writeUnknown(w, end->unknown);
        w.endObject();
    }
    w.endArray();
    writeUnknown(w, r.unknown);
    w.endObject();
}

// A package tree without recursion: the sub-packages come first in a
// package's object, so a package is opened on the way down and finished with
// its classes, relations and diagrams on the way up.
template <class P, class Finish>
void writePackageTree(Writer& w, const P* top, Finish finish)
{
    struct Frame {
        const P* package;
        std::size_t next;
    };
    const auto begin = [&w](const P* p) {
        w.beginObject();
        writeElement(w, *p, true);
        if (!p->packages.empty()) {
            w.key("packages");
            w.beginArray();
        }
    };
    std::vector<Frame> stack;
    begin(top);
    stack.push_back({top, 0});
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next < f.package->packages.size()) {
            const P* sub = f.package->packages[f.next++];
            begin(sub);
            stack.push_back({sub, 0});
            continue;
        }
        const P* p = f.package;
        stack.pop_back();
        if (!p->packages.empty())
            w.endArray();
        finish(*p);
        writeUnknown(w, p->unknown);
        w.endObject();
    }
}

std::string modelText(const Model& m)
{
    Writer w;
    w.beginObject();
    w.key("format");
    w.raw("\"vantrel-model\"");
    w.key("version");
    w.integer(1);
    if (m.hasGivenFilePath) {
        w.key("modelFilePath");
        w.text(m.givenFilePath);
    }
    if (!m.name.empty()) {
        w.key("name");
        w.text(m.name);
    }
    if (!m.stereotype.empty()) {
        w.key("stereotype");
        w.text(m.stereotype);
    }
    writeProperties(w, m);
    w.key("logicalView");
    writePackageTree(w, m.top, [&w](const Package& p) {
        writeList(w, "classes", p.classes, [&w](const Class& c) { writeClass(w, c); });
        writeList(w, "relations", p.relations, [&w](const Relation& r) { writeRelation(w, r); });
        writeList(w, "classDiagrams", p.diagrams, [&w](const Diagram& d) { writeDiagram(w, d); });
    });
    w.key("componentView");
    writePackageTree(w, m.topComponents, [&w](const ComponentPackage& p) {
        writeList(w, "components", p.components, [&w](const Component& c) {
            w.beginObject();
            writeElement(w, c, true);
            if (!c.language.empty()) {
                w.key("language");
                w.text(c.language);
            }
            writeList(w, "classes", c.classes, [&w](const Class& cls) { w.text(cls.quid); });
            writeUnknown(w, c.unknown);
            w.endObject();
        });
        writeList(w, "componentDiagrams", p.diagrams, [&w](const Diagram& d) { writeDiagram(w, d); });
    });
    writeUnknown(w, m.unknown);
    w.endObject();
    w.out += '\n';
    return std::move(w.out);
}

// ---- reading and replacing the file ---------------------------------------------------------

// The system's text for error, for a message (UTF-8).
std::string systemError(const SystemError& error)
{
    std::string text = error.text;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
#ifdef _WIN32
    text = cp1252ToUtf8(text);
#else
    text = utf8Safe(text);
#endif
    return text.empty() ? "error " + std::to_string(error.code) : text;
}

std::string readWholeFile(const std::string& path)
{
    const std::string native = nativePath(path);
    std::FILE* file = std::fopen(native.c_str(), "rb");
    if (!file)
        throw ModelFileError("cannot read model file " + shownPath(path) + ": " + systemError(lastSystemError()));
    std::string content;
    char buffer[65536];
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, file);
        content.append(buffer, n);
        if (n < sizeof buffer)
            break;
    }
    const bool failed = std::ferror(file) != 0;
    const SystemError error = failed ? lastSystemError() : SystemError{};
    std::fclose(file);
    if (failed)
        throw ModelFileError("cannot read model file " + shownPath(path) + ": " + systemError(error));
    return content;
}

// Writes content to the file at path through a temporary file beside it.
// Returns "" or the reason of the failure (the temporary file is then gone).
std::string replaceFile(const std::string& path, const std::string& content)
{
    namespace fs = std::filesystem;
    FileSystem& files = fileSystem();
    const fs::path target(path);
    const fs::path directory = target.parent_path();
    const std::string baseName = target.filename().string();
    static unsigned serial = 0;
#ifdef _WIN32
    const long long pid = _getpid();
#else
    const long long pid = getpid();
#endif
    std::string temporary;
    FileSystem::File file = FileSystem::noFile;
    SystemError openError;
    for (int attempt = 0; attempt < 100 && file == FileSystem::noFile; ++attempt) {
        const std::string name = "." + baseName + ".tmp-" + std::to_string(pid) + "-" + std::to_string(++serial);
        temporary = directory.empty() ? name : (directory / name).string();
        file = files.openForWriting(temporary, FileSystem::Creation::exclusive);
        if (file == FileSystem::noFile) {
            openError = lastSystemError();
            if (!openError.alreadyExists())
                break;
        }
    }
    if (file == FileSystem::noFile)
        return "cannot create a temporary file beside it: " + systemError(openError);

    const auto abandon = [&](std::string reason) {
        if (file != FileSystem::noFile)
            files.close(file);
        files.remove(temporary);
        return reason;
    };

    if (!files.write(file, content.data(), content.size()))
        return abandon("cannot write: " + systemError(lastSystemError()));
    if (!files.sync(file))
        return abandon("cannot flush: " + systemError(lastSystemError()));
    const FileSystem::File closing = file;
    file = FileSystem::noFile;
    if (!files.close(closing))
        return abandon("cannot close the temporary file: " + systemError(lastSystemError()));
    if (!files.replace(temporary, path))
        return abandon("cannot replace it: " + systemError(lastSystemError()));
    return {};
}

}  // namespace

std::string shownPath(const std::string& path)
{
    return "\"" + cp1252ToUtf8(path) + "\"";
}

std::string absolutePath(const std::string& path)
{
    if (path.empty())
        return {};
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path absolute = fs::absolute(fs::path(nativePath(path)), error);
    if (error)
        return path;
    const std::string native = absolute.lexically_normal().string();
#ifdef _WIN32
    return native;
#else
    std::string cp1252;
    return utf8ToCp1252(native, cp1252) ? cp1252 : native;
#endif
}

std::unique_ptr<Model> loadModelFile(const std::string& path)
{
    const std::string content = readWholeFile(path);
    Json document;
    try {
        document = Json::parse(content);
    } catch (const Json::exception& e) {
        throw ModelFileError("cannot parse model file " + shownPath(path) + ": " + utf8Safe(e.what()));
    }
    return Loader(shownPath(path)).load(document);
}

void saveModelFile(const Model& model, const std::string& path)
{
    const std::string reason = replaceFile(path, modelText(model));
    if (!reason.empty())
        throw ModelFileError("cannot save model file " + shownPath(path) + ": " + reason);
}

}  // namespace standin::detail
