// `vantrel convert IN OUT` run as a process: a model file loaded and saved in
// the format of OUT, and what is refused.
#include "rose/modelfile/modelFile.h"
#include "rose/standin/standin.h"

#include "testSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Tests build their files in temporary directories, run the tool with that directory as the
// current one, and judge it by exit code, output text and the files left behind. Relative names in
// the arguments therefore land where dir.path() looks for them. Round trips reload both ends and
// compare them with standin::sameModel, and compare bytes where the text itself must not move.
// Refusals exit 1 and usage errors 2, while notes and warnings leave the code at 0.
CliRun runCli(const TempDir& dir, const std::vector<std::string>& args)
{
    return runCliIn(dir, args);
}

TEST(CliConvert, JsonToJsonKeepsTheModelItsQuidsAndItsUnknownKeys)
{
    TempDir dir{"convert"};
    const std::string in = std::string(VANTREL_TEST_DATA) + "/modelFile-example.json";
    // Everything from the last closing brace on is cut off, so the new key lands inside the
    // outermost object and the appended text closes it again: {"a": 1} becomes {"a": 1,
    // "Werkzeug": [1, 2]}. The object must already hold a key, or the comma would make it invalid
    // JSON.
    const std::string before = slurp(in);
    // An unknown key, which a load and a save keep.
    const std::string withUnknown = dir.write("in.json", before.substr(0, before.rfind('}')) + ", \"Werkzeug\": [1, 2]}\n");

    const CliRun r = runCli(dir, {"convert", withUnknown, "out.json"});

    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "wrote out.json\nconverted " + withUnknown + " to out.json\n");
    EXPECT_EQ(r.err, "");
    std::string difference;
    EXPECT_TRUE(standin::sameModel(*standin::loadModel(withUnknown), *standin::loadModel(dir.path("out.json")),
                                   &difference))
        << difference;
    const std::string out = slurp(dir.path("out.json"));
    EXPECT_NE(out.find("\"quid\": \"3E5A0000A010\""), std::string::npos);
    // The value went in as [1, 2] and comes out without the space: content is kept, spacing is
    // not. So the byte comparison below starts from the first output, not from the input.
    EXPECT_NE(out.find("\"Werkzeug\": [1,2]"), std::string::npos);
    // Converting the result again changes no byte.
    EXPECT_EQ(runCli(dir, {"convert", "out.json", "again.json"}).exitCode, 0);
    EXPECT_EQ(slurp(dir.path("again.json")), out);
}

TEST(CliConvert, FailuresExit1AndWriteNothing)
{
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {"missing input", {"convert", "fehlt.json", "out.json"},
         "vantrel: cannot read model file \"fehlt.json\": No such file or directory\n"},
        {"JSON under the name of a Rose file", {"convert", "in.MDL", "out.json"},
         "vantrel: Rose model file \"in.MDL\", line 1: expected \"(object\" at the top level, found \"{\"\n"},
        {"a whole model as a unit", {"convert", "in.json", "out.cat"},
         "vantrel: cannot save model file \"out.cat\": a whole model is saved as a Rose model file (.mdl); .cat and "
         ".sub files hold one unit\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each case, so that no file of an earlier one can be there when the
        // last loop looks.
        TempDir dir{"convert"};
        standin::saveModel(*standin::Rose::create(), dir.path("in.json"));
        // The same JSON bytes under a Rose ending: the name picks the reader, in upper case too,
        // which then stops at the opening brace.
        dir.write("in.MDL", slurp(dir.path("in.json")));
        const CliRun r = runCli(dir, c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
        // No case asks for out.mdl, but it is the ending that the refusal of out.cat suggests.
        for (const char* out : {"out.json", "out.mdl", "out.cat"})
            EXPECT_FALSE(fs::exists(dir.path(out))) << out;
    }
}

TEST(CliConvert, JsonToRoseFileAndBackIsTheSameModelAndRoseToJsonSaysWhatItLeavesOut)
{
    TempDir dir{"convert"};
    const std::string in = std::string(VANTREL_TEST_DATA) + "/modelFile-example.json";
    ASSERT_EQ(runCli(dir, {"convert", in, "model.mdl"}).exitCode, 0);
    const CliRun back = runCli(dir, {"convert", "model.mdl", "back.json"});
    EXPECT_EQ(back.exitCode, 0);
    // A model file that Vantrel wrote holds nothing its model leaves out
    // but the views Rose keeps in every model.
    EXPECT_EQ(back.err, "vantrel: note: back.json leaves out the Rose content that its model does not hold:\n"
                        "vantrel:   1 object Processes\n"
                        "vantrel:   1 object UseCaseDiagram\n");
    std::string difference;
    // This spans both conversions, so the views named in the note must not count as a difference.
    EXPECT_TRUE(standin::sameModel(*standin::loadModel(in), *standin::loadModel(dir.path("back.json")), &difference))
        << difference;
    EXPECT_NE(slurp(dir.path("back.json")).find("\"quid\": \"3E5A0000A010\""), std::string::npos);
}

// Imported into a Rose model file and generated from it, a model gives the
// bytes it gives through the JSON model file.
TEST(CliConvert, ImportIntoARoseFileAndGenerateGivesTheSameIli)
{
    TempDir dir{"convert"};
    const std::string demo = std::string(VANTREL_TEST_DATA) + "/demo.ili";
    // generate writes demo.ili beside the model file, so each way needs its own folder to keep the
    // two results apart.
    dir.mkdir("petal");
    dir.mkdir("json");
    const CliRun imported = runCli(dir, {"import", demo, "--model", "petal/neu.mdl"});
    EXPECT_EQ(imported.exitCode, 0) << imported.err;
    // 19 is the length of the expected ending: 5 for "into ", 13 for the path, 1 for the line
    // feed. It changes with the path.
    EXPECT_EQ(imported.out.substr(imported.out.size() - 19), "into petal/neu.mdl\n");
    EXPECT_EQ(runCli(dir, {"generate", "--model", "petal/neu.mdl"}).exitCode, 0);
    EXPECT_EQ(runCli(dir, {"import", demo, "--model", "json/neu.json"}).exitCode, 0);
    EXPECT_EQ(runCli(dir, {"generate", "--model", "json/neu.json"}).exitCode, 0);
    EXPECT_EQ(slurp(dir.path("petal/demo.ili")), demoGenerated);
    EXPECT_EQ(slurp(dir.path("json/demo.ili")), demoGenerated);
}

// A unit whose file is not there: convert goes on and keeps it; import and
// generate, which would miss its classes, refuse and write nothing.
TEST(CliConvert, AMissingUnitIsAWarningForConvertAndRefusedByImportAndGenerate)
{
    TempDir dir{"convert"};
    ASSERT_EQ(runCli(dir, {"import", std::string(VANTREL_TEST_DATA) + "/demo.ili", "--model", "m.mdl"}).exitCode, 0);
    // The package Demo made a unit whose file is gone.
    std::string text = slurp(dir.path("m.mdl"));
    const std::string demo = "(object Class_Category \"Demo\"";
    const std::size_t at = text.find(demo);
    ASSERT_NE(at, std::string::npos);
    std::size_t end = at;
    // Finds the parenthesis that closes the package. The scan starts on its opening one, so depth
    // is 1 before the first test for 0; in "(a (b))" it runs 1 1 1 2 2 1 0 and stops at index 6.
    // Quoted text is counted as well, so parentheses in it must balance.
    for (int depth = 0; end < text.size(); ++end) {
        depth += text[end] == '(' ? 1 : text[end] == ')' ? -1 : 0;
        if (depth == 0)
            break;
    }
    // The length is end + 1 - at because end stands on the closing parenthesis, which goes too.
    // The file gets two backslashes before Demo.cat, the escaped form of the single one in the
    // warning.
    text.replace(at, end + 1 - at,
                 demo + "\r\n\t\tis_unit    \tTRUE\r\n\t\tis_loaded  \tFALSE\r\n\t\tfile_name  \t\"$CURDIR\\\\Demo.cat\"\r\n"
                        "\t\tquid       \t\"3E5A00000006\")");
    dir.write("m.mdl", text);
    const std::string warning = "unit \"Demo\" (file_name \"$CURDIR\\Demo.cat\") is not loaded: there is no file \"" +
                                dir.path("Demo.cat") + "\" (by $CURDIR)";

    const CliRun converted = runCli(dir, {"convert", "m.mdl", "copy.mdl"});
    EXPECT_EQ(converted.exitCode, 0);
    EXPECT_EQ(converted.err, "vantrel: warning: " + warning + "; it is kept as written\n");
    // Byte equality shows that the unloaded unit is written back with its file name and quid.
    EXPECT_EQ(slurp(dir.path("copy.mdl")), text);

    const CliRun generated = runCli(dir, {"generate", "--model", "m.mdl"});
    EXPECT_EQ(generated.exitCode, 1);
    EXPECT_EQ(generated.out, "");
    EXPECT_EQ(generated.err, "vantrel: " + warning + "; the generation would miss its classes, so nothing is generated\n");
    const CliRun imported = runCli(dir, {"import", std::string(VANTREL_TEST_DATA) + "/demo.ili", "--model", "m.mdl"});
    EXPECT_EQ(imported.exitCode, 1);
    EXPECT_EQ(imported.err, "vantrel: " + warning + "; the import would not see its classes, so nothing is imported\n");
    EXPECT_EQ(slurp(dir.path("m.mdl")), text);
    // Both spellings are checked, the source file's and the package's, since file names can be
    // case-sensitive.
    EXPECT_FALSE(fs::exists(dir.path("demo.ili")));
    EXPECT_FALSE(fs::exists(dir.path("Demo.ili")));
}

TEST(CliConvert, WithoutBothFilesItIsAUsageError)
{
    TempDir dir{"convert"};
    const CliRun r = runCli(dir, {"convert", "nur.json"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    // Only the name of the missing argument is looked for, so the usage text can be reworded.
    EXPECT_NE(r.err.find("OUT"), std::string::npos) << r.err;
}

}  // namespace
