// Rose's own model files (.mdl, and the units .cat, .sub, ...) as a tree that
// keeps every byte it was read from: the "petal" text.
//
//     (object Petal version 42 _written "Rose 4.5.8163.3" charSet 0)
//     (object Design "Logical View" ...)
//
// A file is a sequence of objects. An object has a class name, the strings
// after it (its labels), an optional tag @N, and fields in order, each a name
// and a value. A value is a string "..." (\" and \\ inside), a multi-line text
// (lines starting with |), an integer, a float, TRUE or FALSE, a reference @N
// to a tag, a tuple ("DataBaseSet" 800), a point (1072, 224), a typed value
// (value cardinality "0..n"), an object, or a list (list Points ...).
//
// Every node read from a file keeps its source text: the blanks before it,
// its own tokens, the blanks before its closing parenthesis. writePetal gives
// those back unchanged; what is made or replaced through the functions here
// has no source text and is written in Rose's layout (petalWriter.h). Texts
// are Windows-1252, as petal files are (charSet 0).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace standin::petal {

enum class Kind {
    String,     // "..."
    Text,       // lines starting with |
    Integer,    // 16, -3
    Float,      // 0.250000
    Boolean,    // TRUE, FALSE
    Reference,  // @12
    Tuple,      // ("DataBaseSet" 800)
    Point,      // (1072, 224)
    Typed,      // (value cardinality "0..n")
    Object,     // (object Class "Name" @3 field value ...)
    List,       // (list Points value ...)
};

struct Field;

class Node {
public:
    // The empty string.
    Node() = default;
    // A string: written "..." or, when it holds a line break, as a multi-line
    // text (its lines separated by \n).
    static Node string(std::string text);
    static Node integer(long long value);
    // A float as written, e.g. "0.250000".
    static Node decimal(std::string text);
    static Node boolean(bool value);
    // A reference to the object tagged @tag.
    static Node reference(unsigned tag);
    // A point (x, y), as a location is written.
    static Node point(long long x, long long y);
    // (value typeName "text"), e.g. typed("cardinality", "0..n").
    static Node typed(std::string typeName, std::string text);
    // An object without fields; tag 0 is none.
    static Node object(std::string className, std::vector<std::string> labels = {}, unsigned tag = 0);
    // An empty list.
    static Node list(std::string name);

    Kind kind() const { return kind_; }
    bool isObject() const { return kind_ == Kind::Object; }
    bool isList() const { return kind_ == Kind::List; }

    // Object: class name; list: list name; typed value: type name.
    const std::string& name() const { return name_; }
    // Object: the strings after the class name.
    const std::vector<std::string>& labels() const { return labels_; }
    // Object: the digits of its tag @N, empty when it has none.
    const std::string& tag() const { return tag_; }

    // The value as text: a string or multi-line text its content (lines
    // separated by \n); an integer, float, TRUE/FALSE or @N as written; a
    // typed value the text of its value; a tuple or point its parts as
    // written, separated by a blank; an object or list its name.
    std::string text() const;

    // List: the values; tuple, point, typed value: the parts.
    const std::vector<Node>& items() const { return items_; }
    std::vector<Node>& items() { return items_; }
    // Object: the fields in order.
    const std::vector<Field>& fields() const { return fields_; }
    std::vector<Field>& fields() { return fields_; }

    // Object: the value of the first field called name, nullptr when none.
    const Node* find(std::string_view field) const;
    Node* find(std::string_view field);
    // Object: the text of that field's value (text()), empty when none.
    std::string fieldText(std::string_view field) const;

    // Object: the first field called name gets value, written wholly in
    // Rose's layout (the field's name and the blanks around it kept); without
    // such a field, one is added at the end. set, add and append take a value
    // read from a file without its source text, as withoutSource.
    void set(std::string_view field, Node value);
    // The same with a string.
    void setString(std::string_view field, std::string text);
    // Object: adds a field at the end, even when one of that name exists.
    void add(std::string field, Node value);
    // Object: adds a field before the field at index (at the end when index
    // is past the last field).
    void insert(std::size_t index, std::string field, Node value);
    // List: adds a value at the end.
    void append(Node value);

    // A copy with no source text anywhere in it: written wholly in Rose's layout.
    Node withoutSource() const;

    // False for what was made or replaced after reading.
    bool fromSource() const { return fromSource_; }
    // Object read from a file: the line where it begins (0 for one made anew).
    unsigned line() const { return line_; }

private:
    void dropSource();

    friend class Reader;
    friend class Writer;
    friend struct Document;

    Kind kind_ = Kind::String;
    std::string name_;
    std::vector<std::string> labels_;
    std::string tag_;
    std::string content_;       // string and text: the content; integer, float, boolean, reference: as written
    std::vector<Node> items_;
    std::vector<Field> fields_;

    // Source text, used only while fromSource_.
    bool fromSource_ = false;
    std::string lead_;          // blanks before the node in a list or the file
    std::string raw_;           // object and list: up to the first field or value; others: the whole value
    std::string tail_;          // object and list: blanks before the closing parenthesis
    unsigned line_ = 0;         // object: line of "(object" in the file
};

struct Field {
    std::string name;
    Node value;

    // Source text, used only while fromSource.
    bool fromSource = false;
    std::string lead;           // line break and indentation before the name
    std::string gap;            // blanks between name and value
};

// A whole petal file.
struct Document {
    // The objects in order: the Petal header first, then the model or unit.
    std::vector<Node> objects;
    // Line break of the file: "\r\n" or "\n"; what is written anew uses it.
    std::string newline = "\r\n";
    // Blanks after the last object.
    std::string tail;

    // Adds an object at the end of the file.
    void append(Node object);
};

}  // namespace standin::petal
