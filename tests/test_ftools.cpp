#include "basics/ftools.h"
#include "basics/qvex.h"
#include "testSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Each test works in a fresh directory of its own below the system's temp directory.
class FtoolsFiles : public testing::Test {
protected:
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(path("ro.txt"), fs::perms::owner_write, fs::perm_options::add, ignored);
    }
    std::string path(const std::string& name) const { return dir_.path(name); }
    std::string write(const std::string& name, const std::string& content) const {
        return dir_.write(name, content);
    }
    static std::string read(const std::string& p) { return slurp(p); }

private:
    TempDir dir_{"ftools"};
};

TEST_F(FtoolsFiles, Exists) {
    const std::string file = write("a.ili", "x");
    fs::create_directory(path("sub"));
    const struct {
        std::string path;
        bool expected;
    } cases[] = {
        {file, true},
        {path("sub"), true},
        {path("missing.ili"), false},
        {path("nodir/a.ili"), false},
        {file + "/below-a-file", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ftools::exists(c.path), c.expected) << c.path;
}

TEST_F(FtoolsFiles, Readonly) {
    EXPECT_FALSE(ftools::readonly(write("rw.txt", "x")));
    const std::string ro = write("ro.txt", "x");
    fs::permissions(ro, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    EXPECT_TRUE(ftools::readonly(ro));
}

TEST_F(FtoolsFiles, ReadonlyOfMissingFileThrows) {
    const std::string missing = path("missing.ili");
    try {
        ftools::readonly(missing);
        FAIL() << "no exception";
    } catch (const EXftools& ex) {
        EXPECT_EQ(ex.exname, "EXftools");
        EXPECT_EQ(ex.code, 4);
        EXPECT_EQ(ex.module, "FTfstatus");
        EXPECT_EQ(ex.function, "readonly");
        EXPECT_EQ(ex.message,
                  "kann nicht bestimmen ob die Datei <" + missing + "> schreibgesch\xFCtzt ist.");
    }
}

TEST_F(FtoolsFiles, MkdirCreatesOneDirectory) {
    const std::string bak = path("bak");
    ftools::mkdir(bak);
    EXPECT_TRUE(fs::is_directory(bak));
}

TEST_F(FtoolsFiles, MkdirFailures) {
    fs::create_directory(path("bak"));
    const std::string file = write("plain", "x");
    // The system's reason follows the text.
    const struct {
        std::string dir;
        const char* reason;
    } cases[] = {
        {path("bak"), "17 File exists"},                  // exists already
        {path("a/b"), "2 No such file or directory"},     // intermediate directory missing
        {file + "/sub", "20 Not a directory"},            // parent is a regular file
        {file, "17 File exists"},                         // a file of that name exists
    };
    for (const auto& [dir, reason] : cases) {
        try {
            ftools::mkdir(dir);
            ADD_FAILURE() << "no exception for " << dir;
        } catch (const EXftools& ex) {
            EXPECT_EQ(ex.code, 3) << dir;
            EXPECT_EQ(ex.module, "FTctrl");
            EXPECT_EQ(ex.function, "mkdir");
            EXPECT_EQ(ex.message, "kann Verzeichnis <" + dir + "> nicht erzeugen: " + reason);
        }
    }
}

TEST_F(FtoolsFiles, CopyWritesAndReplaces) {
    std::string content;
    for (int i = 0; i < 100000; ++i) content += static_cast<char>(i * 7);  // all bytes, several buffers
    const std::string from = write("big.ili", content);
    const struct {
        const char* name;
        std::string to;
    } cases[] = {
        {"new target", path("new.ili")},
        {"longer existing target", write("old.ili", std::string(300000, 'o'))},
        {"same again", path("new.ili")},
    };
    for (const auto& c : cases) {
        ftools::copy(from, c.to);
        EXPECT_TRUE(read(c.to) == content) << c.name;
    }
    ftools::copy(write("empty", ""), path("new.ili"));
    EXPECT_EQ(read(path("new.ili")), "");
}

TEST_F(FtoolsFiles, CopyFailures) {
    const std::string file = write("a.ili", "inhalt");
    fs::create_directory(path("dir"));
    const struct {
        const char* name;
        std::string from;
        std::string to;
        const char* linuxError;  // "<errno> <strerror>" as glibc gives it
    } cases[] = {
        {"source missing", path("missing.ili"), path("b.ili"), "2 No such file or directory"},
        {"source is a directory", path("dir"), path("b.ili"), "21 Is a directory"},
        {"target directory missing", file, path("nodir/b.ili"), "2 No such file or directory"},
        {"target is a directory", file, path("dir"), "21 Is a directory"},
        {"target below a regular file", file, file + "/b.ili", "20 Not a directory"},
        {"source and target the same file", file, file, "22 Invalid argument"},
#ifdef __linux__
        {"write fails", file, "/dev/full", "28 No space left on device"},
#endif
    };
    for (const auto& c : cases) {
        try {
            ftools::copy(c.from, c.to);
            ADD_FAILURE() << "no exception: " << c.name;
        } catch (const EXftools& ex) {
            EXPECT_EQ(ex.code, 1) << c.name;
            EXPECT_EQ(ex.module, "FTctrl");
            EXPECT_EQ(ex.function, "copy");
            const std::string head = "Kann Datei <" + c.from + "> nicht nach <" + c.to + "> kopieren. ";
            ASSERT_EQ(ex.message.compare(0, head.size(), head), 0) << ex.message;
            const std::string error = ex.message.substr(head.size());
#ifdef __linux__
            EXPECT_EQ(error, c.linuxError) << c.name;
#else
            EXPECT_TRUE(!error.empty() && error[0] >= '0' && error[0] <= '9') << ex.message;
#endif
        }
    }
    EXPECT_EQ(read(file), "inhalt");  // the failed copy onto itself left the file alone
    EXPECT_FALSE(fs::exists(path("b.ili")));  // a directory as source creates no target
}

#ifdef __linux__
TEST(Syserrtext, NumberAndSystemText) {
    errno = ENOENT;
    EXPECT_EQ(ftools::syserrtext(), "2 No such file or directory");
    errno = EACCES;
    EXPECT_EQ(ftools::syserrtext(), "13 Permission denied");
}
#endif

struct SplitCase {
    std::string path;
    std::string result;
    std::string part;  // extension or name
};

TEST(Splitext, Cases) {
    const SplitCase cases[] = {
        {"C:\\daten.alt\\modell", "C:\\daten.alt\\modell", ""},
        {"C:/daten.alt/modell.ili", "C:/daten.alt/modell", "ili"},
        {"x\\modell.ili", "x\\modell", "ili"},
        {".ili", "", "ili"},
        {"a.tar.gz", "a", "tar.gz"},
        {"d/a.b\\c", "d/a.b\\c", ""},
        {"d\\a.b/c.x", "d\\a.b/c", "x"},
        {"modell.", "modell", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        std::string ext = "old";
        EXPECT_EQ(ftools::splitext(c.path, &ext), c.result) << c.path;
        EXPECT_EQ(ext, c.part) << c.path;
        EXPECT_EQ(ftools::splitext(c.path), c.result) << c.path;
    }
}

TEST(Splitdir, Cases) {
    const SplitCase cases[] = {
        {"C:\\ili\\modell.ili", "C:\\ili", "modell.ili"},
        {"modell.ili", "", "modell.ili"},
        {"\\modell.ili", "", "modell.ili"},
        {"/modell.ili", "", "modell.ili"},
        {"C:/ili/", "C:/ili", ""},
        {"a\\b", "a", "b"},
        {"x/y\\z.ili", "x/y", "z.ili"},
        {"x\\y/z.ili", "x\\y", "z.ili"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        std::string name = "old";
        EXPECT_EQ(ftools::splitdir(c.path, &name), c.result) << c.path;
        EXPECT_EQ(name, c.part) << c.path;
        EXPECT_EQ(ftools::splitdir(c.path), c.result) << c.path;
    }
}

}  // namespace
