/*
 * Builds, copies, reads and edits the petal tree, whose nodes either view the bytes of the file
 * they came from or own their text. Piece carries that difference, and a Node adds a Body when its
 * kind has a name, parts or fields. Values put in through set, add, insert and append first pass
 * through dropSource, so they no longer depend on the document they were read from. text() decodes
 * raw source while fromSource_ is set and otherwise returns the stored content as it is.
 */
#include "rose/modelfile/petal/petalDocument.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace standin::petal {

Piece Piece::view(std::string_view text)
{
    Piece p;
    p.data_ = text.data();
    p.size_ = static_cast<std::uint32_t>(text.size());
    return p;
}

Piece Piece::own(std::string_view text)
{
    Piece p;
    p.owned_ = true;
    // Empty text allocates nothing: data_ stays null while owned_ is true, so isView() is false
    // and release() deletes a null pointer, which does nothing.
    if (!text.empty()) {
        char* copy = new char[text.size()];
        std::memcpy(copy, text.data(), text.size());
        p.data_ = copy;
        p.size_ = static_cast<std::uint32_t>(text.size());
    }
    return p;
}

Piece::Piece(const Piece& other) : data_(other.data_), size_(other.size_), owned_(other.owned_)
{
    // A view goes on sharing the file's bytes; owned text gets its own buffer, otherwise both
    // destructors would delete the same one.
    if (owned_ && data_) {
        char* copy = new char[size_];
        std::memcpy(copy, other.data_, size_);
        data_ = copy;
    }
}

Piece::Piece(Piece&& other) noexcept : data_(other.data_), size_(other.size_), owned_(other.owned_)
{
    // The source becomes an empty piece, so its destructor does not free the buffer that now
    // belongs here.
    other.data_ = nullptr;
    other.size_ = 0;
    other.owned_ = false;
}

Piece& Piece::operator=(const Piece& other)
{
    // The copy is complete before anything here changes, so a failed allocation leaves this piece
    // as it was.
    if (this != &other)
        *this = Piece(other);
    return *this;
}

Piece& Piece::operator=(Piece&& other) noexcept
{
    // On self-assignment release() would free the very text about to be taken over.
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        owned_ = std::exchange(other.owned_, false);
    }
    return *this;
}

void Piece::release()
{
    // data_ is left dangling, so a caller must overwrite it at once or be the destructor.
    if (owned_)
        delete[] data_;
}

// The body is copied in depth, with its items and fields, but views still refer to the same file
// bytes: the copy has the same lifetime limit as the original.
Node::Node(const Node& other)
    : content_(other.content_), body_(other.body_ ? std::make_unique<Body>(*other.body_) : nullptr),
      lead_(other.lead_), kind_(other.kind_), fromSource_(other.fromSource_)
{
}

Node& Node::operator=(const Node& other)
{
    if (this != &other)
        *this = Node(other);
    return *this;
}

// Defaulted here, where Body is complete, as the unique_ptr needs its definition to delete it. A
// node moved from keeps its kind and source flag but loses its content and body.
Node::Node(Node&&) noexcept = default;
Node& Node::operator=(Node&&) noexcept = default;
Node::~Node() = default;

Node::Body& Node::body()
{
    // Created on first demand, so the non-const items() and fields() give even a plain string a
    // body, while the const ones return a shared empty vector.
    if (!body_)
        body_ = std::make_unique<Body>();
    return *body_;
}

std::string_view Node::name() const
{
    return body_ ? body_->name.str() : std::string_view();
}

const std::vector<std::string>& Node::labels() const
{
    static const std::vector<std::string> none;
    return body_ && body_->labels ? body_->labels->labels : none;
}

std::string_view Node::tag() const
{
    return body_ && body_->labels ? std::string_view(body_->labels->tag) : std::string_view();
}

const std::vector<Node>& Node::items() const
{
    static const std::vector<Node> none;
    return body_ ? body_->items : none;
}

std::vector<Node>& Node::items()
{
    return body().items;
}

const std::vector<Field>& Node::fields() const
{
    static const std::vector<Field> none;
    return body_ ? body_->fields : none;
}

std::vector<Field>& Node::fields()
{
    return body().fields;
}

unsigned Node::line() const
{
    return body_ ? body_->line : 0;
}

std::string_view Node::tail() const
{
    // tailAt counts from the start of content_ but points past its end, into the file bytes behind
    // it. That holds while content_ is a view; without source both numbers are 0 and the result is
    // empty.
    return body_ ? std::string_view(content_.data() + body_->tailAt, body_->tailSize) : std::string_view();
}

Node Node::string(std::string text)
{
    Node n;
    // The content decides the kind: "ab" becomes a String, "a\nb" a Text. It is stored without
    // quotes or escapes.
    n.kind_ = text.find('\n') == std::string::npos ? Kind::String : Kind::Text;
    n.content_ = Piece::own(text);
    return n;
}

Node Node::integer(long long value)
{
    Node n;
    n.kind_ = Kind::Integer;
    n.content_ = Piece::own(std::to_string(value));
    return n;
}

Node Node::decimal(std::string text)
{
    Node n;
    n.kind_ = Kind::Float;
    n.content_ = Piece::own(text);
    return n;
}

Node Node::boolean(bool value)
{
    Node n;
    n.kind_ = Kind::Boolean;
    n.content_ = Piece::own(value ? "TRUE" : "FALSE");
    return n;
}

Node Node::reference(unsigned tag)
{
    Node n;
    n.kind_ = Kind::Reference;
    n.content_ = Piece::own("@" + std::to_string(tag));
    return n;
}

Node Node::point(long long x, long long y)
{
    Node n;
    n.kind_ = Kind::Point;
    n.body().items.push_back(integer(x));
    n.body().items.push_back(integer(y));
    return n;
}

Node Node::typed(std::string typeName, std::string text)
{
    Node n;
    n.kind_ = Kind::Typed;
    n.body().name = Piece::own(typeName);
    n.body().items.push_back(string(std::move(text)));
    return n;
}

Node Node::object(std::string className, std::vector<std::string> labels, unsigned tag)
{
    Node n;
    n.kind_ = Kind::Object;
    n.body().name = Piece::own(className);
    if (!labels.empty() || tag != 0) {
        n.body_->labels = std::make_unique<Labels>();
        n.body_->labels->labels = std::move(labels);
        if (tag != 0)
            n.body_->labels->tag = std::to_string(tag);
    }
    return n;
}

Node Node::list(std::string name)
{
    Node n;
    n.kind_ = Kind::List;
    n.body().name = Piece::own(name);
    return n;
}

namespace {

// The content of "..." as read: \" and \\ stand for " and \.
std::string unquoted(std::string_view raw)
{
    std::string content;
    // raw must still have both its quotes; with fewer than two characters the unsigned subtraction
    // would wrap around.
    content.reserve(raw.size() - 2);
    const std::size_t end = raw.size() - 1;
    for (std::size_t i = 1; i < end; ++i) {
        // A backslash before any other character is kept, so C:\\x\y is read as C:\x\y. The bound
        // on i + 1 keeps the closing quote from being taken as an escaped one.
        if (raw[i] == '\\' && i + 1 < end && (raw[i + 1] == '\\' || raw[i + 1] == '"'))
            ++i;
        content += raw[i];
    }
    return content;
}

// The content of a multi-line text as read, from its source text: a line
// break before every line (CR LF or LF) and | at its beginning; the line
// breaks are \n in the content, CRs at the end of a line are no part of it.
std::string textContent(std::string_view raw)
{
    std::string content;
    std::size_t at = 0;
    bool first = true;
    // Each round takes one line, starting at the break before it: CR LF |ab CR LF |c gives
    // "ab\nc". The first line that does not begin with | ends the text, as does the end of raw.
    for (;;) {
        std::size_t p = at;
        if (p + 1 < raw.size() && raw[p] == '\r' && raw[p + 1] == '\n')
            ++p;
        if (!(p + 1 < raw.size() && raw[p] == '\n' && raw[p + 1] == '|'))
            return content;
        const std::size_t begin = p + 2;
        std::size_t end = raw.find('\n', begin);
        if (end == std::string_view::npos)
            end = raw.size();
        std::size_t contentEnd = end;
        while (contentEnd > begin && raw[contentEnd - 1] == '\r')
            --contentEnd;
        // Testing content.empty() instead would lose the break after an empty first line: LF | LF
        // |x must give "\nx".
        if (!first)
            content += '\n';
        content.append(raw.substr(begin, contentEnd - begin));
        first = false;
        // Stays on the line feed, which the next round needs as the break before its line.
        at = end;
    }
}

}  // namespace

std::string Node::text() const
{
    switch (kind_) {
    case Kind::String:
        return fromSource_ ? unquoted(content_.str()) : std::string(content_.str());
    case Kind::Text:
        return fromSource_ ? textContent(content_.str()) : std::string(content_.str());
    case Kind::Integer:
    case Kind::Float:
    case Kind::Boolean:
    case Kind::Reference:
        return std::string(content_.str());
    case Kind::Typed:
        return items().empty() ? std::string() : items().front().text();
    case Kind::Tuple:
    case Kind::Point: {
        std::string all;
        for (const Node& part : items()) {
            // ("DataBaseSet" 800) gives DataBaseSet 800; empty parts at the beginning add no
            // blank.
            if (!all.empty())
                all += ' ';
            all += part.text();
        }
        return all;
    }
    case Kind::Object:
    case Kind::List:
        return std::string(name());
    }
    return {};
}

const Node* Node::find(std::string_view field) const
{
    // The first match wins, so a later field of the same name, which add allows, is reached
    // through fields() but not through find or set.
    for (const Field& f : fields())
        if (f.name.str() == field)
            return &f.value;
    return nullptr;
}

Node* Node::find(std::string_view field)
{
    // as_const selects the const overload; without it this would call itself without end. Casting
    // const away is valid because the node is not const here.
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
    for (Field& f : fields())
        if (f.name.str() == field) {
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
    f.name = Piece::own(field);
    f.value = std::move(value);
    // The vector may reallocate, so pointers obtained from find must not be used after a field is
    // added.
    fields().push_back(std::move(f));
}

void Node::insert(std::size_t index, std::string field, Node value)
{
    value.dropSource();
    Field f;
    f.name = Piece::own(field);
    f.value = std::move(value);
    std::vector<Field>& all = fields();
    // An index past the end is clamped: 9 with three fields inserts at 3, the end.
    all.insert(all.begin() + static_cast<std::ptrdiff_t>(std::min(index, all.size())), std::move(f));
}

void Node::append(Node value)
{
    value.dropSource();
    items().push_back(std::move(value));
}

void Node::dropSource()
{
    if (fromSource_) {
        switch (kind_) {
        case Kind::String:
        case Kind::Text:
        case Kind::Integer:
        case Kind::Float:
        case Kind::Boolean:
        case Kind::Reference:
            // text() has to run while fromSource_ is still true; afterwards it would return the
            // quotes, escapes and | marks as content.
            content_ = Piece::own(text());
            break;
        default:
            // For these kinds content_ is just the opening source text; the name and the parts
            // live in the body.
            content_ = Piece();
            break;
        }
        fromSource_ = false;
        lead_ = 0;
    }
    // Goes on even when this node itself was made anew, since its items or fields may still hold
    // nodes read from a file.
    if (!body_)
        return;
    if (body_->name.isView())
        body_->name = Piece::own(body_->name.str());
    body_->tailAt = 0;
    body_->tailSize = 0;
    for (Node& item : body_->items)
        item.dropSource();
    for (Field& f : body_->fields) {
        if (f.name.isView())
            f.name = Piece::own(f.name.str());
        // lead() and gap() count from the name's address, which now lies in a buffer of its own
        // with no blanks around it.
        f.leadSize = 0;
        f.gapSize = 0;
        f.value.dropSource();
    }
}

Node Node::withoutSource() const
{
    Node n = *this;
    n.dropSource();
    return n;
}

void Document::append(Node object)
{
    object.dropSource();
    objects.push_back(std::move(object));
}

void forEachObject(const Document& document, const std::function<bool(const Node&)>& visit)
{
    // Pushing in reverse makes the first entry come off first: with A holding B, followed by C,
    // the visits are A, B, C. The stack holds plain pointers, so visit must not change the tree.
    std::vector<const Node*> pending;
    for (auto it = document.objects.rbegin(); it != document.objects.rend(); ++it)
        pending.push_back(&*it);
    while (!pending.empty()) {
        const Node* n = pending.back();
        pending.pop_back();
        if (n->isObject()) {
            if (!visit(*n))
                continue;
            for (auto f = n->fields().rbegin(); f != n->fields().rend(); ++f)
                pending.push_back(&f->value);
        } else {
            // Lists and other values are not visited themselves, but are opened so that objects
            // inside them are found.
            for (auto item = n->items().rbegin(); item != n->items().rend(); ++item)
                pending.push_back(&*item);
        }
    }
}

}  // namespace standin::petal
