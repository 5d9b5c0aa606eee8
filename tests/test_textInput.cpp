// Text-mode reading of model files: CR LF becomes LF, Ctrl-Z ends the input,
// whatever the size of the chunks the scanner asks for, for a text in memory
// and for a file streamed in chunks of any size.

#include "basics/fileSystem.h"
#include "interlis/fileBytesWatcher.h"
#include "interlis/textInput.h"
#include "testSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Reads the whole input in chunks of at most `max` bytes. Each chunk goes
// into a buffer of exactly `max` bytes, so that a write past it is caught by
// the address sanitizer. Stops at the first 0 or -1.
std::string readAll(TextInput& in, std::size_t max, long* last = nullptr)
{
    std::string text;
    for (int guard = 0; guard < 100000; ++guard) {
        std::vector<char> buf(max);
        long n = in.read(buf.data(), max);
        if (last)
            *last = n;
        if (n <= 0)
            break;
        EXPECT_LE(static_cast<std::size_t>(n), max);
        text.append(buf.data(), static_cast<std::size_t>(n));
    }
    return text;
}

struct TextCase {
    const char* name;
    std::string raw;
    std::string text;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

const TextCase textCases[] = {
    {"Empty", "", ""},
    {"PlainLines", "TRANSFER T;\nMODEL M\n", "TRANSFER T;\nMODEL M\n"},
    {"CrLfBecomesLf", "a\r\nb\r\n", "a\nb\n"},
    {"OnlyCrLfs", "\r\n\r\n\r\n", "\n\n\n"},
    {"LoneCrStays", "a\rb", "a\rb"},
    {"CrAtEndStays", "ab\r", "ab\r"},
    {"CrCrLf", "a\r\r\nb", "a\r\nb"},
    {"LfCrIsNotAPair", "a\n\rb", "a\n\rb"},
    {"CtrlZEndsInput", std::string("ab\x1A" "cd\r\nef"), "ab"},
    {"CtrlZFirst", std::string("\x1A" "abc"), ""},
    {"CrBeforeCtrlZStays", std::string("a\r\x1A\n"), "a\r"},
    {"ZeroByteIsText", std::string("a\0b", 3), std::string("a\0b", 3)},
    {"HighBytesAreText", "Erl\xE4uterung \xFF\x80", "Erl\xE4uterung \xFF\x80"},
};

// A file opened for reading, closed at the end of the scope.
class OpenForReading {
public:
    explicit OpenForReading(const std::string& path) : file(fileSystem().openForReading(path)) {}
    ~OpenForReading()
    {
        if (file != FileSystem::noFile)
            fileSystem().close(file);
    }
    OpenForReading(const OpenForReading&) = delete;
    OpenForReading& operator=(const OpenForReading&) = delete;

    const FileSystem::File file;
};

// Keeps what a streamed input shows its watcher.
struct SeenBytes : FileBytesWatcher {
    bool bytes(std::string_view chunk) override
    {
        EXPECT_FALSE(chunk.empty());
        EXPECT_FALSE(ended || failedRead);
        seen.append(chunk);
        ++chunks;
        return wantsAll;
    }
    void end() override { ended = true; }
    void failed() override { failedRead = true; }

    bool wantsAll = true;
    std::string seen;
    int chunks = 0;
    bool ended = false;
    bool failedRead = false;
};

// Reads in to its end in reads of at most max bytes: text, then the end, which
// stays the end.
void expectTextThenTheEnd(TextInput& in, std::size_t max, const std::string& text)
{
    long last = 99;
    EXPECT_EQ(readAll(in, max, &last), text);
    EXPECT_EQ(last, 0);
    char buf[8];
    EXPECT_EQ(in.read(buf, sizeof buf), 0);
    EXPECT_EQ(in.error(), 0);
}

class TextInputCases : public ::testing::TestWithParam<std::tuple<TextCase, std::size_t>> {};

TEST_P(TextInputCases, ReadsTextWhateverTheChunkSize)
{
    const auto& [c, max] = GetParam();
    TextInput in(c.raw);
    expectTextThenTheEnd(in, max, c.text);
}

// Chunk sizes 2 and 3 put every CR LF pair across a chunk boundary at some
// position; 8192 is the scanner's own block size.
INSTANTIATE_TEST_SUITE_P(All, TextInputCases,
                         ::testing::Combine(::testing::ValuesIn(textCases),
                                            ::testing::Values<std::size_t>(2, 3, 4, 8192)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_max" +
                                    std::to_string(std::get<1>(info.param));
                         });

// The same texts streamed from a file in raw chunks of 1, 2, 3 and 5 bytes:
// every CR LF pair and every Ctrl-Z falls on a chunk boundary at some size.
// The watcher sees the file's bytes whole, those after a Ctrl-Z too once the
// input is finished.
TEST_P(TextInputCases, StreamedFileReadsTheSameWhateverTheRawChunkSize)
{
    const auto& [c, max] = GetParam();
    const TempDir temp("textInput");
    const std::string path = temp.write("t.ili", c.raw);
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5}}) {
        SCOPED_TRACE(chunk);
        const OpenForReading open(path);
        ASSERT_NE(open.file, FileSystem::noFile);
        SeenBytes watcher;
        TextInput in(open.file, &watcher, chunk);
        expectTextThenTheEnd(in, max, c.text);
        in.finish();
        EXPECT_EQ(watcher.seen, c.raw);
        EXPECT_TRUE(watcher.ended);
        EXPECT_FALSE(watcher.failedRead);
    }
}

TEST(TextInput, LongTextWithCrLfAtEveryChunkBoundary)
{
    // 8191 letters and then CR LF: the CR ends the first raw block of an
    // 8192-byte read, its LF starts the next.
    std::string raw;
    std::string text;
    for (int i = 0; i < 5; ++i) {
        raw += std::string(8190 + i, 'x') + "\r\n";
        text += std::string(8190 + i, 'x') + "\n";
    }
    TextInput in(raw);
    EXPECT_EQ(readAll(in, 8192), text);
}

// A long file streamed in chunks of the default size: CR LF pairs fall on
// chunk boundaries of both the file's chunks and the scanner's, and what is
// read later must be untouched by the reuse of the chunk buffer, whatever the
// size the scanner asks for.
TEST(TextInput, StreamedLongTextReadsWhole)
{
    std::string raw;
    std::string text;
    for (int i = 0; raw.size() < (std::size_t{7} << 20); ++i) {
        const std::string line = "Zeile " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), 'x');
        raw += line + (i % 3 == 0 ? "\r\n" : "\n");
        text += line + "\n";
    }
    const TempDir temp("textInput");
    const std::string path = temp.write("long.ili", raw);
    for (const std::size_t max : {std::size_t{8192}, std::size_t{65536}, std::size_t{3} << 20}) {
        SCOPED_TRACE(max);
        const OpenForReading open(path);
        TextInput in(open.file);
        EXPECT_EQ(readAll(in, max), text);
    }
}

// A watcher that has seen enough is not given the rest of the file after a
// Ctrl-Z; one that wants it gets it in chunks, and then the end.
TEST(TextInput, FinishReadsTheRestOnlyForAWatcherThatWantsIt)
{
    const std::string raw = std::string(10, 'a') + "\x1A" + std::string(20, 'b');
    const TempDir temp("textInput");
    const std::string path = temp.write("z.ili", raw);
    for (const bool wantsAll : {true, false}) {
        SCOPED_TRACE(wantsAll);
        const OpenForReading open(path);
        SeenBytes watcher;
        watcher.wantsAll = wantsAll;
        TextInput in(open.file, &watcher, 4);
        EXPECT_EQ(readAll(in, 64), std::string(10, 'a'));
        in.finish();
        // The text ends in the third chunk.
        EXPECT_EQ(watcher.seen, wantsAll ? raw : raw.substr(0, 12));
        EXPECT_EQ(watcher.chunks, wantsAll ? 8 : 3);
        EXPECT_EQ(watcher.ended, wantsAll);
        char buf[8];
        EXPECT_EQ(in.read(buf, sizeof buf), 0);
    }
}

TEST(TextInput, ReadFailureGivesMinusOneAndTheSystemError)
{
    // A directory opens on this platform, but its bytes cannot be read.
    const TempDir temp("textInput");
    const OpenForReading open(temp.root());
    ASSERT_NE(open.file, FileSystem::noFile);
    SeenBytes watcher;
    TextInput in(open.file, &watcher);
    char buf[64];
    EXPECT_EQ(in.read(buf, sizeof buf), -1);
    EXPECT_EQ(in.error(), EISDIR);
    EXPECT_EQ(in.read(buf, sizeof buf), -1);
    EXPECT_TRUE(watcher.failedRead);
    EXPECT_FALSE(watcher.ended);
}

} // namespace
