// The UTF-8 warning of `vantrel check` and `vantrel import` as it looks at a
// file's bytes chunk by chunk (Utf8Watch): the same answer however the bytes
// are cut, a sequence split over two chunks included; no answer for a file
// that could not be read; and no more bytes asked for once the answer is
// certain.

#include "app/cli/inputFile.h"
#include "basics/fileSystem.h"
#include "tests/faultyFileSystem.h"
#include "testSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string utf8Text = "f.ili: warning: the file holds UTF-8 multi-byte sequences; INTERLIS 1 files are read as "
                             "Windows-1252";
const std::string bomText = "f.ili: warning: the file starts with a UTF-8 byte-order mark; INTERLIS 1 files are read "
                            "as Windows-1252";

struct WatchCase {
    const char* name;
    std::string bytes;
    std::string warning;
};

const WatchCase watchCases[] = {
    {"Empty", "", ""},
    {"Ascii", "TRANSFER T;\r\nMODEL M\r\n", ""},
    {"TwoBytes", "!! Gew\xC3\xA4sser", utf8Text},
    {"ThreeBytes", "!! 5 \xE2\x82\xAC", utf8Text},
    {"FourBytes", "!! \xF0\x9F\x98\x80 ok", utf8Text},
    {"AtTheVeryStart", "\xC3\xA4", utf8Text},
    {"AfterALongAsciiRun", std::string(37, 'x') + "\xC3\xA4" + std::string(11, 'y'), utf8Text},
    {"Windows1252", "!! Gew\xE4sser", ""},
    {"Utf8ThenWindows1252", "\xC3\xA4" + std::string(20, 'x') + "\xE4", ""},
    {"Windows1252ThenUtf8", "\xE4" + std::string(20, 'x') + "\xC3\xA4", ""},
    {"LoneContinuationByte", "a\x80" "b", ""},
    {"OverlongForm", "!! \xC0\xAF", ""},
    {"Surrogate", "!! \xED\xA0\x80", ""},
    {"AboveTheLastCodePoint", "!! \xF4\x90\x80\x80", ""},
    {"BrokenContinuation", "!! \xE2\x82x", ""},
    {"CutAtTheEnd", "!! \xC3\xA4 \xE2\x82", ""},
    {"ByteOrderMark", "\xEF\xBB\xBFTRANSFER T;", bomText},
    {"ByteOrderMarkAlone", "\xEF\xBB\xBF", bomText},
    {"ByteOrderMarkThenWindows1252", "\xEF\xBB\xBF\xE4", bomText},
    {"HalfAByteOrderMark", "\xEF\xBB", ""},
    {"ByteOrderMarkLater", "a\xEF\xBB\xBF", utf8Text},
};

void PrintTo(const WatchCase& c, std::ostream* os) { *os << c.name; }

class Utf8WatchCases : public ::testing::TestWithParam<WatchCase> {};

// Every cut into two chunks and the cut into single bytes give the warning
// of the bytes whole.
TEST_P(Utf8WatchCases, GivesTheSameWarningHoweverTheBytesAreCut)
{
    const WatchCase& c = GetParam();
    EXPECT_EQ(utf8Warning("f.ili", c.bytes), c.warning);
    for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        Utf8Watch watch;
        if (watch.bytes(std::string_view(c.bytes).substr(0, cut)))
            watch.bytes(std::string_view(c.bytes).substr(cut));
        watch.end();
        EXPECT_EQ(watch.warning("f.ili"), c.warning);
    }
    Utf8Watch single;
    for (const char b : c.bytes)
        single.bytes(std::string_view(&b, 1));
    single.end();
    EXPECT_EQ(single.warning("f.ili"), c.warning);
}

INSTANTIATE_TEST_SUITE_P(All, Utf8WatchCases, ::testing::ValuesIn(watchCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8Watch, AsksForMoreUntilTheAnswerIsCertain)
{
    // A byte-order mark decides at once, a byte that is not UTF-8 too;
    // valid sequences leave it open until the end.
    Utf8Watch bom;
    EXPECT_TRUE(bom.bytes("\xEF\xBB"));
    EXPECT_FALSE(bom.bytes("\xBF" "abc"));
    EXPECT_EQ(bom.warning("f.ili"), bomText);

    Utf8Watch broken;
    EXPECT_FALSE(broken.bytes("abc\xE4" "def"));
    EXPECT_EQ(broken.warning("f.ili"), "");

    Utf8Watch open;
    EXPECT_TRUE(open.bytes("abc\xC3\xA4"));
    EXPECT_TRUE(open.bytes("def"));
    // Not read to the end: no answer yet.
    EXPECT_EQ(open.warning("f.ili"), "");
    open.end();
    EXPECT_EQ(open.warning("f.ili"), utf8Text);
}

TEST(Utf8Watch, AFileThatCouldNotBeReadGetsNoWarning)
{
    for (const char* bytes : {"\xEF\xBB\xBF", "\xC3\xA4"}) {
        Utf8Watch watch;
        watch.bytes(bytes);
        watch.failed();
        EXPECT_EQ(watch.warning("f.ili"), "");
    }
}

// utf8Warning of a path streams the file through the file-system seam: a
// long file whose only sequence lies far behind the first chunk is seen
// whole; a file whose read fails gets no warning.
TEST(Utf8Watch, WarningOfAPathReadsTheFileThroughTheSeam)
{
    const TempDir dir("utf8Warning");
    const std::string late = dir.write("late.ili", std::string(200000, 'x') + "\xC3\xA4" + std::string(70000, 'y'));
    const std::string broken = dir.write("broken.ili", "\xC3\xA4" + std::string(200000, 'x') + "\xE4");
    const std::string missing = dir.path("missing.ili");
    EXPECT_EQ(utf8Warning(late), late + utf8Text.substr(5));
    EXPECT_EQ(utf8Warning(broken), "");
    EXPECT_EQ(utf8Warning(missing), "");

    FaultyFileSystem files(FaultyFileSystem::parse("read:EIO"));
    {
        const UseFileSystem use(files);
        EXPECT_EQ(utf8Warning(late), "");
        EXPECT_EQ(utf8Warning(late), late + utf8Text.substr(5));
    }
    EXPECT_EQ(files.lookups(), (std::vector<std::string>{"read " + late, "read " + late}));
    EXPECT_TRUE(files.calls().empty());
}

} // namespace
