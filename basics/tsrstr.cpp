/*
 * Splits texts at blanks and tabs, and writes integers in a chosen base. The tokenizer keeps one
 * copy of the text and two parallel lists of starts and lengths, and a token is cut out only when
 * asked for.
 */
#include "basics/tsrstr.h"

#include <algorithm>

namespace {

bool isSeparator(char c) { return c == ' ' || c == '\t'; }

}  // namespace

StringTokenizer::~StringTokenizer() = default;

void StringTokenizer::tokenize(const std::string& newText) {
    text = newText;
    starts.clear();
    lengths.clear();
    std::string::size_type pos = 0;
    for (;;) {
        while (pos < text.size() && isSeparator(text[pos])) ++pos;
        // Trailing separators end here, so they add no empty token.
        if (pos == text.size()) break;
        const auto start = pos;
        while (pos < text.size() && !isSeparator(text[pos])) ++pos;
        starts.push_back(static_cast<int32_t>(start));
        lengths.push_back(static_cast<int32_t>(pos - start));
    }
}

int32_t StringTokenizer::count() const { return static_cast<int32_t>(starts.size()); }

std::string StringTokenizer::token(int32_t index) const {
    const auto i = static_cast<std::size_t>(index);
    // at() throws std::out_of_range for a bad index; a negative one becomes a huge number first.
    return text.substr(static_cast<std::size_t>(starts.at(i)), static_cast<std::size_t>(lengths.at(i)));
}

std::string ltostr(int32_t value, int radix, int width) {
    if (radix < 2 || radix > 36) return {};
    const bool negative = radix == 10 && value < 0;
    // Unsigned arithmetic keeps INT32_MIN well-defined.
    uint32_t magnitude = static_cast<uint32_t>(value);
    if (negative) magnitude = 0u - magnitude;

    std::string digits;
    // Runs at least once, so 0 gives "0". Digits come lowest first: -5 with width 3 grows "5",
    // "500", "500-" and is reversed to "-005".
    do {
        digits += "0123456789abcdefghijklmnopqrstuvwxyz"[magnitude % static_cast<uint32_t>(radix)];
        magnitude /= static_cast<uint32_t>(radix);
    } while (magnitude != 0);
    if (width > 0 && digits.size() < static_cast<std::size_t>(width)) {
        digits.append(static_cast<std::size_t>(width) - digits.size(), '0');
    }
    if (negative) digits += '-';
    std::reverse(digits.begin(), digits.end());
    return digits;
}
