// The INTERLIS 1 writer: the text generated for Rose models, byte for byte
// (tabs, CR LF, Windows-1252), section by section.
#include "generate/collection.h"
#include "generate/generateCommand.h"
#include "generate/iliWriter.h"
#include "rose/iliRepresentation.h"
#include "rose/modelfile/modelFile.h"
#include "rose/standin/standin.h"

#include "testSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Properties = std::vector<std::pair<std::string, std::string>>;


// The lines, each ended by CR LF.
std::string text(const std::vector<std::string>& lines)
{
    // Adding CR LF here lets the expected lines stay bare: {"a", "b"} gives "a\r\nb\r\n", and an
    // empty list gives the empty text. A line feed inside a line is not touched, so an entry has
    // to hold one line of the output.
    std::string t;
    for (const std::string& line : lines)
        t += line + "\r\n";
    return t;
}

// Takes the common base RoseElement, so that packages, classes, attributes and relation ends can
// share it. The pairs are passed to setIliProperty one by one in the order given.
void set(const RoseElement& e, const Properties& properties)
{
    for (const auto& [name, value] : properties)
        setIliProperty(e, name, value);
}

// A model with the transfer T (transfer identifiers ANY), model M and topic N
// and the component C that the drawn classes are assigned to.
struct Drawing {
    std::unique_ptr<standin::Rose> rose = standin::Rose::create();
    RoseApplication app{RoseHandle::borrowed(rose->application())};
    RoseModel model = app.activeModel();
    RoseComponent component = model.topComponentPackage().newComponent("C");
    RosePackage transfer = package(model.topPackage(), "T", "ILITRANSFER");
    RosePackage datenmodell = package(transfer, "M", "ILIMODEL");
    RosePackage topic = package(datenmodell, "N", "ILITOPIC");

    // The line "TID=ANY;" in the expected tail comes from this value. A test that needs another
    // one sets CodeTID again afterwards, as FormatAndCodeSection does with I16.
    Drawing() { setIliProperty(transfer, "CodeTID", "ANY"); }

    // Static because the member initializers above call it while the Drawing is still being built,
    // and because a section's draw function uses it to put further topics beside N.
    static RosePackage package(const RosePackage& parent, const std::string& name, const std::string& stereotype)
    {
        RosePackage p = parent.newSubPackage(name);
        p.setStereotype(stereotype);
        return p;
    }
    RoseClass table(const RosePackage& p, const std::string& name, const Properties& properties = {})
    {
        RoseClass c = p.newClass(name);
        set(c, properties);
        // generate() collects the classes of the component, not the packages, so a class without
        // this assignment would not be handed to the collection at all.
        c.assignToComponent(component);
        return c;
    }
    // A table with the one attribute "a : TEXT*1;".
    RoseClass filledTable(const RosePackage& p, const std::string& name, const Properties& properties = {})
    {
        // For sections that are about something other than a table's content. It adds the lines
        // "TABLE P =", "a : TEXT*1;", "NO IDENT" and "END P;" to the expected text, since the one
        // attribute belongs to no identifier.
        RoseClass c = table(p, name, properties);
        attribute(c, "a", "TEXT", {{"Wertebereich", "TEXT*1"}});
        return c;
    }
    RoseClass domain(const RosePackage& p, const std::string& name, const std::string& typeText)
    {
        RoseClass c = p.newClass(name);
        // This stereotype tells a domain from a table: both are plain classes of the component,
        // but this one comes out as an entry such as "Typ = DATE;" under DOMAIN.
        c.setStereotype("type");
        setIliProperty(c, "Wertebereich", typeText);
        c.assignToComponent(component);
        return c;
    }
    RoseAttribute attribute(const RoseClass& c, const std::string& name, const std::string& type,
                            const Properties& properties = {})
    {
        // The type and the Wertebereich are given separately. With type TEXT and Wertebereich
        // TEXT*3 the text shows TEXT*3; an attribute without a Wertebereich, such as Art of type
        // Art, shows the name of its type.
        RoseAttribute a = c.newAttribute(name, type, "");
        set(a, properties);
        return a;
    }

    // Collects the component and gives the writer's text of it.
    // The writer's text is what is shown here, also where the reader
    // would refuse it (generation reads it back and keeps the old file then).
    std::string generate()
    {
        // Works in memory from the drawn classes to the text, without generateCommand and without
        // a target file. The violation count and the log are checked as well, so a drawing that
        // the collection complains about fails here even if its text happens to match.
        GenerationLog log(app);
        Collection collection(log);
        int32_t violations = 0;
        const std::unique_ptr<genTransferDef> definition = collection.collect(component.componentClasses(), &violations);
        EXPECT_EQ(violations, 0);
        EXPECT_TRUE(rose->log().empty()) << ::testing::PrintToString(rose->log());
        // Without a definition the result is the empty text. The caller's comparison then fails
        // and shows the expected lines, where dereferencing the null pointer would end the whole
        // test program.
        if (!definition)
            return {};
        return iliText(*definition);
    }
};

// What follows the models when the transfer has no property but CodeTID: fixed format with both
// sizes 0 and DEFAULT for the three codes. It must stand above the table of sections, which copies
// it during its own initialization; within one source file that runs from top to bottom.
const std::vector<std::string> fixedTail = {
    "FORMAT FIX WITH LINESIZE=0, TIDSIZE=0;",
    "CODE",
    "\tBLANK=DEFAULT, UNDEFINED=DEFAULT, CONTINUE=DEFAULT;",
    "\tTID=ANY;",
    "END.",
};

// Joins two lists of lines. The left one is taken by value and grows as a copy, so fixedTail and
// the head of a test stay as they are. A bare braced list cannot stand before a plus sign, which
// is why the sections spell out std::vector<std::string> there.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Runs the whole command on a model loaded from a file, where the tests with Drawing stop at the
// text. Directory has to be set before the command runs, since the file is expected in the
// temporary directory and the log line names its path.
TEST(Writer, TheDemoModelGivesExactlyItsText)
{
    TempDir dir{"writer"};
    auto rose = standin::loadModel(VANTREL_TEST_DATA "/gen_example.json");
    const RoseApplication app(RoseHandle::borrowed(rose->application()));
    setIliProperty(app.activeModel(), "Directory", dir.root());

    EXPECT_TRUE(generateCommand(app).completed);

    // The log is compared as a whole, so one additional message of the command fails the test just
    // as a missing one does.
    EXPECT_EQ(rose->log(), std::vector<std::string>{"INTERLIS: erstelle *" + dir.root() + "/Demo.ili*"});
    const std::string expected =
        "TRANSFER Demo;\r\n"
        "\tDOMAIN\r\n"
        "\t\tFarbe = (rot, gruen);\r\n"
        "\tMODEL Plan\r\n"
        "\t\tTOPIC Netz =\r\n"
        "\t\t\tTABLE Punkt =\r\n"
        "\t\t\t\tNr : TEXT*5;\r\n"
        "\t\t\t\tLage : OPTIONAL COORD2 0.000 0.000 999.999 999.999 //gemessen//;\r\n"
        "\t\t\tIDENT\r\n"
        "\t\t\t\tNr;\r\n"
        "\t\t\tEND Punkt;\r\n"
        "\t\t\tOPTIONAL TABLE Strecke =\r\n"
        "\t\t\t\tVon : -> Punkt;\r\n"
        "\t\t\t\tArt : Farbe;\r\n"
        "\t\t\tNO IDENT\r\n"
        "\t\t\tEND Strecke;\r\n"
        "\t\tEND Netz.\r\n"
        "\tEND Plan.\r\n"
        "FORMAT FREE;\r\n"
        "CODE\r\n"
        "\tBLANK=DEFAULT, UNDEFINED=DEFAULT, CONTINUE=DEFAULT;\r\n"
        "\tTID=ANY;\r\n"
        "END.\r\n";
    EXPECT_EQ(slurp(dir.root() + "/Demo.ili"), expected);
}

// One model with its expected text. The title shows up in failure messages, draw receives a fresh
// Drawing that already has T, M, N and C, and lines hold the text without line ends.
struct Section {
    const char* title;
    std::function<void(Drawing&)> draw;
    std::vector<std::string> lines;
};

const Section sections[] = {
    {"a table without domains and identifiers",
     [](Drawing& d) { d.attribute(d.table(d.topic, "P"), "a", "TEXT", {{"Wertebereich", "TEXT*3"}}); },
     std::vector<std::string>{
         "TRANSFER T;",
         "\tMODEL M",
         "\t\tTOPIC N =",
         "\t\t\tTABLE P =",
         "\t\t\t\ta : TEXT*3;",
         "\t\t\tNO IDENT",
         "\t\t\tEND P;",
         "\t\tEND N.",
         "\tEND M.",
     } + fixedTail},
    {"one DOMAIN line per level, entries by name",
     [](Drawing& d) {
         // Drawn out of order on purpose. The expected order Alpha, Zeta, beta puts capitals
         // before small letters, as a comparison of the bytes does; one that ignores case would
         // give Alpha, beta, Zeta.
         d.domain(d.transfer, "Zeta", "(z)");
         d.domain(d.transfer, "beta", "(b)");
         d.domain(d.transfer, "Alpha", "(a)");
         d.domain(d.datenmodell, "Art", "(x)");
         d.domain(d.topic, "Typ", "DATE");
         d.filledTable(d.topic, "P");
     },
     std::vector<std::string>{
         "TRANSFER T;",
         "\tDOMAIN",
         "\t\tAlpha = (a);",
         "\t\tZeta = (z);",
         "\t\tbeta = (b);",
         "\tMODEL M",
         "\t\tDOMAIN",
         "\t\t\tArt = (x);",
         "\t\tTOPIC N =",
         "\t\t\tDOMAIN",
         "\t\t\t\tTyp = DATE;",
         "\t\t\tTABLE P =",
         "\t\t\t\ta : TEXT*1;",
         "\t\t\tNO IDENT",
         "\t\t\tEND P;",
         "\t\tEND N.",
         "\tEND M.",
     } + fixedTail},
    {"attributes and identifiers",
     [](Drawing& d) {
         RoseClass p = d.table(d.topic, "P");
         // Ident lists the identifiers an attribute belongs to, separated by blanks. Here a is in
         // 0, b in 0 and 1, and c in 1, which gives the two lines "a, b;" and "b, c;". The empty
         // Konsistenzbedingung of a must not leave an empty pair of slashes behind.
         d.attribute(p, "a", "TEXT", {{"Wertebereich", "TEXT*1"}, {"Ident", "0"}, {"Konsistenzbedingung", ""}});
         d.attribute(p, "b", "DATE",
                     {{"Wertebereich", "DATE"}, {"Ident", "0 1"}, {"Optional", "True"},
                      {"Konsistenzbedingung", "heute"}});
         d.attribute(p, "c", "RADIANS", {{"Ident", "1"}, {"Wertebereich", "RADIANS 0.0 6.3"}});
     },
     std::vector<std::string>{
         "TRANSFER T;",
         "\tMODEL M",
         "\t\tTOPIC N =",
         "\t\t\tTABLE P =",
         "\t\t\t\ta : TEXT*1;",
         "\t\t\t\tb : OPTIONAL DATE //heute//;",
         "\t\t\t\tc : RADIANS 0.0 6.3;",
         "\t\t\tIDENT",
         "\t\t\t\ta, b;",
         "\t\t\t\tb, c;",
         "\t\t\tEND P;",
         "\t\tEND N.",
         "\tEND M.",
     } + fixedTail},
    {"topics by name, tables by position, relation attributes",
     [](Drawing& d) {
         // By name P would come before U. TopicPos 0 and 1 turn that round, so the test can tell
         // position from name.
         d.filledTable(d.topic, "U", {{"TopicPos", "0"}});
         RoseClass p = d.table(d.topic, "P", {{"TopicPos", "1"}, {"Optional", "True"}});
         // Topic A is created after N and still expected before it: neither has a ModelPos, so the
         // name decides.
         d.filledTable(Drawing::package(d.datenmodell, "A", "ILITOPIC"), "Q");
         d.domain(d.datenmodell, "Art", "(x, y)");
         d.attribute(p, "Art", "Art", {{"TablePos", "1"}, {"Konsistenzbedingung", "Art der Sache"}});
         // A relation is written among the attributes, here as "Ziel : OPTIONAL -> U //k//;". Its
         // TablePos and its explanation are set on the first end, while the navigable second end
         // leads to U with 0..1, matching the OPTIONAL. TablePos 0 puts it before Art, which has
         // 1.
         RoseRelation r = p.newRelation("Ziel", "U");
         r.firstEnd().setEndNavigable(false);
         r.firstEnd().setEndMultiplicity("1");
         set(r.firstEnd(), {{"TablePos", "0"}, {"Konsistenzbedingung", "k"}});
         r.secondEnd().setEndNavigable(true);
         r.secondEnd().setEndMultiplicity("0..1");
     },
     std::vector<std::string>{
         "TRANSFER T;",
         "\tMODEL M",
         "\t\tDOMAIN",
         "\t\t\tArt = (x, y);",
         "\t\tTOPIC A =",
         "\t\t\tTABLE Q =",
         "\t\t\t\ta : TEXT*1;",
         "\t\t\tNO IDENT",
         "\t\t\tEND Q;",
         "\t\tEND A.",
         "\t\tTOPIC N =",
         "\t\t\tTABLE U =",
         "\t\t\t\ta : TEXT*1;",
         "\t\t\tNO IDENT",
         "\t\t\tEND U;",
         "\t\t\tOPTIONAL TABLE P =",
         "\t\t\t\tZiel : OPTIONAL -> U //k//;",
         "\t\t\t\tArt : Art //Art der Sache//;",
         "\t\t\tNO IDENT",
         "\t\t\tEND P;",
         "\t\tEND N.",
         "\tEND M.",
     } + fixedTail},
    {"topics by ModelPos, topics of one place by name",
     [](Drawing& d) {
         setIliProperty(d.topic, "ModelPos", "2");
         d.filledTable(d.topic, "P");
         for (const char* name : {"C", "B", "A"}) {
             RosePackage topic = Drawing::package(d.datenmodell, name, "ILITOPIC");
             // The expected order is C, B, A, N. The "x" of C is not a number and sorts ahead of
             // the 1 of B, as a 0 would; A and N share place 2 and follow by name.
             setIliProperty(topic, "ModelPos", name[0] == 'A' ? "2" : name[0] == 'B' ? "1" : "x");
             d.filledTable(topic, std::string("T") + name);
         }
     },
     std::vector<std::string>{
         "TRANSFER T;",
         "\tMODEL M",
         "\t\tTOPIC C =",
         "\t\t\tTABLE TC =",
         "\t\t\t\ta : TEXT*1;",
         "\t\t\tNO IDENT",
         "\t\t\tEND TC;",
         "\t\tEND C.",
         "\t\tTOPIC B =",
         "\t\t\tTABLE TB =",
         "\t\t\t\ta : TEXT*1;",
         "\t\t\tNO IDENT",
         "\t\t\tEND TB;",
         "\t\tEND B.",
         "\t\tTOPIC A =",
         "\t\t\tTABLE TA =",
         "\t\t\t\ta : TEXT*1;",
         "\t\t\tNO IDENT",
         "\t\t\tEND TA;",
         "\t\tEND A.",
         "\t\tTOPIC N =",
         "\t\t\tTABLE P =",
         "\t\t\t\ta : TEXT*1;",
         "\t\t\tNO IDENT",
         "\t\t\tEND P;",
         "\t\tEND N.",
         "\tEND M.",
     } + fixedTail},
    {"Windows-1252 bytes of explanations pass unchanged",
     [](Drawing& d) {
         RoseClass g = d.table(d.topic, "Gewaesser");
         // The bytes 0x80, 0xFC and 0x9F are not valid UTF-8, so a conversion anywhere between the
         // property and the text would show up as a difference.
         d.attribute(g, "Flaeche", "DIM2", {{"Wertebereich", "DIM2 0 9"}, {"Konsistenzbedingung", "\x80 \xFC\x9F"}});
     },
     std::vector<std::string>{
         "TRANSFER T;",
         "\tMODEL M",
         "\t\tTOPIC N =",
         "\t\t\tTABLE Gewaesser =",
         "\t\t\t\tFlaeche : DIM2 0 9 //\x80 \xFC\x9F//;",
         "\t\t\tNO IDENT",
         "\t\t\tEND Gewaesser;",
         "\t\tEND N.",
         "\tEND M.",
     } + fixedTail},
    {"a domain follows the domains of its section that it names, name order otherwise",
     [](Drawing& d) {
         // By name the order would be A, Flaeche, Kreis, Linie, Punkt. Flaeche has to wait for
         // Punkt and Linie, and Linie for Punkt, so A and Kreis come first, followed by Punkt,
         // Linie and Flaeche.
         d.domain(d.transfer, "Linie", "POLYLINE WITH (STRAIGHTS) VERTEX Punkt");
         d.domain(d.transfer, "Flaeche", "AREA WITH (STRAIGHTS) VERTEX Punkt WITHOUT OVERLAPS > 0.1 LINEATTR = Art: Linie;NO IDENT END");
         d.domain(d.transfer, "Punkt", "COORD2 0 0 9 9");
         d.domain(d.transfer, "Kreis", "(Kreis, Nicht //Punkt//)");   // its own name and an explanation: no order
         d.domain(d.transfer, "A", "(x)");
         d.filledTable(d.topic, "P");
     },
     std::vector<std::string>{
         "TRANSFER T;",
         "\tDOMAIN",
         "\t\tA = (x);",
         "\t\tKreis = (Kreis, Nicht //Punkt//);",
         "\t\tPunkt = COORD2 0 0 9 9;",
         "\t\tLinie = POLYLINE WITH (STRAIGHTS) VERTEX Punkt;",
         "\t\tFlaeche = AREA WITH (STRAIGHTS) VERTEX Punkt WITHOUT OVERLAPS > 0.1 LINEATTR = Art: Linie;NO IDENT END;",
         "\tMODEL M",
         "\t\tTOPIC N =",
         "\t\t\tTABLE P =",
         "\t\t\t\ta : TEXT*1;",
         "\t\t\tNO IDENT",
         "\t\t\tEND P;",
         "\t\tEND N.",
         "\tEND M.",
     } + fixedTail},
    {"domains by ModelPos (missing reads as 0, one place by name), a domain still after those it names",
     [](Drawing& d) {
         // By position and name the order would be Linie and Ohne at 0, Punkt at 1, Art and Zahl
         // at 2. Linie names Punkt and is held back, so Ohne and Punkt go ahead; Linie then
         // follows at once, before the domains at place 2.
         setIliProperty(d.domain(d.transfer, "Linie", "POLYLINE WITH (STRAIGHTS) VERTEX Punkt"), "ModelPos", "0");
         setIliProperty(d.domain(d.transfer, "Punkt", "COORD2 0 0 9 9"), "ModelPos", "1");
         setIliProperty(d.domain(d.transfer, "Zahl", "[1 .. 9]"), "ModelPos", "2");
         setIliProperty(d.domain(d.transfer, "Art", "(x)"), "ModelPos", "2");
         d.domain(d.transfer, "Ohne", "DATE");
         // The positions begin again at 0: they order the domains within one DOMAIN section,
         // independently of those of the transfer.
         setIliProperty(d.domain(d.datenmodell, "Zweite", "(b)"), "ModelPos", "1");
         setIliProperty(d.domain(d.datenmodell, "Erste", "(a)"), "ModelPos", "0");
         d.filledTable(d.topic, "P");
     },
     std::vector<std::string>{
         "TRANSFER T;",
         "\tDOMAIN",
         "\t\tOhne = DATE;",
         "\t\tPunkt = COORD2 0 0 9 9;",
         "\t\tLinie = POLYLINE WITH (STRAIGHTS) VERTEX Punkt;",
         "\t\tArt = (x);",
         "\t\tZahl = [1 .. 9];",
         "\tMODEL M",
         "\t\tDOMAIN",
         "\t\t\tErste = (a);",
         "\t\t\tZweite = (b);",
         "\t\tTOPIC N =",
         "\t\t\tTABLE P =",
         "\t\t\t\ta : TEXT*1;",
         "\t\t\tNO IDENT",
         "\t\t\tEND P;",
         "\t\tEND N.",
         "\tEND M.",
     } + fixedTail},
    {"domains that name each other in a circle keep their name order",
     [](Drawing& d) {
         // Each of the two waits for the other, so no order satisfies both. The writer must still
         // finish and write both; B is drawn first so that name order differs from drawing order.
         d.domain(d.transfer, "B", "POLYLINE WITH (STRAIGHTS) VERTEX A");
         d.domain(d.transfer, "A", "POLYLINE WITH (STRAIGHTS) VERTEX B");
         d.filledTable(d.topic, "P");
     },
     std::vector<std::string>{
         "TRANSFER T;",
         "\tDOMAIN",
         "\t\tA = POLYLINE WITH (STRAIGHTS) VERTEX B;",
         "\t\tB = POLYLINE WITH (STRAIGHTS) VERTEX A;",
         "\tMODEL M",
         "\t\tTOPIC N =",
         "\t\t\tTABLE P =",
         "\t\t\t\ta : TEXT*1;",
         "\t\t\tNO IDENT",
         "\t\t\tEND P;",
         "\t\tEND N.",
         "\tEND M.",
     } + fixedTail},
    {"a line feed inside an explanation ends its line with CR LF as well",
     [](Drawing& d) {
         // The expected text has "zwei", CR LF and then "Zeilen//;" at the start of the line: the
         // rest of an explanation gets no tabs, because indenting it would change its content.
         d.attribute(d.table(d.topic, "P"), "a", "DATE", {{"Wertebereich", "DATE"}, {"Konsistenzbedingung", "zwei\nZeilen"}});
     },
     std::vector<std::string>{
         "TRANSFER T;",
         "\tMODEL M",
         "\t\tTOPIC N =",
         "\t\t\tTABLE P =",
         "\t\t\t\ta : DATE //zwei",
         "Zeilen//;",
         "\t\t\tNO IDENT",
         "\t\t\tEND P;",
         "\t\tEND N.",
         "\tEND M.",
     } + fixedTail},
};

TEST(Writer, SectionsOfTheText)
{
    for (const Section& s : sections) {
        SCOPED_TRACE(s.title);
        // A new model for each section keeps the classes and properties of one from reaching the
        // next. A mismatch does not stop the loop, so one run reports every section that differs.
        Drawing d;
        s.draw(d);
        EXPECT_EQ(d.generate(), text(s.lines));
    }
}

TEST(Writer, FormatAndCodeSection)
{
    struct Case {
        Properties properties;
        std::vector<std::string> lines;
    };
    // FmtFree "True" wins over the sizes, "False" writes them, and a missing size reads as 0 while
    // "-5" keeps its sign. The codes 32, 95 and 64 are written as numbers, but "_", "0" and "92"
    // give DEFAULT. An empty CodeFont leaves out the FONT line, and CodeTID "Erlaeuterung" takes
    // its text from CodeTIDErlaeuterung.
    const Case cases[] = {
        {{{"FmtFree", "True"}, {"FmtLinesize", "80"}, {"FmtTIDsize", "12"}},
         {"FORMAT FREE;", "CODE", "\tBLANK=DEFAULT, UNDEFINED=DEFAULT, CONTINUE=DEFAULT;", "\tTID=ANY;", "END."}},
        {{{"FmtFree", "False"}, {"FmtLinesize", "80"}, {"FmtTIDsize", "12"}, {"CodeTID", "I16"}},
         {"FORMAT FIX WITH LINESIZE=80, TIDSIZE=12;", "CODE", "\tBLANK=DEFAULT, UNDEFINED=DEFAULT, CONTINUE=DEFAULT;",
          "\tTID=I16;", "END."}},
        {{{"FmtLinesize", "-5"}, {"CodeTID", "I32"}},
         {"FORMAT FIX WITH LINESIZE=-5, TIDSIZE=0;", "CODE", "\tBLANK=DEFAULT, UNDEFINED=DEFAULT, CONTINUE=DEFAULT;",
          "\tTID=I32;", "END."}},
        {{{"CodeBlank", "32"}, {"CodeUndefined", "95"}, {"CodeContinue", "64"}, {"CodeFont", "ISO 8859-1"}},
         {"FORMAT FIX WITH LINESIZE=0, TIDSIZE=0;", "CODE", "\tFONT=//ISO 8859-1//;",
          "\tBLANK=32, UNDEFINED=95, CONTINUE=64;", "\tTID=ANY;", "END."}},
        {{{"CodeFont", "Schrift \xE4 / \x80"}, {"CodeTID", "I32"}},
         {"FORMAT FIX WITH LINESIZE=0, TIDSIZE=0;", "CODE", "\tFONT=//Schrift \xE4 / \x80//;",
          "\tBLANK=DEFAULT, UNDEFINED=DEFAULT, CONTINUE=DEFAULT;", "\tTID=I32;", "END."}},
        {{{"CodeBlank", "_"}, {"CodeUndefined", "0"}, {"CodeContinue", "92"}, {"CodeFont", ""}},
         {"FORMAT FIX WITH LINESIZE=0, TIDSIZE=0;", "CODE", "\tBLANK=DEFAULT, UNDEFINED=DEFAULT, CONTINUE=DEFAULT;",
          "\tTID=ANY;", "END."}},
        {{{"CodeTID", "Erlaeuterung"}, {"CodeTIDErlaeuterung", "Nummer je Amt"}},
         {"FORMAT FIX WITH LINESIZE=0, TIDSIZE=0;", "CODE", "\tBLANK=DEFAULT, UNDEFINED=DEFAULT, CONTINUE=DEFAULT;",
          "\tTID=//Nummer je Amt//;", "END."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.properties));
        // The case's properties are set after the constructor has put ANY into CodeTID, so a case
        // with its own CodeTID replaces it and the others keep ANY.
        Drawing d;
        set(d.transfer, c.properties);
        d.filledTable(d.topic, "P");
        const std::vector<std::string> head = {
            "TRANSFER T;", "\tMODEL M", "\t\tTOPIC N =", "\t\t\tTABLE P =", "\t\t\t\ta : TEXT*1;",
            "\t\t\tNO IDENT", "\t\t\tEND P;", "\t\tEND N.", "\tEND M.",
        };
        EXPECT_EQ(d.generate(), text(head + c.lines));
    }
}

TEST(Writer, TransferWithoutModelStopsAfterItsDomainsWithDepthBackAtZero)
{
    auto rose = standin::Rose::create();
    const RoseApplication app(RoseHandle::borrowed(rose->application()));
    const RosePackage t = app.activeModel().topPackage().newSubPackage("T");
    // Built straight from the package, without a Collection, to get a transfer that has no model
    // attached.
    genTransferDef transfer(t);
    // Declared outside the try block because its depth is looked at after the error: the levels
    // entered before the throw have to be taken back while the exception passes through the
    // writer.
    IliWriter writer;
    try {
        writer.writeTransfer(transfer);
        FAIL() << "no error";
    } catch (const EXassoc& e) {
        EXPECT_STREQ(e.get_message(), "no datenmodell attached");
    }
    EXPECT_EQ(writer.depth, 0);
}

TEST(Writer, IndentIsOneTabPerLevelUpToTwenty)
{
    IliWriter writer;
    EXPECT_EQ(writer.indent(), "");
    writer.depth = 3;
    EXPECT_EQ(writer.indent(), "\t\t\t");
    // The depth is a plain number that a test can set to anything. Above 20 the indent stays at
    // twenty tabs, and below zero it is empty.
    writer.depth = 25;
    EXPECT_EQ(writer.indent(), std::string(20, '\t'));
    writer.depth = -2;
    EXPECT_EQ(writer.indent(), "");
}

}  // namespace
