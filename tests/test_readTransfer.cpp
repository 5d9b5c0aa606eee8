// readTransfer, the import's read: the reader's messages and its own message
// merged into one EXvantrel.

#include "import/readTransfer.h"

#include "basics/qvex.h"
#include "interlis/iliDatDef.h"
#include "interlis/iliParser.h"

#include "testSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {


// TOPIC stands on the third line of this text, and the line number in the expected text of the
// code 5 test below depends on that. Lines added above it shift that number.
const std::string goodText =
    "TRANSFER Gut;\nMODEL M\nTOPIC A =\nTABLE X =\na : DATE;\nNO IDENT\nEND X;\nEND A.\nEND M.\n"
    "FORMAT FREE;\nCODE BLANK = DEFAULT, UNDEFINED = DEFAULT, CONTINUE = DEFAULT;\nTID = ANY;\nEND.\n";

// The listener sits on the yyerr channel from the constructor to the destructor. It is a member,
// so it exists before the constructor body subscribes it and is still alive when the destructor
// body takes it off again.
class ReadTransferTest : public ::testing::Test {
protected:
    ReadTransferTest()
    {
        yyerr::instance().subscribe(&listener);
        // Left over from an earlier read; readTransfer must start afresh.
        listener.notify("Zeile 9: alt\n");
    }
    ~ReadTransferTest() override { yyerr::instance().unsubscribe(&listener); }

    // The EXvantrel of a failed read, as "code: message".
    std::string failure(const std::string& path, DatenDefinitionFactory* factory = nullptr)
    {
        // Only EXvantrel is caught here. Any other exception leaves the helper and fails the
        // calling test, so an error that was not converted cannot pass for a converted one.
        try {
            readTransfer(path, factory, listener);
            ADD_FAILURE() << "read succeeded";
        } catch (const EXvantrel& e) {
            EXPECT_EQ(e.exname, "EXvantrel");
            EXPECT_EQ(e.module, "Import");
            EXPECT_EQ(e.function, "import");
            return std::to_string(e.code) + ": " + e.get_message();
        }
        // Reached only after a read that succeeded, which ADD_FAILURE has already recorded.
        return "";
    }

    TempDir dir{"readtransfer"};
    yyerrListener listener;
};

TEST_F(ReadTransferTest, GoodFileReturnsTheTransfer)
{
    DatenDefinitionFactory factory;
    std::unique_ptr<TransferDef> t(readTransfer(dir.write("gut.ili", goodText), &factory, listener));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->name, "Gut");
    // Zero also shows that the message noted in the constructor was dropped before the read.
    EXPECT_EQ(listener.messageCount, 0);
}

TEST_F(ReadTransferTest, FailedReadsBecomeCode6)
{
    std::string dirPath = dir.path("ordner.ili");
    fs::create_directory(dirPath);
    // The expected text is the code, then the channel's messages, each ending in a newline, then
    // the reader's own message without one. The two undefined names put nothing on the channel, so
    // only the reader's message follows the code. The literal is split after \xF6 because the f of
    // "ffnen" would otherwise be taken as a further hex digit.
    struct {
        const char* name;
        std::string path;
        std::string expected;
    } cases[] = {
        {"SyntaxError", dir.write("bad.ili", "TRANSFER T;\nMODEL M\nmodel\n"),
         "6: Zeile 3: parse error\nINTERLIS-Datenmodell Datei <" + dir.path("bad.ili") + "> nicht vollst\xE4ndig gelesen"},
        {"OpenExplanation", dir.write("open.ili", "TRANSFER T; //offen"),
         "6: Zeile 1: Ende der Datei in Erl\xE4uterung (//...//)\nZeile 1: parse error\n"
         "INTERLIS-Datenmodell Datei <" + dir.path("open.ili") + "> nicht vollst\xE4ndig gelesen"},
        {"Missing", dir.path("fehlt.ili"),
         "6: Kann INTERLIS-Datenmodell Datei <" + dir.path("fehlt.ili") + "> nicht zum lesen \xF6" "ffnen"},
        {"UndefinedDomain", dir.write("undef.ili", "TRANSFER T;\nMODEL M\nTOPIC A = TABLE X = a : Nirgends;\n"),
         "6: Wertebereich <Nirgends> nicht definiert"},
        {"UndefinedTable", dir.write("table.ili", "TRANSFER T;\nMODEL M\nTOPIC A = TABLE X = a : -> Y;\n"),
         "6: keine Tabelle <Y> in Thema <A>"},
        {"Directory", dirPath,
         "6: Zeile 1: Fehler beim Lesen der Datei: Is a directory\nINTERLIS-Datenmodell Datei <" + dirPath +
             "> nicht vollst\xE4ndig gelesen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Noted again for each case, since the constructor's message is there only for the first
        // read.
        listener.notify("Zeile 9: alt\n");
        EXPECT_EQ(failure(c.path), c.expected);
    }
}

TEST_F(ReadTransferTest, OtherErrorsOfTheReaderPassUnchanged)
{
    // The text ends right after the second topic, without END M., so the duplicate has to be
    // raised before the reader can complain about the missing rest.
    std::string path = dir.write("dup.ili", "TRANSFER T;\nMODEL M\nTOPIC Bahn = TABLE X = a : DATE; NO IDENT END X; END Bahn.\n"
                                            "TOPIC Bahn = TABLE Y = a : DATE; NO IDENT END Y; END Bahn.\n");
    try {
        readTransfer(path, nullptr, listener);
        ADD_FAILURE() << "read succeeded";
    } catch (const EXvantrel& e) {
        ADD_FAILURE() << "wrapped: " << e.get_message();
    } catch (const EXassoc& e) {
        EXPECT_EQ(std::string(e.get_message()), "thema with duplicate key'Bahn'");
    }
}

// A factory that reports on the reader's channel while the read goes on, as
// a caller's own derived objects might.
class ReportingFactory : public DatenDefinitionFactory {
public:
    Thema* create_thema() override
    {
        // The channel adds the line the reader has reached. The good text has one topic, so this
        // gives exactly one message.
        yyerror("Hinweis");
        return DatenDefinitionFactory::create_thema();
    }
};

TEST_F(ReadTransferTest, MessagesOfASuccessfulReadBecomeCode5)
{
    ReportingFactory factory;
    // The text ends with the message's newline because a read that succeeded has no message of its
    // own to append.
    EXPECT_EQ(failure(dir.write("gut.ili", goodText), &factory), "5: Zeile 3: Hinweis\n");
}

} // namespace
