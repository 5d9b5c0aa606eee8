// Comments are documentation: each "!!" comment of a small file goes with the
// definition the placement rules give it, is the documentation of the Rose
// element that definition becomes, and comes back as a "!!" line before the
// definition when the model generates, from a JSON model file and from a Rose
// model file alike.

#include "generate/generateCommand.h"
#include "import/import.h"
#include "rose/documentationText.h"
#include "rose/modelfile/modelFile.h"
#include "rose/roseHandles.h"
#include "rose/standin/standin.h"
#include "basics/encoding.h"
#include "testSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The file every case starts from, one line each.
const std::vector<std::string> baseSource = {
    "TRANSFER T;",                                       // 0
    "MODEL M",                                           // 1
    "  DOMAIN",                                          // 2
    "    D = (a, b);",                                   // 3
    "  TOPIC N =",                                       // 4
    "    TABLE A =",                                     // 5
    "      x : TEXT*3;",                                 // 6
    "    NO IDENT",                                      // 7
    "    END A;",                                        // 8
    "    TABLE B =",                                     // 9
    "      r : -> A;",                                   // 10
    "    NO IDENT",                                      // 11
    "    END B;",                                        // 12
    "  END N.",                                          // 13
    "END M.",                                            // 14
    "FORMAT FREE;",                                      // 15
    "CODE",                                              // 16
    "  BLANK = DEFAULT, UNDEFINED = DEFAULT, CONTINUE = DEFAULT;",  // 17
    "  TID = ANY;",                                      // 18
    "END.",                                              // 19
};

// What generation writes for it, one line each (ended by CR LF).
const std::vector<std::string> baseGenerated = {
    "TRANSFER T;",                                                 // 0
    "\tMODEL M",                                                   // 1
    "\t\tDOMAIN",                                                  // 2
    "\t\t\tD = (a,b);",                                            // 3
    "\t\tTOPIC N =",                                               // 4
    "\t\t\tTABLE A =",                                             // 5
    "\t\t\t\tx : TEXT*3;",                                         // 6
    "\t\t\tNO IDENT",                                              // 7
    "\t\t\tEND A;",                                                // 8
    "\t\t\tTABLE B =",                                             // 9
    "\t\t\t\tr : -> A;",                                           // 10
    "\t\t\tNO IDENT",                                              // 11
    "\t\t\tEND B;",                                                // 12
    "\t\tEND N.",                                                  // 13
    "\tEND M.",                                                    // 14
    "FORMAT FREE;",                                                // 15
    "CODE",                                                        // 16
    "\tBLANK=DEFAULT, UNDEFINED=DEFAULT, CONTINUE=DEFAULT;",       // 17
    "\tTID=ANY;",                                                  // 18
    "END.",                                                        // 19
};

// A change of the base: the line at `line` gets `text` after it (a comment
// on that line), or, when before is set, `text` as lines of their own
// before it.
struct Edit {
    int line;
    std::string text;
    bool before = true;
};

struct Case {
    const char* name;
    std::vector<Edit> source;
    // The element (the start of its line in the model's outline) and its
    // documentation text.
    const char* element;
    std::string documentation;
    // Lines inserted into the generated text: before line `line` of the base.
    std::vector<Edit> generated;
    bool crlf = false;          // the source's lines end with CR LF
    bool finalLineFeed = true;  // the source's last line is ended
};

std::string sourceOf(const Case& c)
{
    std::vector<std::string> lines = baseSource;
    // Edits are applied from the last line up, so that line numbers hold.
    for (auto it = c.source.rbegin(); it != c.source.rend(); ++it) {
        std::string& line = lines[static_cast<std::size_t>(it->line)];
        line = it->before ? it->text + "\n" + line : line + it->text;
    }
    const std::string end = c.crlf ? "\r\n" : "\n";
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        std::string ended;
        for (char ch : line)
            ended += ch == '\n' ? end : std::string(1, ch);
        text += ended;
        if (i + 1 < lines.size() || c.finalLineFeed)
            text += end;
    }
    return text;
}

std::string generatedOf(const Case& c)
{
    std::vector<std::string> lines = baseGenerated;
    for (auto it = c.generated.rbegin(); it != c.generated.rend(); ++it)
        lines.insert(lines.begin() + it->line, it->text);
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

const Case cases[] = {
    {"a run of comments before TRANSFER", {{0, "!! erste\n!!zweite"}}, "package \"T\"",
     " erste\r\nzweite\r\n", {{0, "!! erste"}, {0, "!!zweite"}}},
    {"a comment after TRANSFER on its line", {{0, " !! hinten", false}}, "package \"T\"", " hinten\r\n",
     {{0, "!! hinten"}}},
    {"before MODEL", {{1, "  !! Modell"}}, "package \"M\"", " Modell\r\n", {{1, "\t!! Modell"}}},
    {"after MODEL on its line", {{1, " !! Modell", false}}, "package \"M\"", " Modell\r\n", {{1, "\t!! Modell"}}},
    {"before a DOMAIN entry", {{3, "    !! Bereich"}}, "class \"D\"", " Bereich\r\n", {{3, "\t\t\t!! Bereich"}}},
    {"before the DOMAIN keyword: the section's first entry", {{2, "  !! Bereiche"}}, "class \"D\"",
     " Bereiche\r\n", {{3, "\t\t\t!! Bereiche"}}},
    {"inside a DOMAIN entry: the entry", {{3, " !! nach", false}}, "class \"D\"", " nach\r\n",
     {{3, "\t\t\t!! nach"}}},
    {"before TOPIC", {{4, "  !! Thema"}}, "package \"N\"", " Thema\r\n", {{4, "\t\t!! Thema"}}},
    {"before TABLE", {{5, "    !! Tabelle"}}, "class \"A\"", " Tabelle\r\n", {{5, "\t\t\t!! Tabelle"}}},
    {"after TABLE on its line", {{5, " !! Tabelle", false}}, "class \"A\"", " Tabelle\r\n",
     {{5, "\t\t\t!! Tabelle"}}},
    {"before an attribute", {{6, "      !! Attribut"}}, "  attribute \"x\"", " Attribut\r\n",
     {{6, "\t\t\t\t!! Attribut"}}},
    {"after an attribute on its line", {{6, " !! Attribut", false}}, "  attribute \"x\"", " Attribut\r\n",
     {{6, "\t\t\t\t!! Attribut"}}},
    {"before a relation attribute: the referencing end", {{10, "      !! Verweis"}}, "  end 1 \"\" at",
     " Verweis\r\n", {{10, "\t\t\t\t!! Verweis"}}},
    {"before NO IDENT: the table's IDENT part", {{7, "    !! Schluessel"}}, "class \"A\"",
     "@IDENT\r\n Schluessel\r\n", {{7, "\t\t\t!! Schluessel"}}},
    {"before a table's END: its end part", {{8, "    !! Ende"}}, "class \"A\"", "@END\r\n Ende\r\n",
     {{8, "\t\t\t!! Ende"}}},
    {"after a table's END on its line: its end part", {{8, " !! Ende", false}}, "class \"A\"",
     "@END\r\n Ende\r\n", {{8, "\t\t\t!! Ende"}}},
    {"a table's own, IDENT and end parts", {{5, "!! a"}, {7, "!! b"}, {8, "!! c"}}, "class \"A\"",
     " a\r\n@IDENT\r\n b\r\n@END\r\n c\r\n",
     {{5, "\t\t\t!! a"}, {7, "\t\t\t!! b"}, {8, "\t\t\t!! c"}}},
    {"before a topic's END", {{13, "  !! Themaende"}}, "package \"N\"", "@END\r\n Themaende\r\n",
     {{13, "\t\t!! Themaende"}}},
    {"before a model's END", {{14, "!! Modellende"}}, "package \"M\"", "@END\r\n Modellende\r\n",
     {{14, "\t!! Modellende"}}},
    {"before FORMAT, CODE and the END of CODE: the transfer's parts",
     {{15, "!! f"}, {16, "!! c"}, {19, "!! e"}, {19, " !! hinten", false}}, "package \"T\"",
     "@FORMAT\r\n f\r\n@CODE\r\n c\r\n@END\r\n e\r\n hinten\r\n",
     {{15, "!! f"}, {16, "!! c"}, {19, "!! e"}, {19, "!! hinten"}}},
    {"a comment after END. at the very end of the file, without a line feed: the CODE section's end",
     {{19, "!! Schluss", false}}, "package \"T\"", "@END\r\n Schluss\r\n", {{19, "!! Schluss"}}, false, false},
    {"a comment on a line of its own after the end: the transfer's", {{19, "\n!! danach", false}},
     "package \"T\"", " danach\r\n", {{0, "!! danach"}}, false, false},
    {"umlauts as Windows-1252 bytes", {{5, "!! \xC4nderung der Geb\xE4ude \xFC" "ber \x80"}}, "class \"A\"",
     " \xC4nderung der Geb\xE4ude \xFC" "ber \x80\r\n", {{5, "\t\t\t!! \xC4nderung der Geb\xE4ude \xFC" "ber \x80"}}},
    {"a comment holding // and !!", {{6, "!! Wert //in m// !! gerundet"}}, "  attribute \"x\"",
     " Wert //in m// !! gerundet\r\n", {{6, "\t\t\t\t!! Wert //in m// !! gerundet"}}},
    {"CR LF line ends", {{5, "!! Tabelle"}, {6, " !! x", false}}, "class \"A\"", " Tabelle\r\n",
     {{5, "\t\t\t!! Tabelle"}, {6, "\t\t\t\t!! x"}}, true},
    {"a comment that reads as a part's line keeps its text", {{5, "!!@END\n!!@@IDENT\n!!"}}, "class \"A\"",
     "@@END\r\n@@@IDENT\r\n\r\n", {{5, "\t\t\t!!@END"}, {5, "\t\t\t!!@@IDENT"}, {5, "\t\t\t!!"}}},
};

// The documentation line that follows the first outline line starting with
// `element` (after its "#n "), or "" when that line has none.
std::string documentationIn(const std::string& outline, const std::string& element)
{
    std::istringstream lines(outline);
    bool found = false;
    for (std::string line; std::getline(lines, line);) {
        if (found)
            return line.rfind("  documentation ", 0) == 0 ? line : std::string();
        const std::string shown = line.rfind('#', 0) == 0 ? line.substr(line.find(' ') + 1) : line;
        found = shown.rfind(element, 0) == 0;
    }
    return "";
}

// The outline's documentation line for a text (UTF-8, line breaks as \r \n).
std::string outlineLine(const std::string& documentation)
{
    std::string text;
    for (char c : cp1252ToUtf8(documentation))
        text += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
    return "  documentation \"" + text + "\"";
}

std::string generateIn(standin::Rose& rose, const fs::path& dir)
{
    RoseApplication app(RoseHandle::borrowed(rose.application()));
    EXPECT_TRUE(generateCommand(app).completed);
    return slurp((dir / "t.ili").string());
}

TEST(Documentation, EachRuleThroughImportAndGenerateOnJsonAndMdl)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir temp("documentation");
        const fs::path root = temp.root();
        const std::string ili = temp.write("t.ili", sourceOf(c));
        fs::create_directories(root / "json");
        fs::create_directories(root / "mdl");

        auto rose = standin::Rose::create((root / "json" / "model.json").string());
        RoseApplication app(RoseHandle::borrowed(rose->application()));
        importCommand(app, [&](std::string& path) {
            path = ili;
            return true;
        });
        ASSERT_TRUE(rose->log().empty()) << rose->log().front();
        EXPECT_EQ(documentationIn(standin::outline(*rose), c.element), outlineLine(c.documentation));

        // Kept in a JSON model file and in a Rose model file, the model
        // generates the comments at their places.
        standin::saveModel(*rose);
        standin::saveModel(*rose, (root / "mdl" / "model.mdl").string());
        auto fromJson = standin::loadModel((root / "json" / "model.json").string());
        auto fromMdl = standin::loadModel((root / "mdl" / "model.mdl").string());
        EXPECT_EQ(standin::outline(*fromJson), standin::outline(*rose));
        EXPECT_EQ(standin::outline(*fromMdl), standin::outline(*rose));
        EXPECT_EQ(generateIn(*fromJson, root / "json"), generatedOf(c));
        EXPECT_EQ(generateIn(*fromMdl, root / "mdl"), generatedOf(c));
    }
}

// A model without documentation generates as before: the base file.
TEST(Documentation, AModelWithoutCommentsGeneratesNoCommentLines)
{
    const TempDir temp("documentation-none");
    const Case plain{"none", {}, "", "", {}};
    const std::string ili = temp.write("t.ili", sourceOf(plain));
    auto rose = standin::Rose::create(temp.path("model.json"));
    RoseApplication app(RoseHandle::borrowed(rose->application()));
    importCommand(app, [&](std::string& path) {
        path = ili;
        return true;
    });
    EXPECT_EQ(standin::outline(*rose).find("documentation"), std::string::npos);
    EXPECT_EQ(generateIn(*rose, temp.root()), generatedOf(plain));
}

// Documentation written by hand in Rose, its lines ended by CR LF, by a line
// feed alone or not at all: every line its own comment line, so no text
// leaves the comment.
TEST(Documentation, HandWrittenTextBecomesOneCommentLinePerLine)
{
    EXPECT_EQ(documentationParts("eins\r\nzwei\nEND.\r\nTABLE X ="),
              (DocumentationParts{{"eins", "zwei", "END.", "TABLE X ="}, {}, {}, {}, {}}));
    EXPECT_EQ(documentationParts(""), DocumentationParts{});
    EXPECT_EQ(documentationParts("a\r\n@END\r\n@@END\r\n@x\r\n@IDENT\r\n"),
              (DocumentationParts{{"a"}, {}, {}, {}, {"@END", "@x"}}));
    const DocumentationParts parts{{"@CODE", ""}, {"i"}, {"f"}, {"@@@FORMAT"}, {"e"}};
    EXPECT_EQ(documentationParts(documentationText(parts)), parts);
}

}  // namespace

namespace {

// The value of "documentation" of the first object named `name` anywhere in j.
const nlohmann::json* namedDocumentation(const nlohmann::json& j, const std::string& name)
{
    if (j.is_object()) {
        if (j.value("name", nlohmann::json()) == name)
            return j.contains("documentation") ? &j["documentation"] : nullptr;
        for (const auto& [key, value] : j.items())
            if (const nlohmann::json* found = namedDocumentation(value, name))
                return found;
    } else if (j.is_array()) {
        for (const nlohmann::json& value : j)
            if (const nlohmann::json* found = namedDocumentation(value, name))
                return found;
    }
    return nullptr;
}

// A model Rose saved with documentation shows it, a multi-line one with its
// lines ended by CR LF, and the JSON model file holds it; saved in place the
// Rose file keeps its bytes.
TEST(Documentation, ARoseModelFileShowsTheDocumentationRoseSaved)
{
    const fs::path mdl = fs::path(VANTREL_CORPUS) / "mdl" / "AF2006_AC001.mdl";
    const fs::path multi = fs::path(VANTREL_CORPUS) / "mdl" / "uni.mdl";
    if (!fs::exists(mdl) || !fs::exists(multi))
        GTEST_SKIP() << "no Rose corpus";
    const TempDir temp("documentation-rose");
    const std::string copy = temp.path("AF2006_AC001.mdl");
    fs::copy_file(mdl, copy);
    auto rose = standin::loadModel(copy);
    EXPECT_EQ(documentationIn(standin::outline(*rose), "class \"Class1\""),
              outlineLine("documentation for Class1"));
    EXPECT_EQ(documentationIn(standin::outline(*rose), "  attribute \"attribute1\""),
              outlineLine("documentation for attribute1"));
    standin::saveModel(*rose, temp.path("m.json"));
    const nlohmann::json j = nlohmann::json::parse(slurp(temp.path("m.json")));
    const nlohmann::json* class1 = namedDocumentation(j, "Class1");
    ASSERT_NE(class1, nullptr);
    EXPECT_EQ(*class1, "documentation for Class1");
    standin::saveModel(*rose, copy);
    EXPECT_EQ(slurp(copy), slurp(mdl.string()));

    auto uni = standin::loadModel(multi.string());
    EXPECT_EQ(documentationIn(standin::outline(*uni), "class \"Person\""),
              outlineLine("Super class for all beings\r\nrelevant to this system."));
}

}  // namespace
