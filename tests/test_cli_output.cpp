// The command-line tool when its standard output cannot be written: output
// that went nowhere is no success.

#include "testSupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Runs the tool in dir with standard output on /dev/full (every write fails
// with ENOSPC); gives the exit status and standard error.
CliRun runIntoFullDevice(const TempDir& dir, const std::vector<std::string>& args)
{
    std::string command = "cd " + shellQuoted(dir.root()) + " && " + shellQuoted(VANTREL_CLI);
    for (const std::string& a : args)
        command += " " + shellQuoted(a);
    command += " >/dev/full 2>" + shellQuoted(dir.path("stderr"));
    CliRun r;
    const int status = std::system(command.c_str());
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    r.err = slurp(dir.path("stderr"));
    return r;
}

TEST(CliOutput, AFullStandardOutputEndsEveryCommandWithExit1AndAMessage)
{
    const struct {
        std::vector<std::string> args;
        int exitCode;
    } cases[] = {
        {{"check", "demo.ili"}, 1},
        {{"check", "--json", "--strict", "demo.ili"}, 1},
        {{"check", "missing.ili"}, 1},        // failed anyway: the status stays
        {{"import", "demo.ili", "--model", "new.json"}, 1},
        {{"generate", "--model", "m.json"}, 1},
        {{"convert", "m.json", "copy.json"}, 1},
        {{"--help"}, 1},
        {{"--version"}, 1},
        {{"help", "check"}, 1},
        {{"bogus"}, 2},                       // a usage error keeps its status
    };
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        TempDir dir{"cli-full"};
        dir.write("demo.ili", slurp(std::string(VANTREL_TEST_DATA) + "/demo.ili"));
        ASSERT_EQ(runCliIn(dir, {"import", "demo.ili", "--model", "m.json"}).exitCode, 0);
        const CliRun r = runIntoFullDevice(dir, c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        if (c.exitCode == 1) {
            EXPECT_NE(r.err.find("vantrel: cannot write to standard output"), std::string::npos) << r.err;
        }
    }
}

TEST(CliOutput, AFullStandardErrorThatGetsNothingIsNoFailure)
{
    // The diagnostics go to standard error; a run that writes nothing to a
    // full standard output still succeeds.
    TempDir dir{"cli-full"};
    dir.write("demo.ili", slurp(std::string(VANTREL_TEST_DATA) + "/demo.ili"));
    ASSERT_EQ(runCliIn(dir, {"import", "demo.ili", "--model", "m.json"}).exitCode, 0);
    const std::string command = "cd " + shellQuoted(dir.root()) + " && " + shellQuoted(VANTREL_CLI) +
                                " check demo.ili 2>/dev/full >" + shellQuoted(dir.path("out"));
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(slurp(dir.path("out")), "demo.ili: TRANSFER Demo, MODEL Plan, topics 1, tables 2, domains 1\n");
}

}  // namespace
