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
// are the file's bytes, in the code page its header names (charSet; 0 is
// Windows-1252); a quoted string may hold raw line breaks (CR LF or LF), as
// Rose writes a name typed with a line break.
#pragma once

#include <cstdint>
#include <memory>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace standin::petal {

enum class Kind : std::uint8_t {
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

// A piece of text: a view into the bytes of the file a node was read from,
// or text of its own (for what is made or replaced after reading).
class Piece {
public:
    Piece() = default;
    // A view: the bytes stay where they are, as long as the piece is used.
    static Piece view(std::string_view text);
    // Text of its own: a copy.
    static Piece own(std::string_view text);
    Piece(const Piece& other);
    Piece(Piece&& other) noexcept;
    Piece& operator=(const Piece& other);
    Piece& operator=(Piece&& other) noexcept;
    ~Piece() { release(); }

    std::string_view str() const { return {data_, size_}; }
    operator std::string_view() const { return str(); }
    const char* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // A view into the bytes of a file (not a copy, not the empty piece).
    bool isView() const { return data_ != nullptr && !owned_; }
    bool operator==(std::string_view other) const { return str() == other; }
    friend bool operator==(const Piece& a, const Piece& b) { return a.str() == b.str(); }

private:
    void release();

    const char* data_ = nullptr;
    std::uint32_t size_ = 0;
    bool owned_ = false;
};

struct Field;

// A node read from a file refers to the bytes of its Document (Document::
// source) for its source text and its content: it must not outlive them.
// withoutSource gives a copy that refers to nothing.
class Node {
public:
    // The empty string.
    Node() = default;
    Node(const Node& other);
    Node(Node&&) noexcept;
    Node& operator=(const Node& other);
    Node& operator=(Node&&) noexcept;
    ~Node();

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
    std::string_view name() const;
    // Object: the strings after the class name.
    const std::vector<std::string>& labels() const;
    // Object: the digits of its tag @N, empty when it has none.
    std::string_view tag() const;

    // The value as text: a string or multi-line text its content (lines
    // separated by \n); an integer, float, TRUE/FALSE or @N as written; a
    // typed value the text of its value; a tuple or point its parts as
    // written, separated by a blank; an object or list its name.
    std::string text() const;

    // List: the values; tuple, point, typed value: the parts.
    const std::vector<Node>& items() const;
    std::vector<Node>& items();
    // Object: the fields in order.
    const std::vector<Field>& fields() const;
    std::vector<Field>& fields();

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
    unsigned line() const;

private:
    // What only objects, lists, tuples, points and typed values have.
    struct Body;
    // The labels and the tag of an object that has either.
    struct Labels;

    Body& body();
    void dropSource();
    // Source text, only while fromSource_.
    std::string_view lead() const { return {content_.data() - lead_, lead_}; }
    std::string_view raw() const { return content_.str(); }
    std::string_view tail() const;

    friend class Reader;
    friend class Writer;
    friend struct Document;

    // Read from a file: the source text of the node itself, for an object or
    // list up to its first field or value, for anything else the whole value
    // (a string with its quotes, a text with its | lines). Made anew: a
    // string's or text's content, an integer, float, boolean or reference as
    // written.
    Piece content_;
    std::unique_ptr<Body> body_;
    // Source: the length of the blanks before the node in a list or the
    // file; they end where content_ begins.
    std::uint32_t lead_ = 0;
    Kind kind_ = Kind::String;
    bool fromSource_ = false;
};

struct Field {
    // Read from a file: a view into its bytes.
    Piece name;
    Node value;

    // Read from a file and not made anew: the line break and indentation
    // before the name, and the blanks between name and value are kept.
    bool fromSource() const { return name.isView(); }
    std::string_view lead() const { return {name.data() - leadSize, leadSize}; }
    std::string_view gap() const { return {name.data() + name.size(), gapSize}; }

    // Source: the sizes of the blanks before and after the name.
    std::uint32_t leadSize = 0;
    std::uint32_t gapSize = 0;
};

struct Node::Labels {
    std::vector<std::string> labels;
    std::string tag;
};

struct Node::Body {
    Body() = default;
    Body(const Body& other)
        : name(other.name), items(other.items), fields(other.fields),
          labels(other.labels ? std::make_unique<Labels>(*other.labels) : nullptr), line(other.line),
          tailAt(other.tailAt), tailSize(other.tailSize)
    {
    }
    Body& operator=(const Body&) = delete;

    Piece name;
    std::vector<Node> items;
    std::vector<Field> fields;
    std::unique_ptr<Labels> labels;
    unsigned line = 0;
    // Source: the blanks before the closing parenthesis, where they begin
    // counted from the beginning of the node's source text, and their size.
    std::uint32_t tailAt = 0;
    std::uint32_t tailSize = 0;
};

// A whole petal file.
struct Document {
    // The objects in order: the Petal header first, then the model or unit.
    std::vector<Node> objects;
    // Line break of the file: "\r\n" or "\n"; what is written anew uses it.
    std::string newline = "\r\n";
    // Blanks after the last object.
    std::string tail;
    // The bytes of the file, which the nodes read from it refer to; shared
    // by copies of the document (the bytes never change), so a copy's nodes
    // stay valid however long either copy lives.
    std::shared_ptr<const std::string> source;

    // Adds an object at the end of the file.
    void append(Node object);
};

// Every object of the document, depth first, without recursion: visit(object)
// answers whether to go on into what the object holds.
void forEachObject(const Document& document, const std::function<bool(const Node&)>& visit);

}  // namespace standin::petal
