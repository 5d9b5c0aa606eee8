// The import command on the Rose stand-in: the Rose tree it builds for a file,
// the properties it writes, the text the generation makes of it again, and
// how it fails (reader messages, model errors, rejected Rose calls).

#include "basics/encoding.h"
#include "generate/generateCommand.h"
#include "import/import.h"
#include "rose/dispatch.h"
#include "rose/roseHandles.h"
#include "rose/roseIds.h"
#include "rose/modelfile/modelFile.h"
#include "rose/standin/standin.h"

#include "testSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

// Variables at namespace scope in one source file are initialised in the order of their
// definition. This one must therefore stay above demoPath, which is built from it.
const std::string dataDir = VANTREL_TEST_DATA;



// The core text of a JSON string of the model file (UTF-8 there).
std::string core(const json& value)
{
    // Reading a string from another JSON type would throw and end the test. Here the mismatch is
    // recorded as a failure, and the caller goes on with an empty text.
    if (!value.is_string()) {
        ADD_FAILURE() << "not a text: " << value.dump();
        return {};
    }
    std::string out;
    // A character that Windows-1252 does not have makes the conversion fail; the failure message
    // shows the JSON value as it stands in the file.
    EXPECT_TRUE(utf8ToCp1252(value.get<std::string>(), out)) << value.dump();
    return out;
}

const json& missing()
{
    // A null value that lives until the program ends, so the lookups below can return a reference
    // to it. Null contains no key and a loop over it runs zero times, which lets lookups be
    // chained without checks in between.
    static const json none;
    return none;
}

// The one entry of a JSON list whose "name" is name (in core text).
const json& named(const json& list, const std::string& name)
{
    // With duplicates the last match is returned, but the count of 2 has already failed the test.
    // With no match the null value is returned: a further listOf on it stays empty, whereas
    // indexing it by a key throws.
    const json* found = nullptr;
    int count = 0;
    if (list.is_array())
        for (const json& item : list)
            if (item.contains("name") && core(item["name"]) == name) {
                found = &item;
                ++count;
            }
    EXPECT_EQ(count, 1) << "entries named " << name << " in " << list.dump().substr(0, 300);
    return found ? *found : missing();
}

const json& listOf(const json& element, const char* key)
{
    // The key has to be tested first: on a const JSON object the index operator requires that the
    // key exists. An absent list thus reads like an empty one.
    return element.contains(key) ? element[key] : missing();
}

std::vector<std::string> namesOf(const json& list)
{
    std::vector<std::string> names;
    // An entry without a name adds an empty text, so the result has as many entries as the list
    // and positions stay comparable.
    if (list.is_array())
        for (const json& item : list)
            names.push_back(core(item.value("name", json(""))));
    return names;
}

// A package below the top package, by its names from the outside in.
const json& packageAt(const json& model, const std::vector<std::string>& path)
{
    // An empty path gives the logical view itself, which the diagram test uses for the top
    // package. The result points into model, so the model has to outlive it.
    const json* p = &model["logicalView"];
    for (const std::string& name : path)
        p = &named(listOf(*p, "packages"), name);
    return *p;
}

// The INTERLIS properties of an element in write order, as core texts.
std::vector<std::pair<std::string, std::string>> iliProperties(const json& element)
{
    // The order is meaningful because json is ordered_json here: it keeps the members in the order
    // of the file, where the default JSON type would sort them by name. An element without
    // INTERLIS properties gives an empty list.
    std::vector<std::pair<std::string, std::string>> result;
    if (element.contains("properties") && element["properties"].contains("INTERLIS"))
        for (const auto& [name, value] : element["properties"]["INTERLIS"].items())
            result.emplace_back(name, core(value));
    return result;
}

using Properties = std::vector<std::pair<std::string, std::string>>;

// What a diagram shows: the names of packages and classes, "->" + the target
// end's name for a relation.
std::vector<std::string> shown(const json& model, const json& diagram)
{
    // Diagram items refer to elements by quid, so the labels of the whole model are collected
    // first, and the items are looked up afterwards.
    std::map<std::string, std::string> labels;
    // Held in a std::function so that the lambda can call itself for the packages below. It
    // captures itself by reference, which is enough because it is used within this function.
    std::function<void(const json&)> walk = [&](const json& pkg) {
        labels[pkg["quid"].get<std::string>()] = core(pkg["name"]);
        for (const json& c : listOf(pkg, "classes"))
            labels[c["quid"].get<std::string>()] = core(c["name"]);
        // The second end is the one that carries the relation's name, as with "->r" for the
        // attribute r. The relation itself has no name in these models.
        for (const json& r : listOf(pkg, "relations"))
            labels[r["quid"].get<std::string>()] = "->" + core(r["ends"][1].value("name", json("")));
        for (const json& sub : listOf(pkg, "packages"))
            walk(sub);
    };
    walk(model["logicalView"]);
    // The components lie outside the logical view, so the walk does not reach them. They are added
    // here for the component diagram, which is read through the same function.
    for (const json& c : listOf(model["componentView"], "components"))
        labels[c["quid"].get<std::string>()] = core(c["name"]);

    std::vector<std::string> result;
    // An item whose quid belongs to no collected element shows as "?", so it appears in the
    // comparison and does not vanish. The order is that of the items in the diagram.
    for (const json& item : listOf(diagram, "items")) {
        const auto it = labels.find(item["element"].get<std::string>());
        result.push_back(it == labels.end() ? "?" : it->second);
    }
    return result;
}

// A Rose stand-in with a model whose file lies in a temporary directory.
class ImportTest : public ::testing::Test {
protected:
    // The model gets a path in the temporary directory because model() reads the saved file back,
    // and because the generation writes its .ili files next to the model file.
    void SetUp() override { rose = standin::Rose::create(dir.path("model.json")); }

    RoseApplication app() const { return RoseApplication(RoseHandle::borrowed(rose->application())); }

    // Runs the import with a chooser that answers at once with the given path. The return value
    // true stands for a confirmed choice; false would cancel the import.
    void importFile(const std::string& path)
    {
        importCommand(app(), [&path](std::string& chosen) {
            chosen = path;
            return true;
        });
    }

    // The model as its model file shows it.
    json model()
    {
        // Saves first, so that the file shows the current state. Each call writes and parses the
        // file again: a result taken earlier does not follow later changes of the model.
        standin::saveModel(*rose);
        return json::parse(slurp(nativePath(rose->path())));
    }

    // Declared before rose, so it is created first and destroyed last: the directory is still
    // there for as long as the model is.
    TempDir dir{"import"};
    std::unique_ptr<standin::Rose> rose;
};

// ---- the example file ---------------------------------------------------------

const std::string demoPath = dataDir + "/demo.ili";

// The text of demo.ili with another name for its transfer.
std::string demoAs(const std::string& transfer)
{
    // The text must begin with exactly "TRANSFER Demo;", since that many characters are cut off
    // and replaced. If the example file gets another beginning, the check fails here and not later
    // at a puzzling parse error.
    const std::string text = slurp(demoPath);
    const std::string head = "TRANSFER Demo;";
    EXPECT_EQ(text.substr(0, head.size()), head);
    return "TRANSFER " + transfer + ";" + text.substr(head.size());
}

TEST_F(ImportTest, DemoBuildsTheRoseTree)
{
    // The import logs nothing when it succeeds, so an empty log is the sign of success. GoogleTest
    // evaluates the streamed message after a failure and not before, so front() is not called on
    // an empty log.
    importFile(demoPath);
    EXPECT_TRUE(rose->log().empty()) << rose->log().front();

    // The outline sorts properties by name, so it says nothing about the order they were written
    // in; the next test checks that. Positions run over attributes and relations together: in
    // Strecke the relation Von has TablePos 0 and the attribute Art has 1. Art has the domain
    // Farbe as its type and therefore no Wertebereich.
    EXPECT_EQ(standin::outline(*rose),
              "model \"\" stereotype \"\"\n"
              "#1 package \"Logical View\" in - stereotype \"\"\n"
              "#2 class diagram \"Main\" in #1 stereotype \"\" shows #3\n"
              "#3 package \"Demo\" in #1 stereotype \"ILITRANSFER\"\n"
              "  property \"INTERLIS\" \"CodeBlank\" = \"95\"\n"
              "  property \"INTERLIS\" \"CodeContinue\" = \"92\"\n"
              "  property \"INTERLIS\" \"CodeFont\" = \"\"\n"
              "  property \"INTERLIS\" \"CodeTID\" = \"ANY\"\n"
              "  property \"INTERLIS\" \"CodeUndefined\" = \"64\"\n"
              "  property \"INTERLIS\" \"FmtFree\" = \"True\"\n"
              "  property \"INTERLIS\" \"FmtLinesize\" = \"\"\n"
              "  property \"INTERLIS\" \"FmtTIDsize\" = \"\"\n"
              "#4 class diagram \"Main\" in #3 stereotype \"\" shows #6 #5\n"
              "#5 class \"Farbe\" in #3 stereotype \"type\"\n"
              "  property \"INTERLIS\" \"ModelPos\" = \"0\"\n"
              "  property \"INTERLIS\" \"Wertebereich\" = \"(rot,gruen)\"\n"
              "#6 package \"Plan\" in #3 stereotype \"ILIMODEL\"\n"
              "#7 class diagram \"Main\" in #6 stereotype \"\" shows #8\n"
              "#8 package \"Netz\" in #6 stereotype \"ILITOPIC\"\n"
              "  property \"INTERLIS\" \"ModelPos\" = \"0\"\n"
              "#9 class diagram \"Main\" in #8 stereotype \"\" shows #10 #11 #12\n"
              "#10 class \"Punkt\" in #8 stereotype \"\"\n"
              "  property \"INTERLIS\" \"Optional\" = \"False\"\n"
              "  property \"INTERLIS\" \"TopicPos\" = \"0\"\n"
              "  attribute \"Nr\" type \"TEXT\" initial \"\" stereotype \"\"\n"
              "  property \"INTERLIS\" \"Ident\" = \"0\"\n"
              "  property \"INTERLIS\" \"Konsistenzbedingung\" = \"\"\n"
              "  property \"INTERLIS\" \"Optional\" = \"False\"\n"
              "  property \"INTERLIS\" \"TablePos\" = \"0\"\n"
              "  property \"INTERLIS\" \"Wertebereich\" = \"TEXT*5\"\n"
              "  attribute \"Lage\" type \"COORD2\" initial \"\" stereotype \"\"\n"
              "  property \"INTERLIS\" \"Ident\" = \"\"\n"
              "  property \"INTERLIS\" \"Konsistenzbedingung\" = \"gemessen\"\n"
              "  property \"INTERLIS\" \"Optional\" = \"True\"\n"
              "  property \"INTERLIS\" \"TablePos\" = \"1\"\n"
              "  property \"INTERLIS\" \"Wertebereich\" = \"COORD2 0.000 0.000 999.999 999.999\"\n"
              "#11 class \"Strecke\" in #8 stereotype \"\"\n"
              "  property \"INTERLIS\" \"Optional\" = \"True\"\n"
              "  property \"INTERLIS\" \"TopicPos\" = \"1\"\n"
              "  attribute \"Art\" type \"Farbe\" initial \"\" stereotype \"\"\n"
              "  property \"INTERLIS\" \"Ident\" = \"\"\n"
              "  property \"INTERLIS\" \"Konsistenzbedingung\" = \"\"\n"
              "  property \"INTERLIS\" \"Optional\" = \"False\"\n"
              "  property \"INTERLIS\" \"TablePos\" = \"1\"\n"
              "#12 relation \"\" in #8 stereotype \"\"\n"
              "  end 1 \"\" at #11 navigable false multiplicity \"1\" stereotype \"\"\n"
              "  property \"INTERLIS\" \"Ident\" = \"\"\n"
              "  property \"INTERLIS\" \"Konsistenzbedingung\" = \"\"\n"
              "  property \"INTERLIS\" \"TablePos\" = \"0\"\n"
              "  end 2 \"Von\" at #10 navigable true multiplicity \"1\" stereotype \"\"\n"
              "#13 component package \"Component View\" in - stereotype \"\"\n"
              "#14 component diagram \"Main\" in #13 stereotype \"\" shows #15\n"
              "#15 component \"demo\" in #13 stereotype \"Generic Package\" language \"INTERLIS\" classes #5 #10 #11\n");
    // The outline lists a component's classes in model order; they were
    // assigned tables first, then the domain.
    const RoseList<RoseClass> assigned = app().activeModel().allComponents().itemAt(1).componentClasses();
    // Rose lists are counted from 1, so the valid indexes are 1 to 3. The ASSERT keeps the calls
    // below from asking for an item that is not there.
    ASSERT_EQ(assigned.itemCount(), 3);
    EXPECT_EQ(assigned.itemAt(1).elementName(), "Punkt");
    EXPECT_EQ(assigned.itemAt(2).elementName(), "Strecke");
    EXPECT_EQ(assigned.itemAt(3).elementName(), "Farbe");
}

TEST_F(ImportTest, DemoWritesThePropertiesInTheirOrder)
{
    importFile(demoPath);
    const json m = model();
    const json& transfer = packageAt(m, {"Demo"});
    // The vector comparison covers names, values and order at once. The free format still writes
    // its line size and TID size, as empty texts, so the properties are there in either format.
    EXPECT_EQ(iliProperties(transfer), (Properties{{"FmtFree", "True"},
                                                   {"FmtLinesize", ""},
                                                   {"FmtTIDsize", ""},
                                                   {"CodeFont", ""},
                                                   {"CodeBlank", "95"},
                                                   {"CodeUndefined", "64"},
                                                   {"CodeContinue", "92"},
                                                   {"CodeTID", "ANY"}}));
    const json& topic = packageAt(m, {"Demo", "Plan", "Netz"});
    const json& punkt = named(listOf(topic, "classes"), "Punkt");
    EXPECT_EQ(iliProperties(punkt), (Properties{{"Optional", "False"}, {"TopicPos", "0"}}));
    EXPECT_EQ(iliProperties(named(listOf(punkt, "attributes"), "Nr")),
              (Properties{{"Optional", "False"},
                          {"Konsistenzbedingung", ""},
                          {"TablePos", "0"},
                          {"Wertebereich", "TEXT*5"},
                          {"Ident", "0"}}));
    ASSERT_EQ(listOf(topic, "relations").size(), 1u);
    const json& relation = topic["relations"][0];
    // The first end is the one at the referencing table and carries the properties of the relation
    // attribute. It has no Optional property; the multiplicity of the other end expresses that.
    EXPECT_EQ(iliProperties(relation["ends"][0]),
              (Properties{{"Konsistenzbedingung", ""}, {"TablePos", "0"}, {"Ident", ""}}));
    EXPECT_TRUE(iliProperties(relation["ends"][1]).empty());
}

TEST_F(ImportTest, DemoGeneratesTheExampleTextAgain)
{
    importFile(demoPath);
    ASSERT_TRUE(rose->log().empty()) << rose->log().front();

    // The round trip: the tree just imported is written out again. Unlike the import, the
    // generation logs a line on success, so the log must hold exactly that one line.
    EXPECT_TRUE(generateCommand(app()).completed);
    const std::string target = dir.path("demo.ili");
    EXPECT_EQ(rose->log(), (std::vector<std::string>{"INTERLIS: erstelle *" + target + "*"}));
    EXPECT_EQ(slurp(target), demoGenerated);
}

TEST_F(ImportTest, ReleasesEveryHandleItTook)
{
    importFile(dataDir + "/import_features.ili");
    ASSERT_TRUE(rose->log().empty()) << rose->log().front();
    // Looks for leftovers after the command has returned: no list object may be alive, and the
    // model may not be referenced by anyone. This has to come before the handles taken below,
    // which raise these counts themselves.
    EXPECT_EQ(rose->liveLists(), 0u);
    EXPECT_EQ(standin::referenceCount(rose->model()), 0);

    // Each element is held here by exactly one handle, so the count is 1.
    RoseModel m = app().activeModel();
    RoseComponent component = m.allComponents().itemAt(1);
    EXPECT_EQ(standin::referenceCount(component.dispatch()), 1);
    RoseList<RoseClass> classes = component.componentClasses();
    ASSERT_EQ(classes.itemCount(), 8);
    // Starts at 1 and includes the count, as Rose numbers its items. The list is still alive here,
    // so a count of 1 also shows that it holds no reference of its own to a class it has handed
    // out.
    for (int16_t i = 1; i <= classes.itemCount(); ++i) {
        RoseClass cls = classes.itemAt(i);
        SCOPED_TRACE(cls.elementName());
        EXPECT_EQ(standin::referenceCount(cls.dispatch()), 1);
        // The owner is fetched anew for each class and dropped at the end of the round. Several
        // classes share a package, so a handle left over from one round would show up as a count
        // of 2 in the next.
        RosePackage owner = cls.owningPackage();
        EXPECT_EQ(standin::referenceCount(owner.dispatch()), 1);
    }
}

// ---- the features of one file: levels, relations, identifiers, format -------

class ImportFeatures : public ImportTest {
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        importFile(dataDir + "/import_features.ili");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests do not run on
        // a half-built model.
        ASSERT_TRUE(rose->log().empty()) << rose->log().front();
        m = model();
    }
    // The model as saved right after the import. The tests share the input but not this object:
    // the fixture is built anew for each test.
    json m;
};

TEST_F(ImportFeatures, PackagesNestTransferModelTopicsInNameOrder)
{
    const json& top = m["logicalView"];
    EXPECT_EQ(namesOf(listOf(top, "packages")), (std::vector<std::string>{"Merkmale"}));
    const json& transfer = packageAt(m, {"Merkmale"});
    EXPECT_EQ(core(transfer["stereotype"]), "ILITRANSFER");
    const json& model = packageAt(m, {"Merkmale", "Basis"});
    EXPECT_EQ(core(model["stereotype"]), "ILIMODEL");
    // Written Zweig, Anlagen, Leer; created in ascending name order.
    EXPECT_EQ(namesOf(listOf(model, "packages")), (std::vector<std::string>{"Anlagen", "Leer", "Zweig"}));
    // Topic packages are the innermost level: what a topic holds becomes classes and relations,
    // not further packages.
    for (const char* topic : {"Anlagen", "Leer", "Zweig"}) {
        SCOPED_TRACE(topic);
        const json& p = packageAt(m, {"Merkmale", "Basis", topic});
        EXPECT_EQ(core(p["stereotype"]), "ILITOPIC");
        EXPECT_TRUE(listOf(p, "packages").empty());
    }
    // Each topic package keeps the place of its topic in the file.
    EXPECT_EQ(iliProperties(packageAt(m, {"Merkmale", "Basis", "Zweig"})), (Properties{{"ModelPos", "0"}}));
    EXPECT_EQ(iliProperties(packageAt(m, {"Merkmale", "Basis", "Anlagen"})), (Properties{{"ModelPos", "1"}}));
    EXPECT_EQ(iliProperties(packageAt(m, {"Merkmale", "Basis", "Leer"})), (Properties{{"ModelPos", "2"}}));
    // Every created package has exactly one class diagram "Main".
    for (const auto& path : std::vector<std::vector<std::string>>{{"Merkmale"},
                                                                  {"Merkmale", "Basis"},
                                                                  {"Merkmale", "Basis", "Anlagen"},
                                                                  {"Merkmale", "Basis", "Leer"},
                                                                  {"Merkmale", "Basis", "Zweig"}}) {
        SCOPED_TRACE(path.back());
        EXPECT_EQ(namesOf(listOf(packageAt(m, path), "classDiagrams")), (std::vector<std::string>{"Main"}));
    }
}

TEST_F(ImportFeatures, TablesGetOptionalAndTheirPositionInTheTopic)
{
    // TopicPos counts the tables within one topic, so Ast in Zweig starts at 0 again. Schacht,
    // declared as OPTIONAL TABLE, is the one with Optional set to True.
    struct {
        const char* topic;
        const char* table;
        Properties properties;
    } cases[] = {
        {"Anlagen", "Deckel", {{"Optional", "False"}, {"TopicPos", "0"}}},
        {"Anlagen", "Schacht", {{"Optional", "True"}, {"TopicPos", "1"}}},
        {"Zweig", "Ast", {{"Optional", "False"}, {"TopicPos", "0"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        const json& cls = named(listOf(packageAt(m, {"Merkmale", "Basis", c.topic}), "classes"), c.table);
        // Tables have no stereotype, and that is what tells them from domains, which are classes
        // too but carry "type". The message may index the key because it is evaluated just when
        // the key exists.
        EXPECT_FALSE(cls.contains("stereotype")) << cls["stereotype"];
        EXPECT_EQ(iliProperties(cls), c.properties);
    }
    // The tables come before the domain Zustand, although the file declares the domain first. The
    // order of creation is by kind and not by place in the file.
    EXPECT_EQ(namesOf(listOf(packageAt(m, {"Merkmale", "Basis", "Anlagen"}), "classes")),
              (std::vector<std::string>{"Deckel", "Schacht", "Zustand"}));
}

TEST_F(ImportFeatures, AttributesGetKeywordTextPositionAndIdentifiers)
{
    // Identifiers are numbered per topic in the order the import meets them:
    // Deckel (Nr) 0, Schacht (a, r) 1 and (a, b) 2; Zweig starts at 0 again.
    struct {
        const char* topic;
        const char* table;
        const char* name;
        const char* type;
        Properties properties;
    } cases[] = {
        {"Anlagen", "Deckel", "Nr", "TEXT",
         {{"Optional", "False"}, {"Konsistenzbedingung", "Nummer gem\xE4ss Pl\xE4nen"}, {"TablePos", "0"},
          {"Wertebereich", "TEXT*6"}, {"Ident", "0"}}},
        {"Anlagen", "Deckel", "Form", "ENUM",
         {{"Optional", "True"}, {"Konsistenzbedingung", ""}, {"TablePos", "1"},
          {"Wertebereich", "(rund,eckig)"}, {"Ident", ""}}},
        {"Anlagen", "Deckel", "Richtung", "GRADS",
         {{"Optional", "False"}, {"Konsistenzbedingung", ""}, {"TablePos", "2"},
          {"Wertebereich", "DEGREES 0.0 359.9"}, {"Ident", ""}}},
        {"Anlagen", "Schacht", "a", "TEXT",
         {{"Optional", "False"}, {"Konsistenzbedingung", ""}, {"TablePos", "0"},
          {"Wertebereich", "TEXT*10"}, {"Ident", "1 2"}}},
        // A domain type: the domain's name, no "Wertebereich".
        {"Anlagen", "Schacht", "b", "Zustand",
         {{"Optional", "True"}, {"Konsistenzbedingung", "\xD6l, F\xFC\xDF" "e, \x80"}, {"TablePos", "2"},
          {"Ident", "2"}}},
        {"Anlagen", "Schacht", "h", "Hoehe",
         {{"Optional", "False"}, {"Konsistenzbedingung", ""}, {"TablePos", "3"}, {"Ident", ""}}},
        {"Zweig", "Ast", "Nr", "TEXT",
         {{"Optional", "False"}, {"Konsistenzbedingung", ""}, {"TablePos", "0"},
          {"Wertebereich", "TEXT*4"}, {"Ident", "0"}}},
    };
    // The a of Schacht belongs to both identifiers and so has Ident "1 2", while b belongs to the
    // second and has "2". An attribute in no identifier has an empty text, which differs from "0",
    // the first identifier. TablePos jumps from 0 to 2 because the relation r takes position 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.name);
        const json& cls = named(listOf(packageAt(m, {"Merkmale", "Basis", c.topic}), "classes"), c.table);
        const json& attr = named(listOf(cls, "attributes"), c.name);
        EXPECT_EQ(core(attr["type"]), c.type);
        // An attribute without an initial value may lack the key altogether; that counts the same
        // as an empty text.
        EXPECT_EQ(attr.value("initialValue", json("")), "");
        EXPECT_EQ(iliProperties(attr), c.properties);
    }
    // Relation attributes are no Rose attributes.
    const json& schacht = named(listOf(packageAt(m, {"Merkmale", "Basis", "Anlagen"}), "classes"), "Schacht");
    // The relation attributes r and k are missing here. They keep their positions 1 and 4, from
    // which the generation can put them back in their places among the attributes.
    EXPECT_EQ(namesOf(listOf(schacht, "attributes")), (std::vector<std::string>{"a", "b", "h"}));
}

TEST_F(ImportFeatures, RelationAttributesBecomeRelationsWithTwoEnds)
{
    const json& topic = packageAt(m, {"Merkmale", "Basis", "Anlagen"});
    // Ends refer to their classes by quid, so the quids are looked up by name first. They are
    // assigned when the model is built and are not written into the test as constants.
    const std::string schacht = named(listOf(topic, "classes"), "Schacht")["quid"];
    const std::string deckel = named(listOf(topic, "classes"), "Deckel")["quid"];
    struct {
        const char* name;
        const char* targetMultiplicity;
        Properties referencing;
    } cases[] = {
        {"r", "1", {{"Konsistenzbedingung", "Verweis auf den Deckel"}, {"TablePos", "1"}, {"Ident", "1"}}},
        {"k", "0..1", {{"Konsistenzbedingung", ""}, {"TablePos", "4"}, {"Ident", ""}}},
    };
    const json& relations = listOf(topic, "relations");
    // The size is asserted before the loop because the relations are matched with the cases by
    // index. They come in the order of the file: r at position 1, then k at position 4.
    ASSERT_EQ(relations.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        // End 0 lies at the table that holds the attribute, end 1 at the table it refers to. The
        // reference can be followed from Schacht to Deckel and not back, which the two navigable
        // flags express.
        const json& ref = relations[i]["ends"][0];
        const json& target = relations[i]["ends"][1];
        EXPECT_EQ(ref["class"], schacht);
        EXPECT_EQ(ref["navigable"], false);
        EXPECT_EQ(ref["multiplicity"], "1");
        EXPECT_EQ(ref.value("name", json("")), "");
        EXPECT_EQ(iliProperties(ref), c.referencing);
        EXPECT_EQ(target["class"], deckel);
        EXPECT_EQ(target["navigable"], true);
        // OPTIONAL on a relation attribute ends up here: k gives "0..1" and r gives "1". The
        // multiplicity of the referencing end is "1" in both cases.
        EXPECT_EQ(target["multiplicity"], c.targetMultiplicity);
        EXPECT_EQ(core(target["name"]), c.name);
        EXPECT_TRUE(iliProperties(target).empty());
    }
}

TEST_F(ImportFeatures, DomainsBecomeTypeClassesOnTheirLevel)
{
    struct {
        std::vector<std::string> package;
        const char* name;
        const char* text;
        const char* position;   // in its DOMAIN section
    } cases[] = {
        {{"Merkmale"}, "Art", "(a,b (b1,b2),c)", "1"},
        {{"Merkmale"}, "Kt", "COORD2 480.000 70.000 850.000 310.000", "0"},
        {{"Merkmale", "Basis"}, "Hoehe", "DIM1 -100.0 4800.0", "0"},
        {{"Merkmale", "Basis", "Anlagen"}, "Zustand", "(gut,schlecht)", "0"},
        {{"Merkmale", "Basis", "Leer"}, "Stufe", "[1..9]", "0"},
    };
    // A domain lies in the package of the level that declares it: transfer, model or topic. The
    // position counts within its own DOMAIN section, so Hoehe, Zustand and Stufe each have 0
    // again.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const json& cls = named(listOf(packageAt(m, c.package), "classes"), c.name);
        EXPECT_EQ(core(cls["stereotype"]), "type");
        // The position of a domain is called ModelPos on every level, even inside a topic, where
        // tables use TopicPos. The range is kept as text, with its nested values and decimals as
        // written.
        EXPECT_EQ(iliProperties(cls), (Properties{{"Wertebereich", c.text}, {"ModelPos", c.position}}));
        EXPECT_TRUE(listOf(cls, "attributes").empty());
    }
    // Written Kt, Art; created in ascending name order.
    EXPECT_EQ(namesOf(listOf(packageAt(m, {"Merkmale"}), "classes")), (std::vector<std::string>{"Art", "Kt"}));
}

TEST_F(ImportFeatures, DiagramsShowWhatTheirPackageHolds)
{
    // Packages are shown before the domain classes of the same level, and in a topic the order is
    // tables, relations, domains. Basis stands before Art and Kt for that reason, and Zustand
    // comes last in Anlagen. The order here is also the order in which the items were put on the
    // diagram.
    struct {
        std::vector<std::string> package;
        std::vector<std::string> shows;
    } cases[] = {
        {{}, {"Merkmale"}},
        {{"Merkmale"}, {"Basis", "Art", "Kt"}},
        {{"Merkmale", "Basis"}, {"Anlagen", "Leer", "Zweig", "Hoehe"}},
        {{"Merkmale", "Basis", "Anlagen"}, {"Deckel", "Schacht", "->r", "->k", "Zustand"}},
        {{"Merkmale", "Basis", "Leer"}, {"Stufe"}},
        {{"Merkmale", "Basis", "Zweig"}, {"Ast"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.package.empty() ? "top" : c.package.back());
        const json& diagrams = listOf(packageAt(m, c.package), "classDiagrams");
        ASSERT_EQ(diagrams.size(), 1u);
        EXPECT_EQ(shown(m, diagrams[0]), c.shows);
    }
    // The component view has a single diagram that was there before the import; the new component
    // is added to it and no second diagram is made.
    const json& componentDiagrams = listOf(m["componentView"], "componentDiagrams");
    ASSERT_EQ(componentDiagrams.size(), 1u);
    EXPECT_EQ(shown(m, componentDiagrams[0]), (std::vector<std::string>{"import_features"}));
}

TEST_F(ImportFeatures, TheComponentHoldsEveryCreatedClass)
{
    const json& components = listOf(m["componentView"], "components");
    ASSERT_EQ(components.size(), 1u);
    const json& component = components[0];
    EXPECT_EQ(core(component["name"]), "import_features");
    EXPECT_EQ(core(component["stereotype"]), "Generic Package");
    EXPECT_EQ(core(component["language"]), "INTERLIS");

    // The component refers to its classes by quid, so a table of names is built from the whole
    // logical view first. The walk descends into the subpackages because classes lie on three
    // levels.
    std::map<std::string, std::string> classNames;
    std::function<void(const json&)> walk = [&](const json& pkg) {
        for (const json& c : listOf(pkg, "classes"))
            classNames[c["quid"].get<std::string>()] = core(c["name"]);
        for (const json& sub : listOf(pkg, "packages"))
            walk(sub);
    };
    walk(m["logicalView"]);
    std::vector<std::string> assigned;
    // A quid that belongs to no class would give an empty name through the map's index operator,
    // and the comparison below would then show the gap.
    for (const json& ref : listOf(component, "classes"))
        assigned.push_back(classNames[ref.get<std::string>()]);
    // Topic by topic (tables, then the topic's domains), then the model's and
    // the transfer's domains.
    EXPECT_EQ(assigned,
              (std::vector<std::string>{"Deckel", "Schacht", "Zustand", "Stufe", "Ast", "Hoehe", "Art", "Kt"}));
}

TEST_F(ImportFeatures, TransferPackageHoldsTheFixedFormatAndTheCoding)
{
    // The last property is written because the TID is given as an explanation in the file; with
    // I16, I32 or ANY it is absent. DEFAULT is stored as its number, here 64 and 92, while the
    // blank is the file's own value 32.
    EXPECT_EQ(iliProperties(packageAt(m, {"Merkmale"})),
              (Properties{{"FmtFree", "False"},
                          {"FmtLinesize", "80"},
                          {"FmtTIDsize", "12"},
                          {"CodeFont", "Schrift \xE4"},
                          {"CodeBlank", "32"},
                          {"CodeUndefined", "64"},
                          {"CodeContinue", "92"},
                          {"CodeTID", "Erlaeuterung"},
                          {"CodeTIDErlaeuterung", "Nummer gem\xE4ss \x80-Katalog"}}));
}

TEST_F(ImportFeatures, GeneratesTheSameDefinitionsAgain)
{
    // Generating from the imported tree checks what the single properties are for: without the
    // stored positions the text could not come out in the order of the file.
    EXPECT_TRUE(generateCommand(app()).completed);
    const std::string target = dir.path("import_features.ili");
    EXPECT_EQ(rose->log(), (std::vector<std::string>{"INTERLIS: erstelle *" + target + "*"}));
    // Topics come out as Zweig, Anlagen, Leer, by their ModelPos 0, 1, 2, although their packages
    // were created in name order. The literals are split after some hex escapes because an escape
    // takes in every hex digit that follows: "\xFC" directly before the b of the next word would
    // be read as one longer number.
    EXPECT_EQ(slurp(target),
              "!! Merkmale des Imports: Bereiche auf drei Stufen, Beziehungen, IDENT.\r\n"
              "!! Kommentar mit Umlauten: \xE4\xF6\xFC \xDF \x80 - wird \xFC" "berlesen.\r\n"
              "TRANSFER Merkmale;\r\n"
              "\tDOMAIN\r\n"
              "\t\tKt = COORD2 480.000 70.000 850.000 310.000;\r\n"
              "\t\tArt = (a,b (b1,b2),c);\r\n"
              "\tMODEL Basis\r\n"
              "\t\tDOMAIN\r\n"
              "\t\t\tHoehe = DIM1 -100.0 4800.0;\r\n"
              "\t\tTOPIC Zweig =\r\n"
              "\t\t\tTABLE Ast =\r\n"
              "\t\t\t\tNr : TEXT*4;\r\n"
              "\t\t\tIDENT\r\n"
              "\t\t\t\tNr;\r\n"
              "\t\t\tEND Ast;\r\n"
              "\t\tEND Zweig.\r\n"
              "\t\tTOPIC Anlagen =\r\n"
              "\t\t\tDOMAIN\r\n"
              "\t\t\t\tZustand = (gut,schlecht);\r\n"
              "\t\t\tTABLE Deckel =\r\n"
              "\t\t\t\tNr : TEXT*6 //Nummer gem\xE4ss Pl\xE4nen//;\r\n"
              "\t\t\t\tForm : OPTIONAL (rund,eckig);\r\n"
              "\t\t\t\tRichtung : DEGREES 0.0 359.9;\r\n"
              "\t\t\tIDENT\r\n"
              "\t\t\t\tNr;\r\n"
              "\t\t\tEND Deckel;\r\n"
              "\t\t\tOPTIONAL TABLE Schacht =\r\n"
              "\t\t\t\ta : TEXT*10;\r\n"
              "\t\t\t\tr : -> Deckel //Verweis auf den Deckel//;\r\n"
              "\t\t\t\tb : OPTIONAL Zustand //\xD6l, F\xFC\xDF" "e, \x80//;\r\n"
              "\t\t\t\th : Hoehe;\r\n"
              "\t\t\t\tk : OPTIONAL -> Deckel;\r\n"
              "\t\t\tIDENT\r\n"
              "\t\t\t\ta, r;\r\n"
              "\t\t\t\ta, b;\r\n"
              "\t\t\tEND Schacht;\r\n"
              "\t\tEND Anlagen.\r\n"
              "\t\tTOPIC Leer =\r\n"
              "\t\t\tDOMAIN\r\n"
              "\t\t\t\tStufe = [1..9];\r\n"
              "\t\tEND Leer.\r\n"
              "\tEND Basis.\r\n"
              "FORMAT FIX WITH LINESIZE=80, TIDSIZE=12;\r\n"
              "CODE\r\n"
              "\tFONT=//Schrift \xE4//;\r\n"
              "\tBLANK=32, UNDEFINED=DEFAULT, CONTINUE=DEFAULT;\r\n"
              "\tTID=//Nummer gem\xE4ss \x80-Katalog//;\r\n"
              "END.\r\n");
}

// ---- format and coding -----------------------------------------------------------

TEST_F(ImportTest, FormatAndCodingPropertiesOfTheTransferPackage)
{
    // Numbers are stored in decimal however they were written: 0x20 becomes "32" and 0x5C becomes
    // "92". A size of 0 is stored as "0" and so stays distinct from the empty text of the free
    // format. The explanation keeps its blanks, and an empty one still writes its property.
    struct {
        const char* name;
        const char* format;
        const char* code;
        Properties properties;
    } cases[] = {
        {"FreeI16", "FORMAT FREE;", "BLANK = DEFAULT, UNDEFINED = DEFAULT, CONTINUE = DEFAULT; TID = I16;",
         {{"FmtFree", "True"}, {"FmtLinesize", ""}, {"FmtTIDsize", ""}, {"CodeFont", ""}, {"CodeBlank", "95"},
          {"CodeUndefined", "64"}, {"CodeContinue", "92"}, {"CodeTID", "I16"}}},
        {"FixI32", "FORMAT FIX WITH LINESIZE = 120, TIDSIZE = 10;",
         "BLANK = 0x20, UNDEFINED = 95, CONTINUE = 0; TID = I32;",
         {{"FmtFree", "False"}, {"FmtLinesize", "120"}, {"FmtTIDsize", "10"}, {"CodeFont", ""},
          {"CodeBlank", "32"}, {"CodeUndefined", "95"}, {"CodeContinue", "0"}, {"CodeTID", "I32"}}},
        {"FixAnyWithFont", "FORMAT FIX WITH LINESIZE = 0, TIDSIZE = 0;",
         "FONT = //ISO 8859-1//; BLANK = DEFAULT, UNDEFINED = 0x40, CONTINUE = 0x5C; TID = ANY;",
         {{"FmtFree", "False"}, {"FmtLinesize", "0"}, {"FmtTIDsize", "0"}, {"CodeFont", "ISO 8859-1"},
          {"CodeBlank", "95"}, {"CodeUndefined", "64"}, {"CodeContinue", "92"}, {"CodeTID", "ANY"}}},
        {"FreeExplained", "FORMAT FREE;",
         "BLANK = DEFAULT, UNDEFINED = DEFAULT, CONTINUE = DEFAULT; TID = // laufende Nummer //;",
         {{"FmtFree", "True"}, {"FmtLinesize", ""}, {"FmtTIDsize", ""}, {"CodeFont", ""}, {"CodeBlank", "95"},
          {"CodeUndefined", "64"}, {"CodeContinue", "92"}, {"CodeTID", "Erlaeuterung"},
          {"CodeTIDErlaeuterung", " laufende Nummer "}}},
        {"EmptyExplanation", "FORMAT FREE;", "BLANK = DEFAULT, UNDEFINED = DEFAULT, CONTINUE = DEFAULT; TID = ////;",
         {{"FmtFree", "True"}, {"FmtLinesize", ""}, {"FmtTIDsize", ""}, {"CodeFont", ""}, {"CodeBlank", "95"},
          {"CodeUndefined", "64"}, {"CodeContinue", "92"}, {"CodeTID", "Erlaeuterung"},
          {"CodeTIDErlaeuterung", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name serves as file name and as transfer name. The cases are all imported into
        // the same model, which refuses a transfer or a component file it already has, so both
        // must differ from case to case.
        const std::string path = dir.writeCore(std::string(c.name) + ".ili",
                                           std::string("TRANSFER ") + c.name +
                                               ";\r\nMODEL M\r\nTOPIC T =\r\nTABLE X =\r\nn : TEXT*1;\r\n"
                                               "NO IDENT\r\nEND X;\r\nEND T.\r\nEND M.\r\n" +
                                               c.format + "\r\nCODE " + c.code + "\r\nEND.\r\n");
        importFile(path);
        ASSERT_TRUE(rose->log().empty()) << rose->log().front();
        // The temporary model lives until the end of the whole expression. That is long enough,
        // because packageAt returns a reference into it and iliProperties copies the values out.
        EXPECT_EQ(iliProperties(packageAt(model(), {c.name})), c.properties);
    }
}

// The grammar wants at least one topic; with one table and no domain at any
// level the skeleton is complete all the same.
TEST_F(ImportTest, TransferWithoutDomainsGetsTheWholeSkeleton)
{
    // The smallest file for this purpose: one attribute, no identifier, no domain. It shows that
    // packages, diagrams and the component do not depend on a DOMAIN section being there.
    importFile(dir.writeCore("Knapp.ili", "TRANSFER Knapp;\r\nMODEL M\r\nTOPIC T =\r\nTABLE X =\r\nn : DATE;\r\n"
                                      "NO IDENT\r\nEND X;\r\nEND T.\r\nEND M.\r\nFORMAT FREE;\r\nCODE BLANK = DEFAULT, "
                                      "UNDEFINED = DEFAULT, CONTINUE = DEFAULT; TID = ANY;\r\nEND.\r\n"));
    ASSERT_TRUE(rose->log().empty()) << rose->log().front();
    const json m = model();
    // Each package shows just the one thing below it, since there are no domains to add after it.
    struct {
        std::vector<std::string> package;
        const char* stereotype;
        std::vector<std::string> shows;
    } cases[] = {
        {{"Knapp"}, "ILITRANSFER", {"M"}},
        {{"Knapp", "M"}, "ILIMODEL", {"T"}},
        {{"Knapp", "M", "T"}, "ILITOPIC", {"X"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.package.back());
        const json& p = packageAt(m, c.package);
        EXPECT_EQ(core(p["stereotype"]), c.stereotype);
        const json& diagrams = listOf(p, "classDiagrams");
        ASSERT_EQ(diagrams.size(), 1u);
        EXPECT_EQ(core(diagrams[0]["name"]), "Main");
        EXPECT_EQ(shown(m, diagrams[0]), c.shows);
    }
    EXPECT_TRUE(listOf(packageAt(m, {"Knapp"}), "classes").empty());
    EXPECT_TRUE(listOf(packageAt(m, {"Knapp", "M"}), "classes").empty());
    const json& x = named(listOf(packageAt(m, {"Knapp", "M", "T"}), "classes"), "X");
    // A base type without any further range still gets its Wertebereich, equal to the keyword. A
    // property is left out for domain types, not for short base types.
    EXPECT_EQ(core(x["attributes"][0]["type"]), "DATE");
    EXPECT_EQ(iliProperties(x["attributes"][0]),
              (Properties{{"Optional", "False"}, {"Konsistenzbedingung", ""}, {"TablePos", "0"},
                          {"Wertebereich", "DATE"}, {"Ident", ""}}));
    EXPECT_EQ(namesOf(listOf(m["componentView"], "components")), (std::vector<std::string>{"Knapp"}));
}

// ---- file names, repeated imports, the chooser --------------------------------

// The component is named up to the file name's first point; a file name that
// is not that name and ".ili" is kept whole as the component's CodeName, so
// that the file is generated under the name it came from.
TEST_F(ImportTest, ComponentIsNamedByTheFileNameUpToItsFirstPointAndKeepsTheWholeName)
{
    // The directory name holds a point on purpose: cutting the whole path at its first point would
    // give "x" as the component name and not "Teil".
    fs::create_directories(nativePath(dir.path("x.y")));
    struct {
        const char* file;
        const char* component;
        const char* codeName;   // "" for none
    } cases[] = {
        {"Grund.ili", "Grund", ""},
        {"a.b.ili", "a", "a.b.ili"},
        {"Ohne", "Ohne", "Ohne"},
        {"Gross.ILI", "Gross", "Gross.ILI"},
        {"x.y/Teil.ili", "Teil", ""},                  // a point in the directory does not count
        {"sub\\Rand.v2.ili", "Rand", "Rand.v2.ili"},   // a backslash separates too
        {"Gew\xE4sser.ili", "Gew\xE4sser", ""},
        {"DM.01-AV-CH_24d.ili", "DM", "DM.01-AV-CH_24d.ili"},
    };
    // Each file holds a transfer of its own: the model refuses one it holds already.
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        // The number of files imported so far makes the transfer name unique: Demo0, Demo1 and so
        // on. The file name can therefore be the one thing that the cases test.
        importFile(dir.writeCore(c.file, demoAs("Demo" + std::to_string(expected.size()))));
        EXPECT_TRUE(rose->log().empty()) << c.file << ": " << rose->log().front();
        expected.push_back(c.component);
    }
    const json m = model();
    const json& components = listOf(m["componentView"], "components");
    EXPECT_EQ(namesOf(components), expected);
    ASSERT_EQ(components.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        std::vector<std::pair<std::string, std::string>> properties;
        // True when the text is not empty. The CodeName is expected where component name plus
        // ".ili" differs from the file name: "a" would give "a.ili" and not "a.b.ili", and "Gross"
        // would give "Gross.ili" and not "Gross.ILI".
        if (*cases[i].codeName)
            properties.emplace_back("CodeName", cases[i].codeName);
        EXPECT_EQ(iliProperties(components[i]), properties) << cases[i].file;
    }
}

// A transfer the model holds already, wherever in the logical view its
// package lies, is refused before anything is created; a package of that
// name that is no transfer package does not count.
TEST_F(ImportTest, ATransferTheModelHoldsIsRefusedWhole)
{
    const std::string refusal = "> ist schon im Modell: Paket <";
    // The message of a refused import has two lines in one log entry: the reason with the advice,
    // then the name of the file that was not imported.
    const std::string advice = ">; zuerst dieses Paket (mit seiner Komponente) l\xF6schen, dann erneut importieren\n"
                               "INTERLIS-Datenmodell Datei <" + demoPath + "> nicht importiert";
    // Each case prepares a model of its own and then imports the example. A refusal needs a
    // package with the transfer's name, the stereotype ILITRANSFER and a model package of the same
    // name below it: Demo with PlanF is let in beside Demo with Plan. In the first case the
    // component demo exists as well, and the line about the transfer is the one reported.
    struct {
        const char* name;
        std::function<void(Import&, const RoseApplication&)> before;
        std::string line;   // "": imported
    } cases[] = {
        {"ImportedBefore",
         [](Import& command, const RoseApplication& app) {
             command.importIli(app, [](std::string& chosen) {
                 chosen = demoPath;
                 return true;
             });
         },
         "INTERLIS: Transfer <Demo" + refusal + "Logical View::Demo" + advice},
        {"MovedIntoAFolder",
         [](Import&, const RoseApplication& app) {
             RosePackage moved = app.activeModel().topPackage().newSubPackage("Ablage").newSubPackage("Demo");
             moved.setStereotype("ILITRANSFER");
             moved.newSubPackage("Plan").setStereotype("ILIMODEL");
         },
         "INTERLIS: Transfer <Demo" + refusal + "Logical View::Ablage::Demo" + advice},
        // A language version: another model under the same TRANSFER.
        {"SameTransferOtherModel",
         [](Import&, const RoseApplication& app) {
             RosePackage other = app.activeModel().topPackage().newSubPackage("Demo");
             other.setStereotype("ILITRANSFER");
             other.newSubPackage("PlanF").setStereotype("ILIMODEL");
         },
         ""},
        // Another transfer whose component writes demo.ili already.
        {"ComponentWritesTheFile",
         [](Import&, const RoseApplication& app) {
             app.activeModel().topComponentPackage().newComponent("demo");
         },
         "INTERLIS: Komponente <demo> schreibt schon die Datei <demo.ili>; zuerst diese Komponente l\xF6schen oder "
         "umbenennen, dann erneut importieren\nINTERLIS-Datenmodell Datei <" + demoPath + "> nicht importiert"},
        {"PackageOfTheNameIsNoTransfer",
         [](Import&, const RoseApplication& app) {
             app.activeModel().topPackage().newSubPackage("Demo").setStereotype("ILIMODEL");
         },
         ""},
        {"OtherTransfer",
         [this](Import& command, const RoseApplication& app) {
             const std::string other = dir.writeCore("other.ili", demoAs("Anders"));
             command.importIli(app, [&other](std::string& chosen) {
                 chosen = other;
                 return true;
             });
         },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new model and a new command object for each case, so that one preparation cannot cause
        // the refusal expected in another. The model file is named after the case for the same
        // reason.
        auto fresh = standin::Rose::create(dir.path(std::string(c.name) + ".json"));
        const RoseApplication freshApp(RoseHandle::borrowed(fresh->application()));
        Import command;
        c.before(command, freshApp);
        ASSERT_TRUE(fresh->log().empty()) << fresh->log().front();
        // Saved after the preparation, so the comparison below sees just what the second import
        // does. The log is checked before this for the same reason: a failed preparation must not
        // pass for a refusal.
        standin::saveModel(*fresh);
        const std::string before = slurp(nativePath(fresh->path()));

        const ImportReport report = command.importIli(freshApp, [](std::string& chosen) {
            chosen = demoPath;
            return true;
        });
        standin::saveModel(*fresh);
        // A refusal has to leave the saved file equal byte for byte, which shows that the check
        // runs before the first element is created. For an accepted import the file must differ,
        // so that an import that silently does nothing fails the test.
        if (c.line.empty()) {
            EXPECT_EQ(report.result, ImportResult::imported);
            EXPECT_TRUE(fresh->log().empty());
            EXPECT_NE(slurp(nativePath(fresh->path())), before);
        } else {
            EXPECT_EQ(report.result, ImportResult::failed);
            EXPECT_EQ(fresh->log(), (std::vector<std::string>{c.line}));
            EXPECT_EQ(slurp(nativePath(fresh->path())), before);
        }
        // Holds for refused imports too: the search through the packages takes lists, and they
        // have to be released on the way out.
        EXPECT_EQ(fresh->liveLists(), 0u);
    }
}

// The lists of the model that the import adds to count what they hold: a top
// package with as many packages as Rose counts takes no transfer more, and
// nothing is created.
TEST_F(ImportTest, AFullListOfTheModelRefusesTheImport)
{
    const RosePackage top = app().activeModel().topPackage();
    // Rose counts its items in 16 bits, up to 32767. Filled to that number the list is still
    // valid, and the transfer package would be item 32768, the number named in the message.
    for (int i = 0; i < 32767; ++i)
        top.newSubPackage("P" + std::to_string(i));
    const std::string before = standin::outline(*rose);

    importFile(demoPath);
    EXPECT_EQ(rose->log(), (std::vector<std::string>{
                               "INTERLIS: Liste der Pakete im Paket <Logical View>: 32768 Eintr\xE4ge, Rose z\xE4hlt "
                               "h\xF6" "chstens 32767\nINTERLIS-Datenmodell Datei <" + demoPath + "> nicht importiert"}));
    // The outline covers the component view too, so it also shows that no component was left
    // behind by the refused import.
    EXPECT_EQ(standin::outline(*rose), before);
    EXPECT_EQ(rose->liveLists(), 0u);
}

TEST_F(ImportTest, CancelledChooserDoesNothing)
{
    // The chooser sets a valid path and still returns false. The return value decides, so the path
    // must be ignored.
    int asked = 0;
    importCommand(app(), [&](std::string& path) {
        ++asked;
        path = demoPath;
        return false;
    });
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(rose->log().empty());
    std::string difference;
    // Compares with a newly created model, which lives until the end of this statement. On a
    // mismatch, difference holds the text for the message.
    EXPECT_TRUE(standin::sameModel(*rose, *standin::Rose::create(), &difference)) << difference;
}

TEST_F(ImportTest, ResultSaysWhetherTheFileWasImported)
{
    // An import that is cancelled or cannot read its file reports empty names and zero counts, so
    // these fields mean something just with the result imported. Cancelling logs nothing, while a
    // failure logs one entry.
    const struct {
        const char* name;
        std::string path;   // "": the chooser is cancelled
        ImportResult result;
        std::size_t lines;
        std::string transfer, model;   // what was read
        std::size_t topics, tables;
    } cases[] = {
        {"imported", demoPath, ImportResult::imported, 0, "Demo", "Plan", 1, 2},
        {"importedUmlauts", dataDir + "/import_umlaute.ili", ImportResult::imported, 0, "Gewaesser", "Hydro", 1, 2},
        {"cancelled", "", ImportResult::cancelled, 0, "", "", 0, 0},
        {"failed", dir.path("fehlt.ili"), ImportResult::failed, 1, "", "", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own model. Two of them import a file, and the number of log entries
        // is compared, so nothing may carry over.
        auto fresh = standin::Rose::create();
        const RoseApplication freshApp(RoseHandle::borrowed(fresh->application()));
        const ImportReport report = importCommand(freshApp, [&c](std::string& chosen) {
            chosen = c.path;
            return !c.path.empty();
        });
        EXPECT_EQ(report.result, c.result);
        EXPECT_EQ(fresh->log().size(), c.lines);
        EXPECT_EQ(report.transfer, c.transfer);
        EXPECT_EQ(report.model, c.model);
        EXPECT_EQ(report.topics, c.topics);
        EXPECT_EQ(report.tables, c.tables);
    }
}

// ---- failures before anything is created --------------------------------------

TEST_F(ImportTest, FailedReadLogsOneLineAndCreatesNothing)
{
    const std::string head = "TRANSFER T;\r\nMODEL M\r\n";
    const std::string tail = "END M.\r\nFORMAT FREE;\r\nCODE\r\nBLANK = DEFAULT, UNDEFINED = DEFAULT, "
                             "CONTINUE = DEFAULT;\r\nTID = ANY;\r\nEND.\r\n";
    const std::string table = "TABLE X =\r\nn : TEXT*3;\r\nNO IDENT\r\nEND X;\r\n";
    struct {
        const char* name;
        std::string text;   // empty: no file
        std::string line;   // "%s" stands for the path
    } cases[] = {
        {"SyntaxError", head + "TOPIC A =\r\nEND A.\r\n",
         "INTERLIS: Zeile 4: parse error\nINTERLIS-Datenmodell Datei <%s> nicht vollst\xE4ndig gelesen"},
        {"OpenExplanation", head + "TOPIC A =\r\nTABLE X =\r\nn : TEXT*3 //offen;\r\n",
         "INTERLIS: Zeile 6: Ende der Datei in Erl\xE4uterung (//...//)\nZeile 6: parse error\n"
         "INTERLIS-Datenmodell Datei <%s> nicht vollst\xE4ndig gelesen"},
        {"Missing", "", "INTERLIS: Kann INTERLIS-Datenmodell Datei <%s> nicht zum lesen \xF6" "ffnen"},
        {"DuplicateTopic", head + "TOPIC A =\r\n" + table + "END A.\r\nTOPIC A =\r\n" + table + "END A.\r\n" + tail,
         "INTERLIS: thema with duplicate key'A'"},
        {"RelationToLaterTable",
         head + "TOPIC A =\r\nTABLE Y =\r\nv : -> X;\r\nNO IDENT\r\nEND Y;\r\n" + table + "END A.\r\n" + tail,
         "INTERLIS: keine Tabelle <X> in Thema <A>"},
        {"UnknownIdentAttribute", head + "TOPIC A =\r\nTABLE X =\r\nn : TEXT*3;\r\nIDENT z;\r\nEND X;\r\nEND A.\r\n" + tail,
         "INTERLIS: kein Attribut <z> definiert"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty text means that no file is written; the path then points to a name that does
        // not exist in the temporary directory.
        const std::string path = c.text.empty() ? dir.path("fehlt.ili") : dir.writeCore(std::string(c.name) + ".ili", c.text);
        // The path is known just at run time, so it is put in here. Messages without the
        // placeholder stay as they are.
        std::string expected = c.line;
        if (const auto at = expected.find("%s"); at != std::string::npos)
            expected.replace(at, 2, path);

        auto fresh = standin::Rose::create();
        RoseApplication freshApp(RoseHandle::borrowed(fresh->application()));
        importCommand(freshApp, [&path](std::string& chosen) {
            chosen = path;
            return true;
        });
        EXPECT_EQ(fresh->log(), (std::vector<std::string>{expected}));
        std::string difference;
        // A failed read must leave the model like a new one, which shows that creation starts
        // after the whole file has been read and its names have been resolved.
        EXPECT_TRUE(standin::sameModel(*fresh, *standin::Rose::create(), &difference)) << difference;
    }
}

TEST_F(ImportTest, OneCommandObjectReportsEachReadOnItsOwn)
{
    // The two files break off on different lines, 2 and 3. A line counter or message text carried
    // over from the first read would show in the second entry.
    const std::string bad1 = dir.writeCore("bad1.ili", "TRANSFER T;\r\nMODEL");
    const std::string bad2 = dir.writeCore("bad2.ili", "TRANSFER T;\r\nMODEL M\r\nTOPIC");
    // The returned lambda holds a copy of the path, so it does not depend on the argument that was
    // passed to this one.
    auto chooser = [](const std::string& path) {
        return [path](std::string& chosen) {
            chosen = path;
            return true;
        };
    };
    // One object for three reads, unlike importCommand in the other tests. The last read is a
    // valid file and must succeed after two failures without adding a log entry.
    Import command;
    command.importIli(app(), chooser(bad1));
    command.importIli(app(), chooser(bad2));
    command.importIli(app(), chooser(demoPath));
    EXPECT_EQ(rose->log(),
              (std::vector<std::string>{
                  "INTERLIS: Zeile 2: parse error\nINTERLIS-Datenmodell Datei <" + bad1 +
                      "> nicht vollst\xE4ndig gelesen",
                  "INTERLIS: Zeile 3: parse error\nINTERLIS-Datenmodell Datei <" + bad2 +
                      "> nicht vollst\xE4ndig gelesen"}));
    // The transfer T of the broken files must not appear: just the package of the third file was
    // created.
    EXPECT_EQ(namesOf(listOf(model()["logicalView"], "packages")), (std::vector<std::string>{"Demo"}));
}

// ---- rejected Rose calls ------------------------------------------------------------

// A model whose top package has no class diagram gets "Main" there, as Rose
// gives every model, showing the transfer package; the rest is as in a new
// model, and the generation writes the example again.
TEST_F(ImportTest, TopPackageWithoutClassDiagramGetsMain)
{
    // The logical view comes without the key classDiagrams, while the component view has its
    // diagram, so the import has one gap to fill.
    const std::string modelFile = dir.writeCore(
        "ohne-diagramm.json",
        R"({"format": "vantrel-model", "version": 1,
            "logicalView": {"name": "Logical View"},
            "componentView": {"name": "Component View", "componentDiagrams": [{"name": "Main"}]}})");
    auto loaded = standin::loadModel(modelFile);
    RoseApplication loadedApp(RoseHandle::borrowed(loaded->application()));
    const ImportReport report = importCommand(loadedApp, [](std::string& chosen) {
        chosen = demoPath;
        return true;
    });
    EXPECT_EQ(report.result, ImportResult::imported);
    EXPECT_TRUE(loaded->log().empty()) << loaded->log().front();

    // The reference: the same file imported into a new model, which has its top diagram from the
    // start. Equality of the two shows that the added diagram makes no other difference.
    auto fresh = standin::Rose::create();
    importCommand(RoseApplication(RoseHandle::borrowed(fresh->application())), [](std::string& chosen) {
        chosen = demoPath;
        return true;
    });
    std::string difference;
    EXPECT_TRUE(standin::sameModel(*loaded, *fresh, &difference)) << difference;

    standin::saveModel(*loaded);
    const json m = json::parse(slurp(nativePath(modelFile)));
    EXPECT_EQ(namesOf(listOf(m["logicalView"], "classDiagrams")), (std::vector<std::string>{"Main"}));
    EXPECT_EQ(shown(m, m["logicalView"]["classDiagrams"][0]), (std::vector<std::string>{"Demo"}));

    // The generated file lies next to the model file, and that was written into the temporary
    // directory; so the result is found there under the component's name.
    const GenerateResult generated = generateCommand(loadedApp);
    EXPECT_TRUE(generated.succeeded());
    EXPECT_EQ(slurp(nativePath(dir.path("demo.ili"))), demoGenerated);
}

// A model whose top component package has no component diagram: the import
// stops at its first component diagram, after it made the component.
TEST_F(ImportTest, RejectedRoseCallKeepsWhatWasCreated)
{
    // Here the logical view has its diagram and the component view has none: the opposite gap to
    // the test above, and one that the import does not fill.
    const std::string modelFile = dir.writeCore(
        "ohne-diagramm.json",
        R"({"format": "vantrel-model", "version": 1,
            "logicalView": {"name": "Logical View", "classDiagrams": [{"name": "Main"}]},
            "componentView": {"name": "Component View"}})");
    auto loaded = standin::loadModel(modelFile);
    RoseApplication loadedApp(RoseHandle::borrowed(loaded->application()));
    importCommand(loadedApp, [](std::string& chosen) {
        chosen = demoPath;
        return true;
    });
    EXPECT_EQ(loaded->log(),
              (std::vector<std::string>{
                  "INTERLIS: itemAt: index 1 is out of range (the list holds 0 items, counted from 1)"}));
    standin::saveModel(*loaded);
    const json m = json::parse(slurp(nativePath(modelFile)));
    // No packages, though the import failed on a diagram of the component view: component and
    // component diagram are handled before the logical view. The component stays, as the import
    // does not undo what it has created.
    EXPECT_TRUE(listOf(m["logicalView"], "packages").empty());
    const json& components = listOf(m["componentView"], "components");
    ASSERT_EQ(components.size(), 1u);
    EXPECT_EQ(core(components[0]["name"]), "demo");
    EXPECT_EQ(core(components[0]["language"]), "INTERLIS");
}

// Stands between the import and the stand-in: passes every call on, notes it,
// and makes one chosen call fail.
class Seam {
public:
    // What is kept of one call. The arguments leave out objects, so an index into args counts the
    // plain values and not the positions of the original call.
    struct Call {
        int32_t id;
        CallKind kind;
        std::string target;   // quid of the element called; empty for other objects
        std::vector<Variant> args;
    };

    int32_t failId = -1;
    CallKind failKind = CallKind::Method;
    int failOccurrence = 1;
    // Throws the exception to be tested. While it is empty, no call is made to fail, and the seam
    // just records.
    std::function<void()> raise;

    std::vector<Call> calls;

    void before(DispatchObject* inner, int32_t id, CallKind kind, const std::vector<Variant>& args)
    {
        std::string quid;
        // Lists, diagram items and other objects without a quid make quidOf throw. That is
        // expected here, and such calls are recorded with an empty target.
        try {
            quid = standin::quidOf(inner);
        } catch (const std::invalid_argument&) {
        }
        // Objects are dropped so that the record keeps no reference to them. A held reference
        // would raise the counts and keep lists alive beyond the import.
        std::vector<Variant> plain;
        for (const Variant& a : args)
            if (a.type != Variant::Type::Object)
                plain.push_back(a);
        calls.push_back({id, kind, quid, plain});
        // The order of the conditions matters: the counter goes down just for calls with the
        // chosen id and kind. With 1 the first match throws; later matches take the counter below
        // 0 and pass.
        if (raise && id == failId && kind == failKind && --failOccurrence == 0)
            raise();
    }
};

class Proxy : public DispatchObject {
public:
    Proxy(Seam& seam, DispatchRef inner) : seam(seam), inner(std::move(inner)) {}

    static DispatchRef wrap(Seam& seam, DispatchRef inner)
    {
        // The count of a new proxy starts at 1, and adopt takes over that reference. Sharing it
        // would add a second one, and the proxy would not be deleted.
        return DispatchRef::adopt(new Proxy(seam, std::move(inner)));
    }

    void addRef() override { ++references; }
    void release() override
    {
        if (--references == 0)
            delete this;
    }
    Variant invoke(int32_t id, CallKind kind, const std::vector<Variant>& args) override
    {
        std::vector<Variant> passed = args;
        for (Variant& a : passed)
            if (auto* p = dynamic_cast<Proxy*>(a.object.get()))
                a.object = p->inner;
        seam.before(inner.get(), id, kind, passed);
        Variant result = inner->invoke(id, kind, passed);
        // Objects that come back are wrapped as well. Otherwise the first call would hand out a
        // bare element, and everything done through it would go past the seam.
        if (result.object)
            result.object = wrap(seam, result.object);
        return result;
    }
    int32_t memberId(const std::string& name) override { return inner->memberId(name); }
    // Passes on the identity of the wrapped object, so two proxies for one element compare as the
    // same element.
    const void* identity() override { return inner->identity(); }

private:
    // A plain reference: the seam has to outlive the proxies that point to it. The tests declare
    // the seam before the first proxy for that reason.
    Seam& seam;
    DispatchRef inner;
    long references = 1;
};

TEST_F(ImportTest, FailedRoseCallIsLoggedAndLeavesTheElementsMadeBefore)
{
    // 600 characters: 509 times a, one b, 90 times c. The log takes the first 510 and so ends with
    // the b; a cut that is one character off would lose the b or show a c. The case with exactly
    // 510 characters has to come through whole.
    const std::string longText = std::string(509, 'a') + "b" + std::string(90, 'c');
    struct {
        const char* name;
        std::function<void()> raise;
        std::string line;
    } cases[] = {
        {"LongAutomationError", [&] { throw AutomationError(longText); },
         "INTERLIS: " + std::string(509, 'a') + "b"},
        {"AutomationErrorOfMaximalLength", [] { throw AutomationError(std::string(510, 'z')); },
         "INTERLIS: " + std::string(510, 'z')},
        {"Windows1252Text", [] { throw AutomationError("Beziehung l\xE4\xDFt sich nicht anlegen"); },
         "INTERLIS: Beziehung l\xE4\xDFt sich nicht anlegen"},
        {"StandardException", [] { throw std::runtime_error("kein Speicher"); }, "INTERLIS: kein Speicher"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto fresh = standin::Rose::create(dir.path(std::string(c.name) + ".json"));
        {
            // The inner block ends before the checks, so the application proxy is released by then
            // and the count of live lists below is final. Within the block the proxy is destroyed
            // before the seam.
            Seam seam;
            // Kind and occurrence keep their defaults, so the first method call with this id
            // fails. The example file has one relation, from Strecke to Punkt.
            seam.failId = roseid::rclass::newRelation;
            seam.raise = c.raise;
            DispatchRef application = Proxy::wrap(seam, DispatchRef::share(fresh->application()));
            importCommand(RoseApplication(RoseHandle::borrowed(application.get())), [](std::string& chosen) {
                chosen = demoPath;
                return true;
            });
        }
        EXPECT_EQ(fresh->log(), (std::vector<std::string>{c.line}));

        standin::saveModel(*fresh);
        const json m = json::parse(slurp(nativePath(fresh->path())));
        const json& transfer = packageAt(m, {"Demo"});
        EXPECT_EQ(core(transfer["stereotype"]), "ILITRANSFER");
        const json& topic = packageAt(m, {"Demo", "Plan", "Netz"});
        // Both classes exist, and Strecke has its attribute Art, although the relation stands
        // before Art in the table. Relations are therefore created after the tables with their
        // attributes.
        EXPECT_EQ(namesOf(listOf(topic, "classes")), (std::vector<std::string>{"Punkt", "Strecke"}));
        EXPECT_EQ(namesOf(listOf(named(topic["classes"], "Strecke"), "attributes")),
                  (std::vector<std::string>{"Art"}));
        EXPECT_TRUE(listOf(topic, "relations").empty());
        EXPECT_TRUE(listOf(transfer, "classes").empty());   // the domain comes after the relations
        EXPECT_EQ(listOf(m["componentView"], "components").size(), 1u);
        EXPECT_EQ(fresh->liveLists(), 0u);
    }
}

// Every diagram the import fills is arranged, refreshed, fitted and redrawn;
// all but the top package's diagram get the flag false. The two diagrams that
// were there before (empty in a new model) are first asked for their items.
TEST_F(ImportTest, DiagramsAreTidiedInTheOrderOfCreation)
{
    // No exception is set, so the calls are just recorded. The seam stays outside the block
    // because its list is read after the import.
    Seam seam;
    {
        DispatchRef application = Proxy::wrap(seam, DispatchRef::share(rose->application()));
        importCommand(RoseApplication(RoseHandle::borrowed(application.get())), [](std::string& chosen) {
            chosen = demoPath;
            return true;
        });
    }
    ASSERT_TRUE(rose->log().empty()) << rose->log().front();

    const json m = model();
    // Maps the quids of the five diagrams to short names. The quids are read from the saved model
    // after the import, since three of the diagrams did not exist before it.
    std::map<std::string, std::string> diagrams;
    diagrams[m["componentView"]["componentDiagrams"][0]["quid"]] = "Component";
    diagrams[m["logicalView"]["classDiagrams"][0]["quid"]] = "Top";
    diagrams[packageAt(m, {"Demo"})["classDiagrams"][0]["quid"]] = "Demo";
    diagrams[packageAt(m, {"Demo", "Plan"})["classDiagrams"][0]["quid"]] = "Plan";
    diagrams[packageAt(m, {"Demo", "Plan", "Netz"})["classDiagrams"][0]["quid"]] = "Netz";

    std::vector<std::string> seen;
    int extentA = 0;
    int extentB = 0;
    for (const Seam::Call& call : seam.calls) {
        // Diagram items have no quid, so these calls are recorded with an empty target. They
        // cannot be assigned to a diagram and are counted as a whole.
        if (call.kind == CallKind::Put && call.id == roseid::diagramItem::setExtentA && call.target.empty())
            ++extentA;
        if (call.kind == CallKind::Put && call.id == roseid::diagramItem::setExtentB && call.target.empty())
            ++extentB;
        // Calls on anything but the five diagrams are left out of the sequence, such as those that
        // create packages or write properties.
        const auto it = diagrams.find(call.target);
        if (it == diagrams.end())
            continue;
        const std::string& d = it->second;
        using namespace roseid;
        // Id and kind are compared together, since a Rose call is addressed by both. The flag is
        // read as the first plain argument.
        if (call.kind == CallKind::Method && call.id == diagram::arrangeDiagram)
            seen.push_back("arrange " + d);
        else if (call.kind == CallKind::Method && call.id == diagram::refreshDiagram)
            seen.push_back("refresh " + d);
        else if (call.kind == CallKind::Get && call.id == diagram::diagramItems)
            seen.push_back("items " + d);
        else if (call.kind == CallKind::Method && call.id == diagram::redrawDiagram)
            seen.push_back("redraw " + d);
        else if (call.kind == CallKind::Put && call.id == diagram::setDiagramFlag)
            seen.push_back(std::string("flag ") + d + (call.args.at(0).flag ? " true" : " false"));
        else if (call.id == componentDiagram::showComponent && d == "Component")
            seen.push_back("show " + d);
        else if (call.id == classDiagram::showClass || call.id == classDiagram::showPackage ||
                 call.id == classDiagram::showRelation)
            seen.push_back("show " + d);
    }
    // Packages are filled from the outside in and tidied from the inside out: Netz, then Plan,
    // then Demo. Demo is shown on twice, first for the package Plan and at the end for the domain
    // Farbe, and can be arranged just after that. The diagrams Component and Top get a single item
    // and are tidied at once. The flag is missing for Top, as the import leaves that diagram's
    // setting alone.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        // What the two diagrams hold before, which the import counts first.
                        "items Top", "items Component",
                        // Whether the diagram was drawn before the import put its item there.
                        "items Component",
                        "show Component", "arrange Component", "refresh Component", "items Component",
                        "redraw Component", "flag Component false",
                        "items Top",
                        "show Top", "arrange Top", "refresh Top", "items Top", "redraw Top",
                        "show Demo",
                        "show Plan",
                        "show Netz", "show Netz", "show Netz",
                        "arrange Netz", "refresh Netz", "items Netz", "redraw Netz", "flag Netz false",
                        "arrange Plan", "refresh Plan", "items Plan", "redraw Plan", "flag Plan false",
                        "show Demo",
                        "arrange Demo", "refresh Demo", "items Demo", "redraw Demo", "flag Demo false",
                    }));
    // Every item of the five tidied diagrams is fitted: 1 + 1 + 3 + 1 + 2.
    EXPECT_EQ(extentA, 8);
    // The sum follows the order Component, Top, Netz, Plan, Demo: three for Netz are two tables
    // and a relation, two for Demo are the model package and the domain. Both extents are written
    // for each item, hence the equal numbers.
    EXPECT_EQ(extentB, 8);
}

}  // namespace
