/*
 * Pins down the text of a trace line and the conditions under which it is written. traceLine is
 * checked directly: it joins module, function and text, turns tabs and line ends into blanks and
 * cuts the line to 510 characters before the closing line feed. trace is checked through captured
 * standard error, outside Windows only, with VANTREL_TRACE switched on and off; there the line
 * arrives converted to UTF-8. The fixture puts the variable back after each test.
 */
#include "basics/qvtrace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

struct TraceCase {
    const char* name;
    const char* module;
    const char* function;
    std::string text;
    std::string expected;
};

TEST(TraceLine, Cases) {
    // With 19 characters taken by the prefix, 510 - 19 = 491 characters of text fit; the closing
    // line feed comes on top of the 510.
    const std::string prefix = "Import.importIli() ";  // 19 characters
    // Each control character is replaced on its own, so a carriage return with its line feed gives
    // two blanks. A missing module changes the separator from "." to "::".
    const TraceCase cases[] = {
        {"module given", "Import", "importIli", "keine Tabelle <Gebaeude> in Thema <Bodenbedeckung>",
         "Import.importIli() keine Tabelle <Gebaeude> in Thema <Bodenbedeckung>\n"},
        {"null module", nullptr, "importIli", "text", "::importIli() text\n"},
        {"empty module", "", "importIli", "text", "::importIli() text\n"},
        {"empty text", "Import", "importIli", "", "Import.importIli() \n"},
        {"tabs and line ends become blanks", "Import", "importIli", "a\tb\r\nc\n",
         "Import.importIli() a b  c \n"},
        {"exactly 510 characters kept", "Import", "importIli", std::string(491, 'x'),
         prefix + std::string(491, 'x') + "\n"},
        {"511 cut to 510", "Import", "importIli", std::string(492, 'x') + "y",
         prefix + std::string(491, 'x') + "\n"},
        {"600 cut to 510", "Import", "importIli", std::string(600, 'z'),
         prefix + std::string(491, 'z') + "\n"},
        {"umlaut bytes untouched", "Import", "importIli", "schreibgesch\xFCtzt",
         "Import.importIli() schreibgesch\xFCtzt\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(traceLine(c.module, c.function, c.text.c_str()), c.expected) << c.name;
    }
}

TEST(TraceLine, NullFunctionAndText) {
    // Null counts as empty text, and the separators around it stay.
    EXPECT_EQ(traceLine("Import", nullptr, nullptr), "Import.() \n");
}

TEST(TraceLine, OverlongModuleIsCut) {
    const std::string module(600, 'm');
    const std::string line = traceLine(module.c_str(), "f", "text");
    // The limit applies to the whole line, so an overlong module pushes out function and text, but
    // not the line feed.
    EXPECT_EQ(line, std::string(510, 'm') + "\n");
}

TEST(TraceLine, LongTextWithLineFeedsIsOneLine) {
    std::string text;
    // Gives 600 characters, with the prefix 619, of which 510 are kept. Finding the first line
    // feed at index 510 shows that those in the text were replaced.
    for (int i = 0; i < 100; ++i) text += "Zeile\n";
    const std::string line = traceLine("Import", "importIli", text.c_str());
    ASSERT_EQ(line.size(), 511u);
    EXPECT_EQ(line.find('\n'), 510u);
}

#ifndef _WIN32
// On POSIX the line goes to standard error only while VANTREL_TRACE is set.
class TraceOutput : public testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("VANTREL_TRACE");
        // Keeps "unset" apart from "set but empty", so that TearDown can restore either state.
        hadOld_ = old != nullptr;
        // Copies the value, because a later setenv may invalidate the pointer that getenv
        // returned.
        if (hadOld_) old_ = old;
    }
    void TearDown() override {
        if (hadOld_) setenv("VANTREL_TRACE", old_.c_str(), 1);
        else unsetenv("VANTREL_TRACE");
    }
    static std::string traced() {
        testing::internal::CaptureStderr();
        trace("Import", "importIli", __FILE__, __LINE__, 0, "kaputt\nund weg");
        return testing::internal::GetCapturedStderr();
    }

private:
    bool hadOld_ = false;
    std::string old_;
};

TEST_F(TraceOutput, WritesWhenEnabled) {
    setenv("VANTREL_TRACE", "1", 1);
    EXPECT_EQ(traced(), "Import.importIli() kaputt und weg\n");
}

// The core's Windows-1252 text reaches the terminal as UTF-8; the line is cut
// before the conversion, as on Windows.
TEST_F(TraceOutput, WritesUtf8) {
    setenv("VANTREL_TRACE", "1", 1);
    const struct {
        const char* name;
        std::string text;
        std::string line;
    } cases[] = {
        {"Umlauts", "Datei <Gew\xE4sser.ili> \x80 \xDF", "Import.f() Datei <Gew\xC3\xA4sser.ili> \xE2\x82\xAC \xC3\x9F\n"},
        {"Ascii", "ok", "Import.f() ok\n"},
        {"CutAt510", std::string(600, '\xFC'), "Import.f() " + [] {
             std::string s;
             // The prefix "Import.f() " has 11 characters, so 499 of the 600 umlauts remain, each
             // becoming two bytes. A cut to 510 bytes after the conversion would leave only 249
             // whole ones.
             for (int i = 0; i < 510 - 11; ++i) s += "\xC3\xBC";
             return s;
         }() + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        trace("Import", "f", __FILE__, __LINE__, 0, c.text.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    }
}

TEST_F(TraceOutput, SilentWhenUnsetOrEmpty) {
    unsetenv("VANTREL_TRACE");
    EXPECT_EQ(traced(), "");
    // An empty value switches the output off just as a missing variable does.
    setenv("VANTREL_TRACE", "", 1);
    EXPECT_EQ(traced(), "");
}
#endif

}  // namespace
