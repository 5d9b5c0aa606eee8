/*
 * Makes, finds and edits the nodes of a petal tree. The static makers fill a node by its kind:
 * single values keep their written form in content_, composite ones their parts in items_. A value
 * passed to set, add, insert or append first loses its source text, so it is laid out anew at its
 * new place. Lookups by field name take the first match.
 */
#include "rose/standin/petalDocument.h"

#include <algorithm>
#include <utility>

namespace standin::petal {

Node Node::string(std::string text)
{
    Node n;
    // A line break decides the kind: "a" gives String, "a\nb" gives Text. The test must come
    // before the move, which takes the content out of text.
    n.kind_ = text.find('\n') == std::string::npos ? Kind::String : Kind::Text;
    n.content_ = std::move(text);
    return n;
}

Node Node::integer(long long value)
{
    Node n;
    n.kind_ = Kind::Integer;
    n.content_ = std::to_string(value);
    return n;
}

Node Node::decimal(std::string text)
{
    Node n;
    n.kind_ = Kind::Float;
    n.content_ = std::move(text);
    return n;
}

Node Node::boolean(bool value)
{
    Node n;
    n.kind_ = Kind::Boolean;
    n.content_ = value ? "TRUE" : "FALSE";
    return n;
}

Node Node::reference(unsigned tag)
{
    Node n;
    n.kind_ = Kind::Reference;
    n.content_ = "@" + std::to_string(tag);
    return n;
}

Node Node::point(long long x, long long y)
{
    Node n;
    n.kind_ = Kind::Point;
    n.items_.push_back(integer(x));
    n.items_.push_back(integer(y));
    return n;
}

Node Node::typed(std::string typeName, std::string text)
{
    Node n;
    n.kind_ = Kind::Typed;
    n.name_ = std::move(typeName);
    n.items_.push_back(string(std::move(text)));
    return n;
}

Node Node::object(std::string className, std::vector<std::string> labels, unsigned tag)
{
    Node n;
    n.kind_ = Kind::Object;
    n.name_ = std::move(className);
    n.labels_ = std::move(labels);
    if (tag != 0)
        n.tag_ = std::to_string(tag);
    return n;
}

Node Node::list(std::string name)
{
    Node n;
    n.kind_ = Kind::List;
    n.name_ = std::move(name);
    return n;
}

std::string Node::text() const
{
    switch (kind_) {
    case Kind::String:
    case Kind::Text:
    case Kind::Integer:
    case Kind::Float:
    case Kind::Boolean:
    case Kind::Reference:
        return content_;
    case Kind::Typed:
        return items_.empty() ? std::string() : items_.front().text();
    case Kind::Tuple:
    case Kind::Point: {
        // Parts are joined recursively: point(1072, 224) gives "1072 224".
        std::string all;
        for (const Node& part : items_) {
            if (!all.empty())
                all += ' ';
            all += part.text();
        }
        return all;
    }
    case Kind::Object:
    case Kind::List:
        return name_;
    }
    return {};
}

const Node* Node::find(std::string_view field) const
{
    for (const Field& f : fields_)
        if (f.name == field)
            return &f.value;
    return nullptr;
}

Node* Node::find(std::string_view field)
{
    // The const_cast only undoes what as_const added: *this is not const in this overload, so both
    // share one search.
    return const_cast<Node*>(std::as_const(*this).find(field));
}

std::string Node::fieldText(std::string_view field) const
{
    const Node* value = find(field);
    return value ? value->text() : std::string();
}

void Node::set(std::string_view field, Node value)
{
    value.dropSource();
    for (Field& f : fields_)
        if (f.name == field) {
            // Only the value is replaced; the field's own fromSource, lead and gap stay, so the
            // name keeps its place and blanks.
            f.value = std::move(value);
            return;
        }
    add(std::string(field), std::move(value));
}

void Node::setString(std::string_view field, std::string text)
{
    set(field, string(std::move(text)));
}

void Node::add(std::string field, Node value)
{
    value.dropSource();
    Field f;
    f.name = std::move(field);
    f.value = std::move(value);
    fields_.push_back(std::move(f));
}

void Node::insert(std::size_t index, std::string field, Node value)
{
    value.dropSource();
    Field f;
    f.name = std::move(field);
    f.value = std::move(value);
    // An index past the end is cut to fields_.size(): with 3 fields, index 10 inserts at position
    // 3, the end.
    fields_.insert(fields_.begin() + static_cast<std::ptrdiff_t>(std::min(index, fields_.size())), std::move(f));
}

void Node::append(Node value)
{
    value.dropSource();
    items_.push_back(std::move(value));
}

// Goes down the whole subtree, so that no nested item or field keeps text from the old place.
// Kinds, names and contents stay.
void Node::dropSource()
{
    fromSource_ = false;
    lead_.clear();
    raw_.clear();
    tail_.clear();
    for (Node& item : items_)
        item.dropSource();
    for (Field& f : fields_) {
        f.fromSource = false;
        f.lead.clear();
        f.gap.clear();
        f.value.dropSource();
    }
}

Node Node::withoutSource() const
{
    // The copy is deep, as children are held by value, so clearing it leaves this node's source
    // text intact.
    Node n = *this;
    n.dropSource();
    return n;
}

void Document::append(Node object)
{
    object.dropSource();
    objects.push_back(std::move(object));
}

}  // namespace standin::petal
