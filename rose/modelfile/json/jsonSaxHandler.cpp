// The first pass over the JSON model file: the SAX handler (jsonSaxHandler.h).
#include "rose/modelfile/json/jsonSaxHandler.h"

#include "rose/standin/elementNames.h"

#include "basics/codePage.h"
#include "basics/encoding.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace standin::detail::json {

namespace {

// std::map objects: the values of unknown keys, written back by key.
using Json = nlohmann::json;

// ---- compact JSON text of a value, without recursion --------------------------------

std::string compactJson(const Json& value)
{
    // Each turn writes either the value in current or the next step of the innermost open
    // container. For {"a":[1,2]} the turns write {, then "a":, then [, 1, a comma and so on, and
    // the closing marks come when next reaches the end.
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
                // dump sees only values without children here, so its own recursion has nothing to
                // descend into.
                out += current->dump();   // a scalar, or an empty object or array
            }
            // Cleared so that the next step comes from the top of the stack: the container just
            // pushed, or the one that holds the scalar just written.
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
        // next stands past the first entry only when an entry has already been written, so no
        // comma precedes the first or follows the last.
        if (top.next != top.container->begin())
            out += ',';
        // The key goes through dump as well, which adds the quotes and escapes what JSON needs
        // escaped.
        if (top.container->is_object())
            out += Json(top.next.key()).dump() + ':';
        current = &*top.next;
        // Moved on before the child is handled, because pushing the child's frame may move the
        // stack and leave top dangling. When the child is finished, its parent goes on with the
        // following entry.
        ++top.next;
    }
}

// Each key of an object seen is a bit of Frame::seen.
static_assert(static_cast<int>(Key::documentation) < 64, "the keys do not fit the bits of Frame::seen");
// The 1 must be 64 bits wide before the shift: documentation is key 32, which already lies outside
// a 32-bit integer.
std::uint64_t bitOf(Key key) { return std::uint64_t{1} << static_cast<int>(key); }

// A scalar value as the parser reports it.
struct Scalar {
    // The type tells which one of the fields below holds the value; the others keep their
    // defaults.
    enum Type : unsigned char { null, boolean, integer, unsignedInteger, floating, string };
    Type type = null;
    bool b = false;
    // The parser reports negative integers as signed and the rest as unsigned, so code that takes
    // a number has to look at both i and u.
    long long i = 0;
    unsigned long long u = 0;
    double d = 0;
    // Points to the string passed with the parser's event and is good only during that event.
    // Whatever is needed later, in a message for instance, must be copied.
    std::string* text = nullptr;

    bool isString() const { return type == string; }
    Json json() const
    {
        switch (type) {
        case boolean: return Json(b);
        case integer: return Json(i);
        case unsignedInteger: return Json(u);
        case floating: return Json(d);
        case string: return Json(*text);
        case null: break;
        }
        return Json(nullptr);
    }
};

// The keys given as unknown keys in stored, each once (the last of a key
// given twice) and by key, as a std::map holds them.
void sortUnknown(std::unique_ptr<FormatData>& stored)
{
    // An object without unknown keys has no stored data; the cast keeps the null.
    auto* unknown = static_cast<UnknownKeys*>(stored.get());
    if (!unknown)
        return;
    auto& entries = unknown->entries;
    // The sort must be stable, as the order among equal keys is what tells the last from the
    // first. The entries b=1, a=2, b=3 become a=2, b=1, b=3, reversed b=3, b=1, a=2, after unique
    // b=3, a=2, and reversed again a=2, b=3.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // of equal keys keep the last: reverse, unique (keeps the first), reverse
    std::reverse(entries.begin(), entries.end());
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const auto& a, const auto& b) { return a.first == b.first; }),
                  entries.end());
    std::reverse(entries.begin(), entries.end());
}

// What is open at the moment of the parse.
enum class Context : unsigned char {
    document,
    model,
    package,
    componentPackage,
    classObject,
    attribute,
    generalization,
    relation,
    end,
    component,
    diagram,
    item,
    properties,   // an element's tool properties: tool names
    tool,         // the properties of one tool
    list,
    // Its events are only counted until it closes, so nothing inside can reach the model or the
    // current key.
    skip,      // a value of the wrong type, not looked into
    unknown,   // the value of an unknown key
};

// One open object, list, or group of values. An item's frame has no object but points to its
// PendingItem; the document, tool, skip and unknown frames have neither. The order of the fields
// matters, since frames are pushed with positional initializers.
struct Frame {
    Context context;
    Object* object = nullptr;   // the model or element of an object, the owner of a list
    Key list = Key::format;     // Context::list: its key
    PendingItem* item = nullptr;
    std::uint64_t seen = 0;   // bitOf the keys seen
    std::size_t count = 0;    // list: entries so far; skip: containers open
};

Keys keysOf(Context context)
{
    // The list that decides which keys of an object count as known. Contexts that are not objects
    // of the model get an empty list; onKey deals with those that can hold keys before it asks.
    switch (context) {
    case Context::model: return modelKeys;
    case Context::package: return packageKeys;
    case Context::componentPackage: return componentPackageKeys;
    case Context::classObject: return classKeys;
    case Context::attribute: return attributeKeys;
    case Context::generalization: return generalizationKeys;
    case Context::relation: return relationKeys;
    case Context::end: return endKeys;
    case Context::component: return componentKeys;
    case Context::diagram: return diagramKeys;
    case Context::item: return itemKeys;
    default: return {};
    }
}

// One tool's properties as the file gives them, until the element's
// properties are complete.
struct RawProperty {
    // Both texts are still UTF-8 here; finishProperties converts them. A value that is not a
    // string is only marked, because a later property of the same name may still replace it.
    std::string name;
    std::string value;
    bool isString = true;
};
struct RawTool {
    std::string name;
    bool isObject = true;
    std::vector<RawProperty> values;
    std::size_t count = 0;   // values in use (the rest keep their buffers)
};

// The positions of the first count entries in the order of their names, of
// equal names only the last (an object's key given twice). The lists are a
// handful of entries, mostly in order already: sorted by insertion.
template <class T>
void inNameOrder(const std::vector<T>& entries, std::size_t count, std::vector<std::size_t>& order)
{
    // order holds positions, so the entries themselves are not moved. For the names b, a, b it
    // goes from [0] to [1, 0], and the third entry then takes the place of the first b, giving [1,
    // 2].
    order.clear();
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t at = order.size();
        // Stops behind the last name that is not greater, so an equal name can only stand directly
        // before at.
        while (at > 0 && entries[order[at - 1]].name > entries[i].name)
            --at;
        if (at > 0 && entries[order[at - 1]].name == entries[i].name)
            order[at - 1] = i;
        else
            order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), i);
    }
}

// True when n is the number of a known code page (basics/codePage.h).
bool knownCodePageNumber(long long n)
{
    // The range is tested first because the cast to int would otherwise cut a large number down to
    // one that might pass.
    return n >= 0 && n <= 65535 && knownCodePage(static_cast<int>(n));
}

// Builds the model from the parser's events. The top frame of the stack says what is open, and
// scalar, open, close and onKey dispatch on it. A key is remembered by onKey, and the value that
// follows goes to member, or to entry within a list. A failed check does not stop the parse: it is
// filed under its object and slot, because a later value of the same key may still replace it.
// References are only noted, since their targets may come later in the file. ParsedModel is a
// base, so the handlers write straight into what result hands over.
class Loader : public Json::json_sax_t, private ParsedModel {
public:
    // The code page must be known before the first event, because names and texts are converted as
    // they arrive and the "codePage" key may come after them.
    Loader(std::string shownPath, int codePage)
    {
        shown = std::move(shownPath);
        model->codePage = codePage;
        // The document frame stays at the bottom for the whole parse, so stack.back() is valid in
        // every event.
        stack.push_back({Context::document});
    }

    // What the file held, once the parser is done.
    ParsedModel result() { return std::move(static_cast<ParsedModel&>(*this)); }

    // ---- the parser's events ----

    bool null() override { return scalar(Scalar{}); }
    bool boolean(bool b) override
    {
        Scalar s;
        s.type = Scalar::boolean;
        s.b = b;
        return scalar(s);
    }
    bool number_integer(Json::number_integer_t i) override
    {
        Scalar s;
        s.type = Scalar::integer;
        s.i = i;
        return scalar(s);
    }
    bool number_unsigned(Json::number_unsigned_t u) override
    {
        Scalar s;
        s.type = Scalar::unsignedInteger;
        s.u = u;
        return scalar(s);
    }
    bool number_float(Json::number_float_t d, const std::string&) override
    {
        Scalar s;
        s.type = Scalar::floating;
        s.d = d;
        return scalar(s);
    }
    bool string(std::string& text) override
    {
        Scalar s;
        s.type = Scalar::string;
        s.text = &text;
        return scalar(s);
    }
    bool binary(Json::binary_t&) override { return scalar(Scalar{}); }   // not in JSON text
    bool start_object(std::size_t) override
    {
        open(true);
        return true;
    }
    bool start_array(std::size_t) override
    {
        open(false);
        return true;
    }
    bool end_object() override
    {
        close();
        return true;
    }
    bool end_array() override
    {
        close();
        return true;
    }
    bool key(std::string& name) override
    {
        onKey(name);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override
    {
        // The message is copied, as the exception belongs to the parser. Returning false ends the
        // parse and leaves the model half built, so parseError has to be looked at before anything
        // else in the result.
        parseError = e.what();
        return false;
    }

private:
    // ---- failed checks ----

    void fault(const Object& at, int slot, Message message) { faults[&at].emplace_back(slot, std::move(message)); }
    // slotOf starts at 1, so a fault of a key can never fall into objectSlot, which is 0.
    void fault(const Object& at, Key key, Message message) { fault(at, slotOf(key), std::move(message)); }

    // Forgets what was wrong with an earlier value of a key given twice. With "stereotype": 5 and
    // then "stereotype": "x" in one object, the 5 leaves a fault in slot 6, and the second key
    // removes it before its own value is read.
    void clearFault(const Object* at, int slot)
    {
        const auto it = faults.find(at);
        if (it == faults.end())
            return;
        auto& list = it->second;
        list.erase(std::remove_if(list.begin(), list.end(), [slot](const auto& f) { return f.first == slot; }),
                   list.end());
        // No object keeps an empty list, so faults.empty() in onKey really means that nothing has
        // failed so far.
        if (list.empty())
            faults.erase(it);
    }

    // ---- events into frames ----

    bool scalar(const Scalar& s)
    {
        // Handlers called from here may push frames, and a push can move the stack. After one, f
        // must not be used again.
        Frame& f = stack.back();
        switch (f.context) {
        case Context::skip: break;
        case Context::unknown: insertUnknown(s.json()); break;
        case Context::document: documentIsObject = false; break;
        case Context::list: entry(f, &s, false); break;
        case Context::properties: toolValue(&s, false); break;
        case Context::tool: propertyValue(&s); break;
        default: member(f, &s, false); break;
        }
        return true;
    }

    // A container starts: exactly one frame is pushed, or the skip or unknown
    // frame on top counts it.
    void open(bool isObject)
    {
        Frame& f = stack.back();
        switch (f.context) {
        case Context::skip: ++f.count; return;
        // No frame is pushed for a container within an unknown value; its place in unknownOpen
        // stands for it, and close takes it off again.
        case Context::unknown: unknownOpen.push_back(insertUnknown(isObject ? Json::object() : Json::array())); return;
        case Context::document:
            documentIsObject = isObject;
            // An array as the document is skipped to its end instead of stopping the parse, so
            // that a syntax error further on is still found.
            if (isObject)
                stack.push_back({Context::model, model.get()});
            else
                skip();
            return;
        case Context::list: entry(f, nullptr, isObject); return;
        case Context::properties: toolValue(nullptr, isObject); return;
        case Context::tool: propertyValue(nullptr); return;
        default: member(f, nullptr, isObject); return;
        }
    }

    // The count starts at 1 for the container that has just opened. In [[1],2] it goes 1, 2, 1, 0,
    // and the frame leaves at 0.
    void skip() { stack.push_back({Context::skip, nullptr, Key::format, nullptr, 0, 1}); }

    void close()
    {
        // The counterpart of open: whatever open pushed or counted is undone here, after the
        // checks that need the whole container.
        Frame& f = stack.back();
        switch (f.context) {
        case Context::skip:
            if (--f.count == 0)
                stack.pop_back();
            return;
        case Context::unknown:
            unknownOpen.pop_back();
            // The outermost container of the unknown value has closed. Its frame must go first, so
            // that stack.back() is the object that holds the key.
            if (unknownOpen.empty()) {
                stack.pop_back();
                addUnknown(stack.back(), unknownKey, compactJson(unknownValue));
                // Drops the finished value, so that a large one does not stay in memory until the
                // next unknown key.
                unknownValue = Json();
            }
            return;
        case Context::properties: finishProperties(*static_cast<Element*>(f.object)); break;
        case Context::tool: break;
        case Context::list:
            // The count goes on past two, so both too few and too many ends are noticed here. An
            // end that is not an object counts too and has its own fault.
            if (f.list == Key::ends && f.count != 2)
                twoEnds(*static_cast<Relation*>(f.object));
            break;
        default: finishObject(f); break;
        }
        stack.pop_back();
    }

    void onKey(const std::string& name)
    {
        Frame& f = stack.back();
        switch (f.context) {
        case Context::skip: return;
        // One text is enough for all depths, since the value follows its key at once and
        // insertUnknown uses it then.
        case Context::unknown: unknownMemberKey = name; return;
        case Context::properties: startTool(name); return;
        case Context::tool: startProperty(name); return;
        default: break;
        }
        Key key;
        // A key spelled correctly but foreign to this kind of object counts as unknown: "ends" in
        // a class is kept for the next save and not treated as a list of ends.
        if (keyOf(name, &key) && isKnown(keysOf(f.context), key)) {
            currentKnown = true;
            currentKey = key;
            // Must be read before the bit is set on the next line, or every key would look
            // repeated.
            repeated = (f.seen & bitOf(key)) != 0;
            f.seen |= bitOf(key);
            // Faults left by an earlier value of this key must go before the new value is checked.
            // Items have no object here; their errors are kept as states in PendingItem instead.
            if (!faults.empty() && f.object)
                clearFault(f.object, slotOf(key));
        } else {
            currentKnown = false;
            currentUnknown = name;
        }
    }

    // ---- unknown keys ----

    std::unique_ptr<FormatData>& storedOf(Frame& f)
    {
        // An item is no element of the model and keeps its unknown keys in its PendingItem.
        return f.item ? f.item->stored : static_cast<Element*>(f.object)->stored;
    }

    void addUnknown(Frame& f, const std::string& key, std::string json)
    {
        std::unique_ptr<FormatData>& stored = storedOf(f);
        if (!stored)
            stored = std::make_unique<UnknownKeys>();
        // Entries are added in file order, repeated keys included. They are sorted and thinned out
        // once, when the object closes.
        static_cast<UnknownKeys&>(*stored).entries.emplace_back(key, std::move(json));
    }

    // The value v in the unknown value being built; its place there.
    Json* insertUnknown(Json v)
    {
        if (unknownOpen.empty()) {
            unknownValue = std::move(v);
            return &unknownValue;
        }
        // The open pointers stay valid while the value grows: only the innermost container gets
        // children, and a growing array moves just its closed ones, never a container that is
        // still open.
        Json& container = *unknownOpen.back();
        if (container.is_array()) {
            container.push_back(std::move(v));
            return &container.back();
        }
        // A key given twice in the same object finds the slot of the first and overwrites it, so
        // the last one counts here as well.
        Json& slot = container[unknownMemberKey];
        slot = std::move(v);
        return &slot;
    }

    // ---- the members of objects ----

    // The value of the current key of the object f: a scalar s, or (s null) a
    // container that starts.
    void member(Frame& f, const Scalar* s, bool isObject)
    {
        // A scalar is complete and stored at once. A container is built up in unknownValue by the
        // events that follow and stored by close.
        if (!currentKnown) {
            if (s) {
                addUnknown(f, currentUnknown, s->json().dump());
            } else {
                // Copied because currentUnknown belongs to the key read last, while this name is
                // needed when the value closes.
                unknownKey = currentUnknown;
                unknownValue = isObject ? Json::object() : Json::array();
                unknownOpen.assign(1, &unknownValue);
                stack.push_back({Context::unknown});
            }
            return;
        }
        // Each handler returns true when it pushed a frame for the container. If none did, the
        // skip below takes the container's events; without it they would be read as members of f.
        const bool pushed = f.context == Context::model  ? modelMember(s, isObject)
                            : f.context == Context::item ? itemMember(*f.item, s)
                                                         : elementMember(f, s, isObject);
        if (!s && !pushed)
            skip();
    }

    // The texts of the model itself; its two views. True when a frame was pushed.
    bool modelMember(const Scalar* s, bool isObject)
    {
        switch (currentKey) {
        // Only a flag is set, not a fault, so a missing key and a wrong value come out the same:
        // false. A repeated key sets the flag anew.
        case Key::format: formatValid = s && s->isString() && *s->text == "vantrel-model"; return false;
        case Key::version:
            // Both integer types are accepted, but 1.0 arrives as floating and is not version 1.
            versionValid = s && ((s->type == Scalar::unsignedInteger && s->u == 1) ||
                                 (s->type == Scalar::integer && s->i == 1));
            return false;
        case Key::codePage: {
            // Taken before the file is read (codePageOf); checked here.
            long long number = -1;
            // -1 stands for everything that is not an integer, including a container, and fails
            // the check below.
            if (s && s->type == Scalar::integer)
                number = s->i;
            else if (s && s->type == Scalar::unsignedInteger)
                number = static_cast<long long>(std::min<std::uint64_t>(s->u, 65536));
            // The cap at 65536 keeps a huge unsigned number from turning negative in the cast, and
            // 65536 itself is already out of range.
            if (!knownCodePageNumber(number))
                fault(*model, currentKey, [] {
                    return std::string("\"codePage\" must be 1252 or the code page of one of Rose's character sets "
                                       "(874, 932, 936, 949, 950, 1250, 1251, 1253 to 1258)");
                });
            return false;
        }
        case Key::modelFilePath:
            // The last argument makes this the one text read as Windows-1252 whatever code page
            // the model has.
            readText(*model, currentKey, s, model->givenFilePath, true);
            model->hasGivenFilePath = true;
            return false;
        case Key::name: readText(*model, currentKey, s, model->name); return false;
        case Key::stereotype: readText(*model, currentKey, s, model->stereotype); return false;
        case Key::documentation: readText(*model, currentKey, s, model->documentation); return false;
        case Key::properties: return openProperties(*model, s, isObject);
        case Key::logicalView:
            if (repeated)
                replaced = true;
            // A second view starts again with a new package. Faults of the first remain filed
            // under the first package's elements, which can no longer be reached from the model's
            // top.
            model->top = model->make<Package>();
            return openPackage(Context::package, model->top, s, isObject);
        case Key::componentView:
            if (repeated)
                replaced = true;
            model->topComponents = model->make<ComponentPackage>();
            return openPackage(Context::componentPackage, model->topComponents, s, isObject);
        default: return false;
        }
    }

    bool openPackage(Context context, Element* p, const Scalar* s, bool isObject)
    {
        if (!s && isObject) {
            stack.push_back({context, p});
            return true;
        }
        // The message tells the package by its position, because its name cannot have been read. A
        // container of the wrong type is skipped by member after the false.
        fault(*p, objectSlot, [p] { return positional(p) + ": must be a JSON object"; });
        return false;
    }

    bool elementMember(Frame& f, const Scalar* s, bool isObject)
    {
        // The casts below rest on onKey: a key gets here only if it is in the list of the frame's
        // context, so type, for example, can only come from an Attribute.
        Element& e = *static_cast<Element*>(f.object);
        switch (currentKey) {
        case Key::name: readName(e, s); return false;
        case Key::quid:
            readText(e, currentKey, s, e.quid);
            // An element may leave out its quid, but an empty one is an error. readText accepts
            // the empty text, so it needs this check of its own.
            if (s && s->isString() && s->text->empty())
                fault(e, Key::quid, [p = &e] { return describe(p) + ": \"quid\" is empty"; });
            return false;
        case Key::stereotype: readText(e, currentKey, s, e.stereotype); return false;
        case Key::documentation: readText(e, currentKey, s, e.documentation); return false;
        case Key::properties: return openProperties(e, s, isObject);
        case Key::type: readText(e, currentKey, s, static_cast<Attribute&>(e).type); return false;
        case Key::initialValue: readText(e, currentKey, s, static_cast<Attribute&>(e).initialValue); return false;
        case Key::language: readText(e, currentKey, s, static_cast<Component&>(e).language); return false;
        case Key::multiplicity: readText(e, currentKey, s, static_cast<RelationEnd&>(e).multiplicity); return false;
        case Key::navigable: {
            auto& end = static_cast<RelationEnd&>(e);
            // Anything but a boolean leaves false, which also overwrites an earlier value of the
            // key.
            end.navigable = s && s->type == Scalar::boolean && s->b;
            if (!s || s->type != Scalar::boolean)
                fault(e, currentKey, [p = &e] { return describe(p) + ": \"navigable\" must be true or false"; });
            return false;
        }
        case Key::endClass:
            // The same key serves two kinds of object, and the context tells which. Assigning to
            // the map entry makes the last of repeated references count.
            if (f.context == Context::generalization)
                suppliers[static_cast<Generalization*>(&e)] = ref(s);
            else
                endClasses[static_cast<RelationEnd*>(&e)] = ref(s);
            return false;
        // The keys left over here are all lists, such as attributes, ends and items.
        default: return openList(e, s, isObject);
        }
    }

    Ref ref(const Scalar* s) const
    {
        // A reference that is not a string keeps isString false and is not reported here; that is
        // left to the pass that resolves references.
        Ref r;
        if (s && s->isString()) {
            r.isString = true;
            r.utf8 = *s->text;
        }
        return r;
    }

    void readName(Element& e, const Scalar* s)
    {
        // Cleared first, so that a repeated key with a bad value does not leave the earlier name
        // standing.
        e.name.clear();
        if (!s || !s->isString()) {
            fault(e, Key::name, [p = &e] { return positional(p) + ": \"name\" must be a string"; });
            return;
        }
        // The raw UTF-8 name is copied into the message, since e.name has no usable form of it and
        // the parser's string is gone when the message is made.
        if (!toModel(*s->text, e.name))
            fault(e, Key::name, [p = &e, raw = *s->text, form = formName()] {
                return describe(p, &raw) + ": the name has no " + form + " form";
            });
    }

    // utf8 as a text of the model, the bytes of its code page.
    bool toModel(const std::string& utf8, std::string& bytes) const
    {
        return utf8ToCodePage(model->codePage, utf8, bytes);
    }
    // The code page as messages name it.
    std::string formName() const
    {
        return model->codePage == windows1252 ? "Windows-1252" : "code page " + std::to_string(model->codePage);
    }

    // The text of s in target (the model's code page), or a failed check of key.
    void readText(Element& e, Key key, const Scalar* s, std::string& target, bool core = false)
    {
        // On every path target loses its old text, so of repeated keys only the last can leave
        // one.
        target.clear();
        if (!s || !s->isString()) {
            fault(e, key, [p = &e, key] { return describe(p) + ": " + quoted(key) + " must be a string"; });
            return;
        }
        // core selects Windows-1252 in place of the model's code page, and the message names the
        // form that was really tried.
        if (!(core ? utf8ToCp1252(*s->text, target) : toModel(*s->text, target)))
            fault(e, key, [p = &e, key, raw = *s->text, form = core ? std::string("Windows-1252") : formName()] {
                return describe(p) + ": " + quoted(key) + " \"" + raw + "\" has no " + form + " form";
            });
    }

    // A list of e under the current key; a list given before under the same
    // key is dropped.
    bool openList(Element& e, const Scalar* s, bool isObject)
    {
        const Key key = currentKey;
        // The old list goes even when the new value turns out not to be an array, as the last
        // value counts in either case.
        if (repeated)
            dropList(e, key);
        if (!s && !isObject) {
            // The key is stored in the frame because currentKey changes with the first key inside
            // the list's entries.
            stack.push_back({Context::list, &e, key});
            return true;
        }
        fault(e, key, [p = &e, key] { return describe(p) + ": " + quoted(key) + " must be an array"; });
        return false;
    }

    void dropList(Element& e, Key key)
    {
        // The old entries are only unlinked from their owner, so the model may hold elements that
        // nothing in it leads to. The flag passes that on to the next pass.
        replaced = true;
        switch (key) {
        case Key::packages:
            // Packages of both kinds share this key, and their lists lie in different classes, so
            // the kind must be tested before the cast.
            if (e.kind == Kind::Package)
                static_cast<Package&>(e).packages.clear();
            else
                static_cast<ComponentPackage&>(e).packages.clear();
            break;
        case Key::classes:
            if (e.kind == Kind::Package)
                static_cast<Package&>(e).classes.clear();
            else
                componentClasses.erase(static_cast<Component*>(&e));
            break;
        case Key::relations: static_cast<Package&>(e).relations.clear(); break;
        case Key::classDiagrams: static_cast<Package&>(e).diagrams.clear(); break;
        case Key::componentDiagrams: static_cast<ComponentPackage&>(e).diagrams.clear(); break;
        case Key::attributes: static_cast<Class&>(e).attributes.clear(); break;
        case Key::superclasses: static_cast<Class&>(e).superclasses.clear(); break;
        case Key::realizedInterfaces: static_cast<Class&>(e).realizations.clear(); break;
        case Key::components: static_cast<ComponentPackage&>(e).components.clear(); break;
        // Both ends are reset, since the new list counts from 0 again and may hold fewer than two.
        case Key::ends: static_cast<Relation&>(e).ends[0] = static_cast<Relation&>(e).ends[1] = nullptr; break;
        case Key::items: diagramItems.erase(static_cast<Diagram*>(&e)); break;
        default: break;
        }
    }

    // A new element at the end of its owner's list; the frame of its object.
    template <class T, class Owner>
    bool named(Context context, Owner& owner, std::vector<T*>& list, bool isObject)
    {
        T* e = model->make<T>();
        e->owner = &owner;
        // The element is linked before its type is checked, so an entry that is not an object
        // still has its place in the list, and its fault can be reached from the owner.
        list.push_back(e);
        if (isObject) {
            stack.push_back({context, e});
            return true;
        }
        fault(*e, objectSlot, [e] { return positional(e) + ": must be a JSON object"; });
        return false;
    }

    // An entry of the list f: a scalar s, or (s null) a container that starts.
    void entry(Frame& f, const Scalar* s, bool isObject)
    {
        isObject = isObject && !s;
        bool pushed = false;
        Object* owner = f.object;
        switch (f.list) {
        case Key::packages:
            if (owner->kind == Kind::Package) {
                auto& p = *static_cast<Package*>(owner);
                pushed = named(Context::package, p, p.packages, isObject);
            } else {
                auto& p = *static_cast<ComponentPackage*>(owner);
                pushed = named(Context::componentPackage, p, p.packages, isObject);
            }
            break;
        case Key::classes:
            if (owner->kind == Kind::Package) {
                auto& p = *static_cast<Package*>(owner);
                pushed = named(Context::classObject, p, p.classes, isObject);
            } else {
                // Every entry is kept, even one that is not a string, so the references stay in
                // the order of the file.
                componentClasses[static_cast<Component*>(owner)].push_back(ref(s));
            }
            break;
        case Key::attributes: {
            auto& c = *static_cast<Class*>(owner);
            pushed = named(Context::attribute, c, c.attributes, isObject);
            break;
        }
        case Key::components: {
            auto& p = *static_cast<ComponentPackage*>(owner);
            pushed = named(Context::component, p, p.components, isObject);
            break;
        }
        case Key::superclasses:
        case Key::realizedInterfaces: pushed = generalization(*static_cast<Class*>(owner), f.list, isObject); break;
        case Key::classDiagrams: {
            auto& p = *static_cast<Package*>(owner);
            pushed = named(Context::diagram, p, p.diagrams, isObject);
            break;
        }
        case Key::componentDiagrams: {
            auto& p = *static_cast<ComponentPackage*>(owner);
            pushed = named(Context::diagram, p, p.diagrams, isObject);
            break;
        }
        case Key::relations: pushed = relation(*static_cast<Package*>(owner), isObject); break;
        case Key::ends: pushed = end(f, isObject); break;
        case Key::items: {
            std::vector<PendingItem>& items = diagramItems[static_cast<Diagram*>(owner)];
            items.emplace_back();
            items.back().isObject = isObject;
            if (isObject) {
                // The pointer into the vector holds while the item is open: the vector grows only
                // when the next entry starts, and by then this item's frame has been popped.
                stack.push_back({Context::item, nullptr, Key::format, &items.back()});
                pushed = true;
            }
            break;
        }
        default: break;
        }
        if (!s && !pushed)
            skip();
    }

    bool relation(Package& p, bool isObject)
    {
        // A relation need not have a name, so unlike the entries made by named it is told by
        // describe, not by position, when it is not an object.
        Relation* r = model->make<Relation>();
        r->owner = &p;
        p.relations.push_back(r);
        if (isObject) {
            stack.push_back({Context::relation, r});
            return true;
        }
        fault(*r, objectSlot, [r] { return describe(r) + ": must be a JSON object"; });
        return false;
    }

    bool generalization(Class& c, Key list, bool isObject)
    {
        // The two lists differ only in the kind of element and in the list of the class it joins;
        // both note their general class in suppliers.
        const bool inheritance = list == Key::superclasses;
        Generalization* g = model->make<Generalization>(inheritance ? Kind::Inheritance : Kind::Realization);
        g->owner = &c;
        (inheritance ? c.superclasses : c.realizations).push_back(g);
        if (isObject) {
            stack.push_back({Context::generalization, g});
            return true;
        }
        fault(*g, objectSlot, [g] { return describe(g) + ": must be a JSON object"; });
        return false;
    }

    bool end(Frame& f, bool isObject)
    {
        auto& r = *static_cast<Relation*>(f.object);
        // ends has room for two. A third raises the count to 3 but makes no element; entry skips
        // it if it is a container, and close reports the list.
        if (++f.count > 2)
            return false;   // the list is refused when it closes
        RelationEnd* e = r.ends[f.count - 1] = model->make<RelationEnd>(&r);
        if (isObject) {
            stack.push_back({Context::end, e});
            return true;
        }
        fault(*e, objectSlot, [e] { return describe(e) + ": must be a JSON object"; });
        return false;
    }

    void twoEnds(Relation& r)
    {
        // Used when the list closes with a wrong count and when the relation has no such key. A
        // value that is not an array gets its fault from openList instead.
        fault(r, Key::ends, [p = &r] { return describe(p) + ": \"ends\" must hold exactly two ends"; });
    }

    bool itemMember(PendingItem& item, const Scalar* s)
    {
        const auto integer = [s](Integer& target) {
            // Invalid until proven otherwise, and absent if the key never comes. 2147483648 is one
            // above INT_MAX and stays invalid, as does 10.0, which is not an integer to the
            // parser.
            target.state = Integer::invalid;
            if (s && s->type == Scalar::unsignedInteger && s->u <= static_cast<unsigned long long>(INT_MAX)) {
                target.state = Integer::valid;
                target.value = static_cast<int>(s->u);
            } else if (s && s->type == Scalar::integer && s->i >= INT_MIN && s->i <= INT_MAX) {
                target.state = Integer::valid;
                target.value = static_cast<int>(s->i);
            }
        };
        switch (currentKey) {
        case Key::element:
            item.hasElement = true;
            item.element = ref(s);
            break;
        case Key::x: integer(item.x); break;
        case Key::y: integer(item.y); break;
        case Key::width: integer(item.width); break;
        case Key::height: integer(item.height); break;
        default: break;
        }
        // No member of an item opens a frame, so a container given for one of them is skipped by
        // member.
        return false;
    }

    // An object closes: the keys it must have, its unknown keys in order.
    void finishObject(Frame& f)
    {
        // A key with a bad value has its bit set as well, so it is never also reported as missing.
        const auto missing = [&f](Key key) { return (f.seen & bitOf(key)) == 0; };
        const auto required = [&](Key key) {
            if (missing(key))
                fault(*f.object, key, [p = static_cast<Element*>(f.object), key] {
                    return describe(p) + ": " + quoted(key) + " is missing";
                });
        };
        switch (f.context) {
        case Context::model:
            // The model's format and version are not asked for here; their flags are still false
            // if the keys never came.
            required(Key::logicalView);
            required(Key::componentView);
            break;
        case Context::relation:
            // The other members of a relation may be left out, its name included.
            if (missing(Key::ends))
                twoEnds(*static_cast<Relation*>(f.object));
            break;
        case Context::end:
            required(Key::navigable);
            required(Key::multiplicity);
            required(Key::endClass);
            break;
        case Context::generalization: required(Key::endClass); break;
        case Context::item: break;
        default:
            // Packages, classes, attributes, components and diagrams must have a name. The message
            // goes by position, since there is none to show.
            if (missing(Key::name))
                fault(*f.object, Key::name,
                      [p = f.object] { return positional(static_cast<Element*>(p)) + ": \"name\" is missing"; });
            if (f.context == Context::attribute)
                required(Key::type);
            break;
        }
        // Done after the last key, when all unknown keys are in. This must come before close pops
        // the frame that f refers to.
        sortUnknown(storedOf(f));
    }

    // ---- tool properties ----

    bool openProperties(Element& e, const Scalar* s, bool isObject)
    {
        // A repeated "properties" replaces the earlier one completely and is not merged with it.
        e.properties.clear();
        // One set of buffers serves all elements. That works because no element can open within a
        // properties object, so two are never in use at the same time.
        tools = 0;
        if (!s && isObject) {
            stack.push_back({Context::properties, &e});
            return true;
        }
        fault(e, Key::properties, [p = &e] { return describe(p) + ": \"properties\" must be an object of tools"; });
        return false;
    }

    void startTool(const std::string& name)
    {
        // rawTools never shrinks; only tools goes back to 0. A slot used before still holds old
        // data, so every field that counts is set again below.
        if (tools == rawTools.size())
            rawTools.emplace_back();
        RawTool& t = rawTools[tools++];
        t.name = name;
        t.isObject = true;
        t.count = 0;
    }

    void toolValue(const Scalar* s, bool isObject)
    {
        if (!s && isObject) {
            stack.push_back({Context::tool});
            return;
        }
        // Marked and not reported yet, because a later tool of the same name may replace this one.
        rawTools[tools - 1].isObject = false;
        if (!s)
            skip();
    }

    void startProperty(const std::string& name)
    {
        RawTool& t = rawTools[tools - 1];
        if (t.count == t.values.size())
            t.values.emplace_back();
        // The value is cleared as well as the name set, since the slot may hold a property of an
        // earlier element.
        RawProperty& p = t.values[t.count++];
        p.name = name;
        p.value.clear();
        p.isString = true;
    }

    void propertyValue(const Scalar* s)
    {
        // onKey has called startTool and startProperty before any value comes, so neither count
        // can be 0 here.
        RawProperty& p = rawTools[tools - 1].values[rawTools[tools - 1].count - 1];
        p.isString = s && s->isString();
        if (p.isString)
            p.value = *s->text;
        if (!s)
            skip();
    }

    // The properties of e once their object is complete, checked tool by
    // tool and name by name.
    void finishProperties(Element& e)
    {
        // Going by name and not by file order fixes which of several errors is found first. The
        // first one ends the work and leaves the element's properties incomplete, with a fault
        // recorded.
        inNameOrder(rawTools, tools, toolOrder);
        e.properties.reserve(toolOrder.size());
        for (std::size_t t : toolOrder) {
            const RawTool& raw = rawTools[t];
            if (!raw.isObject) {
                // The name is copied into the message because the raw buffers are used again by
                // the next element.
                fault(e, Key::properties, [p = &e, tool = raw.name] {
                    return describe(p) + ": the properties of tool \"" + tool + "\" must be an object";
                });
                return;
            }
            std::string tool;
            if (!convert(e, raw.name, [] { return std::string("tool name"); }, tool))
                return;
            inNameOrder(raw.values, raw.count, valueOrder);
            // A tool given as an empty object therefore leaves no entry in the element's
            // properties.
            if (!valueOrder.empty())
                reserve(e, tool, valueOrder.size());
            for (std::size_t v : valueOrder) {
                const RawProperty& property = raw.values[v];
                const auto what = [&raw, &property] {
                    return "property \"" + raw.name + "\"/\"" + property.name + "\"";
                };
                if (!property.isString) {
                    fault(e, Key::properties, [p = &e, what = what()] { return describe(p) + ": " + what + " must be a string"; });
                    return;
                }
                // The converted texts go into two members of the loader, whose buffers are used
                // again for each property.
                if (!convert(e, property.name, [] { return std::string("property name"); }, name) ||
                    !convert(e, property.value, what, value))
                    return;
                e.setProperty(tool, name, value);
            }
        }
    }

    // Room for count more properties of tool, which the model keeps as long
    // as the element.
    static void reserve(Element& e, const std::string& tool, std::size_t count)
    {
        auto set = std::find_if(e.properties.begin(), e.properties.end(),
                                [&](const ToolProperties& s) { return s.tool == tool; });
        if (set == e.properties.end()) {
            e.properties.push_back({tool, {}});
            // push_back may have moved the vector, so the iterator is taken anew.
            set = e.properties.end() - 1;
        }
        // Counts on top of what the entry already holds, as it may have been there before.
        set->values.reserve(set->values.size() + count);
    }

    template <class What>
    bool convert(Element& e, const std::string& utf8, const What& what, std::string& cp1252)
    {
        if (toModel(utf8, cp1252))
            return true;
        // The description of the text is passed as a callable and made only here, so the usual
        // case, where the conversion works, builds no message text.
        fault(e, Key::properties, [p = &e, what = what(), utf8, form = formName()] {
            return describe(p) + ": " + what + " \"" + utf8 + "\" has no " + form + " form";
        });
        return false;
    }


    std::vector<Frame> stack;


    // the key of the value that comes next
    bool currentKnown = false;
    // Valid only until the next key event. Once a container is open, its own keys overwrite these
    // fields, so a handler that needs them later must keep a copy.
    Key currentKey = Key::format;
    bool repeated = false;   // given before in the same object
    std::string currentUnknown;

    // the value of an unknown key while it is built
    std::string unknownKey;
    std::string unknownMemberKey;
    Json unknownValue;
    // The containers of unknownValue that are open, outermost first. It is empty exactly when no
    // unknown container is being read.
    std::vector<Json*> unknownOpen;

    // the properties of the element whose properties are open
    std::vector<RawTool> rawTools;
    std::size_t tools = 0;
    std::vector<std::size_t> toolOrder, valueOrder;
    std::string name, value;   // of a property, converted
};

// The code page the file names ("codePage" of the top object, the last one
// given), Windows-1252 when none or no valid one; the texts are read in it.
// Only a file that holds the key is parsed for it.
int codePageOf(const std::string& text)
{
    // The search only rules files out. A hit may be a key of a nested object or part of a text, so
    // the parse below decides.
    if (text.find("\"codePage\"") == std::string::npos)
        return windows1252;
    struct Finder : Json::json_sax_t {
        // Containers open, arrays included; the keys of the top object come at depth 1.
        int depth = 0;
        bool atKey = false;
        int found = windows1252;
        bool value(long long n)
        {
            // An invalid number leaves found as it was. With 1251 first and then 7, found stays
            // 1251 if 7 is not a known code page, while the loader records a fault for the 7.
            if (atKey && knownCodePageNumber(n))
                found = static_cast<int>(n);
            atKey = false;
            return true;
        }
        bool null() override { return value(-1); }
        bool boolean(bool) override { return value(-1); }
        bool number_integer(Json::number_integer_t i) override { return value(i); }
        bool number_unsigned(Json::number_unsigned_t u) override
        {
            // Numbers above 65535 become -1 before the cast, so none can turn into a number that
            // passes.
            return value(u <= 65535 ? static_cast<long long>(u) : -1);
        }
        bool number_float(Json::number_float_t, const std::string&) override { return value(-1); }
        bool string(Json::string_t&) override { return value(-1); }
        bool binary(Json::binary_t&) override { return value(-1); }
        bool start_object(std::size_t) override
        {
            // A container given as the value is not a number. Without this, "codePage": [1251]
            // would take the 1251 inside it.
            atKey = false;
            ++depth;
            return true;
        }
        bool end_object() override
        {
            --depth;
            return true;
        }
        bool start_array(std::size_t) override
        {
            atKey = false;
            ++depth;
            return true;
        }
        bool end_array() override
        {
            --depth;
            return true;
        }
        bool key(Json::string_t& k) override
        {
            // The same key deeper down, among an element's properties for example, says nothing
            // about the file.
            atKey = depth == 1 && k == "codePage";
            return true;
        }
        bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override
        {
            // Stops without a message: the loader parses the same text afterwards, meets the same
            // error and records it.
            return false;
        }
    } finder;
    Json::sax_parse(text, &finder);
    return finder.found;
}

}  // namespace

ParsedModel parseModel(const std::string& text, const std::string& shownPath)
{
    // A file that names its code page is parsed twice, first for that number alone and then for
    // the model.
    Loader loader(shownPath, codePageOf(text));
    // The returned bool is not needed, as parse_error has stored the reason in the result.
    Json::sax_parse(text, &loader);
    return loader.result();
}

}  // namespace standin::detail::json
