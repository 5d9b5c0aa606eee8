// The INTERLIS 1 scanner: token rules and priorities, token values, line
// counting, explanations, comments, skipped characters, long tokens.

#include "interlis/iliNames.h"
#include "interlis/iliParser.h"
#include "interlis/scanner.h"
#include "interlis/textInput.h"
#include "basics/fileSystem.h"
#include "parse.hpp"
#include "testSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace {

// One reserved word with the parser's code for it. The text comes from the # operator in the table
// below, so it is a string literal, and render() can return it without any ownership to settle.
struct Keyword {
    const char* text;
    int code;
};

// The value of the token scanned last.
YYSTYPE yylval;

// The one list of the reserved words, with the grammar's token of each.
const Keyword keywords[] = {
#define ILI_KEYWORD(word) {#word, TOK_##word},
#include "interlis/iliKeywordList.h"
#undef ILI_KEYWORD
};

std::string number(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// One token as text: a keyword as itself, punctuation as itself, and the
// value tokens with their values, e.g. NAME(Bahn), INT(95), HEX(95),
// DEC(1.5,S-3,d1), EXPL(text). An INTEGER or HEXCODE that does not fit 32
// bits shows its value and "big".
std::string render(int code)
{
    // The code decides which member of yylval is read, so it must be the code of the scan made
    // last. With an older code the wrong member would be read.
    switch (code) {
    case TOK_NAME:
    case TOK_EXPLANATION: {
        // A reference to the pointer inside yylval, not a copy, so that the reset below clears
        // yylval itself. The text is deleted here, which means a NAME or EXPLANATION can be
        // rendered once per scan: a second call would dereference null.
        std::string*& text = code == TOK_NAME ? yylval.name.text : yylval.text;
        std::string s = (code == TOK_NAME ? "NAME(" : "EXPL(") + *text + ")";
        delete text;
        text = nullptr;
        return s;
    }
    case TOK_INTEGER:
    case TOK_HEXCODE: {
        const intToken& t = yylval.integer;
        std::string s = (code == TOK_INTEGER ? "INT(" : "HEX(") + number(t.value);
        if (t.fits) {
            // The count appears only where it differs from the value, so the usual token stays
            // short, as INT(95). A wrong count adds ",count=..." and breaks the comparison with
            // the expected text.
            if (t.count != t.value)
                s += ",count=" + std::to_string(t.count);
        } else {
            // The limit is that of a signed 32 bit integer: 2147483647 gives INT(2147483647),
            // while 2147483648 gives INT(2147483648,big), and 0x80000000 likewise gives
            // HEX(2147483648,big). The count is left out in this case.
            s += ",big";
        }
        return s + ")";
    }
    case TOK_DECIMAL: {
        const numToken& t = yylval.decimal;
        // A positive scale is printed without its sign, and a number typed without a scale shows
        // S0: 2.25S+12 becomes DEC(2.25,S12,d2), and -12 becomes DEC(-12,S0,d0).
        return "DEC(" + number(t.value) + ",S" + std::to_string(t.scale) + ",d" + std::to_string(t.decimals) + ")";
    }
    case TOK_BADNUMBER:
        return "BADNUMBER";
    case TOK_ARROW:
        return "->";
    case TOK_BACKARROW:
        return "<-";
    case TOK_DOTDOT:
        return "..";
    default:
        break;
    }
    for (const Keyword& k : keywords)
        if (k.code == code)
            return k.text;
    // Punctuation uses its own character code as the token code, so the code converts straight
    // back to text. Zero is kept out because it means the end of the input.
    if (code > 0 && code < 256)
        return std::string(1, static_cast<char>(code));
    // A token without a case above gets a text that matches no expected list, so a token added to
    // the grammar shows up as a failed comparison together with its number.
    return "?" + std::to_string(code);
}

// Collects the reader's error channel while it lives.
struct ChannelListener {
    // Subscribed by its address, so a ChannelListener has to stay where it was made. A copy would
    // not be subscribed itself, yet its destructor would unsubscribe.
    yyerrListener listener;
    ChannelListener() { yyerr::instance().subscribe(&listener); }
    ~ChannelListener() { yyerr::instance().unsubscribe(&listener); }
};

// What one run of scan() yields. The vectors tokens, lines and valueLines run in parallel: entry i
// of each belongs to the same token.
struct Scanned {
    std::vector<std::string> tokens;
    std::vector<int> lines;     // yylineno when each token was returned
    std::vector<int> valueLines;   // the line in the value of a NAME or END, 0 for other tokens
    // Stays 0 if the end is not reached within the loop's limit. Lines count from 1, so the
    // comparison with an expected line then fails.
    int linesAtEnd = 0;         // yylineno when 0 was returned
    std::string stderrText;     // what went to the standard error stream
    std::string messages;       // what went to the error channel
    bool secondEndIsZero = false;
};

// Scans `bytes` (unchanged, so CR LF stays CR LF) until the end of the
// input, and asks once more after the end.
Scanned scan(const std::string& bytes)
{
    Scanned r;
    TextInput text(bytes);
    // Subscribed before the scanner starts, so that a message from any point of the scan is
    // collected.
    ChannelListener channel;
    IliScanner scanner;
    ::testing::internal::CaptureStderr();
    scanner.start(text);
    // The limit keeps a scanner that never returns 0 from hanging the tests. The longest token
    // list here has 20000 entries, far below it.
    for (int guard = 0; guard < 1000000; ++guard) {
        int code = scanner.scan(yylval);
        if (code == 0) {
            r.linesAtEnd = scanner.line();
            break;
        }
        // NAME and END bring a line number in their value. 0 marks the other tokens and cannot be
        // mistaken for a line, since counting starts at 1.
        r.valueLines.push_back(code == TOK_NAME ? yylval.name.line : code == TOK_END ? yylval.end.line : 0);
        r.tokens.push_back(render(code));
        r.lines.push_back(scanner.line());
    }
    // Asked before stop(), while the input is still attached. The outputs are fetched after this
    // call, so anything printed or reported a second time at the end would show in them too.
    r.secondEndIsZero = scanner.scan(yylval) == 0;
    scanner.stop();
    // Ends the capture begun above. GoogleTest allows one capture of standard error at a time, so
    // this must happen before scan() is called again.
    r.stderrText = ::testing::internal::GetCapturedStderr();
    r.messages = channel.listener.messages;
    return r;
}

using Tokens = std::vector<std::string>;

// The expected standard error text for n skipped characters, one line for each of them, even when
// they stand side by side.
std::string skipped(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "unzulaessige Zeichen\n";
    return s;
}

// ---- keywords ---------------------------------------------------------------

// The generation's list of reserved words is the scanner's: every word of it
// scans as a keyword, and every keyword of the scanner is in it, in every
// other spelling not.
TEST(Scanner, TheReservedWordsOfTheGenerationAreExactlyTheKeywords)
{
    // Equal sizes together with the lookups in both loops tie the two lists to each other; a word
    // missing from one of them breaks a check here.
    ASSERT_EQ(iliKeywords().size(), std::size(keywords));
    for (const std::string_view word : iliKeywords()) {
        SCOPED_TRACE(std::string(word));
        EXPECT_TRUE(isIliKeyword(word));
        const Tokens tokens = scan(std::string(word)).tokens;
        ASSERT_EQ(tokens.size(), 1u);
        // rfind with position 0 looks at the start of the text only, so npos means that the token
        // does not begin with "NAME(".
        EXPECT_EQ(tokens[0].rfind("NAME(", 0), std::string::npos);
    }
    for (const Keyword& k : keywords) {
        SCOPED_TRACE(k.text);
        EXPECT_TRUE(isIliKeyword(k.text));
        std::string lower = k.text;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Lower case always gives a different word, as every keyword contains a letter: even I16
        // becomes i16.
        EXPECT_FALSE(isIliKeyword(lower));
        EXPECT_FALSE(isIliKeyword(std::string(k.text) + "S"));
    }
}

TEST(Scanner, WhatIsOneName)
{
    struct Case {
        std::string text;
        bool name;
    };
    const Case cases[] = {
        {"a", true}, {"Z9_", true}, {"Gew_2", true}, {"TABLE", true}, {"", false}, {"2a", false},
        {"_a", false}, {"a-b", false}, {"a b", false}, {"L\xE4nge", false}, {"a.b", false}, {"\xC4", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isIliName(c.text), c.name);
        // A name is exactly what the scanner gives as one NAME.
        const Tokens tokens = scan(c.text + " ").tokens;
        // Comparing the text as well as the count matters for input such as "_a": the underscore
        // is skipped and one token NAME(a) remains, which is not NAME(_a). The empty text gives no
        // token at all and so is no name either.
        const bool oneName = tokens.size() == 1 && tokens[0] == "NAME(" + c.text + ")";
        // A keyword has the form of a name but scans as its own token: for TABLE, isIliName is
        // true while oneName is false. The comparison would fail for it without this condition.
        if (!isIliKeyword(c.text)) {
            EXPECT_EQ(oneName, c.name);
        }
    }
}

TEST(Scanner, EveryKeywordInCapitalsIsItsToken)
{
    // A fixed number, because the other tests take their words from the list itself and would
    // still pass if a word vanished from it. Adding or removing a keyword means changing this
    // number.
    ASSERT_EQ(std::size(keywords), 51u);
    for (const Keyword& k : keywords) {
        SCOPED_TRACE(k.text);
        EXPECT_EQ(scan(k.text).tokens, Tokens{k.text});
    }
}

// flex needs the keywords as patterns of their own: the rules of scanner.l
// are exactly the words of the list, and the grammar has a keyword token
// for each word and for nothing else (END, then ANY to WITHOUT).
TEST(Scanner, TheScannersKeywordRulesAreTheList)
{
    std::ifstream in(std::string(VANTREL_SOURCE) + "/interlis/scanner.l");
    ASSERT_TRUE(in) << "scanner.l not found";
    std::vector<std::string> rules;
    for (std::string line; std::getline(in, line);) {
        // Only lines with a quote in the first column are taken as rules, so a keyword pattern has
        // to start its line in scanner.l to be found.
        if (line.size() < 3 || line[0] != '"')
            continue;
        const std::size_t close = line.find('"', 1);
        const std::string word = line.substr(1, close - 1);
        // With no closing quote, close is npos and the word above holds the rest of the line; the
        // first condition rejects it. Demanding capitals and digits throughout then leaves out
        // patterns for punctuation.
        if (close != std::string::npos && !word.empty() &&
            std::all_of(word.begin(), word.end(), [](char c) { return std::isupper(c) || std::isdigit(c); }))
            rules.push_back(word);
    }
    std::vector<std::string> listed(std::begin(iliKeywords()), std::end(iliKeywords()));
    std::vector<std::string> sortedRules = rules;
    std::sort(sortedRules.begin(), sortedRules.end());
    // Only the rules were sorted, so this also requires iliKeywords() to be in ascending order
    // already. A word with two rules in scanner.l fails here as well.
    EXPECT_EQ(sortedRules, listed);

    std::vector<int> codes;
    for (const Keyword& k : keywords)
        codes.push_back(k.code);
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(std::adjacent_find(codes.begin(), codes.end()), codes.end()) << "two words with one token";
    // The 51 words are END plus the 50 codes from TOK_ANY to TOK_WITHOUT. As the codes are all
    // different and the loop below keeps them in that range, no code in the range can be without a
    // word. This relies on the grammar declaring these tokens one after another.
    EXPECT_EQ(static_cast<std::size_t>(TOK_WITHOUT - TOK_ANY + 1) + 1, std::size(keywords));
    for (const Keyword& k : keywords)
        EXPECT_TRUE(k.code == TOK_END || (k.code >= TOK_ANY && k.code <= TOK_WITHOUT)) << k.text;
}

TEST(Scanner, KeywordsInOtherCaseOrLongerWordsAreNames)
{
    for (const Keyword& k : keywords) {
        SCOPED_TRACE(k.text);
        std::string lower = k.text;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string title = std::string(1, k.text[0]) + lower.substr(1);
        // For TABLE the input becomes "table TABLES XTABLE Table ", and each word must come back
        // as one NAME. The longer words show that a keyword does not match as a mere part of a
        // word.
        std::vector<std::string> words = {lower, std::string(k.text) + "S", std::string("X") + k.text};
        if (title != k.text)   // I16 and I32 have no small letters after the first
            words.push_back(title);
        std::string input;
        Tokens expected;
        for (const std::string& w : words) {
            input += w + " ";
            expected.push_back("NAME(" + w + ")");
        }
        EXPECT_EQ(scan(input).tokens, expected);
    }
}

// ---- token rules and priorities ------------------------------------------------

struct ScanCase {
    // Becomes part of the test's name, so it must be unique within its table and made of letters,
    // digits and underscores; GoogleTest rejects other names.
    const char* name;
    std::string input;
    Tokens tokens;
    int skippedChars = 0;   // lines "unzulaessige Zeichen" on standard error
};

// GoogleTest finds this overload by argument type and prints the name instead of the raw bytes of
// the object.
void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

// The longest match wins, and what cannot continue a token starts the next: "1.5S-" gives
// DEC(1.5,S0,d1), then NAME(S), then one skipped minus. In "1....2" no digit follows the first
// point, so INT(1) comes first and then ".." twice. Literals such as "\xFF" "B" are split because
// a hex escape would swallow the following letter B, and input with a zero byte needs its length
// given, or the string would end there.
const ScanCase scanCases[] = {
    {"KeywordAndName", "MODEL Bahn", {"MODEL", "NAME(Bahn)"}},
    {"LowerCaseKeywordIsName", "model Bahn", {"NAME(model)", "NAME(Bahn)"}},
    {"TopicsAndTopicAreNames", "TOPICS Topic TOPIC", {"NAME(TOPICS)", "NAME(Topic)", "TOPIC"}},
    {"KeywordGluedToPunctuation", "END Bahn.END;", {"END", "NAME(Bahn)", ".", "END", ";"}},
    {"NameWithDigitsAndUnderscores", "a_1b_2__ Z9", {"NAME(a_1b_2__)", "NAME(Z9)"}},
    {"UnderscoreAtStartIsSkipped", "_abc", {"NAME(abc)"}, 1},
    {"Coord2WithThreeDecimals", "COORD2 480.000 70.000 850.000 310.000",
     {"COORD2", "DEC(480,S0,d3)", "DEC(70,S0,d3)", "DEC(850,S0,d3)", "DEC(310,S0,d3)"}},
    {"RangeWithoutBlanks", "[0..100]", {"[", "INT(0)", "..", "INT(100)", "]"}},
    {"RangeWithBlanks", "[ 0 .. 100 ]", {"[", "INT(0)", "..", "INT(100)", "]"}},
    {"DecimalRange", "[-1.50..2.5]", {"[", "DEC(-1.5,S0,d2)", "..", "DEC(2.5,S0,d1)", "]"}},
    {"HexAndDecimalCodes", "0x5F 95 0X5f 0x0", {"HEX(95)", "INT(95)", "HEX(95)", "HEX(0)"}},
    {"HexWithoutDigits", "0x", {"INT(0)", "NAME(x)"}},
    {"HexWithoutHexDigit", "0xG1", {"INT(0)", "NAME(xG1)"}},
    {"LeadingZeros", "007", {"INT(7)"}},
    {"DecimalWithNegativeScale", "1.5S-3", {"DEC(1.5,S-3,d1)"}},
    {"DecimalWithScaleOnly", "1S3", {"DEC(1,S3,d0)"}},
    {"DecimalWithPlusScale", "2.25S+12", {"DEC(2.25,S12,d2)"}},
    {"TrailingZerosCountAsDecimals", "12.50", {"DEC(12.5,S0,d2)"}},
    {"SignMakesDecimal", "-12 +3 -0.5", {"DEC(-12,S0,d0)", "DEC(3,S0,d0)", "DEC(-0.5,S0,d1)"}},
    {"DigitsThenPoint", "1.", {"INT(1)", "."}},
    {"PointThenDigits", ".5", {".", "INT(5)"}},
    {"ExponentIsAName", "1e5", {"INT(1)", "NAME(e5)"}},
    {"DecimalThenS", "1.5S", {"DEC(1.5,S0,d1)", "NAME(S)"}},
    {"DecimalThenSAndSign", "1.5S-", {"DEC(1.5,S0,d1)", "NAME(S)"}, 1},
    {"ThreePoints", "...", {"..", "."}},
    {"FourPoints", "1....2", {"INT(1)", "..", "..", "INT(2)"}},
    {"MinusBeforeArrow", "-->X", {"->", "NAME(X)"}, 1},
    {"Arrows", "->A <-B", {"->", "NAME(A)", "<-", "NAME(B)"}},
    {"LoneLessThan", "< >", {">"}, 1},
    {"Punctuation", ".,=;:*[]()>", {".", ",", "=", ";", ":", "*", "[", "]", "(", ")", ">"}},
    {"TextCount", "TEXT*10", {"TEXT", "*", "INT(10)"}},
    {"TextSignedCount", "TEXT*-10", {"TEXT", "*", "DEC(-10,S0,d0)"}},
    {"IntegerBeyond32Bits", "9999999999", {"INT(9999999999,big)"}},
    {"LargestInt32", "2147483647 2147483648", {"INT(2147483647)", "INT(2147483648,big)"}},
    {"HexBeyond32Bits", "0x7FFFFFFF 0x80000000 0x100000000",
     {"HEX(2147483647)", "HEX(2147483648,big)", "HEX(4294967296,big)"}},
    {"ScaleBeyond32Bits", "1S99999999999 2", {"BADNUMBER", "INT(2)"}},
    {"SingleCharactersOutsideTheRules", "#'\"!/+-", {}, 7},
    {"CommentToEndOfLine", "A !! B C\nD", {"NAME(A)", "NAME(D)"}},
    {"CommentAtEndWithoutLineFeed", "A !!x", {"NAME(A)"}},
    {"EmptyCommentAtEnd", "A!!", {"NAME(A)"}},
    {"SingleBangIsSkipped", "!A", {"NAME(A)"}, 1},
    {"Explanation", "//text//", {"EXPL(text)"}},
    {"ExplanationKeepsSingleSlashAndBlanks", "// a/b //", {"EXPL( a/b )"}},
    {"ExplanationSlashBeforeLineFeed", "//a/\nb//", {"EXPL(a/\nb)"}},
    {"EmptyExplanation", "////", {"EXPL()"}},
    {"ThreeSlashesCloseWithFirstTwo", "//a///X", {"EXPL(a)", "NAME(X)"}, 1},
    {"ExplanationKeepsKeywordsAndComments", "//END !! x//", {"EXPL(END !! x)"}},
    {"ExplanationKeepsHighBytes", "//Erl\xE4uterung//", {"EXPL(Erl\xE4uterung)"}},
    {"CarriageReturnAloneIsSkipped", "A\rB", {"NAME(A)", "NAME(B)"}, 1},
    {"CrLfIsALineFeed", "A\r\nB", {"NAME(A)", "NAME(B)"}},
    {"CrLfInsideExplanation", "//a\r\nb//", {"EXPL(a\nb)"}},
    {"HighBytesAreSkipped", "A\xE4\x80\xFF" "B", {"NAME(A)", "NAME(B)"}, 3},
    {"ZeroByteIsSkipped", std::string("A\0B", 3), {"NAME(A)", "NAME(B)"}, 1},
    {"FormFeedIsSkipped", "A\fB", {"NAME(A)", "NAME(B)"}, 1},
    {"TabsAndBlanks", "\tA \t B\t", {"NAME(A)", "NAME(B)"}},
    {"CtrlZEndsInput", std::string("A\x1A" "B C"), {"NAME(A)"}},
    {"Empty", "", {}},
};

class ScannerCases : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScannerCases, Tokens)
{
    const ScanCase& c = GetParam();
    Scanned r = scan(c.input);
    EXPECT_EQ(r.tokens, c.tokens);
    // Skipped characters are reported on standard error and not on the error channel, which must
    // stay empty for these inputs.
    EXPECT_EQ(r.stderrText, skipped(c.skippedChars));
    EXPECT_EQ(r.messages, "");
    EXPECT_TRUE(r.secondEndIsZero);
}

INSTANTIATE_TEST_SUITE_P(All, ScannerCases, ::testing::ValuesIn(scanCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- line counting ----------------------------------------------------------------

struct LineCase {
    const char* name;
    std::string input;
    // One entry per expected token, in order, explanations and punctuation included.
    std::vector<int> lines;
    int linesAtEnd;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

const LineCase lineCases[] = {
    {"OneLine", "A B", {1, 1}, 1},
    {"LineFeeds", "A\nB\n\nC\n", {1, 2, 4}, 5},
    {"CrLfCountsOnce", "A\r\nB\r\n\r\nC", {1, 2, 4}, 4},
    {"LoneCrDoesNotCount", "A\rB\r\rC", {1, 1, 1}, 1},
    {"CommentKeepsItsLineFeed", "!! one\n!! two\nA", {3}, 3},
    {"LineFeedsInsideExplanation", "//a\nb\n//X", {3, 3}, 3},
    {"SlashLineFeedInsideExplanation", "//a/\n//\nX", {2, 3}, 3},
    {"TokenAfterThirdLineFeed", "TRANSFER T;\nMODEL M\nTOPIC A =\nEND", {1, 1, 1, 2, 2, 3, 3, 3, 4}, 4},
    {"NamesAndEndsAfterExplanations", "//a\n//A\r\n\r\nEND //\n\n// B END", {2, 2, 4, 6, 6, 6}, 6},
};

class ScannerLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(ScannerLines, CountsLineFeeds)
{
    const LineCase& c = GetParam();
    Scanned r = scan(c.input);
    EXPECT_EQ(r.lines, c.lines);
    EXPECT_EQ(r.linesAtEnd, c.linesAtEnd);
    // A NAME and an END carry the line they stand on.
    ASSERT_EQ(r.valueLines.size(), r.lines.size());
    for (std::size_t i = 0; i < r.lines.size(); ++i) {
        if (r.valueLines[i] != 0) {
            EXPECT_EQ(r.valueLines[i], r.lines[i]) << "token " << i << ": " << r.tokens[i];
        }
    }
    // Without a NAME or END the loop above would compare nothing and the case would pass
    // unnoticed, so every entry of lineCases needs at least one of them.
    EXPECT_NE(r.valueLines, std::vector<int>(r.lines.size(), 0)) << "no NAME or END in the case";
}

INSTANTIATE_TEST_SUITE_P(All, ScannerLines, ::testing::ValuesIn(lineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- explanation left open -----------------------------------------------------------

struct OpenExplanationCase {
    const char* name;
    std::string input;
    Tokens tokens;
    std::string message;
};

void PrintTo(const OpenExplanationCase& c, std::ostream* os) { *os << c.name; }

const OpenExplanationCase openExplanationCases[] = {
    {"Plain", "A //abc", {"NAME(A)", "EXPL(abc)"},
     "Zeile 1: Ende der Datei in Erl\xE4uterung (//...//)\n"},
    {"AfterSingleSlash", "//ab/", {"EXPL(ab/)"}, "Zeile 1: Ende der Datei in Erl\xE4uterung (//...//)\n"},
    {"Empty", "//", {"EXPL()"}, "Zeile 1: Ende der Datei in Erl\xE4uterung (//...//)\n"},
    {"OverLines", "\n//a\nb\n", {"EXPL(a\nb\n)"}, "Zeile 4: Ende der Datei in Erl\xE4uterung (//...//)\n"},
    {"CtrlZEndsIt", std::string("//a\x1A//"), {"EXPL(a)"}, "Zeile 1: Ende der Datei in Erl\xE4uterung (//...//)\n"},
};

class ScannerOpenExplanation : public ::testing::TestWithParam<OpenExplanationCase> {};

TEST_P(ScannerOpenExplanation, ReportedOnceAndDelivered)
{
    const OpenExplanationCase& c = GetParam();
    Scanned r = scan(c.input);
    EXPECT_EQ(r.tokens, c.tokens);
    // The whole channel text is compared, and it was fetched after the second request at the end,
    // so a repeated message would fail here.
    EXPECT_EQ(r.messages, c.message);
    EXPECT_TRUE(r.secondEndIsZero);
}

INSTANTIATE_TEST_SUITE_P(All, ScannerOpenExplanation, ::testing::ValuesIn(openExplanationCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- long tokens and long skipped runs -------------------------------------------------

// Long token texts shortened to their start and length, so that a failure
// shows what differs without printing 100 kB.
Tokens brief(const Tokens& tokens)
{
    Tokens out;
    // A name of N and 102400 letters a renders to 102407 bytes and is shortened to "NAME(N", 14
    // letters a and "...(102407 bytes)". Both sides of a comparison must pass through here; lost
    // or doubled bytes then show as a different length.
    for (const std::string& t : tokens)
        out.push_back(t.size() <= 40 ? t : t.substr(0, 20) + "...(" + std::to_string(t.size()) + " bytes)");
    return out;
}

struct LongCase {
    const char* name;
    std::string input;
    Tokens tokens;
    int linesAtEnd;
};

void expectScans(const LongCase& c)
{
    SCOPED_TRACE(c.name);
    Scanned r = scan(c.input);
    EXPECT_EQ(brief(r.tokens), brief(c.tokens));
    EXPECT_EQ(r.linesAtEnd, c.linesAtEnd);
    // Blanks, comments and line breaks are no skipped characters in the sense of the warning,
    // however long the run, so nothing may be printed for them.
    EXPECT_EQ(r.stderrText, "");
    EXPECT_EQ(r.messages, "");
}

std::string crLfs(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "\r\n";
    return s;
}

TEST(Scanner, LongExplanationsAndLongTextsOfShortTokens)
{
    std::string longExplanation;
    for (int i = 0; i < 1000; ++i)
        longExplanation += std::string(100, 'x') + (i % 2 ? "/y" : "\n");
    std::string manyTokens;
    Tokens manyExpected;
    for (int i = 0; i < 20000; ++i) {
        manyTokens += "a" + std::to_string(i) + (i % 7 ? " " : "\r\n");
        manyExpected.push_back("NAME(a" + std::to_string(i) + ")");
    }
    const LongCase cases[] = {
        {"Explanation", "//" + longExplanation + "//X", {"EXPL(" + longExplanation + ")", "NAME(X)"}, 501},
        {"ManyTokens", manyTokens, manyExpected, 1 + 20000 / 7 + 1},
        {"BlanksBelowTheBufferSize", "A" + std::string(16000, ' ') + "B", {"NAME(A)", "NAME(B)"}, 1},
    };
    for (const LongCase& c : cases)
        expectScans(c);
}

// A single token or skipped run longer than the scanner's 16 kB input buffer
// makes the scanner ask for the input in small pieces (down to one byte);
// nothing after it may be lost. Smallest case that once failed: "A", 16382
// blanks, "B".
TEST(Scanner, TokensAndSkippedRunsLongerThanTheBufferKeepTheRest)
{
    // 102400 bytes, more than six times the buffer, so one token or run has to be read across
    // several refills.
    const std::size_t big = 100 * 1024;
    // Each entry but CommentAtEnd and Name has a token after the long part, which shows whether
    // the rest survived. In Decimals all 20000 digits count as decimals, although the value itself
    // is rounded to what a double can hold.
    const LongCase cases[] = {
        {"BlanksOfBufferSize", "A" + std::string(16382, ' ') + "B", {"NAME(A)", "NAME(B)"}, 1},
        {"Comment", "A !!" + std::string(big, 'c') + "\nB", {"NAME(A)", "NAME(B)"}, 2},
        {"CommentAtEnd", "A !!" + std::string(big, 'c'), {"NAME(A)"}, 1},
        {"Blanks", "A" + std::string(big, ' ') + "B", {"NAME(A)", "NAME(B)"}, 1},
        {"LineFeeds", "A" + std::string(big, '\n') + "B", {"NAME(A)", "NAME(B)"}, 1 + static_cast<int>(big)},
        {"CrLfRun", "A" + crLfs(20000) + "B", {"NAME(A)", "NAME(B)"}, 20001},
        {"Name", "N" + std::string(big, 'a'), {"NAME(N" + std::string(big, 'a') + ")"}, 1},
        {"ExplanationWithoutSlash", "//" + std::string(big, 'e') + "// X", {"EXPL(" + std::string(big, 'e') + ")", "NAME(X)"}, 1},
        {"Decimals", "0." + std::string(20000, '5') + " A", {"DEC(0.55555555555555558,S0,d20000)", "NAME(A)"}, 1},
    };
    for (const LongCase& c : cases)
        expectScans(c);
}

// ---- starting again, read failures ------------------------------------------------------

TEST(Scanner, StartDropsTheRestOfTheEarlierInput)
{
    IliScanner scanner;
    // Left unread on purpose after the second token: the remaining names, the line count of 2 and
    // an explanation that is never closed must not reach the second input.
    TextInput firstText("A\nB\nC D E //open");
    scanner.start(firstText);
    ASSERT_EQ(render(scanner.scan(yylval)), "NAME(A)");
    ASSERT_EQ(render(scanner.scan(yylval)), "NAME(B)");
    ASSERT_EQ(scanner.line(), 2);
    scanner.stop();

    TextInput secondText("X Y");
    scanner.start(secondText);
    // Checked before the first scan, so it is start() that has to set the line back to 1 and not
    // the reading of a token.
    EXPECT_EQ(scanner.line(), 1);
    EXPECT_EQ(render(scanner.scan(yylval)), "NAME(X)");
    EXPECT_EQ(render(scanner.scan(yylval)), "NAME(Y)");
    EXPECT_EQ(scanner.scan(yylval), 0);
    EXPECT_EQ(scanner.line(), 1);
    scanner.stop();
}

TEST(Scanner, ReadFailureIsAScannerFailure)
{
    // A directory opens on this platform, but its bytes cannot be read.
    const TempDir temp("scanner");
    const FileSystem::File directory = fileSystem().openForReading(temp.root());
    // Opening has to succeed, otherwise the test would meet a failed open instead of the failed
    // read it is about.
    ASSERT_NE(directory, FileSystem::noFile);
    TextInput text(directory);
    IliScanner scanner;
    scanner.start(text);
    // start() stands outside the try block: the failure is expected from the first scan(), when
    // bytes are needed, and a ScannerFailure thrown earlier would fail the test.
    try {
        scanner.scan(yylval);
        ADD_FAILURE() << "no ScannerFailure";
    } catch (const ScannerFailure& e) {
        // The system's part of the message is built with strerror here too, so the test does not
        // depend on the wording of the C library.
        EXPECT_EQ(std::string(e.what()), std::string("Fehler beim Lesen der Datei: ") + std::strerror(EISDIR));
    }
    scanner.stop();
    // The test opened the directory and closes it itself, after stop() has ended the scanner's use
    // of the input.
    fileSystem().close(directory);
}

// A sink set for the warnings gets each skipped character's line and the
// warning's text, and nothing goes to standard error; without one the text
// goes there as before.
TEST(Scanner, WarningSinkGetsTheLineOfEverySkippedCharacter)
{
    struct {
        const char* name;
        std::string input;
        std::vector<int> lines;
    } cases[] = {
        {"None", "MODEL Bahn", {}},
        {"FirstLine", "MODEL ? Bahn", {1}},
        {"LaterLinesCrLf", "MODEL\r\nBahn\r\n\xE4 ?\r\n\r\n$", {3, 3, 5}},
        {"InAComment", "!! ? \n?", {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> lines;
        std::string texts;
        // The sink refers to the local variables of this round, so it must not stay set beyond it.
        // The call returns the sink that was set before, which is kept for putting back.
        const ScannerWarningSink old = setScannerWarningSink([&](int line, const std::string& text) {
            lines.push_back(line);
            texts += text + "\n";
        });
        const Scanned withSink = scan(c.input);
        // Put back before the second scan, which needs the default way to standard error, and
        // before lines and texts go out of scope.
        setScannerWarningSink(old);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(texts, skipped(static_cast<int>(c.lines.size())));
        EXPECT_EQ(withSink.stderrText, "");

        const Scanned withDefault = scan(c.input);
        EXPECT_EQ(withDefault.stderrText, skipped(static_cast<int>(c.lines.size())));
        // Where the warnings go must not influence the scanning: the same input gives the same
        // tokens with and without a sink.
        EXPECT_EQ(withDefault.tokens, withSink.tokens);
    }
}

} // namespace
