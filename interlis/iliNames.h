// The names of INTERLIS 1: what the scanner takes for one NAME, and the
// reserved words that it takes for keywords instead. Keywords are written in
// capitals only; "Table" is a name, "TABLE" is not.
//     if (!isIliName(text)) ...       // "L\xE4nge", "2a", "a-b", "" are none
//     if (isIliKeyword(text)) ...     // "TABLE", "END", "TEXT" ...
#pragma once

#include <span>
#include <string>
#include <string_view>

// True when the text is one INTERLIS NAME: an ASCII letter, then ASCII
// letters, digits and "_". Reserved words pass this test too.
bool isIliName(std::string_view text);

// True for exactly the reserved words of the INTERLIS 1 scanner.
bool isIliKeyword(std::string_view text);

// The reserved words, in alphabetical order.
std::span<const std::string_view> iliKeywords();
