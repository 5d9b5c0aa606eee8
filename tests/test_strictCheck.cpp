// The strict checks on small model files, one per finding, and on files that
// give none (the examples, the corpus): each finding with its line and text.

#include "interlis/iliDatDef.h"
#include "interlis/interlis.h"
#include "interlis/strictCheck.h"

#include "testSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Checks StrictCheck end to end: a model text is written to a temporary file, read with readili
// while a check is alive, and the check's findings are turned into text and compared whole with
// the expected lines. The table of cases drives one parameterized test, and inTopic supplies the
// frame around most of its texts. Separate tests cover CR LF line ends, the life of the sink a
// check installs, and files that must give no finding. Wherever findings are asked for, the check
// is built before the read, because it collects the DERIVATIVES section during reading.
const std::string codeTail = "FORMAT FREE;\n"
                             "CODE BLANK = DEFAULT, UNDEFINED = DEFAULT, CONTINUE = DEFAULT; TID = ANY; END.\n";

// Lines 1 to 3 open the topic A; `body` starts on line 4.
std::string inTopic(const std::string& body, const std::string& after = "END A.\nEND M.\n")
{
    // A body must end with its own line end, or the END A. of `after` lands on its last line and
    // the expected line numbers shift. A case that passes its own `after` has to close the topic
    // and the model itself, as the default does.
    return "TRANSFER T;\nMODEL M\nTOPIC A =\n" + body + after + codeTail;
}

// "a1 : DATE; a2 : DATE; ..." on one line.
std::string attributes(int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "a" + std::to_string(i) + " : DATE; ";
    return text;
}

std::string lines(const std::vector<Finding>& findings)
{
    // No findings give an empty string, which is what the cases without findings expect. The order
    // of the findings is kept, so a wrong order fails a comparison too.
    std::string text;
    for (const Finding& f : findings)
        text += std::to_string(f.line) + ": " + f.message + "\n";
    return text;
}

// The findings of the file as "LINE: MESSAGE" lines.
std::string findingsOf(const std::string& path)
{
    // The check has to exist before readili runs: its sink receives the DERIVATIVES section only
    // while it lives. The transfer is declared after it and so is destroyed first.
    StrictCheck check;
    std::unique_ptr<TransferDef> transfer(readili(path, nullptr));
    return lines(check.findings(*transfer));
}

// One model file and the exact findings it must give; an empty `findings` means that the file is
// accepted.
struct Case {
    const char* name;
    std::string text;
    // Umlauts are written as hex escapes. Such an escape takes in every hex digit that follows, so
    // a literal must be split if the next letter is one of a to f; h, n and s, as used here, end
    // it.
    std::string findings;   // "LINE: MESSAGE\n" each, Windows-1252
};

// GoogleTest finds this function by argument-dependent lookup and prints just the name for a
// parameter, not the bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case cases[] = {
    // Names after END.
    {"EndOfTable", inTopic("TABLE Strasse =\nn : DATE;\nNO IDENT\nEND Strase;\n"),
     "7: END <Strase> passt nicht zu TABLE <Strasse> (Zeile 4)\n"},
    {"EndOfTopic", inTopic("TABLE X = n : DATE; NO IDENT END X;\n", "END B.\nEND M.\n"),
     "5: END <B> passt nicht zu TOPIC <A> (Zeile 3)\n"},
    {"EndOfModel", inTopic("TABLE X = n : DATE; NO IDENT END X;\n", "END A.\n\nEND Modell.\n"),
     "7: END <Modell> passt nicht zu MODEL <M> (Zeile 2)\n"},
    {"EndsInDerivatives",
     inTopic("TABLE X = n : DATE; NO IDENT END X;\n",
             "END A.\nEND M.\nDERIVATIVES D\nTOPIC B =\nTABLE Y = n : DATE; NO IDENT END Z;\nEND C.\nEND E.\n"),
     "9: END <Z> passt nicht zu TABLE <Y> (Zeile 9)\n"
     "10: END <C> passt nicht zu TOPIC <B> (Zeile 8)\n"
     "11: END <E> passt nicht zu DERIVATIVES <D> (Zeile 7)\n"},
    {"EndNamesDifferOnlyInCase", inTopic("TABLE X = n : DATE; NO IDENT END x;\n"),
     "4: END <x> passt nicht zu TABLE <X> (Zeile 4)\n"},
    // Names twice in one list.
    {"TableTwice", inTopic("TABLE X = n : DATE; NO IDENT END X;\nTABLE Y = n : DATE; NO IDENT END Y;\n"
                           "TABLE X = m : DATE; NO IDENT END X;\n"),
     "6: Tabelle <X> in Thema <A> schon in Zeile 4 definiert\n"},
    {"AttributeTwiceAlsoAsRelation",
     inTopic("TABLE X = n : DATE; NO IDENT END X;\nTABLE Y =\nn : DATE;\nr : -> X;\nn : TEXT*3;\nr : -> X;\n"
             "NO IDENT\nEND Y;\n"),
     "8: Attribut <n> in Tabelle <Y> schon in Zeile 6 definiert\n"
     "9: Attribut <r> in Tabelle <Y> schon in Zeile 7 definiert\n"},
    // Long lists are compared through a hash table.
    {"AttributeTwiceInALongList", inTopic("TABLE X =\n" + attributes(40) + "\na3 : DATE;\nNO IDENT END X;\n"),
     "6: Attribut <a3> in Tabelle <X> schon in Zeile 5 definiert\n"},
    {"LineAttributeTwice",
     inTopic("TABLE X =\nf : SURFACE WITH (STRAIGHTS) VERTEX COORD2 0 0 1 1\nLINEATTR =\nart : DATE;\n"
             "art : TEXT*2;\nEND;\nNO IDENT\nEND X;\n"),
     "8: Linienattribut <art> von Attribut <f> schon in Zeile 7 definiert\n"},
    // A line attribute may have the name of a table attribute: each list on its own.
    {"LineAttributeNamedAsATableAttribute",
     inTopic("TABLE X =\nart : DATE;\nf : AREA WITH (STRAIGHTS) VERTEX COORD2 0 0 1 1 WITHOUT OVERLAPS > 0.1\n"
             "LINEATTR = art : DATE; END;\nNO IDENT\nEND X;\n"),
     ""},
    {"EnumerationElementTwice",
     "TRANSFER T;\nMODEL M\nDOMAIN Z = (gut,\nmittel (a, b,\na),\ngut (a));\n"
     "TOPIC A = TABLE X = z : (x, y, x); NO IDENT END X;\nEND A.\nEND M.\n" +
         codeTail,
     "5: Element <a> der Aufz\xE4hlung von Wertebereich <Z> schon in Zeile 4 definiert\n"
     "6: Element <gut> der Aufz\xE4hlung von Wertebereich <Z> schon in Zeile 3 definiert\n"
     "7: Element <x> der Aufz\xE4hlung von Attribut <z> schon in Zeile 7 definiert\n"},
    // Only elements of one level are compared.
    {"EnumerationNamesOnOtherLevels", inTopic("TABLE X = z : (a (a, b), b (c), c); NO IDENT END X;\n"), ""},
    // Minimum above maximum.
    {"Ranges",
     "TRANSFER T;\nDOMAIN\nK = COORD2 0 500.00 10 300.00;\nH = COORD3 0 0 9 1 1 1;\nMODEL M\nTOPIC A =\n"
     "TABLE X =\nb : [5 .. -1];\nd : DIM1 2.0 1.5;\nf : DIM2 1S2 99;\nr : RADIANS 7 0;\ng : GRADS 400 0;\n"
     "w : DEGREES 360.0 -0.5;\nNO IDENT\nEND X;\nEND A.\nEND M.\n" +
         codeTail,
     "3: Wertebereich <K>: COORD2, Achse N: Minimum 500.00 gr\xF6sser als Maximum 300.00\n"
     "4: Wertebereich <H>: COORD3, Achse H: Minimum 9 gr\xF6sser als Maximum 1\n"
     "8: Attribut <b>: Bereich: Minimum 5 gr\xF6sser als Maximum -1\n"
     "9: Attribut <d>: DIM1: Minimum 2.0 gr\xF6sser als Maximum 1.5\n"
     "10: Attribut <f>: DIM2: Minimum 1S2 gr\xF6sser als Maximum 99\n"
     "11: Attribut <r>: RADIANS: Minimum 7 gr\xF6sser als Maximum 0\n"
     "12: Attribut <g>: GRADS: Minimum 400 gr\xF6sser als Maximum 0\n"
     "13: Attribut <w>: DEGREES: Minimum 360.0 gr\xF6sser als Maximum -0.5\n"},
    {"RangesOfVerticesAndLineAttributes",
     "TRANSFER T;\nMODEL M\nDOMAIN\nL = POLYLINE WITH (STRAIGHTS) VERTEX COORD2 9 0 1 1;\nTOPIC A =\nTABLE X =\n"
     "f : SURFACE WITH (ARCS) VERTEX COORD3 0 0 0 1 1 1\nLINEATTR =\nh : DIM1 3 2;\nEND;\nNO IDENT\nEND X;\n"
     "END A.\nEND M.\n" +
         codeTail,
     "4: Wertebereich <L>: VERTEX COORD2, Achse E: Minimum 9 gr\xF6sser als Maximum 1\n"
     "9: Linienattribut <h>: DIM1: Minimum 3 gr\xF6sser als Maximum 2\n"},
    // Bounds are compared by value: 1.5S3 is 1500, 2S3 is 2000.
    {"ScaledAndEqualBounds",
     inTopic("TABLE X =\na : [1.5S3 .. 2000];\nb : [2S3 .. 1500];\nc : DIM1 4 4.0;\nd : [-0.0 .. 0];\n"
             "e : [1S30 .. 9S29];\nf : [5S-1 .. 0.4];\ng : [-5S-40 .. -4S-40];\nh : [4S-40 .. 5S-40];\n"
             "NO IDENT END X;\n"),
     "6: Attribut <b>: Bereich: Minimum 2S3 gr\xF6sser als Maximum 1500\n"
     "9: Attribut <e>: Bereich: Minimum 1S30 gr\xF6sser als Maximum 9S29\n"
     "10: Attribut <f>: Bereich: Minimum 5S-1 gr\xF6sser als Maximum 0.4\n"},
    {"TextOfLengthZero",
     "TRANSFER T;\nMODEL M\nDOMAIN Leer = TEXT*0; Eins = TEXT*1;\nTOPIC A =\nTABLE X =\nt : TEXT*0;\n"
     "NO IDENT\nEND X;\nEND A.\nEND M.\n" +
         codeTail,
     "3: Wertebereich <Leer>: TEXT*0, die L\xE4nge muss mindestens 1 sein\n"
     "6: Attribut <t>: TEXT*0, die L\xE4nge muss mindestens 1 sein\n"},
    // The findings of the DERIVATIVES section among those of the model, in line order.
    {"DerivativesInLineOrder",
     inTopic("TABLE X = n : DATE; NO IDENT END X;\n",
             "END A.\nEND M.\nDERIVATIVES D\nDOMAIN Z = DIM1 2 1;\nTOPIC B =\nTABLE Y = n : DATE; n : DATE; NO IDENT "
             "END Y;\nEND B.\nEND D.\n"),
     "8: Wertebereich <Z>: DIM1: Minimum 2 gr\xF6sser als Maximum 1\n"
     "10: Attribut <n> in Tabelle <Y> schon in Zeile 10 definiert\n"},
};

// GoogleTest builds a new fixture object for each case, so every case has its own TempDir and can
// use the same file name.
class StrictCheckCase : public ::testing::TestWithParam<Case> {
protected:
    TempDir dir{"strict"};
};

TEST_P(StrictCheckCase, GivesEachFindingWithItsLine)
{
    const Case& c = GetParam();
    EXPECT_EQ(findingsOf(dir.write("case.ili", c.text)), c.findings);
}

// The case name becomes part of the test name, so it must be unique in the table and made of
// letters and digits only.
INSTANTIATE_TEST_SUITE_P(All, StrictCheckCase, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Lines are counted as the reader counts them: a CR LF is one line end.
TEST(StrictCheck, LinesOfAFileWithCrLf)
{
    TempDir dir{"strict"};
    std::string text = inTopic("TABLE Strasse =\nn : DATE;\nNO IDENT\nEND Strase;\n");
    // The step of 2 passes over the CR and the LF just written. With a step of 1 the search would
    // find the same LF again and never end.
    for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2)
        text.replace(at, 1, "\r\n");
    EXPECT_EQ(findingsOf(dir.write("crlf.ili", text)), "7: END <Strase> passt nicht zu TABLE <Strasse> (Zeile 4)\n");
}

// The check's sink is installed only while it lives, and a check of one read
// does not carry the DERIVATIVES section of an earlier read.
TEST(StrictCheck, SeesOnlyTheDerivativesOfItsOwnRead)
{
    TempDir dir{"strict"};
    const std::string withDerivatives =
        dir.write("d.ili", inTopic("TABLE X = n : DATE; NO IDENT END X;\n",
                                   "END A.\nEND M.\nDERIVATIVES D\nTOPIC B = TABLE Y = n : DATE; NO IDENT END Y; END B.\n"
                                   "END E.\n"));
    const std::string plain = dir.write("p.ili", inTopic("TABLE X = n : DATE; NO IDENT END X;\n"));
    {
        // This check sees the DERIVATIVES section and is destroyed without being asked for
        // findings. Anything left over from it would show up in the next read, of the plain file.
        StrictCheck check;
        readili(withDerivatives, nullptr);
    }
    EXPECT_EQ(findingsOf(plain), "");
    // Shows that the file does have a finding in its DERIVATIVES section, so the empty result for
    // the plain file means something.
    EXPECT_EQ(findingsOf(withDerivatives), "9: END <E> passt nicht zu DERIVATIVES <D> (Zeile 7)\n");
    // The returned value is taken as the sink installed until now, which must be empty once all
    // checks are gone.
    const DerivativesSink none = setDerivativesSink({});
    EXPECT_FALSE(none) << "a check left its sink installed";
}

// Sound files give no finding: the examples and every corpus file that reads.
TEST(StrictCheck, SoundFilesGiveNone)
{
    const fs::path data(VANTREL_TEST_DATA);
    for (const fs::path& file : {data / "demo.ili", data / "import_features.ili",
                                 data / ".." / ".." / "examples" / "Wanderwege.ili"}) {
        // Names the file in a failure message, since the expectation is the same line for each
        // file.
        SCOPED_TRACE(file.string());
        EXPECT_EQ(findingsOf(file.string()), "");
    }
    const fs::path corpus = fs::path(VANTREL_CORPUS) / "ili1";
    // Skipping returns from the test at once, so the three fixed files are checked before this
    // point.
    if (!fs::is_directory(corpus))
        GTEST_SKIP() << "corpus folder " << corpus << " is absent";
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(corpus))
        if (entry.path().extension() == ".ili")
            files.push_back(entry.path());
    // The order of a directory iteration is unspecified; sorting makes failures appear in the same
    // order on each run.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        StrictCheck check;
        // Declared outside the try block so that it outlives it, and after the check so that it is
        // destroyed before it.
        std::unique_ptr<TransferDef> transfer;
        try {
            transfer = readili(file.string(), nullptr);
        } catch (...) {
            continue;   // one corpus file is refused by the reader itself
        }
        // This stands outside the try block, which is why findingsOf is not used here: an
        // exception from the check itself must fail the test, not pass as a file that cannot be
        // read.
        EXPECT_EQ(lines(check.findings(*transfer)), "");
    }
}

} // namespace
