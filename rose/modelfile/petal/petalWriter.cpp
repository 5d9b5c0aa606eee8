/*
 * Walks a petal tree depth first and appends its text to one string. Each node and each field is
 * judged by itself: one that came from the source is copied from the pieces kept of it, one made
 * since is laid out from its level. So a new field can stand in an old object without moving its
 * neighbours. value picks the form by kind, and object and list call it again one level deeper.
 */
#include "rose/modelfile/petal/petalWriter.h"

#include <utility>

namespace standin::petal {

namespace {

// Rose pads field names to this width.
constexpr std::size_t fieldNameWidth = 10;

// One pass, so an added backslash is not escaped again: $CURDIR\Plan.cat becomes
// "$CURDIR\\Plan.cat".
std::string quote(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out + '"';
}

}  // namespace

// Good for one text: document and take both move the collected string out.
class Writer {
public:
    explicit Writer(std::string newline) : nl_(std::move(newline)) {}

    std::string document(const Document& doc)
    {
        bool first = true;
        for (const Node& object : doc.objects) {
            // The lead is what stood before the object in the file. A made object gets a blank
            // line before it instead, or just a line break when it is the first.
            if (object.fromSource_)
                out_ += object.lead();
            else
                out_ += first ? nl_ : nl_ + nl_;
            value(object, 0);
            first = false;
        }
        out_ += doc.tail;
        if (!doc.objects.empty() && !doc.objects.back().fromSource_ && doc.tail.empty())
            out_ += nl_;
        return std::move(out_);
    }

    // value at the level of the line holding it; its fields or items are
    // one level deeper.
    void value(const Node& n, int level)
    {
        // Objects and lists are walked even when they were read, because something below them may
        // have changed; their raw text is only the part before the first field or item.
        switch (n.kind_) {
        case Kind::Object:
            object(n, level);
            return;
        case Kind::List:
            list(n, level);
            return;
        default:
            break;
        }
        // Here raw is the whole value. A part changed inside a tuple or typed value that was read
        // does not show unless the value itself no longer counts as from the source.
        if (n.fromSource_) {
            out_ += n.raw();
            return;
        }
        switch (n.kind_) {
        case Kind::String:
            out_ += quote(n.content_.str());
            break;
        case Kind::Text:
            text(n.content_.str(), level);
            break;
        // Written as held, so the content must already be the full spelling.
        case Kind::Integer:
        case Kind::Float:
        case Kind::Boolean:
        case Kind::Reference:
            out_ += n.content_.str();
            break;
        case Kind::Typed:
            out_ += "(value ";
            out_ += n.name();
            for (const Node& part : n.items()) {
                out_ += ' ';
                // The parts stay on the line of the value, so the level does not grow.
                value(part, level);
            }
            out_ += ')';
            break;
        case Kind::Tuple:
        case Kind::Point: {
            out_ += '(';
            bool first = true;
            for (const Node& part : n.items()) {
                if (!first)
                    out_ += n.kind_ == Kind::Point ? ", " : " ";
                value(part, level);
                first = false;
            }
            out_ += ')';
            break;
        }
        case Kind::Object:
        case Kind::List:
            break;
        }
    }

    std::string take() { return std::move(out_); }

private:
    // Level 3 gives one tab and four blanks.
    void indent(int level)
    {
        out_ += nl_;
        out_.append(static_cast<std::size_t>(level / 2), '\t');
        if (level % 2 != 0)
            out_ += "    ";
    }

    // The text as | lines; a text ends with its line break and the
    // indentation of the line holding it.
    void text(std::string_view content, int level)
    {
        // "a\nb" at level 1 gives the lines |a and |b, then a line break and four blanks. An empty
        // text still gives one line with a bare |.
        std::size_t begin = 0;
        for (;;) {
            const std::size_t end = content.find('\n', begin);
            out_ += nl_ + "|";
            out_ += content.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
            if (end == std::string_view::npos)
                break;
            begin = end + 1;
        }
        indent(level);
    }

    void object(const Node& n, int level)
    {
        if (n.fromSource_) {
            out_ += n.raw();
        } else {
            out_ += "(object ";
            out_ += n.name();
            for (const std::string& label : n.labels())
                out_ += ' ' + quote(label);
            if (!n.tag().empty()) {
                out_ += " @";
                out_ += n.tag();
            }
        }
        // The field's head and its value are judged apart: a new value in a field that was read
        // keeps the old spacing before it.
        for (const Field& f : n.fields()) {
            if (f.fromSource()) {
                out_ += f.lead();
                out_ += f.name.str();
                out_ += f.gap();
            } else {
                indent(level + 1);
                out_ += f.name.str();
                // "quid" gets six blanks here; a name of ten or more characters gets none, only
                // the blank and tab below.
                if (f.name.size() < fieldNameWidth)
                    out_.append(fieldNameWidth - f.name.size(), ' ');
                out_ += " \t";
            }
            value(f.value, level + 1);
        }
        if (n.fromSource_)
            out_ += n.tail();
        out_ += ')';
    }

    void list(const Node& n, int level)
    {
        if (n.fromSource_) {
            out_ += n.raw();
        } else {
            out_ += "(list";
            if (!n.name().empty()) {
                out_ += ' ';
                out_ += n.name();
            }
        }
        for (const Node& item : n.items()) {
            if (item.fromSource_)
                out_ += item.lead();
            else
                indent(level + 1);
            value(item, level + 1);
        }
        if (n.fromSource_)
            out_ += n.tail();
        out_ += ')';
    }

    std::string nl_;
    std::string out_;
};

std::string writePetal(const Document& document)
{
    return Writer(document.newline).document(document);
}

// A value that was read comes back as it stood, whatever level and newline say; these shape only
// what was made since.
std::string writePetalValue(const Node& value, int level, const std::string& newline)
{
    Writer w(newline);
    w.value(value, level);
    return w.take();
}

}  // namespace standin::petal
