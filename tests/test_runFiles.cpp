// The files of one run of the command-line tool: its temporary files are
// new files of its own (never a name or link that is there), two runs in one
// folder take turns, a replaced file keeps its permission bits and group, a
// target the user may not write is refused, and an interrupted run leaves
// none of its temporary files behind.
#include "tests/testSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// An INTERLIS 1 file of the transfer `transfer` with `tables` tables; the
// version changes the length of their texts.
std::string iliOf(const std::string& transfer, int tables, int version)
{
    std::string text = "TRANSFER " + transfer + ";\r\n\tMODEL M\r\n\t\tTOPIC T =\r\n";
    for (int i = 1; i <= tables; ++i) {
        const std::string table = "P" + std::to_string(i);
        text += "\t\t\tTABLE " + table + " =\r\n\t\t\t\tNr : TEXT*" + std::to_string(5 + version) +
                ";\r\n\t\t\t\tName : TEXT*40;\r\n\t\t\tNO IDENT\r\n\t\t\tEND " + table + ";\r\n";
    }
    text += "\t\tEND T.\r\n\tEND M.\r\nFORMAT FREE;\r\nCODE\r\n\tBLANK=DEFAULT, UNDEFINED=DEFAULT, "
            "CONTINUE=DEFAULT;\r\n\tTID=ANY;\r\nEND.\r\n";
    return text;
}

// Every file below root and what it holds ("-> PATH" for a link, "/" for a
// directory), by its path relative to root.
std::map<std::string, std::string> filesBelow(const std::string& root)
{
    std::map<std::string, std::string> files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().string().substr(root.size() + 1);
        const fs::file_status status = it->symlink_status();
        if (fs::is_symlink(status))
            files[name] = "-> " + fs::read_symlink(it->path()).string();
        else if (fs::is_directory(status))
            files[name] = "/";
        else
            files[name] = slurp(it->path());
    }
    return files;
}

// The names of the entries of map, for a message.
std::string namesOf(const std::map<std::string, std::string>& files)
{
    std::string names;
    for (const auto& [name, content] : files)
        names += name + " (" + std::to_string(content.size()) + " bytes)\n";
    return names;
}

// A run of the tool started in the background; its standard output and error
// go to files.
struct Started {
    pid_t pid = -1;
    std::string out;
    std::string err;
};

Started start(const std::vector<std::string>& argv, const std::string& out, const std::string& err)
{
    Started run{::fork(), out, err};
    if (run.pid == 0) {
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(o, 1);
        ::dup2(e, 2);
        // Whatever the test runner does with them, the tool gets them as a shell would.
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    return run;
}

// The wait status of the run.
int finish(const Started& run)
{
    int status = 0;
    while (::waitpid(run.pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// The tool run to its end in the foreground: exit status and standard output.
struct Ended {
    int exit = -1;
    std::string out;
    std::string err;
};

Ended runTool(const TempDir& scratch, const std::vector<std::string>& args)
{
    std::vector<std::string> argv{VANTREL_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    const Started run = start(argv, scratch.path("out"), scratch.path("err"));
    const int status = finish(run);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), slurp(run.out), slurp(run.err)};
}

// A model file `model` made by importing `ili` (written to scratch as NAME.ili, which names the component).
void importInto(const TempDir& scratch, const std::string& model, const std::string& name, const std::string& ili)
{
    const std::string source = scratch.write("src/" + name + ".ili", ili);
    const Ended imported = runTool(scratch, {"import", source, "--model", model});
    ASSERT_EQ(imported.exit, 0) << imported.out << imported.err;
    fs::remove(source);
}

std::string created(const std::string& target)
{
    return "INTERLIS: erstelle *" + target + "*\n";
}

// ---- links where the temporary files, the target and the backup go ----------------------------

// Links in the output folder lead nowhere the run writes: qvgen.tmp and
// bak/qvgen.tmp are not this run's and stay links, and a target and a backup
// that are links are replaced by files, the files they led to left alone.
TEST(RunFiles, LinksInTheOutputFolderAreReplacedNotWrittenThrough)
{
    TempDir dir{"runFiles"};
    const TempDir scratch{"runFilesScratch"};
    const std::string out = dir.mkdir("out");
    const std::string model = out + "/m.json";
    importInto(scratch, model, "A", iliOf("A", 2, 0));
    const std::string modelText = slurp(model);
    const std::map<std::string, std::string> outside{{"tmp", "fremd: qvgen.tmp\n"},
                                                     {"baktmp", "fremd: bak/qvgen.tmp\n"},
                                                     {"target", "das alte Ziel\r\n"},
                                                     {"backup", "die alte Sicherung\r\n"}};
    for (const auto& [name, content] : outside)
        dir.write("outside/" + name, content);
    fs::create_directory(out + "/bak");
    fs::create_symlink(dir.path("outside/tmp"), out + "/qvgen.tmp");
    fs::create_symlink(dir.path("outside/baktmp"), out + "/bak/qvgen.tmp");
    fs::create_symlink(dir.path("outside/target"), out + "/A.ili");
    fs::create_symlink(dir.path("outside/backup"), out + "/bak/A.ili");

    const Ended run = runTool(scratch, {"generate", "--model", model});

    EXPECT_EQ(run.exit, 0) << run.out << run.err;
    EXPECT_EQ(run.out, created(out + "/A.ili") + generateSummary(1, 0, 0));
    EXPECT_EQ(filesBelow(dir.path("outside")), outside);
    // What the new target holds: the same generation in a folder without links.
    const std::string clean = dir.mkdir("clean");
    fs::copy_file(model, clean + "/m.json");
    ASSERT_EQ(runTool(scratch, {"generate", "--model", clean + "/m.json"}).exit, 0);
    const std::map<std::string, std::string> expected{
        {"A.ili", slurp(clean + "/A.ili")},
        {"bak", "/"},
        {"bak/A.ili", "das alte Ziel\r\n"},
        {"bak/qvgen.tmp", "-> " + dir.path("outside/baktmp")},
        {"m.json", modelText},
        {"qvgen.tmp", "-> " + dir.path("outside/tmp")},
    };
    EXPECT_EQ(filesBelow(out), expected);
}

// ---- two runs in one folder ---------------------------------------------------------------------

// Two generations of two models into one folder, started a few milliseconds
// apart, again and again: each run writes its own text under its own name
// and the previous text into bak/, or says that it waits for the other run.
TEST(RunFiles, TwoGenerationsInOneFolderNeverMixTheirTexts)
{
    TempDir dir{"runFiles"};
    const TempDir scratch{"runFilesScratch"};
    const std::string out = dir.mkdir("out");
    // Two versions of each model, alternating from one round to the next, so
    // that every run replaces its target.
    std::map<std::string, std::string> text;   // by model file name: the text it generates
    const std::vector<std::string> names{"A", "B"};
    for (const std::string& name : names) {
        for (int version = 0; version < 2; ++version) {
            const std::string model = "m" + name + std::to_string(version) + ".json";
            importInto(scratch, out + "/" + model, name, iliOf(name, 300, version));
            const Ended solo = runTool(scratch, {"generate", "--model", out + "/" + model});
            ASSERT_EQ(solo.exit, 0) << solo.out;
            text[model] = slurp(out + "/" + name + ".ili");
        }
    }
    std::map<std::string, std::string> models;
    for (const auto& [name, content] : filesBelow(out))
        if (name.size() > 5 && name.substr(name.size() - 5) == ".json")
            models[name] = content;
    ASSERT_EQ(models.size(), 4u);

    std::mt19937 random(20261225);
    int waited = 0;
    const int rounds = 24;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string version = std::to_string(round % 2);
        const std::string before = std::to_string(1 - round % 2);
        const bool bFirst = random() % 2 == 1;
        const auto delay = std::chrono::microseconds(random() % 10000);
        std::map<std::string, Started> runs;
        for (int i = 0; i < 2; ++i) {
            const std::string& name = names[static_cast<std::size_t>(bFirst ? 1 - i : i)];
            if (i == 1)
                std::this_thread::sleep_for(delay);
            runs[name] = start({VANTREL_CLI, "generate", "--model", out + "/m" + name + version + ".json"},
                               scratch.path(name + ".out"), scratch.path(name + ".err"));
        }
        for (const std::string& name : names) {
            const int status = finish(runs[name]);
            const std::string output = slurp(runs[name].out);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name << ": " << output << slurp(runs[name].err);
            const std::string made = created(out + "/" + name + ".ili");
            const std::string alone = made + generateSummary(1, 0, 0);
            const std::string afterWaiting =
                made + "INTERLIS: warte auf einen anderen Lauf, der in <" + out + "> schreibt\n" + generateSummary(1, 0, 0);
            EXPECT_TRUE(output == alone || output == afterWaiting) << name << ": " << output;
            waited += output == afterWaiting ? 1 : 0;
            EXPECT_EQ(slurp(runs[name].err), "") << name;
        }
        std::map<std::string, std::string> expected = models;
        expected["bak"] = "/";
        for (const std::string& name : names) {
            expected[name + ".ili"] = text["m" + name + version + ".json"];
            expected["bak/" + name + ".ili"] = text["m" + name + before + ".json"];
        }
        const std::map<std::string, std::string> found = filesBelow(out);
        EXPECT_EQ(found, expected) << namesOf(found);
        if (found != expected)
            break;
    }
    std::cout << "[ INFO     ] " << waited << " of " << 2 * rounds << " runs waited for the other one\n";
}

// ---- what the user set on a replaced file ------------------------------------------------------------

// A target of mode 600 in the group "users" stays so when the generation
// replaces it, and so does a model file when an import saves it.
TEST(RunFiles, ReplacedFilesKeepTheirPermissionBitsAndGroup)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the files another group";
    const group* users = ::getgrnam("users");
    if (users == nullptr)
        GTEST_SKIP() << "no group users";
    const gid_t other = users->gr_gid;
    TempDir dir{"runFiles"};
    const TempDir scratch{"runFilesScratch"};
    const std::string model = dir.path("m.json");
    importInto(scratch, model, "A", iliOf("A", 2, 0));
    dir.write("A.ili", "TRANSFER Alt;\r\n");
    for (const std::string& path : {model, dir.path("A.ili")}) {
        ASSERT_EQ(::chown(path.c_str(), static_cast<uid_t>(-1), other), 0);
        ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    }
    const auto modeAndGroup = [](const std::string& path) {
        struct stat found {};
        EXPECT_EQ(::lstat(path.c_str(), &found), 0) << path;
        return std::make_pair(found.st_mode & 07777, found.st_gid);
    };
    const std::pair<mode_t, gid_t> set{0600, other};

    const Ended generated = runTool(scratch, {"generate", "--model", model});
    ASSERT_EQ(generated.exit, 0) << generated.out;
    EXPECT_NE(slurp(dir.path("A.ili")), "TRANSFER Alt;\r\n");
    EXPECT_EQ(slurp(dir.path("bak/A.ili")), "TRANSFER Alt;\r\n");
    EXPECT_EQ(modeAndGroup(dir.path("A.ili")), set);

    const std::string modelBefore = slurp(model);
    importInto(scratch, model, "B", iliOf("B", 1, 0));
    EXPECT_NE(slurp(model), modelBefore);
    EXPECT_EQ(modeAndGroup(model), set);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.root()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"A.ili", "bak", "m.json"}));
}

// In a folder anyone may write, a target of root's that the user running the
// tool may not write is refused before anything is written.
TEST(RunFiles, TargetTheUserMayNotWriteIsRefused)
{
    if (::geteuid() != 0 || !fs::exists("/usr/bin/setpriv"))
        GTEST_SKIP() << "needs root and setpriv to run the tool as nobody";
    TempDir dir{"runFiles"};
    const TempDir scratch{"runFilesScratch"};
    const std::string shared = dir.mkdir("shared");
    fs::permissions(dir.root(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(shared, fs::perms::all);
    const std::string model = shared + "/m.json";
    importInto(scratch, model, "A", iliOf("A", 2, 0));
    const std::string target = dir.write("shared/A.ili", "TRANSFER vom Administrator;\r\n");
    ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(model.c_str(), 0644), 0);
    const std::map<std::string, std::string> before = filesBelow(shared);

    const Started run = start({"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", VANTREL_CLI,
                               "generate", "--model", model},
                              scratch.path("out"), scratch.path("err"));
    const int status = finish(run);

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << slurp(run.err);
    EXPECT_EQ(slurp(run.out), "INTERLIS: ??? *** Datei ist schreibgesch\xC3\xBCtzt: " + target + "\n" + generateSummary(0, 0, 1));
    EXPECT_EQ(filesBelow(shared), before);
    struct stat found {};
    ASSERT_EQ(::stat(target.c_str(), &found), 0);
    EXPECT_EQ(found.st_uid, 0u);
    EXPECT_EQ(found.st_mode & 07777, 0644u);
}

// ---- interrupted runs --------------------------------------------------------------------------------

// Starts the tool with args and sends it signal as soon as a file whose name
// starts with one of the prefixes stands in one of the folders; its wait
// status, and whether the signal came while such a file was there.
struct Interrupted {
    int status = 0;
    bool midRun = false;
};

Interrupted interrupt(const TempDir& scratch, const std::vector<std::string>& args, int signal,
                      const std::vector<std::string>& folders, const std::string& prefix)
{
    std::vector<std::string> argv{VANTREL_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    const Started run = start(argv, scratch.path("out"), scratch.path("err"));
    Interrupted result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!result.midRun && std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(run.pid, &status, WNOHANG) == run.pid) {
            result.status = status;
            return result;   // ended before a temporary file was seen
        }
        for (const std::string& folder : folders) {
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(folder, error))
                if (entry.path().filename().string().rfind(prefix, 0) == 0)
                    result.midRun = true;
        }
    }
    ::kill(run.pid, signal);
    result.status = finish(run);
    // It may have ended on its own just before the signal came.
    if (WIFEXITED(result.status))
        result.midRun = false;
    return result;
}

// SIGINT or SIGTERM while the generation writes or reads back its temporary
// file of a large model: the run ends as that signal ends it, without its
// temporary files, the target and the backup whole.
TEST(RunFiles, InterruptedGenerationLeavesNoTemporaryFile)
{
    TempDir dir{"runFiles"};
    const TempDir scratch{"runFilesScratch"};
    const std::string out = dir.mkdir("out");
    importInto(scratch, out + "/new.json", "G", iliOf("G", 1500, 1));
    importInto(scratch, out + "/old.json", "G", iliOf("G", 1500, 0));
    ASSERT_EQ(runTool(scratch, {"generate", "--model", out + "/new.json"}).exit, 0);
    const std::string newText = slurp(out + "/G.ili");
    ASSERT_EQ(runTool(scratch, {"generate", "--model", out + "/old.json"}).exit, 0);
    const std::string oldText = slurp(out + "/G.ili");
    const std::map<std::string, std::string> before = filesBelow(out);

    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        bool seen = false;
        for (int attempt = 0; attempt < 5 && !seen; ++attempt) {
            const Interrupted run =
                interrupt(scratch, {"generate", "--model", out + "/new.json"}, signal, {out, out + "/bak"}, "qvgen.tmp-");
            const std::map<std::string, std::string> after = filesBelow(out);
            if (!run.midRun) {
                // Ran to its end first: the new file in place.
                ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0);
            } else {
                seen = true;
                EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == signal) << run.status;
                // The old file and its backup, or the new file and the old one as backup.
                std::map<std::string, std::string> replaced = before;
                replaced["G.ili"] = newText;
                replaced["bak/G.ili"] = oldText;
                EXPECT_TRUE(after == before || after == replaced) << namesOf(after);
            }
            // The old file in place again, the new one as its backup.
            if (after != before) {
                ASSERT_EQ(runTool(scratch, {"generate", "--model", out + "/old.json"}).exit, 0);
            }
            ASSERT_EQ(filesBelow(out), before);
        }
        EXPECT_TRUE(seen) << "the run always ended before its temporary file was seen";
    }
}

// SIGINT while an import saves a large model file: the model file is the old
// one or the new one, and its temporary file is gone.
TEST(RunFiles, InterruptedSaveLeavesNoTemporaryFile)
{
    TempDir dir{"runFiles"};
    const TempDir scratch{"runFilesScratch"};
    const std::string out = dir.mkdir("out");
    const std::string source = scratch.write("big/G.ili", iliOf("G", 1500, 0));
    importInto(scratch, out + "/m.json", "A", iliOf("A", 1, 0));
    const std::string oldModel = slurp(out + "/m.json");
    const std::string alone = dir.mkdir("alone");
    fs::copy_file(out + "/m.json", alone + "/m.json");
    ASSERT_EQ(runTool(scratch, {"import", source, "--model", alone + "/m.json"}).exit, 0);
    const std::string newModel = slurp(alone + "/m.json");

    bool seen = false;
    for (int attempt = 0; attempt < 5 && !seen; ++attempt) {
        const Interrupted run =
            interrupt(scratch, {"import", source, "--model", out + "/m.json"}, SIGINT, {out}, ".m.json.tmp-");
        const std::map<std::string, std::string> after = filesBelow(out);
        if (!run.midRun) {
            ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0);
        } else {
            seen = true;
            EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGINT) << run.status;
            EXPECT_TRUE(after == (std::map<std::string, std::string>{{"m.json", oldModel}}) ||
                        after == (std::map<std::string, std::string>{{"m.json", newModel}}))
                << namesOf(after);
        }
        std::ofstream(out + "/m.json", std::ios::binary) << oldModel;
    }
    EXPECT_TRUE(seen) << "the import always ended before its temporary file was seen";
}

}  // namespace
