// Text-mode reading of model files: CR LF becomes LF, Ctrl-Z ends the input,
// whatever the size of the chunks the scanner asks for.

#include "basics/fileSystem.h"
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

class TextInputCases : public ::testing::TestWithParam<std::tuple<TextCase, std::size_t>> {};

TEST_P(TextInputCases, ReadsTextWhateverTheChunkSize)
{
    const auto& [c, max] = GetParam();
    TextInput in(c.raw);
    long last = 99;
    EXPECT_EQ(readAll(in, max, &last), c.text);
    EXPECT_EQ(last, 0);
    // The end stays the end.
    char buf[8];
    EXPECT_EQ(in.read(buf, sizeof buf), 0);
    EXPECT_EQ(in.error(), 0);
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

// An input that owns its bytes gives the memory of what it has read back as
// it goes; what it reads later must be untouched by that, whatever the
// chunk size.
TEST(TextInput, OwnedLongTextReadsWholeWhileItsReadPartGoesBack)
{
    std::string raw;
    std::string text;
    for (int i = 0; raw.size() < (std::size_t{7} << 20); ++i) {
        const std::string line = "Zeile " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), 'x');
        raw += line + (i % 3 == 0 ? "\r\n" : "\n");
        text += line + "\n";
    }
    for (const std::size_t max : {std::size_t{8192}, std::size_t{65536}, std::size_t{3} << 20}) {
        SCOPED_TRACE(max);
        TextInput in(TextInput::owning, std::string(raw));
        EXPECT_EQ(readAll(in, max), text);
    }
}

TEST(TextInput, ReadFailureGivesMinusOneAndTheSystemError)
{
    // A directory opens on this platform, but its bytes cannot be read.
    const TempDir temp("textInput");
    std::string bytes;
    ASSERT_FALSE(fileSystem().readAll(temp.root(), bytes));
    TextInput in(bytes, errno);
    char buf[64];
    EXPECT_EQ(in.read(buf, sizeof buf), -1);
    EXPECT_EQ(in.error(), EISDIR);
}

} // namespace
