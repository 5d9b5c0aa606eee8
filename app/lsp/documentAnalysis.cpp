/*
 * Turns one version of a document into tokens and an outline, and answers questions about
 * positions in it. tokenAt and tokenBefore lead from a position to a token's index, with -1 for
 * none; commentsBefore and utf8Of lead from a token back to its text. The size of the symbols
 * answer is worked out only on demand and then kept.
 */
#include "app/lsp/documentAnalysis.h"

#include "app/lsp/languageFeatures.h"

#include <algorithm>
#include <utility>

// The text is made from utf8, the tokens from the text and the outline from both, so the members
// must be declared in that order, which is the one C++ initialises them in.
DocumentAnalysis::DocumentAnalysis(std::shared_ptr<const std::string> utf8Text, int version)
    : version(version), utf8(std::move(utf8Text)), text(*utf8), tokens(scanTokens(text.bytes())), outline(outlineOf(tokens, text.bytes()))
{
}

int DocumentAnalysis::tokenAt(uint32_t index) const
{
    // The binary search needs the tokens sorted by start. It finds the first one that starts after
    // index, so the one before it is the only candidate.
    auto after = std::upper_bound(tokens.begin(), tokens.end(), index,
                                  [](uint32_t i, const Token& t) { return i < t.start; });
    if (after == tokens.begin())
        return -1;
    const auto t = after - 1;
    // A position right behind a name or keyword still counts as on it: a name from 4 to 9 is found
    // for index 9, unless another token starts there.
    if (index < t->end || (index == t->end && (t->kind == TokenKind::name || t->kind == TokenKind::keyword)))
        return static_cast<int>(t - tokens.begin());
    return -1;
}

int DocumentAnalysis::tokenBefore(uint32_t index) const
{
    auto after = std::upper_bound(tokens.begin(), tokens.end(), index,
                                  [](uint32_t i, const Token& t) { return i < t.start; });
    // Steps back over a token that index lies inside: with tokens 0 to 5 and 6 to 10, index 8
    // gives the first and index 10 the second.
    while (after != tokens.begin()) {
        --after;
        if (after->end <= index)
            return static_cast<int>(after - tokens.begin());
    }
    return -1;
}

std::string DocumentAnalysis::commentsBefore(uint32_t token) const
{
    const std::string_view s = text.bytes();
    // Only comments that stand on lines of their own, right above the token.
    const auto aloneOnLine = [&](const Token& t) {
        uint32_t i = t.start;
        while (i > 0 && (s[i - 1] == ' ' || s[i - 1] == '\t'))
            --i;
        return i == 0 || s[i - 1] == '\n' || s[i - 1] == '\r';
    };
    uint32_t first = token;
    uint32_t line = text.lineOf(tokens[token].start);
    while (first > 0 && tokens[first - 1].kind == TokenKind::comment && aloneOnLine(tokens[first - 1])) {
        const uint32_t commentLine = text.lineOf(tokens[first - 1].start);
        if (commentLine + 1 != line)
            break;
        line = commentLine;
        --first;
    }
    std::string comments;
    for (uint32_t t = first; t < token; ++t) {
        const std::string whole = utf8Of(tokens[t]);
        // Drops the two characters of the comment mark; substr would throw for a shorter token.
        std::string_view c = std::string_view(whole).substr(2);
        if (!c.empty() && c.front() == ' ')
            c.remove_prefix(1);
        if (!comments.empty())
            comments += '\n';
        comments += c;
    }
    return comments;
}

std::string DocumentAnalysis::utf8Of(const Token& token) const
{
    // Token positions count in the reader's text, where offsets can differ from those in UTF-8, so
    // both ends are translated.
    const std::size_t from = text.utf8Offset(token.start);
    const std::size_t to = text.utf8Offset(token.end);
    return utf8->substr(from, to - from);
}

std::size_t DocumentAnalysis::footprint() const
{
    // Counts capacity, not size, as reserved space takes memory too.
    std::size_t bytes = sizeof(*this) + text.footprint() + tokens.capacity() * sizeof(Token) +
                        outline.tokenSymbol.capacity() * sizeof(int) + outline.symbols.capacity() * sizeof(Symbol) +
                        outline.sections.capacity() * sizeof(outline.sections[0]);
    return bytes;
}

std::size_t DocumentAnalysis::symbolsSize(PositionEncoding encoding) const
{
    // Held while counting, so that a second thread waits for the result instead of counting again.
    const std::lock_guard<std::mutex> lock(symbolsMutex);
    if (!symbolsMade) {
        symbolsBytes = features::documentSymbolsSize(*this, encoding);
        symbolsMade = true;
    }
    return symbolsBytes;
}
