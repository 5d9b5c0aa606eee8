// The tokens of a reader's text (readerText.h) with their exact places, as
// the reader's scanner (interlis/scanner.h) cuts them, and what the scanner
// skips between them: comments ("!!" to the end of the line) and characters
// that belong to no token (the scanner's "unzulaessige Zeichen"). Blanks and
// line ends are not listed. A Ctrl-Z character ends the text, as for the
// reader. The pass reads any text to its end; an explanation that is not
// closed runs to the end.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

enum class TokenKind : uint8_t { keyword, name, number, explanation, punctuation, comment, illegal };

struct Token {
    uint32_t start;   // index in the text
    uint32_t end;     // exclusive
    TokenKind kind;

    bool significant() const { return kind != TokenKind::comment && kind != TokenKind::illegal; }
};

std::vector<Token> scanTokens(std::string_view text);
