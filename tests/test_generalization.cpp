// Inheritance and interface realization: read from Rose's model files (the
// superclasses and realized_interfaces of a class, their InheritView and
// RealizeView), answered through the Rose handles, kept byte for byte on a
// save, shown in the JSON model file and through it back into a Rose file,
// and drawn by `vantrel diagram` as UML draws them.
#include "rose/roseHandles.h"
#include "rose/roseIds.h"
#include "rose/modelfile/modelFile.h"
#include "rose/standin/standin.h"
#include "petalFixture.h"
#include "testSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The package Tiere: Hund inherits from Tier and realizes the interface
// Bellend; Wachhund inherits from Hund, from Waechter of the package Dienste
// (stereotype "extends") and from a class the model does not hold. The
// diagram shows the five classes, the views of Hund's inheritance and
// realization and of Wachhund's inheritance from Waechter, but none of
// Wachhund's inheritance from Hund.
std::string fixture()
{
    return petalText({petalHeader(), designStart(), {
        "\t    (object Class_Category \"Tiere\"",
        "\t\tquid       \t\"3C0000000003\"",
        "\t\tlogical_models \t(list unit_reference_list",
        "\t\t    (object Class \"Tier\"",
        "\t\t\tquid       \t\"3C0000000010\")",
        "\t\t    (object Class \"Hund\"",
        "\t\t\tquid       \t\"3C0000000011\"",
        "\t\t\tsuperclasses \t(list inheritance_relationship_list",
        "\t\t\t    (object Inheritance_Relationship",
        "\t\t\t\tquid       \t\"3C0000000021\"",
        "\t\t\t\tsupplier   \t\"Logical View::Tiere::Tier\"",
        "\t\t\t\tquidu      \t\"3C0000000010\"))",
        "\t\t\trealized_interfaces \t(list realize_rel_list",
        "\t\t\t    (object Realize_Relationship",
        "\t\t\t\tquid       \t\"3C0000000022\"",
        "\t\t\t\tsupplier   \t\"Logical View::Tiere::Bellend\"",
        "\t\t\t\tquidu      \t\"3C0000000012\")))",
        "\t\t    (object Class \"Bellend\"",
        "\t\t\tquid       \t\"3C0000000012\"",
        "\t\t\tstereotype \t\"Interface\")",
        "\t\t    (object Class \"Wachhund\"",
        "\t\t\tquid       \t\"3C0000000013\"",
        "\t\t\tsuperclasses \t(list inheritance_relationship_list",
        "\t\t\t    (object Inheritance_Relationship",
        "\t\t\t\tquid       \t\"3C0000000023\"",
        "\t\t\t\tsupplier   \t\"Logical View::Tiere::Hund\"",
        "\t\t\t\tquidu      \t\"3C0000000011\")",
        "\t\t\t    (object Inheritance_Relationship",
        "\t\t\t\tquid       \t\"3C0000000024\"",
        "\t\t\t\tstereotype \t\"extends\"",
        "\t\t\t\tsupplier   \t\"Logical View::Dienste::Waechter\"",
        "\t\t\t\tquidu      \t\"3C0000000014\")",
        "\t\t\t    (object Inheritance_Relationship",
        "\t\t\t\tquid       \t\"3C0000000025\"",
        "\t\t\t\tsupplier   \t\"Logical View::Verloren\"",
        "\t\t\t\tquidu      \t\"3C00000000FF\")))))",
        "\t    (object Class_Category \"Dienste\"",
        "\t\tquid       \t\"3C0000000004\"",
        "\t\tlogical_models \t(list unit_reference_list",
        "\t\t    (object Class \"Waechter\"",
        "\t\t\tquid       \t\"3C0000000014\"))))",
        "\tlogical_presentations \t(list unit_reference_list",
        "\t    (object ClassDiagram \"Main\"",
        "\t\tquid       \t\"3C0000000030\"",
        "\t\ttitle      \t\"Main\"",
        "\t\titems      \t(list diagram_item_list",
        "\t\t    (object ClassView \"Class\" \"Logical View::Tiere::Tier\" @1",
        "\t\t\tlocation   \t(300, 100)",
        "\t\t\tquidu      \t\"3C0000000010\"",
        "\t\t\twidth      \t200",
        "\t\t\theight     \t100)",
        "\t\t    (object ClassView \"Class\" \"Logical View::Tiere::Hund\" @2",
        "\t\t\tlocation   \t(300, 400)",
        "\t\t\tquidu      \t\"3C0000000011\"",
        "\t\t\twidth      \t200",
        "\t\t\theight     \t100)",
        "\t\t    (object InheritView \"\" @3",
        "\t\t\tstereotype \tTRUE",
        "\t\t\tquidu      \t\"3C0000000021\"",
        "\t\t\tclient     \t@2",
        "\t\t\tsupplier   \t@1",
        "\t\t\tline_style \t0)",
        "\t\t    (object ClassView \"Class\" \"Logical View::Tiere::Bellend\" @4",
        "\t\t\tlocation   \t(700, 100)",
        "\t\t\tquidu      \t\"3C0000000012\"",
        "\t\t\twidth      \t200",
        "\t\t\theight     \t100)",
        "\t\t    (object RealizeView \"\" @5",
        "\t\t\tstereotype \tTRUE",
        "\t\t\tquidu      \t\"3C0000000022\"",
        "\t\t\tclient     \t@2",
        "\t\t\tsupplier   \t@4",
        "\t\t\tline_style \t0)",
        "\t\t    (object ClassView \"Class\" \"Logical View::Tiere::Wachhund\" @6",
        "\t\t\tlocation   \t(300, 700)",
        "\t\t\tquidu      \t\"3C0000000013\"",
        "\t\t\twidth      \t200",
        "\t\t\theight     \t100)",
        "\t\t    (object ClassView \"Class\" \"Logical View::Dienste::Waechter\" @7",
        "\t\t\tlocation   \t(700, 400)",
        "\t\t\tquidu      \t\"3C0000000014\"",
        "\t\t\twidth      \t200",
        "\t\t\theight     \t100)",
        "\t\t    (object InheritView \"\" @8",
        "\t\t\tstereotype \tTRUE",
        "\t\t\tquidu      \t\"3C0000000024\"",
        "\t\t\tclient     \t@6",
        "\t\t\tsupplier   \t@7",
        "\t\t\tline_style \t0)))))",
        "    root_subsystem \t(object SubSystem \"Component View\"",
        "\tquid       \t\"3C0000000040\"",
        "\tphysical_models \t(list unit_reference_list)",
        "\tphysical_presentations \t(list unit_reference_list)))",
    }});
}

// The classes of the fixture by name.
std::map<std::string, RoseClass> classesOf(const standin::Rose& rose)
{
    std::map<std::string, RoseClass> found;
    const RoseModel model = RoseApplication(RoseHandle::borrowed(rose.application())).activeModel();
    const RoseList<RoseClassDiagram> diagrams = model.topPackage().classDiagramList();
    const RoseList<RoseDiagramItem> items = diagrams.itemAt(1).diagramItems();
    for (int16_t i = 1; i <= items.itemCount(); ++i) {
        const RoseElement e = items.itemAt(i).itemElement();
        if (e.identifyClass() == roseid::elementClass::rclass)
            found.emplace(e.elementName(), RoseClass(e));
    }
    return found;
}

// "supplier name [stereotype]" of each generalization in the list.
std::vector<std::string> generalizations(const RoseList<RoseGeneralization>& list, const RoseClass& context,
                                         const char* kind)
{
    std::vector<std::string> out;
    for (int16_t i = 1; i <= list.itemCount(); ++i) {
        const RoseGeneralization g = list.itemAt(i);
        EXPECT_EQ(g.identifyClass(), kind);
        EXPECT_TRUE(g.contextClass() == context);
        out.push_back(g.supplierClass().elementName() + (g.stereotype().empty() ? "" : " " + g.stereotype()));
    }
    return out;
}

// What identifyClass answers for each item of the fixture's diagram, in order.
std::vector<std::string> itemKinds(const standin::Rose& rose)
{
    const RoseModel model = RoseApplication(RoseHandle::borrowed(rose.application())).activeModel();
    const RoseList<RoseDiagramItem> items = model.topPackage().classDiagramList().itemAt(1).diagramItems();
    std::vector<std::string> kinds;
    for (int16_t i = 1; i <= items.itemCount(); ++i)
        kinds.push_back(items.itemAt(i).itemElement().identifyClass());
    return kinds;
}

// A box of a picture: its Graphviz node name and the top of its first text.
struct SvgBox {
    std::string node;
    double top = 0;
};

// The boxes of an SVG by the bold name they show.
std::map<std::string, SvgBox> svgBoxes(const std::string& svg)
{
    std::map<std::string, SvgBox> boxes;
    static const std::regex node("<g id=\"node[0-9]+\" class=\"node\">\\n<title>(n[0-9]+)</title>([^]*?)</g>");
    static const std::regex bold("y=\"(-?[0-9.]+)\"[^>]*font-weight=\"bold\"[^>]*>([^<]*)<");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), node); it != std::sregex_iterator(); ++it) {
        const std::string body = (*it)[2];
        std::smatch name;
        if (std::regex_search(body, name, bold))
            boxes[name[2]] = {(*it)[1], std::stod(name[1])};
    }
    return boxes;
}

// An edge of an SVG: dashed or not, and whether its arrowheads are hollow.
struct SvgEdge {
    bool dashed = false;
    bool hollow = false;
};

// The edges by "tail->head" (Graphviz node names).
std::map<std::string, SvgEdge> svgEdges(const std::string& svg)
{
    std::map<std::string, SvgEdge> edges;
    static const std::regex edge("<g id=\"edge[0-9]+\" class=\"edge\">\\n<title>(n[0-9]+)&#45;&gt;(n[0-9]+)</title>([^]*?)</g>");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), edge); it != std::sregex_iterator(); ++it) {
        const std::string body = (*it)[3];
        SvgEdge e;
        e.dashed = body.find("stroke-dasharray") != std::string::npos;
        e.hollow = body.find("<polygon fill=\"none\"") != std::string::npos &&
                   body.find("<polygon fill=\"black\"") == std::string::npos;
        edges[std::string((*it)[1]) + "->" + std::string((*it)[2])] = e;
    }
    return edges;
}

// Draws the model file's diagrams; the picture at the path below the output folder.
std::string drawnPicture(const TempDir& dir, const std::string& model, const std::string& picture,
                        const std::vector<std::string>& options = {})
{
    std::vector<std::string> args = {"diagram", "--model", model, "--out", "pictures"};
    args.insert(args.end(), options.begin(), options.end());
    const CliRun r = runCliIn(dir, args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return slurp(dir.path(picture));
}

// The picture of the top package's Main.
std::string drawnMain(const TempDir& dir, const std::string& model, const std::vector<std::string>& options = {})
{
    return drawnPicture(dir, model, "pictures/Main.svg", options);
}

// Each generalization of the picture: its general box's name, an arrow, the
// specific box's name; "- -" for a realization. Checks that the triangle is
// hollow, at the general box, and that the general box stands higher.
std::vector<std::string> drawnGeneralizations(const std::string& svg)
{
    const std::map<std::string, SvgBox> boxes = svgBoxes(svg);
    const std::map<std::string, SvgEdge> edges = svgEdges(svg);
    std::vector<std::string> out;
    for (const auto& [general, g] : boxes) {
        for (const auto& [specific, s] : boxes) {
            const auto it = edges.find(g.node + "->" + s.node);
            if (it == edges.end() || !it->second.hollow)
                continue;
            EXPECT_LT(g.top, s.top) << general << " is not above " << specific;
            out.push_back(general + (it->second.dashed ? " <- - " : " <-- ") + specific);
        }
    }
    return out;
}

TEST(Generalization, ARoseFileGivesEachClassItsSuperclassesAndInterfacesAcrossPackages)
{
    TempDir dir{"generalization"};
    const std::string path = dir.write("tiere.mdl", fixture());
    auto rose = standin::loadModel(path);
    std::map<std::string, RoseClass> classes = classesOf(*rose);
    ASSERT_EQ(classes.size(), 5u);
    using Names = std::vector<std::string>;
    const char* inherit = roseid::elementClass::inheritance;
    const char* realize = roseid::elementClass::realization;
    EXPECT_EQ(generalizations(classes["Hund"].inheritRelations(), classes["Hund"], inherit), Names{"Tier"});
    EXPECT_EQ(generalizations(classes["Hund"].realizeRelations(), classes["Hund"], realize), Names{"Bellend"});
    // The third names a class the model does not hold: kept as written, left out.
    EXPECT_EQ(generalizations(classes["Wachhund"].inheritRelations(), classes["Wachhund"], inherit),
              (Names{"Hund", "Waechter extends"}));
    EXPECT_EQ(classes["Wachhund"].realizeRelations().itemCount(), 0);
    EXPECT_EQ(classes["Tier"].inheritRelations().itemCount(), 0);
    EXPECT_EQ(standin::quidOf(classes["Hund"].inheritRelations().itemAt(1).dispatch()), "3C0000000021");

    // The views of the generalizations are items of the diagram, in the file's order.
    const std::string c = roseid::elementClass::rclass;
    EXPECT_EQ(itemKinds(*rose), (Names{c, c, inherit, c, realize, c, c, inherit}));

    // Saved without a change, the file keeps its bytes.
    standin::saveModel(*rose, dir.path("again.mdl"));
    EXPECT_EQ(slurp(dir.path("again.mdl")), fixture());
}

// An inheritance whose quid another element holds is kept as written and
// left out, as one that names no class of the model: the file still loads.
TEST(Generalization, OneWithTheQuidOfAnotherElementIsKeptAsWritten)
{
    TempDir dir{"generalization"};
    std::string file = fixture();
    const std::string own = "\"3C0000000023\"";
    file.replace(file.find(own), own.size(), "\"3C0000000010\"");
    const std::string path = dir.write("tiere.mdl", file);
    auto rose = standin::loadModel(path);
    std::map<std::string, RoseClass> classes = classesOf(*rose);
    EXPECT_EQ(generalizations(classes["Wachhund"].inheritRelations(), classes["Wachhund"],
                              roseid::elementClass::inheritance),
              std::vector<std::string>{"Waechter extends"});
    standin::saveModel(*rose, dir.path("again.mdl"));
    EXPECT_EQ(slurp(dir.path("again.mdl")), file);
}

TEST(Generalization, TheJsonModelFileShowsThemAndBringsThemBackIntoARoseFile)
{
    TempDir dir{"generalization"};
    dir.write("tiere.mdl", fixture());
    CliRun r = runCliIn(dir, {"convert", "tiere.mdl", "tiere.json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The one that names no class of the model is all that is left out of them.
    EXPECT_NE(r.err.find("vantrel:   1 object Inheritance_Relationship\n"), std::string::npos) << r.err;
    for (const char* kept : {"superclasses", "realized_interfaces", "InheritView", "RealizeView", "Realize_Relationship"})
        EXPECT_EQ(r.err.find(kept), std::string::npos) << kept << " in " << r.err;
    const std::string json = slurp(dir.path("tiere.json"));
    for (const char* line : {
             "\"superclasses\": [\n              {\"quid\": \"3C0000000021\", \"class\": \"3C0000000010\"}\n",
             "\"realizedInterfaces\": [\n              {\"quid\": \"3C0000000022\", \"class\": \"3C0000000012\"}\n",
             "{\"quid\": \"3C0000000024\", \"stereotype\": \"extends\", \"class\": \"3C0000000014\"}",
             "{\"element\": \"3C0000000021\"},\n",
             "{\"element\": \"3C0000000024\"}\n",
         })
        EXPECT_NE(json.find(line), std::string::npos) << line << " not in\n" << json;

    // JSON to JSON keeps every byte; JSON to a new Rose file gives the same model.
    ASSERT_EQ(runCliIn(dir, {"convert", "tiere.json", "again.json"}).exitCode, 0);
    EXPECT_EQ(slurp(dir.path("again.json")), json);
    ASSERT_EQ(runCliIn(dir, {"convert", "tiere.json", "new.mdl"}).exitCode, 0);
    auto read = standin::loadModel(dir.path("tiere.mdl"));
    auto written = standin::loadModel(dir.path("new.mdl"));
    std::string difference;
    EXPECT_TRUE(standin::sameModel(*read, *written, &difference)) << difference;
    const std::string c = roseid::elementClass::rclass;
    const std::string inherit = roseid::elementClass::inheritance;
    const std::string realize = roseid::elementClass::realization;
    EXPECT_EQ(itemKinds(*written), (std::vector<std::string>{c, c, inherit, c, realize, c, c, inherit}));
    const std::string mdl = slurp(dir.path("new.mdl"));
    EXPECT_NE(mdl.find("\t\t\tsuperclasses \t(list inheritance_relationship_list\r\n"
                       "\t\t\t    (object Inheritance_Relationship\r\n"
                       "\t\t\t\tquid       \t\"3C0000000021\"\r\n"
                       "\t\t\t\tsupplier   \t\"Logical View::Tiere::Tier\"\r\n"
                       "\t\t\t\tquidu      \t\"3C0000000010\"))\r\n"
                       "\t\t\trealized_interfaces \t(list realize_rel_list\r\n"),
              std::string::npos)
        << mdl;

    // That Rose file through JSON into a Rose file again: the same bytes.
    ASSERT_EQ(runCliIn(dir, {"convert", "new.mdl", "new.json"}).exitCode, 0);
    ASSERT_EQ(runCliIn(dir, {"convert", "new.json", "newer.mdl"}).exitCode, 0);
    EXPECT_EQ(slurp(dir.path("newer.mdl")), mdl);
}

// A JSON model file written by hand names the general classes by path; the
// Rose file made from it holds them as Rose writes them and reads back as
// the same model.
TEST(Generalization, AJsonModelFileNamesThemByPathAndARoseFileMadeFromItReadsBackTheSame)
{
    TempDir dir{"generalization"};
    fs::copy_file(std::string(VANTREL_TEST_DATA) + "/modelFile-generalizations.json", dir.path("formen.json"));
    ASSERT_EQ(runCliIn(dir, {"convert", "formen.json", "formen.mdl"}).exitCode, 0);
    auto json = standin::loadModel(dir.path("formen.json"));
    auto petal = standin::loadModel(dir.path("formen.mdl"));
    std::string difference;
    EXPECT_TRUE(standin::sameModel(*json, *petal, &difference)) << difference;
    const std::string mdl = slurp(dir.path("formen.mdl"));
    for (const char* part : {
             // the name of an inheritance is its label; the general class of another package
             "\t\t\t    (object Inheritance_Relationship\r\n"
             "\t\t\t\tquid       \t\"3E5A00000007\"\r\n"
             "\t\t\t\tlabel      \t\"gez\xE4hlt\"\r\n"
             "\t\t\t\tsupplier   \t\"Logical View::Mengen::Z\xE4hlbar\"\r\n",
             // a realization's view between the views of its two classes
             "\t\t\t    (object RealizeView \"\" @6\r\n"
             "\t\t\t\tstereotype \tTRUE\r\n"
             "\t\t\t\tline_color \t3342489\r\n"
             "\t\t\t\tquidu      \t\"3E5A0000B002\"\r\n"
             "\t\t\t\tclient     \t@3\r\n"
             "\t\t\t\tsupplier   \t@2\r\n"
             "\t\t\t\tline_style \t0)\r\n",
         })
        EXPECT_NE(mdl.find(part), std::string::npos) << part << " not in\n" << mdl;
    // Zählbar is not on the diagram: no line to it.
    for (const char* model : {"formen.json", "formen.mdl"}) {
        SCOPED_TRACE(model);
        EXPECT_EQ(drawnGeneralizations(drawnPicture(dir, model, "pictures/Formen/Main.svg")),
                  (std::vector<std::string>{"Form <-- Kreis", "Kreis <-- Ring", "Zeichenbar <- - Kreis"}));
    }
}

TEST(Generalization, TheyAreDrawnWithAHollowTriangleAtTheGeneralClassAboveTheSpecificOne)
{
    TempDir dir{"generalization"};
    dir.write("tiere.mdl", fixture());
    ASSERT_EQ(runCliIn(dir, {"convert", "tiere.mdl", "tiere.json"}).exitCode, 0);
    // Wachhund's inheritance from Hund has no view on the diagram: no line.
    const std::vector<std::string> expected = {"Bellend <- - Hund", "Tier <-- Hund", "Waechter <-- Wachhund"};
    for (const char* model : {"tiere.mdl", "tiere.json"}) {
        SCOPED_TRACE(model);
        const std::string svg = drawnMain(dir, model);
        EXPECT_EQ(drawnGeneralizations(svg), expected) << svg;
        EXPECT_EQ(svgEdges(svg).size(), expected.size());
    }
    // Where the model puts the boxes (Tier above Hund, Bellend and Waechter
    // beside them), the lines are drawn too.
    const std::map<std::string, SvgEdge> edges = svgEdges(drawnMain(dir, "tiere.mdl", {"--layout", "keep"}));
    EXPECT_EQ(edges.size(), expected.size());
    for (const auto& [name, e] : edges)
        EXPECT_TRUE(e.hollow) << name;
}

const fs::path corpus = fs::path(VANTREL_CORPUS) / "mdl";

// uni.mdl: Student and Professor inherit from Person, Professor realizes
// the interface Mentor; all on the diagram "Main".
TEST(Generalization, TheCorpusModelDrawsItsInheritanceAndKeepsItThroughJson)
{
    if (!fs::is_regular_file(corpus / "uni.mdl"))
        GTEST_SKIP() << "no corpus at " << corpus;
    TempDir dir{"generalization"};
    fs::copy_file(corpus / "uni.mdl", dir.path("uni.mdl"));
    EXPECT_EQ(drawnGeneralizations(drawnMain(dir, "uni.mdl")),
              (std::vector<std::string>{"Mentor <- - Professor", "Person <-- Professor", "Person <-- Student"}));

    ASSERT_EQ(runCliIn(dir, {"convert", "uni.mdl", "uni.json"}).exitCode, 0);
    ASSERT_EQ(runCliIn(dir, {"convert", "uni.json", "new.mdl"}).exitCode, 0);
    auto read = standin::loadModel(dir.path("uni.mdl"));
    auto written = standin::loadModel(dir.path("new.mdl"));
    std::string difference;
    EXPECT_TRUE(standin::sameModel(*read, *written, &difference)) << difference;
    EXPECT_EQ(drawnGeneralizations(drawnMain(dir, "new.mdl")),
              (std::vector<std::string>{"Mentor <- - Professor", "Person <-- Professor", "Person <-- Student"}));
}

}  // namespace
