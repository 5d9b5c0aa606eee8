// What a model file defines and where each name is used, from its tokens
// (tokenPass.h): the TRANSFER, the MODEL (and a DERIVATIVES section), the
// topics, tables, attributes (those of a LINEATTR list below their
// attribute), the domains of each DOMAIN section, the elements of an
// enumeration, and the views. The uses: a domain named as a type (also after
// VERTEX), a table after "->", an attribute in an IDENT clause, and the name
// after END that matches the name of what it closes. Domains are looked up
// in the topic, then the model (or DERIVATIVES section), then the transfer;
// tables in the topic. The recognition goes on past anything it does not
// expect, so a file that does not read still has what was written up to and
// after the fault.
#pragma once

#include "app/lsp/tokenPass.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class SymbolKind : uint8_t { transfer, model, derivatives, topic, table, attribute, domain, element, view };

struct Symbol {
    SymbolKind kind;
    std::string_view name;     // in the text the outline was made of (Windows-1252)
    uint32_t nameToken = 0;    // index in the tokens
    uint32_t firstToken = 0;   // the definition, from its first token
    uint32_t lastToken = 0;    // to its last (inclusive)
    int parent = -1;
    // The symbols defined in it, in the order of the text: the first, each
    // one's next, and the last (-1: none).
    int firstChild = -1;
    int nextSibling = -1;
    int lastChild = -1;
    // The type of an attribute or domain: its tokens [typeFirst, typeEnd).
    uint32_t typeFirst = 0;
    uint32_t typeEnd = 0;
    bool optional = false;
    bool closed = false;       // its END was read
};

struct Outline {
    LargeVector<Symbol> symbols;   // in the order of the text; parents before children
    std::vector<int> roots;
    // Per token: the symbol the token names (its definition or a use), or -1.
    LargeVector<int> tokenSymbol;
    // The uses of names that name nothing defined, in the order of the text.
    std::vector<uint32_t> unresolved;
    // The DOMAIN sections and the IDENT clauses, as token ranges (inclusive), for folding.
    std::vector<std::pair<uint32_t, uint32_t>> sections;

    bool defines(uint32_t token) const
    {
        const int s = tokenSymbol[token];
        return s >= 0 && symbols[static_cast<std::size_t>(s)].nameToken == token;
    }
};

// The names of the symbols refer to `text`, which must outlive the outline.
Outline outlineOf(const TokenList& tokens, std::string_view text);

// The scope of names at a token, or just after it: the innermost table,
// topic, model or DERIVATIVES section and transfer around it (-1 where there
// is none). Just after its last token, a construct whose END was read is left.
struct Scope {
    int table = -1;
    int topic = -1;
    int model = -1;
    int transfer = -1;
};
Scope scopeAt(const Outline& outline, uint32_t token, bool after = false);

// The domains visible in a scope, innermost first (a name hidden by an inner
// one left out), and the tables of a topic.
std::vector<int> visibleDomains(const Outline& outline, const Scope& scope);
std::vector<int> tablesOf(const Outline& outline, int topic);
