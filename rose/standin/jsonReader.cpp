// The JSON model file into the stand-in's objects. Texts are UTF-8 in the
// file and Windows-1252 in the model.
//
// Packages nest without limit, so the reader keeps its own stack instead of
// recursing over packages. References (relation ends, the classes of
// components, diagram items) are resolved once the whole tree is there.
#include "rose/standin/jsonReader.h"

#include "rose/standin/elementNames.h"
#include "rose/standin/jsonKeys.h"
#include "rose/standin/references.h"
#include "rose/standin/standin.h"

#include "basics/encoding.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
#include <functional>

namespace standin::detail::json {

namespace {

// std::map objects: an ordered_map copies its entries (and so whole subtrees,
// recursively) when it grows while parsing, which a deep file does not survive.
using Json = nlohmann::json;

// ---- compact JSON text of a value, without recursion --------------------------------

std::string compactJson(const Json& value)
{
    // Holds the parents of the value being written on a heap stack instead of the call stack, so
    // nesting depth costs memory and not recursion.
    std::string out;
    // A container that is open in the output, with the entry that is to be written next.
    struct Frame {
        const Json* container;
        Json::const_iterator next;
    };
    std::vector<Frame> stack;
    const Json* current = &value;
    // A pass writes the current value, if there is one, and then takes one step in the innermost
    // open container. For {"a":[1,2]} the passes write {"a": then [ then 1, then 2] and then the
    // closing brace; one more pass finds the stack empty and returns.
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
        // The key is wrapped in a Json string so that dump quotes and escapes it as JSON needs.
        if (top.container->is_object())
            out += Json(top.next.key()).dump() + ':';
        current = &*top.next;
        // Moved on before the child is opened: the parent must stand at its next entry when the
        // child is done, and the push_back of the next pass may move the frames and end the life
        // of top.
        ++top.next;
    }
}

using Where = std::function<std::string()>;
using View = References::View;

// Reads one document into one model in two phases. The trees are read first, and references met on
// the way are only noted as pointers into the document; then they are resolved and linked. The
// document must therefore stay alive and unchanged until read returns. A reader serves for a
// single read, because read gives its model away.
class Reader {
public:
    explicit Reader(std::string shownPath) : shown(std::move(shownPath)) {}

    // Checks the header, reads the logical tree and the component tree, then links the references
    // and fills in the missing quids. A failure leaves by ModelFileError, and the half-built model
    // goes with the reader.
    std::unique_ptr<Model> read(const Json& document)
    {
        // A Where is a function and not a text, so the description is built only when a message
        // needs it, and with the name the element has by then.
        const Where root = [] { return std::string("the model"); };
        if (!document.is_object())
            fail("the file does not hold a JSON object");
        const Json* format = member(document, Key::format);
        if (!format || !format->is_string() || format->get_ref<const std::string&>() != "vantrel-model")
            fail("not a model file: \"format\" must be \"vantrel-model\"");
        const Json* version = member(document, Key::version);
        // The number must be an integer in the file: 2 is refused, and so are 1.0, which the
        // parser holds as a float, and "1".
        if (!version || !version->is_number_integer() || version->get<long long>() != 1)
            fail("unsupported model file: \"version\" must be 1");

        // The flag keeps a path given as "" apart from a path left out, which the text alone could
        // not do.
        if (const Json* path = member(document, Key::modelFilePath)) {
            model->givenFilePath = text(*path, Key::modelFilePath, root);
            model->hasGivenFilePath = true;
        }
        model->name = optionalText(document, Key::name, root);
        model->stereotype = optionalText(document, Key::stereotype, root);
        readProperties(*model, document);
        model->stored = unknownKeys(document, modelKeys);

        // Both views are looked up before either is read, so a missing component view is reported
        // ahead of errors inside the logical tree.
        const Json& logical = required(document, Key::logicalView, root);
        const Json& componentView = required(document, Key::componentView, root);
        model->top = model->make<Package>();
        readPackageTree(logical, model->top, packageKeys, [this](Package& p, const Json& json, const Where& where) {
            if (const Json* classes = list(json, Key::classes, where))
                for (const Json& c : *classes)
                    readClass(p, c);
            if (const Json* relations = list(json, Key::relations, where))
                for (const Json& r : *relations)
                    readRelation(p, r);
            readDiagrams<ClassDiagram>(p, json, Key::classDiagrams, where);
        });
        model->topComponents = model->make<ComponentPackage>();
        readPackageTree(componentView, model->topComponents, componentPackageKeys,
                        [this](ComponentPackage& p, const Json& json, const Where& where) {
                            if (const Json* components = list(json, Key::components, where))
                                for (const Json& c : *components)
                                    readComponent(p, c);
                            readDiagrams<ComponentDiagram>(p, json, Key::componentDiagrams, where);
                        });
        // Must follow both trees: a relation end may name a class that comes later in the file,
        // and components refer to classes of the logical view.
        resolveReferences();
        // Runs when the quids given in the file have all been claimed by readQuid.
        references.giveMissingQuids();
        return std::move(model);
    }

private:
    // The checks of this class refuse a file through here, which gives their messages the same
    // start. Being noreturn, it lets integer end in a call of it without a return value.
    [[noreturn]] void fail(const std::string& what) const
    {
        throw ModelFileError("model file " + shown + ": " + utf8Safe(what));
    }

    // Null means that the key is left out. A key with the JSON value null gives a pointer to that
    // value, so it meets the type checks of the callers and is refused there, not taken as left
    // out.
    static const Json* member(const Json& object, Key key)
    {
        const auto it = object.find(json::text(key));
        return it == object.end() ? nullptr : &*it;
    }

    static std::string quoted(Key key) { return std::string("\"") + json::text(key) + "\""; }

    // The result refers into the document, so its address may be kept for the second phase, as
    // readRelation does.
    const Json& required(const Json& object, Key key, const Where& where) const
    {
        const Json* value = member(object, key);
        if (!value)
            fail(where() + ": " + quoted(key) + " is missing");
        return *value;
    }

    void expectObject(const Json& value, const Where& where) const
    {
        if (!value.is_object())
            fail(where() + ": must be a JSON object");
    }

    // The list under key, or null when it is left out.
    const Json* list(const Json& object, Key key, const Where& where) const
    {
        // An empty array passes and gives callers nothing to loop over; a JSON null is refused
        // like other values that are not arrays.
        const Json* value = member(object, key);
        if (value && !value->is_array())
            fail(where() + ": " + quoted(key) + " must be an array");
        return value;
    }

    // A character without a Windows-1252 form ends the reading instead of being replaced. The
    // message quotes the UTF-8 text as the file has it.
    std::string convert(const std::string& utf8, const std::string& what, const Where& where) const
    {
        std::string cp1252;
        if (!utf8ToCp1252(utf8, cp1252))
            fail(where() + ": " + what + " \"" + utf8 + "\" has no Windows-1252 form");
        return cp1252;
    }

    std::string text(const Json& value, Key key, const Where& where) const
    {
        if (!value.is_string())
            fail(where() + ": " + quoted(key) + " must be a string");
        return convert(value.get_ref<const std::string&>(), quoted(key), where);
    }

    // A key left out and an empty text give the same result. Where the two must differ, as for the
    // model's file path and for quids, the caller asks member itself.
    std::string optionalText(const Json& object, Key key, const Where& where) const
    {
        const Json* value = member(object, key);
        return value ? text(*value, key, where) : std::string();
    }

    // There is no fallback: a flag left out is an error, not false.
    bool flag(const Json& object, Key key, const Where& where) const
    {
        const Json& value = required(object, key, where);
        if (!value.is_boolean())
            fail(where() + ": " + quoted(key) + " must be true or false");
        return value.get<bool>();
    }

    // An integer of int range under key, or fallback when it is left out.
    int integer(const Json& object, Key key, int fallback, const Where& where) const
    {
        const Json* value = member(object, key);
        if (!value)
            return fallback;
        // The parser holds numbers without a minus sign as unsigned. They are compared as
        // unsigned, so that a value above the range of long long cannot wrap to a negative one and
        // pass.
        if (value->is_number_unsigned() && value->get<unsigned long long>() <= static_cast<unsigned long long>(INT_MAX))
            return static_cast<int>(value->get<unsigned long long>());
        // This branch is for negative numbers. is_number_integer is true for unsigned values too,
        // so those must be ruled out here, or a large one would wrap in get<long long>.
        if (value->is_number_integer() && !value->is_number_unsigned() && value->get<long long>() >= INT_MIN &&
            value->get<long long>() <= INT_MAX)
            return static_cast<int>(value->get<long long>());
        // Reached by strings and floats such as 2.0, and also by integers outside the range of int
        // such as 3000000000.
        fail(where() + ": " + quoted(key) + " must be an integer");
    }

    // The keys of object that are not among known, with their values; null
    // when there are none.
    static std::unique_ptr<FormatData> unknownKeys(const Json& object, Keys known)
    {
        // Made at the first unknown key, so an object with known keys alone yields null. The
        // entries follow the order of the std::map, sorted by key, not the order in the file.
        std::unique_ptr<UnknownKeys> unknown;
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (isKnown(known, it.key()))
                continue;
            if (!unknown)
                unknown = std::make_unique<UnknownKeys>();
            // Keys and values stay UTF-8 and are kept as text, so they do not depend on the
            // document, which is gone once readModel returns.
            unknown->entries.emplace_back(it.key(), compactJson(it.value()));
        }
        return unknown;
    }

    // Properties are objects in two levels, tool and then property, with strings as values:
    // {"T":{"p":"1"}} sets property p of tool T to "1". Numbers and booleans are refused, not
    // turned into text.
    void readProperties(Element& e, const Json& object)
    {
        const Where where = [&e] { return describe(&e); };
        const Json* properties = member(object, Key::properties);
        if (!properties)
            return;
        if (!properties->is_object())
            fail(where() + ": \"properties\" must be an object of tools");
        for (auto tool = properties->begin(); tool != properties->end(); ++tool) {
            if (!tool->is_object())
                fail(where() + ": the properties of tool \"" + tool.key() + "\" must be an object");
            const std::string toolName = convert(tool.key(), "tool name", where);
            for (auto p = tool->begin(); p != tool->end(); ++p) {
                // Built from the keys as the file has them, because messages are UTF-8, while
                // setProperty gets the converted texts.
                const std::string what = "property \"" + tool.key() + "\"/\"" + p.key() + "\"";
                if (!p->is_string())
                    fail(where() + ": " + what + " must be a string");
                e.setProperty(toolName, convert(p.key(), "property name", where),
                              convert(p->get_ref<const std::string&>(), what, where));
            }
        }
    }

    // name, quid, stereotype and properties, which every element but the
    // model and relation ends has the same way; and the unknown keys.
    void readElement(Element& e, const Json& object, bool nameRequired, Keys keys)
    {
        // The name comes first because describe uses it in the messages of the later steps. Until
        // it is set, messages go by the element's place.
        const Json* name = member(object, Key::name);
        if (!name && nameRequired)
            fail(positional(&e) + ": \"name\" is missing");
        if (name) {
            if (!name->is_string())
                fail(positional(&e) + ": \"name\" must be a string");
            const std::string& raw = name->get_ref<const std::string&>();
            // The raw name is handed to describe, since e.name cannot be relied on after a failed
            // conversion.
            if (!utf8ToCp1252(raw, e.name))
                fail(describe(&e, &raw) + ": the name has no Windows-1252 form");
        }
        const Where where = [&e] { return describe(&e); };
        if (e.kind != Kind::RelationEnd)
            readQuid(e, object, where);
        e.stereotype = optionalText(object, Key::stereotype, where);
        readProperties(e, object);
        // keys must list what the callers read after this returns as well, such as "attributes" of
        // a class; a key missing there would be stored as unknown besides being read.
        e.stored = unknownKeys(object, keys);
    }

    // A quid left out is noted, to be given at the end of read, while an empty one is an error and
    // does not count as left out.
    void readQuid(Element& e, const Json& object, const Where& where)
    {
        const Json* quid = member(object, Key::quid);
        if (!quid) {
            references.needsQuid(e);
            return;
        }
        e.quid = text(*quid, Key::quid, where);
        if (e.quid.empty())
            fail(where() + ": \"quid\" is empty");
        // claim gets just the element, so e.quid must be set before the call. It returns the
        // element that holds the same quid already, or null.
        if (const Element* other = references.claim(e))
            fail("duplicate quid " + inQuotes(e.quid) + ": " + describe(other) + " and " + where());
    }

    // A package tree, depth first in order: each package's own content
    // (readContent) and then its sub-packages.
    template <class P, class ReadContent>
    void readPackageTree(const Json& top, P* topPackage, Keys keys, ReadContent readContent)
    {
        // A package that is made and linked to its owner, but whose JSON has not been read yet.
        struct Task {
            const Json* json;
            P* package;
        };
        // Works as a stack. With sub-packages A and B of the top and A1 inside A, it holds top,
        // then B A, then B A1, then B, so the packages are read in the order top, A, A1, B.
        std::vector<Task> pending{{&top, topPackage}};
        while (!pending.empty()) {
            // Copied and not referred to, because the entry is popped at once and the sub-packages
            // pushed below may move the vector.
            const Task task = pending.back();
            pending.pop_back();
            P& p = *task.package;
            const Json& json = *task.json;
            const Where where = [&p] { return describe(&p); };
            if (!json.is_object())
                fail(positional(&p) + ": must be a JSON object");
            readElement(p, json, true, keys);
            readContent(p, json, where);
            if (const Json* packages = list(json, Key::packages, where)) {
                for (std::size_t i = 0; i < packages->size(); ++i) {
                    P* sub = model->make<P>();
                    sub->owner = &p;
                    // The sub-packages are linked here before their own JSON is read, so a message
                    // can tell their place. The list was empty before, so p.packages[i] belongs to
                    // entry i of the array, which the next loop relies on.
                    p.packages.push_back(sub);
                }
                // the first sub-package is taken next
                for (std::size_t i = packages->size(); i-- > 0;)
                    pending.push_back({&(*packages)[i], p.packages[i]});
            }
        }
    }

    // A new element at the end of its owner's list, with what every named
    // element has (readElement).
    template <class T, class Owner>
    T* readNamed(Owner& owner, std::vector<T*>& list, const Json& json, Keys keys)
    {
        // The element gets its owner and its place in the list before anything is checked, since
        // positional and describe need them for the messages.
        T* e = model->make<T>();
        e->owner = &owner;
        list.push_back(e);
        if (!json.is_object())
            fail(positional(e) + ": must be a JSON object");
        readElement(*e, json, true, keys);
        return e;
    }

    // Diagrams are made at once, but their items are just noted, as they may show elements that
    // are read later. Items are noted in file order, and resolveReferences keeps that order. The
    // index starts at 1 for the messages.
    template <class D, class P>
    void readDiagrams(P& p, const Json& json, Key key, const Where& where)
    {
        const Json* diagrams = list(json, key, where);
        if (!diagrams)
            return;
        for (const Json& d : *diagrams) {
            D* diagram = readNamed<D>(p, p.diagrams, d, diagramKeys);
            if (const Json* items = list(d, Key::items, [diagram] { return describe(diagram); }))
                for (std::size_t i = 0; i < items->size(); ++i)
                    itemReferences.push_back({diagram, &(*items)[i], i + 1});
        }
    }

    // A class is complete after this but for its relation ends, which resolveReferences adds.
    void readClass(Package& p, const Json& json)
    {
        Class* c = readNamed(p, p.classes, json, classKeys);
        const Where where = [c] { return describe(c); };
        if (const Json* attributes = list(json, Key::attributes, where)) {
            for (const Json& a : *attributes) {
                Attribute* attribute = readNamed(*c, c->attributes, a, attributeKeys);
                const Where at = [attribute] { return describe(attribute); };
                // The type is a plain text and is not resolved to a class. It must be given,
                // though it may be empty; an initial value may be left out.
                attribute->type = text(required(a, Key::type, at), Key::type, at);
                attribute->initialValue = optionalText(a, Key::initialValue, at);
            }
        }
    }

    // Relations may lack a name, so readNamed, which demands one, is not used. Messages can still
    // name the relation by its place, as it is in its owner's list before the first check.
    void readRelation(Package& p, const Json& json)
    {
        Relation* r = model->make<Relation>();
        r->owner = &p;
        p.relations.push_back(r);
        const Where where = [r] { return describe(r); };
        expectObject(json, where);
        readElement(*r, json, false, relationKeys);
        const Json* ends = list(json, Key::ends, where);
        // A missing list, a single end and three ends are refused alike; the loop below relies on
        // there being two.
        if (!ends || ends->size() != 2)
            fail(where() + ": \"ends\" must hold exactly two ends");
        for (int i = 0; i < 2; ++i) {
            // Stored in the relation before it is read, so that describe can tell which end it is.
            RelationEnd* end = r->ends[i] = model->make<RelationEnd>(r);
            const Json& e = (*ends)[static_cast<std::size_t>(i)];
            const Where at = [end] { return describe(end); };
            expectObject(e, at);
            readElement(*end, e, false, endKeys);
            end->navigable = flag(e, Key::navigable, at);
            end->multiplicity = text(required(e, Key::multiplicity, at), Key::multiplicity, at);
            // Noted for later, since the class may not have been read yet. A missing "class" key
            // is still reported here, in the first phase.
            endReferences.push_back({end, &required(e, Key::endClass, at)});
        }
    }

    // The classes are noted by address only; whether they are strings and name a class is checked
    // in resolve.
    void readComponent(ComponentPackage& p, const Json& json)
    {
        Component* c = readNamed(p, p.components, json, componentKeys);
        const Where where = [c] { return describe(c); };
        c->language = optionalText(json, Key::language, where);
        if (const Json* classes = list(json, Key::classes, where))
            for (const Json& ref : *classes)
                classReferences.push_back({c, &ref});
    }

    // ---- references ----

    Element* resolve(const Json& ref, std::initializer_list<Kind> kinds, View view, const Where& where) const
    {
        // The type of a reference is checked here and not when it is noted, so such an error shows
        // up after the errors in the trees.
        if (!ref.is_string())
            fail(where() + ": a reference must be a string (a quid or a path)");
        const std::string& shownRef = ref.get_ref<const std::string&>();
        std::string error;
        // The lookup gets the Windows-1252 text, as the model holds it, and the UTF-8 text of the
        // file for its messages. A null result comes with the reason in error.
        Element* element = references.resolve(convert(shownRef, "reference", where), shownRef, kinds, view, &error);
        if (!element)
            fail(where() + ": " + error);
        return element;
    }

    // Turns the noted references into links in the order they were read. The two trees must be
    // complete.
    void resolveReferences()
    {
        for (const EndReference& e : endReferences) {
            RelationEnd* end = e.end;
            // The cast relies on resolve returning an element of the kinds asked for, here Class
            // alone.
            end->endClass = static_cast<Class*>(
                resolve(*e.ref, {Kind::Class}, View::logical, [end] { return describe(end) + ", \"class\""; }));
            // Links the class back to the end. If both ends of a relation name the same class, it
            // gets both of them.
            end->endClass->ends.push_back(end);
        }
        for (const ClassReference& r : classReferences) {
            Component* c = r.component;
            Class* cls = static_cast<Class*>(
                resolve(*r.ref, {Kind::Class}, View::logical, [c] { return describe(c) + ", \"classes\""; }));
            // Compares the elements found and not the texts, since a quid and a path can name the
            // same class.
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
            const Json& ref = required(json, Key::element, where);
            // A component diagram shows components, looked up in the component view; a class
            // diagram takes classes, packages and relations of the logical view.
            Element* element = d->kind == Kind::ComponentDiagram
                                   ? resolve(ref, {Kind::Component}, View::components, where)
                                   : resolve(ref, {Kind::Class, Kind::Package, Kind::Relation}, View::logical, where);
            // As with the classes of a component, the element found counts, however the reference
            // is written. The new item is not in the diagram yet, so this looks at earlier items.
            if (d->itemOf(element))
                fail(where() + ": " + describe(element) + " is shown twice");
            DiagramItem* item = model->make<DiagramItem>(d, element);
            // The number of items placed before this one: the first gets grid slot 0, the third
            // slot 2. Items with a position of their own take up a slot too.
            const int slot = static_cast<int>(d->items.size());
            // The four values fall back one by one, so an item may give its position and leave its
            // size to be fitted to the element.
            item->x = integer(json, Key::x, Diagram::gridX(slot), where);
            item->y = integer(json, Key::y, Diagram::gridY(slot), where);
            item->width = integer(json, Key::width, item->fittedWidth(), where);
            item->height = integer(json, Key::height, item->fittedHeight(), where);
            item->stored = unknownKeys(json, itemKeys);
            d->items.push_back(item);
        }
    }

    // ref points into the document handed to read, as do the pointers in the two structs below.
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
        // The place in the diagram's "items" counted from 1, for messages.
        std::size_t index;
    };

    std::string shown;
    // Must stay above references, which is built from *model; members are initialised in the order
    // of their declaration.
    std::unique_ptr<Model> model = std::make_unique<Model>();
    References references{*model};
    std::vector<EndReference> endReferences;
    std::vector<ClassReference> classReferences;
    std::vector<ItemReference> itemReferences;
};

}  // namespace

// Turns the parser's own exceptions into ModelFileError, so callers have one type to catch for a
// bad file, be it broken JSON or a wrong model.
std::unique_ptr<Model> readModel(const std::string& text, const std::string& shownPath)
{
    Json document;
    try {
        document = Json::parse(text);
    } catch (const Json::exception& e) {
        // The parser's message can quote bytes of the file that are not valid UTF-8, hence
        // utf8Safe.
        throw ModelFileError("cannot parse model file " + shownPath + ": " + utf8Safe(e.what()));
    }
    // document outlives the call, as the reader's noted pointers need.
    return Reader(shownPath).read(document);
}

}  // namespace standin::detail::json
