// The INTERLIS 1 grammar and its actions, through readili on small model
// texts: the tree that is built, the scopes of domain names, the syntax
// errors with their lines, and the model errors that leave the read.

#include "basics/qvex.h"
#include "interlis/iliDatDef.h"
#include "interlis/iliParser.h"
#include "interlis/interlis.h"

#include "testSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <typeinfo>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A directory of its own for the texts of one test, removed afterwards.

const std::string codeTail =
    "FORMAT FREE;\n"
    "CODE BLANK = DEFAULT, UNDEFINED = DEFAULT, CONTINUE = DEFAULT;\n"
    "TID = ANY;\n"
    "END.\n";

// A complete transfer around `topics`; `transferDomains` and `modelDomains`
// are whole DOMAIN sections or empty.
std::string transfer(const std::string& topics, const std::string& transferDomains = "",
                     const std::string& modelDomains = "", const std::string& tail = codeTail)
{
    return "TRANSFER T;\n" + transferDomains + "MODEL M\n" + modelDomains + topics + "END M.\n" + tail;
}

std::string topic(const std::string& name, const std::string& body)
{
    // A topic closes with a point, a table with a semicolon. The body has to end in a line feed,
    // or the lines counted by the error cases shift.
    return "TOPIC " + name + " =\n" + body + "END " + name + ".\n";
}

std::string table(const std::string& name, const std::string& attributes, const std::string& ident = "NO IDENT\n")
{
    // The ident text goes in as it is: the default says NO IDENT, a clause such as "IDENT a;\n"
    // replaces it, and "" leaves the table without either, which the grammar refuses. A caller
    // that wants an optional table puts OPTIONAL in front of the result.
    return "TABLE " + name + " =\n" + attributes + ident + "END " + name + ";\n";
}

// The one attribute "a" of table X in topic A, on line 5 of the text.
std::string withAttribute(const std::string& type, const std::string& transferDomains = "")
{
    return transfer(topic("A", table("X", "a : " + type + ";\n")), transferDomains);
}

std::string number(double v)
{
    // Seventeen significant digits tell any two doubles apart, so comparing the texts compares the
    // exact values. That is why 0.05 shows up as 0.050000000000000003 while 10.5, which a double
    // holds exactly, stays 10.5.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// value/scale/decimals
std::string num(const iliNum& n)
{
    // The three parts show what the value alone would lose. "-1.50" becomes "-1.5/0/2", since the
    // two decimals are kept apart from the number, and "6S2" becomes "6/2/0", since the scale is
    // stored and not multiplied in.
    return number(n.value) + "/" + std::to_string(n.scale) + "/" + std::to_string(n.decimals);
}

template <class T, class U>
const T* as(const U* p)
{
    // A wrong class and a null pointer both give null here, and the failure is recorded without
    // ending the test. Callers therefore test the result before they use it. The message names the
    // class the object really has, which typeid can only tell for a non-null pointer.
    const T* t = dynamic_cast<const T*>(p);
    EXPECT_NE(t, nullptr) << "is a " << (p ? typeid(*p).name() : "null") << ", not a " << typeid(T).name();
    return t;
}

Thema* topicOf(const TransferDef& t, const std::string& name)
{
    return t.get_datenmodell()->get_thema(name);
}

Tabelle* tableOf(const TransferDef& t, const std::string& topicName, std::size_t index)
{
    Thema* th = topicOf(t, topicName);
    // EXPECT_LT does not stop the function, so the return line checks the index again and gives
    // null instead of reading past the end. Indexes follow the order of the tables in the text.
    EXPECT_LT(index, th->tabellen.size());
    return index < th->tabellen.size() ? th->tabellen[index].get() : nullptr;
}

const Attributtyp* directType(const Attribut* a)
{
    // Works for an attribute whose type is written in place. A relation has a bezattribut and no
    // lokalattribut, and a type given by a domain name sits behind get_indirect.
    return a->get_lokalattribut()->get_direct();
}

const WertebereichDef* domainOf(const Attribut* a)
{
    // The result is the definition object itself, not a copy of its name. Tests compare it by
    // address, which is how they tell apart two domains of the same name in different scopes.
    return a->get_lokalattribut()->get_indirect()->get_Definition();
}

std::vector<std::string> namesOf(const std::vector<Owned<Attribut>>& attrs)
{
    // Comparing the complete list checks number, names and order at once. Under ASSERT_EQ it also
    // makes sure that the indexes used afterwards exist.
    std::vector<std::string> names;
    for (const Attribut* a : attrs)
        names.push_back(a->name);
    return names;
}

std::vector<std::string> namesOf(const Aufzaehlung* e)
{
    std::vector<std::string> names;
    for (const Element* el : e->elemente)
        names.push_back(el->name);
    return names;
}

using Names = std::vector<std::string>;

// Runs readili on a text and sorts the outcome into three kinds: a clean read, a syntax error that
// is reported to the listener, and a model error that arrives only as an exception. The
// parameterized fixtures below derive from it and add nothing but their case type.
class ParserTest : public ::testing::Test {
protected:
    // yyerr is shared by the whole program, so a listener left behind would outlive its test. The
    // constructor body runs after listener is built and the destructor body before it is
    // destroyed, so yyerr holds its address only while the object exists.
    ParserTest() { yyerr::instance().subscribe(&listener); }
    ~ParserTest() override { yyerr::instance().unsubscribe(&listener); }

    // Reads a text that must read without a message.
    std::unique_ptr<TransferDef> read(const std::string& text, DatenDefinitionFactory* factory = nullptr)
    {
        // A test may read several texts, and messages of an earlier read must not count against
        // this one.
        listener.reset();
        std::string path = dir.write("model.ili", text);
        std::unique_ptr<TransferDef> t;
        try {
            // Without a factory the reader builds plain objects. With one, each kind of object
            // comes from its create method, as the factory tests below check.
            t = readili(path, factory);
        } catch (const EXroot& e) {
            // An exception becomes a test failure and leaves t null. The failure does not end the
            // calling test, so callers check the result with ASSERT_TRUE before they walk the
            // tree.
            ADD_FAILURE() << "read failed: " << e.exname << ": " << e.get_message() << "\n" << listener.messages;
        }
        EXPECT_EQ(listener.messages, "");
        EXPECT_TRUE(t != nullptr);
        return t;
    }

    // Reads a text that must fail with a syntax message; returns the
    // messages of the error channel.
    std::string syntaxError(const std::string& text)
    {
        listener.reset();
        std::string path = dir.write("model.ili", text);
        try {
            readili(path, nullptr);
            ADD_FAILURE() << "read succeeded";
        } catch (const EXili& e) {
            // EXili also arrives where EXroot is caught, as modelError shows, so the special
            // handler has to come first. A syntax error gives this one general exception with the
            // path of the file, while the line number is found only in the listener's messages.
            EXPECT_EQ(e.code, 5);
            // The umlaut is the single Latin-1 byte E4, not UTF-8. The escape ends by itself
            // because the n after it is no hex digit; a letter from a to f would be taken as part
            // of it.
            EXPECT_EQ(std::string(e.get_message()),
                      "INTERLIS-Datenmodell Datei <" + path + "> nicht vollst\xE4ndig gelesen");
        } catch (const EXroot& e) {
            ADD_FAILURE() << "unexpected " << e.exname << ": " << e.get_message();
        }
        return listener.messages;
    }

    // Reads a text that must fail with an error of the data-definition model;
    // returns its class and message as "EXclass: message".
    std::string modelError(const std::string& text)
    {
        listener.reset();
        std::string path = dir.write("model.ili", text);
        std::string what;
        try {
            readili(path, nullptr);
            ADD_FAILURE() << "read succeeded";
        } catch (const EXroot& e) {
            // The class name goes into the result, so a case also checks which part complained.
            // The same wording from another exception class would fail the comparison.
            what = e.exname + ": " + e.get_message();
        }
        EXPECT_EQ(listener.messages, "") << "model errors reach no listener";
        return what;
    }

    TempDir dir{"parser"};
    yyerrListener listener;
};

// ---- the example transfer -------------------------------------------------------

TEST_F(ParserTest, ExampleTransferFromTheDataFolder)
{
    // Tab-indented, CR LF line ends, as the writer produces it.
    std::ifstream in(std::string(VANTREL_TEST_DATA) + "/demo.ili", std::ios::binary);
    ASSERT_TRUE(in) << "missing tests/data/demo.ili";
    // The iterators copy the raw bytes of the binary stream, so the CR characters survive. The
    // extra parentheses around the first argument keep the line from being read as the declaration
    // of a function.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A checkout that converts line ends would leave a text that still parses, and the test would
    // no longer say anything about CR LF.
    ASSERT_NE(text.find("\r\n"), std::string::npos) << "demo.ili must have CR LF line ends";

    auto t = read(text);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->name, "Demo");

    ASSERT_TRUE(t->has_wertebereichdefmap());
    const auto& defs = t->get_wertebereichdefmap()->defs;
    ASSERT_EQ(defs.size(), 1u);
    const WertebereichDef* farbe = defs.begin()->second;
    EXPECT_EQ(defs.begin()->first, "Farbe");
    EXPECT_EQ(farbe->name, "Farbe");
    // When the class is wrong, as has already recorded the failure and the block is skipped, so
    // the remaining checks still run.
    if (auto e = as<Aufzaehlung>(farbe->get_attributtyp())) {
        EXPECT_EQ(namesOf(e), (Names{"rot", "gruen"}));
    }

    DatenModell* m = t->get_datenmodell();
    EXPECT_EQ(m->name, "Plan");
    // The tree is linked in both directions, and the test follows the way back at each level:
    // model to transfer, topic to model, table to topic, identification to its attribute list.
    EXPECT_EQ(m->transferdef, t.get());
    EXPECT_FALSE(m->has_wertebereichdefmap());
    ASSERT_EQ(m->themen.size(), 1u);
    Thema* netz = m->get_thema("Netz");
    EXPECT_EQ(netz->name, "Netz");
    EXPECT_EQ(netz->datenmodell, m);
    EXPECT_FALSE(netz->has_wertebereichdefmap());
    ASSERT_EQ(netz->tabellen.size(), 2u);

    Tabelle* punkt = netz->tabellen[0];
    EXPECT_EQ(punkt->name, "Punkt");
    EXPECT_EQ(punkt->optional, 0);
    EXPECT_EQ(punkt->thema, netz);
    AttrDef* pa = punkt->get_attrdef();
    ASSERT_EQ(namesOf(pa->attribute), (Names{"Nr", "Lage"}));
    Attribut* nr = pa->attribute[0];
    Attribut* lage = pa->attribute[1];
    EXPECT_EQ(nr->optional, 0);
    EXPECT_EQ(nr->erlaeuterung, "");
    if (auto text5 = as<Text>(directType(nr))) {
        EXPECT_EQ(text5->maxlen, 5);
    }
    EXPECT_EQ(lage->optional, 1);
    EXPECT_EQ(lage->erlaeuterung, "gemessen");
    if (auto k = as<Koord2>(directType(lage))) {
        // The decimals are counted from the digits written after the point, so a zero limit can
        // still have three of them.
        EXPECT_EQ(num(k->dim[0].min), "0/0/3");
        EXPECT_EQ(num(k->dim[1].min), "0/0/3");
        EXPECT_EQ(num(k->dim[0].max), "999.99900000000002/0/3");
        EXPECT_EQ(num(k->dim[1].max), "999.99900000000002/0/3");
    }
    ASSERT_EQ(pa->identdefs.size(), 1u);
    // An identification refers to the very attribute objects of its list, and those attributes
    // list the identification in turn. Both sides are checked, since either could be set without
    // the other.
    EXPECT_EQ(pa->identdefs[0]->attribute, (std::vector<Attribut*>{nr}));
    EXPECT_EQ(pa->identdefs[0]->attrdef, pa);
    EXPECT_EQ(nr->identdefs, (std::vector<IdentDef*>{pa->identdefs[0]}));
    EXPECT_TRUE(lage->identdefs.empty());

    Tabelle* strecke = netz->tabellen[1];
    EXPECT_EQ(strecke->name, "Strecke");
    EXPECT_EQ(strecke->optional, 1);
    AttrDef* sa = strecke->get_attrdef();
    ASSERT_EQ(namesOf(sa->attribute), (Names{"Von", "Art"}));
    EXPECT_FALSE(sa->attribute[0]->has_lokalattribut());
    // A relation ends up as a pointer to the table object, not as a name to be looked up later.
    EXPECT_EQ(sa->attribute[0]->get_bezattribut()->get_Definition(), punkt);
    EXPECT_FALSE(sa->attribute[1]->has_bezattribut());
    EXPECT_EQ(domainOf(sa->attribute[1]), farbe);
    // A definition keeps a list of the references that use it. Here the only one is the type of
    // Art.
    EXPECT_EQ(farbe->wertebereiche, (std::vector<Wertebereich*>{sa->attribute[1]->get_lokalattribut()->get_indirect()}));
    EXPECT_TRUE(sa->identdefs.empty());

    Format* f = t->get_format();
    EXPECT_EQ(f->transferdef, t.get());
    // Under FREE the two sizes have no meaning and stay 0. FixedFormat below has the opposite
    // case, with free at 0 and both sizes set.
    EXPECT_NE(f->free, 0);
    EXPECT_EQ(f->linesize, 0);
    EXPECT_EQ(f->tidsize, 0);
    Kodierung* k = t->get_kodierung();
    EXPECT_EQ(k->transferdef, t.get());
    EXPECT_EQ(k->font, "");
    EXPECT_EQ(k->blankCode, 95);
    EXPECT_EQ(k->undefinedCode, 64);
    EXPECT_EQ(k->continueCode, 92);
    EXPECT_EQ(k->get_transferid()->kind, 3);
    EXPECT_EQ(k->get_transferid()->kodierung, k);
    EXPECT_EQ(k->get_transferid()->erlaeuterung, "");
    EXPECT_EQ(t->auswertung, nullptr);
    EXPECT_EQ(t->sicht, nullptr);
}

// ---- attribute types ---------------------------------------------------------------

struct TypeCase {
    // Becomes the last part of the test's name, for which googletest takes letters, digits and
    // underscores, and it must be unique in its list.
    const char* name;
    // Has no closing semicolon, because the text is placed both after "a : " and after "DOMAIN D =
    // ", and both places add their own.
    std::string type;
    // Gets the type object, whichever way it was reached. It returns nothing, as the ASSERT macros
    // leave a function with a plain return.
    std::function<void(const Attributtyp*)> check;
};

// googletest finds this by argument lookup and prints the short name. Without it a failing case
// would be shown as the raw bytes of the struct.
void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.name; }

// Each entry is used twice, by DirectAttributeType and by DomainType, so one line here covers a
// type written in place and the same type behind a domain name.
const TypeCase typeCases[] = {
    {"Coord2", "COORD2 480.000 70.000 850.000 310.000",
     [](const Attributtyp* t) {
         auto k = as<Koord2>(t);
         if (!k)
             return;
         // The text gives first all lower limits, then all upper ones. 480.000 70.000 850.000
         // 310.000 therefore means 480 to 850 in the first dimension and 70 to 310 in the second,
         // not two pairs read one after the other.
         EXPECT_EQ(num(k->dim[0].min), "480/0/3");
         EXPECT_EQ(num(k->dim[1].min), "70/0/3");
         EXPECT_EQ(num(k->dim[0].max), "850/0/3");
         EXPECT_EQ(num(k->dim[1].max), "310/0/3");
     }},
    {"Coord3", "COORD3 1 2.5 -3 4 5.25 6S2",
     [](const Attributtyp* t) {
         auto k = as<Koord3>(t);
         if (!k)
             return;
         // With three dimensions the first three numbers are the lower limits: 1, 2.5 and -3, and
         // then 4, 5.25 and 6S2 are the upper ones. Number forms may be mixed within one type, as
         // each number keeps its own scale and decimals.
         EXPECT_EQ(num(k->dim[0].min), "1/0/0");
         EXPECT_EQ(num(k->dim[1].min), "2.5/0/1");
         EXPECT_EQ(num(k->dim[2].min), "-3/0/0");
         EXPECT_EQ(num(k->dim[0].max), "4/0/0");
         EXPECT_EQ(num(k->dim[1].max), "5.25/0/2");
         EXPECT_EQ(num(k->dim[2].max), "6/2/0");
     }},
    {"Dim1", "DIM1 0 10.5",
     [](const Attributtyp* t) {
         if (auto l = as<Laenge>(t)) {
             EXPECT_EQ(num(l->dim.min), "0/0/0");
             EXPECT_EQ(num(l->dim.max), "10.5/0/1");
         }
     }},
    {"Dim2", "DIM2 0.00 1S3",
     [](const Attributtyp* t) {
         if (auto f = as<Flaechenmass>(t)) {
             EXPECT_EQ(num(f->dim.min), "0/0/2");
             EXPECT_EQ(num(f->dim.max), "1/3/0");
         }
     }},
    {"Radians", "RADIANS 0.0 6.2832",
     [](const Attributtyp* t) {
         if (auto w = as<Winkel>(t)) {
             // The unit is stored as a number: 1 for RADIANS, 2 for GRADS and 3 for DEGREES, as
             // this case and the next two show.
             EXPECT_EQ(w->einheit, 1);
             EXPECT_EQ(num(w->dim.min), "0/0/1");
             EXPECT_EQ(num(w->dim.max), "6.2831999999999999/0/4");
         }
     }},
    {"Grads", "GRADS 0 400",
     [](const Attributtyp* t) {
         if (auto w = as<Winkel>(t)) {
             EXPECT_EQ(w->einheit, 2);
             EXPECT_EQ(num(w->dim.max), "400/0/0");
         }
     }},
    {"Degrees", "DEGREES -180 180.0",
     [](const Attributtyp* t) {
         if (auto w = as<Winkel>(t)) {
             EXPECT_EQ(w->einheit, 3);
             EXPECT_EQ(num(w->dim.min), "-180/0/0");
             EXPECT_EQ(num(w->dim.max), "180/0/1");
         }
     }},
    {"IntegerRange", "[1..10]",
     [](const Attributtyp* t) {
         if (auto b = as<Bereich>(t)) {
             EXPECT_EQ(num(b->dim.min), "1/0/0");
             EXPECT_EQ(num(b->dim.max), "10/0/0");
         }
     }},
    {"RangeBeyond32Bits", "[0 .. 9999999999]",
     [](const Attributtyp* t) {
         if (auto b = as<Bereich>(t)) {
             EXPECT_EQ(num(b->dim.min), "0/0/0");
             // Limits are held as floating point numbers, so a range may pass 32 bits. Counts such
             // as the length in TEXT*9999999999 may not, and end in a syntax error.
             EXPECT_EQ(num(b->dim.max), "9999999999/0/0");
         }
     }},
    {"DecimalRange", "[-1.50 .. 2.5S-1]",
     [](const Attributtyp* t) {
         if (auto b = as<Bereich>(t)) {
             EXPECT_EQ(num(b->dim.min), "-1.5/0/2");
             // A scale may be negative and may follow a number with decimals: 2.5S-1 keeps value
             // 2.5, scale -1 and one decimal.
             EXPECT_EQ(num(b->dim.max), "2.5/-1/1");
         }
     }},
    {"Text", "TEXT*20",
     [](const Attributtyp* t) {
         if (auto x = as<Text>(t)) {
             EXPECT_EQ(x->maxlen, 20);
         }
     }},
    {"LongestText", "TEXT * 2147483647",
     [](const Attributtyp* t) {
         if (auto x = as<Text>(t)) {
             // This is the largest 32-bit signed number and the last length that reads.
             // TextCountJustBeyond32Bits has the next one, which fails.
             EXPECT_EQ(x->maxlen, 2147483647);
         }
     }},
    {"Date", "DATE", [](const Attributtyp* t) { as<Datum>(t); }},
    {"HAlignment", "HALIGNMENT", [](const Attributtyp* t) { as<HorizAlignment>(t); }},
    {"VAlignment", "VALIGNMENT", [](const Attributtyp* t) { as<VertAlignment>(t); }},
    {"NestedEnumeration", "(a, b (b1, b2 (x)), c)",
     [](const Attributtyp* t) {
         auto e = as<Aufzaehlung>(t);
         if (!e)
             return;
         // The outermost enumeration belongs to no element. Each nested one points to the element
         // it refines, so (b1, b2 (x)) points to b, and (x) points to b2.
         EXPECT_EQ(e->element, nullptr);
         ASSERT_EQ(namesOf(e), (Names{"a", "b", "c"}));
         for (const Element* el : e->elemente) {
             EXPECT_EQ(el->aufzaehlung, e);
         }
         EXPECT_FALSE(e->elemente[0]->has_unterAufzaehlung());
         EXPECT_FALSE(e->elemente[2]->has_unterAufzaehlung());
         const Aufzaehlung* sub = e->elemente[1]->get_unterAufzaehlung();
         EXPECT_EQ(sub->element, e->elemente[1]);
         ASSERT_EQ(namesOf(sub), (Names{"b1", "b2"}));
         const Aufzaehlung* subsub = sub->elemente[1]->get_unterAufzaehlung();
         EXPECT_EQ(subsub->element, sub->elemente[1]);
         EXPECT_EQ(namesOf(subsub), (Names{"x"}));
     }},
    {"Polyline",
     "POLYLINE WITH (STRAIGHTS, ARCS, //spline//) VERTEX COORD2 0 0 10 10 BASE //Basis// WITHOUT OVERLAPS > 0.05",
     [](const Attributtyp* t) {
         auto l = as<Linientyp>(t);
         if (!l)
             return;
         Form* f = l->get_form();
         // The flags are bits. ARCS alone gives 2 in the case Surface and both keywords give 3
         // here, so STRAIGHTS adds 1. Forms given as explanations set no bit and go to formcmts in
         // the order of the text.
         EXPECT_EQ(f->flags, 3);
         EXPECT_EQ(f->linientyp, l);
         ASSERT_EQ(f->formcmts.size(), 1u);
         EXPECT_EQ(f->formcmts[0]->erlaeuterung, "spline");
         EXPECT_EQ(f->formcmts[0]->form, f);
         Stuetzpunkte* s = l->get_stuetzpunkte();
         EXPECT_EQ(s->linientyp, l);
         EXPECT_EQ(s->base, "Basis");
         // The vertex type is held like an attribute's type: direct when the coordinates are
         // written in place, as here, and indirect when VERTEX names a domain.
         if (auto k = as<Koord2>(s->get_koordtyp()->get_direct())) {
             EXPECT_EQ(num(k->dim[0].max), "10/0/0");
         }
         EXPECT_EQ(num(l->get_schnittdef()->overlap), "0.050000000000000003/0/2");
         EXPECT_EQ(l->get_schnittdef()->linientyp, l);
     }},
    {"PolylineWithExplainedFormsOnly", "POLYLINE WITH (//a//, //b//) VERTEX COORD3 0 0 0 1 1 1",
     [](const Attributtyp* t) {
         auto l = as<Linientyp>(t);
         if (!l)
             return;
         EXPECT_EQ(l->get_form()->flags, 0);
         ASSERT_EQ(l->get_form()->formcmts.size(), 2u);
         EXPECT_EQ(l->get_form()->formcmts[0]->erlaeuterung, "a");
         EXPECT_EQ(l->get_form()->formcmts[1]->erlaeuterung, "b");
         as<Koord3>(l->get_stuetzpunkte()->get_koordtyp()->get_direct());
         EXPECT_EQ(l->get_stuetzpunkte()->base, "");
         // A missing WITHOUT OVERLAPS leaves the object out altogether, while a missing BASE is
         // just an empty text.
         EXPECT_FALSE(l->has_schnittdef());
     }},
    {"Surface", "SURFACE WITH (ARCS) VERTEX COORD2 0 0 1 1",
     [](const Attributtyp* t) {
         auto s = as<Einzelflaeche>(t);
         if (!s)
             return;
         EXPECT_EQ(s->get_form()->flags, 2);
         // Form, vertex and overlap objects have two possible owners. For a surface or an area it
         // is flaechentyp that points back, for a polyline linientyp.
         EXPECT_EQ(s->get_form()->flaechentyp, s);
         EXPECT_EQ(s->get_stuetzpunkte()->flaechentyp, s);
         EXPECT_FALSE(s->has_schnittdef());
         EXPECT_FALSE(s->has_linattrDef());
     }},
    {"SurfaceWithOverlapAndLineAttributes",
     "SURFACE WITH (STRAIGHTS) VERTEX COORD2 0 0 1 1 WITHOUT OVERLAPS > 1 LINEATTR = g : DATE; END",
     [](const Attributtyp* t) {
         auto s = as<Einzelflaeche>(t);
         if (!s)
             return;
         EXPECT_EQ(num(s->get_schnittdef()->overlap), "1/0/0");
         EXPECT_EQ(s->get_schnittdef()->flaechentyp, s);
         EXPECT_EQ(namesOf(s->get_linattrDef()->attribute), (Names{"g"}));
         // In line attributes the identification may simply be left out. A table has to say NO
         // IDENT in that case.
         EXPECT_TRUE(s->get_linattrDef()->identdefs.empty());
     }},
    {"AreaWithLineAttributes",
     "AREA WITH (STRAIGHTS, ARCS) VERTEX COORD2 0 0 1 1 WITHOUT OVERLAPS > 0.1\n"
     "LINEATTR = Art : (a, b); Nr : OPTIONAL TEXT*3 //nr//; IDENT Art, Nr; END",
     [](const Attributtyp* t) {
         auto g = as<Gebiet>(t);
         if (!g)
             return;
         EXPECT_EQ(g->get_form()->flags, 3);
         EXPECT_EQ(num(g->get_schnittdef()->overlap), "0.10000000000000001/0/1");
         AttrDef* la = g->get_linattrDef();
         ASSERT_EQ(namesOf(la->attribute), (Names{"Art", "Nr"}));
         // Line attributes are full attributes: they take OPTIONAL, explanations and
         // identifications just as those of a table do.
         EXPECT_EQ(la->attribute[1]->optional, 1);
         EXPECT_EQ(la->attribute[1]->erlaeuterung, "nr");
         ASSERT_EQ(la->identdefs.size(), 1u);
         EXPECT_EQ(la->identdefs[0]->attribute, la->attribute);
     }},
};

// Joins the reading fixture with a case from typeCases; the two tests below run once for each of
// them.
class ParserTypes : public ParserTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(ParserTypes, DirectAttributeType)
{
    const TypeCase& c = GetParam();
    auto t = read(withAttribute(c.type));
    ASSERT_TRUE(t);
    AttrDef* attrs = tableOf(*t, "A", 0)->get_attrdef();
    ASSERT_EQ(attrs->attribute.size(), 1u);
    EXPECT_FALSE(attrs->attribute[0]->has_bezattribut());
    // A type written in place must not leave a reference to a domain behind as well.
    EXPECT_FALSE(attrs->attribute[0]->get_lokalattribut()->has_indirect());
    c.check(directType(attrs->attribute[0]));
}

TEST_P(ParserTypes, DomainType)
{
    const TypeCase& c = GetParam();
    // The same type text now defines domain D of the transfer, and the attribute says only "a :
    // D". The check runs on the type of the definition, and the last line makes sure that the
    // attribute points to that very definition.
    auto t = read(withAttribute("D", "DOMAIN D = " + c.type + ";\n"));
    ASSERT_TRUE(t);
    const WertebereichDef* d = t->get_wertebereichdefmap()->get_wertebereichdef("D");
    EXPECT_EQ(d->name, "D");
    c.check(d->get_attributtyp());
    EXPECT_EQ(domainOf(tableOf(*t, "A", 0)->get_attrdef()->attribute[0]), d);
}

INSTANTIATE_TEST_SUITE_P(All, ParserTypes, ::testing::ValuesIn(typeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- tables, attributes, identification -------------------------------------------------

TEST_F(ParserTest, AttributeFlagsAndExplanations)
{
    auto t = read(withAttribute("OPTIONAL DATE // mit / Strich\nund Zeile //;\nb : DATE"));
    ASSERT_TRUE(t);
    AttrDef* attrs = tableOf(*t, "A", 0)->get_attrdef();
    ASSERT_EQ(namesOf(attrs->attribute), (Names{"a", "b"}));
    EXPECT_EQ(attrs->attribute[0]->optional, 1);
    // A single slash and a line feed belong to the explanation, and the blanks next to the
    // delimiters are kept. Only the next double slash ends it.
    EXPECT_EQ(attrs->attribute[0]->erlaeuterung, " mit / Strich\nund Zeile ");
    EXPECT_EQ(attrs->attribute[0]->attrdef, attrs);
    EXPECT_EQ(attrs->attribute[1]->optional, 0);
    EXPECT_EQ(attrs->attribute[1]->erlaeuterung, "");
}

TEST_F(ParserTest, IdentClausesInOrder)
{
    // One IDENT opens the section and each semicolon ends one clause, so the text gives three
    // identifications: a with b, then c, then a again.
    auto t = read(transfer(topic("A", table("X", "a : DATE;\nb : DATE;\nc : DATE;\n", "IDENT a, b;\nc;\na;\n"))));
    ASSERT_TRUE(t);
    AttrDef* attrs = tableOf(*t, "A", 0)->get_attrdef();
    Attribut* a = attrs->attribute[0];
    Attribut* b = attrs->attribute[1];
    Attribut* c = attrs->attribute[2];
    ASSERT_EQ(attrs->identdefs.size(), 3u);
    EXPECT_EQ(attrs->identdefs[0]->attribute, (std::vector<Attribut*>{a, b}));
    EXPECT_EQ(attrs->identdefs[1]->attribute, (std::vector<Attribut*>{c}));
    EXPECT_EQ(attrs->identdefs[2]->attribute, (std::vector<Attribut*>{a}));
    // An attribute used in several clauses lists each of them in the order of the text. Here a has
    // the first and the third, but not the second.
    EXPECT_EQ(a->identdefs, (std::vector<IdentDef*>{attrs->identdefs[0], attrs->identdefs[2]}));
    EXPECT_EQ(c->identdefs, (std::vector<IdentDef*>{attrs->identdefs[1]}));
}

TEST_F(ParserTest, TablesKeepTheirOrderAndDuplicatesAreAccepted)
{
    // Tables of one topic and attributes of one table may repeat a name without an error. Topics
    // and domains may not; modelErrorCases has the messages for those.
    auto t = read(transfer(topic("A", "OPTIONAL " + table("Z", "a : DATE;\n") + table("X", "a : DATE;\na : TEXT*3;\n", "IDENT a;\n") +
                                          table("X", "b : DATE;\n") + table("Y", "r : -> X;\n"))));
    ASSERT_TRUE(t);
    Thema* a = topicOf(*t, "A");
    ASSERT_EQ(a->tabellen.size(), 4u);
    EXPECT_EQ(a->tabellen[0]->name, "Z");
    EXPECT_EQ(a->tabellen[0]->optional, 1);
    EXPECT_EQ(a->tabellen[1]->name, "X");
    EXPECT_EQ(a->tabellen[1]->optional, 0);
    EXPECT_EQ(a->tabellen[2]->name, "X");
    EXPECT_EQ(a->tabellen[3]->name, "Y");
    for (Tabelle* tab : a->tabellen) {
        EXPECT_EQ(tab->thema, a);
    }
    // The IDENT names the first of two attributes a; the relation the
    // first of two tables X.
    AttrDef* x = a->tabellen[1]->get_attrdef();
    ASSERT_EQ(x->attribute.size(), 2u);
    EXPECT_EQ(x->identdefs[0]->attribute, (std::vector<Attribut*>{x->attribute[0]}));
    EXPECT_EQ(a->tabellen[3]->get_attrdef()->attribute[0]->get_bezattribut()->get_Definition(), a->tabellen[1]);
}

TEST_F(ParserTest, NamesAfterEndAreNotCompared)
{
    // The names in the opening lines count. Falsch, Anders and Nichts stand where X, A and M would
    // be expected, and the read must neither complain nor take them over.
    auto t = read("TRANSFER T;\nMODEL M\nTOPIC A =\nTABLE X =\na : DATE;\nNO IDENT\nEND Falsch;\n"
                  "END Anders.\nEND Nichts.\n" + codeTail);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->get_datenmodell()->name, "M");
    EXPECT_EQ(topicOf(*t, "A")->tabellen[0]->name, "X");
}

TEST_F(ParserTest, TopicsAndDomainsIterateInByteOrder)
{
    // The text order differs on purpose from the order of the keys, for the topics as for the
    // domains, so that a container keeping the text order would fail.
    auto t = read(transfer(topic("Zeta", table("X", "a : DATE;\n")) + topic("beta", table("X", "a : DATE;\n")) +
                               topic("Alpha", table("X", "a : DATE;\n")),
                           "DOMAIN b = DATE;\nA = DATE;\nZ = DATE;\na = DATE;\n"));
    ASSERT_TRUE(t);
    Names topics, domains;
    for (const auto& [key, th] : t->get_datenmodell()->themen) {
        EXPECT_EQ(key, th->name);
        topics.push_back(key);
    }
    for (const auto& [key, def] : t->get_wertebereichdefmap()->defs) {
        EXPECT_EQ(key, def->name);
        domains.push_back(key);
    }
    // Capital letters come before small ones in byte order, so Zeta stands before beta. An order
    // by dictionary or locale would put it last.
    EXPECT_EQ(topics, (Names{"Alpha", "Zeta", "beta"}));
    EXPECT_EQ(domains, (Names{"A", "Z", "a", "b"}));
}

TEST_F(ParserTest, TopicsRememberTheirPlaceInTheModel)
{
    auto t = read(transfer(topic("Zeta", table("X", "a : DATE;\n")) + topic("beta", table("X", "a : DATE;\n")) +
                           topic("Alpha", table("X", "a : DATE;\n"))));
    ASSERT_TRUE(t);
    // The map sorts by name, so the place in the text would be lost without this number. It counts
    // from 0.
    EXPECT_EQ(topicOf(*t, "Zeta")->position, 0);
    EXPECT_EQ(topicOf(*t, "beta")->position, 1);
    EXPECT_EQ(topicOf(*t, "Alpha")->position, 2);
}

TEST_F(ParserTest, RelationToAnEarlierTable)
{
    auto t = read(transfer(topic("A", table("P", "n : DATE;\n") + table("Q", "r : OPTIONAL -> P //zu P//;\n"))));
    ASSERT_TRUE(t);
    Attribut* r = tableOf(*t, "A", 1)->get_attrdef()->attribute[0];
    EXPECT_EQ(r->optional, 1);
    EXPECT_EQ(r->erlaeuterung, "zu P");
    // An attribute is either a relation or has a type of its own. OPTIONAL and the explanation
    // belong to the attribute, so a relation can have them too.
    EXPECT_FALSE(r->has_lokalattribut());
    EXPECT_EQ(r->get_bezattribut()->get_Definition(), tableOf(*t, "A", 0));
}

// ---- line attributes -----------------------------------------------------------------

TEST_F(ParserTest, LineAttributesInsideLineAttributesReturnToTheirLists)
{
    // Attribute lists are nested three deep: table X has f and z, the line attributes of f have g
    // and k, and those of g have h and r. After each inner END the parser must go on with the list
    // around it, so k has to join g and z has to join f.
    const std::string surface = "SURFACE WITH (STRAIGHTS) VERTEX COORD2 0 0 1 1\n";
    const std::string area = "AREA WITH (STRAIGHTS) VERTEX COORD2 0 0 1 1 WITHOUT OVERLAPS > 0.1\n";
    auto t = read(transfer(topic("A", table("P", "n : DATE;\n") +
                                          table("X",
                                                "f : " + surface + "LINEATTR =\n"
                                                "  g : " + area + "    LINEATTR = h : DATE; r : -> P; IDENT h; END;\n"
                                                "  k : DATE;\n"
                                                "  IDENT k;\n"
                                                "END;\n"
                                                "z : DATE;\n",
                                                "IDENT z;\n"))));
    ASSERT_TRUE(t);
    Tabelle* p = tableOf(*t, "A", 0);
    AttrDef* x = tableOf(*t, "A", 1)->get_attrdef();
    // If the parser stayed in an inner list, z would be missing here. The identifications test the
    // same return, as IDENT z must look in the list of X and IDENT k in the list of f.
    ASSERT_EQ(namesOf(x->attribute), (Names{"f", "z"}));
    ASSERT_EQ(x->identdefs.size(), 1u);
    EXPECT_EQ(x->identdefs[0]->attribute, (std::vector<Attribut*>{x->attribute[1]}));

    auto f = as<Einzelflaeche>(directType(x->attribute[0]));
    ASSERT_TRUE(f);
    AttrDef* fl = f->get_linattrDef();
    ASSERT_EQ(namesOf(fl->attribute), (Names{"g", "k"}));
    ASSERT_EQ(fl->identdefs.size(), 1u);
    EXPECT_EQ(fl->identdefs[0]->attribute, (std::vector<Attribut*>{fl->attribute[1]}));

    auto g = as<Gebiet>(directType(fl->attribute[0]));
    ASSERT_TRUE(g);
    AttrDef* gl = g->get_linattrDef();
    ASSERT_EQ(namesOf(gl->attribute), (Names{"h", "r"}));
    ASSERT_EQ(gl->identdefs.size(), 1u);
    EXPECT_EQ(gl->identdefs[0]->attribute, (std::vector<Attribut*>{gl->attribute[0]}));
    // However deep the attribute lies, its relation looks for the table in the enclosing topic,
    // where P is already complete.
    EXPECT_EQ(gl->attribute[1]->get_bezattribut()->get_Definition(), p);
}

TEST_F(ParserTest, RelationInLineAttributesOfATopicDomain)
{
    auto t = read(transfer(topic("A", table("P", "n : DATE;\n") +
                                          "DOMAIN S = SURFACE WITH (STRAIGHTS) VERTEX COORD2 0 0 1 1 LINEATTR = r : -> P; END;\n" +
                                          table("Q", "s : S;\n"))));
    ASSERT_TRUE(t);
    auto s = as<Einzelflaeche>(topicOf(*t, "A")->get_wertebereichdefmap()->get_wertebereichdef("S")->get_attributtyp());
    ASSERT_TRUE(s);
    // The relation works in a domain of a topic because the topic and its earlier table P are
    // known there. In a domain of the transfer or the model it is a syntax error, see syntaxCases.
    EXPECT_EQ(s->get_linattrDef()->attribute[0]->get_bezattribut()->get_Definition(), tableOf(*t, "A", 0));
}

// ---- scopes of domain names ------------------------------------------------------------

TEST_F(ParserTest, DomainNamesResolveFromTheInnermostScope)
{
    // Each definition has a text length of its own, so the length tells which one was found. Topic
    // A has D with 1, the model D with 2 and E with 6, and the transfer D with 3, E with 4 and F
    // with 5. A lookup in the wrong scope gives another number.
    auto t = read(transfer(topic("A", "DOMAIN D = TEXT*1;\n" + table("X", "d : D;\ne : E;\nf : F;\n")) +
                               topic("B", table("Y", "d : D;\ne : E;\nf : F;\n")),
                           "DOMAIN D = TEXT*3;\nE = TEXT*4;\nF = TEXT*5;\n", "DOMAIN D = TEXT*2;\nE = TEXT*6;\n"));
    ASSERT_TRUE(t);
    auto maxlen = [](const Attribut* a) {
        auto x = as<Text>(domainOf(a)->get_attributtyp());
        // No definition has the length -1, so a wrong type fails the comparison as well.
        return x ? x->maxlen : -1;
    };
    AttrDef* x = tableOf(*t, "A", 0)->get_attrdef();
    AttrDef* y = tableOf(*t, "B", 0)->get_attrdef();
    // d: topic A's own, else the model's; e: the model's; f: the transfer's.
    EXPECT_EQ(maxlen(x->attribute[0]), 1);
    EXPECT_EQ(maxlen(y->attribute[0]), 2);
    EXPECT_EQ(maxlen(x->attribute[1]), 6);
    EXPECT_EQ(maxlen(y->attribute[1]), 6);
    EXPECT_EQ(maxlen(x->attribute[2]), 5);
    EXPECT_EQ(maxlen(y->attribute[2]), 5);
    EXPECT_EQ(domainOf(x->attribute[0]), topicOf(*t, "A")->get_wertebereichdefmap()->get_wertebereichdef("D"));
    // Two references to the model's E are both registered with it.
    const WertebereichDef* e = t->get_datenmodell()->get_wertebereichdefmap()->get_wertebereichdef("E");
    EXPECT_EQ(e->wertebereiche.size(), 2u);
}

TEST_F(ParserTest, VertexDomainsSeenFromTheSectionAndEnclosingScopes)
{
    // A vertex domain is looked up while its line is read, so the order inside a section decides.
    // The limits 5 and 9 keep the two domains K apart for a reader of the text; the checks compare
    // the definitions by address.
    const std::string line = "POLYLINE WITH (STRAIGHTS) VERTEX ";
    auto t = read(transfer(topic("A",
                                 "DOMAIN L1 = " + line + "K;\n"      // first of the section: the model's K
                                 "K = COORD2 0 0 9 9;\n"
                                 "L2 = " + line + "K;\n" +            // later: the section's own K
                                 table("X", "a : L1;\nb : L2;\nc : " + line + "K;\n")),
                           "DOMAIN T1 = COORD2 0 0 1 1;\nT2 = " + line + "T1;\n",
                           "DOMAIN K = COORD2 0 0 5 5;\n"));
    ASSERT_TRUE(t);
    auto vertexDomain = [](const Attributtyp* type) -> const WertebereichDef* {
        auto l = as<Linientyp>(type);
        return l ? l->get_stuetzpunkte()->get_koordtyp()->get_indirect()->get_Definition() : nullptr;
    };
    const WertebereichDefMap* tm = t->get_wertebereichdefmap();
    const WertebereichDefMap* mm = t->get_datenmodell()->get_wertebereichdefmap();
    const WertebereichDefMap* am = topicOf(*t, "A")->get_wertebereichdefmap();
    // Inside one section a later definition sees an earlier one: T2 finds T1 although the section
    // is not finished.
    EXPECT_EQ(vertexDomain(tm->get_wertebereichdef("T2")->get_attributtyp()), tm->get_wertebereichdef("T1"));
    EXPECT_EQ(vertexDomain(am->get_wertebereichdef("L1")->get_attributtyp()), mm->get_wertebereichdef("K"));
    EXPECT_EQ(vertexDomain(am->get_wertebereichdef("L2")->get_attributtyp()), am->get_wertebereichdef("K"));
    AttrDef* x = tableOf(*t, "A", 0)->get_attrdef();
    EXPECT_EQ(domainOf(x->attribute[0]), am->get_wertebereichdef("L1"));
    // By the time the table is read, the section of the topic is complete, and its K hides the
    // model's.
    EXPECT_EQ(vertexDomain(directType(x->attribute[2])), am->get_wertebereichdef("K"));
}

// ---- format and code -------------------------------------------------------------------

TEST_F(ParserTest, FixedFormat)
{
    // The tail replaces codeTail, so it carries its own code section and final END.
    auto t = read(transfer(topic("A", table("X", "a : DATE;\n")), "", "",
                           "FORMAT FIX WITH LINESIZE = 80, TIDSIZE = 2147483647;\n"
                           "CODE BLANK = DEFAULT, UNDEFINED = DEFAULT, CONTINUE = DEFAULT; TID = I32; END.\n"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->get_format()->free, 0);
    EXPECT_EQ(t->get_format()->linesize, 80);
    // The greatest size that still reads. 4294967296 ends in a syntax error, see
    // TidSizeBeyond32Bits.
    EXPECT_EQ(t->get_format()->tidsize, 2147483647);
}

struct CodeCase {
    const char* name;
    // All that stands between CODE and the final END: an optional FONT, the three codes and the
    // TID entry with its semicolon.
    std::string code;
    int32_t blank, undefined, cont;
    std::string font;
    // 1 for I16, 2 for I32, 3 for ANY and 4 for an explanation. Only the last has a text, which is
    // then expected in tidText.
    int32_t kind;
    std::string tidText;
};

void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.name; }

// DEFAULT means a different number in each place: 95 for BLANK, 64 for UNDEFINED and 92 for
// CONTINUE. Hex codes take a small or a capital x and digits in either case: 0x5F is 5 * 16 + 15 =
// 95. The greatest code is 0x7FFFFFFF, which is 2147483647; one more is refused.
const CodeCase codeCases[] = {
    {"Defaults", "BLANK = DEFAULT, UNDEFINED = DEFAULT, CONTINUE = DEFAULT; TID = ANY;", 95, 64, 92, "", 3, ""},
    {"DefaultsAsIntegers", "BLANK = 95, UNDEFINED = 64, CONTINUE = 92; TID = I16;", 95, 64, 92, "", 1, ""},
    {"DefaultsAsHexCodes", "BLANK = 0x5F, UNDEFINED = 0X40, CONTINUE = 0x5c; TID = I32;", 95, 64, 92, "", 2, ""},
    {"DefaultIsPerPosition", "BLANK = DEFAULT, UNDEFINED = 95, CONTINUE = 64; TID = ANY;", 95, 95, 64, "", 3, ""},
    {"OwnCodesFontAndExplainedTid",
     "FONT = //Latin 1 / ISO 8859//; BLANK = 32, UNDEFINED = 0, CONTINUE = 0x7FFFFFFF; TID = //eigene Nummer//;", 32, 0,
     2147483647, "Latin 1 / ISO 8859", 4, "eigene Nummer"},
};

class ParserCode : public ParserTest, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(ParserCode, CodeSection)
{
    const CodeCase& c = GetParam();
    // CODE is written by the test, so the texts of the cases start right after it and end before
    // END.
    auto t = read(transfer(topic("A", table("X", "a : DATE;\n")), "", "", "FORMAT FREE;\nCODE " + c.code + "\nEND.\n"));
    ASSERT_TRUE(t);
    Kodierung* k = t->get_kodierung();
    EXPECT_EQ(k->blankCode, c.blank);
    EXPECT_EQ(k->undefinedCode, c.undefined);
    EXPECT_EQ(k->continueCode, c.cont);
    EXPECT_EQ(k->font, c.font);
    EXPECT_EQ(k->get_transferid()->kind, c.kind);
    EXPECT_EQ(k->get_transferid()->erlaeuterung, c.tidText);
}

INSTANTIATE_TEST_SUITE_P(All, ParserCode, ::testing::ValuesIn(codeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- derivatives and views ---------------------------------------------------------------

TEST_F(ParserTest, DerivativesAndViewsAreReadAndDropped)
{
    auto t = read("TRANSFER T;\n"
                  "DOMAIN D = TEXT*3;\n"
                  "MODEL M\n" +
                  topic("A", table("X", "a : D;\n")) +
                  "END M.\n"
                  "DERIVATIVES Abgeleitet\n"
                  "DOMAIN Z = DATE;\n" +
                  topic("A", table("Y", "b : Z;\nc : D;\n")) +   // the model's topic name again
                  topic("B", table("W", "w : DATE;\n") + table("V", "v : -> W;\n", "IDENT v;\n")) +
                  "END Abgeleitet.\n"
                  "VIEW Sicht\n"
                  "  A.X : VERTEXINFO n //e//, WITH PERIPHERY p, CONTOUR c, CONTOUR c WITH PERIPHERY, <- X.a;\n"
                  "  B.Y : CONTOUR q;\n"
                  "END Sicht.\n"
                  "VIEW Leer\n"
                  "END Leer.\n" +
                  codeTail);
    ASSERT_TRUE(t);
    DatenModell* m = t->get_datenmodell();
    EXPECT_EQ(m->name, "M");
    // The topic A of the DERIVATIVES section must not clash with the model's A, nor put its table
    // Y into it. Topic B must not show up in the model at all.
    ASSERT_EQ(m->themen.size(), 1u);
    Thema* a = m->get_thema("A");
    ASSERT_EQ(a->tabellen.size(), 1u);
    EXPECT_EQ(a->tabellen[0]->name, "X");
    // The derivatives define a domain Z. It must reach neither the model here nor the transfer,
    // whose section still has D alone.
    EXPECT_FALSE(m->has_wertebereichdefmap());
    ASSERT_EQ(t->get_wertebereichdefmap()->defs.size(), 1u);
    // Only the model's reference stays registered with the transfer's D.
    EXPECT_EQ(t->get_wertebereichdefmap()->get_wertebereichdef("D")->wertebereiche,
              (std::vector<Wertebereich*>{a->tabellen[0]->get_attrdef()->attribute[0]->get_lokalattribut()->get_indirect()}));
}

// The topics of a DERIVATIVES section see the model's domains, as if the
// section were part of the model; their own section and topic domains first.
TEST_F(ParserTest, DerivativesTopicsSeeTheModelsDomains)
{
    // Three scopes meet here. K exists only in the model, D in the model and in the derivatives
    // section, and L only in topic B, where its vertex type refers to K in turn.
    auto t = read("TRANSFER T;\n"
                  "MODEL M\n"
                  "DOMAIN K = COORD2 0 0 10 10; D = TEXT*3;\n" +
                  topic("A", table("X", "a : D;\n")) +
                  "END M.\n"
                  "DERIVATIVES Abgeleitet\n"
                  "DOMAIN D = DATE;\n" +
                  topic("B", "DOMAIN L = POLYLINE WITH (STRAIGHTS) VERTEX K;\n" +
                                 table("Y", "k : K;\nd : D;\nl : L;\n")) +
                  "END Abgeleitet.\n" +
                  codeTail);
    // A successful read already proves that K was found, both from L and from the attribute k.
    // Otherwise it would have ended with "Wertebereich <K> nicht definiert".
    ASSERT_TRUE(t);
    const WertebereichDefMap* modelDomains = t->get_datenmodell()->get_wertebereichdefmap();
    // Only the model's own topic refers to its D; the derivative's D is its own.
    EXPECT_EQ(modelDomains->get_wertebereichdef("D")->wertebereiche.size(), 1u);
}

// ---- factories ----------------------------------------------------------------------------

class CountingFactory : public DatenDefinitionFactory {
public:
    // The key is the name of the create method as written in the macro call. A method that was not
    // called has no entry, so a comparison of the complete map also shows what was not made.
    std::map<std::string, int> made;

// Overrides one create method so that it counts the call and then leaves the work to the base
// class. The qualified call is needed: without the class name the method would call itself without
// end. #op turns the method's name into the key.
#define COUNTED(Type, op)                        \
    Type* op() override                          \
    {                                            \
        ++made[#op];                             \
        return DatenDefinitionFactory::op();     \
    }
    // A create method without a line here would still build its object, but nothing would count
    // it.
    COUNTED(DatenModell, create_datenmodell)
    COUNTED(WertebereichDef, create_wertebereichdef)
    COUNTED(Thema, create_thema)
    COUNTED(Tabelle, create_tabelle)
    COUNTED(TransferDef, create_transferdef)
    COUNTED(IdentDef, create_identdef)
    COUNTED(Attribut, create_attribut)
    COUNTED(Auswertung, create_auswertung)
    COUNTED(Sicht, create_sicht)
    COUNTED(Format, create_format)
    COUNTED(Kodierung, create_kodierung)
    COUNTED(BezAttribut, create_bezattribut)
    COUNTED(LokalAttribut, create_lokalattribut)
    COUNTED(AttrDef, create_attrdef)
    COUNTED(WertebereichDefMap, create_wertebereichdefmap)
    COUNTED(TransferID, create_transferid)
    COUNTED(Koord2, create_koord2)
    COUNTED(Koord3, create_koord3)
    COUNTED(Laenge, create_laenge)
    COUNTED(Flaechenmass, create_flaechenmass)
    COUNTED(Winkel, create_winkel)
    COUNTED(Text, create_text)
    COUNTED(Bereich, create_bereich)
    COUNTED(HorizAlignment, create_horizalignment)
    COUNTED(VertAlignment, create_vertalignment)
    COUNTED(Aufzaehlung, create_aufzaehlung)
    COUNTED(Datum, create_datum)
    COUNTED(Element, create_element)
    COUNTED(Linientyp, create_linientyp)
    COUNTED(FormCmt, create_formcmt)
    COUNTED(SchnittDef, create_schnittdef)
    COUNTED(Wertebereich, create_wertebereich)
    COUNTED(Stuetzpunkte, create_stuetzpunkte)
    COUNTED(Form, create_form)
    COUNTED(Gebiet, create_gebiet)
    COUNTED(Einzelflaeche, create_einzelflaeche)
#undef COUNTED
};

// The counts in EveryObjectComesFromTheFactory are taken from this text, and the tests after it
// rely on the names Demo and Netz, so a change here has to be carried over to them.
const std::string demoText =
    "TRANSFER Demo;\n"
    "DOMAIN Farbe = (rot, gruen);\n"
    "MODEL Plan\n"
    "TOPIC Netz =\n"
    "TABLE Punkt = Nr : TEXT*5; Lage : OPTIONAL COORD2 0.000 0.000 999.999 999.999 //gemessen//;\n"
    "IDENT Nr; END Punkt;\n"
    "OPTIONAL TABLE Strecke = Von : -> Punkt; Art : Farbe; NO IDENT END Strecke;\n"
    "END Netz.\n"
    "END Plan.\n" +
    codeTail;

TEST_F(ParserTest, EveryObjectComesFromTheFactory)
{
    CountingFactory factory;
    auto t = read(demoText, &factory);
    ASSERT_TRUE(t);
    // The numbers follow from demoText. Of the four attributes Nr, Lage, Von and Art, Von is the
    // relation, which leaves three local ones; Nr gives the text, Lage the coordinates and Art the
    // reference to Farbe. NO IDENT makes no object, so there is one identdef for two tables. Only
    // the transfer has domains, hence a single map.
    const std::map<std::string, int> expected = {
        {"create_transferdef", 1},   {"create_wertebereichdefmap", 1}, {"create_wertebereichdef", 1},
        {"create_aufzaehlung", 1},   {"create_element", 2},            {"create_datenmodell", 1},
        {"create_thema", 1},         {"create_tabelle", 2},            {"create_attrdef", 2},
        {"create_attribut", 4},      {"create_lokalattribut", 3},      {"create_text", 1},
        {"create_koord2", 1},        {"create_identdef", 1},           {"create_bezattribut", 1},
        {"create_wertebereich", 1},  {"create_format", 1},             {"create_kodierung", 1},
        {"create_transferid", 1},
    };
    EXPECT_EQ(factory.made, expected);
}

// Adds nothing to its base. Its only use is to be told apart by typeid.
class OwnThema : public Thema {};

class ThemaFactory : public DatenDefinitionFactory {
public:
    Thema* create_thema() override
    {
        // Only the topics are replaced; the other create methods stay those of the base class. The
        // count shows that the reader came through here.
        ++topics;
        return new OwnThema;
    }
    int topics = 0;
};

TEST_F(ParserTest, DerivedFactoryBuildsItsOwnTopicsAndPlainObjectsElsewhere)
{
    ThemaFactory factory;
    auto t = read(demoText, &factory);
    ASSERT_TRUE(t);
    EXPECT_EQ(factory.topics, 1);
    Thema* netz = topicOf(*t, "Netz");
    // typeid of the object behind the pointer gives its real class. The other checks ask for the
    // exact base class, which a dynamic_cast could not tell from a derived one.
    EXPECT_EQ(typeid(*netz), typeid(OwnThema));
    EXPECT_EQ(typeid(*t), typeid(TransferDef));
    EXPECT_EQ(typeid(*t->get_datenmodell()), typeid(DatenModell));
    EXPECT_EQ(typeid(*netz->tabellen[0]), typeid(Tabelle));
    EXPECT_EQ(typeid(*netz->tabellen[0]->get_attrdef()->attribute[0]), typeid(Attribut));
}

TEST_F(ParserTest, NullFactoryReadsPlainObjectsEvenAfterADerivedFactory)
{
    {
        // The block ends the life of the factory and of the tree it built, before the next read
        // starts.
        ThemaFactory factory;
        auto first = read(demoText, &factory);
        ASSERT_TRUE(first);
    }
    // The derived factory is gone; a read without factory must not use it.
    auto t = read(demoText, nullptr);
    ASSERT_TRUE(t);
    EXPECT_EQ(typeid(*topicOf(*t, "Netz")), typeid(Thema));
    auto again = read(demoText, nullptr);
    ASSERT_TRUE(again);
    // Each read builds a tree of its own, and the first one must still be whole after the second.
    EXPECT_NE(again.get(), t.get());
    EXPECT_EQ(topicOf(*t, "Netz")->tabellen.size(), 2u);
}

// ---- nesting depth ------------------------------------------------------------------------

std::string nested(int depth)
{
    // Opens one level per round and closes all of them at the end: a depth of 3 gives
    // "(e0(e1(e2)))". Each level has one element, whose number is its depth.
    std::string e;
    for (int i = 0; i < depth; ++i)
        e += "(e" + std::to_string(i);
    e += std::string(static_cast<std::size_t>(depth), ')');
    return e;
}

TEST_F(ParserTest, DeepEnumerationWithinTheStackReads)
{
    // Each open parenthesis keeps entries on the parser's stack until it is closed. 2000 levels
    // have to fit, the 5000 of the next test must not.
    const int depth = 2000;
    auto t = read(withAttribute(nested(depth)));
    ASSERT_TRUE(t);
    const Aufzaehlung* e = as<Aufzaehlung>(directType(tableOf(*t, "A", 0)->get_attrdef()->attribute[0]));
    int levels = 0;
    // Goes down one level per round, from the enumeration to its only element and on to the
    // enumeration below it. The names must run from e0 to e1999, so a level that was lost or
    // swapped shows at once. The innermost element has nothing below it and ends the loop.
    while (e) {
        ASSERT_EQ(e->elemente.size(), 1u);
        EXPECT_EQ(e->elemente[0]->name, "e" + std::to_string(levels));
        ++levels;
        const Element* el = e->elemente[0];
        e = el->has_unterAufzaehlung() ? el->get_unterAufzaehlung() : nullptr;
        if (e) {
            ASSERT_EQ(e->element, el);
        }
    }
    EXPECT_EQ(levels, depth);
}

TEST_F(ParserTest, TooDeepEnumerationOverflowsTheStack)
{
    EXPECT_EQ(syntaxError("TRANSFER T; DOMAIN D = " + nested(5000) + ";\n"), "Zeile 1: parser stack overflow\n");
}

// ---- syntax errors ------------------------------------------------------------------------

struct SyntaxCase {
    const char* name;
    std::string text;
    // The complete text of the listener, with a line feed after each message, so an additional
    // message fails the case.
    std::string messages;
};

void PrintTo(const SyntaxCase& c, std::ostream* os) { *os << c.name; }

const SyntaxCase syntaxCases[] = {
    {"EmptyFile", "", "Zeile 1: parse error\n"},
    {"OnlyBlankLines", "\n\n\n", "Zeile 4: parse error\n"},
    {"LowerCaseKeyword", "TRANSFER T;\nmodel M\n", "Zeile 2: parse error\n"},
    {"ErrorAfterThirdLineFeed", "TRANSFER T;\nMODEL M\nTOPIC A =\nEND A.\n", "Zeile 4: parse error\n"},
    {"DomainThatIsOnlyAName", "TRANSFER T;\nDOMAIN A = TEXT*3;\nB = A;\n", "Zeile 3: parse error\n"},
    {"TextWithSignedCount", withAttribute("TEXT*-5"), "Zeile 5: parse error\n"},
    {"TextWithHexCount", withAttribute("TEXT*0x10"), "Zeile 5: parse error\n"},
    {"TextCountBeyond32Bits", withAttribute("TEXT*9999999999"), "Zeile 5: parse error\n"},
    {"TextCountJustBeyond32Bits", withAttribute("TEXT*2147483648"), "Zeile 5: parse error\n"},
    {"HexCodeInRange", withAttribute("[0 .. 0x10]"), "Zeile 5: parse error\n"},
    {"ScaleBeyond32Bits", withAttribute("[0 .. 1S99999999999]"), "Zeile 5: parse error\n"},
    {"AreaWithoutOverlap", withAttribute("AREA WITH (STRAIGHTS) VERTEX COORD2 0 0 1 1"), "Zeile 5: parse error\n"},
    {"PolylineWithLineAttributes",
     withAttribute("POLYLINE WITH (STRAIGHTS) VERTEX COORD2 0 0 1 1 LINEATTR = b : DATE; END"), "Zeile 5: parse error\n"},
    {"EmptyEnumeration", withAttribute("()"), "Zeile 5: parse error\n"},
    {"TopicWithoutItems", "TRANSFER T;\nMODEL M\nTOPIC A =\nEND A.\nEND M.\n" + codeTail, "Zeile 4: parse error\n"},
    {"TableWithoutAttributes", transfer(topic("A", table("X", ""))), "Zeile 5: parse error\n"},
    {"TableWithoutIdent", transfer(topic("A", table("X", "a : DATE;\n", ""))), "Zeile 6: parse error\n"},
    {"EndsAfterTheModel", "TRANSFER T;\nMODEL M\n" + topic("A", table("X", "a : DATE;\n")) + "END M.\n",
     "Zeile 10: parse error\n"},
    {"EndsAfterTheModelWithoutLineFeed", "TRANSFER T;\nMODEL M\n" + topic("A", table("X", "a : DATE;\n")) + "END M.",
     "Zeile 9: parse error\n"},
    {"TextAfterTheFinalPoint", withAttribute("DATE") + "\nX", "Zeile 15: parse error\n"},
    {"LineSizeIsDecimal", transfer(topic("A", table("X", "a : DATE;\n")), "", "", "FORMAT FIX WITH LINESIZE=80.5, TIDSIZE=4;\n"),
     "Zeile 10: parse error\n"},
    {"LineSizeBeyond32Bits",
     transfer(topic("A", table("X", "a : DATE;\n")), "", "", "FORMAT FIX WITH LINESIZE=9999999999, TIDSIZE=4;\n"),
     "Zeile 10: parse error\n"},
    {"TidSizeBeyond32Bits",
     transfer(topic("A", table("X", "a : DATE;\n")), "", "", "FORMAT FIX WITH LINESIZE=80, TIDSIZE=4294967296;\n"),
     "Zeile 10: parse error\n"},
    {"BlankBeyond32Bits",
     transfer(topic("A", table("X", "a : DATE;\n")), "", "", "FORMAT FREE;\nCODE BLANK = 9999999999, UNDEFINED = DEFAULT, CONTINUE = DEFAULT;\nTID = ANY;\nEND.\n"),
     "Zeile 11: parse error\n"},
    {"UndefinedHexBeyond32Bits",
     transfer(topic("A", table("X", "a : DATE;\n")), "", "", "FORMAT FREE;\nCODE BLANK = DEFAULT, UNDEFINED = 0x100000000, CONTINUE = DEFAULT;\nTID = ANY;\nEND.\n"),
     "Zeile 11: parse error\n"},
    {"ContinueHexJustBeyond32Bits",
     transfer(topic("A", table("X", "a : DATE;\n")), "", "", "FORMAT FREE;\nCODE BLANK = DEFAULT, UNDEFINED = DEFAULT, CONTINUE = 0x80000000;\nTID = ANY;\nEND.\n"),
     "Zeile 11: parse error\n"},
    {"CodeIsDecimal",
     transfer(topic("A", table("X", "a : DATE;\n")), "", "", "FORMAT FREE;\nCODE BLANK = -1, UNDEFINED = DEFAULT, CONTINUE = DEFAULT;\nTID = ANY;\nEND.\n"),
     "Zeile 11: parse error\n"},
    {"UnknownTidKind",
     transfer(topic("A", table("X", "a : DATE;\n")), "", "", "FORMAT FREE;\nCODE BLANK = DEFAULT, UNDEFINED = DEFAULT, CONTINUE = DEFAULT;\nTID = I64;\nEND.\n"),
     "Zeile 12: parse error\n"},
    {"RelationInLineAttributesOfATransferDomain",
     "TRANSFER T;\nDOMAIN S = SURFACE WITH (STRAIGHTS) VERTEX COORD2 0 0 1 1\nLINEATTR = r : -> X; END;\n" +
         std::string("MODEL M\n") + topic("A", table("X", "a : DATE;\n")) + "END M.\n" + codeTail,
     "Zeile 3: parse error\n"},
    {"RelationInLineAttributesOfAModelDomain",
     "TRANSFER T;\nMODEL M\nDOMAIN S = SURFACE WITH (STRAIGHTS) VERTEX COORD2 0 0 1 1\nLINEATTR = r : -> X; END;\n" +
         topic("A", table("X", "a : DATE;\n")) + "END M.\n" + codeTail,
     "Zeile 4: parse error\n"},
    {"ExplanationOpenAtTheEnd", "TRANSFER T;\nMODEL M\nTOPIC A =\nTABLE X =\na : DATE //offen\nbis zum Ende\n",
     "Zeile 7: Ende der Datei in Erl\xE4uterung (//...//)\nZeile 7: parse error\n"},
    {"SkippedCharacterWasNeeded", "TRANSFER T;\nMODEL M\nTOPIC A =\nTABLE X =\na # DATE;\n", "Zeile 5: parse error\n"},
};

class ParserSyntax : public ParserTest, public ::testing::WithParamInterface<SyntaxCase> {};

TEST_P(ParserSyntax, ReportsOneMessageWithItsLine)
{
    const SyntaxCase& c = GetParam();
    ::testing::internal::CaptureStderr();   // skipped characters are noted there
    // The capture must be closed again before the test ends, as googletest allows only one at a
    // time. The captured text is thrown away.
    EXPECT_EQ(syntaxError(c.text), c.messages);
    ::testing::internal::GetCapturedStderr();
}

INSTANTIATE_TEST_SUITE_P(All, ParserSyntax, ::testing::ValuesIn(syntaxCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- model errors --------------------------------------------------------------------------

struct ModelErrorCase {
    const char* name;
    std::string text;
    // Compared in full, so the wording counts down to the missing blank in "key'Bahn'".
    std::string error;   // "EXclass: message"
};

void PrintTo(const ModelErrorCase& c, std::ostream* os) { *os << c.name; }

// Names are looked up among what has been read so far. A table therefore can't refer to itself, to
// a later table or to one of another topic, and a domain has to stand before its use. An unknown
// domain name of an attribute gives two different errors: EXili when the transfer has no domains,
// EXassoc from the transfer's map when it has some.
const ModelErrorCase modelErrorCases[] = {
    {"DuplicateTopic", transfer(topic("Bahn", table("X", "a : DATE;\n")) + topic("Bahn", table("Y", "a : DATE;\n"))),
     "EXassoc: thema with duplicate key'Bahn'"},
    {"DuplicateTopicInDerivatives",
     transfer(topic("A", table("X", "a : DATE;\n")), "", "",
              "DERIVATIVES D\n" + topic("B", table("Y", "a : DATE;\n")) + topic("B", table("Z", "a : DATE;\n")) +
                  "END D.\n" + codeTail),
     "EXassoc: thema with duplicate key'B'"},
    {"DuplicateDomainInOneSection", withAttribute("DATE", "DOMAIN D = DATE;\nE = DATE;\nD = TEXT*2;\n"),
     "EXassoc: wertebereichdef with duplicate key"},
    {"SecondDomainSectionInATopic",
     transfer(topic("A", "DOMAIN D = DATE;\n" + table("X", "a : D;\n") + "DOMAIN E = DATE;\n")),
     "EXassoc: already a wertebereichdefmap attached"},
    {"RelationToTheTableBeingDefined", transfer(topic("A", table("X", "r : -> X;\n"))),
     "EXili: keine Tabelle <X> in Thema <A>"},
    {"RelationToALaterTable", transfer(topic("A", table("X", "r : -> Y;\n") + table("Y", "a : DATE;\n"))),
     "EXili: keine Tabelle <Y> in Thema <A>"},
    {"RelationToAnotherTopic",
     transfer(topic("A", table("Y", "a : DATE;\n")) + topic("B", table("X", "r : -> Y;\n"))),
     "EXili: keine Tabelle <Y> in Thema <B>"},
    {"RelationInTopicDomainToALaterTable",
     transfer(topic("A", "DOMAIN S = SURFACE WITH (STRAIGHTS) VERTEX COORD2 0 0 1 1 LINEATTR = r : -> P; END;\n" +
                             table("P", "n : DATE;\n"))),
     "EXili: keine Tabelle <P> in Thema <A>"},
    {"IdentOfAnUndefinedAttribute", transfer(topic("A", table("X", "a : DATE;\n", "IDENT a, q;\n"))),
     "EXili: kein Attribut <q> definiert"},
    {"IdentOfLineAttributesSeesOnlyItsList",
     transfer(topic("A", table("X", "a : DATE;\ns : SURFACE WITH (STRAIGHTS) VERTEX COORD2 0 0 1 1 "
                                    "LINEATTR = g : DATE; IDENT a; END;\n"))),
     "EXili: kein Attribut <a> definiert"},
    {"IdentOfTableDoesNotSeeLineAttributes",
     transfer(topic("A", table("X", "s : SURFACE WITH (STRAIGHTS) VERTEX COORD2 0 0 1 1 LINEATTR = g : DATE; END;\n",
                               "IDENT g;\n"))),
     "EXili: kein Attribut <g> definiert"},
    {"UndefinedDomainWithoutTransferDomains", withAttribute("Unbekannt"), "EXili: Wertebereich <Unbekannt> nicht definiert"},
    {"UndefinedDomainWithTransferDomains", withAttribute("Unbekannt", "DOMAIN D = DATE;\n"),
     "EXassoc: no wertebereichdef with this key found"},
    {"DomainOfAnotherTopic",
     transfer(topic("A", "DOMAIN D = DATE;\n" + table("X", "a : D;\n")) + topic("B", table("Y", "a : D;\n"))),
     "EXili: Wertebereich <D> nicht definiert"},
    {"DomainDefinedAfterTheTable", transfer(topic("A", table("X", "a : D;\n") + "DOMAIN D = DATE;\n")),
     "EXili: Wertebereich <D> nicht definiert"},
    {"LowerCaseTypeKeywordIsADomainName", withAttribute("date"), "EXili: Wertebereich <date> nicht definiert"},
    {"VertexDomainDefinedLaterInTheSection",
     withAttribute("DATE", "DOMAIN L = POLYLINE WITH (STRAIGHTS) VERTEX K;\nK = COORD2 0 0 1 1;\n"),
     "EXili: Wertebereich <K> nicht definiert"},
    {"VertexDomainDefinedLaterWithEarlierDomains",
     withAttribute("DATE", "DOMAIN A = DATE;\nL = POLYLINE WITH (STRAIGHTS) VERTEX K;\nK = COORD2 0 0 1 1;\n"),
     "EXili: Wertebereich <K> nicht definiert"},
    {"VertexDomainIsItself", withAttribute("DATE", "DOMAIN A = DATE;\nK = POLYLINE WITH (STRAIGHTS) VERTEX K;\n"),
     "EXili: Wertebereich <K> nicht definiert"},
};

class ParserModelErrors : public ParserTest, public ::testing::WithParamInterface<ModelErrorCase> {};

TEST_P(ParserModelErrors, PassUnchangedWithoutLineNumber)
{
    const ModelErrorCase& c = GetParam();
    // The failed read stops in the middle, possibly with topics, tables or line attributes still
    // open. Reading demoText in the same test shows that nothing of this is carried over, since
    // read accepts no message and no exception.
    EXPECT_EQ(modelError(c.text), c.error);
    // The reader is usable again at once.
    auto t = read(demoText);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->name, "Demo");
}

INSTANTIATE_TEST_SUITE_P(All, ParserModelErrors, ::testing::ValuesIn(modelErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
