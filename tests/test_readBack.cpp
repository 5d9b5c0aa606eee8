// The read-back of a generated text: it must read, and read as the
// definition it was written from.
#include "generate/readBack.h"

#include "basics/qvex.h"
#include "interlis/iliDatDef.h"
#include "interlis/interlis.h"

#include "testSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const std::string head = "TRANSFER T;\r\n\tMODEL M\r\n\t\tTOPIC N =\r\n";
const std::string tail =
    "\t\tEND N.\r\n\tEND M.\r\nFORMAT FREE;\r\nCODE\r\n\tBLANK=DEFAULT, UNDEFINED=DEFAULT, CONTINUE=DEFAULT;\r\n"
    "\tTID=ANY;\r\nEND.\r\n";

std::string table(const std::string& name, const std::string& attributes)
{
    return "\t\t\tTABLE " + name + " =\r\n" + attributes + "\t\t\tNO IDENT\r\n\t\t\tEND " + name + ";\r\n";
}

TEST(ReadBack, TheTextMustReadAsTheDefinitionItWasWrittenFrom)
{
    TempDir dir{"readback"};
    const std::string written = head + table("Gebaeude", "\t\t\t\tName : TEXT*6;\r\n") + tail;
    std::unique_ptr<TransferDef> definition(readili(dir.write("written.ili", written), nullptr));
    ASSERT_TRUE(definition);

    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> problems;
    } cases[] = {
        {"the same text", written, {}},
        {"a name the reader refuses, with the generated line quoted without its tabs",
         head + table("Gebaeude", "\t\t\t\tL\xE4nge : TEXT*6;\r\n") + tail,
         {"erzeugter Text nicht lesbar, Zeile 5: parse error: \"L\xE4nge : TEXT*6;\""}},
        {"a type text that ends the table and starts another: it reads, but as two tables",
         head + table("Gebaeude", "\t\t\t\tName : TEXT*6; NO IDENT END Gebaeude; TABLE Evil = X : TEXT*1;\r\n") +
             tail,
         {"erzeugter Text wird anders gelesen: Tabelle <Evil> statt nichts mehr"}},
        {"a model error of the reader, which names no line",
         head + table("Gebaeude", "\t\t\t\tName : Fehlt;\r\n") + tail,
         {"erzeugter Text nicht lesbar, Wertebereich <Fehlt> nicht definiert"}},
        {"a table less", head + tail, {"erzeugter Text nicht lesbar, Zeile 4: parse error: \"END N.\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readBackProblems(dir.write("qvgen.tmp", c.text), *definition), c.problems);
    }
}

}  // namespace
