// Rose's own model files as the stand-in's storage: what a load puts in the
// model, that a save without a change gives the same bytes (the corpus), that
// a change rewrites only what changed, units in their own files, and what is
// refused.
#include "faultyFileSystem.h"
#include "rose/roseHandles.h"
#include "rose/modelfile/modelFile.h"
#include "rose/standin/standin.h"
#include "petalFixture.h"
#include "testSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path corpus = fs::path(VANTREL_CORPUS) / "mdl";

// Lines joined with CR LF, as Rose writes them.
// A model with a package "Plan" holding the class Punkt (attributes with
// tool properties of each kind of value), a unit "Bauten" in its own file,
// a diagram with a view of Punkt and one of a class deleted long ago, and a
// component of Punkt.
std::string fixture()
{
    return petalText({petalHeader(), designStart(), {
        "\t    (object Class_Category \"Plan\"",
        "\t\tquid       \t\"3C0000000003\"",
        "\t\tlogical_models \t(list unit_reference_list",
        "\t\t    (object Class \"Punkt\"",
        "\t\t\tattributes \t(list Attribute_Set",
        "\t\t\t    (object Attribute",
        "\t\t\t\ttool       \t\"INTERLIS\"",
        "\t\t\t\tname       \t\"TablePos\"",
        "\t\t\t\tvalue      \t12)",
        "\t\t\t    (object Attribute",
        "\t\t\t\ttool       \t\"INTERLIS\"",
        "\t\t\t\tname       \t\"Optional\"",
        "\t\t\t\tvalue      \tTRUE)",
        "\t\t\t    (object Attribute",
        "\t\t\t\ttool       \t\"Other\"",
        "\t\t\t\tname       \t\"Defaults\"",
        "\t\t\t\tvalue      \t(list Attribute_Set)))",
        "\t\t\tquid       \t\"3C0000000004\"",
        "\t\t\tdocumentation \t\"Ein Punkt.\"",
        "\t\t\tclass_attributes \t(list class_attribute_list",
        "\t\t\t    (object ClassAttribute \"Nr\"",
        "\t\t\t\tquid       \t\"3C0000000005\"",
        "\t\t\t\ttype       \t\"TEXT*5\"))",
        "\t\t\tmodule     \t\"Component View::Plan\"",
        "\t\t\tquidu      \t\"3C0000000020\"",
        "\t\t\tlanguage   \t\"INTERLIS\")",
        "\t\t    (object Class_Category \"Bauten\"",
        "\t\t\tis_unit    \tTRUE",
        "\t\t\tis_loaded  \tFALSE",
        "\t\t\tfile_name  \t\"$CURDIR\\\\units\\\\Bauten.cat\"",
        "\t\t\tquid       \t\"3C0000000006\"))",
        "\t\tlogical_presentations \t(list unit_reference_list",
        "\t\t    (object ClassDiagram \"Main\"",
        "\t\t\tquid       \t\"3C0000000007\"",
        "\t\t\titems      \t(list diagram_item_list",
        "\t\t\t    (object ClassView \"Class\" \"Logical View::Plan::Punkt\" @1",
        "\t\t\t\tlocation   \t(300, 200)",
        "\t\t\t\tlabel      \t(object ItemLabel",
        "\t\t\t\t    Parent_View \t@1",
        "\t\t\t\t    location   \t(300, 160)",
        "\t\t\t\t    label      \t\"Punkt\")",
        "\t\t\t\tquidu      \t\"3C0000000004\"",
        "\t\t\t\twidth      \t200",
        "\t\t\t\theight     \t100)",
        "\t\t\t    (object ClassView \"Class\" \"Logical View::Plan::Weg\" @2",
        "\t\t\t\tlocation   \t(600, 200)",
        "\t\t\t\tquidu      \t\"3C00000000FF\"))))))",
        "\tlogical_presentations \t(list unit_reference_list))",
        "    root_subsystem \t(object SubSystem \"Component View\"",
        "\tquid       \t\"3C0000000010\"",
        "\tphysical_models \t(list unit_reference_list",
        "\t    (object module \"Plan\" \"NotAModuleType\" \"NotAModulePart\"",
        "\t\tquid       \t\"3C0000000020\"",
        "\t\tlanguage   \t\"INTERLIS\"))",
        "\tphysical_presentations \t(list unit_reference_list)))",
    }});
}

// The unit Bauten: the class Haus.
std::string unitFixture()
{
    return petalText({petalHeader(), {
        "(object Class_Category \"Bauten\"",
        "    is_unit    \tTRUE",
        "    is_loaded  \tTRUE",
        "    quid       \t\"3C0000000006\"",
        "    logical_models \t(list unit_reference_list",
        "\t(object Class \"Haus\"",
        "\t    quid       \t\"3C0000000008\"",
        "\t    module     \t\"Component View::Plan\"",
        "\t    quidu      \t\"3C0000000020\"))",
        "    logical_presentations \t(list unit_reference_list))",
    }});
}

// The classes of the fixture's component: Punkt (of Plan) and Haus (of the unit Bauten).
std::vector<RoseClass> componentClasses(const RoseApplication& app)
{
    const RoseList<RoseClass> list = app.activeModel().allComponents().itemAt(1).componentClasses();
    std::vector<RoseClass> classes;
    for (int16_t i = 1; i <= list.itemCount(); ++i)
        classes.push_back(list.itemAt(i));
    return classes;
}

// The lines of a text that are not in the other, in order.
std::vector<std::string> linesNotIn(const std::string& text, const std::string& other)
{
    std::vector<std::string> a, b, out;
    std::istringstream in(text), in2(other);
    for (std::string line; std::getline(in, line);)
        a.push_back(line);
    for (std::string line; std::getline(in2, line);)
        b.push_back(line);
    std::size_t j = 0;
    for (const std::string& line : a) {
        std::size_t k = j;
        while (k < b.size() && b[k] != line)
            ++k;
        if (k == b.size())
            out.push_back(line);
        else
            j = k + 1;
    }
    return out;
}

TEST(PetalModel, EveryCorpusFileSavedWithoutAChangeGivesItsBytes)
{
    if (!fs::is_directory(corpus))
        GTEST_SKIP() << "no corpus at " << corpus;
    // The framework's units are found through the variable the model names.
    ::setenv("FRAMEWORK_PATH", (corpus / "javaframework").c_str(), 1);
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(corpus))
        if (entry.path().extension() == ".mdl" || entry.path().extension() == ".cat")
            files.push_back(entry.path());
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        TempDir dir{"petal-corpus"};
        const std::string copy = dir.path(file.filename().string());
        auto rose = standin::loadModel(file.string());
        standin::saveModel(*rose, copy);
        EXPECT_EQ(slurp(copy), slurp(file));
        // Only the model file: units named by a variable are not written while unchanged.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.root()), fs::directory_iterator()), 1);
    }
    ::unsetenv("FRAMEWORK_PATH");
}

TEST(PetalModel, TheFrameworkUnitsAreLoadedThroughTheirVariable)
{
    if (!fs::is_directory(corpus))
        GTEST_SKIP() << "no corpus at " << corpus;
    ::setenv("FRAMEWORK_PATH", (corpus / "javaframework").c_str(), 1);
    auto rose = standin::loadModel((corpus / "JDK-12_01.mdl").string());
    ::unsetenv("FRAMEWORK_PATH");
    const std::string outline = standin::outline(*rose);
    EXPECT_NE(outline.find("class \"someclass\""), std::string::npos) << outline.substr(0, 2000);
    // The component units (.sub) are not among the sample files.
    const std::vector<std::string> missing = standin::missingUnits(*rose);
    ASSERT_EQ(missing.size(), 3u);
    EXPECT_EQ(missing[0], "unit \"java\" (file_name \"$FRAMEWORK_PATH\\Shared Components\\java12.sub\") is not "
                          "loaded: there is no file \"" +
                              (corpus / "javaframework" / "Shared Components" / "java12.sub").string() +
                              "\" (by $FRAMEWORK_PATH)");
}

TEST(PetalModel, ALoadHoldsTheElementsTheirPropertiesUnitsAndComponents)
{
    TempDir dir{"petal"};
    const std::string path = dir.write("plan.mdl", fixture());
    // Written on Windows: the name on disk differs in case.
    dir.write("units/bauten.CAT", unitFixture());
    auto rose = standin::loadModel(path);
    EXPECT_TRUE(standin::missingUnits(*rose).empty());

    RoseApplication app(RoseHandle::borrowed(rose->application()));
    const std::vector<RoseClass> classes = componentClasses(app);
    ASSERT_EQ(classes.size(), 2u);
    const RoseClass& punkt = classes[0];
    EXPECT_EQ(punkt.elementName(), "Punkt");
    EXPECT_EQ(punkt.attributeList().itemAt(1).attributeType(), "TEXT*5");
    // A number and TRUE read as written; a list is no property of the model.
    EXPECT_EQ(punkt.toolProperty("INTERLIS", "TablePos"), "12");
    EXPECT_EQ(punkt.toolProperty("INTERLIS", "Optional"), "TRUE");
    EXPECT_EQ(punkt.toolProperty("Other", "Defaults"), "");
    EXPECT_EQ(classes[1].elementName(), "Haus");
    EXPECT_EQ(classes[1].owningPackage().elementName(), "Bauten");
    // The view of the deleted class is not in the model.
    const RoseClassDiagram main = punkt.owningPackage().classDiagramList().itemAt(1);
    ASSERT_EQ(main.diagramItems().itemCount(), 1);
    const standin::ItemGeometry g = standin::itemGeometry(main.diagramItems().itemAt(1).dispatch());
    EXPECT_EQ(g.x, 200);   // the centre (300, 200) of a 200 by 100 box
    EXPECT_EQ(g.y, 150);
}

TEST(PetalModel, AChangeRewritesOnlyTheObjectsThatChanged)
{
    TempDir dir{"petal"};
    const std::string path = dir.write("plan.mdl", fixture());
    const std::string unit = dir.write("units/Bauten.cat", unitFixture());
    auto rose = standin::loadModel(path);
    RoseApplication app(RoseHandle::borrowed(rose->application()));
    const std::vector<RoseClass> classes = componentClasses(app);
    classes[0].setStereotype("table");
    classes[0].setToolProperty("INTERLIS", "TablePos", "13");
    classes[1].owningPackage().newClass("Garage");
    standin::saveModel(*rose);

    const std::string saved = slurp(path);
    EXPECT_EQ(linesNotIn(saved, fixture()),
              (std::vector<std::string>{"\t\t\t\tvalue      \t\"13\")\r", "\t\t\tstereotype \t\"table\"\r"}));
    EXPECT_TRUE(linesNotIn(fixture(), saved).size() == 1) << "only the old value goes";
    // The new class is in the unit's file, which is rewritten, in Rose's layout.
    const std::string savedUnit = slurp(unit);
    EXPECT_NE(savedUnit.find("\r\n\t(object Class \"Garage\"\r\n\t    quid       \t\""), std::string::npos) << savedUnit;
    EXPECT_TRUE(linesNotIn(unitFixture(), savedUnit).size() == 1) << "only the line closing the list goes";

    auto again = standin::loadModel(path);
    std::string difference;
    EXPECT_TRUE(standin::sameModel(*rose, *again, &difference)) << difference;
}

// Found by fuzzing: files that Rose would not write, loaded and saved without
// a change, give their bytes.
TEST(PetalModel, UnusualFilesSavedWithoutAChangeGiveTheirBytes)
{
    const struct {
        const char* name;
        std::string what;
        std::string with;
    } cases[] = {
        {"a package without its lists", "\tlogical_presentations \t(list unit_reference_list))\r\n",
         "\tquidu      \t\"3C0000000010\")\r\n"},
        // The class names it by its qualified name; the model gives it a quid.
        {"a component without a quid", "\t\tquid       \t\"3C0000000020\"\r\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir{"petal"};
        dir.write("units/Bauten.cat", unitFixture());
        std::string text = fixture();
        text.replace(text.find(c.what), c.what.size(), c.with);
        const std::string path = dir.write("plan.mdl", text);
        standin::saveModel(*standin::loadModel(path), dir.path("copy.mdl"));
        EXPECT_EQ(slurp(dir.path("copy.mdl")), text);
    }
}

TEST(PetalModel, NewElementsGetRoseNamesNotInUseAndTheirTypesClasses)
{
    TempDir dir{"petal"};
    dir.write("units/Bauten.cat", unitFixture());
    // An association of classes the model does not hold: kept, and its name taken.
    std::string text = fixture();
    const std::string before = "\t\t    (object Class_Category \"Bauten\"";
    text.insert(text.find(before), crlf({"\t\t    (object Association \"$UNNAMED$7\"",
                                         "\t\t\tquid       \t\"3C0000000030\")"}));
    const std::string path = dir.write("plan.mdl", text);
    auto rose = standin::loadModel(path);
    RoseApplication app(RoseHandle::borrowed(rose->application()));
    componentClasses(app)[0].newRelation("", "Haus");
    // A new attribute typed by a class is linked to it, as Rose links it.
    componentClasses(app)[0].newAttribute("Gebaeude", "Haus", "");
    standin::saveModel(*rose);
    const std::string saved = slurp(path);
    const std::size_t type = saved.find("type       \t\"Haus\"\r\n");
    ASSERT_NE(type, std::string::npos);
    const std::size_t next = saved.find('\n', type) + 1;
    EXPECT_EQ(saved.substr(next, saved.find('\n', next) - next), "\t\t\t\tquidu      \t\"3C0000000008\"))\r");
    for (const char* name : {"\"$UNNAMED$8\"", "\"$UNNAMED$9\"", "\"$UNNAMED$10\""})
        EXPECT_NE(saved.find(name), std::string::npos) << name;
    EXPECT_EQ(saved.find("$UNNAMED$7"), saved.rfind("$UNNAMED$7"));
    std::string difference;
    EXPECT_TRUE(standin::sameModel(*rose, *standin::loadModel(path), &difference)) << difference;
}

// A save that changes the model file and a unit writes both temporary files
// before it replaces either: a failure while writing leaves both files as
// they were; a failed second rename leaves the first replaced, and says so.
TEST(PetalModel, AFailedSaveOfSeveralFilesLeavesThemAsTheyWere)
{
    const struct {
        const char* fault;
        bool firstReplaced;
        std::string message;   // after 'cannot save model file "'
    } cases[] = {
        {"open:ENOSPC:2", false, "units/Bauten.cat\": cannot create a temporary file beside it: No space left on device"},
        {"write:EIO:2", false, "units/Bauten.cat\": cannot write: Input/output error"},
        {"rename:EIO:2", true, "units/Bauten.cat\": cannot replace it: Input/output error (1 of the 2 files of the "
                               "model were replaced already)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        TempDir dir{"petal"};
        const std::string path = dir.write("plan.mdl", fixture());
        const std::string unit = dir.write("units/Bauten.cat", unitFixture());
        auto rose = standin::loadModel(path);
        RoseApplication app(RoseHandle::borrowed(rose->application()));
        const std::vector<RoseClass> classes = componentClasses(app);
        classes[0].setStereotype("table");
        classes[1].owningPackage().newClass("Garage");
        FaultyFileSystem files(FaultyFileSystem::parse(c.fault));
        {
            UseFileSystem use(files);
            try {
                standin::saveModel(*rose);
                ADD_FAILURE() << "saved";
            } catch (const standin::ModelFileError& e) {
                EXPECT_EQ(std::string(e.what()), "cannot save model file \"" + dir.root() + "/" + c.message);
            }
        }
        EXPECT_EQ(slurp(path) == fixture(), !c.firstReplaced);
        EXPECT_EQ(slurp(unit), unitFixture());
        // No temporary file is left.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.root()), fs::directory_iterator()), 2);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path("units")), fs::directory_iterator()), 1);
    }
}

// A model file or a unit that cannot be read ends the load with the file's
// name and the system's reason, and so the command that loads it (exit 1,
// nothing written); a unit whose folder cannot be listed is not found. Both
// files stay as they were.
TEST(PetalModel, AModelFileOrUnitThatCannotBeReadEndsTheLoadAndNothingIsWritten)
{
    const struct {
        const char* name;
        const char* fault;
        const char* unitName;   // of the unit's file on disk
        // What the load says (after the directory), "" when it loads; or
        // the unit it leaves out and why.
        std::string failure;
        std::string missing;
    } cases[] = {
        {"the model file", "read:EIO", "Bauten.cat",
         "cannot read model file \"@/plan.mdl\": Input/output error", ""},
        {"the unit", "read:EIO:2", "Bauten.cat",
         "cannot read model file \"@/units/Bauten.cat\": Input/output error", ""},
        {"the unit's folder", "list:EIO", "bauten.CAT", "",
         "unit \"Bauten\" (file_name \"$CURDIR\\units\\Bauten.cat\") is not loaded: there is no file "
         "\"@/units/Bauten.cat\" (by $CURDIR)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir{"petal"};
        const std::string path = dir.write("plan.mdl", fixture());
        const std::string unit = dir.write(std::string("units/") + c.unitName, unitFixture());
        const auto withDirectory = [&](std::string text) {
            for (std::size_t at; (at = text.find('@')) != std::string::npos;)
                text.replace(at, 1, dir.root());
            return text;
        };

        FaultyFileSystem files(FaultyFileSystem::parse(c.fault));
        {
            UseFileSystem use(files);
            try {
                const auto rose = standin::loadModel(path);
                EXPECT_EQ(c.failure, "") << "loaded";
                EXPECT_EQ(standin::missingUnits(*rose), std::vector<std::string>{withDirectory(c.missing)});
            } catch (const standin::ModelFileError& e) {
                EXPECT_EQ(std::string(e.what()), withDirectory(c.failure));
            }
        }
        EXPECT_TRUE(files.calls().empty());

        // The command-line tool on the same fault: the load's error, exit 1;
        // a unit left out refuses the generation.
        TempDir elsewhere{"petal-err"};
        ::setenv("VANTREL_FAULT", c.fault, 1);
        const CliRun run = runTool(VANTREL_FAULT_CHILD, {"generate", path}, dir.root(), elsewhere.path("stderr"));
        ::unsetenv("VANTREL_FAULT");
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, "");
        if (c.missing.empty())
            EXPECT_EQ(run.err, "vantrel: " + withDirectory(c.failure) + "\n");
        else
            EXPECT_EQ(run.err, "vantrel: " + withDirectory(c.missing) +
                                   "; the generation would miss its classes, so nothing is generated\n");

        EXPECT_EQ(slurp(path), fixture());
        EXPECT_EQ(slurp(unit), unitFixture());
        EXPECT_EQ(std::distance(fs::recursive_directory_iterator(dir.root()), fs::recursive_directory_iterator()), 3);
    }
}

TEST(PetalModel, AUnitNotFoundIsKeptAsWrittenAndNamed)
{
    const struct {
        const char* name;
        std::string fileName;
        std::string problem;
    } cases[] = {
        {"missing file", "$CURDIR\\\\units\\\\Bauten.cat", "there is no file \"@/units/Bauten.cat\" (by $CURDIR)"},
        {"unknown variable", "$VANTREL_NO_SUCH_MAP\\\\Bauten.cat", "the path-map variable $VANTREL_NO_SUCH_MAP is not set"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir{"petal"};
        std::string text = fixture();
        const std::string written = "$CURDIR\\\\units\\\\Bauten.cat";
        text.replace(text.find(written), written.size(), c.fileName);
        const std::string path = dir.write("plan.mdl", text);
        auto rose = standin::loadModel(path);
        std::string problem = c.problem;
        if (const std::size_t at = problem.find('@'); at != std::string::npos)
            problem.replace(at, 1, dir.root());
        std::string shownName = c.fileName;
        for (std::size_t at; (at = shownName.find("\\\\")) != std::string::npos;)
            shownName.replace(at, 2, "\\");
        EXPECT_EQ(standin::missingUnits(*rose),
                  std::vector<std::string>{"unit \"Bauten\" (file_name \"" + shownName + "\") is not loaded: " + problem});
        standin::saveModel(*rose);
        EXPECT_EQ(slurp(path), text);
    }
}

// The line of the fixture where needle stands, as text.
std::string lineOf(const std::string& needle)
{
    const std::string text = fixture();
    return std::to_string(1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(text.find(needle)), '\n'));
}

TEST(PetalModel, BadFilesAreRefusedWithTheFileAndTheLine)
{
    const std::string good = fixture();
    const auto replaced = [&](const std::string& what, const std::string& with) {
        std::string text = good;
        text.replace(text.find(what), what.size(), with);
        return text;
    };
    const struct {
        const char* name;
        std::string text;
        std::string message;   // after 'Rose model file "PATH", '
    } cases[] = {
        {"unbalanced", good.substr(0, good.rfind(')')),
         "line 7: unbalanced parenthesis: the object Design begun here is not closed at the end of the file"},
        {"binary", replaced("\"Ein Punkt.\"", std::string("\x01\x02\0\x03", 4)),
         "line " + lineOf("Ein Punkt") + ": expected a value, found the byte 0x01"},
        {"unknown tag", replaced("Parent_View \t@1", "Parent_View \t@7"),
         "line " + lineOf("Parent_View") + ": unknown tag: @7 refers to no object of the file"},
        {"duplicate quid", replaced("\"3C0000000005\"", "\"3C0000000004\""),
         "line " + lineOf("(object ClassAttribute") + ": duplicate quid \"3C0000000004\": attribute \"Nr\" of class "
         "\"Plan::Punkt\" has the quid of class \"Plan::Punkt\" (\"PATH\", line " + lineOf("(object Class \"Punkt\"") + ")"},
        {"old version", replaced("version    \t45", "version    \t39"),
         "line 2: petal version 39 is not supported (this system reads versions 40 to 50)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir{"petal"};
        dir.write("units/Bauten.cat", unitFixture());
        const std::string path = dir.write("plan.mdl", c.text);
        std::string message = c.message;
        if (const std::size_t at = message.find("PATH"); at != std::string::npos)
            message.replace(at, 4, path);
        try {
            standin::loadModel(path);
            ADD_FAILURE() << "loaded";
        } catch (const standin::ModelFileError& e) {
            EXPECT_EQ(std::string(e.what()), "Rose model file \"" + path + "\", " + message);
        }
    }
}

TEST(PetalModel, AJsonModelThroughARoseFileIsTheSameModelWithItsQuids)
{
    TempDir dir{"petal"};
    auto json = standin::loadModel(std::string(VANTREL_TEST_DATA) + "/modelFile-example.json");
    standin::saveModel(*json, dir.path("model.mdl"));
    auto petal = standin::loadModel(dir.path("model.mdl"));
    std::string difference;
    EXPECT_TRUE(standin::sameModel(*json, *petal, &difference)) << difference;
    RoseApplication a(RoseHandle::borrowed(json->application()));
    RoseApplication b(RoseHandle::borrowed(petal->application()));
    const RoseClass first = a.activeModel().allComponents().itemAt(1).componentClasses().itemAt(1);
    const RoseClass again = b.activeModel().allComponents().itemAt(1).componentClasses().itemAt(1);
    EXPECT_EQ(standin::quidOf(again.dispatch()), standin::quidOf(first.dispatch()));
    // Saved again, a model read from a Rose file changes no byte.
    standin::saveModel(*petal, dir.path("again.mdl"));
    EXPECT_EQ(slurp(dir.path("again.mdl")), slurp(dir.path("model.mdl")));
}

// What the reader would refuse is not written: packages nested deeper than a
// Rose model file holds are refused, the ones below that limit read again.
TEST(PetalModel, PackagesNestedTooDeepAreRefusedBeforeAnythingIsWritten)
{
    for (const int depth : {89, 90}) {
        SCOPED_TRACE(depth);
        TempDir dir{"petal"};
        auto rose = standin::Rose::create();
        RoseApplication app(RoseHandle::borrowed(rose->application()));
        RosePackage p = app.activeModel().topPackage();
        for (int i = 0; i < depth; ++i)
            p = p.newSubPackage("P" + std::to_string(i));
        p.newClass("K").newAttribute("a", "TEXT", "");
        const std::string path = dir.path("tief.mdl");
        if (depth < 90) {
            standin::saveModel(*rose, path);
            std::string difference;
            EXPECT_TRUE(standin::sameModel(*rose, *standin::loadModel(path), &difference)) << difference;
            continue;
        }
        try {
            standin::saveModel(*rose, path);
            ADD_FAILURE() << "saved";
        } catch (const standin::ModelFileError& e) {
            EXPECT_EQ(std::string(e.what()), "cannot save model file \"" + path +
                                                 "\": its packages nest 91 levels deep; a Rose model file holds at most 90");
        }
        EXPECT_FALSE(fs::exists(path));
    }
}

TEST(PetalModel, ANewModelIsWrittenWithTheNewestHeader)
{
    TempDir dir{"petal"};
    standin::saveModel(*standin::Rose::create(), dir.path("neu.mdl"));
    const std::string text = slurp(dir.path("neu.mdl"));
    EXPECT_EQ(text.substr(0, 62), "\r\n(object Petal\r\n    version    \t50\r\n    _written   \t\"Vantrel ");
    auto loaded = standin::loadModel(dir.path("neu.mdl"));
    std::string difference;
    EXPECT_TRUE(standin::sameModel(*standin::Rose::create(), *loaded, &difference)) << difference;
}

}  // namespace
