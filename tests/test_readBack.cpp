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

// Inserts the attributes unchanged, so the caller supplies their tabs and line ends, and can also
// pass text that closes the table early.
std::string table(const std::string& name, const std::string& attributes)
{
    return "\t\t\tTABLE " + name + " =\r\n" + attributes + "\t\t\tNO IDENT\r\n\t\t\tEND " + name + ";\r\n";
}

TEST(ReadBack, TheTextMustReadAsTheDefinitionItWasWrittenFrom)
{
    TempDir dir{"readback"};
    const std::string written = head + table("Gebaeude", "\t\t\t\tName : TEXT*6;\r\n") + tail;
    // The definition is read once from the correct text and serves all cases. The unique_ptr takes
    // over the object that readili returns, and ASSERT_TRUE ends the test before a null could be
    // dereferenced below.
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
        {"an attribute that reads as optional",
         head + table("Gebaeude", "\t\t\t\tName : OPTIONAL TEXT*6;\r\n") + tail,
         {"erzeugter Text wird anders gelesen: Attribut <Name> (OPTIONAL, eigener Typ) statt Attribut <Name> "
          "(eigener Typ)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole list is compared, so an additional problem fails the case too.
        EXPECT_EQ(readBackProblems(dir.write("qvgen.tmp", c.text), *definition), c.problems);
    }
}

// A text that reads as it was written must still pass the strict checks of
// `check --strict`: each finding is one problem, with the line it names.
TEST(ReadBack, WhatACompilerRefusesIsAProblemWithItsLine)
{
    TempDir dir{"readback"};
    const std::string text =
        head + table("Gebaeude", "\t\t\t\tName : TEXT*0;\r\n\t\t\t\tArt : (a, b (c), a);\r\n\t\t\t\tName : TEXT*1;\r\n") + tail;
    // The same text serves as definition and as generated text, so the comparison has nothing to
    // report and the problems come from the strict checks. The reader must accept TEXT*0 and the
    // duplicate names, or the test ends at ASSERT_TRUE.
    std::unique_ptr<TransferDef> definition(readili(dir.write("written.ili", text), nullptr));
    ASSERT_TRUE(definition);
    EXPECT_EQ(readBackProblems(dir.write("qvgen.tmp", text), *definition),
              (std::vector<std::string>{
                  "erzeugter Text unzul\xE4ssig, Zeile 5: Attribut <Name>: TEXT*0, die L\xE4nge muss mindestens 1 sein: "
                  "\"Name : TEXT*0;\"",
                  "erzeugter Text unzul\xE4ssig, Zeile 6: Element <a> der Aufz\xE4hlung von Attribut <Art> schon in Zeile 6 "
                  "definiert: \"Art : (a, b (c), a);\"",
                  "erzeugter Text unzul\xE4ssig, Zeile 7: Attribut <Name> in Tabelle <Gebaeude> schon in Zeile 5 definiert: "
                  "\"Name : TEXT*1;\"",
              }));
}

// Of an attribute of the same name, whether it is optional and the kind of
// its type count: its own type, a domain's (by name) or a relation's (by table).
TEST(ReadBack, EachAttributeKeepsItsOptionalFlagAndTheKindOfItsType)
{
    TempDir dir{"readback"};
    const std::string domains = "\t\tDOMAIN\r\n\t\t\tName = TEXT*6;\r\n\t\t\tKurz = TEXT*2;\r\n";
    // Both texts of a case are built here and differ at most in the type of attribute a, so one
    // problem is the most to expect. The two domains and the tables Ziel and Andere are in each
    // text, so the names used in the cases can be resolved.
    const auto text = [&](const std::string& attribute) {
        return "TRANSFER T;\r\n\tMODEL M\r\n" + domains + "\t\tTOPIC N =\r\n" + table("Ziel", "\t\t\t\tNr : TEXT*6;\r\n") +
               table("Andere", "\t\t\t\tNr : TEXT*6;\r\n") + table("Gebaeude", "\t\t\t\ta : " + attribute + ";\r\n") + tail;
    };
    // "written" goes into the definition and "read" into the generated text, so the message starts
    // with the latter. If the optional flag and the kind both differ, as in the last case, one
    // problem covers both.
    const struct {
        const char* written;
        const char* read;
        std::string problem;   // "" for none
    } cases[] = {
        {"TEXT*6", "TEXT*6", ""},
        {"TEXT*6", "DIM1 0 9", ""},   // the kind is "own type", whichever
        {"OPTIONAL Name", "OPTIONAL Name", ""},
        {"-> Ziel", "-> Ziel", ""},
        {"TEXT*6", "OPTIONAL TEXT*6", "Attribut <a> (OPTIONAL, eigener Typ) statt Attribut <a> (eigener Typ)"},
        {"OPTIONAL TEXT*6", "TEXT*6", "Attribut <a> (eigener Typ) statt Attribut <a> (OPTIONAL, eigener Typ)"},
        {"TEXT*6", "Name", "Attribut <a> (Wertebereich <Name>) statt Attribut <a> (eigener Typ)"},
        {"Name", "Kurz", "Attribut <a> (Wertebereich <Kurz>) statt Attribut <a> (Wertebereich <Name>)"},
        {"TEXT*6", "-> Ziel", "Attribut <a> (Beziehung -> <Ziel>) statt Attribut <a> (eigener Typ)"},
        {"-> Ziel", "OPTIONAL -> Andere",
         "Attribut <a> (OPTIONAL, Beziehung -> <Andere>) statt Attribut <a> (Beziehung -> <Ziel>)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.written) + " read as " + c.read);
        // The definition changes with the case here, so it is read anew in each round and freed at
        // the end of it.
        std::unique_ptr<TransferDef> definition(readili(dir.write("written.ili", text(c.written)), nullptr));
        ASSERT_TRUE(definition);
        // No problem must become an empty list; a list holding just the message prefix would not
        // equal it.
        const std::vector<std::string> expected =
            c.problem.empty() ? std::vector<std::string>{}
                              : std::vector<std::string>{"erzeugter Text wird anders gelesen: " + c.problem};
        EXPECT_EQ(readBackProblems(dir.write("qvgen.tmp", text(c.read)), *definition), expected);
    }
}

}  // namespace
