/*
 * Checks the conversion between Windows-1252 bytes and UTF-8 in both directions. One test sends
 * each of the 256 byte values to UTF-8 and back, two compare chosen texts with fixed results, and
 * the last expects a false return for input that is malformed or has no Windows-1252 byte.
 */
#include "basics/encoding.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(Encoding, EveryByteRoundTrips) {
    std::string all;
    std::set<std::string> forms;
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const std::string utf8 = cp1252ToUtf8(byte);
        forms.insert(utf8);
        std::string back;
        ASSERT_TRUE(utf8ToCp1252(utf8, back)) << "byte " << b;
        EXPECT_EQ(back, byte) << "byte " << b;
        all += byte;
    }
    EXPECT_EQ(forms.size(), 256u);  // no two bytes share a UTF-8 form

    // All 256 bytes in one string, NUL included, so that neighbouring sequences must be told apart
    // and a zero byte must not end the text.
    std::string back;
    ASSERT_TRUE(utf8ToCp1252(cp1252ToUtf8(all), back));
    EXPECT_EQ(back, all);
}

TEST(Encoding, ByteToUtf8) {
    const struct {
        unsigned char byte;
        const char* utf8;
    } cases[] = {
        {0x41, "A"},
        {0x80, "\xE2\x82\xAC"},  // euro sign U+20AC
        {0x81, "\xC2\x81"},      // unassigned: C1 control U+0081
        {0x8A, "\xC5\xA0"},      // U+0160
        {0x8D, "\xC2\x8D"},
        {0x8F, "\xC2\x8F"},
        {0x90, "\xC2\x90"},
        {0x92, "\xE2\x80\x99"},  // U+2019
        {0x99, "\xE2\x84\xA2"},  // U+2122
        {0x9D, "\xC2\x9D"},
        {0x9F, "\xC5\xB8"},      // U+0178
        {0xA0, "\xC2\xA0"},
        {0xFC, "\xC3\xBC"},      // u-umlaut
        {0xFF, "\xC3\xBF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cp1252ToUtf8(std::string(1, static_cast<char>(c.byte))), c.utf8)
            << "byte " << int(c.byte);
    }
    // The explicit length 2 keeps the NUL and the x; built from the pointer alone the string would
    // be empty.
    EXPECT_EQ(cp1252ToUtf8(std::string("\0x", 2)), std::string("\0x", 2));
    // The literal is split after \xDF because a hex escape would take the following e as another
    // digit.
    EXPECT_EQ(cp1252ToUtf8("Gr\xF6\xDF" "e 5\x80"), "Gr\xC3\xB6\xC3\x9F" "e 5\xE2\x82\xAC");
}

TEST(Encoding, Utf8ToBytes) {
    std::string out;
    ASSERT_TRUE(utf8ToCp1252("schreibgesch\xC3\xBCtzt \xE2\x82\xAC", out));
    EXPECT_EQ(out, "schreibgesch\xFCtzt \x80");
    // out still holds the previous result, so an empty input has to clear it.
    ASSERT_TRUE(utf8ToCp1252("", out));
    EXPECT_EQ(out, "");
}

TEST(Encoding, RefusesInvalidOrUnmappable) {
    // C2 80 is refused because byte 80 stands for U+20AC, whereas C2 81 converts to the unassigned
    // byte 81.
    const struct {
        const char* name;
        std::string utf8;
    } cases[] = {
        {"truncated sequence", "a\xC3"},
        {"stray continuation byte", "\x80"},
        {"lead byte followed by ASCII", "\xC3" "a"},
        {"overlong slash", "\xC0\xAF"},
        {"overlong three-byte", "\xE0\x80\xAF"},
        {"surrogate", "\xED\xA0\x80"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80"},
        {"byte FF", "\xFF"},
        {"U+4E2D", "\xE4\xB8\xAD"},
        {"U+0080 (C1 without a Windows-1252 byte)", "\xC2\x80"},
        {"U+0100", "\xC4\x80"},
        {"U+1F600", "\xF0\x9F\x98\x80"},
        {"unmappable after valid text", "abc\xE4\xB8\xAD"},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_FALSE(utf8ToCp1252(c.utf8, out)) << c.name;
    }
}

}  // namespace
