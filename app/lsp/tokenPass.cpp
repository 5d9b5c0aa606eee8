/*
 * Runs the reader's scanner over a text and works out where its tokens lie, taking from the
 * scanner only the code and the text of a token. Gap walks on from the end of the token before,
 * lists the comments and stray characters it meets and stops where the token's text matches;
 * scanTokens then adds the token. The list is thus in the order of the text, provided that `at` is
 * moved to the end of what was added last.
 */
#include "app/lsp/tokenPass.h"

#include "interlis/iliParser.h"
#include "interlis/scanner.h"
#include "interlis/textInput.h"
#include "parse.hpp"

#include <algorithm>

namespace {

TokenKind kindOf(int code)
{
    switch (code) {
    case TOK_NAME:
        return TokenKind::name;
    case TOK_INTEGER:
    case TOK_HEXCODE:
    case TOK_DECIMAL:
    case TOK_BADNUMBER:
        return TokenKind::number;
    case TOK_EXPLANATION:
        return TokenKind::explanation;
    case TOK_ARROW:
    case TOK_BACKARROW:
    case TOK_DOTDOT:
        return TokenKind::punctuation;
    default:
        // Codes below 256 are single characters, as Bison numbers them. A named code without a
        // case above counts as a keyword.
        return code < 256 ? TokenKind::punctuation : TokenKind::keyword;
    }
}

// Releases what the scanner allocated for a token's value.
void releaseValue(int code, YYSTYPE& value)
{
    if (code == TOK_NAME)
        delete value.name.text;
    else if (code == TOK_EXPLANATION)
        delete value.text;
}

class Gap {
public:
    Gap(std::string_view text, TokenList& into) : s(text), tokens(into) {}

    // Lists the comments and stray characters from `at` up to the token
    // whose text (as scanned) is `token`, or to the end for an empty one;
    // returns the token's start.
    std::size_t skipTo(std::size_t at, std::string_view token)
    {
        while (at < s.size()) {
            const char c = s[at];
            // A CR is blank only before a line feed; a lone one is listed as illegal unless the
            // token itself begins there.
            if (c == ' ' || c == '\t' || c == '\n') {
                ++at;
            } else if (c == '\r' && at + 1 < s.size() && s[at + 1] == '\n') {
                at += 2;
            } else if (c == '!' && at + 1 < s.size() && s[at + 1] == '!') {
                // Only a line feed ends a comment, so a lone CR stays inside it, while the CR of a
                // "\r\n" is left out.
                std::size_t end = s.find('\n', at);
                if (end == std::string_view::npos)
                    end = s.size();
                if (end > at + 2 && s[end - 1] == '\r')
                    --end;
                add(at, end, TokenKind::comment);
                at = end;
            } else if (!token.empty() && s.compare(at, token.size(), token) == 0) {
                return at;
            } else {
                add(at, at + 1, TokenKind::illegal);
                ++at;
            }
        }
        return at;
    }

    void add(std::size_t from, std::size_t to, TokenKind kind)
    {
        Token token;
        token.start = static_cast<uint32_t>(from);
        // The mask loses nothing, as scanTokens cuts the text to maxTokenText; it fits the value
        // to the 29-bit field.
        token.end = static_cast<uint32_t>(to) & maxTokenText;
        token.kind = kind;
        tokens.push_back(token);
    }

private:
    std::string_view s;
    TokenList& tokens;
};

} // namespace

TokenList scanTokens(std::string_view text)
{
    // The reader's text ends at a Ctrl-Z.
    text = text.substr(0, std::min({text.find('\x1A'), text.size(), maxTokenText}));
    TokenList tokens;
    tokens.reserve(text.size() / 6);
    Gap gap(text, tokens);
    yyerr channel;   // an explanation not closed is reported here, to no one
    IliScanner scanner;
    scanner.setChannel(channel);
    scanner.setWarningSink([](int, const std::string&) {});
    TextInput input(text);
    scanner.start(input);
    std::size_t at = 0;
    try {
        for (;;) {
            YYSTYPE value{};
            const int code = scanner.scan(value);
            // The value is not used, so it is freed before the loop can be left.
            releaseValue(code, value);
            if (code == 0)
                break;
            const TokenKind kind = kindOf(code);
            if (kind == TokenKind::explanation) {
                const std::size_t start = gap.skipTo(at, "//");
                // The closing mark is looked for in the text itself: in "a // b // c" start is 2,
                // the search from 4 finds 7 and end becomes 9.
                std::size_t end = text.find("//", start + 2);
                end = end == std::string_view::npos ? text.size() : end + 2;
                gap.add(start, end, kind);
                at = end;
                continue;
            }
            const std::string_view scanned = scanner.text();
            const std::size_t start = gap.skipTo(at, scanned);
            const std::size_t end = std::min(start + scanned.size(), text.size());
            gap.add(start, end, kind);
            at = end;
        }
    } catch (const ScannerFailure&) {
        // Only memory can fail for a text in memory; the tokens so far stand.
    }
    scanner.stop();
    // An empty token matches nowhere, so this walk runs to the end and lists what follows the last
    // token.
    gap.skipTo(at, {});
    tokens.shrink_to_fit();
    return tokens;
}
