// The tokens of a reader's text (readerText.h) with their exact places, as
// the reader's scanner (interlis/scanner.h) cuts them, and what the scanner
// skips between them: comments ("!!" to the end of the line) and characters
// that belong to no token (the scanner's "unzulaessige Zeichen"). Blanks and
// line ends are not listed. A Ctrl-Z character ends the text, as for the
// reader. The pass reads any text to its end; an explanation that is not
// closed runs to the end. A text longer than maxTokenText is cut there (a
// token keeps its places in 29 bits, so that a token takes 8 bytes: a large
// model has hundreds of thousands).
#pragma once

#include "app/lsp/largeBlocks.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

enum class TokenKind : uint8_t { keyword, name, number, explanation, punctuation, comment, illegal };

struct Token {
    uint32_t start;          // index in the text
    uint32_t end : 29;       // exclusive
    TokenKind kind : 3;

    bool significant() const { return kind != TokenKind::comment && kind != TokenKind::illegal; }
};

static_assert(sizeof(Token) == 8);

constexpr std::size_t maxTokenText = (std::size_t{1} << 29) - 1;

using TokenList = LargeVector<Token>;

TokenList scanTokens(std::string_view text);
