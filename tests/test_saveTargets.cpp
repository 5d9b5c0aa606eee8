// Where a save of a Rose model file writes its units: only inside the folder
// of the model file the user named, never over a file that is not the unit's
// own, every file of the save checked before the first is written; and the
// files written named on standard output.
#include "rose/roseHandles.h"
#include "rose/modelfile/modelFile.h"
#include "rose/standin/standin.h"
#include "petalFixture.h"
#include "testSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A model whose package "Bauten" is a unit named fileName (as written in
// the file, backslashes doubled), with the two diagrams "Main".
std::string modelWithUnit(const std::string& fileName)
{
    return petalText({petalHeader(), designStart(), {
        "\t    (object Class_Category \"Bauten\"",
        "\t\tis_unit    \tTRUE",
        "\t\tis_loaded  \tFALSE",
        "\t\tfile_name  \t\"" + fileName + "\"",
        "\t\tquid       \t\"3C0000000006\"))",
        "\tlogical_presentations \t(list unit_reference_list",
        "\t    (object ClassDiagram \"Main\"",
        "\t\tquid       \t\"3C0000000007\")))",
        "    root_subsystem \t(object SubSystem \"Component View\"",
        "\tquid       \t\"3C0000000010\"",
        "\tphysical_models \t(list unit_reference_list)",
        "\tphysical_presentations \t(list unit_reference_list",
        "\t    (object Module_Diagram \"Main\"",
        "\t\tquid       \t\"3C0000000011\"))))",
    }});
}

// The unit Bauten (the package of that quid) holding the class.
std::string unitFile(const std::string& quid = "3C0000000006", const std::string& className = "Haus")
{
    return petalText({petalHeader(), {
        "(object Class_Category \"Bauten\"",
        "    is_unit    \tTRUE",
        "    is_loaded  \tTRUE",
        "    quid       \t\"" + quid + "\"",
        "    logical_models \t(list unit_reference_list",
        "\t(object Class \"" + className + "\"",
        "\t    quid       \t\"3C0000000008\"))",
        "    logical_presentations \t(list unit_reference_list))",
    }});
}

// Every entry below root by its path relative to it: a file's content, a
// folder as "<dir>", a link as "-> " and its target.
using Tree = std::map<std::string, std::string>;

Tree snapshot(const TempDir& dir)
{
    Tree tree;
    for (auto it = fs::recursive_directory_iterator(dir.root()); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().string().substr(dir.root().size() + 1);
        if (it->is_symlink())
            tree[name] = "-> " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            tree[name] = "<dir>";
        else
            tree[name] = slurp(it->path());
    }
    return tree;
}

std::string withRoot(std::string text, const TempDir& dir)
{
    for (std::size_t at; (at = text.find('@')) != std::string::npos;)
        text.replace(at, 1, dir.root());
    return text;
}

// `convert J.mdl OUT` in the folder j, whose model J.mdl has the unit Bauten.
TEST(SaveTargets, ConvertWritesAUnitOnlyInsideTheFolderOfOutAndOnlyOverItsOwnFile)
{
    const std::string unrelated = "nicht von Vantrel\r\n";
    const struct {
        const char* name;
        std::string fileName;   // of the unit, as written in J.mdl
        std::string unitAt;     // where its file is
        std::function<void(const TempDir&)> before;
        std::string out;        // OUT
        std::string err;        // '@' for the folder of the test; empty: the save succeeds
        Tree written;           // what a good save adds or changes
    } cases[] = {
        {"a unit above the folder of OUT", "$CURDIR\\\\..\\\\up.cat", "up.cat",
         [](const TempDir& d) { d.mkdir("elsewhere/deeper"); }, "../elsewhere/deeper/K.mdl",
         "cannot save model file \"@/elsewhere/deeper/K.mdl\": the unit \"Bauten\" (file_name "
         "\"$CURDIR\\..\\up.cat\") would be written to \"@/elsewhere/up.cat\", outside the folder "
         "\"@/elsewhere/deeper\" of the model file; nothing is written",
         {}},
        // The refusal comes first: no folder made would let the save through.
        {"a unit above the folder of OUT, whose folders are missing", "$CURDIR\\\\..\\\\up.cat", "up.cat", {},
         "../elsewhere/deeper/K.mdl",
         "cannot save model file \"@/elsewhere/deeper/K.mdl\": the unit \"Bauten\" (file_name "
         "\"$CURDIR\\..\\up.cat\") would be written to \"@/elsewhere/up.cat\", outside the folder "
         "\"@/elsewhere/deeper\" of the model file; nothing is written",
         {}},
        {"the folder of OUT missing", "$CURDIR\\\\units\\\\Bauten.cat", "j/units/Bauten.cat", {},
         "../fehlt/tiefer/K.mdl",
         "cannot save model file \"@/fehlt/tiefer/K.mdl\": the folder \"@/fehlt\" does not exist; nothing is written",
         {}},
        {"the unit's folder missing", "$CURDIR\\\\units\\\\Bauten.cat", "j/units/Bauten.cat",
         [](const TempDir& d) { d.mkdir("neu"); }, "../neu/K.mdl",
         "cannot save model file \"@/neu/K.mdl\": the unit \"Bauten\" (file_name \"$CURDIR\\units\\Bauten.cat\") "
         "would be written to \"@/neu/units/Bauten.cat\", but the folder \"@/neu/units\" does not exist; nothing "
         "is written",
         {}},
        {"an unrelated file in the unit's place", "$CURDIR\\\\units\\\\Bauten.cat", "j/units/Bauten.cat",
         [&](const TempDir& d) { d.write("neu/units/Bauten.cat", unrelated); }, "../neu/K.mdl",
         "cannot save model file \"@/neu/K.mdl\": the unit \"Bauten\" (file_name \"$CURDIR\\units\\Bauten.cat\") "
         "would replace \"@/neu/units/Bauten.cat\", which is not that unit's file (it was not read from there and "
         "does not hold that unit); nothing is written",
         {}},
        {"another unit's file in its place", "$CURDIR\\\\units\\\\Bauten.cat", "j/units/Bauten.cat",
         [](const TempDir& d) { d.write("neu/units/Bauten.cat", unitFile("3C00000000AA")); }, "../neu/K.mdl",
         "cannot save model file \"@/neu/K.mdl\": the unit \"Bauten\" (file_name \"$CURDIR\\units\\Bauten.cat\") "
         "would replace \"@/neu/units/Bauten.cat\", which is not that unit's file (it was not read from there and "
         "does not hold that unit); nothing is written",
         {}},
        {"the unit's folder a link out of the folder of OUT", "$CURDIR\\\\units\\\\Bauten.cat", "j/units/Bauten.cat",
         [](const TempDir& d) {
             d.mkdir("neu");
             fs::create_directory_symlink("../elsewhere", d.path("neu/units"));
         },
         "../neu/K.mdl",
         "cannot save model file \"@/neu/K.mdl\": the unit \"Bauten\" (file_name \"$CURDIR\\units\\Bauten.cat\") "
         "would be written to \"@/neu/units/Bauten.cat\", which is \"@/elsewhere/Bauten.cat\" through a link, "
         "outside the folder \"@/neu\" of the model file; nothing is written",
         {}},
        // Written after it, the unit would take the model file's place.
        {"a unit in the place of OUT", "$CURDIR\\\\K.mdl", "j/K.mdl", [](const TempDir& d) { d.mkdir("neu"); },
         "../neu/K.mdl",
         "cannot save model file \"@/neu/K.mdl\": the unit \"Bauten\" (file_name \"$CURDIR\\K.mdl\") would be "
         "written to \"@/neu/K.mdl\", as another file of this save is; nothing is written",
         {}},
        {"a unit beside OUT", "$CURDIR\\\\units\\\\Bauten.cat", "j/units/Bauten.cat",
         [](const TempDir& d) { d.mkdir("neu/units"); }, "../neu/K.mdl", "",
         {{"neu/K.mdl", modelWithUnit("$CURDIR\\\\units\\\\Bauten.cat")}, {"neu/units/Bauten.cat", unitFile()}}},
        // As an earlier convert to OUT left it (the unit had another class then).
        {"the unit's own earlier file", "$CURDIR\\\\units\\\\Bauten.cat", "j/units/Bauten.cat",
         [](const TempDir& d) { d.write("neu/units/Bauten.cat", unitFile("3C0000000006", "Alt")); }, "../neu/K.mdl",
         "", {{"neu/K.mdl", modelWithUnit("$CURDIR\\\\units\\\\Bauten.cat")}, {"neu/units/Bauten.cat", unitFile()}}},
        // Not changed, it stays in its file.
        {"a unit named by an absolute path", "@/abs/Bauten.cat", "abs/Bauten.cat",
         [](const TempDir& d) { d.mkdir("neu"); }, "../neu/K.mdl", "",
         {{"neu/K.mdl", modelWithUnit("@/abs/Bauten.cat")}}},
        {"in place", "$CURDIR\\\\..\\\\up.cat", "up.cat", {}, "J.mdl", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir{"save-targets"};
        dir.write("j/J.mdl", withRoot(modelWithUnit(c.fileName), dir));
        dir.write(c.unitAt, unitFile());
        dir.write("elsewhere/up.cat", unrelated);
        if (c.before)
            c.before(dir);
        const Tree before = snapshot(dir);

        const CliRun r = runTool(VANTREL_CLI, {"convert", "J.mdl", c.out}, dir.path("j"), dir.path("stderr"));
        fs::remove(dir.path("stderr"));

        Tree expected = before;
        if (c.err.empty()) {
            EXPECT_EQ(r.exitCode, 0);
            EXPECT_EQ(r.err, "");
            std::string listed;
            for (const auto& [name, content] : c.written) {
                expected[name] = withRoot(content, dir);
                listed += "wrote " + fs::path("../" + name).lexically_relative("../j").string() + "\n";
            }
            if (c.written.empty())
                listed = "wrote " + c.out + "\n";
            EXPECT_EQ(r.out, listed + "converted J.mdl to " + c.out + "\n");
        } else {
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "vantrel: " + withRoot(c.err, dir) + "\n");
        }
        EXPECT_EQ(snapshot(dir), expected);
    }
}

// A second convert to the same OUT finds the units it wrote there the first
// time, and writes the same files again.
TEST(SaveTargets, ConvertingTwiceToOneFolderWritesTheSameFiles)
{
    TempDir dir{"save-targets"};
    dir.write("j/J.mdl", modelWithUnit("$CURDIR\\\\units\\\\Bauten.cat"));
    dir.write("j/units/Bauten.cat", unitFile());
    dir.mkdir("neu/units");
    const std::string listed = "wrote ../neu/K.mdl\nwrote ../neu/units/Bauten.cat\nconverted J.mdl to ../neu/K.mdl\n";
    Tree expected = snapshot(dir);
    expected["neu/K.mdl"] = modelWithUnit("$CURDIR\\\\units\\\\Bauten.cat");
    expected["neu/units/Bauten.cat"] = unitFile();
    for (const char* run : {"first", "second"}) {
        SCOPED_TRACE(run);
        const CliRun r = runTool(VANTREL_CLI, {"convert", "J.mdl", "../neu/K.mdl"}, dir.path("j"), dir.path("stderr"));
        fs::remove(dir.path("stderr"));
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, listed);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(snapshot(dir), expected);
    }
}

// A model saved back in place: a changed unit is written to the file it was
// read from, even where the name on disk differs in case from the name in
// the model file (as files made on Windows may), and is named so.
TEST(SaveTargets, SavedInPlaceAChangedUnitGoesToTheFileItWasReadFrom)
{
    TempDir dir{"save-targets"};
    const std::string model = dir.write("plan.mdl", modelWithUnit("$CURDIR\\\\units\\\\Bauten.cat"));
    dir.write("units/bauten.CAT", unitFile());
    auto rose = standin::loadModel(model);
    ASSERT_TRUE(standin::missingUnits(*rose).empty());
    RoseApplication app(RoseHandle::borrowed(rose->application()));
    app.activeModel().topPackage().subPackages().itemAt(1).newClass("Garage");
    Tree expected = snapshot(dir);

    EXPECT_EQ(standin::saveModel(*rose), (std::vector<std::string>{model, dir.path("units/bauten.CAT")}));

    const std::string saved = slurp(dir.path("units/bauten.CAT"));
    EXPECT_NE(saved.find("(object Class \"Garage\""), std::string::npos) << saved;
    expected["units/bauten.CAT"] = saved;
    EXPECT_EQ(snapshot(dir), expected);
}

// A unit named by an absolute path stays in its file; changed, it would be
// written there, outside the folder of the model file, which is refused
// before anything is written, in place as elsewhere.
TEST(SaveTargets, AChangedUnitNamedByAnAbsolutePathOutsideTheFolderIsRefused)
{
    for (const char* target : {"j/J.mdl", "neu/K.mdl"}) {
        SCOPED_TRACE(target);
        TempDir dir{"save-targets"};
        const std::string model = dir.write("j/J.mdl", withRoot(modelWithUnit("@/abs/Bauten.cat"), dir));
        dir.write("abs/Bauten.cat", unitFile());
        dir.mkdir("neu");
        auto rose = standin::loadModel(model);
        ASSERT_TRUE(standin::missingUnits(*rose).empty());
        RoseApplication app(RoseHandle::borrowed(rose->application()));
        app.activeModel().topPackage().subPackages().itemAt(1).newClass("Garage");
        const Tree before = snapshot(dir);
        try {
            standin::saveModel(*rose, dir.path(target));
            ADD_FAILURE() << "saved";
        } catch (const standin::ModelFileError& e) {
            const std::string folder = fs::path(dir.path(target)).parent_path().string();
            EXPECT_EQ(std::string(e.what()), "cannot save model file \"" + dir.path(target) +
                                                 "\": the unit \"Bauten\" (file_name \"" + dir.path("abs/Bauten.cat") +
                                                 "\") would be written to \"" + dir.path("abs/Bauten.cat") +
                                                 "\", outside the folder \"" + folder +
                                                 "\" of the model file; nothing is written");
        }
        EXPECT_EQ(snapshot(dir), before);
    }
}

// An import into a Rose model file saves it in place: the unit above its
// folder, which the import does not change, stays as it is and is not named.
TEST(SaveTargets, AnImportInPlaceNamesTheModelFileAndLeavesAnUnchangedUnit)
{
    TempDir dir{"save-targets"};
    dir.write("j/J.mdl", modelWithUnit("$CURDIR\\\\..\\\\up.cat"));
    dir.write("up.cat", unitFile());
    dir.write("elsewhere/up.cat", "nicht von Vantrel\r\n");
    const std::string demo = dir.write("demo.ili", slurp(std::string(VANTREL_TEST_DATA) + "/demo.ili"));
    Tree expected = snapshot(dir);

    const CliRun r = runTool(VANTREL_CLI, {"import", demo, "--model", "J.mdl"}, dir.path("j"), dir.path("stderr"));
    fs::remove(dir.path("stderr"));

    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "wrote J.mdl\nimported " + demo + ": TRANSFER Demo, MODEL Plan, topics 1, tables 2 into J.mdl\n");
    EXPECT_EQ(r.err, "");
    const std::string saved = slurp(dir.path("j/J.mdl"));
    EXPECT_NE(saved.find("(object Class_Category \"Demo\""), std::string::npos);
    expected["j/J.mdl"] = saved;
    EXPECT_EQ(snapshot(dir), expected);
}

}  // namespace
