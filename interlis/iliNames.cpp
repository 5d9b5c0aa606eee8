/*
 * Tells names from reserved words by two independent tests: a character scan, and a binary search
 * in a sorted table built at compile time.
 */
#include "interlis/iliNames.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr std::string_view keywords[] = {
#define ILI_KEYWORD(word) #word,
#include "interlis/iliKeywordList.h"
#undef ILI_KEYWORD
};
// A binary search can miss words in an unsorted table, so a misplaced entry stops the build.
static_assert(std::is_sorted(std::begin(keywords), std::end(keywords)), "iliKeywordList.h is in alphabetical order");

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
    // The empty test comes first, since front() and begin() + 1 need a character.
    if (text.empty() || !asciiLetter(text.front()))
        return false;
    return std::all_of(text.begin() + 1, text.end(),
                       [](char c) { return asciiLetter(c) || asciiDigit(c) || c == '_'; });
}

bool isIliKeyword(std::string_view text)
{
    return std::binary_search(std::begin(keywords), std::end(keywords), text);
}

std::span<const std::string_view> iliKeywords()
{
    return keywords;
}
