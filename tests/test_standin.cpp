// The in-process Rose through the Rose handles: every kind of object, the
// calls it rejects, and the counting of references.
#include "rose/roseHandles.h"
#include "rose/standin/standin.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Fixture whose members build on one another from top to bottom: the Rose comes first, then
// handles reached through it. C++ destroys members in reverse, so the handles give up their
// references while the Rose still exists. Moving `rose` below the handles would break both
// construction and teardown.
class StandinTest : public ::testing::Test {
protected:
    std::unique_ptr<standin::Rose> rose = standin::Rose::create();
    // A borrowed handle leaves the reference count of the application alone, so the count stays 0
    // while the fixture lives. The reference test at the end relies on this.
    RoseApplication app{RoseHandle::borrowed(rose->application())};
    // This handle is the single counted reference to the model that the reference test expects to
    // find when it starts.
    RoseModel model = app.activeModel();
    RosePackage top = model.topPackage();
    RoseComponentPackage components = model.topComponentPackage();
};

// The message of the AutomationError that the call raises, or "accepted".
std::string rejection(DispatchObject* object, int32_t id, CallKind kind, std::vector<Variant> args = {})
{
    // Calls invoke directly, below the typed handles, so that a test can send argument lists and
    // call kinds the handle methods would not produce. Exceptions of other types pass through and
    // fail the test.
    try {
        object->invoke(id, kind, args);
    } catch (const AutomationError& e) {
        return e.description();
    }
    // Returning a word instead of failing here lets the caller's comparison show which expected
    // message did not come.
    return "accepted";
}

// Reads a list through its own calls, itemCount and itemAt, so the result has the order in which
// the list answers. An empty list gives an empty vector, because the loop body does not run.
template <class T>
std::vector<std::string> namesOf(const RoseList<T>& list)
{
    std::vector<std::string> names;
    // Lists count from 1, so the last valid index equals itemCount. Index 0 would be rejected with
    // an AutomationError.
    for (int16_t i = 1; i <= list.itemCount(); ++i)
        names.push_back(list.itemAt(i).elementName());
    return names;
}

using Names = std::vector<std::string>;

// ---- the new model --------------------------------------------------------------

TEST_F(StandinTest, NewModelHoldsTheTwoTopPackagesWithTheirDiagramsOnly)
{
    // Compares the whole outline rather than parts of it, so an extra element in a new model fails
    // too. The "-" after "in" marks a package without an owner, and "shows" with nothing behind it
    // is a diagram without items.
    EXPECT_EQ(standin::outline(*rose),
              "model \"\" stereotype \"\"\n"
              "#1 package \"Logical View\" in - stereotype \"\"\n"
              "#2 class diagram \"Main\" in #1 stereotype \"\" shows\n"
              "#3 component package \"Component View\" in - stereotype \"\"\n"
              "#4 component diagram \"Main\" in #3 stereotype \"\" shows\n");
    EXPECT_EQ(top.elementName(), "Logical View");
    // A top package has no owner, and the call answers that with an empty handle instead of
    // raising an error.
    EXPECT_TRUE(top.owningPackage().empty());
    EXPECT_EQ(namesOf(top.classDiagramList()), Names{"Main"});
    EXPECT_EQ(components.elementName(), "Component View");
    EXPECT_TRUE(components.owningComponentPackage().empty());
    EXPECT_TRUE(components.isTopComponentPackage());
    EXPECT_EQ(namesOf(components.componentDiagramList()), Names{"Main"});
    EXPECT_EQ(model.allComponents().itemCount(), 0);
    EXPECT_EQ(model.modelFilePath(), "");
}

// ---- element members, on every kind of element ------------------------------------

TEST_F(StandinTest, EveryKindOfElementKeepsStereotypeAndToolProperties)
{
    // These three are made before the table because several rows share them: the class, attribute
    // and relation rows all use Punkt, and both ends come from the one relation.
    RoseClass punkt = top.newClass("Punkt");
    RoseRelation relation = punkt.newRelation("Nachbar", "Punkt");
    RoseComponent component = components.newComponent("Wege");
    // Each row holds a function instead of a finished element, so the element is fetched or made
    // inside the loop, after the trace names its kind. A failure while making it is then reported
    // with that kind.
    const struct {
        const char* kind;
        std::function<RoseElement()> make;
        const char* name;
    } cases[] = {
        {"model", [&] { return RoseElement(model); }, ""},
        {"package", [&] { return RoseElement(top.newSubPackage("Demo")); }, "Demo"},
        {"class", [&] { return RoseElement(punkt); }, "Punkt"},
        {"attribute", [&] { return RoseElement(punkt.newAttribute("Lage", "COORD2", "")); }, "Lage"},
        {"relation", [&] { return RoseElement(relation); }, ""},
        {"first end", [&] { return RoseElement(relation.firstEnd()); }, ""},
        {"second end", [&] { return RoseElement(relation.secondEnd()); }, "Nachbar"},
        {"component package", [&] { return RoseElement(components); }, "Component View"},
        {"component", [&] { return RoseElement(component); }, "Wege"},
        {"class diagram", [&] { return RoseElement(top.newClassDiagram("Plan")); }, "Plan"},
        {"component diagram", [&] { return RoseElement(components.componentDiagramList().itemAt(1)); }, "Main"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // The relation and its two ends come one after the other in the table. Each must still
        // start with an empty stereotype and no tool properties, which shows that an end does not
        // share them with its relation or with the other end.
        RoseElement e = c.make();
        EXPECT_EQ(e.elementName(), c.name);
        EXPECT_EQ(e.stereotype(), "");
        e.setStereotype("ILITOPIC");
        EXPECT_EQ(e.stereotype(), "ILITOPIC");

        // A property that was not set reads as empty text and is not an error.
        EXPECT_EQ(e.toolProperty("INTERLIS", "TablePos"), "");
        EXPECT_TRUE(e.setToolProperty("INTERLIS", "TablePos", "3"));
        EXPECT_TRUE(e.setToolProperty("INTERLIS", "Ident", "0 1"));
        EXPECT_TRUE(e.setToolProperty("Other", "TablePos", "x"));
        // Setting the same tool and name again replaces the value: TablePos goes from "3" to "4",
        // while Ident and the TablePos of the tool "Other" keep theirs. The key is therefore the
        // pair of tool and property name.
        EXPECT_TRUE(e.setToolProperty("INTERLIS", "TablePos", "4"));
        EXPECT_EQ(e.toolProperty("INTERLIS", "TablePos"), "4");
        EXPECT_EQ(e.toolProperty("INTERLIS", "Ident"), "0 1");
        EXPECT_EQ(e.toolProperty("Other", "TablePos"), "x");
        EXPECT_EQ(e.toolProperty("interlis", "TablePos"), "");   // names compare exactly
        EXPECT_EQ(e.toolProperty("INTERLIS", "Optional"), "");
    }
}

// ---- packages, classes, attributes -----------------------------------------------------

TEST_F(StandinTest, PackagesMakeSubPackagesClassesAndDiagramsAndANameInUseGivesASecondOne)
{
    // Names are not unique within a package. The second call makes a new package and does not
    // answer the existing one, so code that wants to reuse a package has to look for it first.
    RosePackage demo = top.newSubPackage("Demo");
    RosePackage again = top.newSubPackage("Demo");
    EXPECT_FALSE(demo == again);
    EXPECT_TRUE(demo.owningPackage() == top);
    EXPECT_TRUE(again.owningPackage() == top);

    RoseClass a = demo.newClass("A");
    RoseClass a2 = demo.newClass("A");
    EXPECT_FALSE(a == a2);
    EXPECT_TRUE(a.owningPackage() == demo);

    // A new package starts without a diagram, unlike the top package: the list below holds just
    // the three made here, in order of creation.
    demo.newClassDiagram("Main");
    demo.newClassDiagram("Main");
    demo.newClassDiagram("Detail");
    // The parentheses around the braces are needed. The preprocessor splits macro arguments at
    // commas that stand only inside braces, so without them EXPECT_EQ would see too many
    // arguments.
    EXPECT_EQ(namesOf(demo.classDiagramList()), (Names{"Main", "Main", "Detail"}));
    // Diagrams made in a sub-package do not show up in the list of the package around it.
    EXPECT_EQ(namesOf(top.classDiagramList()), Names{"Main"});
}

// Two attributes share the name "Nummer" on purpose: the second is appended as a third entry and
// does not replace the first.
TEST_F(StandinTest, AttributesAreAppendedWithTypeAndInitialValue)
{
    RoseClass c = top.newClass("Wegweiser");
    const struct {
        const char* name;
        const char* type;
        const char* initial;
    } attributes[] = {{"Nummer", "TEXT", ""}, {"Lage", "LKoord", "0"}, {"Nummer", "DATE", ""}};
    for (const auto& a : attributes)
        c.newAttribute(a.name, a.type, a.initial);

    RoseList<RoseAttribute> list = c.attributeList();
    // ASSERT ends the test here if the count is wrong. Otherwise itemAt in the loop could raise an
    // error that hides the real difference.
    ASSERT_EQ(list.itemCount(), 3);
    for (int16_t i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        RoseAttribute a = list.itemAt(i);
        // The list counts from 1 and the array from 0, so item 1 is compared with attributes[0],
        // and item 3 with attributes[2].
        EXPECT_EQ(a.elementName(), attributes[i - 1].name);
        EXPECT_EQ(a.attributeType(), attributes[i - 1].type);
        EXPECT_EQ(standin::initialValue(a.dispatch()), attributes[i - 1].initial);
    }
}

// ---- relations ---------------------------------------------------------------------------

TEST_F(StandinTest, NewRelationPutsTheNamedSecondEndAtTheSupplier)
{
    // A package of its own, so that the outline can show where the relation is kept. Outline
    // numbers follow the position in the tree, not the time of creation: Logical View is #1, its
    // diagram #2, Netz #3, the two classes #4 and #5, the relation #6, and the Component View
    // comes after them.
    RosePackage netz = top.newSubPackage("Netz");
    RoseClass weg = netz.newClass("Wegabschnitt");
    RoseClass punkt = netz.newClass("Wegweiser");
    RoseRelation r = weg.newRelation("Von", "Wegweiser");

    // The first end is the class that made the call, the client. The second is the class found by
    // name, the supplier, and the name passed to newRelation goes to that second end, not to the
    // relation.
    RoseRelationEnd first = r.firstEnd();
    RoseRelationEnd second = r.secondEnd();
    EXPECT_TRUE(first.endClass() == weg);
    EXPECT_TRUE(second.endClass() == punkt);
    EXPECT_EQ(first.elementName(), "");
    EXPECT_EQ(second.elementName(), "Von");
    EXPECT_EQ(first.endClassName(), "Wegabschnitt");
    EXPECT_EQ(second.endClassName(), "Wegweiser");
    EXPECT_TRUE(first.endRelation() == r);
    EXPECT_TRUE(second.endRelation() == r);
    EXPECT_EQ(r.elementName(), "");
    // Navigability and multiplicity are not filled in by newRelation; a caller has to set them on
    // the ends.
    for (const RoseRelationEnd& end : {first, second}) {
        EXPECT_FALSE(end.endNavigable());
        EXPECT_EQ(end.endMultiplicity(), "");
    }

    // The ends get different values so that a mix-up shows: "0..1" belongs to the second and "1"
    // to the first, and making the second navigable must leave the first as it was.
    second.setEndNavigable(true);
    second.setEndMultiplicity("0..1");
    first.setEndMultiplicity("1");
    EXPECT_TRUE(second.endNavigable());
    EXPECT_FALSE(first.endNavigable());
    EXPECT_EQ(second.endMultiplicity(), "0..1");
    EXPECT_EQ(first.endMultiplicity(), "1");

    // kept in the package of the class that made it
    EXPECT_NE(standin::outline(*rose).find("#6 relation \"\" in #3 stereotype \"\"\n"
                                           "  end 1 \"\" at #4 navigable false multiplicity \"1\" stereotype \"\"\n"
                                           "  end 2 \"Von\" at #5 navigable true multiplicity \"0..1\" stereotype \"\"\n"),
              std::string::npos)
        << standin::outline(*rose);
}

TEST_F(StandinTest, NewRelationFindsTheSupplierInItsOwnPackageFirstThenDepthFirst)
{
    // Logical View { X; A { A1 { X, Y, W, Z }; X, W }; B { X, Y, Z }; C { Client } },
    // A1's W made before A's W
    RoseClass topX = top.newClass("X");
    RosePackage a = top.newSubPackage("A");
    RosePackage a1 = a.newSubPackage("A1");
    RoseClass a1X = a1.newClass("X");
    RoseClass a1Y = a1.newClass("Y");
    // A1's W exists before A's W, so a search in order of creation would find this one. The case
    // for W below expects A's, which rules that order out.
    a1.newClass("W");
    RoseClass a1Z = a1.newClass("Z");
    a.newClass("X");
    RoseClass aW = a.newClass("W");
    RosePackage b = top.newSubPackage("B");
    RoseClass bX = b.newClass("X");
    b.newClass("Y");
    RoseClass bZ = b.newClass("Z");
    // C holds no class but Client, so a search from there finds nothing in its own package for X,
    // Y, W or Z and goes on to the whole model from the top.
    RoseClass client = top.newSubPackage("C").newClass("Client");

    // The row for bX and "Z" tells the two rules apart: depth first through the model would reach
    // A1's Z, but B has its own and that one wins. For Client and "Y" the walk goes Logical View,
    // A, A1 and stops there, before B's Y.
    const struct {
        RoseClass caller;
        const char* supplier;
        RoseClass expected;
        const char* why;
    } cases[] = {
        {bX, "X", bX, "own package before the rest of the model"},
        {bX, "Z", bZ, "own package"},
        {a1X, "Z", a1Z, "own package"},
        {client, "X", topX, "the top package's classes come first"},
        {client, "Y", a1Y, "depth first: A1 inside A before B"},
        {client, "W", aW, "a package's classes before those of its sub-packages"},
        {client, "Z", a1Z, "depth first"},
        {client, "Client", client, "a relation to itself"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.why);
        // The relations made here pile up in the model from row to row. This does not disturb
        // later rows, since the supplier is looked up among classes.
        RoseRelation r = t.caller.newRelation("r", t.supplier);
        EXPECT_TRUE(r.firstEnd().endClass() == t.caller);
        EXPECT_TRUE(r.secondEnd().endClass() == t.expected);
    }
}

TEST_F(StandinTest, ClassesAnswerBothEndsOfTheirRelationsInCreationOrder)
{
    RoseClass a = top.newClass("A");
    RoseClass b = top.newClass("B");
    RoseRelation ab = a.newRelation("zuB", "B");
    RoseRelation ba = b.newRelation("zuA", "A");
    // A relation from a class to itself adds two ends to that class. A therefore has four: one
    // from ab, one from ba and two from aa.
    RoseRelation aa = a.newRelation("selbst", "A");

    // The order follows the relations as they were made, whichever side A is on, and for the
    // relation to itself the first end comes before the second.
    RoseList<RoseRelationEnd> endsOfA = a.relationEndList();
    ASSERT_EQ(endsOfA.itemCount(), 4);
    EXPECT_TRUE(endsOfA.itemAt(1) == ab.firstEnd());
    EXPECT_TRUE(endsOfA.itemAt(2) == ba.secondEnd());
    EXPECT_TRUE(endsOfA.itemAt(3) == aa.firstEnd());
    EXPECT_TRUE(endsOfA.itemAt(4) == aa.secondEnd());

    RoseList<RoseRelationEnd> endsOfB = b.relationEndList();
    ASSERT_EQ(endsOfB.itemCount(), 2);
    EXPECT_TRUE(endsOfB.itemAt(1) == ab.secondEnd());
    EXPECT_TRUE(endsOfB.itemAt(2) == ba.firstEnd());
}

TEST_F(StandinTest, AMissingSupplierClassIsRejectedAndCreatesNothing)
{
    RoseClass a = top.newClass("A");
    try {
        // FAIL returns from the test, so the checks below the catch block run only when the
        // expected error was raised.
        a.newRelation("zu", "Nirgends");
        FAIL() << "accepted";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.description(), "newRelation: there is no class named \"Nirgends\" in the model");
    }
    // The lookup must fail before anything is stored. A relation left with a single end would show
    // up here or in the outline.
    EXPECT_EQ(a.relationEndList().itemCount(), 0);
    EXPECT_EQ(standin::outline(*rose).find("relation"), std::string::npos);
}

// ---- components -------------------------------------------------------------------------------

TEST_F(StandinTest, ComponentsKeepLanguageAndTheirClassesInAssignmentOrder)
{
    RoseComponent wege = components.newComponent("Wege");
    wege.setComponentLanguage("INTERLIS");
    // The language is read back through `standin::`, from the dispatch object itself, so the check
    // does not depend on a handle method that reads it.
    EXPECT_EQ(standin::componentLanguage(wege.dispatch()), "INTERLIS");
    EXPECT_TRUE(wege.owningComponentPackage() == components);

    RoseClass b = top.newClass("B");
    RoseClass a = top.newClass("A");
    b.assignToComponent(wege);
    a.assignToComponent(wege);
    b.assignToComponent(wege);   // already assigned: ignored
    // B before A shows that the list is not sorted by name. The repeated assignment of B neither
    // adds an entry nor moves B to the end.
    EXPECT_EQ(namesOf(wege.componentClasses()), (Names{"B", "A"}));
}

TEST_F(StandinTest, AllComponentsWalksComponentPackagesDepthFirstOwnComponentsFirst)
{
    components.newComponent("T1");
    // newComponentSubPackage gives a raw object, and the owning handle takes over its reference
    // and releases it later. A borrowed handle here would leave that reference counted.
    RoseComponentPackage a(RoseHandle::owning(standin::newComponentSubPackage(components.dispatch(), "A")));
    RoseComponentPackage aa(RoseHandle::owning(standin::newComponentSubPackage(a.dispatch(), "AA")));
    RoseComponentPackage b(RoseHandle::owning(standin::newComponentSubPackage(components.dispatch(), "B")));
    // Components are made in an order that differs from the expected one: AA1 before A1, and T2
    // last. T2 still comes second in the result, because a package's own components are listed
    // before the walk enters its sub-packages.
    b.newComponent("B1");
    aa.newComponent("AA1");
    a.newComponent("A1");
    components.newComponent("T2");

    EXPECT_EQ(namesOf(model.allComponents()), (Names{"T1", "T2", "A1", "AA1", "B1"}));
    EXPECT_FALSE(aa.isTopComponentPackage());
    EXPECT_TRUE(aa.owningComponentPackage() == a);
    EXPECT_TRUE(a.owningComponentPackage() == components);
    EXPECT_TRUE(components.isTopComponentPackage());
}

// ---- diagrams -------------------------------------------------------------------------------------

TEST_F(StandinTest, ClassDiagramsShowEachElementOnceWithTheExtentsItsTextNeeds)
{
    RoseClassDiagram main = top.classDiagramList().itemAt(1);
    RosePackage demo = top.newSubPackage("Demo");
    RoseClass punkt = top.newClass("Punkt");
    punkt.newAttribute("Name", "TEXT", "");
    punkt.newAttribute("Lage", "COORD2", "");
    RoseClass art = top.newClass("Art");
    art.setStereotype("type");
    // "Art" names the second end, so the relation itself stays without a name. Its item is
    // expected at the smallest width for that reason.
    RoseRelation r = punkt.newRelation("Art", "Art");

    EXPECT_TRUE(main.showPackage(demo));
    EXPECT_TRUE(main.showClass(punkt));
    EXPECT_TRUE(main.showClass(art));
    EXPECT_TRUE(main.showRelation(r));
    // Showing an element again still answers true, so the result does not tell whether an item was
    // added. The count of four below does.
    EXPECT_TRUE(main.showClass(punkt));   // already there
    RoseList<RoseDiagramItem> items = main.diagramItems();
    ASSERT_EQ(items.itemCount(), 4);

    // The expected sizes follow width = 40 + 10 per character of the longest line, and height = 40
    // + 16 per line. "Lage : COORD2" has 13 characters, giving 170, and name plus two attributes
    // give 40 + 3 * 16 = 88. The unnamed relation has no characters but still counts one line: 40
    // by 56.
    const struct {
        RoseElement element;
        int16_t width;
        int16_t height;
    } expected[] = {
        {demo, 80, 56},     // "Demo": 4 characters, one line
        {punkt, 170, 88},   // longest line "Lage : COORD2", three lines
        {art, 120, 72},     // "<<type>>" and "Art"
        {r, 40, 56},        // no name
    };
    for (int16_t i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        RoseDiagramItem item = items.itemAt(i);
        // itemElement answers a raw pointer. Wrapping it as borrowed allows a comparison of
        // handles without touching the count.
        EXPECT_TRUE(RoseHandle::borrowed(standin::itemElement(item.dispatch())) == expected[i - 1].element);
        EXPECT_EQ(item.fittedExtentA(), expected[i - 1].width);
        EXPECT_EQ(item.fittedExtentB(), expected[i - 1].height);
    }

    RoseDiagramItem item = items.itemAt(2);
    // Extents are stored as given, without a range check: even -5 comes back unchanged.
    item.setExtentA(300);
    item.setExtentB(-5);
    EXPECT_EQ(standin::itemGeometry(item.dispatch()).width, 300);
    EXPECT_EQ(standin::itemGeometry(item.dispatch()).height, -5);
}

TEST_F(StandinTest, ArrangeDiagramLaysOutBoxesApartAlongTheirRelationsAndPutsRelationsBetweenTheirClasses)
{
    RoseClassDiagram main = top.classDiagramList().itemAt(1);
    const char* names[] = {"A", "B", "Langername", "D", "E"};
    std::vector<RoseClass> classes;
    // The shows happen in the order of `names`, so item i + 1 of the diagram, and g[i] below,
    // belongs to names[i]. The relation is shown last and becomes g[5].
    for (const char* name : names) {
        classes.push_back(top.newClass(name));
        main.showClass(classes.back());
    }
    main.showRelation(classes[0].newRelation("b", "B"));
    main.arrangeDiagram();
    // Positions are read after refresh and redraw, so these two calls must leave the arranged
    // layout as it is.
    main.refreshDiagram();
    main.redrawDiagram();

    RoseList<RoseDiagramItem> items = main.diagramItems();
    ASSERT_EQ(items.itemCount(), 6);
    std::vector<standin::ItemGeometry> g;
    for (int16_t i = 1; i <= 6; ++i)
        g.push_back(standin::itemGeometry(items.itemAt(i).dispatch()));
    // Runs over the five class boxes and leaves out the relation, which may lie anywhere between
    // its classes. Two boxes are apart when one ends at or before the start of the other in x or
    // in y; touching edges are allowed.
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_GE(g[i].x, 40);
        EXPECT_GE(g[i].y, 40);
        for (std::size_t j = i + 1; j < 5; ++j)
            EXPECT_TRUE(g[i].x + g[i].width <= g[j].x || g[j].x + g[j].width <= g[i].x ||
                        g[i].y + g[i].height <= g[j].y || g[j].y + g[j].height <= g[i].y)
                << names[i] << " overlaps " << names[j];
    }
    // the relation's client above its supplier, the relation between their centres
    EXPECT_GE(g[1].y, g[0].y + g[0].height);
    // For a relation, x and y are the midpoint itself, with its own size not subtracted, while for
    // a box they are the upper left corner. With A at x 40 and B at x 100, both 50 wide, the
    // centres are 65 and 125 and the relation's x is 95. Halves are cut to whole numbers in the
    // same steps here, so a different order of division could be off by one.
    EXPECT_EQ(g[5].x, (g[0].x + g[0].width / 2 + g[1].x + g[1].width / 2) / 2);
    EXPECT_EQ(g[5].y, (g[0].y + g[0].height / 2 + g[1].y + g[1].height / 2) / 2);

    // The flag starts as false and arranging the diagram does not set it.
    EXPECT_FALSE(standin::diagramFlag(main.dispatch()));
    main.setDiagramFlag(true);
    EXPECT_TRUE(standin::diagramFlag(main.dispatch()));
    main.setDiagramFlag(false);
    EXPECT_FALSE(standin::diagramFlag(main.dispatch()));
}

TEST_F(StandinTest, ItemsAnswerTheElementTheyShowAndWhereTheyAre)
{
    RoseClassDiagram main = top.classDiagramList().itemAt(1);
    RoseClass a = top.newClass("A");
    RoseClass b = top.newClass("B");
    RosePackage p = top.newSubPackage("P");
    RoseRelation r = a.newRelation("b", "B");
    main.showClass(a);
    // P is made after B but shown before it, so the list can be seen to follow the order of
    // showing and not that of creation.
    main.showPackage(p);
    main.showClass(b);
    main.showRelation(r);
    main.arrangeDiagram();
    RoseList<RoseDiagramItem> items = main.diagramItems();
    // The sizes are set after arrangeDiagram, so that arranging has no chance to change them.
    // Setting them on one item handle and reading them through another shows that they are kept in
    // the item, not in the handle.
    items.itemAt(2).setExtentA(300);
    items.itemAt(2).setExtentB(-5);

    const RoseElement shown[] = {a, p, b, r};
    ASSERT_EQ(items.itemCount(), 4);
    for (int16_t i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        const RoseDiagramItem item = items.itemAt(i);
        EXPECT_TRUE(item.itemElement() == shown[i - 1]);
        const standin::ItemGeometry g = standin::itemGeometry(item.dispatch());
        EXPECT_EQ(item.xPosition(), g.x);
        EXPECT_EQ(item.yPosition(), g.y);
        EXPECT_EQ(item.extentA(), g.width);
        EXPECT_EQ(item.extentB(), g.height);
    }
    // The loop above only shows that two ways of reading agree. These lines check that the values
    // are the ones that were set.
    EXPECT_EQ(items.itemAt(2).extentA(), 300);
    EXPECT_EQ(items.itemAt(2).extentB(), -5);
    // the first two items apart in the arranged diagram
    EXPECT_NE(std::pair(items.itemAt(1).xPosition(), items.itemAt(1).yPosition()),
              std::pair(items.itemAt(2).xPosition(), items.itemAt(2).yPosition()));
}

TEST_F(StandinTest, ElementsNameTheirKindAsRoseDoes)
{
    RosePackage p = top.newSubPackage("P");
    RoseClass a = p.newClass("A");
    RoseClass b = p.newClass("B");
    RoseRelation r = a.newRelation("b", "B");
    RoseComponent c = components.newComponent("K");
    // Packages, classes and relations appear twice, once with the constant from roseid and once
    // with the plain text, which pins the constants to "Category", "Class" and "Association". The
    // top package has the same kind as a nested one.
    const struct {
        RoseElement element;
        const char* kind;
    } cases[] = {
        {model, "Model"},
        {top, roseid::elementClass::package},
        {p, "Category"},
        {a, roseid::elementClass::rclass},
        {a, "Class"},
        {a.newAttribute("x", "TEXT*4", ""), "Attribute"},
        {r, roseid::elementClass::relation},
        {r, "Association"},
        {r.firstEnd(), "Role"},
        {components, "Subsystem"},
        {c, "Module"},
        {top.classDiagramList().itemAt(1), "ClassDiagram"},
        {components.componentDiagramList().itemAt(1), "ModuleDiagram"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(k.element.identifyClass(), k.kind) << k.element.elementName();
    // The application is not an element, so it rejects the call that the elements above answer.
    EXPECT_EQ(rejection(rose->application(), roseid::element::identifyClass, CallKind::Method),
              "An application has no member with dispatch id 120");
}

TEST_F(StandinTest, SubPackagesAreThePackagesDirectlyInsideInModelOrder)
{
    RosePackage b = top.newSubPackage("B");
    top.newSubPackage("A");
    b.newSubPackage("Inner");
    top.newSubPackage("B");
    // Inner is missing because it lies one level deeper, and both packages named B are listed, in
    // order of creation. A lookup by name through this list has to expect duplicates.
    EXPECT_EQ(namesOf(top.subPackages()), (Names{"B", "A", "B"}));
    EXPECT_TRUE(top.subPackages().itemAt(1) == b);
    EXPECT_EQ(namesOf(b.subPackages()), Names{"Inner"});
    EXPECT_EQ(b.subPackages().itemAt(1).subPackages().itemCount(), 0);
}

TEST_F(StandinTest, ShowComponentReturnsTheItemOfTheComponent)
{
    RoseComponentDiagram main = components.componentDiagramList().itemAt(1);
    RoseComponent wege = components.newComponent("Wege");
    // Unlike showClass, which answers a truth value, showComponent answers the item. A second call
    // for the same component gives the existing item back, so the diagram still holds one.
    RoseDiagramItem item = main.showComponent(wege);
    EXPECT_TRUE(RoseHandle::borrowed(standin::itemElement(item.dispatch())) == wege);
    EXPECT_TRUE(main.showComponent(wege) == item);
    EXPECT_EQ(main.diagramItems().itemCount(), 1);
    EXPECT_EQ(item.fittedExtentA(), 80);
    EXPECT_EQ(item.fittedExtentB(), 56);
}

// ---- application --------------------------------------------------------------------------------------

TEST_F(StandinTest, LogMessageKeepsOneLinePerCallAndHandsEachToTheSink)
{
    std::vector<std::string> seen;
    // Logged before a sink exists: the line is kept in the log, but it is not handed over later
    // when the sink is set.
    app.logMessage("erste");
    // The sink notes the size of the log at the time it is called. The first line it sees carries
    // "(2)", so the line is already in the log, after "erste", when the sink runs.
    rose->setLogSink([&](const std::string& line) {
        seen.push_back(line + " (" + std::to_string(rose->log().size()) + ")");
    });
    app.logMessage("INTERLIS: erstelle *a.ili*");
    app.logMessage("");
    // A byte outside ASCII has to come through unchanged, both in the log and at the sink.
    app.logMessage("mit \xE4");
    EXPECT_EQ(rose->log(), (std::vector<std::string>{"erste", "INTERLIS: erstelle *a.ili*", "", "mit \xE4"}));
    EXPECT_EQ(seen, (std::vector<std::string>{"INTERLIS: erstelle *a.ili* (2)", " (3)", "mit \xE4 (4)"}));
    // An empty function removes the sink while logging goes on. It also matters for lifetime: the
    // sink refers to the local `seen`, and the fixture's Rose outlives that vector.
    rose->setLogSink({});
    app.logMessage("ohne");
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(rose->log().size(), 5u);
}

TEST_F(StandinTest, HandlesOfOneObjectCompareEqual)
{
    EXPECT_TRUE(model.topPackage() == top);
    EXPECT_TRUE(app.activeModel() == model);
    // A package just made directly below is a different object, which guards against a comparison
    // that answers true for two packages in general.
    EXPECT_FALSE(model.topPackage() == RosePackage(top.newSubPackage("x")));
    EXPECT_EQ(top.dispatch()->identity(), model.topPackage().dispatch()->identity());
    EXPECT_NE(top.dispatch()->identity(), model.dispatch()->identity());
}

// ---- rejected calls -------------------------------------------------------------------------------------

TEST_F(StandinTest, RejectedCallsNameTheMemberAndTheProblem)
{
    RoseClass c = top.newClass("C");
    RoseRelation r = c.newRelation("self", "C");
    RoseComponent component = components.newComponent("K");
    RoseClassDiagram diagram = top.classDiagramList().itemAt(1);
    diagram.showClass(c);
    // This list needs a named handle, because the table stores its raw pointer and a list
    // disappears with its last reference. Model elements differ: r.firstEnd().dispatch() below
    // outlives its temporary handle, since the model keeps the end.
    RoseList<RoseDiagramItem> items = diagram.diagramItems();
    RoseDiagramItem item = items.itemAt(1);
    // A second Rose with a class of the right kind but from another model. It is declared before
    // `foreign`, so it is destroyed after that handle.
    auto other = standin::Rose::create();
    RoseClass foreign = RoseApplication(RoseHandle::borrowed(other->application())).activeModel().topPackage().newClass("F");

    const Variant text = Variant::ofText("x");
    const Variant one = Variant::ofShort(1);
    // One row per rejected call, with the full message expected. Some calls are wrong in more than
    // one way: newClass as a property get without arguments has the wrong kind and the wrong
    // count, and the kind is what gets reported. Changing the order of the checks in invoke would
    // change such messages.
    const struct {
        DispatchObject* object;
        int32_t id;
        CallKind kind;
        std::vector<Variant> args;
        const char* message;
    } cases[] = {
        // unknown for that kind
        {c.dispatch(), 999, CallKind::Method, {}, "A class has no member with dispatch id 999"},
        {top.dispatch(), roseid::model::topPackage, CallKind::Get, {}, "A package has no member with dispatch id 417"},
        {rose->application(), roseid::element::elementName, CallKind::Get, {},
         "An application has no member with dispatch id 100"},
        {item.dispatch(), roseid::element::stereotype, CallKind::Get, {},
         "A diagram item has no member with dispatch id 212"},
        {items.dispatch(), roseid::element::elementName, CallKind::Get, {}, "A list has no member with dispatch id 100"},
        {r.firstEnd().dispatch(), roseid::rclass::newRelation, CallKind::Method, {text, text},
         "A relation end has no member with dispatch id 429"},
        // wrong kind of call
        {c.dispatch(), roseid::element::elementName, CallKind::Method, {},
         "elementName (dispatch id 100) of a class is a property get, not a method"},
        {c.dispatch(), roseid::element::stereotype, CallKind::Method, {text},
         "stereotype (dispatch id 212) of a class is a property get or a property put, not a method"},
        {top.dispatch(), roseid::package::newClass, CallKind::Get, {},
         "newClass (dispatch id 421) of a package is a method, not a property get"},
        {component.dispatch(), roseid::component::setComponentLanguage, CallKind::Method, {text},
         "setComponentLanguage (dispatch id 12566) of a component is a property put, not a method"},
        {model.dispatch(), roseid::model::modelFilePath, CallKind::Get, {},
         "modelFilePath (dispatch id 12441) of a model is a method, not a property get"},
        {item.dispatch(), roseid::diagramItem::fittedExtentA, CallKind::Get, {},
         "fittedExtentA (dispatch id 216) of a diagram item is a method, not a property get"},
        // number and kind of arguments
        {top.dispatch(), roseid::package::newClass, CallKind::Method, {}, "newClass takes 1 argument (text), got 0"},
        {c.dispatch(), roseid::rclass::newAttribute, CallKind::Method, {text, text},
         "newAttribute takes 3 arguments (text, text, text), got 2"},
        {c.dispatch(), roseid::element::elementName, CallKind::Get, {text}, "elementName takes 0 arguments, got 1"},
        {top.dispatch(), roseid::package::newClass, CallKind::Method, {one}, "newClass: argument 1 must be text, not short"},
        {c.dispatch(), roseid::element::toolProperty, CallKind::Method, {text, Variant::ofFlag(true)},
         "toolProperty: argument 2 must be text, not flag"},
        {items.dispatch(), roseid::list::itemAt, CallKind::Method, {Variant::ofLong(1)},
         "itemAt: argument 1 must be short, not long"},
        {r.firstEnd().dispatch(), roseid::relationEnd::navigable, CallKind::Put, {text},
         "setEndNavigable: argument 1 must be flag, not text"},
        {item.dispatch(), roseid::diagramItem::setExtentA, CallKind::Put, {Variant::ofLong(10)},
         "setExtentA: argument 1 must be short, not long"},
        {c.dispatch(), roseid::rclass::assignToComponent, CallKind::Method, {text},
         "assignToComponent: argument 1 must be object, not text"},
        // index out of range
        {items.dispatch(), roseid::list::itemAt, CallKind::Method, {Variant::ofShort(0)},
         "itemAt: index 0 is out of range (the list holds 1 item, counted from 1)"},
        {items.dispatch(), roseid::list::itemAt, CallKind::Method, {Variant::ofShort(2)},
         "itemAt: index 2 is out of range (the list holds 1 item, counted from 1)"},
        // object arguments
        {c.dispatch(), roseid::rclass::assignToComponent, CallKind::Method, {Variant::ofObject(DispatchRef::share(top.dispatch()))},
         "assignToComponent: argument 1 must be a component, not a package"},
        {diagram.dispatch(), roseid::classDiagram::showClass, CallKind::Method,
         {Variant::ofObject(DispatchRef::share(component.dispatch()))}, "showClass: argument 1 must be a class, not a component"},
        {diagram.dispatch(), roseid::classDiagram::showClass, CallKind::Method,
         {Variant::ofObject(DispatchRef::share(foreign.dispatch()))}, "showClass: argument 1 is not an object of this model"},
        {diagram.dispatch(), roseid::classDiagram::showPackage, CallKind::Method, {Variant::ofObject(DispatchRef())},
         "showPackage: argument 1 is an empty object, not a package"},
        {diagram.dispatch(), roseid::classDiagram::showRelation, CallKind::Method,
         {Variant::ofObject(DispatchRef::share(r.firstEnd().dispatch()))},
         "showRelation: argument 1 must be a relation, not a relation end"},
    };
    // The expected message doubles as the trace, so a failing row can be found in the table by its
    // text.
    for (const auto& t : cases) {
        SCOPED_TRACE(t.message);
        EXPECT_EQ(rejection(t.object, t.id, t.kind, t.args), t.message);
    }
    // the rejected calls changed nothing
    EXPECT_EQ(diagram.diagramItems().itemCount(), 1);
    // Each value looked at here is one that a row above would have changed, had it taken effect
    // before the error was raised.
    EXPECT_EQ(component.componentClasses().itemCount(), 0);
    EXPECT_EQ(c.attributeList().itemCount(), 0);
    EXPECT_EQ(c.stereotype(), "");
}

TEST_F(StandinTest, AnEmptyListRejectsEveryIndex)
{
    // The temporary handle of the component is gone after this line, yet the list can still be
    // asked for its count.
    RoseList<RoseClass> none = components.newComponent("K").componentClasses();
    EXPECT_EQ(none.itemCount(), 0);
    // Index 1 is the lowest index a filled list accepts, so with no items even that one is out of
    // range. The message uses the plural for 0.
    EXPECT_EQ(rejection(none.dispatch(), roseid::list::itemAt, CallKind::Method, {Variant::ofShort(1)}),
              "itemAt: index 1 is out of range (the list holds 0 items, counted from 1)");
}

// ---- references -------------------------------------------------------------------------------------------

TEST_F(StandinTest, OwningHandlesReleaseWhatTheyTookAndBorrowedOnesNeverCount)
{
    DispatchObject* application = rose->application();
    // The raw pointers live outside the block so that the counts can be read after the handles
    // inside it are gone.
    DispatchObject* package = nullptr;
    DispatchObject* cls = nullptr;
    DispatchObject* diagram = nullptr;
    // Kept for comparison at the end: the temporary model handles made inside the block must bring
    // the count back to this value.
    const long modelReferences = standin::referenceCount(model.dispatch());
    EXPECT_EQ(modelReferences, 1);   // the fixture's handle

    {
        RoseApplication borrowed(RoseHandle::borrowed(application));
        // A copy of a borrowed handle is borrowed too, so using and destroying both leaves the
        // count at 0.
        RoseApplication copy = borrowed;
        copy.logMessage("x");
        EXPECT_EQ(standin::referenceCount(application), 0);

        RosePackage demo = top.newSubPackage("Demo");
        package = demo.dispatch();
        EXPECT_EQ(standin::referenceCount(package), 1);
        {
            // Copying an owning handle takes a reference of its own, from 1 to 2, and the end of
            // the inner block gives it back.
            RosePackage second = demo;
            EXPECT_EQ(standin::referenceCount(package), 2);
            // The chain makes three temporary handles and keeps only the last result. The top
            // package then has two references, the fixture's and `third`; a count of 3 would mean
            // that a temporary was not released.
            RosePackage third = RosePackage(demo.owningPackage()).newSubPackage("x").owningPackage();
            EXPECT_EQ(standin::referenceCount(top.dispatch()), 2);
        }
        EXPECT_EQ(standin::referenceCount(package), 1);

        RoseClass c = demo.newClass("C");
        cls = c.dispatch();
        RoseList<RoseClassDiagram> diagrams = top.classDiagramList();
        // One live list is the handle `diagrams`. The lists made as temporaries further down must
        // vanish at the end of their statement, so the number is 1 again afterwards.
        EXPECT_EQ(rose->liveLists(), 1u);
        RoseClassDiagram main = diagrams.itemAt(1);
        diagram = main.dispatch();
        EXPECT_EQ(standin::referenceCount(diagram), 1);   // the list itself holds none
        EXPECT_TRUE(main.showClass(c));
        EXPECT_EQ(standin::referenceCount(cls), 1);       // the argument was released again
        main.diagramItems().itemAt(1).fittedExtentA();
        EXPECT_EQ(rose->liveLists(), 1u);
        // A long chain of temporaries that passes through the class itself. When the statement
        // ends, `c` must again hold the single reference.
        c.newRelation("r", "C").firstEnd().endClass().attributeList().itemCount();
        EXPECT_EQ(standin::referenceCount(cls), 1);
        EXPECT_EQ(app.activeModel().allComponents().itemCount(), 0);
    }
    EXPECT_EQ(rose->liveLists(), 0u);
    // Reading a count of 0 works because elements belong to the Rose and are not freed with their
    // last reference. Lists are the exception, as the live count above shows.
    for (DispatchObject* o : {application, package, cls, diagram}) {
        SCOPED_TRACE(o);
        EXPECT_EQ(standin::referenceCount(o), 0);
    }
    EXPECT_EQ(standin::referenceCount(model.dispatch()), modelReferences);
    EXPECT_EQ(standin::referenceCount(top.dispatch()), 1);
}

TEST_F(StandinTest, ALargeNestingIsBuiltAndFreedWithoutRecursion)
{
    // Each assignment in the loop drops the handle to the package before, so just the innermost
    // one is held. The 5000 levels stay alive because the model owns them.
    RosePackage p = top;
    for (int i = 0; i < 5000; ++i)
        p = p.newSubPackage("P" + std::to_string(i));
    p.newClass("Tief");
    RoseClass client = top.newClass("Oben");
    // The client sits in the top package and the supplier 5000 levels below, so the search has to
    // walk the whole depth. A walk that called itself per level would use as many stack frames.
    // The same depth is met again when the fixture frees the Rose.
    RoseRelation r = client.newRelation("tief", "Tief");
    EXPECT_EQ(r.secondEnd().endClass().owningPackage().elementName(), "P4999");
    // Three elements come before P0 in the outline: the class Oben, its relation and the diagram
    // Main. P0 is therefore #5, P4999 is #5 + 4999 = #5004, and the class inside it #5005.
    EXPECT_NE(standin::outline(*rose).find("\n#5005 class \"Tief\" in #5004 stereotype \"\"\n"), std::string::npos);
}

// The functions in `standin::` that look into objects raise std::invalid_argument for a wrong
// kind, not the AutomationError of a rejected invoke, so `rejection` would not catch it.
TEST(StandinLookInto, RefusesObjectsOfTheWrongKind)
{
    auto rose = standin::Rose::create();
    RoseApplication app(RoseHandle::borrowed(rose->application()));
    RosePackage top = app.activeModel().topPackage();
    EXPECT_THROW(standin::componentLanguage(top.dispatch()), std::invalid_argument);
    EXPECT_THROW(standin::itemGeometry(top.dispatch()), std::invalid_argument);
    EXPECT_THROW(standin::quidOf(rose->application()), std::invalid_argument);
    // The top package here is a package of classes, and component sub-packages can be made only
    // inside a component package.
    EXPECT_THROW(standin::newComponentSubPackage(top.dispatch(), "x"), std::invalid_argument);
    EXPECT_EQ(standin::quidOf(top.dispatch()).size(), 12u);
}

}  // namespace
