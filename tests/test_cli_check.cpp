// `vantrel check FILE...` run as a separate process: output bytes (UTF-8),
// exit codes 0/1/2, and bad input of every kind without a crash; the strict
// findings and the JSON form.

#include "interlis/textInput.h"
#include "testSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {


CliRun runCli(const std::vector<std::string>& args, const TempDir& dir)
{
    return runTool(VANTREL_CLI, args, "", dir.path("stderr.txt"));
}

// No sanitizer report, no signal, a known exit code.
void expectNoCrash(const CliRun& r)
{
    EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 1) << "exit " << r.exitCode << "\n" << r.err.substr(0, 2000);
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err.substr(0, 2000);
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err.substr(0, 2000);
}

// Checks that a text is well-formed UTF-8 (no single Windows-1252 bytes).
bool isUtf8(const std::string& s)
{
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size())
            return false;
        for (std::size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2)
                return false;
        i += len;
    }
    return true;
}

std::string demo()
{
    std::ifstream in(std::string(VANTREL_TEST_DATA) + "/demo.ili", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The closing line of a file that did not read.
std::string notRead(const std::string& path)
{
    return path + ": not read\n";
}

// The output for a file that did not read completely: the two lines of the
// import's message ("ä" in UTF-8) and the closing line.
std::string incomplete(const std::string& messages, const std::string& path)
{
    return "INTERLIS: " + messages + "INTERLIS-Datenmodell Datei <" + path + "> nicht vollst\xC3\xA4ndig gelesen\n" +
           notRead(path);
}

class CliCheck : public ::testing::Test {
protected:
    TempDir dir{"cli"};
};

TEST_F(CliCheck, GoodFileGivesOneSummaryLineAndExit0)
{
    std::string path = dir.write("demo.ili", demo());
    CliRun r = runCli({"check", path}, dir);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.rfind(path + ": ", 0), 0u) << r.out;
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line: " << r.out;
    EXPECT_EQ(r.out.find("INTERLIS:"), std::string::npos);
    EXPECT_NE(r.out.find("Demo"), std::string::npos);
    EXPECT_NE(r.out.find("Plan"), std::string::npos);
}

TEST_F(CliCheck, BadFilesGiveTheImportLineInUtf8AndExit1)
{
    std::string bad = dir.write("bad.ili", "TRANSFER T;\nMODEL M\nTOPIC A =\nEND A.\n");
    std::string missing = dir.path("Gew\xC3\xA4sser \xC3\xB6" "ffentlich.ili");   // UTF-8, as typed by a user
    // A model error, not a syntax error: the message has no line of its own
    // that names the file.
    std::string unknownDomain = dir.write(
        "domain.ili", "TRANSFER T;\nDOMAIN D = DATE;\nMODEL M\nTOPIC A =\nTABLE X =\nn : Unbekannt;\nNO IDENT\n"
                      "END X;\nEND A.\nEND M.\nFORMAT FREE;\nCODE BLANK = DEFAULT, UNDEFINED = DEFAULT, "
                      "CONTINUE = DEFAULT; TID = ANY;\nEND.\n");
    struct {
        const char* name;
        std::string path;
        std::string out;
    } cases[] = {
        {"SyntaxError", bad, incomplete("Zeile 4: parse error\n", bad)},
        {"Missing", missing,
         "INTERLIS: Kann INTERLIS-Datenmodell Datei <" + missing + "> nicht zum lesen \xC3\xB6" "ffnen\n" +
             notRead(missing)},
        {"UnknownDomain", unknownDomain, "INTERLIS: no wertebereichdef with this key found\n" + notRead(unknownDomain)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CliRun r = runCli({"check", c.path}, dir);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, c.out);
        EXPECT_TRUE(isUtf8(r.out));
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(CliCheck, SeveralFilesInOrderExit1WhenAnyFails)
{
    std::string good = dir.write("demo.ili", demo());
    std::string bad = dir.write("bad.ili", "");
    CliRun r = runCli({"check", good, bad, good}, dir);
    EXPECT_EQ(r.exitCode, 1);
    std::string summary = r.out.substr(0, r.out.find('\n') + 1);
    EXPECT_EQ(summary.rfind(good + ": ", 0), 0u);
    EXPECT_EQ(r.out, summary + incomplete("Zeile 1: parse error\n", bad) + summary);

    CliRun allGood = runCli({"check", good, good}, dir);
    EXPECT_EQ(allGood.exitCode, 0);
    EXPECT_EQ(allGood.out, summary + summary);
}

TEST_F(CliCheck, UsageErrorsExit2AndHelpExits0)
{
    struct {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
    } cases[] = {
        {"NoCommand", {}, 2},
        {"CheckWithoutFile", {"check"}, 2},
        {"UnknownCommand", {"pruefe", "x.ili"}, 2},
        {"UnknownOption", {"check", "--gibtsnicht", "x.ili"}, 2},
        {"HelpOfAnUnknownCommand", {"help", "pruefe"}, 2},
        {"HelpWithTwoCommands", {"help", "check", "import"}, 2},
        {"Help", {"--help"}, 0},
        {"CheckHelp", {"check", "--help"}, 0},
        {"HelpCommand", {"help"}, 0},
        {"HelpCheck", {"help", "check"}, 0},
        {"Version", {"--version"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CliRun r = runCli(c.args, dir);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
        if (c.exitCode == 2) {
            EXPECT_EQ(r.out, "");
            EXPECT_NE(r.err, "");
        } else {
            EXPECT_NE(r.out, "");
        }
        EXPECT_EQ(r.out.find("INTERLIS:"), std::string::npos);
    }
}

TEST_F(CliCheck, AnUnknownCommandIsNamedWithTheListOfCommands)
{
    const CliRun r = runCli({"pruefe", "x.ili"}, dir);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err.rfind("vantrel: unknown command \"pruefe\"; the commands are check, import, generate, convert", 0), 0u)
        << r.err;
    EXPECT_NE(r.err.find(" and help\nRun with --help for more information.\n"), std::string::npos) << r.err;
}

TEST_F(CliCheck, BadInputOfEveryKindNeverCrashes)
{
    // Every byte value, four times, in a scrambled order.
    std::string binary;
    for (int round = 0; round < 4; ++round)
        for (int b = 0; b < 256; ++b)
            binary += static_cast<char>((b * 37 + 11 + round * 64) % 256);
    const std::string text = demo();
    const std::size_t afterFirstLine = text.find("\r\n") + 2;
    std::string deep = "TRANSFER T; DOMAIN D = ";
    for (int i = 0; i < 5000; ++i)
        deep += "(a";
    std::string dirPath = dir.path("ordner.ili");
    fs::create_directory(dirPath);

    struct {
        const char* name;
        std::string file;      // written to name.ili unless a path is given
        std::string path;
        int exitCode;
        std::string messages;  // the reader's messages for a bad file
    } cases[] = {
        {"Empty", "", "", 1, "Zeile 1: parse error\n"},
        {"Binary", binary, "", 1, ""},
        {"OnlyCarriageReturns", std::string(50, '\r'), "", 1, "Zeile 1: parse error\n"},
        {"ZeroBytes", std::string(1000, '\0'), "", 1, "Zeile 1: parse error\n"},
        {"TruncatedInAType", text.substr(0, text.find("TEXT*5") + 5), "", 1, "Zeile 7: parse error\n"},
        {"TruncatedInAnExplanation", text.substr(0, text.find("gemessen") + 4), "", 1,
         "Zeile 8: Ende der Datei in Erl\xC3\xA4uterung (//...//)\nZeile 8: parse error\n"},
        {"TruncatedAfterTheModel", text.substr(0, text.find("FORMAT")), "", 1, "Zeile 19: parse error\n"},
        {"DeeplyNestedEnumerations", deep, "", 1, "Zeile 1: parser stack overflow\n"},
        {"Directory", "", dirPath, 1, "Zeile 1: Fehler beim Lesen der Datei: Is a directory\n"},
        {"ByteOrderMarkIsSkipped", "\xEF\xBB\xBF" + text, "", 0, ""},
        {"CommentOf100kB",
         text.substr(0, afterFirstLine) + "!!" + std::string(100 * 1024, 'k') + "\r\n" + text.substr(afterFirstLine), "", -1, ""},
        {"LongBlankRuns", "TRANSFER" + std::string(200 * 1024, ' ') + text.substr(8), "", -1, ""},
        {"LongExplanation",
         text.substr(0, text.find("gemessen")) + std::string(100 * 1024, 'e') + text.substr(text.find("gemessen")), "", -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = c.path.empty() ? dir.write(std::string(c.name) + ".ili", c.file) : c.path;
        CliRun r = runCli({"check", path}, dir);
        expectNoCrash(r);
        EXPECT_TRUE(isUtf8(r.out));
        if (c.exitCode < 0)   // only that it ends properly
            continue;
        EXPECT_EQ(r.exitCode, c.exitCode);
        if (c.exitCode == 1 && c.messages.empty()) {   // only the kind of message
            EXPECT_EQ(r.out.rfind("INTERLIS: Zeile ", 0), 0u) << r.out;
            EXPECT_NE(r.out.find(" parse error\n"), std::string::npos) << r.out;
        } else if (c.exitCode == 1) {
            EXPECT_EQ(r.out, incomplete(c.messages, path));
        } else {
            EXPECT_EQ(r.out.rfind(path + ": ", 0), 0u) << r.out;
        }
    }
}

// A comment, a blank run or an explanation far longer than the scanner's
// input buffer reads like any other.
TEST_F(CliCheck, LongCommentsBlankRunsAndExplanationsRead)
{
    const std::string text = demo();
    const std::size_t at = text.find("gemessen");
    const std::size_t afterFirstLine = text.find("\r\n") + 2;
    struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"CommentOf100kB",
         text.substr(0, afterFirstLine) + "!!" + std::string(100 * 1024, 'k') + "\r\n" + text.substr(afterFirstLine)},
        {"LongBlankRun", "TRANSFER" + std::string(200 * 1024, ' ') + text.substr(8)},
        {"ExplanationOf100kB", text.substr(0, at) + std::string(100 * 1024, 'e') + text.substr(at)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.write(std::string(c.name) + ".ili", c.file);
        CliRun r = runCli({"check", path}, dir);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(r.out.rfind(path + ": ", 0), 0u) << r.out;
    }
}

// A file name with an umlaut (UTF-8 on disk, as typed) is found, and the
// summary line shows it in UTF-8 again.
TEST_F(CliCheck, FileNamedWithUmlautReads)
{
    std::string path = dir.write("B\xC3\xA4" "che.ili", demo());
    CliRun r = runCli({"check", path}, dir);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out.rfind(path + ": ", 0), 0u) << r.out;
    EXPECT_TRUE(isUtf8(r.out));
}

// A path that cannot be held as Windows-1252 text is an error of that file:
// named in UTF-8 on standard error, closed with its own line, exit 1; the
// other files are read all the same.
TEST_F(CliCheck, PathsWithoutAWindows1252FormAreFilesThatDoNotRead)
{
    const std::string good = dir.write("demo.ili", demo());
    const std::string han = dir.write("Modell_\xE5\x90\x8D.ili", demo());   // exists, as typed by a user
    const std::string lodz = dir.path("\xC5\x81\xC3\xB3" "d\xC5\xBA.ili");
    const std::string notUtf8 = dir.path("\xE4.ili");
    struct {
        const char* name;
        std::string path;
        std::string shown;   // the path as the messages show it
        const char* reason;
    } cases[] = {
        {"ExistingFile", han, han, "cannot be held as Windows-1252 text"},
        {"MissingFile", lodz, lodz, "cannot be held as Windows-1252 text"},
        {"RelativeName", "Modell_\xE5\x90\x8D.ili", "Modell_\xE5\x90\x8D.ili", "cannot be held as Windows-1252 text"},
        {"NotUtf8", notUtf8, dir.path("?.ili"), "is not UTF-8 text"},
    };
    const CliRun goodRun = runCli({"check", good}, dir);
    ASSERT_EQ(goodRun.exitCode, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CliRun r = runCli({"check", c.path, good}, dir);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, notRead(c.shown) + goodRun.out);
        EXPECT_EQ(r.err, "vantrel: the path \"" + c.shown + "\" " + c.reason + "\n");
        EXPECT_TRUE(isUtf8(r.out + r.err));
    }
}

// help COMMAND says what COMMAND --help says; the usage names the tool, not
// the path it was started from; --version is the build's version.
TEST_F(CliCheck, HelpVersionAndUsageNameTheTool)
{
    const std::string tool = VANTREL_CLI;
    const CliRun help = runCli({"--help"}, dir);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Usage: vantrel [OPTIONS] SUBCOMMAND\n"), std::string::npos) << help.out;
    for (const char* command : {"check", "import", "generate", "help", "--version"})
        EXPECT_NE(help.out.find(command), std::string::npos) << command;
    EXPECT_EQ(runCli({"help"}, dir).out, help.out);

    for (const std::string command : {"check", "import", "generate", "help"}) {
        SCOPED_TRACE(command);
        const CliRun own = runCli({command, "--help"}, dir);
        EXPECT_EQ(own.exitCode, 0);
        EXPECT_NE(own.out.find("Usage: vantrel " + command + " "), std::string::npos) << own.out;
        EXPECT_EQ(own.out.find(tool), std::string::npos) << own.out;
        const CliRun asked = runCli({"help", command}, dir);
        EXPECT_EQ(asked.exitCode, 0);
        EXPECT_EQ(asked.out, own.out);
        EXPECT_EQ(asked.err, "");
    }

    const CliRun usage = runCli({"pruefe"}, dir);
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_EQ(usage.err.find(tool), std::string::npos) << usage.err;

    const CliRun version = runCli({"--version"}, dir);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, std::string("vantrel ") + VANTREL_VERSION + "\n");
    EXPECT_EQ(version.err, "");
}

// A file that looks like UTF-8 is read as Windows-1252 all the same, with a
// warning; the scanner's warnings name the file and the line.
TEST_F(CliCheck, WarningsNameTheFile)
{
    const std::string text = demo();
    const std::size_t secondLine = text.find("\r\n") + 2;
    const std::string withComment = text.substr(0, secondLine) + "!! Gew\xC3\xA4sser\r\n" + text.substr(secondLine);
    const std::string utf8 = ": warning: the file holds UTF-8 multi-byte sequences; INTERLIS 1 files are read as "
                             "Windows-1252\n";
    const std::string bom = ": warning: the file starts with a UTF-8 byte-order mark; INTERLIS 1 files are read as "
                            "Windows-1252\n";
    const std::string skippedOnLine1 = "@:1: warning: unzulaessige Zeichen\n@:1: warning: unzulaessige Zeichen\n"
                                       "@:1: warning: unzulaessige Zeichen\n";
    struct {
        const char* name;
        std::string file;
        std::string err;   // "@" stands for the path
    } cases[] = {
        {"Ascii", text, ""},
        {"Windows1252Comment", text.substr(0, secondLine) + "!! Gew\xE4sser \x80\r\n" + text.substr(secondLine), ""},
        {"Utf8Comment", withComment, "@" + utf8},
        // The reader skips the mark's three bytes as characters of no token.
        {"ByteOrderMark", "\xEF\xBB\xBF" + text, "@" + bom + skippedOnLine1},
        {"ByteOrderMarkAndUtf8", "\xEF\xBB\xBF" + withComment, "@" + bom + skippedOnLine1},
        {"NotQuiteUtf8", text.substr(0, secondLine) + "!! Gew\xC3\xA4sser \xE4\r\n" + text.substr(secondLine), ""},
        {"OverlongForm", text.substr(0, secondLine) + "!! \xC0\xAF\r\n" + text.substr(secondLine), ""},
        {"Surrogate", text.substr(0, secondLine) + "!! \xED\xA0\x80\r\n" + text.substr(secondLine), ""},
        {"CutAtTheEnd", text + "!! \xC3", ""},
        {"SkippedCharacters", text.substr(0, secondLine) + "$\r\n\r\n ? ?" + text.substr(secondLine),
         "@:2: warning: unzulaessige Zeichen\n@:4: warning: unzulaessige Zeichen\n"
         "@:4: warning: unzulaessige Zeichen\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write("B\xC3\xA4" "che-" + std::string(c.name) + ".ili", c.file);
        std::string err = c.err;
        for (std::size_t at; (at = err.find('@')) != std::string::npos;)
            err.replace(at, 1, path);
        CliRun r = runCli({"check", path}, dir);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(r.out.rfind(path + ": TRANSFER Demo, ", 0), 0u) << r.out;
        EXPECT_EQ(r.err, err);
    }
}

// The reader streams a file in chunks (TextInput), and the UTF-8 warning looks
// at the same chunks: a sequence or a CR LF pair split over two chunks reads
// as one, and the warning judges the whole file, also the part behind a
// Ctrl-Z or behind a syntax error that ended the read.
TEST_F(CliCheck, Utf8WarningAndLinesOverChunkBoundaries)
{
    const std::string text = demo();
    const std::size_t secondLine = text.find("\r\n") + 2;
    const std::string head = text.substr(0, secondLine);
    const std::string rest = text.substr(secondLine);
    // A comment line after the first line such that what follows starts at `at`.
    const auto commentUpTo = [&](std::size_t at) { return head + "!! " + std::string(at - head.size() - 3, 'x'); };
    const std::size_t chunk = TextInput::defaultChunkSize;
    const std::string failing = "TRANSFER T;\r\nMODEL M\r\n!! Gew\xC3\xA4sser\r\nTOPIC ;;\r\n!! " +
                                std::string(200000, 'x');
    const std::string utf8 = ": warning: the file holds UTF-8 multi-byte sequences; INTERLIS 1 files are read as "
                             "Windows-1252\n";
    struct {
        const char* name;
        std::string file;
        int exitCode;
        std::string err;   // "@" stands for the path
    } cases[] = {
        {"SequenceOverTheBoundary", commentUpTo(chunk - 1) + "\xC3\xA4\r\n" + rest, 0, "@" + utf8},
        {"ThreeByteSequenceOverTheBoundary", commentUpTo(chunk - 2) + "\xE2\x82\xAC\r\n" + rest, 0, "@" + utf8},
        {"BrokenSequenceOverTheBoundary", commentUpTo(chunk - 1) + "\xC3\xE4\r\n" + rest, 0, ""},
        {"CrLfOverTheBoundary", commentUpTo(chunk - 1) + "\r\n$\r\n" + rest, 0,
         "@:3: warning: unzulaessige Zeichen\n"},
        {"CrLfOverTheSecondBoundary", commentUpTo(2 * chunk - 1) + "\r\n$\r\n" + rest, 0,
         "@:3: warning: unzulaessige Zeichen\n"},
        {"Utf8AfterAFailedRead", failing + "\xC3\xA4\r\n", 1, "@" + utf8},
        {"Windows1252AfterAFailedRead", failing + "\xE4\r\n", 1, ""},
        {"Utf8AfterCtrlZ", text + "\x1A" + std::string(100000, 'y') + "\xC3\xA4", 0, "@" + utf8},
        {"Windows1252AfterCtrlZ", head + "!! \xC3\xA4\r\n" + rest + "\x1A" + std::string(100000, 'y') + "\xE4", 0,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write(std::string(c.name) + ".ili", c.file);
        std::string err = c.err;
        for (std::size_t at; (at = err.find('@')) != std::string::npos;)
            err.replace(at, 1, path);
        const CliRun r = runCli({"check", path}, dir);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        if (c.exitCode == 0)
            EXPECT_EQ(r.out.rfind(path + ": TRANSFER Demo, ", 0), 0u) << r.out;
        else
            EXPECT_TRUE(r.out.ends_with(notRead(path))) << r.out;
        EXPECT_EQ(r.err, err);
    }
}

// ---- --strict and --json ------------------------------------------------------------------

// A file with two findings: TEXT*0 on line 5 and an END name on line 7.
const std::string withFindings = "TRANSFER T;\nMODEL M\nTOPIC A =\nTABLE Strasse =\nn : TEXT*0;\nNO IDENT\n"
                                 "END Strase;\nEND A.\nEND M.\nFORMAT FREE;\nCODE BLANK = DEFAULT, UNDEFINED = "
                                 "DEFAULT, CONTINUE = DEFAULT; TID = ANY; END.\n";

const std::string findingLines = ":5: Fehler: Attribut <n>: TEXT*0, die L\xC3\xA4nge muss mindestens 1 sein\n"
                                 "@:7: Fehler: END <Strase> passt nicht zu TABLE <Strasse> (Zeile 4)\n";

std::string withPath(std::string text, const std::string& path)
{
    for (std::size_t at; (at = text.find('@')) != std::string::npos;)
        text.replace(at, 1, path);
    return path + text;
}

// The findings come before the file's summary line; without --strict the
// same file gives the plain output. A file without findings, and one that does
// not read, give the plain output with --strict as well.
TEST_F(CliCheck, StrictFindingsNameFileAndLineBeforeTheSummary)
{
    const std::string found = dir.write("found.ili", withFindings);
    const std::string good = dir.write("demo.ili", demo());
    const std::string bad = dir.write("bad.ili", "TRANSFER T;\nMODEL M\nTOPIC A =\nEND A.\n");
    const std::string summary = found + ": TRANSFER T, MODEL M, topics 1, tables 1, domains 0\n";

    const CliRun plain = runCli({"check", found}, dir);
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_EQ(plain.out, summary);

    const CliRun strict = runCli({"check", "--strict", found}, dir);
    EXPECT_EQ(strict.exitCode, 1);
    EXPECT_EQ(strict.out, withPath(findingLines, found) + summary);
    EXPECT_EQ(strict.err, "");

    for (const std::string& path : {good, bad}) {
        SCOPED_TRACE(path);
        const CliRun asBefore = runCli({"check", path}, dir);
        const CliRun r = runCli({"check", path, "--strict"}, dir);
        EXPECT_EQ(r.exitCode, asBefore.exitCode);
        EXPECT_EQ(r.out, asBefore.out);
        EXPECT_EQ(r.err, asBefore.err);
    }
    EXPECT_EQ(runCli({"check", "--strict", good}, dir).exitCode, 0);
}

// The JSON document: every file in order with what it holds (null for a file
// that does not read), and the diagnostics file by file, the same findings as
// the text form, the reader's messages and the warnings included.
TEST_F(CliCheck, JsonGivesTheFilesAndTheSameFindingsAsText)
{
    const std::string text = demo();
    const std::size_t secondLine = text.find("\r\n") + 2;
    const std::string found = dir.write("found.ili", withFindings);
    const std::string utf8 = dir.write("utf8.ili", text.substr(0, secondLine) + "!! Gew\xC3\xA4sser\r\n$\r\n" +
                                                       text.substr(secondLine));
    const std::string bad = dir.write("bad.ili", "TRANSFER T;\nMODEL M\nTOPIC A =\nEND A.\n");
    const std::string missing = dir.path("fehlt.ili");
    const std::string refused = dir.path("Modell_\xE5\x90\x8D.ili");
    const std::vector<std::string> files = {found, utf8, bad, missing, refused};

    std::vector<std::string> args = {"check", "--json", "--strict"};
    args.insert(args.end(), files.begin(), files.end());
    const CliRun r = runCli(args, dir);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "");
    const nlohmann::ordered_json j = nlohmann::ordered_json::parse(r.out);

    using json = nlohmann::ordered_json;
    const json expectedFiles = {
        {{"file", found}, {"read", true}, {"transfer", "T"}, {"model", "M"}, {"topics", 1}, {"tables", 1}, {"domains", 0}},
        {{"file", utf8}, {"read", true}, {"transfer", "Demo"}, {"model", "Plan"}, {"topics", 1}, {"tables", 2},
         {"domains", 1}},
        {{"file", bad}, {"read", false}, {"transfer", nullptr}, {"model", nullptr}, {"topics", nullptr},
         {"tables", nullptr}, {"domains", nullptr}},
        {{"file", missing}, {"read", false}, {"transfer", nullptr}, {"model", nullptr}, {"topics", nullptr},
         {"tables", nullptr}, {"domains", nullptr}},
        {{"file", refused}, {"read", false}, {"transfer", nullptr}, {"model", nullptr}, {"topics", nullptr},
         {"tables", nullptr}, {"domains", nullptr}},
    };
    EXPECT_EQ(j.at("files"), expectedFiles) << j.at("files").dump(2);

    auto diagnostic = [](const std::string& file, json line, const char* severity, const std::string& message) {
        return json{{"file", file}, {"line", line}, {"severity", severity}, {"message", message}};
    };
    const json expectedDiagnostics = {
        diagnostic(found, 5, "error", "Attribut <n>: TEXT*0, die L\xC3\xA4nge muss mindestens 1 sein"),
        diagnostic(found, 7, "error", "END <Strase> passt nicht zu TABLE <Strasse> (Zeile 4)"),
        diagnostic(utf8, nullptr, "warning",
                   "the file holds UTF-8 multi-byte sequences; INTERLIS 1 files are read as Windows-1252"),
        diagnostic(utf8, 3, "warning", "unzulaessige Zeichen"),
        diagnostic(bad, 4, "error", "parse error"),
        diagnostic(bad, nullptr, "error", "INTERLIS-Datenmodell Datei <" + bad + "> nicht vollst\xC3\xA4ndig gelesen"),
        diagnostic(missing, nullptr, "error",
                   "Kann INTERLIS-Datenmodell Datei <" + missing + "> nicht zum lesen \xC3\xB6" "ffnen"),
        diagnostic(refused, nullptr, "error", "vantrel: the path \"" + refused + "\" cannot be held as Windows-1252 text"),
    };
    EXPECT_EQ(j.at("diagnostics"), expectedDiagnostics) << j.at("diagnostics").dump(2);

    // The text form says the same: each error of a file that read is one of its lines.
    const CliRun asText = runCli({"check", "--strict", found}, dir);
    std::string fromJson;
    for (const json& d : j.at("diagnostics"))
        if (d.at("file") == found)
            fromJson += found + ":" + std::to_string(d.at("line").get<int>()) + ": Fehler: " +
                        d.at("message").get<std::string>() + "\n";
    EXPECT_EQ(asText.out.substr(0, asText.out.rfind(found + ": TRANSFER")), fromJson);
}

// Without --strict the JSON form has the reader's diagnostics only, and the
// exit status is that of the plain check.
TEST_F(CliCheck, JsonWithoutStrictHasNoFindings)
{
    const std::string found = dir.write("found.ili", withFindings);
    const CliRun r = runCli({"check", "--json", found}, dir);
    EXPECT_EQ(r.exitCode, 0);
    const nlohmann::json j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j.at("diagnostics"), nlohmann::json::array());
    ASSERT_EQ(j.at("files").size(), 1u);
    EXPECT_EQ(j.at("files")[0].at("read"), true);
    EXPECT_EQ(j.at("files")[0].at("transfer"), "T");

    const std::string unknownDomain = dir.write(
        "domain.ili", "TRANSFER T;\nDOMAIN D = DATE;\nMODEL M\nTOPIC A =\nTABLE X =\nn : Unbekannt;\nNO IDENT\n"
                      "END X;\nEND A.\nEND M.\nFORMAT FREE;\nCODE BLANK = DEFAULT, UNDEFINED = DEFAULT, "
                      "CONTINUE = DEFAULT; TID = ANY;\nEND.\n");
    const CliRun failed = runCli({"check", "--json", unknownDomain}, dir);
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(nlohmann::json::parse(failed.out).at("diagnostics"),
              nlohmann::json::parse(R"([{"file": ")" + unknownDomain +
                                    R"(", "line": null, "severity": "error", "message": "no wertebereichdef with this key found"}])"));
}

} // namespace
