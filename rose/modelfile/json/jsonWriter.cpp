// The stand-in's model as JSON text. Packages nest without limit, so the
// writer keeps its own stack instead of recursing over packages. The text is
// made by a small streaming writer of our own (nlohmann's dump recurses once
// per level); unknown keys are written back verbatim.
#include "rose/modelfile/json/jsonWriter.h"

#include "rose/modelfile/json/jsonKeys.h"

#include "rose/standin/standin.h"

#include "basics/codePage.h"
#include "basics/encoding.h"

#include <algorithm>
#include <string_view>

namespace standin::detail::json {

namespace {

// Streaming JSON text: one value or key per line, two blanks per level (the
// indentation stops growing at a depth that no hand-made model reaches); a
// container opened on one line holds everything inside it on that line, its
// items separated by ", ".
class Writer {
public:
    void beginObject(bool oneLine = false) { open('{', oneLine); }
    void endObject() { close('}'); }
    void beginArray() { open('[', false); }
    void endArray() { close(']'); }
    void key(std::string_view utf8)
    {
        separate();
        out += quote(utf8);
        out += ": ";
        afterKey = true;
    }
    // A text of the model, the bytes of its code page. Throws
    // ModelFileError for bytes without a Unicode form.
    void text(const std::string& bytes) { value(quote(unicode(bytes))); }
    // A text of the core (Windows-1252): the model file's path.
    void coreText(const std::string& cp1252) { value(quote(cp1252ToUtf8(cp1252))); }
    // The UTF-8 form of a text of the model.
    std::string unicode(const std::string& bytes) const
    {
        if (codePage == windows1252)
            return cp1252ToUtf8(bytes);
        std::string utf8;
        if (!codePageToUtf8(codePage, bytes, utf8))
            throw ModelFileError("the text \"" + cp1252ToUtf8(bytes) + "\" has no Unicode form in code page " +
                                 std::to_string(codePage));
        return utf8;
    }
    void boolean(bool b) { value(b ? "true" : "false"); }
    void integer(long long n) { value(std::to_string(n)); }
    void raw(std::string_view json) { value(json); }

    std::string out;
    int codePage = windows1252;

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
        Level& level = levels.back();
        if (level.oneLine) {
            if (level.hasItems)
                out += ", ";
            level.hasItems = true;
            return;
        }
        if (level.hasItems)
            out += ',';
        level.hasItems = true;
        newline();
    }
    void value(std::string_view v)
    {
        separate();
        out += v;
    }
    void open(char c, bool oneLine)
    {
        separate();
        out += c;
        levels.push_back({false, oneLine || (!levels.empty() && levels.back().oneLine)});
    }
    void close(char c)
    {
        const Level level = levels.back();
        levels.pop_back();
        if (level.hasItems && !level.oneLine)
            newline();
        out += c;
    }
    void newline()
    {
        out += '\n';
        out.append(std::min<std::size_t>(levels.size(), 40) * 2, ' ');
    }

    struct Level {
        bool hasItems;
        bool oneLine;
    };
    std::vector<Level> levels;   // per open container
    bool afterKey = false;
};

void writeUnknown(Writer& w, const FormatData* stored)
{
    const auto* unknown = dynamic_cast<const UnknownKeys*>(stored);
    if (!unknown)
        return;
    for (const auto& [key, json] : unknown->entries) {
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
    w.key(text(Key::properties));
    w.beginObject(true);
    for (const ToolProperties& set : e.properties) {
        if (set.values.empty())
            continue;
        w.key(w.unicode(set.tool));
        w.beginObject();
        for (const auto& [name, value] : set.values) {
            w.key(w.unicode(name));
            w.text(value);
        }
        w.endObject();
    }
    w.endObject();
}

// A text under key, left out when it is empty.
void optionalText(Writer& w, Key key, const std::string& value)
{
    if (value.empty())
        return;
    w.key(text(key));
    w.text(value);
}

// The keys that every element has the same way: the name (always, or only
// when it is not empty), quid, stereotype, documentation and properties. False for any other key.
bool writeElementKey(Writer& w, const Element& e, Key key, bool nameAlways)
{
    switch (key) {
    case Key::name:
        if (nameAlways) {
            w.key(text(key));
            w.text(e.name);
        } else {
            optionalText(w, key, e.name);
        }
        return true;
    case Key::quid: optionalText(w, key, e.quid); return true;
    case Key::stereotype: optionalText(w, key, e.stereotype); return true;
    case Key::documentation: optionalText(w, key, e.documentation); return true;
    case Key::properties: writeProperties(w, e); return true;
    default: return false;
    }
}

// One object: its keys in the order of keys, each written by writeKey (or,
// when it does not take it, as a key every element has), then its unknown
// keys; on one line when oneLine.
template <class WriteKey>
void writeObject(Writer& w, const Element& e, Keys keys, bool nameAlways, bool oneLine, WriteKey writeKey)
{
    w.beginObject(oneLine);
    for (Key key : keys)
        if (!writeElementKey(w, e, key, nameAlways))
            writeKey(key);
    writeUnknown(w, e.stored.get());
    w.endObject();
}

template <class T, class F>
void writeList(Writer& w, Key key, const std::vector<T*>& items, F writeItem)
{
    if (items.empty())
        return;
    w.key(text(key));
    w.beginArray();
    for (const T* item : items)
        writeItem(*item);
    w.endArray();
}

void writeInteger(Writer& w, Key key, int value)
{
    w.key(text(key));
    w.integer(value);
}

void writeItem(Writer& w, const DiagramItem& item)
{
    // A generalization's item is a line: it has no place of its own.
    const bool line = item.element->kind == Kind::Inheritance || item.element->kind == Kind::Realization;
    w.beginObject(true);
    for (Key key : itemKeys) {
        if (line && key != Key::element)
            continue;
        switch (key) {
        case Key::element:
            w.key(text(key));
            w.text(item.element->quid);
            break;
        case Key::x: writeInteger(w, key, item.x); break;
        case Key::y: writeInteger(w, key, item.y); break;
        case Key::width: writeInteger(w, key, item.width); break;
        case Key::height: writeInteger(w, key, item.height); break;
        default: break;
        }
    }
    writeUnknown(w, item.stored.get());
    w.endObject();
}

void writeDiagram(Writer& w, const Diagram& d)
{
    writeObject(w, d, diagramKeys, true, false, [&](Key key) {
        if (key != Key::items)
            return;
        writeList(w, key, d.allItems(), [&w](const DiagramItem& item) { writeItem(w, item); });
    });
}

void writeAttribute(Writer& w, const Attribute& a)
{
    writeObject(w, a, attributeKeys, true, true, [&](Key key) {
        if (key == Key::type) {
            w.key(text(key));
            w.text(a.type);
        } else if (key == Key::initialValue) {
            optionalText(w, key, a.initialValue);
        }
    });
}

void writeGeneralization(Writer& w, const Generalization& g)
{
    writeObject(w, g, generalizationKeys, false, true, [&](Key key) {
        if (key == Key::endClass) {
            w.key(text(key));
            w.text(g.supplier->quid);
        }
    });
}

void writeClass(Writer& w, const Class& c)
{
    writeObject(w, c, classKeys, true, false, [&](Key key) {
        if (key == Key::attributes)
            writeList(w, key, c.attributes, [&w](const Attribute& a) { writeAttribute(w, a); });
        else if (key == Key::superclasses)
            writeList(w, key, c.superclasses, [&w](const Generalization& g) { writeGeneralization(w, g); });
        else if (key == Key::realizedInterfaces)
            writeList(w, key, c.realizations, [&w](const Generalization& g) { writeGeneralization(w, g); });
    });
}

void writeEnd(Writer& w, const RelationEnd& end)
{
    writeObject(w, end, endKeys, false, true, [&](Key key) {
        switch (key) {
        case Key::endClass:
            w.key(text(key));
            w.text(end.endClass->quid);
            break;
        case Key::navigable:
            w.key(text(key));
            w.boolean(end.navigable);
            break;
        case Key::multiplicity:
            w.key(text(key));
            w.text(end.multiplicity);
            break;
        default: break;
        }
    });
}

void writeRelation(Writer& w, const Relation& r)
{
    writeObject(w, r, relationKeys, false, false, [&](Key key) {
        if (key != Key::ends)
            return;
        w.key(text(key));
        w.beginArray();
        for (const RelationEnd* end : r.ends)
            writeEnd(w, *end);
        w.endArray();
    });
}

void writeComponent(Writer& w, const Component& c)
{
    writeObject(w, c, componentKeys, true, false, [&](Key key) {
        if (key == Key::language)
            optionalText(w, key, c.language);
        else if (key == Key::classes)
            writeList(w, key, c.classes, [&w](const Class& cls) { w.text(cls.quid); });
    });
}

// A package tree without recursion. The keys up to "packages" are written on
// the way down, when a package is opened; the keys after it (writeKey) on the
// way up, once its sub-packages are done.
template <class P, class WriteKey>
void writePackageTree(Writer& w, const P* top, Keys keys, WriteKey writeKey)
{
    const auto packagesAt = std::find(keys.begin(), keys.end(), Key::packages);
    const Keys before(keys.begin(), packagesAt);
    const Keys after(packagesAt == keys.end() ? packagesAt : packagesAt + 1, keys.end());
    struct Frame {
        const P* package;
        std::size_t next;
    };
    const auto begin = [&](const P* p) {
        w.beginObject();
        for (Key key : before)
            writeElementKey(w, *p, key, true);
        if (!p->packages.empty()) {
            w.key(text(Key::packages));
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
        for (Key key : after)
            if (!writeElementKey(w, *p, key, true))
                writeKey(*p, key);
        writeUnknown(w, p->stored.get());
        w.endObject();
    }
}

}  // namespace

std::string modelText(const Model& m)
{
    Writer w;
    w.codePage = m.codePage;
    w.beginObject();
    for (Key key : modelKeys) {
        switch (key) {
        case Key::format:
            w.key(text(key));
            w.raw("\"vantrel-model\"");
            break;
        case Key::version: writeInteger(w, key, 1); break;
        case Key::codePage:
            if (m.codePage != windows1252)
                writeInteger(w, key, m.codePage);
            break;
        case Key::modelFilePath:
            if (m.hasGivenFilePath) {
                w.key(text(key));
                w.coreText(m.givenFilePath);
            }
            break;
        case Key::logicalView:
            w.key(text(key));
            writePackageTree(w, m.top, packageKeys, [&w](const Package& p, Key k) {
                if (k == Key::classes)
                    writeList(w, k, p.classes, [&w](const Class& c) { writeClass(w, c); });
                else if (k == Key::relations)
                    writeList(w, k, p.relations, [&w](const Relation& r) { writeRelation(w, r); });
                else if (k == Key::classDiagrams)
                    writeList(w, k, p.diagrams, [&w](const Diagram& d) { writeDiagram(w, d); });
            });
            break;
        case Key::componentView:
            w.key(text(key));
            writePackageTree(w, m.topComponents, componentPackageKeys, [&w](const ComponentPackage& p, Key k) {
                if (k == Key::components)
                    writeList(w, k, p.components, [&w](const Component& c) { writeComponent(w, c); });
                else if (k == Key::componentDiagrams)
                    writeList(w, k, p.diagrams, [&w](const Diagram& d) { writeDiagram(w, d); });
            });
            break;
        default: writeElementKey(w, m, key, false); break;
        }
    }
    writeUnknown(w, m.stored.get());
    w.endObject();
    w.out += '\n';
    return std::move(w.out);
}

}  // namespace standin::detail::json
