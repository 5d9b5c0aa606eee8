// `vantrel diagram` and the layout behind it: the pictures (XML, their text,
// PNG), where they go, the index, bad input; no two boxes of any corpus
// diagram overlapping, in the drawing and in the positions an import stores.
#include "diagram/diagramFiles.h"
#include "diagram/diagramPicture.h"
#include "import/import.h"
#include "layout/boxLayout.h"
#include "layout/diagramGraph.h"
#include "layout/diagramLayout.h"
#include "layout/graphviz.h"
#include "rose/roseHandles.h"
#include "rose/roseIds.h"
#include "rose/modelfile/modelFile.h"
#include "rose/standin/standin.h"

#include "corpusModels.h"
#include "testSupport.h"

#include <expat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs the command for a test with dir passed along as its place: relative names in the arguments,
// such as "w.json" or "--out d", and the default "diagrams/" are read back by the tests below dir
// through dir.path.
CliRun runCli(const TempDir& dir, const std::vector<std::string>& args)
{
    return runCliIn(dir, args);
}

// The texts of an SVG's <text> elements, a line broken by the picture
// (continued with four no-break spaces) joined again; false when it is not
// well-formed XML.
bool svgTexts(const std::string& svg, std::vector<std::string>& texts, std::string& problem)
{
    struct State {
        std::vector<std::string> texts;
        // Counts open <text> elements. Character data is kept only while it is above zero, so
        // titles and white space between the elements stay out of the result.
        int inText = 0;
    } state;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    // The handlers are lambdas without captures, because expat takes plain C function pointers.
    // All they know comes through this pointer, so state has to outlive the XML_Parse call below.
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(
        parser,
        [](void* data, const XML_Char* name, const XML_Char**) {
            auto* s = static_cast<State*>(data);
            if (std::string(name) == "text") {
                ++s->inText;
                s->texts.emplace_back();
            }
        },
        [](void* data, const XML_Char* name) {
            if (std::string(name) == "text")
                --static_cast<State*>(data)->inText;
        });
    // Expat may hand over the text of one element in several pieces, for example around an entity.
    // The pieces are therefore appended to the string that the start handler opened, never
    // assigned.
    XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* chars, int length) {
        auto* s = static_cast<State*>(data);
        if (s->inText)
            s->texts.back().append(chars, static_cast<std::size_t>(length));
    });
    // The whole picture goes in with one call, and the last argument 1 says that nothing follows.
    // A picture cut off in the middle is thus an error, not a document still waiting for its rest.
    const bool ok = XML_Parse(parser, svg.data(), static_cast<int>(svg.size()), 1) == XML_STATUS_OK;
    if (!ok)
        problem = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
                  std::to_string(XML_GetCurrentLineNumber(parser));
    // The error text and the line number come from the parser, so it may be freed only after the
    // problem has been put together.
    XML_ParserFree(parser);
    // no-break spaces pad the texts; four start a continued line
    const std::string blank = "\xC2\xA0";
    const std::string continued = blank + blank + blank + blank;
    for (std::string& t : state.texts) {
        // The padding at the end goes first. A text of nothing but no-break spaces is empty after
        // this loop, so it does not count as a continued line and is kept as an empty text of its
        // own.
        while (t.ends_with(blank))
            t.resize(t.size() - blank.size());
        // This must be settled before the next loop strips the spaces at the start that mark a
        // continuation. "(Zaun," followed by four no-break spaces and "Hecke" becomes "(Zaun,
        // Hecke". With no text before it to continue, such a line stands alone.
        const bool continuation = t.starts_with(continued) && !texts.empty();
        while (t.starts_with(blank))
            t = t.substr(blank.size());
        if (continuation)
            texts.back() += " " + t;
        else
            texts.push_back(t);
    }
    return ok;
}

// A rectangle with y growing downwards, so top is the smaller number. The stored positions, the
// computed layouts and the drawings are all brought into this form before they are compared.
struct Rect {
    double left, top, right, bottom;
};

// The comparisons are strict, so boxes that only touch do not overlap: with a right edge at 120
// and a left edge at 120, 120 < 120 is false.
bool overlap(const Rect& a, const Rect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// "i and j overlap" for the first two of the rectangles that do; "" when none.
std::string firstOverlap(const std::vector<Rect>& rects, const std::vector<std::string>& names)
{
    // Each pair is looked at once, which for 4000 boxes makes 7,998,000 comparisons. The names are
    // used by the same index as the rectangles, so names must reach at least as far as rects
    // wherever an overlap can be found.
    for (std::size_t i = 0; i < rects.size(); ++i)
        for (std::size_t j = i + 1; j < rects.size(); ++j)
            if (overlap(rects[i], rects[j]))
                return names[i] + " and " + names[j] + " overlap";
    return "";
}

// ---- the command ------------------------------------------------------------------------------

TEST(CliDiagram, WanderwegeSvgsAreXmlAndShowEveryClassAttributeLineAndRoleName)
{
    TempDir dir{"diagram"};
    ASSERT_EQ(runCli(dir, {"import", std::string(VANTREL_SOURCE) + "/examples/Wanderwege.ili", "--model", "w.json"}).exitCode, 0);
    const CliRun r = runCli(dir, {"diagram", "--model", "w.json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The output is compared whole, which also fixes the order: a package's diagram comes before
    // those of its subpackages, and the index is the last line.
    EXPECT_EQ(r.out,
              "diagrams/Main.svg\n"
              "diagrams/Wanderwege/Main.svg\n"
              "diagrams/Wanderwege/Wanderwegnetz/Main.svg\n"
              "diagrams/Wanderwege/Wanderwegnetz/Infrastruktur/Main.svg\n"
              "diagrams/Wanderwege/Wanderwegnetz/Netz/Main.svg\n"
              "diagrams/index.html\n");

    const struct {
        const char* file;
        std::vector<std::string> shown;   // classes, attribute lines, role names, packages
    } cases[] = {
        {"Main.svg", {"\xC2\xABILITRANSFER\xC2\xBB", "Wanderwege"}},
        {"Wanderwege/Main.svg", {"\xC2\xABILIMODEL\xC2\xBB", "Wanderwegnetz", "LKoord", "HKoord",
                                 "COORD2 2480000.000 1070000.000 2850000.000 1310000.000"}},
        {"Wanderwege/Wanderwegnetz/Main.svg", {"\xC2\xABILITOPIC\xC2\xBB", "Netz", "Infrastruktur", "\xC2\xABtype\xC2\xBB",
                                               "Datum", "DATE", "Hoehe", "DIM1 -200.0 4800.0", "Zustand",
                                               "(gut,maessig,schlecht (begehbar,gesperrt))"}},
        {"Wanderwege/Wanderwegnetz/Netz/Main.svg",
         {"Wegweiser", "Nummer : TEXT*12", "Lage : LKoord", "Hoehe : Hoehe [0..1]", "Ausrichtung : Richtung [0..1]",
          "Gesetzt : Datum [0..1]", "Wegabschnitt", "Kategorie : Wegkategorie", "Verlauf : Wegachse",
          "Laenge : DIM1 0.0 99999.9", "Zustand : Zustand [0..1]", "Von", "Nach", "Route", "{optional}",
          "Name : TEXT*60", "Schwierigkeit : [1..6]", "Beschreibung : TEXT*240 [0..1]", "Wegachse",
          "POLYLINE WITH (STRAIGHTS,ARCS) VERTEX LKoord WITHOUT OVERLAPS > 0.05", "Wegkategorie",
          "(Wanderweg,Bergwanderweg,Alpinwanderweg)"}},
        {"Wanderwege/Wanderwegnetz/Infrastruktur/Main.svg",
         {"Rastplatz", "Name : TEXT*40", "Punkt : HKoord",
          "Gelaende : AREA WITH (STRAIGHTS) VERTEX LKoord WITHOUT OVERLAPS > 0.10 LINEATTR = Grenztyp: (Zaun, "
          "Hecke,offen);Gesichert: OPTIONAL (ja,nein);NO IDENT END",
          "Beschriftung : HALIGNMENT [0..1]", "Feuerstelle", "Lage : LKoord",
          "Art : (Grillrost,Ring,Bank (mit_Tisch,ohne_Tisch))", "Platz"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string svg = slurp(dir.path(std::string("diagrams/") + c.file));
        EXPECT_TRUE(svg.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\""));
        EXPECT_NE(svg.find("font-family=\"DejaVu Sans\""), std::string::npos);
        std::vector<std::string> texts;
        std::string problem;
        ASSERT_TRUE(svgTexts(svg, texts, problem)) << problem;
        // A text has to be equal to the expected one, not merely contain it, so an attribute with
        // a wrong length or a missing [0..1] is noticed. This only works because svgTexts has
        // joined the lines that the picture broke.
        for (const std::string& s : c.shown)
            EXPECT_NE(std::find(texts.begin(), texts.end(), s), texts.end()) << s;
    }
    // the relation attributes are lines, not attribute lines
    std::vector<std::string> texts;
    std::string problem;
    svgTexts(slurp(dir.path("diagrams/Wanderwege/Wanderwegnetz/Netz/Main.svg")), texts, problem);
    // The one text is the role name at the line's end. If the relation attribute were also listed
    // in the class box, a second text beginning with "Von" would turn up and the count would be 2.
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [](const std::string& t) { return t.starts_with("Von"); }), 1);

    const std::string index = slurp(dir.path("diagrams/index.html"));
    for (const char* shown : {"<img src=\"Wanderwege/Wanderwegnetz/Netz/Main.svg\"", "<li>Wanderwegnetz <span",
                              // a picture shrunk to the page opens at full size
                              "<a href=\"Wanderwege/Wanderwegnetz/Netz/Main.svg\"><img src=\"Wanderwege/Wanderwegnetz/Netz/Main.svg\"",
                              "(<a href=\"Wanderwege/Wanderwegnetz/Netz/Main.svg\">full size</a>)",
                              "\xC2\xABILITOPIC\xC2\xBB", "<meta charset=\"utf-8\">"})
        EXPECT_NE(index.find(shown), std::string::npos) << shown;
}

TEST(CliDiagram, PngFormatWritesPngPicturesAndIndexShowsThem)
{
    TempDir dir{"diagram"};
    ASSERT_EQ(runCli(dir, {"import", std::string(VANTREL_SOURCE) + "/examples/Wanderwege.ili", "--model", "w.json"}).exitCode, 0);
    // The folder is given with a slash at its end on purpose: the paths printed must still read
    // "bilder/Wanderwege/..." with a single slash, as the search below demands.
    const CliRun r = runCli(dir, {"diagram", "--model", "w.json", "--format", "png", "--out", "bilder/"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("bilder/Wanderwege/Wanderwegnetz/Netz/Main.png\n"), std::string::npos) << r.out;
    const std::string png = slurp(dir.path("bilder/Wanderwege/Wanderwegnetz/Netz/Main.png"));
    // These are the eight bytes that every PNG file starts with. The check of the size after it
    // rules out a file that has little more than this signature.
    EXPECT_TRUE(png.starts_with("\x89PNG\r\n\x1A\n")) << png.substr(0, 8);
    EXPECT_GT(png.size(), 1000u);
    EXPECT_NE(slurp(dir.path("bilder/index.html")).find("<img src=\"Wanderwege/Wanderwegnetz/Netz/Main.png\""),
              std::string::npos);
}

TEST(CliDiagram, OddModelsGiveAPictureOrAnIndexThatSaysWhatIsThere)
{
    // A package name that is no file name, two diagrams of one name, an empty diagram.
    const std::string odd = R"({"format": "vantrel-model", "version": 1,
        "logicalView": {"name": "Logical View", "packages": [
            {"name": "A/B: \u00fcber", "classes": [{"name": "K\u00e4se", "attributes": [{"name": "x", "type": "TEXT"}]}],
             "classDiagrams": [{"name": "Main", "items": [{"element": "A/B: \u00fcber::K\u00e4se"}]}, {"name": "main"}]}],
          "classDiagrams": [{"name": "Main"}]},
        "componentView": {"name": "Component View"}})";
    const std::string none = R"({"format": "vantrel-model", "version": 1,
        "logicalView": {"name": "Logical View"}, "componentView": {"name": "Component View"}})";
    const struct {
        const char* name;
        std::string model;
        // Expected as UTF-8 bytes. The literals are broken after \xBC because the b that follows
        // is a hexadecimal digit, and the compiler would otherwise read it as part of the escape.
        std::string out;
        std::map<std::string, std::string> shows;   // file -> a text it holds
    } cases[] = {
        {"odd names and an empty diagram", odd,
         "d/Main.svg\nd/A_B_ \xC3\xBC" "ber/Main.svg\nd/A_B_ \xC3\xBC" "ber/main_2.svg\nd/index.html\n",
         {{"d/Main.svg", "This diagram shows nothing."},
          {"d/A_B_ \xC3\xBC" "ber/Main.svg", "K\xC3\xA4se"},
          {"d/index.html", "<li>A/B: \xC3\xBC" "ber\n"},
          {"d/index.html", "src=\"A_B_%20%C3%BC" "ber/main_2.svg\""}}},
        {"no class diagrams", none, "d/index.html\n", {{"d/index.html", "The model has no class diagrams."}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir{"diagram"};
        dir.write("m.json", c.model);
        const CliRun r = runCli(dir, {"diagram", "--model", "m.json", "--out", "d"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        for (const auto& [file, text] : c.shows)
            EXPECT_NE(slurp(dir.path(file)).find(text), std::string::npos) << file << ": " << text;
    }
}

TEST(CliDiagram, FailuresAreClearAndExitOne)
{
    TempDir dir{"diagram"};
    ASSERT_EQ(runCli(dir, {"import", std::string(VANTREL_SOURCE) + "/examples/Wanderwege.ili", "--model", "w.json"}).exitCode, 0);
    // A plain file takes the place of a folder in the path, so making "datei/sub" has to fail.
    dir.write("datei", "x");
    dir.mkdir("besetzt/Main.svg");   // a folder where the picture goes
    const struct {
        std::vector<std::string> args;
        // 1 is for a command that was understood but could not do its work, 2 for an option value
        // that is not among the allowed ones.
        int exitCode;
        std::string err;
    } cases[] = {
        {{"diagram", "--model", "w.json", "--out", "datei/sub"}, 1, "vantrel: cannot make the folder datei/sub: "},
        {{"diagram", "--model", "w.json", "--out", "besetzt"}, 1, "vantrel: cannot write besetzt/Main.svg: "},
        {{"diagram", "--model", "fehlt.json"}, 1, "vantrel: cannot read model file"},
        {{"diagram", "--model", "w.json", "--format", "gif"}, 2, "--format: gif not in {svg,png}"},
        {{"diagram", "--model", "w.json", "--layout", "neu"}, 2, "--layout: neu not in {auto,keep}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const CliRun r = runCli(dir, c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        // Only a part of the message is looked for. Where the expected text ends in a colon, the
        // reason that follows it is left open, since its wording depends on the system.
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    // When a picture cannot be written, the command stops before the index, which would otherwise
    // point to pictures that are not there. The temporary file beside the picture must not be left
    // behind either.
    EXPECT_FALSE(fs::exists(dir.path("besetzt/index.html")));
    EXPECT_FALSE(fs::exists(dir.path("besetzt/Main.svg.tmp")));
}

// ---- file names ---------------------------------------------------------------------------------

TEST(DiagramFiles, NamesBecomeValidFileNamesAndClashingPathsGetANumber)
{
    // The rules in the table: each character that a file name may not hold becomes one underscore,
    // so the seven in "Was?*<>|\":" make seven. Dots and spaces at the end are dropped, and a name
    // with nothing left becomes "_". Device names of Windows get an underscore at the end, also
    // with an extension, but "Console" only begins like one and stays. The byte E4 shows that
    // letters outside ASCII pass unchanged.
    const struct {
        const char* name;
        const char* file;
    } names[] = {
        {"Main", "Main"},     {"a/b\\c", "a_b_c"}, {"Was?*<>|\":", "Was_______"}, {"Ende. ", "Ende"},
        {"", "_"},            {"..", "_"},         {"CON", "CON_"},              {"com1.txt", "com1.txt_"},
        {"Console", "Console"}, {"K\xE4se", "K\xE4se"}, {"tab\there", "tab_here"},
    };
    for (const auto& n : names)
        EXPECT_EQ(validFileName(n.name), n.file) << n.name;

    // The object remembers the paths it has given out, so the calls below depend on their order.
    // "main" meets "Main" regardless of case and becomes main_2, and "Main_2" then meets that one
    // and becomes Main_2_2. The same name in another folder is no clash. A slash inside one folder
    // name does not make two folders: {"T/M"} gives "T_M".
    DiagramFiles files;
    EXPECT_EQ(files.add({}, "Main", "svg"), "Main.svg");
    EXPECT_EQ(files.add({"T", "M"}, "Main", "svg"), "T/M/Main.svg");
    EXPECT_EQ(files.add({"T", "M"}, "main", "svg"), "T/M/main_2.svg");
    EXPECT_EQ(files.add({"T", "M"}, "Main_2", "svg"), "T/M/Main_2_2.svg");
    EXPECT_EQ(files.add({"T", "M"}, "Main?", "svg"), "T/M/Main_.svg");
    EXPECT_EQ(files.add({"T/M"}, "Main", "svg"), "T_M/Main.svg");
}

// ---- the layout -----------------------------------------------------------------------------------

std::vector<Rect> rectsOf(const std::vector<layout::Extent>& boxes, const std::vector<layout::Point>& at)
{
    // Position i belongs to box i and is its upper left corner. The caller has to make sure that
    // there are as many positions as boxes, as the test below does before it calls this.
    std::vector<Rect> rects;
    for (std::size_t i = 0; i < boxes.size(); ++i)
        rects.push_back({double(at[i].x), double(at[i].y), double(at[i].x + boxes[i].width),
                         double(at[i].y + boxes[i].height)});
    return rects;
}

// Runs arrangeBoxes on sets of boxes from none to 1100 and checks for each that every box has a
// position, that none overlap, that all keep the margin at the left and the top, and that the
// whole does not grow too wide for its height.
TEST(BoxLayout, BoxesNeverOverlapLinkedOnesLayerAndLoneOnesMakeABlock)
{
    const auto many = [](std::size_t n, layout::Extent e) { return std::vector<layout::Extent>(n, e); };
    // Boxes 1 to 39 each link to box 0. Put side by side in a single layer, 39 boxes of width 160
    // would be 6240 wide above a height of two boxes, 240, so the limit of 3 can only be met when
    // they are spread over several rows.
    std::vector<layout::Link> star;
    for (std::size_t i = 1; i < 40; ++i)
        star.push_back({i, 0});
    const struct {
        const char* name;
        std::vector<layout::Extent> boxes;
        std::vector<layout::Link> links;
        // Right edge divided by bottom edge, both measured from the origin and thus with the
        // margin. For the 1100 boxes of 110 by 56 a single row would be 121000 wide, so a limit of
        // 3 forces them into a block.
        double widest;   // most width per height of the whole block
    } cases[] = {
        {"none", {}, {}, 0},
        {"one", {{120, 56}}, {}, 10},
        {"a chain", {{120, 56}, {300, 200}, {80, 40}}, {{0, 1}, {1, 2}}, 10},
        {"a link to itself and one to a box that is not there", {{120, 56}, {90, 40}}, {{0, 0}, {1, 7}}, 10},
        {"1100 topics without relations", many(1100, {110, 56}), {}, 3},
        {"forty tables referring to one", many(40, {160, 120}), star, 3},
        {"boxes of all sizes", {{40, 40}, {900, 30}, {60, 700}, {200, 200}, {10, 10}}, {{3, 4}}, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<layout::Point> at = layout::arrangeBoxes(c.boxes, c.links);
        ASSERT_EQ(at.size(), c.boxes.size());
        const std::vector<Rect> rects = rectsOf(c.boxes, at);
        EXPECT_EQ(firstOverlap(rects, std::vector<std::string>(rects.size(), "a box")), "");
        double right = 0, bottom = 0;
        for (const Rect& r : rects) {
            EXPECT_GE(r.left, layout::margin);
            EXPECT_GE(r.top, layout::margin);
            right = std::max(right, r.right);
            bottom = std::max(bottom, r.bottom);
        }
        // Without boxes both numbers are 0, and 0 / 0 is not a number, for which the comparison
        // would fail.
        if (!rects.empty()) {
            EXPECT_LE(right / bottom, c.widest) << right << " x " << bottom;
        }
    }
    // along a link the supplier lies below its client
    const std::vector<layout::Point> chain = layout::arrangeBoxes({{120, 56}, {300, 200}, {80, 40}}, {{0, 1}, {1, 2}});
    // A link is written {client, supplier} by index. The y of a box is its upper edge, so adding
    // the client's height, 56 here and 200 in the next line, gives the lowest line that the
    // supplier must not rise above.
    EXPECT_GE(chain[1].y, chain[0].y + 56);
    EXPECT_GE(chain[2].y, chain[1].y + 200);
}

TEST(DiagramLayout, BoxesWithoutLinesArePackedBesideTheLayeredOnesAndTooManyLinkedOnesArePackedWithANote)
{
    // Builds a graph whose first boxes, as many as linked says, hang together through lines, with
    // the boxes alone after them. The checks below tell the two kinds apart by this index only.
    const auto graphOf = [](std::size_t linked, std::size_t alone, bool labelled) {
        layout::DiagramGraph g;
        for (std::size_t i = 0; i < linked + alone; ++i) {
            layout::Box box;
            box.shape = "box";
            // The widths run from 60 to 180 in steps of 20 and the heights from 30 to 70 in steps
            // of 10. As the cycles have the lengths 7 and 5, a pair of sizes returns only after 35
            // boxes, which gives the packing uneven boxes to deal with.
            box.width = 60 + double(i % 7) * 20;
            box.height = 30 + double(i % 5) * 10;
            if (labelled) {   // as the diagrams' class boxes: measured by Graphviz
                box.shape = "plain";
                box.label = "<TABLE CELLPADDING=\"4\"><TR><TD><B>Table" + std::to_string(i) + "</B></TD></TR>" +
                            "<TR><TD>" + std::string(1 + i % 9, 'x') + "</TD></TR></TABLE>";
            }
            g.boxes.push_back(box);
        }
        // Box i refers to box i / 2: 1 to 0, 2 and 3 to 1, 4 and 5 to 2. Each line leads to a
        // lower index, so the linked boxes form one connected tree without cycles. With linked at
        // 0 the loop does not run.
        for (std::size_t i = 1; i < linked; ++i)
            g.lines.push_back({i, i / 2, "", "", false, true});
        return g;
    };
    const struct {
        const char* name;
        std::size_t linked, alone;
        bool note;
        bool labelled;
    } cases[] = {
        {"a tree and boxes alone", 12, 30, false, false},
        {"a tree and boxes alone, labelled", 12, 30, false, true},
        {"only boxes alone, thousands of them", 0, 4000, false, false},
        {"more linked boxes than can be laid out along their lines", layout::maxLaidOutBoxes + 1, 5, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const layout::DiagramGraph g = graphOf(c.linked, c.alone, c.labelled);
        std::string note;
        const std::vector<layout::NodeBox> nodes = layout::layOutDiagram(g, false, note)->nodes();
        ASSERT_EQ(nodes.size(), g.boxes.size());
        EXPECT_EQ(note.empty(), !c.note) << note;
        if (c.note) {
            // The note counts only the boxes that have lines, not the 5 alone. The number 1000 is
            // written out in the text, so a change of layout::maxLaidOutBoxes needs a change here
            // too.
            EXPECT_EQ(note, std::to_string(c.linked) + " classes with relations are more than 1000 that can be laid out "
                            "along their relations; the boxes are packed in columns and the relations drawn as straight lines");
        }
        std::vector<Rect> rects;
        double right = 0, bottom = 0, linkedRight = 0;
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const layout::NodeBox& n = nodes[i];
            // Unlike the points of arrangeBoxes, x and y of a NodeBox are the centre, so half the
            // size goes to each side.
            rects.push_back({n.x - n.width / 2, n.y - n.height / 2, n.x + n.width / 2, n.y + n.height / 2});
            right = std::max(right, rects.back().right);
            bottom = std::max(bottom, rects.back().bottom);
            if (i < c.linked)
                linkedRight = std::max(linkedRight, rects.back().right);
        }
        EXPECT_EQ(firstOverlap(rects, std::vector<std::string>(rects.size(), "a box")), "");
        EXPECT_LE(right / bottom, 3.0) << right << " x " << bottom;   // a block, not a row
        // Where the note is given, linked and lone boxes are packed together in the same columns,
        // so nothing can be said about which side they are on. Otherwise each lone box has to
        // begin to the right of the rightmost linked one.
        if (c.linked > 0 && !c.note) {
            for (std::size_t i = c.linked; i < nodes.size(); ++i) {
                EXPECT_GT(rects[i].left, linkedRight) << "box " << i << " beside the layered ones";
            }
        }
    }
}

// A JSON model file of the text, loaded, and the first class diagram of its
// top package.
struct FirstDiagram {
    // Members are initialised in the order in which they are declared, whatever stands here: first
    // dir, then rose, which writes its file into dir, then main, which is reached through rose.
    // Items of the lists count from 1, so itemAt(1) is the first diagram.
    explicit FirstDiagram(const std::string& model)
        : rose(standin::loadModel(dir.write("m.json", model))),
          main(RoseApplication(RoseHandle::borrowed(rose->application())).activeModel().topPackage()
                   .classDiagramList().itemAt(1))
    {
    }
    // The order of these three members matters. If rose stood before dir, the model would be
    // written into a folder object that does not exist yet. On destruction the order is reversed,
    // so main goes before the application it was reached through.
    TempDir dir{"diagram"};
    std::unique_ptr<standin::Rose> rose;
    RoseClassDiagram main;
};

TEST(DiagramPicture, KeptPositionsStayWhereTheModelPutsThem)
{
    const std::string model = R"({"format": "vantrel-model", "version": 1,
        "logicalView": {"name": "Logical View", "classes": [{"name": "A"}, {"name": "B"}, {"name": "C"}],
          "classDiagrams": [{"name": "Main", "items": [
            {"element": "A", "x": 40, "y": 40, "width": 100, "height": 60},
            {"element": "B", "x": 600, "y": 40, "width": 100, "height": 60},
            {"element": "C", "x": 40, "y": 500, "width": 100, "height": 60}]}]},
        "componentView": {"name": "Component View"}})";
    const FirstDiagram loaded(model);
    const RoseClassDiagram& main = loaded.main;
    std::vector<std::string> warnings;
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        const layout::DiagramGraph graph = diagramGraph(main, "Main", {keep}, warnings);
        // The choice of keep has to be passed on at each step: to diagramGraph for the positions,
        // to dotText, and to the engine, which either takes the positions as given or computes its
        // own.
        const std::vector<layout::NodeBox> n =
            layout::GraphvizGraph(layout::dotText(graph, keep), keep ? layout::Engine::keep : layout::Engine::dot).nodes();
        ASSERT_EQ(n.size(), 3u);
        // Only distances are compared, since the drawing may be shifted as a whole. The three
        // boxes have the same size, so their centres are as far apart as their corners: 600 - 40 =
        // 560 across and 500 - 40 = 460 down.
        if (keep) {
            EXPECT_DOUBLE_EQ(n[1].x - n[0].x, 560);
            EXPECT_DOUBLE_EQ(n[2].y - n[0].y, 460);
            EXPECT_DOUBLE_EQ(n[1].y, n[0].y);
        } else {   // three boxes without relations: one column
            EXPECT_DOUBLE_EQ(n[1].x, n[0].x);
        }
    }
    EXPECT_TRUE(warnings.empty());
}

TEST(DiagramPicture, KeptPositionsAreTheItemCentresAlsoBeyondTheRangeOfAShort)
{
    const std::string model = R"({"format": "vantrel-model", "version": 1,
        "logicalView": {"name": "Logical View", "classes": [{"name": "A"}], "packages": [{"name": "P"}],
          "classDiagrams": [{"name": "Main", "items": [
            {"element": "A", "x": 40000, "y": -70, "width": 101, "height": 60},
            {"element": "P", "x": 3, "y": 100000, "width": 50, "height": 33}]}]},
        "componentView": {"name": "Component View"}})";
    const FirstDiagram loaded(model);
    const RoseClassDiagram& main = loaded.main;
    std::vector<std::string> warnings;
    const layout::DiagramGraph graph = diagramGraph(main, "Main", {true}, warnings);
    ASSERT_EQ(graph.boxes.size(), 2u);
    EXPECT_EQ(graph.boxes[0].at, (std::pair<double, double>{40050.5, -40}));
    EXPECT_EQ(graph.boxes[1].at, (std::pair<double, double>{28, 100016.5}));
    // Without keep the stored position is left out of the graph altogether, so the layout cannot
    // mistake it for one to respect.
    EXPECT_FALSE(diagramGraph(main, "Main", {false}, warnings).boxes[0].at.has_value());
    EXPECT_TRUE(warnings.empty());
}

// ---- the corpus -------------------------------------------------------------------------------------

struct Diagram {
    std::string title;
    RoseClassDiagram diagram;
};

// Gathers the diagrams of a package and then, by calling itself, those of its subpackages. The
// title is the path of the package, not the name of the diagram, so two diagrams of one package
// share it. The path starts empty, which gives the top package a title that begins with "::". The
// lists count from 1.
void collectDiagrams(const RosePackage& package, const std::string& path, std::vector<Diagram>& diagrams)
{
    const RoseList<RoseClassDiagram> list = package.classDiagramList();
    for (int16_t i = 1; i <= list.itemCount(); ++i)
        diagrams.push_back({path + "::" + package.elementName(), list.itemAt(i)});
    const RoseList<RosePackage> subs = package.subPackages();
    for (int16_t i = 1; i <= subs.itemCount(); ++i)
        collectDiagrams(subs.itemAt(i), path + "::" + package.elementName(), diagrams);
}

class CorpusDiagrams : public testing::TestWithParam<std::string> {};

TEST_P(CorpusDiagrams, NoTwoBoxesOverlapInTheStoredPositionsOrTheDrawing)
{
    // "none" is the parameter when there is no corpus. The test is then shown as skipped, which
    // neither fails the run nor hides that nothing was checked.
    if (GetParam() == "none")
        GTEST_SKIP() << "no corpus in " << VANTREL_CORPUS;
    TempDir dir{"diagram"};
    {
        // The model that was imported lives only inside this block. The checks work on the one
        // loaded from the file afterwards, so they see the positions that survived saving and
        // loading, not those still in memory.
        const std::unique_ptr<standin::Rose> rose = standin::Rose::create(dir.path("m.json"));
        const RoseApplication app(RoseHandle::borrowed(rose->application()));
        if (!importCorpusModel(app, GetParam()))
            GTEST_SKIP() << GetParam() << " does not import";
        standin::saveModel(*rose);
    }
    const std::unique_ptr<standin::Rose> rose = standin::loadModel(dir.path("m.json"));
    const RoseApplication app(RoseHandle::borrowed(rose->application()));
    std::vector<Diagram> diagrams;
    collectDiagrams(app.activeModel().topPackage(), "", diagrams);
    // Keeps the loop below from passing because it had nothing, or hardly anything, to look at.
    ASSERT_GE(diagrams.size(), 4u);
    for (const Diagram& d : diagrams) {
        SCOPED_TRACE(d.title);
        // the model file: every item but the relations drawn as lines
        std::vector<Rect> stored;
        std::vector<std::string> names;
        const RoseList<RoseDiagramItem> items = d.diagram.diagramItems();
        for (int16_t i = 1; i <= items.itemCount(); ++i) {
            DispatchObject* item = items.itemAt(i).dispatch();
            if (items.itemAt(i).itemElement().identifyClass() == roseid::elementClass::relation)
                continue;
            const standin::ItemGeometry g = standin::itemGeometry(item);
            stored.push_back({double(g.x), double(g.y), double(g.x + g.width), double(g.y + g.height)});
            // Added in the same step as the rectangle, and both are passed over for relations, so
            // the indexes of stored and names stay in step.
            names.push_back(RoseElement(RoseHandle::borrowed(standin::itemElement(item))).elementName());
        }
        EXPECT_EQ(firstOverlap(stored, names), "") << "in the model file";

        // the drawing
        std::vector<std::string> warnings;
        // The names in the model are in code page 1252, while the graph and the picture work with
        // UTF-8, so the title is converted on its way in.
        const layout::DiagramGraph graph = diagramGraph(d.diagram, cp1252ToUtf8(d.title), {}, warnings);
        EXPECT_TRUE(warnings.empty());
        std::vector<Rect> drawn;
        std::string note;
        for (const layout::NodeBox& n : layout::layOutDiagram(graph, false, note)->nodes())
            drawn.push_back({n.x - n.width / 2, n.y - n.height / 2, n.x + n.width / 2, n.y + n.height / 2});
        // A diagram without items is still drawn with one box, so the least number is 1. There
        // names is empty, but a single rectangle has no partner to overlap, so firstOverlap does
        // not reach for a name.
        EXPECT_EQ(drawn.size(), std::max<std::size_t>(names.size(), 1));
        EXPECT_EQ(firstOverlap(drawn, names), "") << "in the drawing";
    }
}

// The parts of an SVG drawing that the label check looks at: the boxes (the
// extent of each node's shapes) and the lines (the ends of each edge's path
// and its texts, the end labels), in the drawing's coordinates.
struct SvgText {
    double x = 0, y = 0, size = 0;
    std::string anchor, text;
};
struct SvgEdge {
    std::string title;   // "n1->n0"
    std::vector<std::pair<double, double>> points;   // the path's Bezier points, tail to head
    std::vector<SvgText> texts;
};
struct SvgDrawing {
    std::vector<Rect> boxes;
    std::vector<SvgEdge> edges;
};

// Finds the numbers in the points of a polygon or the data of a path and passes over everything
// between them. From "M10,-20C30,40" come 10, -20, 30 and 40: the command letters are lost, so
// callers can only take the numbers as pairs of x and y.
std::vector<double> numbersIn(const std::string& text)
{
    std::vector<double> numbers;
    const char* p = text.c_str();
    while (*p) {
        if (std::isdigit(static_cast<unsigned char>(*p)) || *p == '-' || *p == '.') {
            char* end = nullptr;
            numbers.push_back(std::strtod(p, &end));
            // A single "-" or "." starts no number, and strtod then leaves end at p. Going one
            // character further keeps the loop from standing still there.
            p = end > p ? end : p + 1;
        } else {
            ++p;
        }
    }
    return numbers;
}

// Reads the drawing in one pass. The start of a <g> opens a node or an edge, the elements inside
// add points and texts to it, and the end of a node's <g> stores its box. An edge is added as soon
// as it begins, so the handlers write to the last one in the list.
bool svgDrawing(const std::string& svg, SvgDrawing& drawing)
{
    struct State {
        SvgDrawing* drawing;
        std::vector<std::string> groups;   // class of each open <g>
        std::string kind;                  // "node", "edge" or ""
        int inText = 0, inTitle = 0;
        Rect box{};
        bool anyPoint = false;
        void update()
        {
            kind.clear();
            // Searches from the innermost group outwards. A further <g> of no special class inside
            // a node, as Graphviz writes around links, still counts as part of the node.
            for (auto g = groups.rbegin(); g != groups.rend(); ++g)
                if (*g == "node" || *g == "edge") {
                    kind = *g;
                    break;
                }
        }
    } state;
    state.drawing = &drawing;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(
        parser,
        [](void* data, const XML_Char* name, const XML_Char** attributes) {
            auto* s = static_cast<State*>(data);
            std::map<std::string, std::string> a;
            // Expat passes the attributes as one array of name, value, name, value, ended by a
            // null pointer. In the map, an attribute that is not there reads as an empty string.
            for (int i = 0; attributes[i]; i += 2)
                a[attributes[i]] = attributes[i + 1];
            const std::string element = name;
            if (element == "g") {
                s->groups.push_back(a["class"]);
                if (a["class"] == "node") {
                    // Turned inside out, so that the first point sets all four sides. Should no
                    // point follow, anyPoint stays false and no box is stored with these numbers.
                    s->box = {1e300, 1e300, -1e300, -1e300};
                    s->anyPoint = false;
                } else if (a["class"] == "edge") {
                    s->drawing->edges.emplace_back();
                }
                s->update();
            } else if (s->kind == "node" && (element == "polygon" || element == "polyline" || element == "path")) {
                // A path has its points in "d", the other shapes in "points". For curves the
                // control points count as well. A Bezier curve lies within the hull of its control
                // points, so the box may come out slightly too large but not too small.
                const std::vector<double> n = numbersIn(element == "path" ? a["d"] : a["points"]);
                for (std::size_t i = 0; i + 1 < n.size(); i += 2) {
                    s->box = {std::min(s->box.left, n[i]), std::min(s->box.top, n[i + 1]),
                              std::max(s->box.right, n[i]), std::max(s->box.bottom, n[i + 1])};
                    s->anyPoint = true;
                }
            } else if (s->kind == "edge" && element == "path") {
                // Only the path of an edge is taken. The arrowhead is a polygon and is passed
                // over, so the last point is where the line itself ends and not the tip of the
                // arrow.
                const std::vector<double> n = numbersIn(a["d"]);
                for (std::size_t i = 0; i + 1 < n.size(); i += 2)
                    s->drawing->edges.back().points.emplace_back(n[i], n[i + 1]);
            } else if (s->kind == "edge" && element == "text") {
                ++s->inText;
                s->drawing->edges.back().texts.push_back(
                    {std::stod(a["x"]), std::stod(a["y"]), std::stod(a["font-size"]), a["text-anchor"], ""});
            } else if (s->kind == "edge" && element == "title") {
                ++s->inTitle;
            }
        },
        [](void* data, const XML_Char* name) {
            auto* s = static_cast<State*>(data);
            const std::string element = name;
            if (element == "g") {
                // The groups inside a node have another class, so the box is stored once, when the
                // node's own <g> ends. This has to happen before the pop, which removes the class
                // it asks for.
                if (s->groups.back() == "node" && s->anyPoint)
                    s->drawing->boxes.push_back(s->box);
                s->groups.pop_back();
                s->update();
            } else if (element == "text" && s->inText) {
                // Only texts of edges raise the counter, but the end handler sees those of the
                // nodes too. Without the test for inText above, the end of a node's text would
                // bring it below zero, and a counter other than zero would count as being inside a
                // text.
                --s->inText;
            } else if (element == "title" && s->inTitle) {
                --s->inTitle;
            }
        });
    // The title of an edge contains "->", which the SVG may write with entities. Expat resolves
    // them but may deliver each one in a call of its own, so the title "n1->n0" is put together
    // here from pieces.
    XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* chars, int length) {
        auto* s = static_cast<State*>(data);
        if (s->inText)
            s->drawing->edges.back().texts.back().text.append(chars, static_cast<std::size_t>(length));
        else if (s->inTitle)
            s->drawing->edges.back().title.append(chars, static_cast<std::size_t>(length));
    });
    const bool ok = XML_Parse(parser, svg.data(), static_cast<int>(svg.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return ok;
}

// The extent (width, line height) of each text at each size as Graphviz
// measures it (the measure the drawing places the labels by): a node of
// nothing but the text each.
std::map<std::pair<std::string, double>, std::pair<double, double>> measuredExtents(const std::vector<std::pair<std::string, double>>& texts)
{
    // With margin, width and height at 0 a node is exactly as large as its text. The font has to
    // be the one of the drawings, or the widths would not fit the labels that are checked with
    // them.
    std::string dot = "digraph { node [shape=plaintext, margin=0, width=0, height=0, fontname=\"DejaVu Sans\"];\n";
    for (std::size_t i = 0; i < texts.size(); ++i)
        dot += "  t" + std::to_string(i) + " [fontsize=" + std::to_string(texts[i].second) + ", label=<" +
               layout::htmlText(texts[i].first) + ">, pos=\"0,0!\"];\n";
    // All nodes are pinned to the same spot, which does no harm because only their sizes are read.
    // Node i belongs to text i, as the nodes come back in the order in which they were written.
    const std::vector<layout::NodeBox> nodes = layout::GraphvizGraph(dot + "}\n", layout::Engine::keep).nodes();
    std::map<std::pair<std::string, double>, std::pair<double, double>> extents;
    for (std::size_t i = 0; i < texts.size() && i < nodes.size(); ++i)
        extents[texts[i]] = {nodes[i].width, nodes[i].height};
    return extents;
}

std::size_t labelLines(const std::string& label)
{
    // An empty label gives no <text> element, so it has 0 lines, not 1. "MutatPerson<BR/>0..1" has
    // 2. The check of the end labels compares these counts with the texts found in the drawing.
    if (label.empty())
        return 0;
    std::size_t lines = 1;
    for (std::size_t at = label.find("<BR/>"); at != std::string::npos; at = label.find("<BR/>", at + 1))
        ++lines;
    return lines;
}

using Point = std::pair<double, double>;

double distance(Point a, Point b)
{
    return std::hypot(a.first - b.first, a.second - b.second);
}

// The labels at the lines' ends of a drawing: whether one overlaps another
// or a box, and whether each label's centre is nearer its own line's end than
// any other line's end.
struct EndLabelCheck {
    // Besides the overlaps it takes up whatever keeps a line from being checked: a picture that is
    // not XML, a line that the graph lacks, a wrong number of texts. An empty string therefore
    // also means that drawing and graph matched.
    std::string overlaps;   // one line per overlap
    std::size_t labels = 0;
    std::vector<std::string> strays;   // labels nearer another end than their own
};

// Matches the lines of the drawing with those of the graph, rebuilds from the texts of each line
// the one or two labels at its ends, and then compares all labels with one another, with the boxes
// and with the line ends. The graph must be the one that the picture was drawn from.
EndLabelCheck endLabelFaults(const layout::DiagramGraph& graph, const std::string& svg)
{
    EndLabelCheck check;
    SvgDrawing drawing;
    if (!svgDrawing(svg, drawing)) {
        check.overlaps = "not XML";
        return check;
    }
    // the lines by their title, in the order of the graph
    std::map<std::string, std::vector<std::size_t>> linesOf;
    // Several lines may run between the same two boxes and then share a title such as "n3->n0", so
    // each title keeps a list.
    for (std::size_t i = 0; i < graph.lines.size(); ++i)
        linesOf[layout::boxName(graph.lines[i].from) + "->" + layout::boxName(graph.lines[i].to)].push_back(i);
    std::vector<std::pair<std::string, double>> texts;
    for (const SvgEdge& e : drawing.edges)
        for (const SvgText& t : e.texts)
            texts.emplace_back(t.text, t.size);
    // Equal texts of equal size are measured only once. The same role names and cardinalities
    // return at many lines, and every measured text costs a node in the helper graph.
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    const auto extents = measuredExtents(texts);

    struct Label {
        std::vector<Rect> lines;   // as wide as a browser draws them
        std::pair<double, double> centre;
        std::size_t edge;
        bool head;
        std::string text;
    };
    std::vector<Label> all;
    std::string& faults = check.overlaps;
    std::map<std::string, std::size_t> seen;
    for (std::size_t e = 0; e < drawing.edges.size(); ++e) {
        const SvgEdge& edge = drawing.edges[e];
        const std::vector<std::size_t>& candidates = linesOf[edge.title];
        // The first edge with a title is taken as the first such line of the graph, the second as
        // the second. This rests on parallel lines being drawn in the order in which the graph
        // holds them. A title unknown to the graph has an empty list and is reported below.
        const std::size_t k = seen[edge.title]++;
        if (k >= candidates.size()) {
            faults += edge.title + ": a line that the graph does not have\n";
            continue;
        }
        const layout::Line& line = graph.lines[candidates[k]];
        // The SVG does not say which end a text belongs to. The texts of the head are taken to
        // come first and those of the tail after them, so the counts are in that order, and end 0
        // is the head in the loop below. Labels of two lines and one line must give exactly three
        // texts.
        const std::size_t counts[2] = {labelLines(line.toLabel), labelLines(line.fromLabel)};
        if (edge.texts.size() != counts[0] + counts[1]) {
            faults += edge.title + ": " + std::to_string(edge.texts.size()) + " texts\n";
            continue;
        }
        std::size_t next = 0;
        for (int end = 0; end < 2; ++end) {
            if (counts[end] == 0)
                continue;
            Label label{{}, {}, e, end == 0, ""};
            double left = 1e300, right = -1e300, baselines = 0, lineHeight = 0, size = 0;
            for (std::size_t i = 0; i < counts[end]; ++i) {
                const SvgText& t = edge.texts[next++];
                const auto [w, lh] = extents.at({t.text, t.size});
                // The anchor says which part of the text x refers to. With x = 100 and a width of
                // 40 the text starts at 80 for "middle", at 60 for "end" and otherwise at 100.
                const double start = t.anchor == "middle" ? t.x - w / 2 : t.anchor == "end" ? t.x - w : t.x;
                // as wide as a browser draws it, from the top of the glyphs
                // (DejaVu Sans: 0.93 of the size above the baseline) to their bottom
                const double wide = w * 1.1;
                // The wider text grows away from its anchor, as it would in a browser: at x = 100
                // a width of 40 becomes 44 and reaches from 78 to 122 for "middle", from 56 to 100
                // for "end". Only the overlaps use this width. The centre is computed from the
                // measured one.
                const double wideStart = t.anchor == "middle" ? t.x - wide / 2 : t.anchor == "end" ? t.x - wide : t.x;
                label.lines.push_back({wideStart, t.y - 0.93 * t.size, wideStart + wide, t.y + 0.24 * t.size});
                left = std::min(left, start);
                right = std::max(right, start + w);
                baselines += t.y;
                lineHeight = lh;
                size = t.size;
                label.text += (i ? " / " : "") + t.text;
            }
            // Graphviz sets each line's baseline 0.8 of the size below the
            // top of its line, the lines centred on the label's centre
            const double middle = baselines / static_cast<double>(counts[end]);
            // For two lines of size 10 and line height 12 with baselines at 100 and 112, middle is
            // 106 and the centre 106 - 8 + 6 = 104. That fits: the lines reach from 92 to 116.
            // Size and line height are those of the last line, so all lines of a label are taken
            // to be alike.
            label.centre = {(left + right) / 2, middle - 0.8 * size + lineHeight / 2};
            all.push_back(label);
        }
    }
    check.labels = all.size();
    // Each line of a label is a rectangle of its own, so a short line under a long one does not
    // claim the empty space beside it. Lines of the same label are not compared with each other.
    for (std::size_t i = 0; i < all.size(); ++i) {
        for (std::size_t j = i + 1; j < all.size(); ++j)
            for (const Rect& a : all[i].lines)
                for (const Rect& b : all[j].lines)
                    if (overlap(a, b))
                        faults += "\"" + all[i].text + "\" overlaps \"" + all[j].text + "\"\n";
        for (const Rect& box : drawing.boxes)
            for (const Rect& a : all[i].lines)
                if (overlap(a, box))
                    faults += "\"" + all[i].text + "\" overlaps a box\n";
        // nearer its own end than any other end of a line
        const SvgEdge& own = drawing.edges[all[i].edge];
        // Without a path there is no end to measure from. The overlaps of this label have already
        // been recorded above.
        if (own.points.empty())
            continue;
        // The points run from tail to head, so the head's end is the last one and the tail's the
        // first.
        const Point ownEnd = all[i].head ? own.points.back() : own.points.front();
        const double d = distance(all[i].centre, ownEnd);
        bool nearest = true;
        // The other end of the label's own line counts as a rival too; only the very end it
        // belongs to is left out. An equal distance also makes a stray, because a reader could not
        // tell then which end is meant.
        for (std::size_t e = 0; e < drawing.edges.size(); ++e)
            for (const bool head : {false, true})
                if ((e != all[i].edge || head != all[i].head) && !drawing.edges[e].points.empty() &&
                    distance(all[i].centre, head ? drawing.edges[e].points.back() : drawing.edges[e].points.front()) <= d)
                    nearest = false;
        if (!nearest)
            check.strays.push_back(all[i].text + " of " + own.title);
    }
    return check;
}

// Where two dozen lines meet one small box (every table refers to a person),
// the lines meet it all around, and each label stands nearest its own end,
// clear of the others: laid out, and with the boxes kept in a row above it.
TEST(DiagramLayout, LabelsOfTwoDozenLinesIntoOneSmallBoxStandNearestTheirOwnEnds)
{
    // The person stands with its centre at 720, 400. The tables, 50 wide, have their centres 60
    // apart from x = 100 to 1480 at y = 100, which leaves gaps of 10 between them. All 24 lines
    // lead to box 0, whose outline of 2 * (140 + 42) = 364 offers each about 15.
    const auto crowded = [](bool kept) {
        layout::DiagramGraph g;
        layout::Box person;
        person.shape = "box";
        person.width = 140;
        person.height = 42;
        person.at = std::pair<double, double>{720, 400};
        g.boxes.push_back(person);
        for (std::size_t i = 1; i <= 24; ++i) {
            layout::Box table;
            table.shape = "box";
            table.width = 50;
            table.height = 20;
            table.at = std::pair<double, double>{40 + double(i) * 60, 100};
            g.boxes.push_back(table);
            g.lines.push_back({i, 0, "T" + std::to_string(i), "MutatPerson<BR/>0..1", false, true});
        }
        // For the round that is laid out the positions are removed, so that both rounds use the
        // same boxes, lines and labels and differ only in who places the boxes.
        if (!kept)
            for (layout::Box& b : g.boxes)
                b.at.reset();
        return g;
    };
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "kept in a row" : "laid out");
        const layout::DiagramGraph g = crowded(kept);
        std::string note;
        const std::unique_ptr<layout::GraphvizGraph> laidOut = layout::layOutDiagram(g, kept, note);
        const EndLabelCheck check = endLabelFaults(g, laidOut->render("svg"));
        EXPECT_EQ(check.overlaps, "");
        // Two labels for each of the 24 lines. Without this count a drawing that lost its labels
        // would pass, as labels that are missing neither overlap nor stray.
        EXPECT_EQ(check.labels, 48u);
        std::string strays;
        for (const std::string& s : check.strays)
            strays += s + "\n";
        EXPECT_EQ(strays, "");
        // the ends at the person apart by more than an arrowhead is wide
        std::vector<std::pair<double, double>> ends;
        // Every line runs from a table to the person, so the last point of its course is the end
        // at the person.
        for (const layout::EdgeCourse& c : laidOut->edges())
            ends.push_back(c.points.back());
        for (std::size_t a = 0; a < ends.size(); ++a)
            for (std::size_t b = a + 1; b < ends.size(); ++b)
                EXPECT_GE(distance(ends[a], ends[b]), 6.0) << a << " " << b;
    }
}

// No label at a line's end overlaps another label or a box, in every
// diagram of every corpus model, laid out and as the import placed the boxes.
// And each stands nearest its own line's end, also where twenty to forty
// lines meet one class (a person or mutation class that every table refers
// to, as in the Zug models' HydrogeologischeObjekte and WVAObjekte).
TEST_P(CorpusDiagrams, EndLabelsOverlapNoLabelOrBoxAndStandNearestTheirOwnLinesEnd)
{
    if (GetParam() == "none")
        GTEST_SKIP() << "no corpus in " << VANTREL_CORPUS;
    TempDir dir{"diagram"};
    // The model is checked straight after the import and is not saved and loaded first, unlike in
    // the test of the boxes above.
    const std::unique_ptr<standin::Rose> rose = standin::Rose::create(dir.path("m.json"));
    const RoseApplication app(RoseHandle::borrowed(rose->application()));
    if (!importCorpusModel(app, GetParam()))
        GTEST_SKIP() << GetParam() << " does not import";
    std::vector<Diagram> diagrams;
    collectDiagrams(app.activeModel().topPackage(), "", diagrams);
    ASSERT_GE(diagrams.size(), 4u);
    std::size_t labels = 0;
    // Gathered over all diagrams and compared once at the end, so that a failure lists every stray
    // label of the model. The titles are added to the texts because the traces of the single
    // diagrams are gone by then.
    std::vector<std::string> strays;
    for (const Diagram& d : diagrams) {
        SCOPED_TRACE(d.title);
        std::vector<std::string> warnings;
        const layout::DiagramGraph graph = diagramGraph(d.diagram, d.title, {}, warnings);
        // Both graphs show the same diagram, but this one carries the positions that the import
        // stored. Each has to go with the same keep value when it is drawn below.
        const layout::DiagramGraph kept = diagramGraph(d.diagram, d.title, {true}, warnings);
        for (const bool keep : {false, true}) {   // laid out, and where the import put the boxes
            SCOPED_TRACE(keep ? "--layout keep" : "--layout auto");
            const layout::DiagramGraph& g = keep ? kept : graph;
            const EndLabelCheck check = endLabelFaults(g, drawDiagram(g, "svg", {keep}));
            EXPECT_EQ(check.overlaps, "");
            labels += check.labels;
            for (const std::string& s : check.strays)
                strays.push_back(d.title + (keep ? " (kept): " : ": ") + s);
        }
    }
    std::string shown;
    for (const std::string& s : strays)
        shown += s + "\n";
    EXPECT_EQ(shown, "");
    // Makes sure for one model with many relations that labels were really found. The number
    // covers both rounds, so each label of the model counts twice towards it.
    if (GetParam() == "DM01AVLV95LU2401") {
        EXPECT_GT(labels, 400u);
    }
}

// GoogleTest allows only letters, digits and underscores in the name of a parameter, so other
// characters are replaced. The names must also differ from each other: two models whose names
// differ only in such characters would collide here.
INSTANTIATE_TEST_SUITE_P(All, CorpusDiagrams, testing::ValuesIn(corpusIliNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

}  // namespace
