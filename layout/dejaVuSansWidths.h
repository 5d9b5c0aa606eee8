// The advance widths of DejaVu Sans, Bold, Oblique and Bold Oblique for a set of code
// point ranges (Latin, Greek, Cyrillic, Hebrew, Vietnamese, the punctuation of
// Windows-1252), in 2048ths of the em, 0xFFFF where the font has no glyph,
// and their kerning pairs (from the fonts' kern tables).
// Generated from Debian's fonts by tests/wine/graphviz/dejaVuSansWidths.py;
// layout/textMeasure.h measures with them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace layout {

struct DejaVuRange {
    char32_t first;
    char32_t last;
    std::size_t index;   // of first in the advance tables
};

// What a glyph's advance changes by when right follows left.
struct DejaVuKerning {
    char32_t left;
    char32_t right;
    std::int16_t value;
};

extern const DejaVuRange dejaVuSansRanges[];
extern const std::size_t dejaVuSansRangeCount;
extern const std::uint16_t dejaVuSansAdvances[];
extern const std::uint16_t dejaVuSansBoldAdvances[];
extern const std::uint16_t dejaVuSansObliqueAdvances[];
extern const std::uint16_t dejaVuSansBoldObliqueAdvances[];
// Sorted by left, then right.
extern const DejaVuKerning dejaVuSansKerning[];
extern const std::size_t dejaVuSansKerningCount;
extern const DejaVuKerning dejaVuSansBoldKerning[];
extern const std::size_t dejaVuSansBoldKerningCount;
extern const DejaVuKerning dejaVuSansObliqueKerning[];
extern const std::size_t dejaVuSansObliqueKerningCount;
extern const DejaVuKerning dejaVuSansBoldObliqueKerning[];
extern const std::size_t dejaVuSansBoldObliqueKerningCount;
extern const int dejaVuSansAscender;   // in 2048ths of the em

}  // namespace layout
