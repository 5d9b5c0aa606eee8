// What the import counts into each Rose list before it creates anything, and
// which lists it finds longer than Rose counts (32767 items).

#include "import/roseListFill.h"

#include "interlis/iliCore.h"
#include "interlis/iliParser.h"
#include "interlis/interlis.h"

#include "largeTransfer.h"
#include "testSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const std::string dataDir = VANTREL_TEST_DATA;

std::unique_ptr<TransferDef> read(const std::string& name, const std::string& text)
{
    yyerrListener listener;
    IliReadOptions options;
    options.listener = &listener;
    std::unique_ptr<TransferDef> transfer = readili(IliText{name, text}, nullptr, options);
    std::string messages;
    EXPECT_FALSE(listener.getMessages(messages)) << messages;
    return transfer;
}

using Lists = std::vector<std::pair<std::string, std::size_t>>;

Lists pairs(const std::vector<ListFill>& fills)
{
    Lists result;
    for (const ListFill& fill : fills)
        result.emplace_back(fill.list, fill.items);
    return result;
}

// Every list the example fills, with what the import puts into it: the
// model's own lists count what they held before.
TEST(RoseListFill, CountsEveryListTheImportFillsWithWhatItHeld)
{
    const std::unique_ptr<TransferDef> demo = read("demo.ili", slurp(dataDir + "/demo.ili"));
    ListsBefore before;
    before.topPackage = "Logisch";
    before.topDiagram = "\xDC" "bersicht";
    before.topComponentPackage = "Komponenten";
    before.componentDiagram = "Alle";
    before.components = 4;
    before.topPackages = 5;
    before.topDiagramItems = 6;
    before.componentDiagramItems = 7;
    const std::string diagram = "Elemente im Diagramm <Main> des Pakets <";
    EXPECT_EQ(pairs(listsFilled(*demo, "demo", before)),
              (Lists{
                  {"Komponenten des Modells", 5},
                  {"Klassen der Komponente <demo>", 3},
                  {"Elemente im Diagramm <Alle> des Komponentenpakets <Komponenten>", 8},
                  {"Pakete im Paket <Logisch>", 6},
                  {"Elemente im Diagramm <\xDC" "bersicht> des Pakets <Logisch>", 7},
                  {"Pakete im Paket <Demo>", 1},
                  {"Klassen im Paket <Demo>", 1},
                  {diagram + "Demo>", 2},
                  {"Pakete im Paket <Demo.Plan>", 1},
                  {"Klassen im Paket <Demo.Plan>", 0},
                  {diagram + "Demo.Plan>", 1},
                  {"Attribute der Klasse <Demo.Plan.Netz.Punkt>", 2},
                  {"Beziehungsenden der Klasse <Demo.Plan.Netz.Punkt>", 1},
                  {"Attribute der Klasse <Demo.Plan.Netz.Strecke>", 1},
                  {"Beziehungsenden der Klasse <Demo.Plan.Netz.Strecke>", 1},
                  {"Klassen im Paket <Demo.Plan.Netz>", 2},
                  {"Beziehungen im Paket <Demo.Plan.Netz>", 1},
                  {diagram + "Demo.Plan.Netz>", 3},
              }));
}

// A list the import adds one item to is refused when it held the limit
// already, and taken when it held one less.
TEST(RoseListFill, ListsOfTheModelCountWhatTheyHeld)
{
    const std::unique_ptr<TransferDef> demo = read("demo.ili", slurp(dataDir + "/demo.ili"));
    ListsBefore atLimit;
    atLimit.components = roseListLimit - 1;
    atLimit.topPackages = roseListLimit - 1;
    atLimit.topDiagramItems = roseListLimit - 1;
    atLimit.componentDiagramItems = roseListLimit - 1;
    EXPECT_EQ(listsOverLimit(listsFilled(*demo, "demo", atLimit)), "");

    ListsBefore full;
    full.topPackages = roseListLimit;
    full.componentDiagramItems = roseListLimit;
    EXPECT_EQ(listsOverLimit(listsFilled(*demo, "demo", full)),
              "Liste der Elemente im Diagramm <Main> des Komponentenpakets <Component View>: 32768 Eintr\xE4ge, "
              "Rose z\xE4hlt h\xF6" "chstens 32767\n"
              "Liste der Pakete im Paket <Logical View>: 32768 Eintr\xE4ge, Rose z\xE4hlt h\xF6" "chstens 32767");
}

// Generated transfers just over the limit in one kind of list (and in what
// holds the same items) and at it: one line per list over it, none at it.
TEST(RoseListFill, AListOverTheLimitIsNamedAndOneAtItIsNot)
{
    const std::string tail = " Eintr\xE4ge, Rose z\xE4hlt h\xF6" "chstens 32767";
    struct {
        const char* name;
        LargeTransfer over;
        std::vector<std::string> lines;   // list and items, without "Liste der " and the tail
        LargeTransfer at;
        std::string full;     // the list that holds 32767 items then
        std::string atOver;   // what is over the limit then
    } cases[] = {
        {"ClassesOfTheComponent", {.topics = 2, .tables = 16384},
         {"Klassen der Komponente <gross>: 32768"},
         {.domains = 1, .topics = 2, .tables = 16383}, "Klassen der Komponente <gross>", ""},
        {"AttributesOfAClass", {.attributes = 32768},
         {"Attribute der Klasse <Gross.M.T0.A0>: 32768"},
         {.attributes = 32767}, "Attribute der Klasse <Gross.M.T0.A0>", ""},
        {"ClassesOfATopic", {.tables = 32768},
         {"Klassen der Komponente <gross>: 32768", "Klassen im Paket <Gross.M.T0>: 32768",
          "Elemente im Diagramm <Main> des Pakets <Gross.M.T0>: 32768"},
         {.tables = 32767}, "Klassen im Paket <Gross.M.T0>", ""},
        {"DomainsOfTheTransfer", {.domains = 32767},
         {"Klassen der Komponente <gross>: 32768", "Elemente im Diagramm <Main> des Pakets <Gross>: 32768"},
         {.domains = 32766}, "Elemente im Diagramm <Main> des Pakets <Gross>", ""},
        // The relations are shown on the topic's diagram beside the tables.
        {"RelationEndsOfATarget", {.tables = 8, .relations = 4096},
         {"Beziehungsenden der Klasse <Gross.M.T0.Z>: 32768", "Beziehungen im Paket <Gross.M.T0>: 32768",
          "Elemente im Diagramm <Main> des Pakets <Gross.M.T0>: 32777"},
         {.tables = 7, .relations = 4681}, "Beziehungsenden der Klasse <Gross.M.T0.Z>",
         "Liste der Elemente im Diagramm <Main> des Pakets <Gross.M.T0>: 32775 Eintr\xE4ge, Rose z\xE4hlt h\xF6"
         "chstens 32767"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string expected;
        for (const std::string& line : c.lines)
            expected += (expected.empty() ? "" : "\n") + ("Liste der " + line) + tail;
        EXPECT_EQ(listsOverLimit(listsFilled(*read("gross.ili", c.over.text()), "gross", {})), expected);

        const std::vector<ListFill> at = listsFilled(*read("gross.ili", c.at.text()), "gross", {});
        std::size_t largest = 0;
        std::size_t full = 0;
        for (const ListFill& fill : at) {
            largest = std::max(largest, fill.items);
            if (fill.list == c.full)
                full = fill.items;
        }
        EXPECT_EQ(full, roseListLimit);
        if (c.atOver.empty()) {
            EXPECT_EQ(largest, roseListLimit);
        }
        EXPECT_EQ(listsOverLimit(at), c.atOver);
    }
}

}  // namespace
