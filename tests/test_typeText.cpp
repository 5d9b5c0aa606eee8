/*
 * Checks that INTERLIS type objects are rendered back as the text they would have in a model, from
 * single numbers up to line types with attribute lists. Small builders assemble object trees
 * through attach and add calls, and the tests compare the rendered root with an exact string.
 * Other tests leave out a required part and expect the accessor's error, or nest an enumeration
 * ten thousand levels deep and render it on a small stack. The last test writes a transfer file,
 * reads it with readili() and expects the rendered types to match the text they came from.
 */
#include "import/typeText.h"

#include "interlis/iliDatDef.h"
#include "interlis/iliParser.h"
#include "interlis/interlis.h"
#include "testSupport.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// ---------------------------------------------------------------- builders

iliNum num(double value, int32_t decimals, int32_t scale = 0)
{
    // The number of decimals is kept beside the value because a double can't hold trailing zeros:
    // 12.5 with 2 decimals has to render as 12.50. A scale of 0 renders no S suffix.
    iliNum n;
    n.value = value;
    n.decimals = decimals;
    n.scale = scale;
    return n;
}

iliDim dim(iliNum min, iliNum max)
{
    iliDim d;
    d.min = min;
    d.max = max;
    return d;
}

// The type sits in the local attribute itself and is rendered in full, in contrast to byDomain(),
// where the name of a domain is rendered.
LokalAttribut* direct(Attributtyp* type)
{
    auto* local = new LokalAttribut;
    local->attach_direct(type);
    return local;
}

// The domain is passed by address and stays the caller's, so it has to be alive when the result is
// rendered. The text shows the name of the domain and not its type.
LokalAttribut* byDomain(WertebereichDef& def)
{
    auto* ref = new Wertebereich;
    ref->attach_Definition(&def);
    auto* local = new LokalAttribut;
    local->attach_indirect(ref);
    return local;
}

// The flags are a bit set of the Form constants. Each explanation becomes a FormCmt of its own,
// added in the order given, which is also the order in the rendered list.
Form* form(unsigned char flags, const std::vector<std::string>& explanations = {})
{
    auto* f = new Form;
    f->flags = flags;
    for (const std::string& text : explanations) {
        auto* cmt = new FormCmt;
        cmt->erlaeuterung = text;
        f->add_formcmt(cmt);
    }
    return f;
}

// The type may come from direct() or byDomain(). With an empty base the rendered text has no BASE
// clause.
Stuetzpunkte* vertex(LokalAttribut* type, const std::string& base = "")
{
    auto* v = new Stuetzpunkte;
    v->attach_koordtyp(type);
    v->base = base;
    return v;
}

SchnittDef* overlap(iliNum n)
{
    auto* s = new SchnittDef;
    s->overlap = n;
    return s;
}

// A polyline, surface or area from its parts; a null part stays unset.
template <class Line>
Line* line(Form* f, Stuetzpunkte* v, SchnittDef* s, AttrDef* lineAttributes = nullptr)
{
    auto* l = new Line;
    if (f)
        l->attach_form(f);
    if (v)
        l->attach_stuetzpunkte(v);
    if (s)
        l->attach_schnittdef(s);
    if (lineAttributes) {
        // The call is discarded at compile time for a Line that isn't derived from Flaechentyp, so
        // the template also works for a class without attach_linattrDef().
        if constexpr (std::is_base_of_v<Flaechentyp, Line>)
            l->attach_linattrDef(lineAttributes);
    }
    return l;
}

// A null type leaves the attribute without one. The relation cases need this before they attach a
// BezAttribut, and a missing-part case uses it to provoke the error.
Attribut* attribute(const std::string& name, LokalAttribut* type, int32_t optional = 0,
                    const std::string& erlaeuterung = "")
{
    auto* a = new Attribut;
    a->name = name;
    a->optional = optional;
    a->erlaeuterung = erlaeuterung;
    if (type)
        a->attach_lokalattribut(type);
    return a;
}

// An attribute list; each IDENT clause is given by the names of its attributes.
AttrDef* table(const std::vector<Attribut*>& attributes,
               const std::vector<std::vector<std::string>>& idents = {})
{
    auto* list = new AttrDef;
    for (Attribut* a : attributes)
        list->add_attribut(a);
    for (const auto& names : idents) {
        auto* ident = new IdentDef;
        // The name is looked up among the attributes added by the loop above, so that loop must
        // run first and every IDENT name must belong to an attribute of this list.
        for (const std::string& name : names)
            ident->add_attribut(list->findAttribut(name));
        list->add_identdef(ident);
    }
    return list;
}

Text* text(int32_t maxlen)
{
    auto* t = new Text;
    t->maxlen = maxlen;
    return t;
}

// The parameters go corner by corner, while dim[] goes axis by axis. For 480, 70, 850, 310 this
// makes dim[0] 480 to 850 and dim[1] 70 to 310; rendering turns it back into the corner order.
Koord2* koord2(iliNum e1, iliNum n1, iliNum e2, iliNum n2)
{
    auto* k = new Koord2;
    k->dim[0] = dim(e1, e2);
    k->dim[1] = dim(n1, n2);
    return k;
}

// Serves the types whose bounds sit in one member dim: Laenge, Flaechenmass, Bereich and, through
// angle(), Winkel.
template <class Range>
Range* ranged(iliNum min, iliNum max)
{
    auto* r = new Range;
    r->dim = dim(min, max);
    return r;
}

// The unit decides the keyword: 1 gives RADIANS, 2 GRADS and 3 DEGREES. The cases with 0 and 4
// expect the two bounds without a keyword.
Winkel* angle(int32_t einheit, iliNum min, iliNum max)
{
    auto* w = ranged<Winkel>(min, max);
    w->einheit = einheit;
    return w;
}

// An enumeration element, optionally with a nested enumeration.
struct Elem {
    std::string name;
    std::vector<Elem> sub;
};

// Calls itself for each nested list, which is fine for the shallow cases; the ten thousand level
// test builds its chain in a loop instead.
Aufzaehlung* enumeration(const std::vector<Elem>& elements)
{
    auto* a = new Aufzaehlung;
    for (const Elem& e : elements) {
        auto* element = new Element;
        element->name = e.name;
        // Without this test a plain element would get an empty list attached and render as "a ()"
        // instead of "a".
        if (!e.sub.empty())
            element->attach_unterAufzaehlung(enumeration(e.sub));
        a->add_element(element);
    }
    return a;
}

// Stand-ins for the import's own type classes, which add a second base.
class Mixin {
public:
    virtual ~Mixin() = default;
    int tag = 0;
};
// Objects of these classes must render just like their INTERLIS base, so the renderer has to
// recognise a kind through inheritance and not by the exact class. The second base also means that
// a pointer to the object may need adjusting when it is converted.
class DerivedGebiet : public Gebiet, public Mixin {};
class DerivedWinkel : public Winkel, public Mixin {};
class DerivedAufzaehlung : public Aufzaehlung, public Mixin {};

// Types of no INTERLIS 1 syntax here.
class TextType : public Attributtyp {};
// Neither an Einzelflaeche nor a Gebiet, so there is no keyword for it and the expected text is
// empty, even though form and vertex are set.
class PlainFlaechentyp : public Flaechentyp {};

// The domains the cases refer to.
struct Domains {
    WertebereichDef koord;
    WertebereichDef art;
    Domains()
    {
        // The names are all the cases need, since a reference to a domain renders as its name; no
        // type is attached here.
        koord.name = "Koord";
        art.name = "Art";
    }
};

// ---------------------------------------------------------------- renderNumber

struct NumberCase {
    const char* label;
    iliNum number;
    std::string expected;
};

TEST(RenderNumber, KeepsDigitsAndScaleAsWritten)
{
    // The value is rounded to the given number of decimals, and a negative number counts as 0.
    // Asking for 20 decimals of 0.1 brings out the binary value behind it, 0.10000000000000000555.
    // The sign of -0.0 is kept, and an infinity drops its decimals but keeps its scale. The
    // largest double has 309 digits before the point, so the text can be far longer than typical
    // numbers suggest.
    const NumberCase cases[] = {
        {"two decimals with trailing zero", num(12.5, 2), "12.50"},
        {"integer", num(3, 0), "3"},
        {"scale", num(1.5, 1, 3), "1.5S3"},
        {"negative scale", num(2.0, 1, -2), "2.0S-2"},
        {"negative value", num(-0.5, 3), "-0.500"},
        {"negative zero", num(-0.0, 1), "-0.0"},
        {"zero", num(0, 0), "0"},
        {"integer with scale", num(7, 0, 12), "7S12"},
        {"three decimals", num(480, 3), "480.000"},
        {"rounds to the written digits", num(359.9, 1), "359.9"},
        {"large value", num(2480000.125, 3), "2480000.125"},
        {"more digits than the value has", num(0.1, 20), "0.10000000000000000555"},
        {"negative decimals count as none", num(3, -1), "3"},
        {"largest double", num(std::numeric_limits<double>::max(), 0),
         "17976931348623157081452742373170435679807056752584499659891747680315726078002853876058955863276687817154"
         "04589535143824642343213268894641827684675467035375169860499105765512820762454900903893289440758685084551"
         "33942304583236903222948165808559332123348274797826204144723168738177180919299881250404026184124858368"},
        {"infinity", num(std::numeric_limits<double>::infinity(), 2), "inf"},
        {"negative infinity with scale", num(-std::numeric_limits<double>::infinity(), 2, 3), "-infS3"},
        {"extreme scales", num(1, 0, std::numeric_limits<int32_t>::min()), "1S-2147483648"},
    };
    for (const NumberCase& c : cases)
        EXPECT_EQ(renderNumber(c.number), c.expected) << c.label;
}

TEST(RenderNumber, NotANumberDoesNotFail)
{
    // How a NaN is spelled, with or without a sign for instance, depends on the C library. The
    // test therefore looks for "nan" anywhere and pins down just the scale suffix.
    const std::string text = renderNumber(num(std::numeric_limits<double>::quiet_NaN(), 3, 2));
    EXPECT_NE(text.find("nan"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 2), "S2");
}

TEST(RenderNumber, ThousandsOfDecimals)
{
    // Two of the 3000 decimals are taken by the digits 25, which leaves 2998 zeros.
    EXPECT_EQ(renderNumber(num(1.25, 3000)), "1.25" + std::string(2998, '0'));
    EXPECT_EQ(renderNumber(num(-4, 5000, -1)), "-4." + std::string(5000, '0') + "S-1");

    // The smallest subnormal has 1074 digits after the point, the last a 5;
    // all digits asked beyond are zeros.
    const std::string tiny = renderNumber(num(std::numeric_limits<double>::denorm_min(), 1200));
    // The text is "0." followed by 1200 digits. This has to be an ASSERT because the index and
    // substr() calls below rely on the length.
    ASSERT_EQ(tiny.size(), 2u + 1200u);
    EXPECT_EQ(tiny.substr(0, 6), "0.0000");
    // The digits start at index 2, so the 1074th one is at 2 + 1073.
    EXPECT_EQ(tiny[2 + 1073], '5');
    EXPECT_EQ(tiny.substr(2 + 1074), std::string(1200 - 1074, '0'));
    // With exactly 1074 decimals nothing is rounded away, so the text equals the longer one
    // without its trailing zeros.
    EXPECT_EQ(renderNumber(num(std::numeric_limits<double>::denorm_min(), 1074)), tiny.substr(0, 2 + 1074));
}

// ---------------------------------------------------------------- renderType

struct TypeCase {
    const char* label;
    // Returns a new object that the caller must delete. The domains come in as a parameter so that
    // references point at objects which the caller keeps alive while rendering. The lambdas return
    // their own pointer type, and std::function converts it to the base pointer.
    std::function<Attributtyp*(Domains&)> build;
    std::string expected;
};

std::vector<TypeCase> typeCases()
{
    return {
        {"COORD2 in E N E N order",
         [](Domains&) { return koord2(num(480, 3), num(70, 3), num(850, 3), num(310, 3)); },
         "COORD2 480.000 70.000 850.000 310.000"},
        {"COORD3: the three minima, then the three maxima",
         [](Domains&) {
             auto* k = new Koord3;
             // The six bounds differ in value, and several in decimals or scale, so a swapped axis
             // or a bound in the wrong half shows up in the text.
             k->dim[0] = dim(num(1, 0), num(4, 1));
             k->dim[1] = dim(num(2, 2), num(5, 0, 3));
             k->dim[2] = dim(num(-3, 0), num(6, 3));
             return k;
         },
         "COORD3 1 2.00 -3 4.0 5S3 6.000"},
        {"DIM1", [](Domains&) { return ranged<Laenge>(num(0, 2), num(100, 2)); }, "DIM1 0.00 100.00"},
        {"DIM2", [](Domains&) { return ranged<Flaechenmass>(num(0, 0), num(1.5, 1, 3)); }, "DIM2 0 1.5S3"},
        {"degrees", [](Domains&) { return angle(3, num(0, 1), num(359.9, 1)); }, "DEGREES 0.0 359.9"},
        {"radians", [](Domains&) { return angle(1, num(0, 3), num(6.283, 3)); }, "RADIANS 0.000 6.283"},
        {"grads", [](Domains&) { return angle(2, num(0, 1), num(400, 1)); }, "GRADS 0.0 400.0"},
        {"angle without unit", [](Domains&) { return angle(0, num(0, 1), num(359.9, 1)); }, "0.0 359.9"},
        {"angle with an unknown unit", [](Domains&) { return angle(4, num(1, 0), num(2, 0)); }, "1 2"},
        {"angle of a derived class",
         [](Domains&) {
             // Set up by hand because angle() creates a plain Winkel.
             auto* w = new DerivedWinkel;
             w->einheit = 3;
             w->dim = dim(num(0, 1), num(359.9, 1));
             return w;
         },
         "DEGREES 0.0 359.9"},
        {"range", [](Domains&) { return ranged<Bereich>(num(2, 1, -2), num(12.5, 2)); }, "[2.0S-2..12.50]"},
        {"negative range", [](Domains&) { return ranged<Bereich>(num(-10, 0), num(-1, 0)); }, "[-10..-1]"},
        {"text", [](Domains&) { return text(10); }, "TEXT*10"},
        {"date", [](Domains&) { return new Datum; }, "DATE"},
        {"horizontal alignment", [](Domains&) { return new HorizAlignment; }, "HALIGNMENT"},
        {"vertical alignment", [](Domains&) { return new VertAlignment; }, "VALIGNMENT"},
        {"enumeration with a nested one",
         [](Domains&) { return enumeration({{"a", {}}, {"b", {{"b1", {}}, {"b2", {}}}}, {"c", {}}}); },
         "(a,b (b1,b2),c)"},
        {"enumeration of a derived class",
         [](Domains&) {
             // Set up by hand because enumeration() creates a plain Aufzaehlung.
             auto* a = new DerivedAufzaehlung;
             auto* e = new Element;
             e->name = "x";
             a->add_element(e);
             return a;
         },
         "(x)"},
        {"enumeration nested at the last element",
         [](Domains&) { return enumeration({{"a", {{"a1", {{"a11", {}}}}}}}); }, "(a (a1 (a11)))"},
        {"polyline with overlap",
         [](Domains& d) {
             return line<Linientyp>(form(Form::STRAIGHTS | Form::ARCS), vertex(byDomain(d.koord)),
                                    overlap(num(0.05, 2)));
         },
         "POLYLINE WITH (STRAIGHTS,ARCS) VERTEX Koord WITHOUT OVERLAPS > 0.05"},
        {"polyline without overlap, direct vertex type with BASE",
         [](Domains&) {
             // The vertex type has no domain, so its whole COORD2 text stands where a name would
             // be, and the BASE text follows between double slashes.
             return line<Linientyp>(form(Form::STRAIGHTS, {"freihand"}),
                                    vertex(direct(koord2(num(0, 0), num(0, 0), num(10, 1), num(10, 1))),
                                           "Landeskoordinaten"),
                                    nullptr);
         },
         "POLYLINE WITH (STRAIGHTS,//freihand//) VERTEX COORD2 0 0 10.0 10.0 BASE //Landeskoordinaten//"},
        {"surface without overlap and line attributes",
         [](Domains& d) { return line<Einzelflaeche>(form(Form::ARCS), vertex(byDomain(d.koord)), nullptr); },
         "SURFACE WITH (ARCS) VERTEX Koord"},
        {"surface with overlap and line attributes",
         [](Domains& d) {
             // For a surface the overlap and the line attributes are independent: each clause is
             // left out on its own when its part is unset. A list without IDENT clauses closes
             // with "NO IDENT END".
             return line<Einzelflaeche>(form(Form::STRAIGHTS), vertex(byDomain(d.koord)), overlap(num(0.1, 2)),
                                        table({attribute("Art", byDomain(d.art))}));
         },
         "SURFACE WITH (STRAIGHTS) VERTEX Koord WITHOUT OVERLAPS > 0.10 LINEATTR = Art: Art;NO IDENT END"},
        {"surface with line attributes but no overlap",
         [](Domains& d) {
             return line<Einzelflaeche>(form(Form::STRAIGHTS), vertex(byDomain(d.koord)), nullptr,
                                        table({attribute("Art", direct(text(10)))}));
         },
         "SURFACE WITH (STRAIGHTS) VERTEX Koord LINEATTR = Art: TEXT*10;NO IDENT END"},
        {"area without line attributes",
         [](Domains& d) {
             // An area needs its overlap. With none attached it raises an error, as the
             // missing-part cases check, whereas a polyline or surface simply drops the clause.
             return line<Gebiet>(form(Form::STRAIGHTS), vertex(byDomain(d.koord)), overlap(num(1, 0)));
         },
         "AREA WITH (STRAIGHTS) VERTEX Koord WITHOUT OVERLAPS > 1"},
        {"area with one line attribute and no IDENT",
         [](Domains& d) {
             return line<Gebiet>(form(Form::STRAIGHTS | Form::ARCS), vertex(byDomain(d.koord)),
                                 overlap(num(0.05, 2)), table({attribute("Art", direct(text(10)))}));
         },
         "AREA WITH (STRAIGHTS,ARCS) VERTEX Koord WITHOUT OVERLAPS > 0.05 LINEATTR = Art: TEXT*10;NO IDENT END"},
        {"area of a derived class, line attributes with IDENT",
         [](Domains& d) {
             auto* area = new DerivedGebiet;
             area->attach_form(form(Form::ARCS));
             area->attach_stuetzpunkte(vertex(byDomain(d.koord)));
             area->attach_schnittdef(overlap(num(0.05, 2)));
             // Attribute a is optional, refers to a domain and has an explanation; b has a direct
             // type. The clause over both replaces NO IDENT and ends with its own semicolon, which
             // gives "IDENT a,b; END".
             area->attach_linattrDef(table(
                 {attribute("a", byDomain(d.art), 1, "Linienart"), attribute("b", direct(new Datum))},
                 {{"a", "b"}}));
             return area;
         },
         "AREA WITH (ARCS) VERTEX Koord WITHOUT OVERLAPS > 0.05 LINEATTR = a: OPTIONAL Art//Linienart//;b: "
         "DATE;IDENT a,b; END"},
        {"surface whose line attribute is a polyline",
         [](Domains& d) {
             // The inner polyline takes the renderer from a type through its attribute list back
             // to a type. It has no overlap, so the semicolon of the attribute follows directly
             // after its vertex.
             auto* inner = line<Linientyp>(form(Form::STRAIGHTS), vertex(byDomain(d.koord)), nullptr);
             return line<Einzelflaeche>(form(Form::ARCS), vertex(byDomain(d.koord)), nullptr,
                                        table({attribute("Rand", direct(inner))}));
         },
         "SURFACE WITH (ARCS) VERTEX Koord LINEATTR = Rand: POLYLINE WITH (STRAIGHTS) VERTEX Koord;NO IDENT END"},
        {"type given only as text", [](Domains&) { return new TextType; }, ""},
        {"surface type of neither kind",
         [](Domains& d) { return line<PlainFlaechentyp>(form(Form::ARCS), vertex(byDomain(d.koord)), nullptr); },
         ""},
    };
}

TEST(RenderType, EveryTypeKind)
{
    for (const TypeCase& c : typeCases()) {
        // Declared before the type, so it is destroyed after it and the references inside the type
        // stay valid until then.
        Domains domains;
        std::unique_ptr<Attributtyp> type(c.build(domains));
        // An error is reported with the label of its case and the loop goes on, so one broken kind
        // doesn't hide the results of the others.
        try {
            EXPECT_EQ(renderType(type.get()), c.expected) << c.label;
        } catch (const EXroot& e) {
            ADD_FAILURE() << c.label << ": " << e.message;
        }
    }
}

TEST(RenderType, NullIsEmpty)
{
    // No type at all gives an empty text, while a type that lacks a required part raises an error.
    EXPECT_EQ(renderType(nullptr), "");
}

// ---------------------------------------------------------------- parts

struct FormCase {
    unsigned char flags;
    std::vector<std::string> explanations;
    std::string expected;
};

TEST(RenderLineForm, ItemsInOrder)
{
    // STRAIGHTS comes first, then ARCS, then the explanations in list order. With no items the
    // parentheses remain.
    const FormCase cases[] = {
        {Form::STRAIGHTS | Form::ARCS, {}, "WITH (STRAIGHTS,ARCS)"},
        {Form::ARCS, {}, "WITH (ARCS)"},
        {0, {"freihand"}, "WITH (//freihand//)"},
        {Form::ARCS, {"Klothoide", "Spline"}, "WITH (ARCS,//Klothoide//,//Spline//)"},
        {0, {}, "WITH ()"},
    };
    for (const FormCase& c : cases) {
        std::unique_ptr<Form> f(form(c.flags, c.explanations));
        EXPECT_EQ(renderLineForm(f.get()), c.expected);
    }
}

TEST(RenderVertex, DomainDirectAndBase)
{
    Domains d;
    std::unique_ptr<Stuetzpunkte> byName(vertex(byDomain(d.koord)));
    EXPECT_EQ(renderVertex(byName.get()), "VERTEX Koord");
    std::unique_ptr<Stuetzpunkte> withBase(vertex(byDomain(d.koord), "Fixpunkte LFP3"));
    EXPECT_EQ(renderVertex(withBase.get()), "VERTEX Koord BASE //Fixpunkte LFP3//");
    // Passed on to the vertex built below, so it is not deleted here.
    auto* k3 = new Koord3;
    k3->dim[0] = dim(num(1, 1), num(4, 1));
    k3->dim[1] = dim(num(2, 1), num(5, 1));
    k3->dim[2] = dim(num(3, 1), num(6, 1));
    std::unique_ptr<Stuetzpunkte> direct3(vertex(direct(k3)));
    EXPECT_EQ(renderVertex(direct3.get()), "VERTEX COORD3 1.0 2.0 3.0 4.0 5.0 6.0");
}

TEST(RenderOverlaps, NumberAsWritten)
{
    // Decimals and scale apply together: 0.5 with 3 decimals and scale -1 becomes 0.500S-1.
    std::unique_ptr<SchnittDef> s(overlap(num(0.5, 3, -1)));
    EXPECT_EQ(renderOverlaps(s.get()), "WITHOUT OVERLAPS > 0.500S-1");
}

TEST(RenderAttribute, LocalDomainRelationOptionalExplanation)
{
    Domains d;
    // Declared before the attribute that refers to it, so that it is still there when the relation
    // is rendered and destroyed.
    Tabelle strasse;
    strasse.name = "Strasse";

    std::unique_ptr<Attribut> plain(attribute("Name", direct(text(20))));
    EXPECT_EQ(renderAttribute(plain.get()), "Name: TEXT*20");

    std::unique_ptr<Attribut> domain(attribute("Typ", byDomain(d.art), 1, "Art der Linie"));
    EXPECT_EQ(renderAttribute(domain.get()), "Typ: OPTIONAL Art//Art der Linie//");
    EXPECT_EQ(renderAttributeType(domain->get_lokalattribut()), "Art");

    // Built without a local type because a relation takes its text from the BezAttribut: an arrow
    // and the name of the table it refers to.
    std::unique_ptr<Attribut> relation(attribute("Achse", nullptr, 1));
    auto* bez = new BezAttribut;
    bez->attach_Definition(&strasse);
    relation->attach_bezattribut(bez);
    EXPECT_EQ(renderAttribute(relation.get()), "Achse: OPTIONAL ->Strasse");
    // The same object is rendered again after its fields have changed, so the text must come from
    // the current fields. The explanation follows the table name without a blank.
    relation->optional = 0;
    relation->erlaeuterung = "Bezug";
    EXPECT_EQ(renderAttribute(relation.get()), "Achse: ->Strasse//Bezug//");
}

struct TableCase {
    const char* label;
    std::vector<std::string> names;                 // attributes, all TEXT*1
    std::vector<std::vector<std::string>> idents;   // IDENT clauses
    std::string expected;
    std::string firstIdent;                         // renderIdent of the first clause
};

TEST(RenderTable, AttributesThenIdent)
{
    // All clauses share one IDENT keyword, and each ends with a semicolon. Clauses and the names
    // in them keep the order in which they were given, not that of the attributes: {c, b} and {a}
    // give "IDENT c,b;a;". The closing END belongs to the line type and is absent here.
    const TableCase cases[] = {
        {"no IDENT", {"Art"}, {}, "Art: TEXT*1;NO IDENT", ""},
        {"one clause of two", {"a", "b"}, {{"a", "b"}}, "a: TEXT*1;b: TEXT*1;IDENT a,b;", "a,b"},
        {"two clauses", {"a", "b", "c"}, {{"c", "b"}, {"a"}}, "a: TEXT*1;b: TEXT*1;c: TEXT*1;IDENT c,b;a;", "c,b"},
        {"empty list", {}, {}, "NO IDENT", ""},
    };
    for (const TableCase& c : cases) {
        std::vector<Attribut*> attributes;
        for (const std::string& name : c.names)
            attributes.push_back(attribute(name, direct(text(1))));
        std::unique_ptr<AttrDef> list(table(attributes, c.idents));
        EXPECT_EQ(renderTable(list.get()), c.expected) << c.label;
        // front() must not be called on an empty list, so the cases without a clause leave
        // firstIdent unchecked.
        if (!list->identdefs.empty()) {
            EXPECT_EQ(renderIdent(list->identdefs.front()), c.firstIdent) << c.label;
        }
    }
}

// ---------------------------------------------------------------- missing parts

struct MissingCase {
    const char* label;
    // Builds and renders in one go. The tree is held inside the lambda, so it is released when the
    // exception leaves; the returned string matters only if nothing is thrown.
    std::function<std::string()> render;
    const char* message;
    const char* module;
    const char* function;
};

// The error has to name the accessor of the class that holds the part. The same gap is therefore
// reported as Linientyp for a polyline and as Flaechentyp for a surface or area.
TEST(RenderType, MissingPartsRaiseTheAccessorsError)
{
    Domains d;
    const MissingCase cases[] = {
        {"area without overlap",
         [&] {
             // Form and vertex are set, so the overlap is the one required part that is unset.
             std::unique_ptr<Gebiet> t(line<Gebiet>(form(1), vertex(byDomain(d.koord)), nullptr));
             return renderType(t.get());
         },
         "no schnittdef attached", "Flaechentyp", "get_schnittdef"},
        {"polyline without form",
         [&] {
             std::unique_ptr<Linientyp> t(line<Linientyp>(nullptr, vertex(byDomain(d.koord)), nullptr));
             return renderType(t.get());
         },
         "no form attached", "Linientyp", "get_form"},
        {"polyline without vertex",
         [&] {
             // The overlap is set although a polyline doesn't need it, which leaves the vertex as
             // the only unset part.
             std::unique_ptr<Linientyp> t(line<Linientyp>(form(1), nullptr, overlap(num(1, 0))));
             return renderType(t.get());
         },
         "no stuetzpunkte attached", "Linientyp", "get_stuetzpunkte"},
        {"surface without form",
         [&] {
             std::unique_ptr<Einzelflaeche> t(line<Einzelflaeche>(nullptr, vertex(byDomain(d.koord)), nullptr));
             return renderType(t.get());
         },
         "no form attached", "Flaechentyp", "get_form"},
        {"area without vertex",
         [&] {
             std::unique_ptr<Gebiet> t(line<Gebiet>(form(1), nullptr, overlap(num(1, 0))));
             return renderType(t.get());
         },
         "no stuetzpunkte attached", "Flaechentyp", "get_stuetzpunkte"},
        {"vertex without type",
         [&] {
             auto* v = new Stuetzpunkte;
             std::unique_ptr<Linientyp> t(line<Linientyp>(form(1), v, nullptr));
             return renderType(t.get());
         },
         "no koordtyp attached", "Stuetzpunkte", "get_koordtyp"},
        {"local attribute without type",
         [&] {
             // Holds neither a direct type nor a domain. The expected error comes from get_direct,
             // so an attribute without a domain is treated as one with a direct type.
             LokalAttribut empty;
             return renderAttributeType(&empty);
         },
         "no direct attached", "LokalAttribut", "get_direct"},
        {"vertex whose domain is gone",
         [&] {
             auto* def = new WertebereichDef;
             def->name = "Koord";
             std::unique_ptr<Stuetzpunkte> v(vertex(byDomain(*def)));
             // The vertex still refers to the domain at this point. Deleting the domain has to
             // clear that reference, so that rendering raises the error and doesn't follow a
             // dangling pointer.
             delete def;
             return renderVertex(v.get());
         },
         "no Definition attached", "Wertebereich", "get_Definition"},
        {"attribute without type, in a line attribute list",
         [&] {
             // The gap lies two levels below the surface. The error must come out through the list
             // and the surface unchanged, still naming the innermost accessor.
             std::unique_ptr<Einzelflaeche> t(line<Einzelflaeche>(form(1), vertex(byDomain(d.koord)), nullptr,
                                                                  table({attribute("Art", nullptr)})));
             return renderType(t.get());
         },
         "no lokalattribut attached", "Attribut", "get_lokalattribut"},
        {"relation without table",
         [&] {
             std::unique_ptr<Attribut> a(attribute("Achse", nullptr));
             // With a BezAttribut attached the attribute counts as a relation, so the error
             // concerns the table it should refer to and not a local type.
             a->attach_bezattribut(new BezAttribut);
             return renderAttribute(a.get());
         },
         "no Definition attached", "BezAttribut", "get_Definition"},
    };
    for (const MissingCase& c : cases) {
        try {
            // Getting past this line means that no error was raised, which is the failure; the
            // text is printed to show what came out instead.
            const std::string text = c.render();
            ADD_FAILURE() << c.label << ": nothing thrown, got " << text;
        } catch (const EXassoc& e) {
            // The code is the same for all cases, so message, module and function tell them apart.
            EXPECT_EQ(e.code, 4) << c.label;
            EXPECT_EQ(e.message, c.message) << c.label;
            EXPECT_EQ(e.module, c.module) << c.label;
            EXPECT_EQ(e.function, c.function) << c.label;
        }
    }
}

// ---------------------------------------------------------------- deep nesting

// Runs `job` on a thread with a small stack, so that a rendering that recurses
// once per nesting level crashes instead of passing by luck.
void runOnSmallStack(const std::function<void()>& job)
{
    pthread_attr_t attr;
    // ASSERT returns from this helper only and the caller carries on. If no thread runs, the
    // strings the job should fill stay empty and the caller's comparisons fail.
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    // 256 KiB shared by ten thousand levels leaves about 26 bytes for each, less than a call per
    // level could get by with.
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 256 * 1024), 0);
    pthread_t thread;
    // A lambda without captures converts to the plain function pointer that pthread_create()
    // expects, so the job has to travel through the void pointer.
    auto start = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    // The const is removed only to fit the void pointer parameter; the start function puts it back
    // before calling the job.
    ASSERT_EQ(pthread_create(&thread, &attr, start, const_cast<std::function<void()>*>(&job)), 0);
    // The thread works on the caller's job and variables by reference, so it must have ended
    // before this function returns and the caller reads the results.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

TEST(RenderEnumeration, TenThousandLevels)
{
    // Level i holds e<i> and z; e<i> owns level i+1, the last level ends the chain.
    constexpr int depth = 10000;
    std::unique_ptr<Aufzaehlung> top(new Aufzaehlung);
    Aufzaehlung* level = top.get();
    std::string expected;
    // Builds the tree and the first half of the expected text together. With a depth of 2 this
    // loop gives "(e0 (e1" and the next one adds ",z)" twice, which makes "(e0 (e1,z),z)".
    for (int i = 0; i < depth; ++i) {
        auto* e = new Element;
        e->name = "e" + std::to_string(i);
        level->add_element(e);
        auto* z = new Element;
        z->name = "z";
        // The element after the nested one forces the renderer to come back to every level; simply
        // walking down the chain would not be enough.
        level->add_element(z);
        expected += "(" + e->name;
        // The last level gets no sublist and no blank, since nothing is nested in its element.
        if (i + 1 < depth) {
            auto* sub = new Aufzaehlung;
            e->attach_unterAufzaehlung(sub);
            level = sub;
            expected += " ";
        }
    }
    for (int i = 0; i < depth; ++i)
        expected += ",z)";

    std::string rendered;
    std::string asType;
    // Just the rendering runs on the small stack; the tree is built and later deleted on the stack
    // of the test itself.
    runOnSmallStack([&] {
        rendered = renderEnumeration(top.get());
        asType = renderType(top.get());
    });
    EXPECT_EQ(rendered.size(), expected.size());
    // Compared inside EXPECT_TRUE so that a mismatch prints the first 200 characters and not two
    // huge strings.
    EXPECT_TRUE(rendered == expected) << rendered.substr(0, 200);
    EXPECT_TRUE(asType == expected);
}

TEST(RenderEnumeration, EmptyListsRenderAsParentheses)
{
    std::unique_ptr<Aufzaehlung> a(enumeration({{"a", {}}}));
    // Attached by hand because enumeration() leaves out empty lists.
    a->elemente.front()->attach_unterAufzaehlung(new Aufzaehlung);
    EXPECT_EQ(renderEnumeration(a.get()), "(a ())");
    Aufzaehlung empty;
    EXPECT_EQ(renderEnumeration(&empty), "()");
}

// ---------------------------------------------------------------- read from a file

// A domain or attribute as written in the file.
struct Written {
    // The text serves as input and as expected output, so it must be spelled exactly as the
    // renderer writes it, down to blanks and trailing zeros. For a domain it is the part after the
    // equals sign; for an attribute it is the whole entry including the name.
    const char* name;
    const char* text;
};

// The domains at transfer level. LKoord and HKoord are referred to by name from the topic domains
// and the tables, which come later in the file.
const Written transferDomains[] = {
    {"LKoord", "COORD2 480.000 70.000 850.000 310.000"},
    {"HKoord", "COORD3 2480000.000 1070000.000 -200.00 2850000.000 1310000.000 5000.00"},
};
// Covers the types that are not lines. Art is referred to again by a line attribute in the topic
// and by table Strasse.
const Written modelDomains[] = {
    {"Laenge", "DIM1 0.00 1000.00"},
    {"Flaeche", "DIM2 0 1.5S3"},
    {"Grad", "DEGREES 0.0 359.9"},
    {"Rad", "RADIANS 0.000 6.283"},
    {"Gon", "GRADS 0.0 400.0"},
    {"Anzahl", "[0..10]"},
    {"Skala", "[-2.0S-2..12.50]"},
    {"Name", "TEXT*10"},
    {"Tag", "DATE"},
    {"Art", "(a,b (b1,b2),c)"},
    {"HAli", "HALIGNMENT"},
    {"VAli", "VALIGNMENT"},
};
// The line types, which refer to domains of both outer levels. Gebiet2 has two IDENT clauses after
// one keyword, "IDENT a,b;b;".
const Written topicDomains[] = {
    {"Linie", "POLYLINE WITH (STRAIGHTS,ARCS) VERTEX LKoord WITHOUT OVERLAPS > 0.05"},
    {"Linie2", "POLYLINE WITH (//freihand//) VERTEX COORD2 0 0 100 100 BASE //Landeskoordinaten//"},
    {"Flaeche1", "SURFACE WITH (STRAIGHTS) VERTEX LKoord"},
    {"Flaeche2",
     "SURFACE WITH (STRAIGHTS,//Klothoide//) VERTEX HKoord WITHOUT OVERLAPS > 0.10 LINEATTR = Art: TEXT*10;NO "
     "IDENT END"},
    {"Gebiet1", "AREA WITH (ARCS) VERTEX LKoord WITHOUT OVERLAPS > 0.05 LINEATTR = Art: TEXT*10;NO IDENT END"},
    {"Gebiet2",
     "AREA WITH (STRAIGHTS,ARCS) VERTEX LKoord WITHOUT OVERLAPS > 1 LINEATTR = a: OPTIONAL "
     "Art//Linienart//;b: DATE;IDENT a,b;b; END"},
};
const Written strasse[] = {
    {"Name", "Name: TEXT*20"},
    {"Achse", "Achse: OPTIONAL POLYLINE WITH (STRAIGHTS) VERTEX LKoord"},
    {"Typ", "Typ: Art"},
};
// The first attribute refers to table Strasse, so that table is written ahead of this one.
const Written abschnitt[] = {
    {"Strasse", "Strasse: ->Strasse"},
    {"Bem", "Bem: TEXT*30//Bemerkung//"},
    {"Lage", "Lage: OPTIONAL COORD2 480.000 70.000 850.000 310.000"},
    {"Winkel", "Winkel: GRADS 0.0 400.0"},
};

// The array is taken by reference so that its length N is known. One entry becomes a line such as
// "  Tag = DATE;".
template <std::size_t N>
std::string domainSection(const Written (&domains)[N])
{
    std::string text = "DOMAIN\n";
    for (const Written& w : domains)
        text += "  " + std::string(w.name) + " = " + w.text + ";\n";
    return text;
}

// Only the text is written, because it already starts with the attribute name.
template <std::size_t N>
std::string attributeLines(const Written (&attributes)[N])
{
    std::string text;
    for (const Written& w : attributes)
        text += "    " + std::string(w.text) + ";\n";
    return text;
}

template <std::size_t N>
void expectDomains(const WertebereichDefMap* map, const Written (&domains)[N])
{
    ASSERT_NE(map, nullptr);
    // Comparing the count catches a domain that was read but not listed, which the lookups by name
    // below would miss.
    EXPECT_EQ(map->defs.size(), N);
    for (const Written& w : domains) {
        // Fails before the lookup that follows, which needs the domain to exist. The return leaves
        // only this helper, so the other levels are still compared.
        ASSERT_TRUE(map->has_wertebereichdef(w.name)) << w.name;
        EXPECT_EQ(renderType(map->get_wertebereichdef(w.name)->get_attributtyp()), w.text) << w.name;
    }
}

template <std::size_t N>
void expectAttributes(const Tabelle* table, const Written (&attributes)[N])
{
    const AttrDef* list = table->get_attrdef();
    // Must be an ASSERT because the loop below indexes the list up to N. Attributes are compared
    // by position, so their order counts too.
    ASSERT_EQ(list->attribute.size(), N) << table->name;
    for (std::size_t i = 0; i < N; ++i)
        EXPECT_EQ(renderAttribute(list->attribute[i]), attributes[i].text) << table->name;
}

// Subscribes a listener to the reader's error channel for one read.
struct Listening {
    yyerrListener listener;
    Listening() { yyerr::instance().subscribe(&listener); }
    // The error channel is shared through instance(), so it must not keep the address of a
    // listener that is gone. Doing this in the destructor also covers the early return of a failed
    // ASSERT.
    ~Listening() { yyerr::instance().unsubscribe(&listener); }
};

TEST(RenderTypeText, ReproducesTheTypesOfAReadFile)
{
    // The sections run from outer to inner: transfer domains, model domains, topic domains, then
    // the tables. This way every domain or table is defined before another entry names it.
    const std::string source = "TRANSFER TypeTexts;\n" + domainSection(transferDomains) + "MODEL Typen\n" +
                               domainSection(modelDomains) + "TOPIC Strassen =\n" + domainSection(topicDomains) +
                               "  TABLE Strasse =\n" + attributeLines(strasse) + "  IDENT Name;\n  END Strasse;\n" +
                               "  TABLE Abschnitt =\n" + attributeLines(abschnitt) + "  NO IDENT\n  END Abschnitt;\n" +
                               "END Strassen.\nEND Typen.\nFORMAT FREE;\n"
                               "CODE BLANK = DEFAULT, UNDEFINED = DEFAULT, CONTINUE = DEFAULT;\n"
                               "TID = ANY;\nEND.\n";
    const TempDir temp("typeText");
    const std::filesystem::path path = temp.path("TypeTexts.ili");
    {
        // The inner block closes the stream and so flushes the text before readili() opens the
        // file. Binary mode keeps the line ends as they are in the string.
        std::ofstream out(path, std::ios::binary);
        out << source;
        ASSERT_TRUE(out.good());
    }

    // Has to exist before readili() starts, or messages raised during the read would be lost.
    Listening channel;
    std::unique_ptr<TransferDef> transfer;
    try {
        // If this throws, transfer stays null. The handler then reports the error with the
        // collected messages and the source, and the ASSERT below ends the test.
        transfer = readili(path.string(), nullptr);
    } catch (const EXroot& e) {
        ADD_FAILURE() << e.message << "\n" << channel.listener.messages << "\n" << source;
    }
    ASSERT_TRUE(transfer);
    // A read that returns a transfer but reported something on the way counts as a failure as
    // well.
    EXPECT_EQ(channel.listener.messageCount, 0) << channel.listener.messages;

    // Transfer, model and topic have a domain map each, and every map must hold exactly the
    // domains written at its own level.
    expectDomains(transfer->get_wertebereichdefmap(), transferDomains);
    DatenModell* model = transfer->get_datenmodell();
    expectDomains(model->get_wertebereichdefmap(), modelDomains);
    Thema* topic = model->get_thema("Strassen");
    expectDomains(topic->get_wertebereichdefmap(), topicDomains);
    expectAttributes(topic->findTabelle("Strasse"), strasse);
    expectAttributes(topic->findTabelle("Abschnitt"), abschnitt);
}

}  // namespace
