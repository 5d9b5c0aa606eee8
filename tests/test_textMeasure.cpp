// The text measure of the Windows build (layout/textMeasure.h) against what
// it stands in for: Graphviz's Pango plugin of the Linux build measuring
// DejaVu Sans. A label of a box with no margin is as wide as Graphviz
// measured its text, rounded up as the plugin rounds (Graphviz keeps it in
// inches: to a hundredth of a point).
#include "layout/diagramGraph.h"
#include "layout/graphviz.h"
#include "layout/textMeasure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The widths (points) Graphviz gives boxes labelled with texts, in order.
std::vector<double> graphvizWidths(const std::vector<std::string>& texts, const std::string& style)
{
    std::string dot = "digraph { node [shape=plaintext, fontname=\"DejaVu Sans\", fontsize=10, margin=0, width=0, height=0];\n";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string text = layout::htmlText(texts[i]);
        dot += "n" + std::to_string(i) + " [label=<" + (style.empty() ? text : "<" + style + ">" + text + "</" + style + ">") + ">];\n";
    }
    std::vector<double> widths(texts.size());
    for (const layout::NodeBox& box : layout::GraphvizGraph(dot + "}\n", layout::Engine::dot).nodes())
        widths.at(std::stoul(box.name.substr(1))) = box.width;
    return widths;
}

// The width the Windows build's text layout gives a text (as its plugin rounds).
double measured(const std::string& text, bool bold, bool italic)
{
    return static_cast<int>(layout::dejaVuSansWidth(text, 10, bold, italic) + 1);
}

std::vector<std::string> texts()
{
    std::vector<std::string> all = {
        "Wegweiser", "Is_official_designation : [0..1]", "Street_name : TEXT*60", "Gebäudeeingang", "Straße",
        "«type»", "{optional}", "Ærger Øre Åland æøå", "Œuvre œ Š š Ÿ Ž ž ƒ", "“quoted” ‘single’ – dash — € … ™ • ‰",
        "office affine waffle ff fi fl ffi ffl", "AVALTER WAVE Tou Yo LT", "Ελληνικά", "Таблица", "Level : [-99..99] [0..1]",
        "POLYLINE WITH (STRAIGHTS,ARCS) VERTEX LKoord WITHOUT OVERLAPS > 0.05", "Wanderwege::Wanderwegnetz::Netz — Main",
    };
    // Every printable character of Windows-1252 (as UTF-8) between letters
    // that kern with many: "AcV", "Tc.", "xc".
    const char32_t extras[] = {0x152, 0x153, 0x160, 0x161, 0x178, 0x17D, 0x17E, 0x192, 0x2C6, 0x2DC, 0x2013, 0x2014,
                               0x2018, 0x2019, 0x201A, 0x201C, 0x201D, 0x201E, 0x2020, 0x2021, 0x2022, 0x2026, 0x2030,
                               0x2039, 0x203A, 0x20AC, 0x2122};
    std::vector<char32_t> codes;
    for (char32_t c = 0x21; c < 0x7F; ++c)
        codes.push_back(c);
    for (char32_t c = 0xA1; c < 0x100; ++c)
        if (c != 0xAD)   // the soft hyphen, which Pango leaves out
            codes.push_back(c);
    codes.insert(codes.end(), std::begin(extras), std::end(extras));
    const auto utf8 = [](char32_t c) {
        std::string s;
        if (c < 0x80) {
            s += static_cast<char>(c);
        } else if (c < 0x800) {
            s += static_cast<char>(0xC0 | (c >> 6));
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            s += static_cast<char>(0xE0 | (c >> 12));
            s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        }
        return s;
    };
    for (char32_t c : codes) {
        all.push_back("A" + utf8(c) + "V");
        all.push_back("T" + utf8(c) + ".");
        all.push_back("x" + utf8(c));
    }
    return all;
}

}  // namespace

TEST(TextMeasure, DejaVuSansTextsAreAsWideAsPangoMeasuresThemOnLinux)
{
    const std::vector<std::string> cases = texts();
    for (const std::string style : {"", "B", "I"}) {
        const std::vector<double> widths = graphvizWidths(cases, style);
        for (std::size_t i = 0; i < cases.size(); ++i)
            EXPECT_NEAR(measured(cases[i], style == "B", style == "I"), widths[i], 0.01)
                << "\"" << cases[i] << "\" " << (style.empty() ? "regular" : style);
    }
}

TEST(TextMeasure, CharactersWithoutAGlyphCountAnEmOrLessAndTheSoftHyphenNothing)
{
    EXPECT_EQ(layout::dejaVuSansWidth("\xE4\xB8\xAD\xE6\x96\x87", 10, false, false), 2 * 13 * 0.75);   // 中文: an em each, in whole dots
    EXPECT_EQ(layout::dejaVuSansWidth("a\xC2\xAD" "b", 10, false, false), layout::dejaVuSansWidth("ab", 10, false, false));
    EXPECT_GT(layout::dejaVuSansWidth("\xF0\x9F\x98\x80", 10, false, false), 0);   // no glyph, not wide: 0.6 em
    EXPECT_EQ(layout::dejaVuSansWidth("a\xFF" "b", 10, false, false), layout::dejaVuSansWidth("a\xEF\xBF\xBD" "b", 10, false, false));
    EXPECT_EQ(layout::dejaVuSansWidth("", 10, true, false), 0);
}
