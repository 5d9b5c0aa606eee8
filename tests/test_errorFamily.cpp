// Every error type of the product is one family: caught by one handler of
// EXroot or std::exception with its message in what() and get_message(),
// its class name and the place of its throw; and the command-line tool's
// one handler reports each kind with the text the tool has always printed.
#include "app/cli/commandError.h"
#include "basics/qvex.h"
#include "interlis/parserActions.h"
#include "interlis/scanner.h"
#include "layout/boxLayout.h"
#include "layout/graphviz.h"
#include "rose/dispatch.h"
#include "rose/standin/standin.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

struct Raised {
    const char* exname;
    std::function<void()> raise;   // throws on the line `line`
    int line;
    std::string message;
};

TEST(ErrorFamily, EveryTypeIsCaughtOnceWithItsMessageAndPlace)
{
    const Raised cases[] = {
        {"ModelFileError", [] { throw standin::ModelFileError("cannot read m.json: Datei fehlt"); }, __LINE__,
         "cannot read m.json: Datei fehlt"},
        {"LayoutError", [] { throw layout::LayoutError("kein Layout"); }, __LINE__, "kein Layout"},
        {"GraphvizError", [] { throw layout::GraphvizError("dot: syntax error"); }, __LINE__, "dot: syntax error"},
        {"AutomationError", [] { throw AutomationError("Beziehung l\xE4\xDFt sich nicht anlegen"); }, __LINE__,
         "Beziehung l\xE4\xDFt sich nicht anlegen"},
        {"ScannerFailure", [] { throw ScannerFailure("Fehler beim Lesen der Datei: EIO"); }, __LINE__,
         "Fehler beim Lesen der Datei: EIO"},
        {"ParseFailure", [] { throw ParseFailure{}; }, __LINE__, "syntax error"},
    };
    for (const Raised& c : cases) {
        SCOPED_TRACE(c.exname);
        try {
            c.raise();
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
            const EXroot* root = dynamic_cast<const EXroot*>(&e);
            ASSERT_NE(root, nullptr);
            EXPECT_EQ(root->exname, c.exname);
            EXPECT_EQ(root->message, c.message);
            EXPECT_STREQ(root->get_message(), e.what());
            EXPECT_EQ(root->code, 0);
            EXPECT_EQ(root->line, c.line);
            EXPECT_NE(root->file.find("test_errorFamily.cpp"), std::string::npos) << root->file;
            // A copy, as a handler that keeps the error makes it, holds the same.
            const EXroot copy(*root);
            EXPECT_STREQ(copy.what(), c.message.c_str());
            EXPECT_EQ(copy.line, c.line);
        }
    }
}

// The message read through what() is the one the fields hold, also after
// the field was changed.
TEST(ErrorFamily, WhatIsTheMessageField)
{
    EXili e("EXili", 5, "Zeile 3: parse error", "Parser", "readili", 1, "f");
    const std::exception& asStandard = e;
    EXPECT_STREQ(asStandard.what(), "Zeile 3: parse error");
    e.message = "Zeile 4: parse error";
    EXPECT_STREQ(asStandard.what(), "Zeile 4: parse error");
    EXPECT_STREQ(e.get_message(), "Zeile 4: parse error");
}

TEST(CommandStatus, ReportsEachKindAsTheToolDoes)
{
    const struct {
        const char* name;
        std::function<int()> command;
        int status;
        std::string err;
    } cases[] = {
        {"Succeeded", [] { return 0; }, 0, ""},
        {"FailedWithoutError", [] { return 1; }, 1, ""},
        {"ModelFile", []() -> int { throw standin::ModelFileError("cannot read /m/x.json: No such file"); }, 1,
         "vantrel: cannot read /m/x.json: No such file\n"},
        {"RoseRejected", []() -> int { throw AutomationError("Beziehung l\xE4\xDFt sich nicht anlegen"); }, 1,
         "vantrel: Rose rejected a call: Beziehung l\xC3\xA4\xC3\x9Ft sich nicht anlegen\n"},
        {"FileTool", []() -> int { throw EXftools("EXftools", 3, "kein Ordner", "FTctrl", "mkdir", 1, "f"); }, 1,
         "vantrel: kein Ordner\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream err;
        EXPECT_EQ(commandStatus(err, c.command), c.status);
        EXPECT_EQ(err.str(), c.err);
    }
}

TEST(CommandStatus, LeavesErrorsOutsideTheFamilyAlone)
{
    std::ostringstream err;
    EXPECT_THROW(commandStatus(err, []() -> int { throw std::logic_error("kaputt"); }), std::logic_error);
    EXPECT_EQ(err.str(), "");
}

}  // namespace
