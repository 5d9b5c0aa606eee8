// Collection of a component's classes into a data definition: the tree it
// builds from a Rose model, and every check of the representation rules with
// its exact log line.
#include "generate/collection.h"
#include "generate/genCast.h"
#include "generate/generateCommand.h"
#include "generate/topicOrder.h"
#include "rose/iliRepresentation.h"
#include "rose/standin/standin.h"
#include "testSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <tuple>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Properties = std::vector<std::pair<std::string, std::string>>;

// A Rose model drawn for one test, with one component that every class drawn
// through table() or domain() is assigned to.
class Drawing {
public:
    // The members below initialise in declaration order, each from the one above: application,
    // active model, top package, component. Moving one up would read a member that is not built
    // yet. As the first member, rose is also destroyed last, after the handles that refer into it.
    std::unique_ptr<standin::Rose> rose = standin::Rose::create();
    RoseApplication app{RoseHandle::borrowed(rose->application())};
    RoseModel model = app.activeModel();
    RosePackage top = model.topPackage();
    RoseComponent component = model.topComponentPackage().newComponent("C");

    // Creates the package below parent, then its stereotype, then its properties. The stereotype
    // decides the role: ILITRANSFER, ILIMODEL and ILITOPIC mark the three levels, and a package
    // drawn without one serves the tests as a plain folder.
    RosePackage package(const RosePackage& parent, const std::string& name, const std::string& stereotype = {},
                        const Properties& properties = {})
    {
        RosePackage p = parent.newSubPackage(name);
        // An empty stereotype is not written at all, so a folder looks like a package nobody has
        // touched.
        if (!stereotype.empty())
            p.setStereotype(stereotype);
        set(p, properties);
        return p;
    }
    // A transfer package; with transfer identifiers ANY unless the
    // properties say otherwise.
    RosePackage transfer(const std::string& name, const Properties& properties = {})
    {
        // The default goes in first and the caller's properties are written over it. With
        // {{"CodeTID", ""}} the property ends up empty rather than ANY, which is how the cases
        // without a CodeTID are drawn.
        RosePackage p = package(top, name, "ILITRANSFER", {{"CodeTID", "ANY"}});
        set(p, properties);
        return p;
    }
    // Draws a class and makes it part of the component. Without a stereotype the collection takes
    // it as a table; it has no attributes yet, which is a violation of its own unless the test
    // adds one.
    RoseClass table(const RosePackage& p, const std::string& name, const Properties& properties = {},
                    const std::string& stereotype = {})
    {
        RoseClass c = p.newClass(name);
        if (!stereotype.empty())
            c.setStereotype(stereotype);
        set(c, properties);
        // This assignment puts the class into componentClasses(), the list that collect() hands to
        // the collection. A class made with newClass() alone stays outside the collection even
        // when its package is right.
        c.assignToComponent(component);
        return c;
    }
    // A table with the one attribute "Nr : TEXT*3;".
    RoseClass filledTable(const RosePackage& p, const std::string& name, const Properties& properties = {})
    {
        RoseClass c = table(p, name, properties);
        attribute(c, "Nr", "TEXT", {{"Wertebereich", "TEXT*3"}});
        return c;
    }
    // A transfer T with the given properties, model M, topic N and the filled table P.
    void transferWithTable(const Properties& properties)
    {
        // Everything apart from the transfer's properties is valid here, down to the table's
        // attribute, so a line in the log can only come from those properties.
        filledTable(package(package(transfer("T", properties), "M", "ILIMODEL"), "N", "ILITOPIC"), "P");
    }
    // Draws a domain: a class with the stereotype "type" in lower case, whose "Wertebereich"
    // property holds the type text. The spelling counts, since a class with the stereotype "Type"
    // is expected to be collected as a table.
    RoseClass domain(const RosePackage& p, const std::string& name, const std::string& text = "DATE")
    {
        return table(p, name, {{"Wertebereich", text}}, "type");
    }
    // An attribute; with the type text "DATE" unless the properties give
    // another "Wertebereich".
    RoseAttribute attribute(const RoseClass& c, const std::string& name, const std::string& type,
                            const Properties& properties = {})
    {
        // The type argument is the attribute's type name in Rose, and the type text is the
        // separate property "Wertebereich". The two are checked independently: type NUMERIC is
        // reported although the text is the valid "DATE".
        RoseAttribute a = c.newAttribute(name, type, "");
        // Written before the caller's properties so that they can replace it, also with an empty
        // text. A test that needs the property never set has to call newAttribute() itself.
        setIliProperty(a, "Wertebereich", "DATE");
        set(a, properties);
        return a;
    }
    // A relation from `from` (first end) to `to` (second end, named endName).
    RoseRelation relation(const RoseClass& from, const RoseClass& to, const std::string& endName,
                          bool fromNavigable, bool toNavigable, const std::string& multiplicity = "1",
                          const Properties& fromProperties = {})
    {
        // A navigable second end gives `from` a relation attribute that points to `to`; a
        // navigable first end gives `to` one that points back. With both or neither navigable, the
        // two classes are each concerned.
        RoseRelation r = from.newRelation(endName, to.elementName());
        r.firstEnd().setEndNavigable(fromNavigable);
        // Fixed at a permitted value, so that a relation navigable towards `from` is not reported
        // for its multiplicity as well. The multiplicity argument varies the second end alone.
        r.firstEnd().setEndMultiplicity("1");
        r.secondEnd().setEndNavigable(toNavigable);
        r.secondEnd().setEndMultiplicity(multiplicity);
        set(r.firstEnd(), fromProperties);
        return r;
    }

    // What one run leaves behind: the tree or null, the error count, and the log lines of that
    // run. The log is a copy and the tree is owned here, so a test must keep the Result alive
    // while it holds references into the tree.
    struct Result {
        std::unique_ptr<genTransferDef> definition;
        // The start value is one that no run should report, so a test that expects 0 also proves
        // that the collection wrote the count.
        int32_t errors = -1;
        std::vector<std::string> log;
    };
    // Runs a new Collection over the component's classes as drawn so far. An exception from the
    // collection passes through to the test, which the test of duplicate domains relies on.
    Result collect()
    {
        Result result;
        const std::size_t before = rose->log().size();
        GenerationLog log(app);
        Collection collection(log);
        result.definition = collection.collect(component.componentClasses(), &result.errors);
        result.log.assign(rose->log().begin() + static_cast<std::ptrdiff_t>(before), rose->log().end());
        return result;
    }

private:
    // Writes the pairs in the order given, so for a name that appears twice the later value is
    // written last.
    static void set(const RoseElement& e, const Properties& properties)
    {
        for (const auto& [name, value] : properties)
            setIliProperty(e, name, value);
    }
};

// The usual nesting transfer T, model M, topic N.
struct Standard {
    // The initialisers below use this reference and one another, so it must stay the first member
    // and the levels must stay in the order transfer, model, topic. Writing Standard s{d} draws
    // the packages at once; a second Standard on the same drawing would add a second transfer.
    Drawing& d;
    RosePackage transfer = d.transfer("T");
    RosePackage model = d.package(transfer, "M", "ILIMODEL");
    RosePackage topic = d.package(model, "N", "ILITOPIC");
};

// Names of a list of attributes or tables (owned by the list or not).
template <class List>
std::vector<std::string> names(const List& items)
{
    // Keeps the order of the list, duplicates included, so that comparing the result checks order
    // and number together. Items only need -> and a name, which lets it take lists of raw and of
    // owning pointers.
    std::vector<std::string> result;
    for (const auto& item : items)
        result.push_back(item->name);
    return result;
}

// Looks the topic up by its name "N", the name that Standard gives it; other topics may exist
// beside it. The reference points into the tree and is valid as long as the definition lives.
Thema& onlyTopic(const genTransferDef& t)
{
    return *t.get_datenmodell()->get_thema("N");
}

// ---- violations: each check reports its own line ----------------------------

struct Violation {
    // One row of the table below: a title for the failure trace, a function that draws the faulty
    // model, and the log expected from collecting it.
    const char* title;
    std::function<void(Drawing&)> draw;
    // The complete log in its exact order, not a selection. Its length is also the expected error
    // count, so a row whose drawing breaks a second rule by accident fails.
    std::vector<std::string> lines;
};

// Each row breaks one rule, or several on purpose, and keeps the rest of its model valid. Umlauts
// are single bytes written as hex escapes such as \xF6. A hex escape swallows every hex digit that
// follows, so before a letter from a to f the literal has to be split.
const Violation violations[] = {
    {"table directly in a model package",
     [](Drawing& d) {
         // The class lies below a model and a transfer but no topic. It has no attributes either,
         // yet that is not reported: a class refused for its place never gets as far as the check
         // of its attributes.
         RosePackage m = d.package(d.transfer("T"), "M", "ILIMODEL");
         d.table(m, "Punkt");
     },
     {"INTERLIS: ??? Klasse <Punkt> ist in keinem Thema."}},
    {"table in a topic directly in the transfer",
     [](Drawing& d) { d.table(d.package(d.transfer("T"), "N", "ILITOPIC"), "Punkt"); },
     {"INTERLIS: ??? Klasse <Punkt> ist in keinem Modell."}},
    {"table whose topic and model lie in no transfer",
     [](Drawing& d) {
         // "Ablage" has no stereotype and lies directly in the top package, so the search upwards
         // finds topic and model and then runs out of packages without meeting a transfer.
         RosePackage m = d.package(d.package(d.top, "Ablage"), "M", "ILIMODEL");
         d.table(d.package(m, "N", "ILITOPIC"), "Punkt");
     },
     {"INTERLIS: ??? Klasse <Punkt> ist in keinem Transfer."}},
    {"domain in no transfer", [](Drawing& d) { d.domain(d.package(d.top, "Ablage"), "Farbe"); },
     {"INTERLIS: ??? Klasse <Farbe> ist in keinem Transfer."}},
    {"table outside every transfer and without topic", [](Drawing& d) { d.table(d.top, "Punkt"); },
     {"INTERLIS: ??? Klasse <Punkt> ist in keinem Thema."}},
    {"domain in a topic directly in the transfer",
     [](Drawing& d) { d.domain(d.package(d.transfer("T"), "N", "ILITOPIC"), "Farbe"); },
     {"INTERLIS: ??? Wertebereich <Farbe> ist in einem Thema <N> aber in kleinem Modell."}},
    {"classes of two transfers",
     [](Drawing& d) {
         // The first class read, P, settles the transfer as T. Q and the domain Farbe lie in B and
         // give one line each, while R shows that T is still accepted afterwards.
         Standard a{d};
         d.filledTable(a.topic, "P");
         RosePackage b = d.package(d.package(d.transfer("B"), "M", "ILIMODEL"), "N", "ILITOPIC");
         d.table(b, "Q");
         d.domain(b, "Farbe");
         d.filledTable(a.topic, "R");
     },
     {"INTERLIS: ??? Mehr als ein Transfer definiert (<T> und <B>).",
      "INTERLIS: ??? Mehr als ein Transfer definiert (<T> und <B>)."}},
    {"classes of two models",
     [](Drawing& d) {
         Standard s{d};
         d.filledTable(s.topic, "P");
         d.table(d.package(d.package(s.transfer, "M2", "ILIMODEL"), "N", "ILITOPIC"), "Q");
         // Both lines name M first: the model of the first class remains the one compared with,
         // and the refused M2 does not take its place.
         d.domain(d.package(s.transfer, "M3", "ILIMODEL"), "Farbe");
     },
     {"INTERLIS: ??? Mehr als ein Modell definiert (<M> und <M2>).",
      "INTERLIS: ??? Mehr als ein Modell definiert (<M> und <M3>)."}},
    {"topic inside a topic",
     [](Drawing& d) {
         Standard s{d};
         // The line is given once for each class found below the nested topic, here the table P
         // and the domain Farbe. Q lies in the outer topic and is fine.
         RosePackage inner = d.package(s.topic, "Innen", "ILITOPIC");
         d.table(inner, "P");
         d.domain(inner, "Farbe");
         d.filledTable(s.topic, "Q");
     },
     {"INTERLIS: ??? Themen k\xF6nnen nicht geschachtelt werden (<Innen> in <N>).",
      "INTERLIS: ??? Themen k\xF6nnen nicht geschachtelt werden (<Innen> in <N>)."}},
    {"model inside a model",
     [](Drawing& d) {
         Standard s{d};
         d.table(d.package(d.package(s.model, "Innen", "ILIMODEL"), "N2", "ILITOPIC"), "P");
     },
     {"INTERLIS: ??? Modelle k\xF6nnen nicht geschachtelt werden (<Innen> in <M>)."}},
    {"attribute with an undefined domain",
     [](Drawing& d) {
         Standard s{d};
         // The type name must be a known keyword or the name of a domain. NUMERIC is neither, and
         // the valid type text "DATE" set by attribute() does not help.
         d.attribute(d.table(s.topic, "T1"), "a", "NUMERIC");
     },
     {"INTERLIS: ??? Attribut <T1.a>: Wertebereich <NUMERIC> nicht definiert."}},
    {"attribute type in other case than the keyword",
     [](Drawing& d) {
         Standard s{d};
         // Keywords are compared with their case: "text" is not TEXT, so it is looked up as a
         // domain name and not found.
         d.attribute(d.table(s.topic, "T1"), "a", "text");
     },
     {"INTERLIS: ??? Attribut <T1.a>: Wertebereich <text> nicht definiert."}},
    {"relation with multiplicity 0..*",
     [](Drawing& d) {
         Standard s{d};
         // U1 is drawn in a statement of its own because C++ leaves the order of function
         // arguments open. It has to come before T1: with equal positions tables keep their
         // drawing order, and a target after its table would add the TopicPos line.
         RoseClass u1 = d.filledTable(s.topic, "U1");
         d.relation(d.table(s.topic, "T1"), u1, "Ziel", false, true, "0..*");
     },
     {"INTERLIS: ??? Beziehungsattribut T1->U1: unzul\xE4ssige Kardinalit\xE4t (0..*)."}},
    {"relation with multiplicity 1..1",
     [](Drawing& d) {
         Standard s{d};
         RoseClass u1 = d.filledTable(s.topic, "U1");
         // The bounds mean the same as "1", but it is the text that is checked. The rows and tests
         // here accept "1" and "0..1".
         d.relation(d.table(s.topic, "T1"), u1, "Ziel", false, true, "1..1");
     },
     {"INTERLIS: ??? Beziehungsattribut T1->U1: unzul\xE4ssige Kardinalit\xE4t (1..1)."}},
    {"relation with an empty multiplicity",
     [](Drawing& d) {
         Standard s{d};
         RoseClass u1 = d.filledTable(s.topic, "U1");
         // An empty multiplicity is not taken as a default of 1; the line shows it as empty
         // brackets.
         d.relation(d.table(s.topic, "T1"), u1, "Ziel", false, true, "");
     },
     {"INTERLIS: ??? Beziehungsattribut T1->U1: unzul\xE4ssige Kardinalit\xE4t ()."}},
    {"relation to a table of another topic",
     [](Drawing& d) {
         Standard s{d};
         // The target is a proper table of the same model and component. What is wrong is its
         // topic alone.
         RosePackage other = d.package(s.model, "Anderes", "ILITOPIC");
         RoseClass t1 = d.table(s.topic, "T1");
         d.relation(t1, d.filledTable(other, "U1"), "Ziel", false, true);
     },
     {"INTERLIS: ??? Beziehungsattribut T1->U1: Zieltabelle ist nicht im selben Thema definiert."}},
    {"relation to a class that is no table of the component",
     [](Drawing& d) {
         Standard s{d};
         // Lying in the same package is not enough. The target is looked for among the collected
         // tables, and a class outside the component is not one of them.
         RoseClass t1 = d.table(s.topic, "T1");
         d.relation(t1, s.topic.newClass("Fremd2"), "Ziel", false, true);   // not assigned
     },
     {"INTERLIS: ??? Beziehungsattribut T1->Fremd2: Zieltabelle ist nicht im selben Thema definiert."}},
    {"relation navigable at neither end",
     [](Drawing& d) {
         Standard s{d};
         // One relation gives two lines because T1 and U1 each look at it from their own side; the
         // names swap places accordingly.
         RoseClass t1 = d.filledTable(s.topic, "T1");
         d.relation(t1, d.filledTable(s.topic, "U1"), "Ziel", false, false);
     },
     {"INTERLIS: ??? Beziehung T1->U1: darf nicht in beiden Richtungen nicht navigierbar sein.",
      "INTERLIS: ??? Beziehung U1->T1: darf nicht in beiden Richtungen nicht navigierbar sein."}},
    {"relation navigable at both ends: one of the two tables refers to a later one",
     [](Drawing& d) {
         Standard s{d};
         // Both tables get an attribute pointing to the other. T1 was drawn first and stands
         // first, so U1->T1 points back to an earlier table and passes, while T1->U1 points to a
         // later one and is reported.
         RoseClass t1 = d.filledTable(s.topic, "T1");
         d.relation(t1, d.filledTable(s.topic, "U1"), "Ziel", true, true);
     },
     {"INTERLIS: ??? Beziehungsattribut T1->U1: Zieltabelle muss vor der Tabelle stehen (TopicPos)."}},
    {"relation to a table with a higher TopicPos",
     [](Drawing& d) {
         Standard s{d};
         // U1 is drawn first but its position 2 moves it behind T1 with position 1. Position
         // therefore outranks drawing order when the target is checked.
         RoseClass u1 = d.filledTable(s.topic, "U1", {{"TopicPos", "2"}});
         d.relation(d.table(s.topic, "T1", {{"TopicPos", "1"}}), u1, "Ziel", false, true);
     },
     {"INTERLIS: ??? Beziehungsattribut T1->U1: Zieltabelle muss vor der Tabelle stehen (TopicPos)."}},
    {"relation of a table to itself",
     [](Drawing& d) {
         Standard s{d};
         // A table does not stand before itself, so a reference to itself fails the same order
         // check. The table is filled, which leaves this as the single line.
         RoseClass t1 = d.filledTable(s.topic, "T1");
         d.relation(t1, t1, "Vorgaenger", false, true);
     },
     {"INTERLIS: ??? Beziehungsattribut T1->T1: Zieltabelle muss vor der Tabelle stehen (TopicPos)."}},
    {"names that are no INTERLIS names",
     [](Drawing& d) {
         // The expected lines show the order of the checks: the domain first, as it is handled
         // while the classes are read, then transfer, model, topic and table, then the table's
         // attributes, and its relation attributes last.
         RosePackage t = d.transfer("Trans fer");
         RosePackage m = d.package(t, "2M", "ILIMODEL");
         RosePackage n = d.package(m, "N-1", "ILITOPIC");
         d.domain(t, "F\xE4rbung", "(rot, gruen)");
         RoseClass g = d.table(n, "Geb\xE4ude");
         d.attribute(g, "L\xE4nge", "DIM1", {{"Wertebereich", "DIM1 0 9"}});
         d.attribute(g, "_x", "TEXT");
         // Position -1 places U before the table that refers to it, although U is drawn later.
         // Otherwise the order check would add a line to the one about the name.
         RoseClass u = d.filledTable(n, "U", {{"TopicPos", "-1"}});
         d.relation(g, u, "Ziel.Tabelle", false, true);
     },
     {"INTERLIS: ??? Name <F\xE4rbung> des Wertebereichs ist kein INTERLIS-Name.",
      "INTERLIS: ??? Name <Trans fer> des Transfers ist kein INTERLIS-Name.",
      "INTERLIS: ??? Name <2M> des Modells ist kein INTERLIS-Name.",
      "INTERLIS: ??? Name <N-1> des Themas ist kein INTERLIS-Name.",
      "INTERLIS: ??? Name <Geb\xE4ude> der Tabelle ist kein INTERLIS-Name.",
      "INTERLIS: ??? Name <L\xE4nge> des Attributs der Tabelle <Geb\xE4ude> ist kein INTERLIS-Name.",
      "INTERLIS: ??? Name <_x> des Attributs der Tabelle <Geb\xE4ude> ist kein INTERLIS-Name.",
      "INTERLIS: ??? Name <Ziel.Tabelle> des Beziehungsattributs der Tabelle <Geb\xE4ude> ist kein INTERLIS-Name."}},
    {"names that are reserved words",
     [](Drawing& d) {
         RosePackage t = d.transfer("TRANSFER");
         RosePackage m = d.package(t, "MODEL", "ILIMODEL");
         RosePackage n = d.package(m, "END", "ILITOPIC");
         // The domain gets a valid text so that its name is the one thing wrong with it. As with
         // invalid names, its line comes before that of the transfer.
         d.domain(n, "TEXT", "TEXT*3");
         RoseClass table = d.table(n, "TABLE");
         d.attribute(table, "DATE", "DATE");
         d.attribute(table, "Table", "DATE");   // not a keyword: keywords are capitals
         RoseClass u = d.filledTable(n, "U", {{"TopicPos", "-1"}});
         d.relation(table, u, "OPTIONAL", false, true);
     },
     {"INTERLIS: ??? Name <TEXT> des Wertebereichs ist ein reserviertes Wort von INTERLIS.",
      "INTERLIS: ??? Name <TRANSFER> des Transfers ist ein reserviertes Wort von INTERLIS.",
      "INTERLIS: ??? Name <MODEL> des Modells ist ein reserviertes Wort von INTERLIS.",
      "INTERLIS: ??? Name <END> des Themas ist ein reserviertes Wort von INTERLIS.",
      "INTERLIS: ??? Name <TABLE> der Tabelle ist ein reserviertes Wort von INTERLIS.",
      "INTERLIS: ??? Name <DATE> des Attributs der Tabelle <TABLE> ist ein reserviertes Wort von INTERLIS.",
      "INTERLIS: ??? Name <OPTIONAL> des Beziehungsattributs der Tabelle <TABLE> ist ein reserviertes Wort von "
      "INTERLIS."}},
    {"unnamed relation end to a table whose name is a reserved word",
     [](Drawing& d) {
         Standard s{d};
         // Drawn before T1 so that the relation passes the order check. The unnamed end makes the
         // relation attribute take the table's name, so VIEW is reported twice: once as a table
         // and once as an attribute of T1.
         RoseClass view = d.table(s.topic, "VIEW");
         d.attribute(view, "a", "DATE");
         d.relation(d.table(s.topic, "T1"), view, "", false, true);
     },
     {"INTERLIS: ??? Name <VIEW> der Tabelle ist ein reserviertes Wort von INTERLIS.",
      "INTERLIS: ??? Name <VIEW> des Beziehungsattributs der Tabelle <T1> ist ein reserviertes Wort von INTERLIS."}},
    {"empty type texts",
     [](Drawing& d) {
         Standard s{d};
         d.domain(s.transfer, "Leer", "");
         // Blanks and tabs count as empty; the message is the same as for a text of length zero.
         d.domain(s.topic, "Blank", " \t");
         RoseClass t1 = d.table(s.topic, "T1");
         d.attribute(t1, "a", "TEXT", {{"Wertebereich", ""}});
         // Calls newAttribute() directly because attribute() would fill in "DATE". A property that
         // was never set has to be reported just like one that is set to an empty text.
         d.table(s.topic, "T2").newAttribute("b", "COORD2", "");   // never set
     },
     {"INTERLIS: ??? Wertebereich <Leer> hat keinen Typ (Wertebereich ist leer).",
      "INTERLIS: ??? Wertebereich <Blank> hat keinen Typ (Wertebereich ist leer).",
      "INTERLIS: ??? Attribut <T1.a> hat keinen Typ (Wertebereich ist leer).",
      "INTERLIS: ??? Attribut <T2.b> hat keinen Typ (Wertebereich ist leer)."}},
    {"type texts with what belongs to no type",
     [](Drawing& d) {
         // A text gives one line, for the first piece that fits no type. In "(a, b //offen)" that
         // is the // of an explanation that is never closed; in "TEXT*3 !! weg" it is a single
         // exclamation mark.
         Standard s{d};
         d.domain(s.model, "Offen", "(a, b //offen)");
         d.domain(s.model, "Kommentar", "TEXT*3 !! weg");
         RoseClass g = d.table(s.topic, "Gebaeude");
         // Reported at the first semicolon, right after the complete type TEXT*6. What follows
         // would close the table and open another one, but it is not examined further.
         d.attribute(g, "Name", "TEXT", {{"Wertebereich", "TEXT*6; END Gebaeude; TABLE Evil = X: TEXT*1"}});
         d.attribute(g, "Art", "ENUM", {{"Wertebereich", "(a, b) TABLE"}});
         // END is refused here because nothing opened a part that it could close. The list of
         // accepted texts further down has END after LINEATTR, where it passes.
         d.attribute(g, "Ende", "AREA",
                     {{"Wertebereich", "AREA WITH (STRAIGHTS) VERTEX P WITHOUT OVERLAPS > 0.1 END"}});
         d.attribute(g, "Z", "RANGE", {{"Wertebereich", "[1..9] # 2"}});
         d.attribute(g, "U", "TEXT", {{"Wertebereich", "TEXT*\xE4"}});
     },
     {"INTERLIS: ??? Wertebereich <Offen>: <//> geh\xF6rt zu keinem Typ (Wertebereich <(a, b //offen)>).",
      "INTERLIS: ??? Wertebereich <Kommentar>: <!> geh\xF6rt zu keinem Typ (Wertebereich <TEXT*3 !! weg>).",
      "INTERLIS: ??? Attribut <Gebaeude.Name>: <;> geh\xF6rt zu keinem Typ (Wertebereich <TEXT*6; END Gebaeude; "
      "TABLE Evil = X: TEXT*1>).",
      "INTERLIS: ??? Attribut <Gebaeude.Art>: <TABLE> geh\xF6rt zu keinem Typ (Wertebereich <(a, b) TABLE>).",
      "INTERLIS: ??? Attribut <Gebaeude.Ende>: <END> geh\xF6rt zu keinem Typ (Wertebereich <AREA WITH (STRAIGHTS) "
      "VERTEX P WITHOUT OVERLAPS > 0.1 END>).",
      "INTERLIS: ??? Attribut <Gebaeude.Z>: <#> geh\xF6rt zu keinem Typ (Wertebereich <[1..9] # 2>).",
      "INTERLIS: ??? Attribut <Gebaeude.U>: <\xE4> geh\xF6rt zu keinem Typ (Wertebereich <TEXT*\xE4>)."}},
    {"OPTIONAL in type texts, where it would make the attribute optional",
     [](Drawing& d) {
         Standard s{d};
         // OPTIONAL is refused before the type and after it, with or without a blank in between.
         // Whether an attribute is optional comes from its "Optional" property, or for a relation
         // attribute from the multiplicity.
         d.domain(s.model, "Name", "OPTIONAL TEXT*40");
         RoseClass g = d.table(s.topic, "Gebaeude");
         d.attribute(g, "Name", "TEXT", {{"Wertebereich", "OPTIONAL TEXT*40"}});
         d.attribute(g, "Art", "ENUM", {{"Wertebereich", "(a, b)OPTIONAL"}});
     },
     {"INTERLIS: ??? Wertebereich <Name>: <OPTIONAL> geh\xF6rt zu keinem Typ (Wertebereich <OPTIONAL TEXT*40>).",
      "INTERLIS: ??? Attribut <Gebaeude.Name>: <OPTIONAL> geh\xF6rt zu keinem Typ (Wertebereich <OPTIONAL TEXT*40>).",
      "INTERLIS: ??? Attribut <Gebaeude.Art>: <OPTIONAL> geh\xF6rt zu keinem Typ (Wertebereich <(a, b)OPTIONAL>)."}},
    {"topic packages of one name, which would make one topic: each later package once",
     [](Drawing& d) {
         Standard s{d};
         d.filledTable(s.topic, "P");
         // "Teil" is a plain folder, so this package lies in the same model as the first N and
         // would give a topic of the same name. It holds a table and a domain but is reported a
         // single time.
         RosePackage teil = d.package(d.package(s.model, "Teil"), "N", "ILITOPIC");
         d.filledTable(teil, "Q");
         d.domain(teil, "Farbe", "(rot, gruen)");
         // This package has the same path as the first, and the line shows T::M::N twice. The
         // packages are told apart as Rose objects, not by their path.
         d.filledTable(d.package(s.model, "N", "ILITOPIC"), "R");
     },
     {"INTERLIS: ??? Thema <N> ist in zwei Paketen definiert (<T::M::N> und <T::M::Teil::N>).",
      "INTERLIS: ??? Thema <N> ist in zwei Paketen definiert (<T::M::N> und <T::M::N>)."}},
    {"tables without attributes",
     [](Drawing& d) {
         Standard s{d};
         d.table(s.topic, "Leer");
         // Being the target of a relation gives a table no attribute. Position -1 puts it before
         // "Von", as the relation needs, and also puts its line before that of "Leer", which was
         // drawn earlier.
         RoseClass nurZiel = d.table(s.topic, "NurZiel", {{"TopicPos", "-1"}});
         d.relation(d.filledTable(s.topic, "Von"), nurZiel, "Ziel", false, true);
         RoseClass failed = d.table(s.topic, "Fehlt");   // its attribute fails, but it has one
         d.attribute(failed, "x", "NUMERIC");
     },
     {"INTERLIS: ??? Tabelle <NurZiel> hat keine Attribute.",
      "INTERLIS: ??? Tabelle <Leer> hat keine Attribute.",
      "INTERLIS: ??? Attribut <Fehlt.x>: Wertebereich <NUMERIC> nicht definiert."}},
    {"transfer without CodeTID", [](Drawing& d) { d.transferWithTable({{"CodeTID", ""}}); },
     {"INTERLIS: ??? Transfer <T> hat keine CodeTID."}},
    {"transfer with a CodeTID of no kind", [](Drawing& d) { d.transferWithTable({{"CodeTID", "i16"}}); },
     {"INTERLIS: ??? Transfer <T>: CodeTID <i16> ist nicht I16, I32, ANY oder Erlaeuterung."}},
    {"font that would end its explanation", [](Drawing& d) { d.transferWithTable({{"CodeFont", "a//b"}}); },
     {"INTERLIS: ??? Transfer <T>: CodeFont <a//b> enth\xE4lt <//>."}},
    {"font whose last slash would close its explanation", [](Drawing& d) { d.transferWithTable({{"CodeFont", "ISO/"}}); },
     {"INTERLIS: ??? Transfer <T>: CodeFont <ISO/> endet mit </>."}},
    {"transfer identifier explained with a URL",
     [](Drawing& d) { d.transferWithTable({{"CodeTID", "Erlaeuterung"}, {"CodeTIDErlaeuterung", "siehe http://x.ch"}}); },
     {"INTERLIS: ??? Transfer <T>: CodeTIDErlaeuterung <siehe http://x.ch> enth\xE4lt <//>."}},
    {"transfer identifier explanation ending in a slash",
     [](Drawing& d) { d.transferWithTable({{"CodeTID", "Erlaeuterung"}, {"CodeTIDErlaeuterung", "Nummer/"}}); },
     {"INTERLIS: ??? Transfer <T>: CodeTIDErlaeuterung <Nummer/> endet mit </>."}},
    {"explanations of an attribute and of a relation attribute",
     [](Drawing& d) {
         // The positions put the target U1 before T1, which leaves the three explanations as the
         // faults. That of the relation attribute sits on the first end, the one belonging to T1.
         Standard s{d};
         RoseClass u1 = d.filledTable(s.topic, "U1", {{"TopicPos", "1"}});
         RoseClass t1 = d.table(s.topic, "T1", {{"TopicPos", "2"}});
         d.attribute(t1, "a", "DATE", {{"Konsistenzbedingung", "a//b"}});
         d.attribute(t1, "b", "DATE", {{"Konsistenzbedingung", "Tag/"}});
         d.relation(t1, u1, "Ziel", false, true, "1", {{"Konsistenzbedingung", "je/"}});
     },
     {"INTERLIS: ??? Attribut <T1.a>: Konsistenzbedingung <a//b> enth\xE4lt <//>.",
      "INTERLIS: ??? Attribut <T1.b>: Konsistenzbedingung <Tag/> endet mit </>.",
      "INTERLIS: ??? Beziehungsattribut T1->U1: Konsistenzbedingung <je/> endet mit </>."}},
    {"transfer of domains only and without CodeTID",
     [](Drawing& d) { d.domain(d.transfer("T", {{"CodeTID", ""}}), "Farbe", "(rot, gruen)"); },
     {"INTERLIS: ??? Transfer <T> hat keine CodeTID.", "INTERLIS: ??? Transfer <T> enth\xE4lt kein Modell."}},
    {"transfer with domains only",
     [](Drawing& d) {
         // Two domains but a single line: the missing model is a fault of the transfer and is not
         // repeated for each class.
         RosePackage t = d.transfer("T");
         d.domain(t, "Farbe", "(rot, gruen)");
         d.domain(t, "Art", "(a, b)");
     },
     {"INTERLIS: ??? Transfer <T> enth\xE4lt kein Modell."}},
};

// Runs the whole table. Each logged line counts as one error, and a single one is enough for
// collect() to return null instead of a partial tree.
TEST(Collect, EachViolationIsReportedWithItsLineAndSuppressesTheDefinition)
{
    for (const Violation& v : violations) {
        SCOPED_TRACE(v.title);
        // A new drawing for each row keeps the model and the log of one case out of the next.
        Drawing d;
        v.draw(d);
        const Drawing::Result r = d.collect();
        EXPECT_EQ(r.log, v.lines);
        EXPECT_EQ(r.errors, static_cast<int32_t>(v.lines.size()));
        EXPECT_EQ(r.definition, nullptr);
    }
}

// The component's old file stays as it was: the checks run before anything
// of the new text is written.
TEST(Collect, ViolationsOfTheNewChecksKeepTheOldFile)
{
    // Each entry adds exactly one violation to the standard nesting, since the loop below expects
    // one error line. The parameter s is there for the entries that draw into its topic or change
    // its transfer.
    const std::function<void(Drawing&, Standard&)> draws[] = {
        [](Drawing& d, Standard& s) { d.filledTable(s.topic, "TABLE"); },
        [](Drawing& d, Standard& s) { d.attribute(d.table(s.topic, "P"), "L\xE4nge", "DIM1", {{"Wertebereich", "DIM1 0 9"}}); },
        [](Drawing& d, Standard& s) { d.attribute(d.table(s.topic, "P"), "a", "TEXT", {{"Wertebereich", ""}}); },
        [](Drawing& d, Standard& s) {
            d.attribute(d.table(s.topic, "P"), "a", "TEXT", {{"Wertebereich", "TEXT*6; END P; TABLE Evil = X: TEXT*1"}});
        },
        [](Drawing& d, Standard& s) { d.table(s.topic, "P"); },
        [](Drawing& d, Standard& s) {
            // Overwrites the ANY that transfer() has set, because the transfer is already drawn
            // when the entry runs.
            setIliProperty(s.transfer, "CodeTID", "");
            d.filledTable(s.topic, "P");
        },
        [](Drawing& d, Standard& s) {
            // P is drawn before its target Q and both have the same position, so P refers to a
            // later table.
            RoseClass p = d.filledTable(s.topic, "P");
            d.relation(p, d.filledTable(s.topic, "Q"), "q", false, true);
        },
    };
    for (const auto& draw : draws) {
        const TempDir dir("collect");
        Drawing d;
        Standard s{d};
        draw(d, s);
        // Sends the output of the command to the temporary directory. The component is called "C",
        // which makes C.ili the file in question.
        setIliProperty(d.model, "Directory", dir.root());
        // The stream is a temporary and is closed at the end of this statement, so "alt" is on
        // disk before the command starts.
        std::ofstream(dir.root() + "/C.ili", std::ios::binary) << "alt";

        const GenerateResult result = generateCommand(d.app);
        // A violation does not count as an aborted command: the run completes and reports the
        // fault through errorLines.
        EXPECT_TRUE(result.completed);
        EXPECT_EQ(result.errorLines, 1) << ::testing::PrintToString(d.rose->log());
        EXPECT_EQ(slurp(dir.root() + "/C.ili"), "alt");
        // Not even the temporary output file may be left behind.
        EXPECT_FALSE(std::filesystem::exists(dir.root() + "/qvgen.tmp"));
    }
}

// The counterpart to the refused type texts: each of these is accepted both as the text of a
// domain and as that of an attribute, without a line in the log.
TEST(Collect, TypeTextsOfEveryKindPass)
{
    // Line breaks and tabs may separate the parts, and keywords inside an explanation between //
    // and // are just text. Names such as LKoord, P and X are defined nowhere in this drawing: the
    // check looks at the form of a text and does not resolve names.
    const char* const texts[] = {
        "TEXT*12",
        "DATE",
        "(a, b (b1, b2), c)",
        "(rot, gruen //mit Erl\xE4uterung; auch TABLE und END//)",
        "[1 .. 9999]",
        "[-1.5 .. +2.5S3]",
        "DIM1 -100.0 4800.0",
        "GRADS 0.0 400.0",
        "COORD2 480000.000 70000.000\r\n\t850000.000 310000.000",
        "COORD3 0 0 0 9 9 9",
        "POLYLINE WITH (STRAIGHTS, ARCS) VERTEX LKoord WITHOUT OVERLAPS > 0.002",
        "SURFACE WITH (STRAIGHTS, //Kurven//) VERTEX LKoord BASE //Grundriss//",
        "AREA WITHIN LKoord VERTEX LKoord WITH (STRAIGHTS, ARCS) WITHOUT OVERLAPS > 0.05",
        "AREA WITH (STRAIGHTS) VERTEX P WITHOUT OVERLAPS > 0.1 LINEATTR = Art: (a, b); Ref: -> X; NO IDENT END",
        "SURFACE WITH (STRAIGHTS) VERTEX P LINEATTR = Linienart: OPTIONAL (a, b); NO IDENT END",
        "HALIGNMENT",
        "VALIGNMENT",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        Drawing d;
        Standard s{d};
        d.domain(s.model, "Typ", text);
        // The type name stays TEXT whatever the text says, so this also shows that the two are not
        // compared with each other.
        d.attribute(d.table(s.topic, "P"), "a", "TEXT", {{"Wertebereich", text}});
        const Drawing::Result r = d.collect();
        EXPECT_TRUE(r.log.empty()) << ::testing::PrintToString(r.log);
        EXPECT_NE(r.definition, nullptr);
    }
}

TEST(Collect, TopicsOfTheModelByModelPosThenByName)
{
    Drawing d;
    Standard s{d};
    // The texts read as numbers are Z 0, Y 0, A 3, B 1, C 0, D -2 and E 1. An empty text counts as
    // 0, and "1x" is read up to the first character that is no digit.
    const std::vector<std::pair<std::string, std::string>> topics = {
        {"Z", "0"}, {"Y", "0"}, {"A", "3"}, {"B", "1"}, {"C", ""}, {"D", "-2"}, {"E", "1x"}};
    for (const auto& [name, position] : topics)
        d.filledTable(d.package(s.model, name, "ILITOPIC", {{"ModelPos", position}}), "T" + name);
    // Gives the topic N of the standard nesting a table, so that it takes part with a property
    // that was never set, which counts as 0 too.
    d.filledTable(s.topic, "TN");   // N: no ModelPos at all
    const Drawing::Result r = d.collect();
    ASSERT_NE(r.definition, nullptr) << ::testing::PrintToString(r.log);
    std::vector<std::string> order;
    for (const genThema* topic : topicOrder(*r.definition->get_datenmodell()))
        order.push_back(topic->name);
    // D has -2; C, N, Y and Z share 0 and are sorted by name; B and E share 1; A comes last with
    // 3. The order in which they were drawn has no influence.
    EXPECT_EQ(order, (std::vector<std::string>{"D", "C", "N", "Y", "Z", "B", "E", "A"}));
    // Checks the number itself, since its place behind B alone would not prove that "1x" became 1.
    EXPECT_EQ(dynamic_cast<const genThema&>(*r.definition->get_datenmodell()->get_thema("E")).position, 1);
}

// Violations in the first phase do not stop the second, so one run shows a user all the faults.
// Drawing order and expected order differ on purpose.
TEST(Collect, AllViolationsOfAComponentInOneRunInTheirOrder)
{
    Drawing d;
    Standard s{d};
    RosePackage zweites = d.package(s.model, "A", "ILITOPIC");   // sorts before N
    RoseClass t1 = d.table(s.topic, "T1");
    d.table(s.model, "Lose");                                    // phase 1: no topic
    RoseClass t2 = d.table(s.topic, "T2");
    RoseClass a1 = d.table(zweites, "A1");
    // Because this domain is refused for its place it never becomes known, which is why attribute
    // T2.y of type Farbe is reported as undefined later on.
    d.domain(d.package(s.topic, "Innen", "ILITOPIC"), "Farbe");  // phase 1: nested topics
    d.attribute(t1, "x", "NUMERIC");
    // Breaks two rules at once: T2 stands after T1, and the multiplicity is not permitted. Both
    // lines appear, the one about the order first.
    d.relation(t1, t2, "Ziel", false, true, "0..*");
    d.attribute(t2, "y", "Farbe");
    // The target lies in another topic. That gives one line, with none about the order of the
    // tables.
    d.relation(t2, a1, "Fremd", false, true);
    d.attribute(a1, "z", "ENUMERATION");
    // Both ends belong to A1, so the table meets the relation twice and gives the same line twice.
    d.relation(a1, a1, "Selbst", false, false);

    const Drawing::Result r = d.collect();
    const std::vector<std::string> expected = {
        "INTERLIS: ??? Klasse <Lose> ist in keinem Thema.",
        "INTERLIS: ??? Themen k\xF6nnen nicht geschachtelt werden (<Innen> in <N>).",
        // phase 2: topic A before topic N; in a table attributes before relation ends
        "INTERLIS: ??? Attribut <A1.z>: Wertebereich <ENUMERATION> nicht definiert.",
        "INTERLIS: ??? Beziehung A1->A1: darf nicht in beiden Richtungen nicht navigierbar sein.",
        "INTERLIS: ??? Beziehung A1->A1: darf nicht in beiden Richtungen nicht navigierbar sein.",
        "INTERLIS: ??? Attribut <T1.x>: Wertebereich <NUMERIC> nicht definiert.",
        "INTERLIS: ??? Beziehungsattribut T1->T2: Zieltabelle muss vor der Tabelle stehen (TopicPos).",
        "INTERLIS: ??? Beziehungsattribut T1->T2: unzul\xE4ssige Kardinalit\xE4t (0..*).",
        "INTERLIS: ??? Attribut <T2.y>: Wertebereich <Farbe> nicht definiert.",
        "INTERLIS: ??? Beziehungsattribut T2->A1: Zieltabelle ist nicht im selben Thema definiert.",
    };
    EXPECT_EQ(r.log, expected);
    // Two lines from the first phase and eight from the second.
    EXPECT_EQ(r.errors, 10);
    EXPECT_EQ(r.definition, nullptr);
}

// Null together with 0 errors means there was nothing to collect. A caller has to look at the
// count to tell this from a refused model, which returns null as well.
TEST(Collect, ComponentWithoutClassesGivesNothingAndSaysNothing)
{
    Drawing d;
    Standard s{d};
    // The class lies in a proper topic but is not assigned to the component, so the list handed to
    // the collection is empty.
    s.topic.newClass("NichtZugeordnet");
    const Drawing::Result r = d.collect();
    EXPECT_EQ(r.definition, nullptr);
    EXPECT_EQ(r.errors, 0);
    EXPECT_TRUE(r.log.empty());
}

// Two domains of one name in the same package are not logged as a violation. The second insertion
// under the same key throws EXassoc, which leaves collect() without a result.
TEST(Collect, DuplicateDomainInOneLevelEndsTheCollection)
{
    Drawing d;
    Standard s{d};
    d.domain(s.topic, "Farbe");
    d.domain(s.topic, "Farbe");
    try {
        d.collect();
        FAIL() << "no error";
    } catch (const EXassoc& e) {
        EXPECT_STREQ(e.get_message(), "wertebereichdef with duplicate key");
    }
}

// ---- the tree of an accepted model -------------------------------------------

TEST(Collect, BuildsTheTreeOfTransferModelTopicsTablesAndDomains)
{
    Drawing d;
    Standard s{d};
    RoseClass farbe = d.domain(s.transfer, "Farbe");
    RoseClass art = d.domain(s.model, "Art");
    RoseClass typ = d.domain(s.topic, "Typ");
    // Optional is set by the exact text "True". The two tables below use "true" and "yes", and
    // both end up as not optional.
    RoseClass punkt = d.filledTable(s.topic, "Punkt", {{"Optional", "True"}});
    RoseClass grossT = d.table(s.topic, "Gross", {{"Optional", "true"}}, "Type");   // a table
    d.attribute(grossT, "Nr", "TEXT");
    d.filledTable(s.topic, "Linie", {{"Optional", "yes"}});
    d.filledTable(d.package(s.model, "B", "ILITOPIC"), "Flaeche");

    const Drawing::Result r = d.collect();
    // Stops the test here if the model was refused, since the lines below dereference the
    // definition. The log is printed to show the reason.
    ASSERT_NE(r.definition, nullptr) << ::testing::PrintToString(r.log);
    EXPECT_TRUE(r.log.empty());
    EXPECT_EQ(r.errors, 0);

    const genTransferDef& t = *r.definition;
    EXPECT_EQ(t.name, "T");
    // Compares the Rose object and not its name: the tree keeps the element from which each node
    // was made.
    EXPECT_TRUE(t.roseElement == s.transfer);
    ASSERT_EQ(t.get_wertebereichdefmap()->defs.size(), 1u);
    // A dynamic_cast to a reference throws if the object has another type, so the cast itself
    // checks that the collection creates the gen classes.
    const auto& farbeDef = dynamic_cast<const genWertebereichDef&>(*t.get_wertebereichdefmap()->get_wertebereichdef("Farbe"));
    EXPECT_EQ(farbeDef.name, "Farbe");
    EXPECT_TRUE(farbeDef.roseElement == farbe);
    // The collection records the domain and its Rose element; it does not fill in a type node
    // here.
    EXPECT_FALSE(farbeDef.has_attributtyp());

    const auto& m = dynamic_cast<const genDatenModell&>(*t.get_datenmodell());
    EXPECT_EQ(m.name, "M");
    EXPECT_TRUE(m.roseElement == s.model);
    ASSERT_TRUE(m.get_wertebereichdefmap()->has_wertebereichdef("Art"));
    EXPECT_TRUE(dynamic_cast<const genWertebereichDef&>(*m.get_wertebereichdefmap()->get_wertebereichdef("Art")).roseElement == art);
    EXPECT_EQ(m.themen.size(), 2u);

    const auto& n = dynamic_cast<const genThema&>(onlyTopic(t));
    EXPECT_TRUE(n.roseElement == s.topic);
    EXPECT_TRUE(dynamic_cast<const genWertebereichDef&>(*n.get_wertebereichdefmap()->get_wertebereichdef("Typ")).roseElement == typ);
    // None of the three has a TopicPos, so they keep the order in which they were drawn.
    ASSERT_EQ(names(n.tabellen), (std::vector<std::string>{"Punkt", "Gross", "Linie"}));
    const auto& p = dynamic_cast<const genTabelle&>(*n.tabellen[0]);
    EXPECT_TRUE(p.roseElement == punkt);
    EXPECT_EQ(p.optional, 1);
    EXPECT_TRUE(p.has_attrdef());
    EXPECT_TRUE(dynamic_cast<const genTabelle&>(*n.tabellen[1]).roseElement == grossT);
    EXPECT_EQ(n.tabellen[1]->optional, 0);
    EXPECT_EQ(n.tabellen[2]->optional, 0);
    EXPECT_EQ(names(m.get_thema("B")->tabellen), (std::vector<std::string>{"Flaeche"}));
}

// A keyword such as TEXT or RADIANS gives a direct type, and the name of a domain gives an
// indirect one. Here a table in a topic uses one domain from the transfer and one from the model.
TEST(Collect, AttributeTypesDirectOrByDomainOfAnyScope)
{
    Drawing d;
    Standard s{d};
    d.domain(s.transfer, "Farbe");
    d.domain(s.model, "Art");
    RoseClass t = d.table(s.topic, "T1");
    RoseAttribute text = d.attribute(t, "Name", "TEXT", {{"Optional", "True"}, {"Konsistenzbedingung", "frei"}});
    d.attribute(t, "Winkel", "RADIANS");
    d.attribute(t, "Farbe", "Farbe", {{"Optional", "true"}});
    d.attribute(t, "Art", "Art");

    const Drawing::Result r = d.collect();
    ASSERT_NE(r.definition, nullptr) << ::testing::PrintToString(r.log);
    const AttrDef& a = *onlyTopic(*r.definition).tabellen[0]->get_attrdef();
    ASSERT_EQ(names(a.attribute), (std::vector<std::string>{"Name", "Winkel", "Farbe", "Art"}));

    const Attribut& name = *a.attribute[0];
    EXPECT_EQ(name.optional, 1);
    EXPECT_EQ(name.erlaeuterung, "frei");
    ASSERT_TRUE(name.has_lokalattribut());
    EXPECT_FALSE(name.has_bezattribut());
    ASSERT_TRUE(name.get_lokalattribut()->has_direct());
    // The direct type node remembers the Rose attribute it came from.
    EXPECT_TRUE(dynamic_cast<const genAttributtyp&>(*name.get_lokalattribut()->get_direct()).roseElement == text);
    EXPECT_TRUE(a.attribute[1]->get_lokalattribut()->has_direct());

    const Attribut& farbe = *a.attribute[2];
    EXPECT_EQ(farbe.optional, 0);
    ASSERT_TRUE(farbe.get_lokalattribut()->has_indirect());
    // Compares pointers: the attribute refers to the very definition held in the transfer's map,
    // not to a copy with the same name.
    EXPECT_EQ(farbe.get_lokalattribut()->get_indirect()->get_Definition(),
              r.definition->get_wertebereichdefmap()->get_wertebereichdef("Farbe"));
    EXPECT_EQ(a.attribute[3]->get_lokalattribut()->get_indirect()->get_Definition(),
              r.definition->get_datenmodell()->get_wertebereichdefmap()->get_wertebereichdef("Art"));
}

TEST(Collect, RelationAttributesTakeNameAndMultiplicityFromTheTargetEndAndTheRestFromTheirOwn)
{
    Drawing d;
    Standard s{d};
    // Position 1 places Von behind Nach, which is drawn after it. All three relations give Von an
    // attribute pointing to Nach, so Nach has to stand first.
    RoseClass von = d.table(s.topic, "Von", {{"TopicPos", "1"}});
    RoseClass nach = d.filledTable(s.topic, "Nach");
    d.relation(von, nach, "Ziel", false, true, "0..1",
               {{"Konsistenzbedingung", "k"}, {"TablePos", "1"}, {"Ident", "0"}});
    d.relation(von, nach, "", false, true, "1");         // unnamed target end: the class name
    // Drawn from Nach with the first end navigable. The attribute belongs to Von, and its target
    // end is the unnamed one at Nach; the name "Zurueck" belongs to the other end and appears
    // nowhere in the tree.
    d.relation(nach, von, "Zurueck", true, false, "1");   // navigable towards Nach: Von's

    const Drawing::Result r = d.collect();
    ASSERT_NE(r.definition, nullptr) << ::testing::PrintToString(r.log);
    const Thema& n = onlyTopic(*r.definition);
    ASSERT_EQ(names(n.tabellen), (std::vector<std::string>{"Nach", "Von"}));
    const AttrDef& v = *n.tabellen[1]->get_attrdef();
    // Ziel (TablePos 1) after the two of TablePos 0: the unnamed end and the
    // unnamed end of the relation drawn from Nach.
    ASSERT_EQ(names(v.attribute), (std::vector<std::string>{"Nach", "Nach", "Ziel"}));
    const Attribut& ziel = *v.attribute[2];
    // The multiplicity "0..1" of the target end makes the attribute optional, whereas "1" gives 0
    // below.
    EXPECT_EQ(ziel.optional, 1);
    EXPECT_EQ(ziel.erlaeuterung, "k");
    EXPECT_EQ(dynamic_cast<const genAttribut&>(ziel).position, 1);
    ASSERT_TRUE(ziel.has_bezattribut());
    EXPECT_FALSE(ziel.has_lokalattribut());
    // The target is the table object of the same tree, found by pointer, so code that follows the
    // reference reaches its attributes directly.
    EXPECT_EQ(ziel.get_bezattribut()->get_Definition(), n.tabellen[0]);
    EXPECT_EQ(v.attribute[0]->optional, 0);
    EXPECT_EQ(v.attribute[1]->get_bezattribut()->get_Definition(), n.tabellen[0]);
    ASSERT_EQ(v.identdefs.size(), 1u);
    // Ident "0" is a key like any other and creates an identifier. Only Ziel carries it, so the
    // list has one member.
    EXPECT_EQ(v.identdefs[0]->attribute, (std::vector<Attribut*>{v.attribute[2]}));

    const AttrDef& b = *n.tabellen[0]->get_attrdef();
    // The relations leave no attribute in Nach, not even the one drawn from it; its own "Nr" is
    // all it has.
    ASSERT_EQ(names(b.attribute), (std::vector<std::string>{"Nr"}));
}

// The numbers are read leniently: "x" counts as 0, "1a" as 1, "3a" as 3, and the blank before " 1"
// is skipped. The tables therefore sort as D -1, A 0, B 1, C 2.
TEST(Collect, PositionsOrderAttributesAndTables)
{
    Drawing d;
    Standard s{d};
    RoseClass c = d.table(s.topic, "C", {{"TopicPos", "2"}});
    d.filledTable(s.topic, "A", {{"TopicPos", "x"}});
    d.filledTable(s.topic, "B", {{"TopicPos", "1a"}});
    d.attribute(c, "zwei", "TEXT", {{"TablePos", "2"}});
    d.attribute(c, "null", "TEXT", {{"TablePos", "0"}});
    d.attribute(c, "drei", "TEXT", {{"TablePos", "3a"}});
    RoseClass dd = d.filledTable(s.topic, "D", {{"TopicPos", "-1"}});
    // The relation attribute is sorted in among the plain ones by the TablePos of its own end:
    // null 0, eins 1, zwei 2, drei 3. D is a valid target because its position -1 puts it before
    // C.
    d.relation(c, dd, "eins", false, true, "1", {{"TablePos", " 1"}});

    const Drawing::Result r = d.collect();
    ASSERT_NE(r.definition, nullptr) << ::testing::PrintToString(r.log);
    const Thema& n = onlyTopic(*r.definition);
    EXPECT_EQ(names(n.tabellen), (std::vector<std::string>{"D", "A", "B", "C"}));
    EXPECT_EQ(dynamic_cast<const genTabelle&>(*n.tabellen[3]).position, 2);
    EXPECT_EQ(names(n.tabellen[3]->get_attrdef()->attribute),
              (std::vector<std::string>{"null", "eins", "zwei", "drei"}));
}

// Keys are separated by blanks and tabs, and each key collects the attributes that name it. Key 1
// appears first with a and gathers a, b and c; key 2 gets b; key x gets e. Attribute d has no key
// and is in no identifier.
TEST(Collect, IdentifiersByKeyInTheOrderTheKeysFirstAppear)
{
    Drawing d;
    Standard s{d};
    RoseClass c = d.table(s.topic, "C");
    d.attribute(c, "a", "TEXT", {{"Ident", "1"}});
    d.attribute(c, "b", "TEXT", {{"Ident", " 2\t1 "}});
    d.attribute(c, "c", "TEXT", {{"Ident", "1"}});
    d.attribute(c, "d", "TEXT");
    d.attribute(c, "e", "TEXT", {{"Ident", "x"}});

    const Drawing::Result r = d.collect();
    ASSERT_NE(r.definition, nullptr) << ::testing::PrintToString(r.log);
    const AttrDef& a = *onlyTopic(*r.definition).tabellen[0]->get_attrdef();
    ASSERT_EQ(a.identdefs.size(), 3u);
    EXPECT_EQ(names(a.identdefs[0]->attribute), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(names(a.identdefs[1]->attribute), (std::vector<std::string>{"b"}));
    EXPECT_EQ(names(a.identdefs[2]->attribute), (std::vector<std::string>{"e"}));
    // The link also runs the other way: b knows both identifiers it belongs to, those of key 2 and
    // key 1.
    EXPECT_EQ(a.attribute[1]->identdefs.size(), 2u);
}

// Each case sets properties on the transfer and checks the format and coding that come out,
// including the values used when a property is absent or unusable.
TEST(Collect, FormatAndCodingFromTheTransferProperties)
{
    struct Case {
        const char* title;
        Properties properties;
        // The expected format. The free flag needs the exact text "True", so "true" gives 0; for
        // the sizes an empty text gives 0 and "12x" gives 12.
        int32_t free, linesize, tidsize;
        const char* font;
        // The expected codes and the kind of transfer identifier. I16, I32, ANY and Erlaeuterung
        // give the kinds 1, 2, 3 and 4.
        int32_t blank, undefined, cont, kind;
        const char* erlaeuterung;
    };
    // A code property that is no number, or is 0, falls back to the default of its own field: 95
    // for blank, 64 for undefined, 92 for continue. CodeContinue "_" thus gives 92 and
    // CodeUndefined "0" gives 64, while CodeUndefined "95" is taken as it stands.
    const Case cases[] = {
        {"nothing set but the drawing's CodeTID", {}, 0, 0, 0, "", 95, 64, 92, 3, ""},
        {"as the import writes a free format",
         {{"FmtFree", "True"}, {"FmtLinesize", ""}, {"FmtTIDsize", ""}, {"CodeFont", "ISO8859-1"},
          {"CodeBlank", "95"}, {"CodeUndefined", "64"}, {"CodeContinue", "92"}, {"CodeTID", "ANY"}},
         1, 0, 0, "ISO8859-1", 95, 64, 92, 3, ""},
        {"fixed format with codes",
         {{"FmtFree", "true"}, {"FmtLinesize", "80"}, {"FmtTIDsize", "12x"}, {"CodeBlank", "32"},
          {"CodeUndefined", "0"}, {"CodeContinue", "_"}, {"CodeTID", "I16"}},
         0, 80, 12, "", 32, 64, 92, 1, ""},
        {"I32", {{"CodeTID", "I32"}}, 0, 0, 0, "", 95, 64, 92, 2, ""},
        {"explanation",
         {{"CodeTID", "Erlaeuterung"}, {"CodeTIDErlaeuterung", "eigene Nummern"}}, 0, 0, 0, "", 95, 64, 92, 4,
         "eigene Nummern"},
        {"explanation of another kind is not read",
         {{"CodeTID", "ANY"}, {"CodeTIDErlaeuterung", "vergessen"}}, 0, 0, 0, "", 95, 64, 92, 3, ""},
        {"the underscore itself", {{"CodeBlank", "_"}, {"CodeUndefined", "95"}}, 0, 0, 0, "", 95, 95, 92, 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Drawing d;
        RosePackage t = d.transfer("T", c.properties);
        d.filledTable(d.package(d.package(t, "M", "ILIMODEL"), "N", "ILITOPIC"), "P");
        const Drawing::Result r = d.collect();
        ASSERT_NE(r.definition, nullptr);
        const Format& f = *r.definition->get_format();
        EXPECT_EQ(f.free, c.free);
        EXPECT_EQ(f.linesize, c.linesize);
        EXPECT_EQ(f.tidsize, c.tidsize);
        const Kodierung& k = *r.definition->get_kodierung();
        EXPECT_EQ(k.font, c.font);
        EXPECT_EQ(k.blankCode, c.blank);
        EXPECT_EQ(k.undefinedCode, c.undefined);
        EXPECT_EQ(k.continueCode, c.cont);
        EXPECT_EQ(k.get_transferid()->kind, c.kind);
        // The explanation is read for the kind Erlaeuterung alone; with ANY, the text in
        // CodeTIDErlaeuterung leaves this empty.
        EXPECT_EQ(k.get_transferid()->erlaeuterung, c.erlaeuterung);
    }
}

// The search climbs from the class through the owning packages: Ordner, M, N, T. It ends at T, so
// "Oben", which is marked as a topic, does not count as a second one.
TEST(FindPackages, StopsAtTheTransferAndIgnoresWhatLiesAbove)
{
    Drawing d;
    RosePackage above = d.package(d.top, "Oben", "ILITOPIC");
    RosePackage t = d.package(above, "T", "ILITRANSFER");
    // A topic that contains the model is an unusual order, and findPackages() accepts it: it notes
    // each level wherever it meets it.
    RosePackage topic = d.package(t, "N", "ILITOPIC");          // topic outside the model
    RosePackage model = d.package(topic, "M", "ILIMODEL");
    // Stereotypes are compared with their case, so "Ilitopic" leaves this package a plain folder.
    // Were it taken as a topic, it would clash with N further up.
    RosePackage plain = d.package(model, "Ordner", "Ilitopic");
    RoseClass c = plain.newClass("P");

    GenerationLog log(d.app);
    Collection collection(log);
    RosePackage foundTopic, foundModel, foundTransfer;
    EXPECT_TRUE(collection.findPackages(c, foundTopic, foundModel, foundTransfer));
    EXPECT_TRUE(foundTopic == topic);
    EXPECT_TRUE(foundModel == model);
    EXPECT_TRUE(foundTransfer == t);
    EXPECT_TRUE(d.rose->log().empty());

    RosePackage none1, none2, none3;
    // A class without any of the three levels is not a failure for this method. It returns true
    // and leaves the packages empty; reporting what is missing is left to collect().
    EXPECT_TRUE(collection.findPackages(d.top.newClass("Q"), none1, none2, none3));
    EXPECT_TRUE(none1.empty() && none2.empty() && none3.empty());
}

// ---- what the collection asks of Rose ----------------------------------------

// Stands between the collection and the stand-in: passes every call on and
// counts it by the object called (its identity, which a later object may
// have again once this one is gone), dispatch id and kind.
class CountingSeam {
public:
    using Key = std::tuple<const void*, int32_t, CallKind>;
    // Shared by the proxies of one test. The key takes the identity of the real object, so calls
    // made through different proxies of the same package add up under one entry.
    std::map<Key, int> asked;

    // Works with the test's own unwrapped handles, because a proxy passes on the identity of the
    // object behind it. A call that never happened counts as 0.
    int count(const RoseHandle& object, int32_t id, CallKind kind) const
    {
        const auto found = asked.find({object.dispatch()->identity(), id, kind});
        return found == asked.end() ? 0 : found->second;
    }
    // All calls of this id and kind.
    int total(int32_t id, CallKind kind) const
    {
        int all = 0;
        for (const auto& [key, n] : asked)
            if (std::get<1>(key) == id && std::get<2>(key) == kind)
                all += n;
        return all;
    }
};

// A pass-through around one object. Since it also wraps the objects it returns, wrapping the
// component is enough to count the calls on everything reached from there.
class CountingProxy : public DispatchObject {
public:
    CountingProxy(CountingSeam& seam, DispatchRef inner) : seam(seam), inner(std::move(inner)) {}
    // The new proxy starts with a reference count of 1, and adopt() takes over that reference.
    // Adding another here would keep the proxy from ever being deleted.
    static DispatchRef wrap(CountingSeam& seam, DispatchRef inner)
    {
        return DispatchRef::adopt(new CountingProxy(seam, std::move(inner)));
    }

    void addRef() override { ++references; }
    void release() override
    {
        // The proxy deletes itself with its last reference, so it has to live on the heap, as
        // wrap() sees to.
        if (--references == 0)
            delete this;
    }
    Variant invoke(int32_t id, CallKind kind, const std::vector<Variant>& args) override
    {
        // Counted before the call is passed on, so a call that throws is counted too.
        ++seam.asked[{inner->identity(), id, kind}];
        Variant result = inner->invoke(id, kind, args);
        // Without this step, class lists, classes and packages would be handed out bare, and no
        // call on them would be seen.
        if (result.object)
            result.object = wrap(seam, result.object);
        return result;
    }
    int32_t memberId(const std::string& name) override { return inner->memberId(name); }
    const void* identity() override { return inner->identity(); }

private:
    // A plain reference, so the seam must outlive each proxy. In the test it is declared before
    // the block that holds them.
    CountingSeam& seam;
    DispatchRef inner;
    long references = 1;
};

// Nothing changes in Rose while a collection runs: it reads each list's count
// once, and asks each package for its stereotype, its owner and its name at
// most once, however many classes lie below it.
TEST(CollectCalls, EachCountOnceAndEachPackageAskedOnce)
{
    Drawing d;
    Standard s{d};
    // A plain folder inside the topic. Q lies in it, so the way up from Q shares its upper part
    // with that of P and R, and those shared packages must not be asked again.
    const RosePackage folder = d.package(s.topic, "Ordner");
    const RosePackage second = d.package(s.model, "N2", "ILITOPIC", {{"ModelPos", "1"}});
    d.domain(s.transfer, "Farbe");
    // The positions 0, 1 and 2 put each relation's target before its table: Q refers to P, and R
    // refers to Q.
    const RoseClass p = d.filledTable(s.topic, "P", {{"TopicPos", "0"}});
    const RoseClass q = d.filledTable(folder, "Q", {{"TopicPos", "1"}});
    const RoseClass r = d.filledTable(s.topic, "R", {{"TopicPos", "2"}});
    d.attribute(q, "Farbe", "Farbe");
    d.attribute(r, "Datum", "DATE");
    d.relation(q, p, "Start", false, true);
    d.relation(r, q, "Ziel", false, true);
    d.filledTable(second, "S");

    CountingSeam seam;
    int32_t errors = -1;
    {
        // Only this handle goes through the proxy. The drawing's own handles and the log's
        // application stay bare, so what they ask does not disturb the counts.
        const RoseComponent counted(
            RoseHandle::owning(CountingProxy::wrap(seam, DispatchRef::share(d.component.dispatch()))));
        GenerationLog log(d.app);
        Collection collection(log);
        const std::unique_ptr<genTransferDef> definition = collection.collect(counted.componentClasses(), &errors);
        ASSERT_TRUE(definition) << ::testing::PrintToString(d.rose->log());
        EXPECT_EQ(names(gen<genThema>(definition->get_datenmodell()->get_thema("N")).tabellen),
                  (std::vector<std::string>{"P", "Q", "R"}));
    }
    EXPECT_EQ(errors, 0);
    EXPECT_TRUE(d.rose->log().empty());

    // Once for the class list, and for the attribute and the relation end list
    // of each of the 4 tables (list objects live shortly, so they are counted
    // all together).
    EXPECT_EQ(seam.total(roseid::list::itemCount, CallKind::Get), 9);
    for (const RosePackage& package : {s.transfer, s.model, s.topic, folder, second}) {
        // Reads the name through the unwrapped handle, so the trace adds nothing to the counts
        // checked below.
        SCOPED_TRACE(package.elementName());
        // Exactly one, because the stereotype has to be read to know the level of a package. Owner
        // and name may go unasked, for example the owner of the transfer, where the search ends.
        EXPECT_EQ(seam.count(package, roseid::element::stereotype, CallKind::Get), 1);
        EXPECT_LE(seam.count(package, roseid::package::owningPackage, CallKind::Get), 1);
        EXPECT_LE(seam.count(package, roseid::element::elementName, CallKind::Get), 1);
    }
    EXPECT_EQ(seam.count(d.top, roseid::element::stereotype, CallKind::Get), 0);   // above the transfer
}

// The answers about packages belong to one collection: the next sees what
// changed in between.
TEST(CollectCalls, TheNextCollectionAsksAgain)
{
    Drawing d;
    Standard s{d};
    d.filledTable(s.topic, "P");
    GenerationLog log(d.app);
    // One object is used for both runs on purpose: package answers kept from the first run must
    // not survive into the second.
    Collection collection(log);
    int32_t errors = -1;
    EXPECT_TRUE(collection.collect(d.component.componentClasses(), &errors));
    EXPECT_EQ(errors, 0);

    // Turns the model into a plain folder. With remembered answers the second run would still find
    // a model and accept the class.
    s.model.setStereotype("Ordner");
    EXPECT_FALSE(collection.collect(d.component.componentClasses(), &errors));
    // The count belongs to the run and does not add up over several. The log, in contrast, holds
    // the lines of both runs, so the single line below also shows that the first run logged
    // nothing.
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(d.rose->log(), (std::vector<std::string>{"INTERLIS: ??? Klasse <P> ist in keinem Modell."}));

    s.model.setStereotype("ILIMODEL");
    RosePackage foundTopic, foundModel, foundTransfer;
    // The list counts from 1, so this is P, the one class of the component. Called directly,
    // without a collect() in between, the search must still see the stereotype that was just
    // restored.
    EXPECT_TRUE(collection.findPackages(d.component.componentClasses().itemAt(1), foundTopic, foundModel, foundTransfer));
    EXPECT_TRUE(foundModel == s.model);
}

}  // namespace
