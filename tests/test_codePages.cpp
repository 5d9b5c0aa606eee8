// Rose's character sets and names typed with a line break: a Rose model file
// in each code page Rose writes (its header's charSet) and with quoted names
// holding raw line breaks loads, shows its names in their own characters in
// the JSON model file, the pictures and their file names, and goes back to
// the same bytes; the code page conversions themselves.
#include "basics/codePage.h"
#include "basics/encoding.h"
#include "rose/modelfile/petal/petalReader.h"

#include "petalFixture.h"
#include "testSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct CodePageCase {
    long charSet;
    int codePage;
    std::string bytes;   // a name in the code page
    std::string utf8;    // the same name
};

// A name in the script of each code page Rose names in its header.
const CodePageCase codePageCases[] = {
    {128, 932, "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x95\x5C", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE8\xA1\xA8"},
    {129, 949, "\xC7\xD1\xB1\xB9\xBE\xEE\xC7\xA5", "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4\xED\x91\x9C"},
    {134, 936, "\xD6\xD0\xCE\xC4\xB1\xED\xB8\xF1", "\xE4\xB8\xAD\xE6\x96\x87\xE8\xA1\xA8\xE6\xA0\xBC"},
    {136, 950, "\xA4\xA4\xA4\xE5\xAA\xED\xAE\xE6", "\xE4\xB8\xAD\xE6\x96\x87\xE8\xA1\xA8\xE6\xA0\xBC"},
    {161, 1253, "\xD0\xDF\xED\xE1\xEA\xE1\xF2", "\xCE\xA0\xCE\xAF\xCE\xBD\xCE\xB1\xCE\xBA\xCE\xB1\xCF\x82"},
    {162, 1254, "\xDE" "ehir", "\xC5\x9E" "ehir"},
    // combining marks stay marks (no letter is composed with its mark)
    {163, 1258, "Tha\xCCnh ph\xF4\xEC", "Tha\xCC\x80nh ph\xC3\xB4\xCC\x81"},
    {177, 1255, "\xE8\xE1\xEC\xE4", "\xD7\x98\xD7\x91\xD7\x9C\xD7\x94"},
    {178, 1256, "\xCC\xCF\xE6\xE1", "\xD8\xAC\xD8\xAF\xD9\x88\xD9\x84"},
    {186, 1257, "\xC0\xFE" "uolas", "\xC4\x84\xC5\xBE" "uolas"},
    {204, 1251, "\xD2\xE0\xE1\xEB\xE8\xF6\xE0", "\xD0\xA2\xD0\xB0\xD0\xB1\xD0\xBB\xD0\xB8\xD1\x86\xD0\xB0"},
    {222, 874, "\xB5\xD2\xC3\xD2\xA7", "\xE0\xB8\x95\xE0\xB8\xB2\xE0\xB8\xA3\xE0\xB8\xB2\xE0\xB8\x87"},
    {238, 1250, "\xA3\xF3" "d\x9F", "\xC5\x81\xC3\xB3" "d\xC5\xBA"},
};

// A model whose package, class, attribute and class diagram are all named
// name (JSON text), the class shown on the diagram; codePage 0 leaves the
// key out.
std::string jsonModel(int codePage, const std::string& name)
{
    return std::string(R"({"format": "vantrel-model", "version": 1,)") +
           (codePage ? "\"codePage\": " + std::to_string(codePage) + "," : "") +
           R"("logicalView": {"name": "Logical View", "quid": "3C0000000001", "packages": [
             {"name": ")" + name + R"(", "quid": "3C0000000002",
              "classes": [{"name": ")" + name + R"(", "quid": "3C0000000003", "stereotype": ")" + name + R"(",
                           "attributes": [{"name": ")" + name + R"(", "quid": "3C0000000004", "type": "TEXT"}]}],
              "classDiagrams": [{"name": ")" + name + R"(", "quid": "3C0000000005", "items": [{"element": "3C0000000003"}]}]}]},
           "componentView": {"name": "Component View", "quid": "3C0000000006"}})";
}

// The name as it stands quoted in a petal file.
std::string petalQuoted(const std::string& bytes)
{
    std::string out = "\"";
    for (const char c : bytes)
        out += c == '\\' || c == '"' ? std::string("\\") + c : std::string(1, c);
    return out + "\"";
}

CliRun cli(const TempDir& dir, const std::vector<std::string>& args)
{
    return runCliIn(dir, args);
}

// Every file below dir, relative to it, with "/".
std::vector<std::string> filesBelow(const fs::path& dir)
{
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file())
            files.push_back(fs::relative(entry.path(), dir).generic_string());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

TEST(CodePage, RoseCharSetsNameTheirCodePages)
{
    for (const CodePageCase& c : codePageCases) {
        EXPECT_EQ(codePageOfCharSet(c.charSet), c.codePage) << c.charSet;
        EXPECT_EQ(charSetOfCodePage(c.codePage), c.charSet) << c.codePage;
        EXPECT_TRUE(knownCodePage(c.codePage));
    }
    for (const long windows : {0L, 1L, 2L, 77L, 255L, -1L})
        EXPECT_EQ(codePageOfCharSet(windows), windows1252) << windows;
    EXPECT_EQ(charSetOfCodePage(windows1252), 0);
    EXPECT_EQ(charSetOfCodePage(65001), -1);
    EXPECT_FALSE(knownCodePage(65001));
}

TEST(CodePage, NamesConvertBothWaysAndEveryByteOfASingleByteCodePageComesBack)
{
    for (const CodePageCase& c : codePageCases) {
        SCOPED_TRACE(c.codePage);
        std::string utf8, bytes;
        ASSERT_TRUE(codePageToUtf8(c.codePage, c.bytes, utf8));
        EXPECT_EQ(utf8, c.utf8);
        ASSERT_TRUE(utf8ToCodePage(c.codePage, c.utf8, bytes));
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(shownInCodePage(c.codePage, c.bytes), c.utf8);
        // a character of another script has no form in the code page
        EXPECT_FALSE(utf8ToCodePage(c.codePage, c.codePage == 1255 ? "\xD0\x96" : "\xD7\x90", bytes));
        EXPECT_FALSE(utf8ToCodePage(c.codePage, "a\xFF", bytes));
        const bool multiByte = c.codePage == 932 || c.codePage == 936 || c.codePage == 949 || c.codePage == 950;
        if (!multiByte) {
            std::string all;
            for (int b = 1; b < 256; ++b)
                all += static_cast<char>(b);
            ASSERT_TRUE(codePageToUtf8(c.codePage, all, utf8));
            ASSERT_TRUE(utf8ToCodePage(c.codePage, utf8, bytes));
            EXPECT_EQ(bytes, all);
        }
    }
    std::string out;
    // a lead byte without its second byte has no Unicode form
    EXPECT_FALSE(codePageToUtf8(936, "\xD6", out));
    EXPECT_FALSE(codePageToUtf8(932, "a\x93", out));
    EXPECT_EQ(shownInCodePage(936, "\xD6"), "\xC3\x96");
    EXPECT_FALSE(codePageToUtf8(65001, "a", out));
    ASSERT_TRUE(codePageToUtf8(windows1252, "\xE4\x80", out));
    EXPECT_EQ(out, "\xC3\xA4\xE2\x82\xAC");
}

// Per code page: a model named in its script goes to a Rose file with the
// charSet and the bytes of the code page, back to the same JSON, again to
// the same Rose file, and its picture shows the name, in a file named by it.
TEST(CodePage, RoseFilesOfEachCharSetConvertBothWaysByteForByteAndDrawTheirCharacters)
{
    for (const CodePageCase& c : codePageCases) {
        SCOPED_TRACE(c.codePage);
        TempDir dir{"codepage"};
        dir.write("m.json", jsonModel(c.codePage, c.utf8));
        CliRun r = cli(dir, {"convert", "m.json", "m.mdl"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string mdl = slurp(dir.path("m.mdl"));
        EXPECT_NE(mdl.find("charSet    \t" + std::to_string(c.charSet) + ")"), std::string::npos);
        EXPECT_NE(mdl.find("(object Class_Category " + petalQuoted(c.bytes)), std::string::npos);
        EXPECT_NE(mdl.find("(object Class " + petalQuoted(c.bytes)), std::string::npos);
        EXPECT_EQ(mdl.find(c.utf8), std::string::npos);

        ASSERT_EQ(cli(dir, {"convert", "m.json", "canon.json"}).exitCode, 0);
        r = cli(dir, {"convert", "m.mdl", "back.json"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string json = slurp(dir.path("back.json"));
        EXPECT_EQ(json, slurp(dir.path("canon.json")));
        EXPECT_NE(json.find("\"codePage\": " + std::to_string(c.codePage) + ",\n"), std::string::npos);
        EXPECT_NE(json.find("\"name\": \"" + c.utf8 + "\""), std::string::npos);

        ASSERT_EQ(cli(dir, {"convert", "back.json", "again.mdl"}).exitCode, 0);
        EXPECT_EQ(slurp(dir.path("again.mdl")), mdl);
        ASSERT_EQ(cli(dir, {"convert", "m.mdl", "copy.mdl"}).exitCode, 0);
        EXPECT_EQ(slurp(dir.path("copy.mdl")), mdl);

        r = cli(dir, {"diagram", "--model", "m.mdl", "--out", "d"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string picture = "d/" + c.utf8 + "/" + c.utf8 + ".svg";
        EXPECT_EQ(r.out, picture + "\nd/index.html\n");
        const std::string svg = slurp(dir.path(picture));
        EXPECT_NE(svg.find(">" + c.utf8 + "<"), std::string::npos);
        EXPECT_NE(svg.find("\xC2\xAB" + c.utf8 + "\xC2\xBB"), std::string::npos);
        EXPECT_NE(svg.find(c.utf8 + " : TEXT"), std::string::npos);
        EXPECT_NE(slurp(dir.path("d/index.html")).find("<li>" + c.utf8 + "\n"), std::string::npos);
        // nothing else written beside the models
        std::vector<std::string> expected{"again.mdl", "back.json", "canon.json", "copy.mdl", picture,
                                          "d/index.html",  "m.json",    "m.mdl"};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(filesBelow(dir.root()), expected);
    }
}

TEST(CodePage, TheJsonCodePageIsCheckedAndANameOutsideItIsRefused)
{
    const struct {
        const char* what;
        std::string json;
        std::string message;
    } cases[] = {
        {"unknown code page", jsonModel(65001, "A"),
         "\"codePage\" must be 1252 or the code page of one of Rose's character sets"},
        {"not a number", std::string(R"({"format": "vantrel-model", "version": 1, "codePage": "936",
            "logicalView": {"name": "Logical View"}, "componentView": {"name": "Component View"}})"),
         "\"codePage\" must be 1252 or the code page"},
        {"a name of another script", jsonModel(1251, "\xE4\xB8\xAD"), "the name has no code page 1251 form"},
        {"a Cyrillic name in Windows-1252", jsonModel(0, "\xD0\xA2"), "the name has no Windows-1252 form"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir{"codepage"};
        dir.write("m.json", c.json);
        const CliRun r = cli(dir, {"convert", "m.json", "m.mdl"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir.path("m.mdl")));
    }
}

// A Rose file whose bytes have no Unicode form in its code page (a lead
// byte cut off) is not silently changed: the JSON save refuses it.
TEST(CodePage, ARoseNameWithoutUnicodeFormIsRefusedNotChanged)
{
    TempDir dir{"codepage"};
    dir.write("m.json", jsonModel(936, "\xE4\xB8\xAD"));
    ASSERT_EQ(cli(dir, {"convert", "m.json", "m.mdl"}).exitCode, 0);
    std::string mdl = slurp(dir.path("m.mdl"));
    const std::string name = "(object Class \"\xD6\xD0\"";
    ASSERT_NE(mdl.find(name), std::string::npos);
    mdl.replace(mdl.find(name), name.size(), "(object Class \"\xD6\"");
    dir.write("cut.mdl", mdl);
    const CliRun r = cli(dir, {"convert", "cut.mdl", "cut.json"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("has no Unicode form in code page 936"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir.path("cut.json")));
    ASSERT_EQ(cli(dir, {"convert", "cut.mdl", "copy.mdl"}).exitCode, 0);
    EXPECT_EQ(slurp(dir.path("copy.mdl")), mdl);
}

TEST(PetalReader, AQuotedStringMayHoldRawLineBreaks)
{
    for (const std::string newline : {"\r\n", "\n"}) {
        const std::string bytes = "(object Petal" + newline + "    name \t\"Zeile 1" + newline + "Zeile 2\"" + newline +
                                  "    other \t\"|nicht\"" + newline + "    last \t1)" + newline;
        const standin::petal::Document doc = standin::petal::readPetal(bytes, "x.mdl");
        ASSERT_EQ(doc.objects.size(), 1u);
        ASSERT_NE(doc.objects[0].find("name"), nullptr);
        EXPECT_EQ(doc.objects[0].find("name")->text(), "Zeile 1" + newline + "Zeile 2");
        EXPECT_EQ(doc.objects[0].find("last")->text(), "1");
    }
}

// Names typed with a line break (CR LF in a CR LF file, LF in an LF file)
// load, show their break in the JSON model file and the picture, and the
// Rose file goes back to the same bytes.
TEST(PetalModel, NamesWithRawLineBreaksLoadShowTheirBreakAndSaveByteForByte)
{
    const struct {
        const char* what;
        std::string newline;
        std::string jsonBreak;
        std::string fileName;   // the break made "_"
    } cases[] = {{"CR LF", "\r\n", "\\r\\n", "Zeile 1__Zeile 2"}, {"LF", "\n", "\\n", "Zeile 1_Zeile 2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir{"linebreak"};
        dir.write("m.json", jsonModel(0, "Zeile 1" + c.jsonBreak + "Zeile 2"));
        ASSERT_EQ(cli(dir, {"convert", "m.json", "made.mdl"}).exitCode, 0);
        std::string mdl = slurp(dir.path("made.mdl"));
        // the stand-in writes CR LF files; the LF file is the same with LF
        if (c.newline == "\n")
            for (std::size_t at; (at = mdl.find("\r\n")) != std::string::npos;)
                mdl.replace(at, 2, "\n");
        ASSERT_NE(mdl.find("(object Class \"Zeile 1" + c.newline + "Zeile 2\""), std::string::npos);
        dir.write("m.mdl", mdl);

        CliRun r = cli(dir, {"convert", "m.mdl", "back.json"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(slurp(dir.path("back.json")).find("\"name\": \"Zeile 1" + c.jsonBreak + "Zeile 2\""),
                  std::string::npos);
        ASSERT_EQ(cli(dir, {"convert", "m.mdl", "copy.mdl"}).exitCode, 0);
        EXPECT_EQ(slurp(dir.path("copy.mdl")), mdl);

        r = cli(dir, {"diagram", "--model", "m.mdl", "--out", "d"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string svg = slurp(dir.path("d/" + c.fileName + "/" + c.fileName + ".svg"));
        EXPECT_NE(svg.find(">Zeile 1<"), std::string::npos) << svg;
        EXPECT_NE(svg.find(">Zeile 2<"), std::string::npos);
        EXPECT_EQ(svg.find("Zeile 1\n"), std::string::npos);
    }
}

// Messages that name elements of the model show their names in the
// model's characters.
TEST(CodePage, MessagesNameElementsInTheModelsCharacters)
{
    TempDir dir{"codepage"};
    dir.write("m.json", jsonModel(1251, "\xD0\xA2\xD0\xB0"));
    ASSERT_EQ(cli(dir, {"convert", "m.json", "m.mdl"}).exitCode, 0);
    std::string mdl = slurp(dir.path("m.mdl"));
    const std::size_t at = mdl.find("3C0000000004");
    ASSERT_NE(at, std::string::npos);
    mdl.replace(at, 12, "3C0000000003");
    dir.write("dup.mdl", mdl);
    const CliRun r = cli(dir, {"convert", "dup.mdl", "dup.json"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("duplicate quid \"3C0000000003\": attribute \"\xD0\xA2\xD0\xB0\" of class "
                         "\"\xD0\xA2\xD0\xB0::\xD0\xA2\xD0\xB0\" has the quid of class"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(dir.path("dup.json")));
}

// A file in Rose's own layout (tabs, tags, CR LF) with charSet 204 and a
// Cyrillic class name typed with a line break: it loads, the JSON model
// file shows the name, and a save without a change gives the same bytes.
TEST(CodePage, ARoseLayoutFileWithACyrillicTwoLineNameLoadsAndSavesUnchanged)
{
    const std::string mdl = petalText({petalHeader(204), designStart(), {
        "\t    (object Class_Category \"\xCF\xEB\xE0\xED\"",
        "\t\tquid       \t\"3C0000000003\"",
        "\t\tlogical_models \t(list unit_reference_list",
        "\t\t    (object Class \"\xD2\xEE\xF7\xEA\xE0\r\n\xE3\xF0\xE0\xED\xE8\xF6\xFB\" @12",
        "\t\t\tquid       \t\"3C0000000004\")))))",
        "    root_subsystem \t(object SubSystem \"Component View\"",
        "\tquid       \t\"3C0000000005\"))",
    }});
    TempDir dir{"codepage"};
    dir.write("m.mdl", mdl);
    CliRun r = cli(dir, {"convert", "m.mdl", "m.json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string json = slurp(dir.path("m.json"));
    EXPECT_NE(json.find("\"codePage\": 1251,"), std::string::npos);
    EXPECT_NE(json.find("\"name\": \"\xD0\x9F\xD0\xBB\xD0\xB0\xD0\xBD\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"name\": \"\xD0\xA2\xD0\xBE\xD1\x87\xD0\xBA\xD0\xB0\\r\\n\xD0\xB3\xD1\x80\xD0\xB0\xD0\xBD\xD0\xB8\xD1\x86\xD1\x8B\""),
              std::string::npos)
        << json;
    r = cli(dir, {"convert", "m.mdl", "copy.mdl"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(slurp(dir.path("copy.mdl")), mdl);
    EXPECT_EQ(slurp(dir.path("m.mdl")), mdl);
}

// A picture named in another script that cannot be written is an error
// naming it; what stands in its way stays, and no temporary file is left.
TEST(CodePage, APictureNamedInAnotherScriptThatCannotBeWrittenIsAnError)
{
    const CodePageCase& chinese = codePageCases[2];
    for (const bool folderBlocked : {true, false}) {
        SCOPED_TRACE(folderBlocked ? "a file where the folder goes" : "a folder where the picture goes");
        TempDir dir{"codepage"};
        dir.write("m.json", jsonModel(chinese.codePage, chinese.utf8));
        const std::string blocked = folderBlocked ? "d/" + chinese.utf8 : "d/" + chinese.utf8 + "/" + chinese.utf8 + ".svg";
        if (folderBlocked)
            dir.write(blocked, "kept");
        else
            fs::create_directories(dir.path(blocked) + "/inside");
        const CliRun r = cli(dir, {"diagram", "--model", "m.json", "--out", "d"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err.rfind(folderBlocked ? "vantrel: cannot make the folder d/" + chinese.utf8 + ": "
                                            : "vantrel: cannot write " + blocked + ": ",
                              0),
                  0u)
            << r.err;
        if (folderBlocked) {
            EXPECT_EQ(slurp(dir.path(blocked)), "kept");
            EXPECT_EQ(filesBelow(dir.path("d")), std::vector<std::string>{chinese.utf8});
        } else {
            EXPECT_TRUE(fs::is_directory(dir.path(blocked) + "/inside"));
            EXPECT_EQ(filesBelow(dir.path("d")), std::vector<std::string>{});
        }
    }
}

// The core keeps its Windows-1252 texts: a table named in the model's
// Chinese code page reaches the generation as the file's bytes, and the
// name check refuses it (it is no INTERLIS name); nothing is written.
TEST(CodePage, ANameInAnotherScriptIsRefusedByTheGenerationsNameCheck)
{
    TempDir dir{"codepage"};
    dir.write("Wanderwege.ili", slurp(VANTREL_SOURCE "/examples/Wanderwege.ili"));
    ASSERT_EQ(cli(dir, {"import", "Wanderwege.ili", "--model", "w.json"}).exitCode, 0);
    std::string json = slurp(dir.path("w.json"));
    // a Chinese model holds no umlauts
    for (const auto& [umlaut, plain] : {std::pair<std::string, std::string>{"\xC3\xA4", "ae"}, {"\xC3\xB6", "oe"},
                                        {"\xC3\xBC", "ue"}, {"\xC3\x84", "Ae"}, {"\xC3\x96", "Oe"}, {"\xC3\x9C", "Ue"}})
        for (std::size_t at; (at = json.find(umlaut)) != std::string::npos;)
            json.replace(at, umlaut.size(), plain);
    const std::string table = "\"name\": \"Wegweiser\"";
    ASSERT_NE(json.find(table), std::string::npos);
    json.replace(json.find(table), table.size(), "\"name\": \"\xE8\xB7\xAF\xE6\xA0\x87\"");
    json.replace(json.find("\"version\": 1,"), 13, "\"version\": 1, \"codePage\": 936,");
    dir.write("w.json", json);
    fs::remove(dir.path("Wanderwege.ili"));

    const CliRun r = cli(dir, {"generate", "--model", "w.json"});
    EXPECT_EQ(r.exitCode, 1);
    // the name as the core sees it: the GBK bytes read as Windows-1252
    EXPECT_NE(r.out.find("Name <\xC3\x82\xC2\xB7\xC2\xB1\xC3\xAA> der Tabelle ist kein INTERLIS-Name."),
              std::string::npos)
        << r.out;
    EXPECT_FALSE(fs::exists(dir.path("Wanderwege.ili")));
    EXPECT_EQ(slurp(dir.path("w.json")), json);
}

// Keys carry no order: a "codePage" given after the names (and a second one
// given later) counts for all of them.
TEST(CodePage, TheLastCodePageOfTheFileCountsWhereverItStands)
{
    const CodePageCase& cyrillic = codePageCases[10];
    std::string json = jsonModel(0, cyrillic.utf8);
    json.insert(json.rfind('}'), ", \"codePage\": 1250, \"codePage\": 1251");
    TempDir dir{"codepage"};
    dir.write("m.json", json);
    const CliRun r = cli(dir, {"convert", "m.json", "m.mdl"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string mdl = slurp(dir.path("m.mdl"));
    EXPECT_NE(mdl.find("charSet    \t204)"), std::string::npos);
    EXPECT_NE(mdl.find("(object Class " + petalQuoted(cyrillic.bytes)), std::string::npos);
}
