// `vantrel convert IN OUT` run as a process: a model file loaded and saved in
// the format of OUT, and what is refused.
#include "rose/standin/standin.h"

#include "testSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

CliRun runCli(const TempDir& dir, const std::vector<std::string>& args)
{
    const std::string errFile = dir.path("stderr");
    CliRun r = runTool(VANTREL_CLI, args, dir.root(), errFile);
    fs::remove(errFile);
    return r;
}

TEST(CliConvert, JsonToJsonKeepsTheModelItsQuidsAndItsUnknownKeys)
{
    TempDir dir{"convert"};
    const std::string in = std::string(VANTREL_TEST_DATA) + "/modelFile-example.json";
    const std::string before = slurp(in);
    // An unknown key, which a load and a save keep.
    const std::string withUnknown = dir.write("in.json", before.substr(0, before.rfind('}')) + ", \"Werkzeug\": [1, 2]}\n");

    const CliRun r = runCli(dir, {"convert", withUnknown, "out.json"});

    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "converted " + withUnknown + " to out.json\n");
    EXPECT_EQ(r.err, "");
    std::string difference;
    EXPECT_TRUE(standin::sameModel(*standin::Rose::load(withUnknown), *standin::Rose::load(dir.path("out.json")),
                                   &difference))
        << difference;
    const std::string out = slurp(dir.path("out.json"));
    EXPECT_NE(out.find("\"quid\": \"3E5A0000A010\""), std::string::npos);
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
        std::string err;   // "@" stands for the folder
    } cases[] = {
        {"missing input", {"convert", "fehlt.json", "out.json"},
         "vantrel: cannot read model file \"fehlt.json\": No such file or directory\n"},
        {"Rose's own file as output", {"convert", "in.json", "out.mdl"},
         "vantrel: cannot save model file \"out.mdl\": Rose's own model files (.mdl, .cat, .sub) are not supported "
         "by this version; use a JSON model file\n"},
        {"Rose's own file as input", {"convert", "in.MDL", "out.json"},
         "vantrel: cannot read model file \"in.MDL\": Rose's own model files (.mdl, .cat, .sub) are not supported "
         "by this version; use a JSON model file\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir{"convert"};
        standin::Rose::create()->save(dir.path("in.json"));
        dir.write("in.MDL", slurp(dir.path("in.json")));
        const CliRun r = runCli(dir, c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
        EXPECT_FALSE(fs::exists(dir.path("out.json")));
        EXPECT_FALSE(fs::exists(dir.path("out.mdl")));
    }
}

// Until Rose's own files can be held, a model file with their extension is
// never written as JSON under their name.
TEST(CliConvert, ImportIntoARoseFileIsRefusedAndWritesNothing)
{
    TempDir dir{"convert"};
    const CliRun r = runCli(dir, {"import", std::string(VANTREL_TEST_DATA) + "/demo.ili", "--model", "neu.mdl"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "vantrel: cannot save model file \"neu.mdl\": Rose's own model files (.mdl, .cat, .sub) are not "
                     "supported by this version; use a JSON model file\n");
    EXPECT_FALSE(fs::exists(dir.path("neu.mdl")));
}

TEST(CliConvert, WithoutBothFilesItIsAUsageError)
{
    TempDir dir{"convert"};
    const CliRun r = runCli(dir, {"convert", "nur.json"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("OUT"), std::string::npos) << r.err;
}

}  // namespace
