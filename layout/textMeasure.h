// How wide a line of text in DejaVu Sans is, as Graphviz's Pango plugin on
// Linux measures it: at 96 dots per inch, every glyph's advance with its
// kerning rounded to whole dots (Pango's hinted metrics), "ff", "fi", "fl",
// "ffi" and "ffl" set as ligatures. The Windows build, whose
// Graphviz has no Pango, measures the labels with it (layout/graphviz.cpp), so
// boxes are those of the Linux build and hold their texts in a browser's
// DejaVu Sans.
//
//     double w = layout::dejaVuSansWidth("Wegabschnitt", 10, true, false);   // bold, in points
//
// A character the font has no glyph for counts an em when it is a wide one
// (CJK, Hangul, full-width forms), 0.6 em otherwise; a soft hyphen nothing.
#pragma once

#include <string_view>

namespace layout {

// text: UTF-8 (a byte that does not decode counts as U+FFFD); points: the
// font size; bold and italic choose the face (Bold, Oblique, Bold Oblique).
double dejaVuSansWidth(std::string_view text, double points, bool bold, bool italic);

// The distance of the baseline below the top of the line, in points.
double dejaVuSansBaseline(double points);

}  // namespace layout
