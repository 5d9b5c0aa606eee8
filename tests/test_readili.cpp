// The reader entry readili: the two EXili failures with their exact texts and
// fields, the reset between reads, CR LF files, and the corpus of real
// INTERLIS 1 model files.

#include "basics/qvex.h"
#include "interlis/iliDatDef.h"
#include "interlis/iliParser.h"
#include "interlis/interlis.h"

#include "testSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {


// Complete and free of messages, with one topic A and one table X. Several tests below check these
// names and counts, and the Ctrl-Z test appends its bytes directly behind the last line.
const std::string goodText =
    "TRANSFER Gut;\n"
    "MODEL M\n"
    "TOPIC A =\n"
    "TABLE X =\n"
    "a : TEXT*3;\n"
    "IDENT a;\n"
    "END X;\n"
    "END A.\n"
    "END M.\n"
    "FORMAT FREE;\n"
    "CODE BLANK = DEFAULT, UNDEFINED = DEFAULT, CONTINUE = DEFAULT;\n"
    "TID = ANY;\n"
    "END.\n";

std::string fileText(const std::string& path)
{
    // Binary mode keeps the CR bytes that the CR LF test looks for on every platform.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The tests call readili without read options, so the parser's messages reach the listener through
// its subscription to the yyerr channel. The listener collects across reads, which is why the
// helpers reset it before each one.
class ReadiliTest : public ::testing::Test {
protected:
    ReadiliTest() { yyerr::instance().subscribe(&listener); }
    ~ReadiliTest() override { yyerr::instance().unsubscribe(&listener); }

    // Reads a file that must fail with EXili 5; returns the channel's messages.
    std::string incomplete(const std::string& path)
    {
        // Without this the returned text would also hold the messages of earlier reads in the same
        // test.
        listener.reset();
        try {
            readili(path, nullptr);
            ADD_FAILURE() << "read succeeded";
        } catch (const EXili& e) {
            EXPECT_EQ(e.exname, "EXili");
            EXPECT_EQ(e.code, 5);
            EXPECT_EQ(std::string(e.get_message()),
                      "INTERLIS-Datenmodell Datei <" + path + "> nicht vollst\xE4ndig gelesen");
            EXPECT_EQ(e.module, "");
            EXPECT_EQ(e.function, "readili");
            EXPECT_EQ(e.file, "parse");
            // This is the exception's own line field, the same for every incomplete file. The
            // position in the model file appears only in the channel's messages, which are
            // returned for the caller to compare.
            EXPECT_EQ(e.line, 730);
        }
        // The exception says only that the file was not read completely, so the reason must have
        // come over the channel.
        EXPECT_GE(listener.messageCount, 1);
        return listener.messages;
    }

    // Returns null when the read throws, after recording the error together with the channel's
    // messages. Callers therefore assert the pointer before they use it.
    std::unique_ptr<TransferDef> good(const std::string& path, DatenDefinitionFactory* factory = nullptr)
    {
        listener.reset();
        std::unique_ptr<TransferDef> t;
        try {
            t = readili(path, factory);
        } catch (const EXroot& e) {
            ADD_FAILURE() << e.get_message() << "\n" << listener.messages;
        }
        // A good read must be silent too: a message fails the test even when a transfer comes
        // back.
        EXPECT_EQ(listener.messages, "");
        return t;
    }

    TempDir dir{"readili"};
    yyerrListener listener;
};

// ---- files that cannot be opened --------------------------------------------------------

TEST_F(ReadiliTest, UnopenableFileRaisesCode4WithThePathAsPassed)
{
    std::string regular = dir.write("regular.ili", goodText);
    // The paths fail for different reasons, such as a missing folder or a regular file used as a
    // folder. The one with ".." must come back in the message as written, not normalised.
    const std::string paths[] = {
        "/nonexistent-vantrel-dir/model.ili",
        "relative/../does-not-exist.ili",
        dir.path("Gew\xE4sser \xF6" "ffentlich.ili"),
        regular + "/below-a-regular-file.ili",
        "",
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        listener.reset();
        try {
            readili(path, nullptr);
            ADD_FAILURE() << "read succeeded";
        } catch (const EXili& e) {
            EXPECT_EQ(e.exname, "EXili");
            EXPECT_EQ(e.code, 4);
            EXPECT_EQ(std::string(e.get_message()),
                      "Kann INTERLIS-Datenmodell Datei <" + path + "> nicht zum lesen \xF6" "ffnen");
            EXPECT_EQ(e.module, "");
            EXPECT_EQ(e.function, "readili");
            EXPECT_EQ(e.file, "parse");
            // Differs from the 730 of an incomplete read, so the two failures can be told apart by
            // this field as well as by the code.
            EXPECT_EQ(e.line, 719);
        }
        // A file that does not open is reported by the exception alone; the channel stays empty.
        EXPECT_EQ(listener.messages, "");
    }
}

TEST_F(ReadiliTest, Windows1252PathNamesTheFileOnDisk)
{
    // On disk the name is UTF-8; the core passes it in Windows-1252 and gets
    // it back unchanged in the message.
    dir.write("Gew\xC3\xA4sser.ili", goodText);
    // The byte E4 is the Windows-1252 form of the character stored on disk as C3 A4, so the file
    // is found only if the path is converted before opening.
    auto t = good(dir.path("Gew\xE4sser.ili"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->name, "Gut");

    // The failing read checks the other direction: incomplete compares the message with the path
    // as passed, still in Windows-1252. The literals are split because the c of "che" would extend
    // the hex escape.
    dir.write("B\xC3\xA4" "che.ili", "TRANSFER T;\nMODEL M\nmodel\n");
    EXPECT_EQ(incomplete(dir.path("B\xE4" "che.ili")), "Zeile 3: parse error\n");
}

// ---- files that do not read completely ----------------------------------------------------

TEST_F(ReadiliTest, SyntaxErrorGivesOneMessageAndCode5)
{
    std::string path = dir.write("bad.ili", "TRANSFER T;\nMODEL M\nTOPIC A =\nEND A.\n");
    EXPECT_EQ(incomplete(path), "Zeile 4: parse error\n");
    EXPECT_EQ(listener.messageCount, 1);
}

TEST_F(ReadiliTest, CrLfFileCountsLinesOnce)
{
    // tests/data/crlf_error.ili: CR LF line ends, the topic without items on line 4.
    std::string path = std::string(VANTREL_TEST_DATA) + "/crlf_error.ili";
    // Guards the test data: if a checkout turned the line ends into plain LF, the test would still
    // pass but no longer test anything. Counting CR and LF separately would give a line beyond 4.
    ASSERT_NE(fileText(path).find("\r\n"), std::string::npos) << "crlf_error.ili must have CR LF line ends";
    EXPECT_EQ(incomplete(path), "Zeile 4: parse error\n");
}

TEST_F(ReadiliTest, ExplanationOpenAtTheEndGivesTwoMessages)
{
    std::string path = dir.write("open.ili", "TRANSFER T;\nDOMAIN\nD = TEXT*3 //offen\n");
    EXPECT_EQ(incomplete(path), "Zeile 4: Ende der Datei in Erl\xE4uterung (//...//)\nZeile 4: parse error\n");
    EXPECT_EQ(listener.messageCount, 2);
}

TEST_F(ReadiliTest, DirectoryFailsToReadAtLine1)
{
    // A directory can be opened but not read, so this is the incomplete read with code 5 and not
    // the open failure with code 4.
    std::string path = dir.path("ordner.ili");
    fs::create_directory(path);
    EXPECT_EQ(incomplete(path), std::string("Zeile 1: Fehler beim Lesen der Datei: ") + std::strerror(EISDIR) + "\n");
    EXPECT_EQ(listener.messageCount, 1);
}

TEST_F(ReadiliTest, EmptyOrCommentOnlyFileIsAParseErrorAtItsLastLine)
{
    EXPECT_EQ(incomplete(dir.write("empty.ili", "")), "Zeile 1: parse error\n");
    EXPECT_EQ(incomplete(dir.write("comment.ili", "!! nur ein Kommentar")), "Zeile 1: parse error\n");
    EXPECT_EQ(incomplete(dir.write("comments.ili", "!! eins\r\n!! zwei\r\n")), "Zeile 3: parse error\n");
}

TEST_F(ReadiliTest, CtrlZEndsTheFile)
{
    // The bytes behind Ctrl-Z would break the parse if they were read, and good accepts neither an
    // exception nor a message.
    auto t = good(dir.write("ctrlz.ili", goodText + "\x1A" + "TRANSFER Rest; kein INTERLIS \xFF"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->name, "Gut");
}

// ---- model errors ------------------------------------------------------------------------

TEST_F(ReadiliTest, ModelErrorPassesUnchanged)
{
    // Apart from the second topic Bahn the text is complete, so the duplicate name is the only
    // thing that can fail.
    std::string path = dir.write("dup.ili",
                                 "TRANSFER T;\nMODEL M\n"
                                 "TOPIC Bahn = TABLE X = a : DATE; NO IDENT END X; END Bahn.\n"
                                 "TOPIC Bahn = TABLE Y = a : DATE; NO IDENT END Y; END Bahn.\n"
                                 "END M.\nFORMAT FREE;\n"
                                 "CODE BLANK = DEFAULT, UNDEFINED = DEFAULT, CONTINUE = DEFAULT; TID = ANY; END.\n");
    listener.reset();
    try {
        readili(path, nullptr);
        ADD_FAILURE() << "read succeeded";
    } catch (const EXassoc& e) {
        EXPECT_EQ(e.exname, "EXassoc");
        EXPECT_EQ(e.code, 1);
        EXPECT_EQ(std::string(e.get_message()), "thema with duplicate key'Bahn'");
        EXPECT_EQ(e.module, "DatenModell");
        EXPECT_EQ(e.function, "add_thema");
    }
    // Errors in the model travel in the exception only, so nothing may appear on the channel.
    EXPECT_EQ(listener.messages, "");
}

// ---- every read starts afresh -------------------------------------------------------------

TEST_F(ReadiliTest, ReadAfterAFailedReadStartsAtLine1)
{
    // Opens 5000 nested enumerations on one line and closes none, which drives the parser's stack
    // as deep as the input goes.
    std::string deep = "TRANSFER T; DOMAIN D = ";
    for (int i = 0; i < 5000; ++i)
        deep += "(e";
    // Each input breaks off in a different state: within a table, after a model error, inside
    // DERIVATIVES, inside an explanation, deep in the stack or on a read error. Many of them
    // define the name Alt, so leftovers would be visible in the next tree.
    struct {
        const char* name;
        std::string path;
    } failures[] = {
        {"SyntaxErrorInTheMiddle",
         dir.write("mid.ili", "TRANSFER Alt;\nDOMAIN Alt = DATE;\nMODEL Alt\nTOPIC Alt =\nTABLE Alt =\n"
                              "a : Alt;\nNO IDENT\nEND Alt\nEND Alt.\nTOPIC Rest = TABLE R = r : DATE; NO IDENT END R;\n"
                              "END Rest.\nEND Alt.\n")},
        {"ModelErrorInTheMiddle",
         dir.write("model.ili", "TRANSFER Alt;\nMODEL Alt\nTOPIC Alt = TABLE Alt = a : DATE; NO IDENT END Alt; END Alt.\n"
                                "TOPIC Neu = TABLE N = n : -> Alt; NO IDENT END N; END Neu.\n"
                                "TOPIC Rest = TABLE R = r : DATE; NO IDENT END R; END Rest.\n")},
        {"InsideDerivatives",
         dir.write("deriv.ili", "TRANSFER Alt;\nMODEL Alt\nTOPIC Alt = TABLE Alt = a : DATE; NO IDENT END Alt; END Alt.\n"
                                "END Alt.\nDERIVATIVES Abl\nDOMAIN Z = DATE;\n"
                                "TOPIC B = TABLE Y = y : Z; NO IDENT END Y; END B.\n"
                                "TOPIC B = TABLE Y = y : Z;\n")},
        {"SyntaxErrorInsideDerivatives",
         dir.write("deriv2.ili", "TRANSFER Alt;\nMODEL Alt\nTOPIC Alt = TABLE Alt = a : DATE; NO IDENT END Alt; END Alt.\n"
                                 "END Alt.\nDERIVATIVES Abl\nDOMAIN Z = DATE;\n"
                                 "TOPIC B = TABLE Y = y : Z; s : SURFACE WITH (STRAIGHTS) VERTEX COORD2 0 0 1 1 "
                                 "LINEATTR = l : Z; IDENT l;\n")},
        {"InsideAnExplanation", dir.write("expl.ili", "TRANSFER Alt;\nDOMAIN Alt = DATE //offen\n")},
        {"StackOverflow", dir.write("deep.ili", deep)},
        {"Directory", [&] {
             // The directory has to exist before the loop reads it, so the lambda creates it while
             // the table is being filled and yields its path.
             std::string p = dir.path("dir.ili");
             fs::create_directory(p);
             return p;
         }()},
    };
    // The very first word is wrong, so any line count left from an earlier read shows up as a
    // number other than 1.
    std::string errorAtLine1 = dir.write("line1.ili", "X\n\n\n");
    std::string good1 = dir.write("good.ili", goodText);
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        listener.reset();
        // The kind of exception does not matter here, only that the read fails and leaves its
        // state behind.
        try {
            readili(f.path, nullptr);
            ADD_FAILURE() << "read succeeded";
        } catch (const EXroot&) {
        }
        EXPECT_EQ(incomplete(errorAtLine1), "Zeile 1: parse error\n");

        try {
            readili(f.path, nullptr);
        } catch (const EXroot&) {
        }
        auto t = good(good1);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->name, "Gut");
        // Several of the failing inputs define a domain at transfer level; the good text has none,
        // so a map here could only come from an earlier read.
        EXPECT_FALSE(t->has_wertebereichdefmap());
        DatenModell* m = t->get_datenmodell();
        EXPECT_EQ(m->name, "M");
        ASSERT_EQ(m->themen.size(), 1u);
        EXPECT_EQ(m->themen.begin()->first, "A");
        EXPECT_EQ(m->get_thema("A")->tabellen.size(), 1u);
    }
}

TEST_F(ReadiliTest, SuccessfulReadsReturnIndependentTransfers)
{
    std::string path = dir.write("good.ili", goodText);
    auto first = good(path);
    auto second = good(path);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_NE(first->get_datenmodell(), second->get_datenmodell());
    // Destroys the first tree while the second is still in use. The checks that follow would reach
    // freed objects if the two shared any, and the back pointer must lead to the second transfer.
    first.reset();
    EXPECT_EQ(second->get_datenmodell()->get_thema("A")->tabellen[0]->name, "X");
    EXPECT_EQ(second->get_datenmodell()->transferdef, second.get());
}

// ---- the corpus ----------------------------------------------------------------------------

TEST_F(ReadiliTest, CorpusFilesRead)
{
    const fs::path folder = fs::path(VANTREL_CORPUS) / "ili1";
    // An absent corpus skips the test, whereas a folder that exists without any .ili file fails it
    // below.
    if (!fs::is_directory(folder))
        GTEST_SKIP() << "corpus folder " << folder << " is absent";
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().extension() == ".ili")
            files.push_back(entry.path());
    // The directory iterator gives no fixed order, so sorting keeps the order of the reads the
    // same from run to run.
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << "no .ili file in " << folder;

    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        // One listener serves the whole loop, so messages of one file would otherwise be blamed on
        // the next.
        listener.reset();
        std::string error;
        std::unique_ptr<TransferDef> t;
        try {
            t = readili(file.string(), nullptr);
        } catch (const EXroot& e) {
            error = e.get_message();
        }
        EXPECT_EQ(listener.messages, "");
        // The one corpus file that must fail, since it refers to a table its topic does not have.
        // There is no tree to look at, so the loop goes on to the next file.
        if (file.filename() == "references_DetectRecursiveRefAttr.ili") {
            EXPECT_EQ(error, "keine Tabelle <Table> in Thema <Topic>");
            continue;
        }
        EXPECT_EQ(error, "");
        // The failed comparison above has already recorded the error; skipping avoids using a null
        // transfer and lets the remaining files be read.
        if (!t)
            continue;
        EXPECT_TRUE(t->has_datenmodell());
        EXPECT_TRUE(t->has_format());
        EXPECT_TRUE(t->has_kodierung());
        EXPECT_FALSE(t->get_datenmodell()->themen.empty());
    }
}

} // namespace
