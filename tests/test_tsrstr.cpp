/*
 * Checks how text is split into tokens and how 32-bit integers are written in a given radix and
 * width. The tokenizer tests run tokenize() and compare the kept text, the parallel starts and
 * lengths lists, and the tokens read back through count() and token(). The integer test walks one
 * table of value, radix, width and expected string.
 */
#include "basics/tsrstr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

// Reads the tokens by index from 0 up to count(), so a case can compare the list and its length in
// one step.
std::vector<std::string> tokensOf(const StringTokenizer& t) {
    std::vector<std::string> tokens;
    for (int32_t i = 0; i < t.count(); ++i) tokens.push_back(t.token(i));
    return tokens;
}

TEST(StringTokenizer, NewTokenizerIsEmpty) {
    const StringTokenizer t;
    EXPECT_EQ(t.count(), 0);
    EXPECT_EQ(t.text, "");
    EXPECT_TRUE(t.starts.empty());
    EXPECT_TRUE(t.lengths.empty());
}

TEST(StringTokenizer, Splits) {
    // The literals with bytes above 0x7F are split because a hex escape swallows the hex digits
    // that follow it: "\xDF" directly followed by e would be read as one escape.
    const struct {
        std::string text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"  0\t12  3 ", {"0", "12", "3"}},
        {"", {}},
        {"   ", {}},
        {"\t \t", {}},
        {"single", {"single"}},
        {"Tabelle.Attr,x;y", {"Tabelle.Attr,x;y"}},
        {"\ta\t\tb", {"a", "b"}},
        {"a\nb", {"a\nb"}},                          // only blanks and tabs separate
        {"Gr\xF6\xDF" "e K\xFC" "che", {"Gr\xF6\xDF" "e", "K\xFC" "che"}},
    };
    for (const auto& c : cases) {
        StringTokenizer t;
        t.tokenize(c.text);
        EXPECT_EQ(t.text, c.text);
        EXPECT_EQ(tokensOf(t), c.tokens) << '"' << c.text << '"';
        EXPECT_EQ(t.starts.size(), t.lengths.size());
    }
}

TEST(StringTokenizer, RecordsPositions) {
    StringTokenizer t;
    t.tokenize("  0\t12  3 ");
    // Two blanks put "0" at index 2, the tab takes 3, "12" fills 4 and 5, and two more blanks put
    // "3" at 8.
    EXPECT_EQ(t.starts, (std::vector<int32_t>{2, 4, 8}));
    EXPECT_EQ(t.lengths, (std::vector<int32_t>{1, 2, 1}));
}

TEST(StringTokenizer, SecondTokenizeReplacesFirst) {
    StringTokenizer t;
    t.tokenize("a b c d");
    // Going from four tokens to one shows that old entries are dropped and not merely overwritten.
    t.tokenize(" xy ");
    EXPECT_EQ(t.text, " xy ");
    EXPECT_EQ(tokensOf(t), std::vector<std::string>{"xy"});
    EXPECT_EQ(t.starts, std::vector<int32_t>{1});
    t.tokenize("");
    EXPECT_EQ(t.count(), 0);
}

TEST(Ltostr, Cases) {
    const int32_t min = std::numeric_limits<int32_t>::min();
    const int32_t max = std::numeric_limits<int32_t>::max();
    // The width is a minimum for the digits and leaves out the sign, so -5 with width 3 gives
    // "-005" and 12345 with width 2 stays whole. A minus sign appears in radix 10; in the other
    // radixes tested a negative value shows its unsigned 32-bit pattern, so -1 in radix 16 is
    // "ffffffff". Radix 0, 1 and 37 give an empty string.
    const struct {
        int32_t value;
        int radix;
        int width;
        const char* expected;
    } cases[] = {
        {-5, 10, 3, "-005"},
        {42, 10, 5, "00042"},
        {12345, 10, 2, "12345"},
        {255, 16, 0, "ff"},
        {0, 10, 0, "0"},
        {0, 10, 3, "000"},
        {7, 10, -4, "7"},
        {-12345, 10, 3, "-12345"},
        {-5, 10, 1, "-5"},
        {-5, 10, 2, "-05"},
        {max, 10, 0, "2147483647"},
        {min, 10, 0, "-2147483648"},
        {min, 10, 12, "-002147483648"},
        {-1, 16, 0, "ffffffff"},
        {min, 16, 0, "80000000"},
        {-1, 2, 0, "11111111111111111111111111111111"},
        {5, 2, 8, "00000101"},
        {35, 36, 0, "z"},
        {36, 36, 0, "10"},
        {-1, 36, 0, "1z141z3"},
        {1, 1, 0, ""},
        {1, 37, 0, ""},
        {1, 0, 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ltostr(c.value, c.radix, c.width), c.expected)
            << c.value << " radix " << c.radix << " width " << c.width;
    }
}

}  // namespace
