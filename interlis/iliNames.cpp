#include "interlis/iliNames.h"

#include <algorithm>
#include <array>

namespace {

// The keyword rules of scanner.l, in the same order.
constexpr std::array<std::string_view, 51> keywords = {
    "ANY",        "ARCS",      "AREA",      "BASE",       "BLANK",      "CODE",       "CONTINUE",
    "CONTOUR",    "COORD2",    "COORD3",    "DATE",       "DEFAULT",    "DEGREES",    "DERIVATIVES",
    "DIM1",       "DIM2",      "DOMAIN",    "END",        "FIX",        "FONT",       "FORMAT",
    "FREE",       "GRADS",     "HALIGNMENT", "I16",       "I32",        "IDENT",      "LINEATTR",
    "LINESIZE",   "MODEL",     "NO",        "OPTIONAL",   "OVERLAPS",   "PERIPHERY",  "POLYLINE",
    "RADIANS",    "STRAIGHTS", "SURFACE",   "TABLE",      "TEXT",       "TID",        "TIDSIZE",
    "TOPIC",      "TRANSFER",  "UNDEFINED", "VALIGNMENT", "VERTEX",     "VERTEXINFO", "VIEW",
    "WITH",       "WITHOUT",
};

bool asciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool asciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

bool isIliName(std::string_view text)
{
    if (text.empty() || !asciiLetter(text.front()))
        return false;
    return std::all_of(text.begin() + 1, text.end(),
                       [](char c) { return asciiLetter(c) || asciiDigit(c) || c == '_'; });
}

bool isIliKeyword(std::string_view text)
{
    return std::binary_search(keywords.begin(), keywords.end(), text);
}

std::span<const std::string_view> iliKeywords()
{
    return keywords;
}
