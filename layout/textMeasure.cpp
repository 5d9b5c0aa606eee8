/*
 * Sums the width of a line of text glyph by glyph from tables of advances and kerning.
 * dejaVuSansWidth picks the tables of the face, has the text decoded and its ligatures joined,
 * then scales each glyph's advance and its kerning with the next glyph from font units to dots,
 * and the sum back to points. Nothing is kept between calls.
 */
#include "layout/textMeasure.h"

#include "layout/dejaVuSansWidths.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace layout {

namespace {

constexpr double dotsPerPoint = 96.0 / 72.0;
constexpr double unitsPerEm = 2048.0;

// The next code point of text from at, which moves past it.
char32_t nextCodePoint(std::string_view text, std::size_t& at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char b = byte(at);
    // The high bits of the first byte give the length: 0xC3 >> 5 is 6, so two bytes. A
    // continuation byte (0x80 to 0xBF) matches none and gives 0.
    const std::size_t length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (length == 0 || at + length > text.size()) {
        ++at;
        return 0xFFFD;
    }
    // The mask drops the length bits, 0x7F >> 2 = 0x1F for two bytes: 0xC3 0xA4 gives 3, then 3 <<
    // 6 | 0x24 = 0xE4.
    char32_t c = length == 1 ? b : b & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(at + k) >> 6) != 2) {
            // Only the first byte is skipped, so the byte that broke the sequence is decoded
            // afresh: 0xC3 followed by "a" gives U+FFFD and "a".
            ++at;
            return 0xFFFD;
        }
        c = (c << 6) | (byte(at + k) & 0x3F);
    }
    at += length;
    return c;
}

bool wide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || c >= 0x20000;
}

// One face's tables.
struct Face {
    const std::uint16_t* advances;
    const DejaVuKerning* kerning;
    std::size_t kerningCount;
};

Face face(bool bold, bool italic)
{
    if (bold && italic)
        return {dejaVuSansBoldObliqueAdvances, dejaVuSansBoldObliqueKerning, dejaVuSansBoldObliqueKerningCount};
    if (bold)
        return {dejaVuSansBoldAdvances, dejaVuSansBoldKerning, dejaVuSansBoldKerningCount};
    if (italic)
        return {dejaVuSansObliqueAdvances, dejaVuSansObliqueKerning, dejaVuSansObliqueKerningCount};
    return {dejaVuSansAdvances, dejaVuSansKerning, dejaVuSansKerningCount};
}

// The advance of c in 2048ths of the em.
double advance(char32_t c, const Face& face)
{
    if (c == 0xAD)
        return 0;
    for (std::size_t r = 0; r < dejaVuSansRangeCount; ++r) {
        const DejaVuRange& range = dejaVuSansRanges[r];
        if (c >= range.first && c <= range.last) {
            const std::uint16_t a = face.advances[range.index + (c - range.first)];
            // 0xFFFF marks a code point inside a range without an advance; it gets the same
            // fallback width as one outside the ranges.
            if (a != 0xFFFF)
                return a;
            break;
        }
    }
    return wide(c) ? unitsPerEm : 0.6 * unitsPerEm;
}

double kerning(char32_t left, char32_t right, const Face& face)
{
    const DejaVuKerning* first = face.kerning;
    const DejaVuKerning* last = first + face.kerningCount;
    // The binary search needs the table sorted by left, then by right. A pair that is not listed
    // has no kerning.
    const DejaVuKerning* found = std::lower_bound(first, last, DejaVuKerning{left, right, 0},
        [](const DejaVuKerning& a, const DejaVuKerning& b) { return a.left != b.left ? a.left < b.left : a.right < b.right; });
    return found != last && found->left == left && found->right == right ? found->value : 0;
}

// The glyphs of text as code points, "ffi", "ffl", "ff", "fi" and "fl" each
// one ligature (U+FB00 to U+FB04), as the font's standard ligatures set them.
std::u32string glyphs(std::string_view text)
{
    std::u32string codes;
    for (std::size_t at = 0; at < text.size();)
        codes += nextCodePoint(text, at);
    std::u32string set;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const auto is = [&](std::size_t k, char32_t c) { return i + k < codes.size() && codes[i + k] == c; };
        // The three-letter ligatures are tried first, otherwise "ffi" would become the ligature
        // "ff" and a single "i".
        if (is(0, 'f') && is(1, 'f') && is(2, 'i')) {
            set += 0xFB03;
            i += 2;
        } else if (is(0, 'f') && is(1, 'f') && is(2, 'l')) {
            set += 0xFB04;
            i += 2;
        } else if (is(0, 'f') && (is(1, 'f') || is(1, 'i') || is(1, 'l'))) {
            set += is(1, 'f') ? 0xFB00 : is(1, 'i') ? 0xFB01 : 0xFB02;
            ++i;
        } else {
            set += codes[i];
        }
    }
    return set;
}

}  // namespace

double dejaVuSansWidth(std::string_view text, double points, bool bold, bool italic)
{
    const Face tables = face(bold, italic);
    const double dotsPerUnit = points * dotsPerPoint / unitsPerEm;
    const std::u32string set = glyphs(text);
    double dots = 0;
    for (std::size_t i = 0; i < set.size(); ++i) {
        const double kern = i + 1 < set.size() ? kerning(set[i], set[i + 1], tables) : 0;
        // Rounded per glyph, not on the sum: at 10 points an advance of 2048 is 13.33 dots and
        // counts 13, so three of them without kerning are 39 dots or 29.25 points, not 30.
        dots += std::round((advance(set[i], tables) + kern) * dotsPerUnit);
    }
    return dots / dotsPerPoint;
}

double dejaVuSansBaseline(double points)
{
    // Rounded up to a whole dot before the conversion back to points.
    return std::ceil(dejaVuSansAscender * points * dotsPerPoint / unitsPerEm) / dotsPerPoint;
}

}  // namespace layout
