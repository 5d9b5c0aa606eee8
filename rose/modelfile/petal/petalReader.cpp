/*
 * Parses the bytes of a petal file by recursive descent into a Document whose nodes are views into
 * those bytes. read takes the top-level objects one by one; composite reads an object or list and
 * calls value for what it contains, which leads back to composite or to the flat forms in flat and
 * scalar. All of them move the one position pos_ forward and record the sizes of the blanks they
 * pass, so the layout is not lost. References are collected on the way and checked once everything
 * is read, and any error throws ModelFileError with its line. The bytes must outlive the nodes, so
 * the Document takes a share in them.
 */
#include "rose/modelfile/petal/petalReader.h"

#include "rose/standin/modelFileIo.h"
#include "rose/standin/standin.h"

#include "basics/encoding.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <limits>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

namespace standin::petal {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Spelled out as ranges so that neither the locale nor the sign of char matters: bytes from 0x80
// up are not word characters.
bool isWordChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

// One pass over the bytes. Objects and lists nest by recursion, bounded by
// maxDepth; everything else is flat. The nodes refer to the bytes (their
// source text, names and content are views into them).
class Reader {
public:
    // Keeps a view of the bytes and a reference to the path, so both must outlive the reader.
    Reader(std::string_view bytes, const std::string& path) : s_(bytes), path_(path) {}

    Document read()
    {
        Document doc;
        // The first line break decides for the whole document, and a file without one gets LF. The
        // test lf > 0 guards the look at the byte before it.
        const auto lf = s_.find('\n');
        doc.newline = lf != std::string_view::npos && lf > 0 && s_[lf - 1] == '\r' ? "\r\n" : "\n";
        for (;;) {
            const std::size_t leadBegin = pos_;
            blanks();
            // Blanks after the last object are kept as the tail. Empty input ends here too and
            // gives a document without objects.
            if (atEnd()) {
                doc.tail = std::string(s_.substr(leadBegin));
                return doc;
            }
            if (s_[pos_] == ')')
                fail("unbalanced parenthesis: \")\" without its \"(\"");
            // Recognizes a file that stops inside the opening word: if only "(obj" is left, it
            // equals the first four characters of "(object". This has to come before the next
            // check, which would report it as something unexpected.
            if (std::string_view("(object").substr(0, s_.size() - pos_) == s_.substr(pos_))
                fail("a value is cut off at the end of the file: " + describeHere());
            if (!startsWith("(object"))
                fail("expected \"(object\" at the top level, found " + describeHere());
            // The narrowing loses nothing, because readSource refuses sources whose size does not
            // fit 32 bits.
            const auto lead = static_cast<std::uint32_t>(pos_ - leadBegin);
            doc.objects.push_back(composite(0));
            doc.objects.back().lead_ = lead;
        }
    }

    // Every reference @N names a tag of the file.
    void checkReferences() const
    {
        // Can only run after read, as an object may refer to a tag that is defined further down.
        // Tags are compared by their digits as text, not as numbers.
        for (const auto& [tag, at] : references_)
            if (!tags_.count(tag))
                failAt(at, "unknown tag: @" + std::string(tag) + " refers to no object of the file");
    }

private:
    [[noreturn]] void failAt(std::size_t at, const std::string& what) const
    {
        const auto line = 1 + std::count(s_.begin(), s_.begin() + static_cast<std::ptrdiff_t>(std::min(at, s_.size())), '\n');
        throw ModelFileError("Rose model file " + detail::shownPath(path_) + ", line " + std::to_string(line) + ": " + what);
    }
    [[noreturn]] void fail(const std::string& what) const { failAt(pos_, what); }

    bool atEnd() const { return pos_ >= s_.size(); }

    // The line of the byte at `at`, no earlier than the last one asked for.
    unsigned lineAt(std::size_t at)
    {
        // Only the stretch since the last call is counted, so all the calls together pass over the
        // file at most once. An earlier position would give std::count a reversed range; composite
        // keeps the order by asking for its line before it reads its contents.
        line_ += static_cast<unsigned>(std::count(s_.begin() + static_cast<std::ptrdiff_t>(lineScan_),
                                                  s_.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
        lineScan_ = at;
        return line_;
    }

    // Matches whole words only: "value" does not match at "values", but it does at the very end of
    // the input.
    bool startsWith(std::string_view word) const
    {
        return s_.substr(pos_, word.size()) == word &&
               (pos_ + word.size() >= s_.size() || !isWordChar(s_[pos_ + word.size()]));
    }

    // What stands at the reading position, for messages.
    std::string describeHere() const
    {
        if (atEnd())
            return "the end of the file";
        // Unsigned, so that a byte such as 0xE4 compares as 228 and is printed with two hex
        // digits.
        const unsigned char c = static_cast<unsigned char>(s_[pos_]);
        if (c == 0)
            return "binary data (a NUL byte)";
        if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", c);
            return std::string("the byte ") + hex;
        }
        std::size_t end = pos_ + 1;
        // A word is shown up to 40 characters, anything else as its single first character.
        while (end < s_.size() && isWordChar(s_[end]) && isWordChar(s_[pos_]) && end - pos_ < 40)
            ++end;
        return "\"" + cp1252ToUtf8(s_.substr(pos_, end - pos_)) + "\"";
    }

    // Skips blanks and line breaks. Stops before the line break of a line
    // starting with |: that break begins a multi-line text.
    void blanks()
    {
        // At CR LF followed by |, the loop stops on the CR, so text finds the whole line break
        // still ahead of it.
        while (!atEnd() && isBlank(s_[pos_])) {
            if (textStartsAt(pos_))
                break;
            ++pos_;
        }
    }

    // A line break at `at` followed by a line starting with |.
    bool textStartsAt(std::size_t at) const
    {
        // Steps over the CR of a CR LF pair in the local copy only; the reading position does not
        // move. The index passed in must lie inside the input.
        if (s_[at] == '\r' && at + 1 < s_.size() && s_[at + 1] == '\n')
            ++at;
        return s_[at] == '\n' && at + 1 < s_.size() && s_[at + 1] == '|';
    }

    std::string_view word(const char* what)
    {
        const std::size_t begin = pos_;
        while (!atEnd() && isWordChar(s_[pos_]))
            ++pos_;
        // The end of the input is tested first so that a truncated file gets its own message. A
        // word that runs up to the end is returned as it is, and the caller has to check for the
        // end.
        if (pos_ == begin && atEnd())
            fail(std::string("cut off at the end of the file, where ") + what + " should follow");
        if (pos_ == begin)
            fail(std::string("expected ") + what + ", found " + describeHere());
        return s_.substr(begin, pos_ - begin);
    }

    // "..." with \" and \\; the content is added to content when given.
    // The string may hold raw line breaks (LF or CR LF, kept as they are):
    // Rose writes a name typed with a line break that way.
    void quoted(std::string* content)
    {
        // The opening quote is remembered for the error message, as an unterminated string is only
        // noticed at the end of the file, far from its cause.
        const std::size_t begin = pos_++;
        for (;;) {
            if (atEnd())
                failAt(begin, "unterminated string");
            const char c = s_[pos_++];
            if (c == '"')
                return;
            if (c == '\0')
                fail("binary data (a NUL byte) in a string");
            // Only an escaped backslash or quote is unescaped. Before any other character the
            // backslash is kept, so \n stays two characters.
            if (c == '\\' && !atEnd() && (s_[pos_] == '\\' || s_[pos_] == '"')) {
                if (content)
                    *content += s_[pos_];
                ++pos_;
            } else if (content) {
                *content += c;
            }
        }
    }

    // At the line break before the first | line: the lines up to the last
    // one, its line break and the indentation after it.
    Node text()
    {
        const std::size_t begin = pos_;
        Node n;
        n.kind_ = Kind::Text;
        while (!atEnd() && textStartsAt(pos_)) {
            // Skips the line break and the |: three bytes with CR LF, two with a bare LF.
            pos_ += s_[pos_] == '\r' ? 3 : 2;
            const std::size_t lineBegin = pos_;
            while (!atEnd() && s_[pos_] != '\n') {
                if (s_[pos_] == '\0')
                    fail("binary data (a NUL byte) in a text");
                ++pos_;
            }
            // The scan stops at LF, so with CR LF the CR has been passed already. Going back
            // before it lets textStartsAt see the complete line break when it looks for another |
            // line. A CR that ends the input belongs to the line.
            std::size_t lineEnd = pos_;
            if (lineEnd > lineBegin && s_[lineEnd - 1] == '\r' && !atEnd())
                --lineEnd;
            pos_ = lineEnd;
        }
        // The line break after the last line and the indentation of the next.
        if (!atEnd() && s_[pos_] == '\r' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '\n')
            pos_ += 2;
        else if (!atEnd() && s_[pos_] == '\n')
            ++pos_;
        while (!atEnd() && (s_[pos_] == ' ' || s_[pos_] == '\t'))
            ++pos_;
        // The content starts at the line break before the first | and includes the indentation
        // after the last line. A field that follows directly therefore has a lead of 0.
        n.content_ = Piece::view(s_.substr(begin, pos_ - begin));
        n.fromSource_ = true;
        return n;
    }

    // A string, text, number, TRUE/FALSE or @N.
    Node scalar()
    {
        const std::size_t begin = pos_;
        const char c = s_[pos_];
        Node n;
        if (c == '\r' || c == '\n')
            return text();
        if (c == '"') {
            n.kind_ = Kind::String;
            // Nothing is decoded here. The string is only checked and passed over, and its content
            // keeps the quotes and escapes as written.
            quoted(nullptr);
        } else if (c == '@') {
            ++pos_;
            if (atEnd())
                fail("a value is cut off at the end of the file: \"@\"");
            if (!isDigit(s_[pos_]))
                fail("expected the number of a tag after \"@\"");
            const std::size_t digits = pos_;
            while (!atEnd() && isDigit(s_[pos_]))
                ++pos_;
            n.kind_ = Kind::Reference;
            // digits - 1 is the position of the @, which checkReferences needs to name the line.
            references_.emplace_back(s_.substr(digits, pos_ - digits), digits - 1);
        } else if (isDigit(c) || c == '-' || c == '+') {
            // Passes the sign or first digit without a check; the tests below demand that the last
            // character be a digit. So "-" and "1." are refused, as is "12ab", where a word
            // character follows.
            ++pos_;
            while (!atEnd() && isDigit(s_[pos_]))
                ++pos_;
            n.kind_ = Kind::Integer;
            if (!atEnd() && s_[pos_] == '.') {
                ++pos_;
                while (!atEnd() && isDigit(s_[pos_]))
                    ++pos_;
                n.kind_ = Kind::Float;
            }
            // At the end of the input a number without its last digit counts as cut off; anywhere
            // else it is malformed.
            if (atEnd() && !isDigit(s_[pos_ - 1]))
                failAt(begin, "a value is cut off at the end of the file: " +
                                  std::string(s_.substr(begin, pos_ - begin)));
            if (!isDigit(s_[pos_ - 1]) || (!atEnd() && isWordChar(s_[pos_])))
                failAt(begin, "malformed number");
        } else if (startsWith("TRUE") || startsWith("FALSE")) {
            pos_ += s_[pos_] == 'T' ? 4 : 5;
            n.kind_ = Kind::Boolean;
        } else if (isWordChar(c)) {
            std::size_t end = pos_;
            while (end < s_.size() && isWordChar(s_[end]))
                ++end;
            // A word that reaches the end of the input may be the start of a longer one, such as
            // "TR" of TRUE, so it is reported as cut off and not as unknown.
            if (end == s_.size())
                fail("a value is cut off at the end of the file: " + describeHere());
            fail("unknown value " + describeHere());
        } else {
            fail("expected a value, found " + describeHere());
        }
        n.content_ = Piece::view(s_.substr(begin, pos_ - begin));
        n.fromSource_ = true;
        return n;
    }

    // (value NAME scalar), ("a" 1 ...), (1, 2): flat, at "(".
    Node flat()
    {
        const std::size_t begin = pos_++;
        Node n;
        Node::Body& body = n.body();
        blanks();
        if (startsWith("value")) {
            pos_ += 5;
            n.kind_ = Kind::Typed;
            blanks();
            body.name = Piece::view(word("the type of the value"));
            blanks();
            // The position of the opening parenthesis is passed along so that part can blame it if
            // the file ends here.
            body.items.push_back(part(begin));
            blanks();
        } else if (!atEnd() && isWordChar(s_[pos_]) && !isDigit(s_[pos_])) {
            const std::string what = cp1252ToUtf8(word("a word"));
            if (atEnd())
                failAt(begin, "a value is cut off at the end of the file: \"(" + what + "\"");
            fail("unknown construct \"(" + what + "\"");
        } else {
            // Starts as a tuple and turns into a point at the first comma. In (1, 2) the comma
            // comes after exactly one item and changes the kind; in (1, 2, 3) the second comma is
            // refused.
            n.kind_ = Kind::Tuple;
            body.items.reserve(2);
            for (;;) {
                if (atEnd())
                    failAt(begin, "unbalanced parenthesis: the value begun here is not closed at the end of the file");
                if (s_[pos_] == ')')
                    break;
                if (s_[pos_] == ',') {
                    if (body.items.size() != 1 || n.kind_ == Kind::Point)
                        fail("unexpected \",\"");
                    n.kind_ = Kind::Point;
                    ++pos_;
                } else {
                    body.items.push_back(part(begin));
                }
                blanks();
            }
            if (body.items.empty())
                failAt(begin, "empty parentheses");
            // Catches what the comma test lets through, such as (1,) with one item or a point with
            // a decimal number.
            if (n.kind_ == Kind::Point && (body.items.size() != 2 || body.items[0].kind_ != Kind::Integer ||
                                           body.items[1].kind_ != Kind::Integer))
                failAt(begin, "a point has two integers");
        }
        // These checks serve the typed form; the tuple loop above only leaves at a ")".
        if (atEnd())
            failAt(begin, "unbalanced parenthesis: the value begun here is not closed at the end of the file");
        if (s_[pos_] != ')')
            fail("expected \")\" closing the value, found " + describeHere());
        ++pos_;
        n.content_ = Piece::view(s_.substr(begin, pos_ - begin));
        n.fromSource_ = true;
        return n;
    }

    // Refusing parentheses here keeps the flat values flat: they cannot nest, so composite alone
    // has to limit the depth.
    Node part(std::size_t begin)
    {
        if (atEnd())
            failAt(begin, "unbalanced parenthesis: the value begun here is not closed at the end of the file");
        if (s_[pos_] == '(')
            fail("unknown construct: parentheses inside a tuple or typed value");
        if (s_[pos_] == ')')
            fail("expected a value, found \")\"");
        return scalar();
    }

    // Any value, at its first character.
    Node value(int depth)
    {
        // Must not be called at the end of the input, as the first character is read unchecked.
        // Both callers in composite test for that.
        if (s_[pos_] == '(') {
            const std::size_t open = pos_++;
            blanks();
            const bool nested = startsWith("object") || startsWith("list");
            // The look ahead only decides which reader to call. Both expect to start at the "(",
            // so the position is put back.
            pos_ = open;
            return nested ? composite(depth + 1) : flat();
        }
        return scalar();
    }

    // (object ...) or (list ...), at "(".
    Node composite(int depth)
    {
        // The outermost object has depth 0, so maxDepth levels are allowed. The limit keeps a
        // deeply nested file from exhausting the call stack.
        if (depth >= maxDepth)
            fail("objects and lists nest deeper than " + std::to_string(maxDepth) + " levels");
        const std::size_t begin = pos_++;
        Node n;
        n.fromSource_ = true;
        Node::Body& body = n.body();
        body.line = lineAt(begin);
        blanks();
        const bool object = startsWith("object");
        // Skips "object" or "list" without testing for the latter: the callers come here only
        // after seeing one of the two words.
        pos_ += object ? 6 : 4;
        n.kind_ = object ? Kind::Object : Kind::List;
        if (object) {
            blanks();
            body.name = Piece::view(word("the class of the object"));
        } else {
            // Rose leaves some lists unnamed.
            const std::size_t before = pos_;
            blanks();
            // A digit, TRUE or FALSE is the first item of an unnamed list and not its name. In
            // that case the blanks are given back, so that they count as the lead of that item.
            if (!atEnd() && isWordChar(s_[pos_]) && !isDigit(s_[pos_]) && !startsWith("TRUE") && !startsWith("FALSE"))
                body.name = Piece::view(word("the name of the list"));
            else
                pos_ = before;
        }
        if (object)
            for (;;) {
                // The labels and the tag stand on the line of the class name.
                const std::size_t before = pos_;
                while (!atEnd() && (s_[pos_] == ' ' || s_[pos_] == '\t'))
                    ++pos_;
                // The tag closes the head of the object: neither a label nor a second tag is
                // accepted after it.
                const bool tagged = body.labels && !body.labels->tag.empty();
                if (!atEnd() && s_[pos_] == '"' && !tagged) {
                    if (!body.labels)
                        body.labels = std::make_unique<Node::Labels>();
                    // Unlike string values, labels are decoded at once, each into its own
                    // std::string.
                    quoted(&body.labels->labels.emplace_back());
                } else if (!atEnd() && s_[pos_] == '@' && !tagged) {
                    ++pos_;
                    const std::size_t digits = pos_;
                    while (!atEnd() && isDigit(s_[pos_]))
                        ++pos_;
                    if (pos_ == digits)
                        fail(atEnd() ? "a value is cut off at the end of the file: \"@\""
                                     : "expected the number of a tag after \"@\"");
                    if (!body.labels)
                        body.labels = std::make_unique<Node::Labels>();
                    const std::string_view tag = s_.substr(digits, pos_ - digits);
                    body.labels->tag = std::string(tag);
                    // The set holds the view into the source and not into body.labels->tag, whose
                    // characters may move along with the node.
                    tags_.insert(tag);
                } else {
                    // The blanks after the head belong to the first field's lead or to the tail,
                    // so they are given back.
                    pos_ = before;
                    break;
                }
            }
        // The content of an object or list is only its head, from the "(" through the name, labels
        // and tag. What it contains is held in its fields or items.
        n.content_ = Piece::view(s_.substr(begin, pos_ - begin));
        // For messages only.
        const auto what = [&] { return (object ? "object " : "list ") + cp1252ToUtf8(body.name.str()); };
        // Everything from mark upwards belongs to this level. With 3 entries on the stack the mark
        // is 3; a nested object that adds 2 more moves them out before it returns, and the stack
        // is back at 3.
        const std::size_t mark = object ? fields_.size() : items_.size();
        for (;;) {
            const std::size_t leadBegin = pos_;
            blanks();
            const auto lead = static_cast<std::uint32_t>(pos_ - leadBegin);
            if (atEnd())
                failAt(begin, "unbalanced parenthesis: the " + what() + " begun here is not closed at the end of the file");
            if (s_[pos_] == ')') {
                ++pos_;
                // The offset counts from this object's "(" to the blanks before its ")". In
                // "(object A", " x 1", ")" on three lines with LF, the last line break is at
                // offset 14, so tailAt is 14 and tailSize is 1.
                body.tailAt = static_cast<std::uint32_t>(leadBegin - begin);
                body.tailSize = lead;
                // The fields or items are gathered on a stack shared by all
                // levels, then moved into a vector of their number.
                if (object) {
                    body.fields.reserve(fields_.size() - mark);
                    std::move(fields_.begin() + static_cast<std::ptrdiff_t>(mark), fields_.end(),
                              std::back_inserter(body.fields));
                    fields_.erase(fields_.begin() + static_cast<std::ptrdiff_t>(mark), fields_.end());
                } else {
                    body.items.reserve(items_.size() - mark);
                    std::move(items_.begin() + static_cast<std::ptrdiff_t>(mark), items_.end(),
                              std::back_inserter(body.items));
                    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(mark), items_.end());
                }
                return n;
            }
            if (object) {
                if (!isWordChar(s_[pos_]) || isDigit(s_[pos_]))
                    fail("expected a field name of the " + what() + ", found " + describeHere());
                Field f;
                f.leadSize = lead;
                f.name = Piece::view(word("a field name"));
                // The gap is what stands between the name and its value. For a multi-line text it
                // ends before the line break, which belongs to the text.
                const std::size_t gapBegin = pos_;
                blanks();
                f.gapSize = static_cast<std::uint32_t>(pos_ - gapBegin);
                if (atEnd())
                    failAt(begin, "unbalanced parenthesis: the " + what() + " begun here is not closed at the end of the file");
                if (s_[pos_] == ')')
                    fail("the field " + cp1252ToUtf8(f.name.str()) + " has no value");
                // The field is built in a local and pushed only once its value is complete.
                // Reading the value may push and remove fields on the same stack, which could move
                // entries in memory and would mix the levels.
                f.value = value(depth);
                fields_.push_back(std::move(f));
            } else {
                Node item = value(depth);
                // Items keep their lead in the node itself, whereas fields keep it in leadSize.
                item.lead_ = lead;
                items_.push_back(std::move(item));
            }
        }
    }

    std::string_view s_;
    const std::string& path_;
    std::size_t pos_ = 0;
    // These two belong together: line_ is the line of the byte at lineScan_.
    std::size_t lineScan_ = 0;
    unsigned line_ = 1;
    std::unordered_set<std::string_view> tags_;
    std::vector<std::pair<std::string_view, std::size_t>> references_;   // tag, where
    // The fields and items of the objects and lists being read.
    std::vector<Field> fields_;
    std::vector<Node> items_;
};

namespace {

Document readSource(std::shared_ptr<const std::string> source, const std::string& path)
{
    // Leads, gaps and tail offsets are stored in 32 bits, so anything larger is refused before
    // reading starts.
    if (source->size() > std::numeric_limits<std::uint32_t>::max())
        throw ModelFileError("Rose model file " + detail::shownPath(path) + ": too large (4 GiB or more)");
    Reader reader(*source, path);
    Document doc = reader.read();
    reader.checkReferences();
    // The nodes are views into this string. Moving the shared_ptr leaves the string where it is,
    // so they stay valid for as long as the source is held.
    doc.source = std::move(source);
    return doc;
}

}  // namespace

Document readPetal(std::string_view bytes, const std::string& path)
{
    // The bytes are copied, so the caller's buffer may go away afterwards.
    return readSource(std::make_shared<const std::string>(bytes), path);
}

Document readPetalFile(const std::string& path)
{
    return readSource(std::make_shared<const std::string>(detail::readWholeFile(path)), path);
}

}  // namespace standin::petal
