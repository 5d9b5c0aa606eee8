// The stand-in's JSON model file: loading, saving, the round trip, and every
// way a file or a save can fail.
#include "rose/roseHandles.h"
#include "rose/modelfile/modelFile.h"
#include "rose/standin/standin.h"

#include "testSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Joins the fixture directory, a string literal macro, with a file name. The macro is wrapped in
// std::string first, since two char pointers cannot be added. Tests only read from there; what
// they write goes through ModelFileTest::path.
std::string dataFile(const std::string& name)
{
    return std::string(VANTREL_TEST_DATA) + "/" + name;
}

// Reads in binary mode so that comparisons see the exact bytes, with no line-end conversion. A
// file that cannot be opened gives an empty string, not a failure, so an expectation built on this
// result should also hold something that an empty text would break.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces whatever the file held before, since an ofstream opened like this truncates. The stream
// is flushed and closed by its destructor, so the text is on disk once the function has returned
// and can be loaded at once.
void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The message of the ModelFileError that loading raises, or "loaded".
std::string loadError(const std::string& path)
{
    try {
        // The loaded model is dropped at once, as only the outcome counts here. An exception of
        // another type is not caught, so it ends the test as a failure instead of passing for a
        // refusal.
        standin::loadModel(path);
    } catch (const standin::ModelFileError& e) {
        return e.what();
    }
    return "loaded";
}

// Names are sorted because directory_iterator gives its entries in no fixed order, and callers
// compare the result with a fixed list. Subdirectories appear by name and are not entered. The
// save tests use this to show that no temporary file has stayed behind.
std::vector<std::string> directoryEntries(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

RoseModel modelOf(const standin::Rose& rose)
{
    return RoseApplication(RoseHandle::borrowed(rose.application())).activeModel();
}

// googletest builds a new fixture object for each test, so files written through path() belong to
// one test. Several tests compare the whole directory listing with a short list of names, so
// nothing else may be put into this directory here.
class ModelFileTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return temp.path(name); }

    TempDir temp{"modelfile"};
    // Must stay below temp: members are initialised in the order of their declaration, and this
    // one reads temp.root().
    fs::path dir{temp.root()};
};

// The example of docs/model-file.md, as the stand-in sees it.
const char* const exampleOutline =
    "model \"\" stereotype \"\"\n"
    "  property \"INTERLIS\" \"Directory\" = \"/home/anna/ili\"\n"
    "#1 package \"Logical View\" in - stereotype \"\"\n"
    "#2 class diagram \"Main\" in #1 stereotype \"\" shows #3\n"
    "#3 package \"Wanderwege\" in #1 stereotype \"ILITRANSFER\"\n"
    "  property \"INTERLIS\" \"CodeBlank\" = \"95\"\n"
    "  property \"INTERLIS\" \"CodeContinue\" = \"92\"\n"
    "  property \"INTERLIS\" \"CodeFont\" = \"\"\n"
    "  property \"INTERLIS\" \"CodeTID\" = \"I32\"\n"
    "  property \"INTERLIS\" \"CodeUndefined\" = \"64\"\n"
    "  property \"INTERLIS\" \"FmtFree\" = \"True\"\n"
    "  property \"INTERLIS\" \"FmtLinesize\" = \"\"\n"
    "  property \"INTERLIS\" \"FmtTIDsize\" = \"\"\n"
    "#4 class diagram \"Main\" in #3 stereotype \"\" shows #5\n"
    "#5 package \"Wanderwegnetz\" in #3 stereotype \"ILIMODEL\"\n"
    "#6 class diagram \"Main\" in #5 stereotype \"\" shows #7\n"
    "#7 package \"Netz\" in #5 stereotype \"ILITOPIC\"\n"
    "#8 class diagram \"Main\" in #7 stereotype \"\" shows #9 #10\n"
    "#9 class \"Wegweiser\" in #7 stereotype \"\"\n"
    "  property \"INTERLIS\" \"Optional\" = \"False\"\n"
    "  property \"INTERLIS\" \"TopicPos\" = \"0\"\n"
    "  attribute \"Nummer\" type \"TEXT\" initial \"\" stereotype \"\"\n"
    "  property \"INTERLIS\" \"Ident\" = \"0\"\n"
    "  property \"INTERLIS\" \"Konsistenzbedingung\" = \"\"\n"
    "  property \"INTERLIS\" \"Optional\" = \"False\"\n"
    "  property \"INTERLIS\" \"TablePos\" = \"0\"\n"
    "  property \"INTERLIS\" \"Wertebereich\" = \"TEXT*12\"\n"
    "  attribute \"Gesetzt\" type \"DATE\" initial \"\" stereotype \"\"\n"
    "  property \"INTERLIS\" \"Ident\" = \"\"\n"
    "  property \"INTERLIS\" \"Konsistenzbedingung\" = \"Datum der letzten Montage\"\n"
    "  property \"INTERLIS\" \"Optional\" = \"True\"\n"
    "  property \"INTERLIS\" \"TablePos\" = \"1\"\n"
    "  property \"INTERLIS\" \"Wertebereich\" = \"DATE\"\n"
    "#10 class \"Wegabschnitt\" in #7 stereotype \"\"\n"
    "  property \"INTERLIS\" \"Optional\" = \"False\"\n"
    "  property \"INTERLIS\" \"TopicPos\" = \"1\"\n"
    "  attribute \"L\xC3\xA4nge\" type \"DIM1\" initial \"\" stereotype \"\"\n"
    "  property \"INTERLIS\" \"Ident\" = \"\"\n"
    "  property \"INTERLIS\" \"Konsistenzbedingung\" = \"\"\n"
    "  property \"INTERLIS\" \"Optional\" = \"False\"\n"
    "  property \"INTERLIS\" \"TablePos\" = \"1\"\n"
    "  property \"INTERLIS\" \"Wertebereich\" = \"DIM1 0.0 99999.9\"\n"
    "#11 relation \"\" in #7 stereotype \"\"\n"
    "  end 1 \"\" at #10 navigable false multiplicity \"1\" stereotype \"\"\n"
    "  property \"INTERLIS\" \"Ident\" = \"\"\n"
    "  property \"INTERLIS\" \"Konsistenzbedingung\" = \"\"\n"
    "  property \"INTERLIS\" \"TablePos\" = \"0\"\n"
    "  end 2 \"Von\" at #9 navigable true multiplicity \"1\" stereotype \"\"\n"
    "#12 component package \"Component View\" in - stereotype \"\"\n"
    "#13 component diagram \"Main\" in #12 stereotype \"\" shows #14\n"
    "#14 component \"Wanderwege\" in #12 stereotype \"Generic Package\" language \"INTERLIS\" classes #9 #10\n";

// ---- loading and the round trip ------------------------------------------------------

TEST_F(ModelFileTest, TheExampleLoadsAsWritten)
{
    auto rose = standin::loadModel(dataFile("modelFile-example.json"));
    // The outline is UTF-8 text, while the handles answer in Windows-1252. The same attribute name
    // is therefore L, C3 A4, nge in the outline and L, E4, nge when it is read through
    // RoseAttribute further down.
    EXPECT_EQ(standin::outline(*rose), exampleOutline);

    RoseModel model = modelOf(*rose);
    // The fixture path is normalised on its text alone, so that a ".." or a doubled separator in
    // the data directory does not make the expected path differ from the one the model answers.
    EXPECT_EQ(model.modelFilePath(), fs::path(dataFile("modelFile-example.json")).lexically_normal().string());
    EXPECT_EQ(model.toolProperty("INTERLIS", "Directory"), "/home/anna/ili");
    // Lists count from 1. The only component is #14 of the outline, and its line ends in "classes
    // #9 #10", so item 1 is Wegweiser and item 2 is Wegabschnitt.
    RoseComponent wege = model.allComponents().itemAt(1);
    RoseClass wegweiser = wege.componentClasses().itemAt(1);
    RoseClass wegabschnitt = wege.componentClasses().itemAt(2);
    EXPECT_EQ(standin::quidOf(wegweiser.dispatch()), "3E5A0000A010");
    EXPECT_EQ(RoseAttribute(wegabschnitt.attributeList().itemAt(1)).elementName(), "L\xE4nge");

    // relation ends: the referencing end at Wegabschnitt, "Von" at Wegweiser
    RoseRelationEnd referencing = wegabschnitt.relationEndList().itemAt(1);
    RoseRelationEnd target = wegweiser.relationEndList().itemAt(1);
    // Compares the handles themselves, not names: the end reached from the class has to be the
    // very end that the relation answers as its first or second. End 1 of #11 lies at Wegabschnitt
    // and has no name, so a name could not identify it.
    EXPECT_TRUE(referencing.endRelation().firstEnd() == referencing);
    EXPECT_TRUE(referencing.endRelation().secondEnd() == target);
    EXPECT_EQ(target.elementName(), "Von");
    EXPECT_EQ(referencing.toolProperty("INTERLIS", "TablePos"), "0");

    RoseClassDiagram netzMain = RosePackage(wegweiser.owningPackage()).classDiagramList().itemAt(1);
    RoseList<RoseDiagramItem> items = netzMain.diagramItems();
    // The four numbers are compared as one vector, in the order x, y, width, height, so a failure
    // prints the whole box. The items follow the outline line of diagram #8, which shows #9 and
    // then #10.
    const standin::ItemGeometry given = standin::itemGeometry(items.itemAt(1).dispatch());
    EXPECT_EQ((std::vector<int>{given.x, given.y, given.width, given.height}), (std::vector<int>{40, 40, 170, 88}));
    const standin::ItemGeometry fitted = standin::itemGeometry(items.itemAt(2).dispatch());
    EXPECT_EQ((std::vector<int>{fitted.x, fitted.y, fitted.width, fitted.height}), (std::vector<int>{240, 40, 160, 72}));
}

TEST_F(ModelFileTest, TheExampleOfTheDocumentationIsTheFixture)
{
    const std::string doc = readFile(std::string(VANTREL_TEST_DATA) + "/../../docs/model-file.md");
    const std::string open = "```json\n";
    const auto start = doc.find(open);
    ASSERT_NE(start, std::string::npos);
    // The search for the closing fence starts behind the opening marker, as the marker itself
    // begins with the same three backticks. Both positions are asserted before use, because
    // arithmetic with npos would cut out a wrong piece of text.
    const auto end = doc.find("```", start + open.size());
    ASSERT_NE(end, std::string::npos);
    // The text between the fences starts 8 characters after start, the length of the marker with
    // its line end, and runs up to the closing fence. The first json block of the document is the
    // one taken, so an earlier block of that kind would be compared with the fixture instead.
    writeFile(path("doc.json"), doc.substr(start + open.size(), end - start - open.size()));

    std::string difference;
    // Both models are temporaries that live until the check is done. The text in difference is a
    // string of its own, so it can still be printed when the check has failed.
    EXPECT_TRUE(standin::sameModel(*standin::loadModel(path("doc.json")),
                                   *standin::loadModel(dataFile("modelFile-example.json")), &difference))
        << difference;
}

TEST_F(ModelFileTest, SaveAndLoadGiveTheSameModelAndTheSameFileAgain)
{
    auto original = standin::loadModel(dataFile("modelFile-example.json"));
    standin::saveModel(*original, path("a.json"));
    // Saving to a new path also moves the model there: path() answers the new file from now on, no
    // longer the fixture.
    EXPECT_EQ(original->path(), path("a.json"));
    auto reloaded = standin::loadModel(path("a.json"));
    std::string difference;
    EXPECT_TRUE(standin::sameModel(*original, *reloaded, &difference)) << difference;
    EXPECT_EQ(standin::outline(*reloaded), exampleOutline);

    standin::saveModel(*reloaded, path("b.json"));
    // The second save is compared with the first and not with the fixture, since a hand-written
    // file may be laid out differently from a saved one. Equal bytes show that loading a saved
    // file loses nothing that saving would write.
    EXPECT_EQ(readFile(path("a.json")), readFile(path("b.json")));
    EXPECT_EQ(directoryEntries(dir), (std::vector<std::string>{"a.json", "b.json"}));

    // quids and geometry survive too, though sameModel does not look at them
    RoseClass wegweiser = modelOf(*reloaded).allComponents().itemAt(1).componentClasses().itemAt(1);
    EXPECT_EQ(standin::quidOf(wegweiser.dispatch()), "3E5A0000A010");
}

TEST_F(ModelFileTest, AModelBuiltThroughTheHandlesRoundTrips)
{
    auto rose = standin::Rose::create(path("neu.json"));
    RoseModel model = modelOf(*rose);
    // The path is known before any file exists, as create only takes the name. The call of
    // saveModel without a path further down writes to this file.
    EXPECT_EQ(model.modelFilePath(), path("neu.json"));
    RosePackage demo = model.topPackage().newSubPackage("Demo");
    RoseClass a = demo.newClass("A");
    RoseClass b = demo.newClass("B");
    a.newAttribute("x", "TEXT", "leer");
    // The role name comes first and the name of the target class second. The new relation starts
    // at B, where its first end lies, and its second end carries the name "zuA".
    RoseRelation r = b.newRelation("zuA", "A");
    r.secondEnd().setEndNavigable(true);
    r.secondEnd().setEndMultiplicity("0..1");
    r.firstEnd().setStereotype("rolle");
    r.setToolProperty("INTERLIS", "x", "y");
    RoseRelation self = a.newRelation("selbst", "A");
    RoseComponent k = model.topComponentPackage().newComponent("K");
    k.setComponentLanguage("INTERLIS");
    // B is assigned before A, so the component lists B as item 1 and A as item 2, although A was
    // created first. The check after reloading reads item 2 and so depends on this order being
    // saved.
    b.assignToComponent(k);
    a.assignToComponent(k);
    RoseComponentPackage sub(RoseHandle::owning(standin::newComponentSubPackage(model.topComponentPackage().dispatch(), "Sub")));
    sub.newComponent("L");
    RoseClassDiagram main = model.topPackage().classDiagramList().itemAt(1);
    main.showPackage(demo);
    main.showRelation(self);
    demo.newClassDiagram("Main").showClass(a);
    model.topComponentPackage().componentDiagramList().itemAt(1).showComponent(k);
    model.setStereotype("modell");

    standin::saveModel(*rose);
    auto reloaded = standin::loadModel(path("neu.json"));
    std::string difference;
    EXPECT_TRUE(standin::sameModel(*rose, *reloaded, &difference)) << difference;
    EXPECT_EQ(standin::initialValue(RoseClass(modelOf(*reloaded).allComponents().itemAt(1).componentClasses().itemAt(2))
                                        .attributeList()
                                        .itemAt(1)
                                        .dispatch()),
              "leer");

    // and a change shows as a difference
    b.newAttribute("neu", "DATE", "");
    EXPECT_FALSE(standin::sameModel(*rose, *reloaded, &difference));
    EXPECT_EQ(difference, "line 9:   attribute \"neu\" type \"DATE\" initial \"\" stereotype \"\" | "
                          "#7 relation \"\" in #3 stereotype \"\"");
}

TEST_F(ModelFileTest, ListsMayBeLeftOut)
{
    // Holds nothing but the format, the version and the two views with their names. Everything
    // else that a view or the model can carry is absent here and has to load as empty.
    writeFile(path("m.json"), R"({"format": "vantrel-model", "version": 1,
        "logicalView": {"name": "Logical View"}, "componentView": {"name": "Component View"}})");
    auto rose = standin::loadModel(path("m.json"));
    EXPECT_EQ(standin::outline(*rose),
              "model \"\" stereotype \"\"\n"
              "#1 package \"Logical View\" in - stereotype \"\"\n"
              "#2 component package \"Component View\" in - stereotype \"\"\n");
    RoseModel model = modelOf(*rose);
    // Loading adds no diagram that the file does not list. A model from Rose::create differs in
    // this: its top package has a class diagram from the start, which the test of the built model
    // uses as item 1.
    EXPECT_EQ(model.topPackage().classDiagramList().itemCount(), 0);
    EXPECT_EQ(model.allComponents().itemCount(), 0);
}

// ---- unknown keys and texts -----------------------------------------------------------------

TEST_F(ModelFileTest, UnknownKeysAreKeptWhereTheyWere)
{
    writeFile(path("m.json"), R"({"format": "vantrel-model", "version": 1, "x-root": {"a": [1, 2.5, null]},
      "logicalView": {"name": "Logical View", "x-top": true,
        "packages": [{"name": "Demo", "x-package": "Gr\u00fc\u00dfe \u20ac",
          "classes": [{"name": "A", "x-class": [], "attributes": [{"name": "a", "type": "TEXT", "x-attribute": {}}]}],
          "relations": [{"x-relation": 1, "ends": [
            {"class": "Demo::A", "navigable": false, "multiplicity": "1", "x-end": "first"},
            {"class": "Demo::A", "navigable": true, "multiplicity": "1"}]}],
          "classDiagrams": [{"name": "Main", "x-diagram": -3, "items": [{"element": "Demo::A", "x-item": "i"}]}]}]},
      "componentView": {"name": "Component View", "x-components": {"deep": {"deeper": [[{}]]}},
        "components": [{"name": "K", "x-component": false}]}})");
    standin::saveModel(*standin::loadModel(path("m.json")), path("saved.json"));

    const nlohmann::json saved = nlohmann::json::parse(readFile(path("saved.json")));
    const nlohmann::json& demo = saved["logicalView"]["packages"][0];
    // The object members are references into saved, which must outlive the table. The expected
    // values are in the compact form of dump(), so the layout of the file does not matter. One
    // literal is split before the "e" because a hexadecimal escape takes in every hexadecimal
    // digit that follows it.
    const struct {
        const char* where;
        const nlohmann::json& object;
        const char* key;
        const char* value;
    } cases[] = {
        {"root", saved, "x-root", R"({"a":[1,2.5,null]})"},
        {"top package", saved["logicalView"], "x-top", "true"},
        {"package", demo, "x-package", "\"Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC\""},
        {"class", demo["classes"][0], "x-class", "[]"},
        {"attribute", demo["classes"][0]["attributes"][0], "x-attribute", "{}"},
        {"relation", demo["relations"][0], "x-relation", "1"},
        {"end", demo["relations"][0]["ends"][0], "x-end", "\"first\""},
        {"diagram", demo["classDiagrams"][0], "x-diagram", "-3"},
        {"item", demo["classDiagrams"][0]["items"][0], "x-item", "\"i\""},
        {"component package", saved["componentView"], "x-components", R"({"deep":{"deeper":[[{}]]}})"},
        {"component", saved["componentView"]["components"][0], "x-component", "false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        // This has to stop the test when a key is absent: operator[] on a const JSON object
        // requires that the key exists.
        ASSERT_TRUE(c.object.contains(c.key));
        EXPECT_EQ(c.object[c.key].dump(), c.value);
    }
    // The second end was given without the key, so finding it there would mean that unknown keys
    // had been mixed up between the objects of a list.
    EXPECT_FALSE(demo["relations"][0]["ends"][1].contains("x-end"));
}

TEST_F(ModelFileTest, EveryByteOfATextSurvives)
{
    std::string all;
    // The counter is an int because a char could not reach 256 to end the loop. The text includes
    // the zero byte, quotes, backslashes and control characters, and also 0x81, 0x8D, 0x8F, 0x90
    // and 0x9D, to which Windows-1252 assigns no character.
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    {
        auto rose = standin::Rose::create();
        RoseModel model = modelOf(*rose);
        RoseClass c = model.topPackage().newClass(all);
        c.setStereotype(all);
        c.setToolProperty(all, all, all);
        c.newAttribute(all, all, all);
        // The target class is found by name, and the class itself has this name, so the relation
        // joins the class to itself. That is why both ends are read back from the same
        // relationEndList below. The role name goes to the second end.
        RoseRelation r = c.newRelation(all, all);
        r.firstEnd().setEndMultiplicity(all);
        RoseComponent k = model.topComponentPackage().newComponent(all);
        k.setComponentLanguage(all);
        c.assignToComponent(k);
        standin::saveModel(*rose, path("bytes.json"));
    }
    // the file is UTF-8 JSON: nlohmann checks every string while parsing
    EXPECT_NO_THROW(nlohmann::json::parse(readFile(path("bytes.json"))));

    auto rose = standin::loadModel(path("bytes.json"));
    RoseModel model = modelOf(*rose);
    RoseComponent k = model.allComponents().itemAt(1);
    RoseClass c = k.componentClasses().itemAt(1);
    RoseAttribute a = c.attributeList().itemAt(1);
    RoseRelationEnd first = c.relationEndList().itemAt(1);
    RoseRelationEnd second = c.relationEndList().itemAt(2);
    // The texts are copied out of the model before the loop compares them. The tool property is
    // looked up with the same 256 bytes as tool and property name, so that case also fails if one
    // of the names has changed.
    const struct {
        const char* what;
        std::string value;
    } cases[] = {
        {"class name", c.elementName()},
        {"stereotype", c.stereotype()},
        {"tool property", c.toolProperty(all, all)},
        {"attribute name", a.elementName()},
        {"attribute type", a.attributeType()},
        {"initial value", standin::initialValue(a.dispatch())},
        {"end name", second.elementName()},
        {"multiplicity", first.endMultiplicity()},
        {"component name", k.elementName()},
        {"language", standin::componentLanguage(k.dispatch())},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        EXPECT_EQ(t.value, all);
    }
}

// A small model file with some of its texts replaced.
std::string demoFile(const std::vector<std::pair<std::string, std::string>>& replacements)
{
    std::string text = R"({"format": "vantrel-model", "version": 1, "modelFilePath": "/tmp/m.mdl",
      "logicalView": {"name": "Logical View", "packages": [{"name": "Demo", "stereotype": "ILITOPIC",
        "classes": [{"name": "Punkt", "properties": {"INTERLIS": {"Optional": "True"}},
                     "attributes": [{"name": "Lage", "type": "COORD2"}]}],
        "relations": [{"ends": [{"class": "Demo::Punkt", "navigable": false, "multiplicity": "1"},
                                {"class": "Demo::Punkt", "navigable": true, "multiplicity": "0..1"}]}],
        "classDiagrams": [{"name": "Main", "items": [{"element": "Demo::Punkt", "x": 1}]}]}]},
      "componentView": {"name": "Component View", "components": [{"name": "Wege", "language": "INTERLIS",
        "classes": ["Demo::Punkt"]}]}})";
    // Replacements run in the given order, each on the first match in the text as the earlier ones
    // left it. "Demo::Punkt" occurs several times, so callers add enough of what follows to reach
    // the right place: with ", \"navigable\": true" behind it, it is the second end of the
    // relation.
    for (const auto& [replace, by] : replacements) {
        const auto at = text.find(replace);
        // A search text that does not occur is an error in the test itself. Without the exception
        // the case would quietly load the unchanged file.
        if (at == std::string::npos)
            throw std::logic_error("not in the demo file: " + replace);
        text.replace(at, replace.size(), by);
    }
    return text;
}

std::string demoFile(const std::string& replace, const std::string& by)
{
    return demoFile({{replace, by}});
}

TEST_F(ModelFileTest, ATextOutsideWindows1252IsRefusedNamingTheElement)
{
    const std::string A = "\xC4\x80";   // U+0100, which Windows-1252 lacks
    // Each row changes one text, and the message has to name the element that holds it, with the
    // offending text shown in UTF-8. In the first row the references to "Demo::Punkt" no longer
    // match the changed class name either, yet the name is what gets reported: texts are converted
    // before references are resolved.
    const struct {
        const char* replace;
        std::string by;
        std::string message;
    } cases[] = {
        {"\"Punkt\", \"prop", "\"Punkt" + A + "\", \"prop", "class \"Demo::Punkt" + A + "\": the name has no Windows-1252 form"},
        {"\"ILITOPIC\"", "\"ILI" + A + "\"", "package \"Demo\": \"stereotype\" \"ILI" + A + "\" has no Windows-1252 form"},
        {"\"COORD2\"", "\"COORD" + A + "\"",
         "attribute \"Lage\" of class \"Demo::Punkt\": \"type\" \"COORD" + A + "\" has no Windows-1252 form"},
        {"\"Optional\": \"True\"", "\"Optional\": \"" + A + "\"",
         "class \"Demo::Punkt\": property \"INTERLIS\"/\"Optional\" \"" + A + "\" has no Windows-1252 form"},
        {"\"Optional\": \"True\"", "\"Opt" + A + "\": \"True\"",
         "class \"Demo::Punkt\": property name \"Opt" + A + "\" has no Windows-1252 form"},
        {"\"language\": \"INTERLIS\"", "\"language\": \"" + A + "\"", "component \"Wege\": \"language\" \"" + A + "\" has no Windows-1252 form"},
        {"\"0..1\"", "\"0.." + A + "\"",
         "end 2 of relation 1 of package \"Demo\": \"multiplicity\" \"0.." + A + "\" has no Windows-1252 form"},
        {"\"/tmp/m.mdl\"", "\"/tmp/" + A + "\"", "the model: \"modelFilePath\" \"/tmp/" + A + "\" has no Windows-1252 form"},
        {"\"Main\"", "\"Main" + A + "\"",
         "class diagram \"Main" + A + "\" of package \"Demo\": the name has no Windows-1252 form"},
        {"[\"Demo::Punkt\"]", "[\"Demo::" + A + "\"]",
         "component \"Wege\", \"classes\": reference \"Demo::" + A + "\" has no Windows-1252 form"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        writeFile(path("m.json"), demoFile(c.replace, c.by));
        EXPECT_EQ(loadError(path("m.json")), "model file \"" + path("m.json") + "\": " + c.message);
    }
    // a character that Windows-1252 has is taken
    writeFile(path("m.json"), demoFile("\"name\": \"Lage\"", "\"name\": \"L\xC3\xA4ge \xE2\x82\xAC\""));
    auto rose = standin::loadModel(path("m.json"));
    RoseClass punkt = modelOf(*rose).allComponents().itemAt(1).componentClasses().itemAt(1);
    // The name is back in Windows-1252: the two bytes C3 A4 have become E4, and the three bytes E2
    // 82 AC of the euro sign have become the single byte 80.
    EXPECT_EQ(RoseAttribute(punkt.attributeList().itemAt(1)).elementName(), "L\xE4ge \x80");
}

TEST_F(ModelFileTest, OfAKeyGivenTwiceTheLastCountsAndToolPropertiesAreKeptByName)
{
    // The repeated "name" and "classes" stand in the same object. The later value replaces the
    // earlier one whole, so class Weg disappears and the two lists are not joined. The tool
    // properties are given out of alphabetical order, with z twice.
    writeFile(path("m.json"), R"({"format": "vantrel-model", "version": 1,
      "logicalView": {"name": "Alt", "classes": [{"name": "Weg"}], "name": "Logical View",
        "classes": [{"name": "A", "properties": {"T": {"z": "1", "a": "2", "z": "3"}, "S": {"x": "4"}}}]},
      "componentView": {"name": "Component View", "x-u": 1, "x-u": [2]}})");
    auto rose = standin::loadModel(path("m.json"));
    // Tools and their properties come out sorted by name: S before T, and a before z. The repeated
    // z keeps its last value, 3, and appears once.
    EXPECT_EQ(standin::outline(*rose),
              "model \"\" stereotype \"\"\n"
              "#1 package \"Logical View\" in - stereotype \"\"\n"
              "#2 class \"A\" in #1 stereotype \"\"\n"
              "  property \"S\" \"x\" = \"4\"\n"
              "  property \"T\" \"a\" = \"2\"\n"
              "  property \"T\" \"z\" = \"3\"\n"
              "#3 component package \"Component View\" in - stereotype \"\"\n");
    standin::saveModel(*rose, path("saved.json"));
    // The line end directly after the bracket shows that no comma follows, so this is the last key
    // written in its object, and the value is the second of the two given.
    EXPECT_NE(readFile(path("saved.json")).find("\"x-u\": [2]\n"), std::string::npos);
}

TEST_F(ModelFileTest, ASavedFileHoldsEachAttributeEndItemAndPropertySetOnOneLine)
{
    standin::saveModel(*standin::loadModel(dataFile("modelFile-example.json")), path("saved.json"));
    const std::string saved = readFile(path("saved.json"));
    std::istringstream lines(saved);
    std::map<std::string, int> oneLine;   // line starts, counted where the whole object is on the line
    for (std::string line; std::getline(lines, line);) {
        // Removes the indentation. The saved file must have no blank line, since find_first_not_of
        // would then answer npos and substr would throw.
        const std::string text = line.substr(line.find_first_not_of(' '));
        for (const char* start : {"{\"element\": ", "{\"class\": ", "{\"name\": \"Von\", \"class\": ",
                                  "{\"name\": \"Nummer\", ", "\"properties\": {"}) {
            // rfind limited to position 0 can match only at the very start of the line, which
            // makes this a test for a prefix without searching the rest.
            if (text.rfind(start, 0) != 0)
                continue;
            const auto opened = std::count(text.begin(), text.end(), '{');
            const auto closed = std::count(text.begin(), text.end(), '}');
            // An object spread over several lines opens more braces on its first line than it
            // closes there and is not counted. A comma after the object makes no difference.
            if (opened == closed)
                ++oneLine[start];
        }
    }
    // The counts follow from the outline. The diagrams show #3, #5, #7, #9, #10 and #14, which
    // makes six items. Property sets start a line of their own for the model, #3, #9 and #10,
    // which makes four; those of attributes and relation ends lie inside the line of their object.
    // The end without a name is written with "class" as its first key.
    EXPECT_EQ(oneLine, (std::map<std::string, int>{{"{\"element\": ", 6},
                                                   {"{\"class\": ", 1},
                                                   {"{\"name\": \"Von\", \"class\": ", 1},
                                                   {"{\"name\": \"Nummer\", ", 1},
                                                   {"\"properties\": {", 4}}));
    // and it loads as the same model
    std::string difference;
    EXPECT_TRUE(standin::sameModel(*standin::loadModel(path("saved.json")),
                                   *standin::loadModel(dataFile("modelFile-example.json")), &difference))
        << difference;
}

// ---- broken files ------------------------------------------------------------------------------

TEST_F(ModelFileTest, ABrokenFileIsRefusedWithItsPathAndReasonAndLeftAsItWas)
{
    const std::string minimal = R"({"format": "vantrel-model", "version": 1,
        "logicalView": {"name": "Logical View"}, "componentView": {"name": "Component View"}})";
    // Apart from syntax, format and type faults, the rows pin down how references resolve. A path
    // is looked up among the kinds allowed at that place, so "Demo" as the class of an end is
    // unresolved although a package has that path. A quid is looked up among all elements, so "Q1"
    // is found and refused as a package. Two elements with one path are ambiguous. The value
    // 4294967296 is 2 to the power of 32, too large for a 32-bit integer.
    const struct {
        // Line and column in the parse errors count from 1. For the demo file with an "x" behind
        // it, the ninth line has 38 characters up to its last brace, so the error is at column 39.
        // In the row with the byte FF, which is not UTF-8, the message shows a question mark in
        // its place.
        std::string content;
        std::string message;   // PATH stands for the quoted path
    } cases[] = {
        {"", "cannot parse model file PATH: [json.exception.parse_error.101] parse error at line 1, column 1: syntax error while "
             "parsing value - unexpected end of input; expected '[', '{', or a literal"},
        {"{\"format\": \"vantrel-model\", ",
         "cannot parse model file PATH: [json.exception.parse_error.101] parse error at line 1, column 29: syntax error while "
         "parsing object key - unexpected end of input; expected string literal"},
        {"{\"a\": \"\xFF\"}", "cannot parse model file PATH: [json.exception.parse_error.101] parse error at line 1, column 8: "
                              "syntax error while parsing value - invalid string: ill-formed UTF-8 byte; last read: "
                              "'\"?'"},
        {"[]", "model file PATH: the file does not hold a JSON object"},
        {R"({"format": "rose", "version": 1})", "model file PATH: not a model file: \"format\" must be \"vantrel-model\""},
        {R"({"version": 1})", "model file PATH: not a model file: \"format\" must be \"vantrel-model\""},
        {R"({"format": "vantrel-model", "version": 2})", "model file PATH: unsupported model file: \"version\" must be 1"},
        {R"({"format": "vantrel-model", "version": "1"})", "model file PATH: unsupported model file: \"version\" must be 1"},
        {R"({"format": "vantrel-model", "version": 1, "componentView": {"name": "C"}})",
         "model file PATH: the model: \"logicalView\" is missing"},
        {R"({"format": "vantrel-model", "version": 1, "logicalView": [], "componentView": {"name": "C"}})",
         "model file PATH: \"logicalView\": must be a JSON object"},
        {demoFile("{\"name\": \"Punkt\", ", "{"), "model file PATH: class 1 of package \"Demo\": \"name\" is missing"},
        {demoFile("\"name\": \"Demo\"", "\"name\": 7"), "model file PATH: package 1 of the top package \"Logical View\": \"name\" must be a string"},
        {demoFile("{\"name\": \"Lage\", \"type\": \"COORD2\"}", "{\"name\": \"Lage\"}"),
         "model file PATH: attribute \"Lage\" of class \"Demo::Punkt\": \"type\" is missing"},
        {demoFile("\"stereotype\": \"ILITOPIC\"", "\"stereotype\": \"ILITOPIC\", \"packages\": 5"),
         "model file PATH: package \"Demo\": \"packages\" must be an array"},
        {demoFile("\"navigable\": false", "\"navigable\": 0"),
         "model file PATH: end 1 of relation 1 of package \"Demo\": \"navigable\" must be true or false"},
        {demoFile("{\"class\": \"Demo::Punkt\", \"navigable\": false, \"multiplicity\": \"1\"},", ""),
         "model file PATH: relation 1 of package \"Demo\": \"ends\" must hold exactly two ends"},
        {demoFile("{\"class\": \"Demo::Punkt\", \"navigable\": false", "{\"class\": \"Demo::Nix\", \"navigable\": false"),
         "model file PATH: end 1 of relation 1 of package \"Demo\", \"class\": unresolved reference \"Demo::Nix\" (no quid and no "
         "path of a class)"},
        {demoFile("{\"class\": \"Demo::Punkt\", \"navigable\": false", "{\"class\": \"Demo\", \"navigable\": false"),
         "model file PATH: end 1 of relation 1 of package \"Demo\", \"class\": unresolved reference \"Demo\" (no quid and no path "
         "of a class)"},
        {demoFile({{"\"stereotype\": \"ILITOPIC\"", "\"quid\": \"Q1\""},
                   {"\"Demo::Punkt\", \"navigable\": true", "\"Q1\", \"navigable\": true"}}),
         "model file PATH: end 2 of relation 1 of package \"Demo\", \"class\": reference \"Q1\" is package \"Demo\", not a class"},
        {demoFile({{"\"stereotype\": \"ILITOPIC\"", "\"quid\": \"Q1\""},
                   {"{\"name\": \"Lage\", ", "{\"name\": \"Lage\", \"quid\": \"Q1\", "}}),
         "model file PATH: duplicate quid \"Q1\": package \"Demo\" and attribute \"Lage\" of class \"Demo::Punkt\""},
        {demoFile("\"classes\": [{\"name\": \"Punkt\"", "\"classes\": [{\"name\": \"Punkt\"}, {\"name\": \"Punkt\""),
         "model file PATH: end 1 of relation 1 of package \"Demo\", \"class\": ambiguous reference \"Demo::Punkt\" (2 elements have "
         "that path; use the quid)"},
        {demoFile("[\"Demo::Punkt\"]", "[\"Demo::Punkt\", \"Demo::Punkt\"]"),
         "model file PATH: component \"Wege\": class \"Demo::Punkt\" is listed twice in \"classes\""},
        {demoFile("{\"element\": \"Demo::Punkt\", \"x\": 1}", "{\"element\": \"Demo::Punkt\"}, {\"element\": \"Demo::Punkt\"}"),
         "model file PATH: item 2 of class diagram \"Main\" of package \"Demo\": class \"Demo::Punkt\" is shown twice"},
        {demoFile("\"x\": 1", "\"x\": 1.5"), "model file PATH: item 1 of class diagram \"Main\" of package \"Demo\": \"x\" must be an integer"},
        {demoFile("\"x\": 1", "\"x\": 4294967296"),
         "model file PATH: item 1 of class diagram \"Main\" of package \"Demo\": \"x\" must be an integer"},
        {demoFile("{\"element\": \"Demo::Punkt\"", "{\"element\": \"Demo::Main\""),
         "model file PATH: item 1 of class diagram \"Main\" of package \"Demo\": unresolved reference \"Demo::Main\" (no quid and no "
         "path of a class, a package or a relation)"},
        {demoFile("\"components\": [", "\"componentDiagrams\": [{\"name\": \"Main\", \"items\": [{\"element\": "
                                       "\"Demo::Punkt\"}]}], \"components\": ["),
         "model file PATH: item 1 of component diagram \"Main\" of the top component package \"Component View\": unresolved "
         "reference \"Demo::Punkt\" (no quid and no path of a component)"},
        {demoFile("\"properties\": {\"INTERLIS\": {\"Optional\": \"True\"}}", "\"properties\": {\"INTERLIS\": {\"Optional\": true}}"),
         "model file PATH: class \"Demo::Punkt\": property \"INTERLIS\"/\"Optional\" must be a string"},
        {minimal.substr(0, minimal.size() - 1) + ", \"name\": null}", "model file PATH: the model: \"name\" must be a string"},
        // a file that is not JSON is refused as such, whatever else is wrong with it
        {R"({"format": "rose", "version": 1, "logicalView": 5, "x": [})",
         "cannot parse model file PATH: [json.exception.parse_error.101] parse error at line 1, column 58: syntax error while "
         "parsing value - unexpected '}'; expected '[', '{', or a literal"},
        {demoFile("\"classes\": [{\"name\": \"Punkt\", ", "\"classes\": [{\"name\": 5, ") + "x",
         "cannot parse model file PATH: [json.exception.parse_error.101] parse error at line 9, column 39: syntax error while "
         "parsing value - invalid literal; last read: '\"Demo::Punkt\"]}]}}x'; expected end of input"},
        // of several faults the first in the model's order, not in the file's: the top package's
        // classes before its sub-packages, the model's own keys before the views
        {R"({"format": "vantrel-model", "version": 1,
            "logicalView": {"name": "Logical View", "packages": [{"classes": [{}]}], "classes": [{"name": 1}]},
            "componentView": {"name": "Component View"}})",
         "model file PATH: class 1 of the top package \"Logical View\": \"name\" must be a string"},
        {R"({"format": "vantrel-model", "version": 1, "logicalView": {"name": 1}, "stereotype": 2,
            "componentView": {"name": "Component View"}})",
         "model file PATH: the model: \"stereotype\" must be a string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        writeFile(path("m.json"), c.content);
        // Read back after writing, so that the comparison after the load is between two states of
        // the same file on disk.
        const std::string before = readFile(path("m.json"));
        std::string expected = c.message;
        // The 4 is the length of the word PATH. Each message must contain it, because replace
        // throws when find has answered npos.
        expected.replace(expected.find("PATH"), 4, "\"" + path("m.json") + "\"");
        EXPECT_EQ(loadError(path("m.json")), expected);
        EXPECT_EQ(readFile(path("m.json")), before);
    }
    writeFile(path("m.json"), minimal);
    // The smallest file loads, at the same path where the broken ones were refused. So the row
    // built from it fails because of the key it adds, and earlier refusals do not affect a later
    // load.
    EXPECT_EQ(loadError(path("m.json")), "loaded");
}

TEST_F(ModelFileTest, AFileThatCannotBeReadIsRefusedWithTheSystemsReason)
{
    // A directory with a name like that of a model file exists but cannot be read as one. The
    // reasons in the table are the system's own error texts as Linux words them, so they depend on
    // the platform.
    fs::create_directory(path("dir.json"));
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {path("missing.json"), "No such file or directory"},
        {path("dir.json"), "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(loadError(c.path), "cannot read model file \"" + c.path + "\": " + c.reason);
    }
}

// ---- saving ----------------------------------------------------------------------------------------

TEST_F(ModelFileTest, AFailedSaveLeavesTheOldFilesAndNoTemporaryFile)
{
    // Sets up two obstacles: an ordinary file where a target needs a directory, and a directory
    // with something in it where a target needs a file. Their contents are checked after each
    // attempt.
    writeFile(path("blocker"), "keep me");
    fs::create_directories(path("m.json") + "/inside");
    auto rose = standin::loadModel(dataFile("modelFile-example.json"));
    const std::string loadedFrom = rose->path();
    // The first and third targets fail when the temporary file is to be created. The second fails
    // later, when the finished temporary file is to take the place of a directory, so it is the
    // row in which there is a temporary file to remove.
    const struct {
        std::string target;
        std::string reason;
    } cases[] = {
        {path("blocker") + "/m.json", "cannot create a temporary file beside it: Not a directory"},
        {path("m.json"), "cannot replace it: Is a directory"},
        {path("nowhere") + "/m.json", "cannot create a temporary file beside it: No such file or directory"},
    };
    // The same model is used for all rows. A failed save must leave its path as it was, which is
    // checked at the end of each round, so each row starts from the same state.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        try {
            standin::saveModel(*rose, c.target);
            ADD_FAILURE() << "saved";
        } catch (const standin::ModelFileError& e) {
            EXPECT_EQ(std::string(e.what()), "cannot save model file \"" + c.target + "\": " + c.reason);
        }
        EXPECT_EQ(directoryEntries(dir), (std::vector<std::string>{"blocker", "m.json"}));
        EXPECT_EQ(directoryEntries(path("m.json")), std::vector<std::string>{"inside"});
        EXPECT_EQ(readFile(path("blocker")), "keep me");
        EXPECT_EQ(rose->path(), loadedFrom);
    }
}

TEST_F(ModelFileTest, SavingReplacesTheOldFileWhole)
{
    // The old content is far longer than the model that replaces it and is not JSON. If the save
    // wrote over the start of the file without cutting off the rest, the remaining characters
    // would make the load fail. It also shows that create does not read a file that is already
    // there.
    writeFile(path("m.json"), std::string(100000, 'x'));
    auto rose = standin::Rose::create(path("m.json"));
    standin::saveModel(*rose);
    auto reloaded = standin::loadModel(path("m.json"));
    EXPECT_TRUE(standin::sameModel(*rose, *reloaded));
    EXPECT_EQ(directoryEntries(dir), std::vector<std::string>{"m.json"});

    // Created without a path, so a save that names no target has nowhere to write and must be
    // refused.
    auto unnamed = standin::Rose::create();
    try {
        standin::saveModel(*unnamed);
        ADD_FAILURE() << "saved";
    } catch (const standin::ModelFileError& e) {
        EXPECT_EQ(std::string(e.what()), "cannot save the model: it has no model file yet");
    }
}

// ---- quids, references, the file path ---------------------------------------------------------------

TEST_F(ModelFileTest, AFileWithoutQuidsGetsUniqueOnesThatTheNextSaveWrites)
{
    auto rose = standin::loadModel(dataFile("modelFile-noQuids.json"));
    RoseModel model = modelOf(*rose);
    RoseClass b = model.allComponents().itemAt(1).componentClasses().itemAt(1);
    RosePackage demo = b.owningPackage();
    RoseClassDiagram demoMain = demo.classDiagramList().itemAt(1);
    // The first class of the component is B, so A is reached by another way: it is the element
    // behind the first item in the diagram of the package that owns B. The relation is then taken
    // from the first end at A.
    RoseClass a(RoseHandle::owning(DispatchRef::share(standin::itemElement(demoMain.diagramItems().itemAt(1).dispatch()))));
    RoseRelation r = a.relationEndList().itemAt(1).endRelation();
    // Holds plain pointers, several of them from handles that are gone once the list is built.
    // They stay usable because the elements belong to the model that rose keeps. One element of
    // each kind is included that can carry a quid here, some of them more than once.
    const std::vector<DispatchObject*> elements = {
        model.topPackage().dispatch(),
        model.topPackage().classDiagramList().itemAt(1).dispatch(),
        demo.dispatch(),
        demoMain.dispatch(),
        a.dispatch(),
        RoseAttribute(a.attributeList().itemAt(1)).dispatch(),
        RoseAttribute(a.attributeList().itemAt(2)).dispatch(),
        b.dispatch(),
        r.dispatch(),
        model.topComponentPackage().dispatch(),
        model.topComponentPackage().componentDiagramList().itemAt(1).dispatch(),
        model.allComponents().itemAt(1).dispatch(),
    };
    EXPECT_EQ(standin::quidOf(demo.dispatch()), "3E5A00000001");   // given in the file
    std::set<std::string> quids;
    const std::regex form("[0-9A-F]{12}");
    for (DispatchObject* e : elements) {
        const std::string quid = standin::quidOf(e);
        EXPECT_TRUE(std::regex_match(quid, form)) << quid;
        quids.insert(quid);
    }
    // A set keeps equal entries once, so twelve elements with twelve different quids give equal
    // sizes, and any repeated quid makes the set smaller.
    EXPECT_EQ(quids.size(), elements.size());

    standin::saveModel(*rose, path("m.json"));
    const std::string saved = readFile(path("m.json"));
    for (const std::string& quid : quids)
        EXPECT_NE(saved.find("\"quid\": \"" + quid + "\""), std::string::npos) << quid;
    auto reloaded = standin::loadModel(path("m.json"));
    RoseClass reloadedB = modelOf(*reloaded).allComponents().itemAt(1).componentClasses().itemAt(1);
    // The quid that was made up during the first load is now read from the file, so the class
    // keeps its identity from one session to the next.
    EXPECT_EQ(standin::quidOf(reloadedB.dispatch()), standin::quidOf(b.dispatch()));
}

TEST_F(ModelFileTest, ReferencesNameElementsByPathOrByQuid)
{
    auto rose = standin::loadModel(dataFile("modelFile-refs.json"));
    RoseModel model = modelOf(*rose);
    RoseComponent wege = model.allComponents().itemAt(1);
    RoseList<RoseClass> classes = wege.componentClasses();
    // Stops the test here if the count is wrong, before the items 1 to 3 are fetched.
    ASSERT_EQ(classes.itemCount(), 3);
    RoseClass linie = classes.itemAt(1);   // by path
    RoseClass punkt = classes.itemAt(2);   // by quid
    RoseClass oben = classes.itemAt(3);    // by path in the top package
    EXPECT_EQ(linie.elementName(), "Linie");
    EXPECT_EQ(RosePackage(punkt.owningPackage()).elementName(), "Netz");
    EXPECT_EQ(standin::quidOf(punkt.dispatch()), "Q-PUNKT");
    // Compares the owner with the top package itself. A path without any package name therefore
    // stands for an element directly in the top package.
    EXPECT_TRUE(oben.owningPackage() == model.topPackage());
    EXPECT_EQ(RoseComponentPackage(wege.owningComponentPackage()).elementName(), "A");

    // ends of Netz::Punkt in file order: the top package's relation first
    RoseList<RoseRelationEnd> ends = punkt.relationEndList();
    ASSERT_EQ(ends.itemCount(), 2);
    EXPECT_EQ(RoseRelationEnd(ends.itemAt(1)).endRelation().secondEnd().elementName(), "oben");
    RoseRelationEnd netzpunkt = ends.itemAt(2);
    EXPECT_EQ(netzpunkt.elementName(), "netzpunkt");
    // The first end lies at a class of package Demo, while Punkt belongs to Netz, so this relation
    // joins classes of two packages.
    EXPECT_EQ(netzpunkt.endRelation().firstEnd().endClass().owningPackage().elementName(), "Demo");
    RoseList<RoseRelationEnd> obenEnds = oben.relationEndList();
    ASSERT_EQ(obenEnds.itemCount(), 2);
    EXPECT_EQ(RoseRelationEnd(obenEnds.itemAt(2)).endRelation().secondEnd().elementName(), "linie");

    // diagram items by path to a package and to a named relation, and by quid
    RoseClassDiagram main = RosePackage(netzpunkt.endRelation().firstEnd().endClass().owningPackage()).classDiagramList().itemAt(1);
    RoseList<RoseDiagramItem> items = main.diagramItems();
    ASSERT_EQ(items.itemCount(), 3);
    // A diagram item can stand for a class, a package or a relation, so the element is wrapped in
    // the general RoseElement to ask for its name. The next two items are compared by identity
    // with elements already found by another way.
    EXPECT_EQ(RoseElement(RoseHandle::borrowed(standin::itemElement(items.itemAt(1).dispatch()))).elementName(), "Plan");
    EXPECT_TRUE(RoseHandle::borrowed(standin::itemElement(items.itemAt(2).dispatch())) == netzpunkt.endRelation());
    EXPECT_TRUE(RoseHandle::borrowed(standin::itemElement(items.itemAt(3).dispatch())) == punkt);
    const standin::ItemGeometry g = standin::itemGeometry(items.itemAt(3).dispatch());
    EXPECT_EQ((std::vector<int>{g.x, g.y, g.width, g.height}), (std::vector<int>{7, 8, 9, 10}));

    RoseComponentDiagram components = model.topComponentPackage().componentDiagramList().itemAt(1);
    EXPECT_TRUE(RoseHandle::borrowed(standin::itemElement(components.diagramItems().itemAt(1).dispatch())) == wege);
}

TEST_F(ModelFileTest, ModelFilePathIsTheFilesOwnOrItsAbsolutePath)
{
    // The backslashes are escaped twice, once for C++ and once for JSON. Four in the source are
    // two in the file and one in the loaded text.
    writeFile(path("m.json"), demoFile("\"/tmp/m.mdl\"", "\"C:\\\\ili\\\\Wege.mdl\""));
    auto given = standin::loadModel(path("m.json"));
    EXPECT_EQ(modelOf(*given).modelFilePath(), "C:\\ili\\Wege.mdl");
    standin::saveModel(*given, path("other.json"));
    // A path given inside the file stays with the model wherever it is saved, and it is saved
    // along with it. Only path() follows the real file, as the next check shows.
    EXPECT_EQ(modelOf(*given).modelFilePath(), "C:\\ili\\Wege.mdl");
    EXPECT_EQ(standin::loadModel(path("other.json"))->path(), path("other.json"));
    EXPECT_EQ(modelOf(*standin::loadModel(path("other.json"))).modelFilePath(), "C:\\ili\\Wege.mdl");

    auto plain = standin::loadModel(dataFile("modelFile-noQuids.json"));
    standin::saveModel(*plain, path("sub.json"));
    // Without a path of its own the model answers the file it was last saved to. Nothing is
    // written for it, as the next check shows, so a copy of the file loaded elsewhere would not
    // carry an outdated path.
    EXPECT_EQ(modelOf(*plain).modelFilePath(), path("sub.json"));
    EXPECT_EQ(readFile(path("sub.json")).find("modelFilePath"), std::string::npos);

    const std::string cwd = fs::current_path().string();
    // The relative path is made absolute and cleared of ".." by its text alone, so the directory
    // "a" need not exist. A model without a file answers an empty path.
    EXPECT_EQ(modelOf(*standin::Rose::create("a/../neu.json")).modelFilePath(), cwd + "/neu.json");
    EXPECT_EQ(modelOf(*standin::Rose::create()).modelFilePath(), "");
}

// In a current directory whose name has no Windows-1252 form a relative
// path has no absolute form the model could answer: create, load and save
// refuse it, naming the full path in UTF-8, before anything is read or
// written (the raw UTF-8 bytes would later show as other characters).
TEST_F(ModelFileTest, ARelativePathInAFolderWithoutAWindows1252NameIsRefused)
{
    // The name holds U+0141 and U+017A, which Windows-1252 lacks, and U+00F3, which it has. The
    // literal is split before the "d" because the hexadecimal escape would otherwise take it in as
    // another digit.
    const std::string lodz = temp.mkdir("\xC5\x81\xC3\xB3" "d\xC5\xBA");
    standin::saveModel(*standin::Rose::create(), path("gut.json"));
    // The file is saved elsewhere and copied in, so the folder holds a loadable model under the
    // name used below. The refusal to load it can then be due to the path alone.
    fs::copy_file(path("gut.json"), lodz + "/m.json");
    const std::string before = readFile(lodz + "/m.json");
    const fs::path cwd = fs::current_path();
    // The current directory belongs to the whole process, and the test before this one reads it.
    // It has to be set back below; the helper turns each expected refusal into checks and returns,
    // so that line is reached.
    fs::current_path(lodz);
    const auto refused = [&](const std::string& name, const std::function<void()>& call) {
        SCOPED_TRACE(name);
        try {
            call();
            ADD_FAILURE() << "accepted";
        } catch (const standin::ModelFileError& e) {
            EXPECT_NE(std::string(e.what()).find("\"" + lodz + "/m.json\""), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("cannot be held as Windows-1252 text"), std::string::npos) << e.what();
        }
    };
    refused("create", [] { standin::Rose::create("m.json"); });
    refused("load", [] { standin::loadModel("m.json"); });
    // Loaded by its full path, which is accepted even while the current directory is the refused
    // folder. The model then serves for the attempt to save.
    auto loaded = standin::loadModel(path("gut.json"));
    refused("save", [&] { standin::saveModel(*loaded, "m.json"); });
    fs::current_path(cwd);
    EXPECT_EQ(loaded->path(), path("gut.json"));
    EXPECT_EQ(readFile(lodz + "/m.json"), before);
    // Counts the entries of the folder. One means that m.json is still alone there and that the
    // refused save has left no temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(lodz), fs::directory_iterator()), 1);
}

// ---- nesting ------------------------------------------------------------------------------------------

TEST_F(ModelFileTest, DeepNestingLoadsSavesAndClosesWithoutRecursion)
{
    // At this depth code that calls itself once per level may use up the stack. Loading, the
    // outline, saving, comparing and, at the end of the test, destroying the models all have to
    // get through it.
    const int depth = 5000;
    // The relation comes before the classes and packages in the text, so both of its ends refer
    // forward: "Oben" by its path in the top package, "TIEF" by the quid of a class in the
    // innermost package.
    std::string text = R"({"format": "vantrel-model", "version": 1, "logicalView": {"name": "Logical View", )"
                       R"("relations": [{"ends": [{"class": "Oben", "navigable": false, "multiplicity": "1"}, )"
                       R"({"class": "TIEF", "navigable": true, "multiplicity": "1"}]}], "classes": [{"name": "Oben"}], "packages": [)";
    for (int i = 0; i < depth; ++i)
        text += "{\"name\": \"P" + std::to_string(i) + "\", \"packages\": [";
    // Closes the empty package list of P4999, which then gets the class and is closed itself. The
    // loop below closes the other 4999 packages, each as its list and then its object. The text
    // after it closes the list of the top package and the view.
    text += "]";
    text += ", \"classes\": [{\"name\": \"Tief\", \"quid\": \"TIEF\"}]}";
    for (int i = 1; i < depth; ++i)
        text += "]}";
    text += R"(]}, "componentView": {"name": "Component View", "packages": [)";
    for (int i = 0; i < depth; ++i)
        text += "{\"name\": \"K" + std::to_string(i) + "\", \"packages\": [";
    text += "]";
    // Closes from the inside out, each round one package and then the list of its parent, 4999
    // times. K0, the list it stands in and the view are left for the text that follows. The
    // unknown key behind them nests 50000 arrays.
    for (int i = 1; i < depth; ++i)
        text += "}]";
    text += "}]}, \"x-deep\": " + std::string(50000, '[') + std::string(50000, ']') + "}";
    writeFile(path("deep.json"), text);

    auto rose = standin::loadModel(path("deep.json"));
    const std::string outline = standin::outline(*rose);
    // The numbers follow the order of the outline: #1 the view, #2 Oben, #3 the relation, #4 to
    // #5003 the packages P0 to P4999, and then Tief. The component view is #5005 and K0 is #5006,
    // so K4998 is #10004 and owns K4999.
    EXPECT_NE(outline.find("#5004 class \"Tief\" in #5003 stereotype"), std::string::npos);
    EXPECT_NE(outline.find("  end 2 \"\" at #5004 navigable true"), std::string::npos);
    EXPECT_NE(outline.find("component package \"K4999\" in #10004 stereotype"), std::string::npos);
    standin::saveModel(*rose, path("deep2.json"));
    auto reloaded = standin::loadModel(path("deep2.json"));
    std::string difference;
    EXPECT_TRUE(standin::sameModel(*rose, *reloaded, &difference)) << difference;
    const std::string saved = readFile(path("deep2.json"));
    // The nested arrays of the unknown key have to come back in one unbroken run, without line
    // breaks or spaces between the brackets.
    EXPECT_NE(saved.find("\"x-deep\": " + std::string(50000, '[') + std::string(50000, ']')), std::string::npos);
    RoseList<RoseComponent> none = modelOf(*reloaded).allComponents();
    // The 5000 component packages hold no component, so the search through them ends with an empty
    // list.
    EXPECT_EQ(none.itemCount(), 0);
}

}  // namespace
