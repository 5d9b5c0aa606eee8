#include "app/lsp/languageFeatures.h"

#include "basics/encoding.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <ostream>
#include <sstream>
#include <set>
#include <string_view>

using nlohmann::json;

namespace features {
namespace {

json positionJson(const Position& p)
{
    return {{"line", p.line}, {"character", p.character}};
}

json rangeJson(const Range& r)
{
    return {{"start", positionJson(r.start)}, {"end", positionJson(r.end)}};
}

Range tokenRange(const DocumentAnalysis& a, uint32_t token, PositionEncoding encoding)
{
    const Token& t = a.tokens[token];
    return a.text.range(t.start, t.end, encoding);
}

const Symbol& symbolOf(const DocumentAnalysis& a, int s)
{
    return a.outline.symbols[static_cast<std::size_t>(s)];
}

// The symbol named by the token at the index, or -1.
int symbolAt(const DocumentAnalysis& a, uint32_t index)
{
    const int t = a.tokenAt(index);
    if (t < 0 || a.tokens[static_cast<std::size_t>(t)].kind != TokenKind::name)
        return -1;
    return a.outline.tokenSymbol[static_cast<std::size_t>(t)];
}

// Every token that names the symbol: its definition first, then the uses.
std::vector<uint32_t> namesOf(const DocumentAnalysis& a, int s, bool withDefinition)
{
    std::vector<uint32_t> tokens;
    const uint32_t definition = symbolOf(a, s).nameToken;
    const bool named = a.tokens[definition].kind == TokenKind::name;
    if (withDefinition && named)
        tokens.push_back(definition);
    for (uint32_t t = 0; t < a.outline.tokenSymbol.size(); ++t)
        if (a.outline.tokenSymbol[t] == s && t != definition)
            tokens.push_back(t);
    return tokens;
}

const char* keywordOf(SymbolKind kind)
{
    switch (kind) {
    case SymbolKind::transfer: return "TRANSFER";
    case SymbolKind::model: return "MODEL";
    case SymbolKind::derivatives: return "DERIVATIVES";
    case SymbolKind::topic: return "TOPIC";
    case SymbolKind::table: return "TABLE";
    case SymbolKind::attribute: return "attribute";
    case SymbolKind::domain: return "DOMAIN";
    case SymbolKind::element: return "element";
    case SymbolKind::view: return "VIEW";
    }
    return "";
}

// SymbolKind of the protocol.
int protocolKind(const DocumentAnalysis& a, const Symbol& s)
{
    switch (s.kind) {
    case SymbolKind::transfer: return 4;      // Package
    case SymbolKind::model: return 2;         // Module
    case SymbolKind::derivatives: return 2;   // Module
    case SymbolKind::topic: return 3;         // Namespace
    case SymbolKind::table: return 23;        // Struct
    case SymbolKind::attribute: return 8;     // Field
    case SymbolKind::domain:
        // An enumeration is an Enum, any other type a TypeParameter.
        return s.typeFirst < a.tokens.size() && a.textOf(a.tokens[s.typeFirst]) == "(" ? 10 : 26;
    case SymbolKind::element: return 22;      // EnumMember
    case SymbolKind::view: return 11;         // Interface
    }
    return 13;
}

std::string nameOf(const Symbol& s)
{
    return s.name.empty() ? std::string("(unnamed)") : cp1252ToUtf8(s.name);
}

// The type of an attribute or domain as written, on one line: blanks, line
// ends and comments between its tokens become one blank where there were any.
std::string typeText(const DocumentAnalysis& a, const Symbol& s)
{
    std::string text;
    std::string wide;
    const Token* previous = nullptr;
    for (uint32_t t = s.typeFirst; t < s.typeEnd && t < a.tokens.size(); ++t) {
        const Token& token = a.tokens[t];
        if (!token.significant())
            continue;
        if (previous && previous->end != token.start)
            text += ' ';
        // A token of ASCII characters reads the same in both encodings.
        const std::string_view cp = a.textOf(token);
        const bool ascii = std::all_of(cp.begin(), cp.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (!ascii)
            wide = a.utf8Of(token);
        const std::string_view piece = ascii ? cp : std::string_view(wide);
        previous = &token;
        if (token.kind != TokenKind::explanation) {
            text += piece;
            continue;
        }
        // Each run of blanks and line ends becomes one blank.
        const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
        for (std::size_t i = 0; i < piece.size();) {
            std::size_t j = i;
            while (j < piece.size() && !space(piece[j]))
                ++j;
            text.append(piece.data() + i, j - i);
            if (j == piece.size())
                break;
            text += ' ';
            while (j < piece.size() && space(piece[j]))
                ++j;
            i = j;
        }
    }
    return text;
}

std::string definitionText(const DocumentAnalysis& a, const Symbol& s)
{
    const std::string name = nameOf(s);
    switch (s.kind) {
    case SymbolKind::attribute:
        return name + ": " + (s.optional ? "OPTIONAL " : "") + typeText(a, s) + ";";
    case SymbolKind::domain:
        return name + " = " + typeText(a, s) + ";";
    case SymbolKind::element:
        return name;
    case SymbolKind::table: {
        std::string text = std::string(s.optional ? "OPTIONAL " : "") + "TABLE " + name + " =";
        for (int c = s.firstChild; c >= 0; c = symbolOf(a, c).nextSibling) {
            const Symbol& attribute = symbolOf(a, c);
            if (attribute.kind == SymbolKind::attribute)
                text += "\n  " + definitionText(a, attribute);
        }
        return text + "\nEND " + name + ";";
    }
    case SymbolKind::topic:
    case SymbolKind::model:
    case SymbolKind::derivatives: {
        std::string text = std::string(keywordOf(s.kind)) + " " + name + (s.kind == SymbolKind::topic ? " =" : "");
        for (int c = s.firstChild; c >= 0; c = symbolOf(a, c).nextSibling) {
            const Symbol& child = symbolOf(a, c);
            if (child.kind == SymbolKind::table || child.kind == SymbolKind::topic)
                text += std::string("\n  ") + (child.optional ? "OPTIONAL " : "") + keywordOf(child.kind) + " " + nameOf(child);
        }
        return text;
    }
    default:
        return std::string(keywordOf(s.kind)) + " " + name;
    }
}

// The word for a kind of definition in the hover (Windows-1252, like the
// other texts of the system for its users).
const char* kindWord(SymbolKind kind)
{
    switch (kind) {
    case SymbolKind::transfer: return "Transfer";
    case SymbolKind::model: return "Modell";
    case SymbolKind::derivatives: return "Abschnitt DERIVATIVES";
    case SymbolKind::topic: return "Thema";
    case SymbolKind::table: return "Tabelle";
    case SymbolKind::attribute: return "Attribut";
    case SymbolKind::domain: return "Wertebereich";
    case SymbolKind::element: return "Aufz\xE4hlungselement";
    case SymbolKind::view: return "Sicht";
    }
    return "";
}

// The same in UTF-8, for the protocol.
std::string kindWordUtf8(SymbolKind kind)
{
    return cp1252ToUtf8(kindWord(kind));
}

// Where a definition stands: "Tabelle T, Thema X, Modell M" and the like.
std::string placeOf(const DocumentAnalysis& a, const Symbol& s)
{
    std::string place;
    for (int p = s.parent; p >= 0; p = symbolOf(a, p).parent) {
        const Symbol& owner = symbolOf(a, p);
        if (owner.kind == SymbolKind::transfer)
            break;
        place += (place.empty() ? "" : ", ") + kindWordUtf8(owner.kind) + " " + nameOf(owner);
    }
    return place;
}

// The bytes of JSON text that a character of a string becomes: 1, 2 for
// '"' and '\\', 6 for a control character ("\u00XX").
struct EscapeTable {
    uint8_t length[256];
    constexpr EscapeTable() : length()
    {
        for (int c = 0; c < 256; ++c)
            length[c] = c < 0x20 ? 6 : c == '"' || c == '\\' ? 2 : 1;
    }
};
constexpr EscapeTable escapes;

// The decimal digits of a number.
inline uint32_t digitCount(uint32_t n)
{
    uint32_t digits = 1;
    for (; n >= 10000; n /= 10000)
        digits += 4;
    return digits + (n >= 10) + (n >= 100) + (n >= 1000);
}

// The answer to documentSymbol is written through one of two outputs with
// the same operations: one counts its bytes (for the length of the
// message), the other writes them to a stream in pieces of 64 KiB. The
// writing one takes a piece of text at a time, after room was made for it
// (`room`), without a check per byte: the answer has hundreds of thousands
// of small pieces.

// The length of a text written through it.
struct CountingOut {
    std::size_t size = 0;
    void room(std::size_t) {}
    template <std::size_t n>
    void literal(const char (&)[n])
    {
        size += n - 1;
    }
    void put(char) { ++size; }
    void number(uint32_t n) { size += digitCount(n); }
    // A text that needs no escapes.
    void plain(std::string_view text) { size += text.size(); }
    // Part of a JSON string: escaped where needed.
    void escaped(std::string_view text)
    {
        for (const char c : text)
            size += escapes.length[static_cast<unsigned char>(c)];
    }
};

// Writes to a stream in pieces of 64 KiB.
class StreamOut {
public:
    explicit StreamOut(std::ostream& stream) : stream(stream) {}
    ~StreamOut() { flush(); }
    StreamOut(const StreamOut&) = delete;
    StreamOut& operator=(const StreamOut&) = delete;

    // Makes room for n bytes (at most the size of the buffer) at once.
    void room(std::size_t n)
    {
        if (static_cast<std::size_t>(bufferEnd - at) < n)
            flush();
    }
    template <std::size_t n>
    void literal(const char (&text)[n])
    {
        std::memcpy(at, text, n - 1);
        at += n - 1;
    }
    void put(char c) { *at++ = c; }
    void number(uint32_t n)
    {
        if (n < 10) {
            *at++ = static_cast<char>('0' + n);
            return;
        }
        at = std::to_chars(at, at + 10, n).ptr;
    }
    void plain(std::string_view text)
    {
        if (text.size() <= static_cast<std::size_t>(bufferEnd - at)) {
            std::memcpy(at, text.data(), text.size());
            at += text.size();
            return;
        }
        for (std::size_t from = 0; from < text.size();) {
            room(1);
            const std::size_t n = std::min(text.size() - from, static_cast<std::size_t>(bufferEnd - at));
            std::memcpy(at, text.data() + from, n);
            at += n;
            from += n;
        }
    }
    void escaped(std::string_view text)
    {
        for (const char c : text) {
            room(6);
            const auto u = static_cast<unsigned char>(c);
            if (escapes.length[u] == 1) {
                *at++ = c;
            } else if (u >= 0x20) {
                *at++ = '\\';
                *at++ = c;
            } else {
                static const char hex[] = "0123456789abcdef";
                std::memcpy(at, "\\u00", 4);
                at[4] = hex[u >> 4];
                at[5] = hex[u & 15];
                at += 6;
            }
        }
    }
    void flush()
    {
        stream.write(buffer, static_cast<std::streamsize>(at - buffer));
        at = buffer;
    }

private:
    std::ostream& stream;
    char buffer[1 << 16];
    char* at = buffer;
    char* const bufferEnd = buffer + sizeof buffer;
};

// The most bytes that the fixed parts and numbers of a DocumentSymbol take
// (its name and detail aside): keys, braces, the kind and eight numbers of
// at most ten digits.
constexpr std::size_t symbolHeadRoom = 320;

// A JSON string of a text that needs escapes, or of one that may.
template <class Out>
void appendString(Out& out, std::string_view text)
{
    out.room(1);
    out.put('"');
    const bool plain = std::all_of(text.begin(), text.end(),
                                   [](char c) { return escapes.length[static_cast<unsigned char>(c)] == 1; });
    if (plain)
        out.plain(text);
    else
        out.escaped(text);
    out.room(1);
    out.put('"');
}

template <class Out>
void appendRange(Out& out, const Range& r)
{
    out.literal("{\"start\":{\"line\":");
    out.number(r.start.line);
    out.literal(",\"character\":");
    out.number(r.start.character);
    out.literal("},\"end\":{\"line\":");
    out.number(r.end.line);
    out.literal(",\"character\":");
    out.number(r.end.character);
    out.literal("}}");
}

// The type of an attribute or domain as typeText gives it, as a JSON
// string, written as it is made.
template <class Out>
void appendTypeText(Out& out, const DocumentAnalysis& a, const Symbol& s)
{
    out.room(1);
    out.put('"');
    const Token* previous = nullptr;
    const std::string_view editorText = *a.utf8;
    for (uint32_t t = s.typeFirst; t < s.typeEnd && t < a.tokens.size(); ++t) {
        const Token& token = a.tokens[t];
        if (!token.significant())
            continue;
        if (previous && previous->end != token.start) {
            out.room(1);
            out.put(' ');
        }
        previous = &token;
        std::string_view piece = a.textOf(token);
        // Names, keywords, numbers and punctuation are of ASCII letters,
        // digits and signs that a JSON string takes as they are (the
        // scanner's rules); any other character is a token of its own that
        // is not significant.
        if (token.kind != TokenKind::explanation) {
            out.plain(piece);
            continue;
        }
        // A text of ASCII characters reads the same in both encodings.
        if (!std::all_of(piece.begin(), piece.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
            const std::size_t from = a.text.utf8Offset(token.start);
            piece = editorText.substr(from, a.text.utf8Offset(token.end) - from);
        }
        // Each run of blanks and line ends becomes one blank.
        bool blank = false;
        for (std::size_t i = 0; i < piece.size();) {
            const char c = piece[i];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                if (!blank) {
                    out.room(1);
                    out.put(' ');
                }
                blank = true;
                ++i;
                continue;
            }
            blank = false;
            std::size_t j = i;
            while (j < piece.size() && piece[j] != ' ' && piece[j] != '\t' && piece[j] != '\n' && piece[j] != '\r')
                ++j;
            out.escaped(piece.substr(i, j - i));
            i = j;
        }
    }
    out.room(1);
    out.put('"');
}

// A DocumentSymbol without its children and the closing brace. `line` is
// the line of the start of the symbol before it in the order of the text
// (or one before), and becomes the line of its name.
template <class Out>
void appendSymbolHead(Out& out, const DocumentAnalysis& a, const Symbol& s, PositionEncoding encoding, uint32_t& line)
{
    out.room(symbolHeadRoom);
    out.literal("{\"name\":");
    // A name of ASCII letters reads the same in both encodings.
    if (!s.name.empty() && std::all_of(s.name.begin(), s.name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        appendString(out, s.name);
    else
        appendString(out, nameOf(s));
    out.room(symbolHeadRoom);
    out.literal(",\"kind\":");
    out.number(static_cast<uint32_t>(protocolKind(a, s)));
    // The places in the order of the text, each found from the line of the
    // one before: the start, the name, the end of the definition. The
    // symbols come in the order of their starts, and the next one starts
    // after this one's name.
    const Position start = a.text.position(a.tokens[s.firstToken].start, encoding, line);
    const Token& nameToken = a.tokens[s.nameToken];
    const Position nameStart = a.text.position(nameToken.start, encoding, line);
    uint32_t endLine = line;
    const Range name{nameStart, a.text.position(nameToken.end, encoding, endLine)};
    const Position end = a.text.position(a.tokens[s.lastToken].end, encoding, endLine);
    out.literal(",\"range\":");
    appendRange(out, Range{start, end});
    out.literal(",\"selectionRange\":");
    appendRange(out, name);
    if (s.kind == SymbolKind::attribute || s.kind == SymbolKind::domain) {
        out.literal(",\"detail\":");
        appendTypeText(out, a, s);
    }
}

// The symbol with the symbols defined in it, without a call for each level:
// enumerations nest as deep as a file cares to write them.
template <class Out>
void appendSymbol(Out& out, const DocumentAnalysis& a, int root, PositionEncoding encoding, uint32_t& line)
{
    std::vector<int> open;   // the symbols whose children are being written
    for (int s = root;;) {
        appendSymbolHead(out, a, symbolOf(a, s), encoding, line);
        out.room(16);
        if (symbolOf(a, s).firstChild >= 0) {
            out.literal(",\"children\":[");
            open.push_back(s);
            s = symbolOf(a, s).firstChild;
            continue;
        }
        out.put('}');
        // The next sibling, or up to the first owner that has one.
        for (;;) {
            if (open.empty())
                return;   // s is the root
            if (symbolOf(a, s).nextSibling >= 0) {
                out.room(1);
                out.put(',');
                s = symbolOf(a, s).nextSibling;
                break;
            }
            s = open.back();
            open.pop_back();
            out.room(2);
            out.literal("]}");
        }
    }
}

template <class Out>
void appendSymbols(Out& out, const DocumentAnalysis& a, PositionEncoding encoding)
{
    out.room(1);
    out.put('[');
    bool first = true;
    uint32_t line = 0;
    for (int r : a.outline.roots) {
        if (!first) {
            out.room(1);
            out.put(',');
        }
        first = false;
        appendSymbol(out, a, r, encoding, line);
    }
    out.room(1);
    out.put(']');
}

bool isKeyword(std::string_view word)
{
    static const std::set<std::string_view> keywords = {
#define ILI_KEYWORD(word) #word,
#include "interlis/iliKeywordList.h"
#undef ILI_KEYWORD
    };
    return keywords.count(word) != 0;
}

bool isName(std::string_view word)
{
    if (word.empty() || !std::isalpha(static_cast<unsigned char>(word[0])) || static_cast<unsigned char>(word[0]) > 0x7F)
        return false;
    return std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

bool renamable(SymbolKind kind)
{
    return kind == SymbolKind::domain || kind == SymbolKind::table || kind == SymbolKind::topic ||
           kind == SymbolKind::model || kind == SymbolKind::attribute || kind == SymbolKind::transfer ||
           kind == SymbolKind::derivatives;
}

json keywordItem(const char* word)
{
    return {{"label", word}, {"kind", 14}};
}

const char* const typeWords[] = {"TEXT", "DATE", "DIM1", "DIM2", "COORD2", "COORD3", "RADIANS", "DEGREES",
                                 "GRADS", "HALIGNMENT", "VALIGNMENT", "POLYLINE", "SURFACE", "AREA"};

// The previous significant token before token t (exclusive), or -1.
int significantBefore(const DocumentAnalysis& a, int t)
{
    for (--t; t >= 0; --t)
        if (a.tokens[static_cast<std::size_t>(t)].significant())
            return t;
    return -1;
}

} // namespace

std::size_t documentSymbolsSize(const DocumentAnalysis& a, PositionEncoding encoding)
{
    CountingOut out;
    appendSymbols(out, a, encoding);
    return out.size;
}

void writeDocumentSymbols(std::ostream& stream, const DocumentAnalysis& a, PositionEncoding encoding)
{
    StreamOut out(stream);
    appendSymbols(out, a, encoding);
}

std::string documentSymbols(const DocumentAnalysis& a, PositionEncoding encoding)
{
    std::ostringstream text;
    writeDocumentSymbols(text, a, encoding);
    return std::move(text).str();
}

json definition(const DocumentAnalysis& a, uint32_t index, const std::string& uri, PositionEncoding encoding)
{
    const int s = symbolAt(a, index);
    if (s < 0)
        return nullptr;
    return {{"uri", uri}, {"range", rangeJson(tokenRange(a, symbolOf(a, s).nameToken, encoding))}};
}

json references(const DocumentAnalysis& a, uint32_t index, bool withDefinition, const std::string& uri,
                PositionEncoding encoding)
{
    const int s = symbolAt(a, index);
    if (s < 0)
        return nullptr;
    json locations = json::array();
    for (uint32_t t : namesOf(a, s, withDefinition))
        locations.push_back({{"uri", uri}, {"range", rangeJson(tokenRange(a, t, encoding))}});
    return locations;
}

json hover(const DocumentAnalysis& a, uint32_t index, bool markdown, PositionEncoding encoding)
{
    const int s = symbolAt(a, index);
    if (s < 0)
        return nullptr;
    const Symbol& symbol = symbolOf(a, s);
    std::string heading = kindWordUtf8(symbol.kind) + " " + nameOf(symbol);
    const std::string place = placeOf(a, symbol);
    if (!place.empty())
        heading += " (" + place + ")";
    const std::string code = definitionText(a, symbol);
    const std::string documentation = a.commentsBefore(symbol.firstToken);
    std::string value;
    if (markdown) {
        value = heading + "\n\n```interlis\n" + code + "\n```";
        if (!documentation.empty())
            value += "\n\n---\n\n" + documentation;
    } else {
        value = heading + "\n\n" + code;
        if (!documentation.empty())
            value += "\n\n" + documentation;
    }
    const int t = a.tokenAt(index);
    return {{"contents", {{"kind", markdown ? "markdown" : "plaintext"}, {"value", value}}},
            {"range", rangeJson(tokenRange(a, static_cast<uint32_t>(t), encoding))}};
}

json completion(const DocumentAnalysis& a, uint32_t index)
{
    json items = json::array();
    // The word being typed is not the context: the token before it is.
    int t = a.tokenBefore(index);
    const int at = a.tokenAt(index);
    if (at >= 0 && a.tokens[static_cast<std::size_t>(at)].start < index &&
        (a.tokens[static_cast<std::size_t>(at)].kind == TokenKind::name ||
         a.tokens[static_cast<std::size_t>(at)].kind == TokenKind::keyword))
        t = significantBefore(a, at);
    else if (t >= 0 && !a.tokens[static_cast<std::size_t>(t)].significant())
        t = significantBefore(a, t);
    const std::string_view previous = t >= 0 ? a.textOf(a.tokens[static_cast<std::size_t>(t)]) : std::string_view();
    const TokenKind previousKind = t >= 0 ? a.tokens[static_cast<std::size_t>(t)].kind : TokenKind::punctuation;
    const int beforePrevious = t >= 0 ? significantBefore(a, t) : -1;
    const Scope scope = t >= 0 ? scopeAt(a.outline, static_cast<uint32_t>(t), true) : Scope{};

    const auto addDomains = [&] {
        for (int d : visibleDomains(a.outline, scope)) {
            const Symbol& domain = symbolOf(a, d);
            items.push_back({{"label", nameOf(domain)}, {"kind", 25}, {"detail", "DOMAIN " + typeText(a, domain)}});
        }
    };
    const auto addTypes = [&] {
        for (const char* w : typeWords)
            items.push_back(keywordItem(w));
    };
    if (previousKind == TokenKind::punctuation && previous == "->") {
        for (int table : tablesOf(a.outline, scope.topic))
            items.push_back({{"label", nameOf(symbolOf(a, table))}, {"kind", 7}, {"detail", "TABLE"}});
        return items;
    }
    const bool afterColon = previousKind == TokenKind::punctuation && previous == ":";
    const bool afterOptional = previous == "OPTIONAL" && beforePrevious >= 0 &&
                               a.textOf(a.tokens[static_cast<std::size_t>(beforePrevious)]) == ":";
    const bool domainType = previousKind == TokenKind::punctuation && previous == "=" && beforePrevious >= 0 &&
                            a.outline.defines(static_cast<uint32_t>(beforePrevious)) &&
                            symbolOf(a, a.outline.tokenSymbol[static_cast<std::size_t>(beforePrevious)]).kind ==
                                SymbolKind::domain;
    if (afterColon || afterOptional || domainType) {
        addDomains();
        addTypes();
        if (afterColon)
            items.push_back(keywordItem("OPTIONAL"));
        if (!domainType)
            items.push_back(keywordItem("->"));
        return items;
    }
    if (previous == "VERTEX") {
        addDomains();
        items.push_back(keywordItem("COORD2"));
        items.push_back(keywordItem("COORD3"));
        return items;
    }
    if (scope.table >= 0) {
        for (const char* w : {"NO IDENT", "IDENT", "END"})
            items.push_back(keywordItem(w));
    } else if (scope.topic >= 0) {
        for (const char* w : {"TABLE", "OPTIONAL TABLE", "DOMAIN", "END"})
            items.push_back(keywordItem(w));
    } else if (scope.model >= 0) {
        for (const char* w : {"TOPIC", "DOMAIN", "END"})
            items.push_back(keywordItem(w));
    } else {
        for (const char* w : {"TRANSFER", "DOMAIN", "MODEL", "DERIVATIVES", "VIEW", "FORMAT", "CODE", "END"})
            items.push_back(keywordItem(w));
    }
    return items;
}

json prepareRename(const DocumentAnalysis& a, uint32_t index, PositionEncoding encoding)
{
    const int s = symbolAt(a, index);
    if (s < 0 || !renamable(symbolOf(a, s).kind))
        return nullptr;
    const int t = a.tokenAt(index);
    return {{"range", rangeJson(tokenRange(a, static_cast<uint32_t>(t), encoding))},
            {"placeholder", nameOf(symbolOf(a, s))}};
}

json rename(const DocumentAnalysis& a, uint32_t index, const std::string& newName, const std::string& uri,
            PositionEncoding encoding, std::string& refusal)
{
    refusal.clear();
    const int s = symbolAt(a, index);
    if (s < 0 || !renamable(symbolOf(a, s).kind))
        return nullptr;
    if (!isName(newName)) {
        refusal = "\"" + newName + "\" is not an INTERLIS name (a letter, then letters, digits or \"_\")";
        return nullptr;
    }
    if (isKeyword(newName)) {
        refusal = "\"" + newName + "\" is a keyword of INTERLIS 1";
        return nullptr;
    }
    json edits = json::array();
    for (uint32_t t : namesOf(a, s, true))
        edits.push_back({{"range", rangeJson(tokenRange(a, t, encoding))}, {"newText", newName}});
    return {{"changes", {{uri, edits}}}};
}

json foldingRanges(const DocumentAnalysis& a)
{
    json ranges = json::array();
    const auto add = [&](uint32_t first, uint32_t last, const char* kind) {
        const uint32_t from = a.text.lineOf(a.tokens[first].start);
        const uint32_t to = a.text.lineOf(a.tokens[last].end > 0 ? a.tokens[last].end - 1 : 0);
        if (to <= from)
            return;
        json r = {{"startLine", from}, {"endLine", to}};
        if (kind)
            r["kind"] = kind;
        ranges.push_back(std::move(r));
    };
    for (const Symbol& s : a.outline.symbols)
        if (s.kind != SymbolKind::transfer && s.kind != SymbolKind::element)
            add(s.firstToken, s.lastToken, nullptr);
    for (const auto& [first, last] : a.outline.sections)
        add(first, last, nullptr);
    // Runs of comment lines.
    for (uint32_t t = 0; t < a.tokens.size(); ++t) {
        if (a.tokens[t].kind != TokenKind::comment)
            continue;
        uint32_t last = t;
        while (last + 1 < a.tokens.size() && a.tokens[last + 1].kind == TokenKind::comment &&
               a.text.lineOf(a.tokens[last + 1].start) == a.text.lineOf(a.tokens[last].start) + 1)
            ++last;
        add(t, last, "comment");
        t = last;
    }
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const json& x, const json& y) { return x["startLine"] < y["startLine"]; });
    return ranges;
}

namespace {

enum TokenType { tNamespace, tClass, tProperty, tType, tEnumMember, tKeyword, tNumber, tString, tComment, tVariable, tInterface };

} // namespace

json semanticTokensLegend()
{
    return {{"tokenTypes", {"namespace", "class", "property", "type", "enumMember", "keyword", "number", "string",
                            "comment", "variable", "interface"}},
            {"tokenModifiers", {"declaration"}}};
}

json semanticTokens(const DocumentAnalysis& a, PositionEncoding encoding)
{
    std::vector<uint32_t> data;
    data.reserve(a.tokens.size() * 5);
    Position last;
    const auto emit = [&](uint32_t from, uint32_t to, int type, int modifiers) {
        const Position start = a.text.position(from, encoding);
        const Position end = a.text.position(to, encoding);
        if (end.line != start.line || end.character <= start.character)
            return;
        data.push_back(start.line - last.line);
        data.push_back(start.line == last.line ? start.character - last.character : start.character);
        data.push_back(end.character - start.character);
        data.push_back(static_cast<uint32_t>(type));
        data.push_back(static_cast<uint32_t>(modifiers));
        last = start;
    };
    for (uint32_t t = 0; t < a.tokens.size(); ++t) {
        const Token& token = a.tokens[t];
        int type = -1;
        int modifiers = 0;
        switch (token.kind) {
        case TokenKind::keyword: type = tKeyword; break;
        case TokenKind::number: type = tNumber; break;
        case TokenKind::explanation: type = tString; break;
        case TokenKind::comment: type = tComment; break;
        case TokenKind::name: {
            const int s = a.outline.tokenSymbol[t];
            if (s < 0) {
                type = tVariable;
                break;
            }
            switch (symbolOf(a, s).kind) {
            case SymbolKind::transfer:
            case SymbolKind::model:
            case SymbolKind::derivatives:
            case SymbolKind::topic: type = tNamespace; break;
            case SymbolKind::table: type = tClass; break;
            case SymbolKind::attribute: type = tProperty; break;
            case SymbolKind::domain: type = tType; break;
            case SymbolKind::element: type = tEnumMember; break;
            case SymbolKind::view: type = tInterface; break;
            }
            if (a.outline.defines(t))
                modifiers = 1;
            break;
        }
        default: break;
        }
        if (type < 0)
            continue;
        // A token over several lines (an explanation) is given line by line.
        uint32_t from = token.start;
        while (from < token.end) {
            const uint32_t line = a.text.lineOf(from);
            const uint32_t to = std::min(token.end, a.text.lineEnd(line));
            if (to > from)
                emit(from, to, type, modifiers);
            const uint32_t next = a.text.lineStart(line + 1);
            if (next <= from)
                break;
            from = next;
        }
    }
    return {{"data", data}};
}

} // namespace features
