/*
 * Builds the outline of a model file in one forward walk over its tokens and binds the uses of
 * names afterwards. The recognizer's methods descend from transfer and model to topic, table,
 * attribute and type; they share the position p, and each leaves it where its caller goes on. Uses
 * are only collected on the way, with the scope they stand in, because a definition may follow its
 * use; resolve() looks them up when all symbols exist. The free functions at the end answer
 * questions of scope and visibility from the finished outline.
 */
#include "app/lsp/outline.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

namespace {

// Chooses the lookup in resolve(): a domain is sought outwards through the scopes, a table in its
// topic, an attribute among the children of the use's owner.
enum class UseKind { domain, table, attribute };

// A name met in the walk and not yet bound. The scope is a copy, because the recognizer's own has
// moved on by the time resolve() runs.
struct Use {
    uint32_t token;
    UseKind kind;
    int owner;   // the table or attribute whose attributes an IDENT clause names
    Scope scope;
};

// Sets a part of the scope while it lives.
class Entered {
public:
    // The old value is saved before the slot changes, and the destructor puts it back on whichever
    // return leaves the block.
    Entered(int& slot, int value) : slot(slot), previous(slot) { slot = value; }
    ~Entered() { slot = previous; }
    Entered(const Entered&) = delete;
    Entered& operator=(const Entered&) = delete;

private:
    int& slot;
    int previous;
};

// Works on two kinds of index: p and the arguments k, first and nameAt are positions in sig, while
// symbols, uses and tokenSymbol hold token indices. sig[...] converts the former to the latter.
// Good for one run(), which moves the result out.
class Recognizer {
public:
    Recognizer(const TokenList& tokens, std::string_view text) : tokens(tokens), text(text)
    {
        for (uint32_t i = 0; i < tokens.size(); ++i)
            if (tokens[i].significant())
                sig.push_back(i);
        // Sized by all tokens, not by sig, since it is looked up by token index.
        out.tokenSymbol.assign(tokens.size(), -1);
    }

    Outline run()
    {
        int transfer = -1;
        while (p < sig.size()) {
            // Only the first TRANSFER defines a symbol; a later one is stepped over like an
            // unknown token. Its scope is set without Entered because it holds for the rest of the
            // walk.
            if (is(p, "TRANSFER") && transfer < 0) {
                transfer = define(SymbolKind::transfer, -1, p, p + 1);
                scope.transfer = transfer;
                p += isName(p + 1) ? 2 : 1;
                if (is(p, ";"))
                    ++p;
            } else if (is(p, "DOMAIN")) {
                domains(transfer);
            } else if (is(p, "MODEL")) {
                model(transfer, SymbolKind::model);
            } else if (is(p, "DERIVATIVES")) {
                model(transfer, SymbolKind::derivatives);
            } else if (is(p, "VIEW")) {
                view(transfer);
            } else {
                ++p;
            }
        }
        // The transfer runs to the last significant token and is never marked closed, so scopeAt()
        // still finds it just after that token.
        if (transfer >= 0 && !sig.empty())
            symbol(transfer).lastToken = sig.back();
        resolve();
        out.symbols.shrink_to_fit();
        out.unresolved.shrink_to_fit();
        // `out` is a member, so without the move the whole outline would be copied.
        return std::move(out);
    }

private:
    std::string_view word(std::size_t k) const
    {
        // Past the end the word is empty, which lets callers look ahead without checking the
        // position.
        if (k >= sig.size())
            return {};
        const Token& t = tokens[sig[k]];
        return text.substr(t.start, t.end - t.start);
    }
    bool is(std::size_t k, std::string_view w) const
    {
        // A token of kind name never matches, even when its text equals the keyword.
        return k < sig.size() && tokens[sig[k]].kind != TokenKind::name && word(k) == w;
    }
    bool isName(std::size_t k) const { return k < sig.size() && tokens[sig[k]].kind == TokenKind::name; }
    // A word that begins a construct a block cannot hold.
    bool isSectionWord(std::size_t k) const
    {
        // Callers return without consuming such a word, and the method further out either handles
        // it or steps over it.
        for (const char* w : {"TRANSFER", "MODEL", "DERIVATIVES", "TOPIC", "VIEW", "FORMAT", "CODE"})
            if (is(k, w))
                return true;
        return false;
    }
    bool startsTable(std::size_t k) const { return is(k, "TABLE") || (is(k, "OPTIONAL") && is(k + 1, "TABLE")); }

    // The reference is good only until the next define(), which may move the symbols; keep the
    // index across such calls.
    Symbol& symbol(int s) { return out.symbols[static_cast<std::size_t>(s)]; }

    // A new symbol named by the token at sig[nameAt] (none when that is no
    // name), starting at sig[first].
    int define(SymbolKind kind, int parent, std::size_t first, std::size_t nameAt)
    {
        Symbol s;
        s.kind = kind;
        s.firstToken = sig[std::min(first, sig.size() - 1)];
        s.lastToken = s.firstToken;
        s.parent = parent;
        if (isName(nameAt)) {
            s.nameToken = sig[nameAt];
            s.name = word(nameAt);
        } else {
            // Without a name the symbol points at its first token, but its name stays empty and
            // tokenSymbol gets no entry for it.
            s.nameToken = s.firstToken;
        }
        const int index = static_cast<int>(out.symbols.size());
        out.symbols.push_back(std::move(s));
        if (isName(nameAt))
            out.tokenSymbol[sig[nameAt]] = index;
        // Children form a linked list in the order of the text; lastChild lets a new one be
        // appended without walking the list.
        if (parent >= 0) {
            Symbol& owner = symbol(parent);
            if (owner.lastChild >= 0)
                symbol(owner.lastChild).nextSibling = index;
            else
                owner.firstChild = index;
            owner.lastChild = index;
        } else {
            out.roots.push_back(index);
        }
        return index;
    }

    void close(int s, std::size_t last)
    {
        // The end only ever moves forward, so closing a symbol again with an earlier token does
        // not shorten it. A position past the input is ignored.
        if (s >= 0 && last < sig.size())
            symbol(s).lastToken = std::max(symbol(s).lastToken, sig[last]);
    }

    // "END name" closing s: the name is a use of s when it matches. Consumes
    // END, the name and the terminator when there is one.
    void end(int s, std::string_view terminator)
    {
        // `last` ends on the furthest part present: the dot in `END Roads.`, the name when the dot
        // is missing, or END itself when it stands alone. A name that does not match is consumed
        // too, and the symbol still counts as closed.
        std::size_t last = p;
        ++p;
        if (isName(p)) {
            if (s >= 0 && word(p) == symbol(s).name)
                out.tokenSymbol[sig[p]] = s;
            last = p++;
        }
        if (is(p, terminator))
            last = p++;
        close(s, last);
        if (s >= 0)
            symbol(s).closed = true;
    }

    // The parameter hides the member `scope`: here it is the symbol that the domains become
    // children of, or -1 at the top level.
    void domains(int scope)
    {
        const std::size_t first = p++;
        std::size_t last = first;
        // The section lasts as long as a name followed by "=" comes next; the first token that
        // does not fit is left to the caller.
        while (isName(p) && is(p + 1, "=")) {
            const int d = define(SymbolKind::domain, scope, p, p);
            p += 2;
            type(d);
            if (is(p, ";"))
                ++p;
            close(d, p - 1);
            last = p - 1;
        }
        out.sections.emplace_back(sig[first], sig[last]);
    }

    void model(int transfer, SymbolKind kind)
    {
        const int m = define(kind, transfer, p, p + 1);
        // From here to the return, uses are recorded with this model, or DERIVATIVES section, as
        // their middle scope.
        const Entered entered(scope.model, m);
        p += isName(p + 1) ? 2 : 1;
        while (p < sig.size()) {
            if (is(p, "DOMAIN"))
                domains(m);
            else if (is(p, "TOPIC"))
                topic(m);
            else if (is(p, "END")) {
                end(m, ".");
                return;
            } else if (isSectionWord(p))
                return;
            else
                ++p;
        }
    }

    void topic(int model)
    {
        const int t = define(SymbolKind::topic, model, p, p + 1);
        const Entered entered(scope.topic, t);
        p += isName(p + 1) ? 2 : 1;
        if (is(p, "="))
            ++p;
        while (p < sig.size()) {
            if (is(p, "DOMAIN")) {
                domains(t);
            } else if (startsTable(p)) {
                table(t);
            } else if (is(p, "END")) {
                // The END of the model when a topic was left open.
                if (isName(p + 1) && word(p + 1) != symbol(t).name && word(p + 1) == symbol(model).name)
                    return;
                // An END whose name fits neither the topic nor its model still closes the topic,
                // so a misspelt name does not leave it open.
                end(t, ".");
                return;
            } else if (isSectionWord(p)) {
                return;
            } else {
                ++p;
            }
        }
    }

    void table(int topic)
    {
        const bool optional = is(p, "OPTIONAL");
        const std::size_t first = p;
        if (optional)
            ++p;
        const int t = define(SymbolKind::table, topic, first, p + 1);
        const Entered entered(scope.table, t);
        symbol(t).optional = optional;
        p += isName(p + 1) ? 2 : 1;
        if (is(p, "="))
            ++p;
        // Comes back at an END or at a word that a table cannot hold. In the second case nothing
        // is consumed and the table stays unclosed.
        attributes(t, t);
        if (is(p, "END")) {
            // The END of the topic when the table was left open.
            if (isName(p + 1) && word(p + 1) != symbol(t).name && is(p + 2, "."))
                return;
            end(t, ";");
        }
    }

    // The attribute definitions and IDENT clauses of a table (or of a
    // LINEATTR list, whose attributes stand below `owner`), up to the END.
    void attributes(int owner, int table)
    {
        while (p < sig.size()) {
            if (isName(p) && is(p + 1, ":")) {
                attribute(owner, table);
            } else if (is(p, "NO") && is(p + 1, "IDENT")) {
                // Both words are skipped together, otherwise the IDENT would be read as the start
                // of a clause.
                p += 2;
            } else if (is(p, "IDENT")) {
                const std::size_t first = p++;
                // A ";" does not end the clause, since several keys may follow one IDENT: `IDENT
                // a, b; c;` gives three uses and stops at the first token that is not a name, ","
                // or ";".
                while (isName(p) || is(p, ",") || is(p, ";")) {
                    if (isName(p))
                        uses.push_back({sig[p], UseKind::attribute, owner, scope});
                    ++p;
                }
                out.sections.emplace_back(sig[first], sig[p - 1]);
            } else if (is(p, "END") || startsTable(p) || is(p, "DOMAIN") || isSectionWord(p)) {
                return;
            } else {
                ++p;
            }
        }
        (void)table;
    }

    void attribute(int owner, int table)
    {
        const int a = define(SymbolKind::attribute, owner, p, p);
        p += 2;
        if (is(p, "OPTIONAL")) {
            symbol(a).optional = true;
            ++p;
        }
        type(a);
        if (is(p, ";"))
            ++p;
        // type() stops before the ";", so the definition is extended here to include it when it
        // was there.
        close(a, p - 1);
        (void)table;
    }

    // The tokens of a type, up to the ";" that ends it (not consumed) or to
    // the start of a construct that a type cannot hold.
    void type(int owner)
    {
        const std::size_t first = p;
        symbol(owner).typeFirst = sig[std::min(first, sig.size() - 1)];
        int depth = 0;
        // The stack gives the parent for elements at each depth, with the owner at the bottom. In
        // `(red (dark, light), green)` the first "(" pushes the owner and the second pushes red,
        // so dark and light go below red; the ")" after light ends red's definition and pops it,
        // and green goes below the owner again.
        std::vector<int> enumParents{owner};
        int lastElement = -1;
        while (p < sig.size()) {
            if (depth == 0 && is(p, ";"))
                break;
            // Lets a type without its ";" end where the next thing begins: in `a: TEXT*10 b:
            // TEXT*5;` the type of a stops at b, because a ":" follows. Inside parentheses these
            // checks do not apply.
            if (depth == 0 &&
                (is(p, "END") || startsTable(p) || is(p, "DOMAIN") || isSectionWord(p) ||
                 (isName(p) && (is(p + 1, ":") || is(p + 1, "=")))))
                break;
            if (is(p, "(")) {
                ++depth;
                // A "(" that follows no element repeats the current parent, so that its ")" still
                // has an entry to pop.
                enumParents.push_back(lastElement >= 0 ? lastElement : enumParents.back());
                lastElement = -1;
                ++p;
            } else if (is(p, ")")) {
                // A surplus ")" leaves the depth at 0 and the owner on the stack.
                depth = std::max(0, depth - 1);
                // An element's definition runs to the end of its elements.
                if (enumParents.size() > 1 && symbol(enumParents.back()).kind == SymbolKind::element)
                    symbol(enumParents.back()).lastToken = sig[p];
                if (enumParents.size() > 1)
                    enumParents.pop_back();
                lastElement = -1;
                ++p;
            } else if (is(p, "LINEATTR") && is(p + 1, "=")) {
                p += 2;
                // The attributes listed become children of the owner, and their types come back
                // through this method. The END must be consumed here, or the checks above would
                // end the type at it and the table would take it for its own.
                attributes(owner, -1);
                if (is(p, "END"))
                    ++p;
            } else if (is(p, "->") && isName(p + 1)) {
                uses.push_back({sig[p + 1], UseKind::table, owner, scope});
                p += 2;
            } else if (is(p, "VERTEX") && isName(p + 1)) {
                uses.push_back({sig[p + 1], UseKind::domain, owner, scope});
                p += 2;
            } else if (isName(p) && depth > 0) {
                // Remembered so that a "(" coming next nests its elements below this one.
                lastElement = define(SymbolKind::element, enumParents.back(), p, p);
                ++p;
            } else if (isName(p) && p == first) {
                // Only the first token of a type can name a domain, as Point does in `Pos:
                // Point;`. Later names outside parentheses are passed over.
                uses.push_back({sig[p], UseKind::domain, owner, scope});
                ++p;
            } else {
                ++p;
            }
        }
        // The token that stopped the type is excluded; at the end of the input the range runs to
        // the token count.
        symbol(owner).typeEnd = p < sig.size() ? sig[p] : static_cast<uint32_t>(tokens.size());
        if (p > first)
            close(owner, p - 1);
    }

    // The content of a view is skipped, so it gets no children; the first END closes it.
    void view(int transfer)
    {
        const int v = define(SymbolKind::view, transfer, p, p + 1);
        p += isName(p + 1) ? 2 : 1;
        while (p < sig.size()) {
            if (is(p, "END")) {
                end(v, ".");
                return;
            }
            if (isSectionWord(p))
                return;
            ++p;
        }
    }

    // The children of a kind of each symbol by name, the first of a name.
    std::unordered_map<std::string_view, int>& namesBelow(int parent, SymbolKind kind)
    {
        // Filled on first request and then kept, so it may be asked only after the walk: a symbol
        // defined later would be missing from it. emplace keeps the first of two equal names.
        auto& names = below[{parent, static_cast<int>(kind)}];
        if (names.empty())
            for (int c = symbol(parent).firstChild; c >= 0; c = symbol(c).nextSibling)
                if (symbol(c).kind == kind)
                    names.emplace(symbol(c).name, c);
        return names;
    }

    int lookUp(int parent, SymbolKind kind, std::string_view name)
    {
        // A scope level that is absent is -1 and finds nothing, so callers need not check.
        if (parent < 0)
            return -1;
        const auto& names = namesBelow(parent, kind);
        const auto found = names.find(name);
        return found == names.end() ? -1 : found->second;
    }

    void resolve()
    {
        for (const Use& use : uses) {
            const Token& t = tokens[use.token];
            const std::string_view name = text.substr(t.start, t.end - t.start);
            int found = -1;
            if (use.kind == UseKind::domain) {
                // From the inside out, and the first hit stands: a Height defined in both the
                // topic and the model resolves to the topic's.
                for (int s : {use.scope.topic, use.scope.model, use.scope.transfer})
                    if (found < 0)
                        found = lookUp(s, SymbolKind::domain, name);
            } else if (use.kind == UseKind::table) {
                found = lookUp(use.scope.topic, SymbolKind::table, name);
            } else {
                found = lookUp(use.owner, SymbolKind::attribute, name);
            }
            if (found >= 0)
                out.tokenSymbol[use.token] = found;
            else
                out.unresolved.push_back(use.token);
        }
        std::sort(out.unresolved.begin(), out.unresolved.end());
    }

    const TokenList& tokens;
    std::string_view text;
    std::vector<uint32_t> sig;   // the significant tokens
    std::size_t p = 0;           // the next of them
    Outline out;
    std::vector<Use> uses;
    Scope scope;   // where the recognition is
    // Keyed by parent symbol and kind, so that each lookup need not walk the list of children.
    std::map<std::pair<int, int>, std::unordered_map<std::string_view, int>> below;
};

} // namespace

Outline outlineOf(const TokenList& tokens, std::string_view text)
{
    return Recognizer(tokens, text).run();
}

// Descends from the roots, taking at each level the first symbol whose range holds the token and
// noting it by its kind.
Scope scopeAt(const Outline& outline, uint32_t token, bool after)
{
    Scope scope;
    const auto at = [&](int s) -> const Symbol& { return outline.symbols[static_cast<std::size_t>(s)]; };
    // With `after`, the last token of a closed construct lies outside it: at the ";" of `END
    // Roads;` the table is the scope without `after`, and only the topic with it.
    const auto holds = [&](const Symbol& symbol) {
        return symbol.firstToken <= token &&
               (token < symbol.lastToken || (token == symbol.lastToken && !(after && symbol.closed)));
    };
    int inside = -1;
    // Without a TRANSFER the models are roots themselves, so there can be several.
    for (int s : outline.roots)
        if (holds(at(s))) {
            inside = s;
            break;
        }
    while (inside >= 0) {
        const Symbol& symbol = at(inside);
        switch (symbol.kind) {
        case SymbolKind::transfer:
            scope.transfer = inside;
            break;
        case SymbolKind::model:
        case SymbolKind::derivatives:
            scope.model = inside;
            break;
        case SymbolKind::topic:
            scope.topic = inside;
            break;
        case SymbolKind::table:
            scope.table = inside;
            break;
        // The other kinds open no scope, so the descent ends with what was collected.
        default:
            return scope;
        }
        int next = -1;
        for (int c = symbol.firstChild; c >= 0; c = at(c).nextSibling)
            if (holds(at(c))) {
                next = c;
                break;
            }
        inside = next;
    }
    return scope;
}

std::vector<int> visibleDomains(const Outline& outline, const Scope& scope)
{
    std::vector<int> domains;
    std::set<std::string_view> seen;
    for (int s : {scope.topic, scope.model, scope.transfer}) {
        if (s < 0)
            continue;
        for (int c = outline.symbols[static_cast<std::size_t>(s)].firstChild; c >= 0;
             c = outline.symbols[static_cast<std::size_t>(c)].nextSibling) {
            const Symbol& d = outline.symbols[static_cast<std::size_t>(c)];
            // insert() fails for a name already seen, which hides an outer domain behind an inner
            // one of the same name, in the same order that resolve() searches. Of two in one
            // scope, the first stays.
            if (d.kind == SymbolKind::domain && seen.insert(d.name).second)
                domains.push_back(c);
        }
    }
    return domains;
}

std::vector<int> tablesOf(const Outline& outline, int topic)
{
    std::vector<int> tables;
    if (topic < 0)
        return tables;
    for (int c = outline.symbols[static_cast<std::size_t>(topic)].firstChild; c >= 0;
         c = outline.symbols[static_cast<std::size_t>(c)].nextSibling)
        if (outline.symbols[static_cast<std::size_t>(c)].kind == SymbolKind::table)
            tables.push_back(c);
    return tables;
}
