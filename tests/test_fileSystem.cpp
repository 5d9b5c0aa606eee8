// The file-system seam's looking and directory operations on the real file
// system, and the tests' faulty file system failing them.
#include "basics/fileSystem.h"
#include "basics/runTemporaries.h"
#include "tests/faultyFileSystem.h"
#include "tests/testSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(FileSystemSeam, StatusTellsFilesDirectoriesAndWriteProtection)
{
    TempDir dir{"seam"};
    const std::string file = dir.write("a.ili", "x");
    const std::string locked = dir.write("ro.ili", "x");
    fs::permissions(locked, fs::perms::owner_write, fs::perm_options::remove);
    const std::string folder = dir.mkdir("sub");
    const struct {
        std::string path;
        bool there;
        bool directory;
        bool readOnly;
        int error;   // when not there
    } cases[] = {
        {file, true, false, false, 0},
        {locked, true, false, true, 0},
        {folder, true, true, false, 0},
        {dir.path("missing"), false, false, false, ENOENT},
        {file + "/below", false, false, false, ENOTDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        FileSystem::Status status;
        errno = 0;
        ASSERT_EQ(realFileSystem().status(c.path, status), c.there);
        if (c.there) {
            EXPECT_EQ(status.directory, c.directory);
            EXPECT_EQ(status.readOnly, c.readOnly);
        } else {
            EXPECT_EQ(lastSystemError().code, c.error);
        }
    }
}

TEST(FileSystemSeam, ListDirectoryGivesTheNamesAsCoreTexts)
{
    TempDir dir{"seam"};
    dir.write("a.ili", "x");
    dir.write("\xC3\xA4nderung.cat", "x");   // "\xE4nderung.cat" in Windows-1252
    dir.write("\xFF" "kaputt.cat", "x");     // no UTF-8: no Windows-1252 form either
    dir.mkdir("sub");
    std::vector<std::string> names{"left from before"};
    ASSERT_TRUE(realFileSystem().listDirectory(dir.root(), names));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.ili", "sub", "\xE4nderung.cat"}));

    names = {"left from before"};
    EXPECT_FALSE(realFileSystem().listDirectory(dir.path("missing"), names));
    EXPECT_EQ(lastSystemError().code, ENOENT);
    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(realFileSystem().listDirectory(dir.path("a.ili"), names));
    EXPECT_EQ(lastSystemError().code, ENOTDIR);
}

TEST(FileSystemSeam, CreateDirectoriesMakesTheMissingOnesAbove)
{
    TempDir dir{"seam"};
    const std::string file = dir.write("plain", "x");
    dir.mkdir("there");
    const struct {
        const char* name;
        std::string path;
        bool made;
        int error;   // when not made
    } cases[] = {
        {"one level", dir.path("neu"), true, 0},
        {"several levels", dir.path("a/b/c"), true, 0},
        {"ending with a separator", dir.path("d/e/"), true, 0},
        {"there already", dir.path("there"), true, 0},
        {"the current directory", "", true, 0},
        {"a file of that name", file, false, ENOTDIR},
        {"a file above", file + "/sub/deeper", false, ENOTDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        errno = 0;
        ASSERT_EQ(realFileSystem().createDirectories(c.path), c.made);
        if (c.made)
            EXPECT_TRUE(fs::is_directory(c.path.empty() ? std::string(".") : c.path));
        else
            EXPECT_EQ(lastSystemError().code, c.error);
    }
    EXPECT_EQ(slurp(file), "x");
}

TEST(FileSystemSeam, CreateDirectoriesStopsAtTheFirstDirectoryThatCannotBeMade)
{
    TempDir dir{"seam"};
    FaultyFileSystem files(FaultyFileSystem::parse("mkdir:ENOSPC:2"));
    {
        const UseFileSystem use(files);
        EXPECT_FALSE(fileSystem().createDirectories(dir.path("a/b/c")));
        EXPECT_EQ(lastSystemError().code, ENOSPC);
    }
    // Looked for from below, made from above; what was made stays.
    EXPECT_EQ(files.lookups(), (std::vector<std::string>{"stat " + dir.path("a/b/c"), "stat " + dir.path("a/b"),
                                                         "stat " + dir.path("a"), "stat " + dir.root(),
                                                         "mkdir " + dir.path("a"), "mkdir " + dir.path("a/b")}));
    EXPECT_TRUE(files.calls().empty());
    EXPECT_TRUE(fs::is_directory(dir.path("a")));
    EXPECT_FALSE(fs::exists(dir.path("a/b")));
}

// The faulty file system fails each looking step as told, and keeps those
// steps out of the writers' calls.
TEST(FileSystemSeam, FaultyFileSystemFailsTheStepsThatLookAndRead)
{
    TempDir dir{"seam"};
    const std::string file = dir.write("a.ili", "0123456789");
    const struct {
        const char* fault;
        bool (*call)(FileSystem&, const TempDir&);
        std::string recorded;   // "@" for the directory
    } cases[] = {
        // Each call answers whether it succeeded; a failed read or listing
        // that leaves something in its output counts as a success.
        {"read:EIO",
         [](FileSystem& f, const TempDir& d) {
             std::string bytes = "old";
             return f.readAll(d.path("a.ili"), bytes) || !bytes.empty();
         },
         "read @/a.ili"},
        // A file opened for reading: the open passes, its reads fail.
        {"read:EACCES",
         [](FileSystem& f, const TempDir& d) {
             const FileSystem::File file = f.openForReading(d.path("a.ili"));
             if (file == FileSystem::noFile)
                 return false;
             char buffer[16];
             const long long got = f.readSome(file, buffer, sizeof buffer);
             const bool more = f.readSome(file, buffer, sizeof buffer) != -1;
             f.close(file);
             return got == 10 && std::string(buffer, 10) == "0123456789" && more;
         },
         "read @/a.ili"},
        {"stat:EACCES",
         [](FileSystem& f, const TempDir& d) {
             FileSystem::Status status;
             return f.status(d.path("a.ili"), status);
         },
         "stat @/a.ili"},
        {"mkdir:EIO", [](FileSystem& f, const TempDir& d) { return f.makeDirectory(d.path("neu")); }, "mkdir @/neu"},
        {"list:EIO",
         [](FileSystem& f, const TempDir& d) {
             std::vector<std::string> names{"old"};
             return f.listDirectory(d.root(), names) || !names.empty();
         },
         "list @"},
        {"copy:ENOSPC", [](FileSystem& f, const TempDir& d) { return f.copyFile(d.path("a.ili"), d.path("b.ili"), FileSystem::Creation::truncate); },
         "copy @/a.ili @/b.ili"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        FaultyFileSystem files(FaultyFileSystem::parse(c.fault));
        EXPECT_FALSE(c.call(files, dir));
        EXPECT_EQ(lastSystemError().code, FaultyFileSystem::parse(c.fault).error);
        std::string recorded = c.recorded;
        for (std::size_t at; (at = recorded.find('@')) != std::string::npos;)
            recorded.replace(at, 1, dir.root());
        EXPECT_EQ(files.lookups(), std::vector<std::string>{recorded});
        EXPECT_TRUE(files.calls().empty());
        // The second call of the step passes.
        EXPECT_TRUE(c.call(files, dir));
    }
    // A failing copy leaves the first half of the source, as a full disk does;
    // its second call copies it whole.
    EXPECT_EQ(slurp(dir.path("b.ili")), "0123456789");
    FaultyFileSystem files(FaultyFileSystem::parse("copy:ENOSPC"));
    fs::remove(dir.path("b.ili"));
    EXPECT_FALSE(files.copyFile(file, dir.path("b.ili"), FileSystem::Creation::truncate));
    EXPECT_EQ(slurp(dir.path("b.ili")), "01234");
}

TEST(FileSystemSeam, FaultTextsNameTheNewSteps)
{
    const struct {
        const char* text;
        FaultyFileSystem::Step step;
        int error;
        int nth;
    } cases[] = {
        // Each call answers whether it succeeded; a failed read or listing
        // that leaves something in its output counts as a success.
        {"read:EIO", FaultyFileSystem::Step::read, EIO, 1},
        {"stat:ENOENT:3", FaultyFileSystem::Step::stat, ENOENT, 3},
        {"mkdir:ENOSPC", FaultyFileSystem::Step::mkdir, ENOSPC, 1},
        {"list:EACCES:2", FaultyFileSystem::Step::list, EACCES, 2},
        {"copy:kill", FaultyFileSystem::Step::copy, 0, 1},
        {"remove:EIO:4", FaultyFileSystem::Step::remove, EIO, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const FaultyFileSystem::Fault fault = FaultyFileSystem::parse(c.text);
        EXPECT_EQ(fault.step, c.step);
        EXPECT_EQ(fault.error, c.error);
        EXPECT_EQ(fault.nth, c.nth);
    }
    EXPECT_THROW(FaultyFileSystem::parse("lookup:EIO"), std::invalid_argument);
}

}  // namespace

namespace {

// A new file is never made through a name that is there: neither a file nor a
// link (to a file, or dangling) is opened or followed, and what it leads to
// keeps its bytes; a run's temporary file steps past such a name.
TEST(FileSystemSeam, ExclusiveCreationNeverOpensANameThatIsThere)
{
    TempDir dir{"seam"};
    const std::string source = dir.write("source.ili", "die Quelle\r\n");
    const std::string outside = dir.write("outside/file", "fremd\r\n");
    const struct {
        const char* name;
        void (*make)(const TempDir&, const std::string& at);
    } cases[] = {
        {"a file", [](const TempDir&, const std::string& at) { std::ofstream(at, std::ios::binary) << "alt\r\n"; }},
        {"a link to a file", [](const TempDir& d, const std::string& at) { fs::create_symlink(d.path("outside/file"), at); }},
        {"a dangling link", [](const TempDir& d, const std::string& at) { fs::create_symlink(d.path("outside/none"), at); }},
    };
    FileSystem& files = realFileSystem();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string at = dir.path("taken");
        c.make(dir, at);
        const auto before = fs::symlink_status(at).type();
        const std::string content = fs::is_symlink(fs::symlink_status(at)) ? fs::read_symlink(at).string() : slurp(at);

        EXPECT_EQ(files.openForWriting(at, FileSystem::Creation::exclusive), FileSystem::noFile);
        EXPECT_TRUE(lastSystemError().alreadyExists());
        EXPECT_FALSE(files.copyFile(source, at, FileSystem::Creation::exclusive));
        EXPECT_TRUE(lastSystemError().alreadyExists());

        EXPECT_EQ(fs::symlink_status(at).type(), before);
        EXPECT_EQ(fs::is_symlink(fs::symlink_status(at)) ? fs::read_symlink(at).string() : slurp(at), content);
        EXPECT_EQ(slurp(outside), "fremd\r\n");
        EXPECT_FALSE(fs::exists(dir.path("outside/none")));
        fs::remove(at);
    }
}

// The run's temporary files: STEM-PID-N, each new; a name that is taken
// (here: the next one, made by hand as a link) is skipped, not opened.
TEST(FileSystemSeam, RunTemporariesAreNewFilesOfNamesOfTheirOwn)
{
    TempDir dir{"seam"};
    const std::string outside = dir.write("outside", "fremd\r\n");
    const std::string stem = dir.path("qvgen.tmp");
    std::string first;
    const FileSystem::File a = createRunTemporary(stem, &first);
    ASSERT_NE(a, FileSystem::noFile);
    realFileSystem().close(a);
    const std::string prefix = stem + "-" + std::to_string(::getpid()) + "-";
    ASSERT_EQ(first.rfind(prefix, 0), 0u) << first;
    const int n = std::stoi(first.substr(prefix.size()));
    fs::create_symlink(outside, prefix + std::to_string(n + 1));

    std::string second;
    const FileSystem::File b = createRunTemporary(stem, &second);
    ASSERT_NE(b, FileSystem::noFile);
    EXPECT_TRUE(realFileSystem().write(b, "neu", 3));
    realFileSystem().close(b);

    EXPECT_EQ(second, prefix + std::to_string(n + 2));
    EXPECT_EQ(slurp(second), "neu");
    EXPECT_EQ(slurp(outside), "fremd\r\n");
    EXPECT_TRUE(removeRunTemporary(first));
    EXPECT_TRUE(removeRunTemporary(second));
    EXPECT_FALSE(fs::exists(first));
    EXPECT_TRUE(fs::is_symlink(prefix + std::to_string(n + 1)));
}

}  // namespace
