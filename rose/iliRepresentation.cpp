/*
 * Reads and writes the properties of Rose elements under one tool name, and converts their texts
 * to and from flags, numbers and transfer identifier kinds. A text that does not fit gives false,
 * 0 or an empty text instead of an error, so an unset property needs no special handling by the
 * caller.
 */
#include "rose/iliRepresentation.h"


#include <array>
#include <limits>
#include <string_view>

std::string iliProperty(const RoseElement& element, const std::string& name)
{
    return element.toolProperty(iliToolName, name);
}

void setIliProperty(const RoseElement& element, const std::string& name, const std::string& value)
{
    element.setToolProperty(iliToolName, name, value);
}

bool iliFlag(const std::string& text)
{
    return text == "True";
}

std::string iliFlagText(bool value)
{
    return value ? "True" : "False";
}

int32_t iliNumber(const std::string& text)
{
    std::string::size_type pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // Accumulated as a negative number, whose range holds INT32_MIN.
    constexpr int64_t lowest = std::numeric_limits<int32_t>::min();
    // "3000000000" reaches -3000000000, which is below the lowest value, and is set to
    // -2147483648. A further digit goes below it again and is set back, so the 64-bit value cannot
    // overflow however long the text is.
    int64_t value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        value = value * 10 - (text[pos] - '0');
        if (value < lowest)
            value = lowest;   // further digits keep it there
    }
    // The negation of -2147483648 does not fit in 32 bits, so that value becomes 2147483647; the
    // text "2147483647" takes the other branch and comes out exact.
    if (!negative)
        return value < -std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                            : static_cast<int32_t>(-value);
    return static_cast<int32_t>(value);
}

namespace {

struct TidText {
    int32_t kind;
    std::string_view text;
};

// The kinds are those of the data definition's TransferID (tidkind in
// interlis/iliFormat.h), spelled as numbers here: the Rose side does not
// depend on the data-definition model.
constexpr std::array<TidText, 4> tidTexts = {{
    {1, "I16"},
    {2, "I32"},
    {3, "ANY"},
    {4, "Erlaeuterung"},
}};

constexpr std::array<std::string_view, 16> baseTypeKeywords = {
    "COORD2", "COORD3", "DIM1", "DIM2", "RADIANS", "GRADS", "DEGREES", "RANGE",
    "TEXT", "DATE", "ENUM", "HALIGNMENT", "VALIGNMENT", "POLYLINE", "SURFACE", "AREA",
};

}  // namespace

int32_t tidKind(const std::string& text)
{
    for (const TidText& t : tidTexts) {
        if (text == t.text)
            return t.kind;
    }
    // No entry of the table has kind 0, so it can stand for an unknown text; tidKindText(0) gives
    // "" in turn.
    return 0;
}

std::string tidKindText(int32_t kind)
{
    for (const TidText& t : tidTexts) {
        if (kind == t.kind)
            return std::string(t.text);
    }
    return {};
}

bool isBaseTypeKeyword(const std::string& text)
{
    for (const std::string_view keyword : baseTypeKeywords) {
        if (text == keyword)
            return true;
    }
    return false;
}
