// The import on diagrams that were there before it: a user's diagram keeps
// every item where and as large as it was drawn, the item the import adds
// lies clear of everything on it, and the diagrams the import makes are laid
// out as on a new model. Also the free place that the stand-in gives a new
// item (layout::freePlace).

#include "import/import.h"
#include "layout/freePlace.h"
#include "rose/modelfile/modelFile.h"
#include "rose/modelfile/petal/petalDocument.h"
#include "rose/modelfile/petal/petalReader.h"
#include "rose/roseHandles.h"
#include "rose/standin/standin.h"

#include "testSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <climits>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace petal = standin::petal;
using json = nlohmann::ordered_json;

namespace {

const std::string dataDir = VANTREL_TEST_DATA;
const fs::path corpus = fs::path(VANTREL_CORPUS);

struct Area {
    long long x = 0;
    long long y = 0;
    long long width = 0;
    long long height = 0;
};

bool overlap(const Area& a, const Area& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

std::string shownArea(const Area& a)
{
    return "(" + std::to_string(a.x) + "," + std::to_string(a.y) + ") " + std::to_string(a.width) + "x" +
           std::to_string(a.height);
}

// ---- free place -----------------------------------------------------------------------------------

// Whether a box of extent at p keeps the margin to every box of taken.
bool keepsClear(const std::vector<layout::StandingBox>& taken, layout::Extent extent, layout::Point p)
{
    const Area a{p.x - layout::margin, p.y - layout::margin, std::max(0, extent.width) + 2LL * layout::margin,
                 std::max(0, extent.height) + 2LL * layout::margin};
    for (const layout::StandingBox& box : taken)
        if (overlap(a, {box.at.x, box.at.y, std::max(0, box.extent.width), std::max(0, box.extent.height)}))
            return false;
    return true;
}

TEST(FreePlace, KeepsThePreferredPlaceWhenItIsClearElseTakesTheHighestClearPlace)
{
    struct Case {
        const char* what;
        std::vector<layout::StandingBox> taken;
        layout::Extent extent;
        layout::Point preferred;
        layout::Point expected;
    };
    const Case cases[] = {
        {"nothing on the diagram", {}, {80, 56}, {40, 40}, {40, 40}},
        {"the preferred place clear", {{{400, 400}, {100, 100}}}, {80, 56}, {40, 40}, {40, 40}},
        {"a box on the preferred place", {{{40, 40}, {200, 100}}}, {80, 56}, {40, 40}, {280, 40}},
        {"a box nearer than the margin", {{{150, 40}, {200, 100}}}, {80, 56}, {40, 40}, {390, 40}},
        {"room left of a box", {{{300, 40}, {200, 100}}}, {80, 56}, {240, 40}, {40, 40}},
        {"beside a wide row", {{{40, 40}, {30000, 100}}}, {80, 56}, {40, 40}, {30080, 40}},
        {"a gap between two boxes too small",
         {{{40, 40}, {200, 100}}, {{300, 40}, {200, 100}}},
         {80, 56},
         {40, 40},
         {540, 40}},
        {"a box below, reaching to the top", {{{40, 0}, {100, 500}}}, {80, 56}, {40, 40}, {180, 40}},
        {"negative extents count as none", {{{40, 40}, {-50, -50}}}, {-10, 56}, {40, 40}, {80, 40}},
        {"boxes at the end of the numbers",
         {{{INT_MAX - 10, INT_MAX - 10}, {INT_MAX, INT_MAX}}, {{40, 40}, {INT_MAX, 100}}},
         {80, 56},
         {40, 40},
         {40, 180}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const layout::Point p = layout::freePlace(c.taken, c.extent, c.preferred);
        EXPECT_EQ(p.x, c.expected.x);
        EXPECT_EQ(p.y, c.expected.y);
        EXPECT_TRUE(keepsClear(c.taken, c.extent, p)) << p.x << "," << p.y;
        EXPECT_GE(p.x, layout::margin);
        EXPECT_GE(p.y, layout::margin);
    }
}

TEST(FreePlace, FillsAFullDiagramWithoutOverlap)
{
    std::vector<layout::StandingBox> taken;
    for (int i = 0; i < 60; ++i) {
        const layout::Extent extent{60 + (i * 37) % 250, 40 + (i * 53) % 180};
        const layout::Point p = layout::freePlace(taken, extent, {40 + (i % 4) * 200, 40 + (i / 4) * 150});
        ASSERT_TRUE(keepsClear(taken, extent, p)) << i;
        taken.push_back({p, extent});
    }
}

// ---- a user's diagram in a Rose model file ---------------------------------------------------------

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The text of the diagram with the quid, from its "(object" to its last
// closing parenthesis.
std::string diagramText(const std::string& file, const std::string& quid)
{
    const std::size_t q = file.find("quid       \t\"" + quid + "\"");
    EXPECT_NE(q, std::string::npos);
    if (q == std::string::npos)
        return {};
    const std::size_t begin = file.rfind("(object ", q);
    int depth = 0;
    bool inText = false;
    for (std::size_t i = begin; i < file.size(); ++i) {
        const char c = file[i];
        if (inText) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inText = false;
        } else if (c == '\n' && i + 1 < file.size() && file[i + 1] == '|') {
            i = file.find('\n', i + 1) - 1;   // a line of a text block, to its end
        } else if (c == '"') {
            inText = true;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth == 0) {
            return file.substr(begin, i + 1 - begin);
        }
    }
    ADD_FAILURE() << "diagram " << quid << " does not end";
    return {};
}

const petal::Node* objectWithQuid(const petal::Node& n, const std::string& quid)
{
    if (n.isObject() && n.fieldText("quid") == quid)
        return &n;
    for (const petal::Field& f : n.fields())
        if (const petal::Node* found = objectWithQuid(f.value, quid))
            return found;
    for (const petal::Node& item : n.items())
        if (const petal::Node* found = objectWithQuid(item, quid))
            return found;
    return nullptr;
}

// Every view of the diagram that has a place and both extents (classes,
// packages, notes, ...), by the label of its view.
std::vector<std::pair<std::string, Area>> viewAreas(const std::string& path, const std::string& quid)
{
    std::vector<std::pair<std::string, Area>> areas;
    const petal::Document doc = petal::readPetalFile(path);
    const petal::Node* diagram = nullptr;
    for (const petal::Node& top : doc.objects)
        if (!diagram)
            diagram = objectWithQuid(top, quid);
    EXPECT_NE(diagram, nullptr);
    if (!diagram || !diagram->find("items"))
        return areas;
    for (const petal::Node& view : diagram->find("items")->items()) {
        const petal::Node* at = view.find("location");
        if (!at || at->items().size() != 2 || !view.find("width") || !view.find("height"))
            continue;
        const long long w = std::stoll(view.find("width")->text());
        const long long h = std::stoll(view.find("height")->text());
        areas.emplace_back(std::string(view.name()) + " " + (view.labels().empty() ? "" : view.labels().back()),
                           Area{std::stoll(at->items()[0].text()) - w / 2, std::stoll(at->items()[1].text()) - h / 2,
                                w, h});
    }
    return areas;
}

std::vector<Area> itemAreas(const RoseDiagram& diagram)
{
    std::vector<Area> areas;
    RoseList<RoseDiagramItem> items = diagram.diagramItems();
    for (int16_t i = 1; i <= items.itemCount(); ++i) {
        const standin::ItemGeometry g = standin::itemGeometry(items.itemAt(i).dispatch());
        areas.push_back({g.x, g.y, g.width, g.height});
    }
    return areas;
}

std::vector<std::string> filesIn(const TempDir& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.root()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The geometry of every item of the diagrams below the top package, by the
// diagram's package path: what the import made, on any model.
std::map<std::string, std::vector<Area>> madeDiagrams(const RosePackage& top)
{
    std::map<std::string, std::vector<Area>> result;
    std::function<void(const RosePackage&, const std::string&)> walk = [&](const RosePackage& p,
                                                                           const std::string& path) {
        RoseList<RoseClassDiagram> diagrams = p.classDiagramList();
        for (int16_t i = 1; i <= diagrams.itemCount(); ++i)
            result[path + "/" + diagrams.itemAt(i).elementName()] = itemAreas(diagrams.itemAt(i));
        RoseList<RosePackage> subs = p.subPackages();
        for (int16_t i = 1; i <= subs.itemCount(); ++i)
            walk(subs.itemAt(i), path + "/" + subs.itemAt(i).elementName());
    };
    RoseList<RosePackage> subs = top.subPackages();
    for (int16_t i = 1; i <= subs.itemCount(); ++i)
        if (subs.itemAt(i).stereotype() == "ILITRANSFER")
            walk(subs.itemAt(i), subs.itemAt(i).elementName());
    return result;
}

void importInto(standin::Rose& rose, const std::string& ili)
{
    const ImportReport report =
        importCommand(RoseApplication(RoseHandle::borrowed(rose.application())), [&ili](std::string& chosen) {
            chosen = ili;
            return true;
        });
    EXPECT_EQ(report.result, ImportResult::imported) << (rose.log().empty() ? "" : rose.log().front());
}

// `vantrel import Beispiel.ili --model uni.mdl` and other Rose models: the
// user's top class diagram and top component diagram keep every view as
// drawn, byte for byte; the view of the transfer package or the component is
// added after them, fitted to its text and clear of every view, also of a
// note that stands where the package would go otherwise, and of notes on a
// diagram that holds nothing else. A component diagram that was empty, and
// the diagrams the import made, are laid out as in a new model.
TEST(ImportLayout, TheUsersDiagramsKeepEveryViewAndTheAddedViewsLieClear)
{
    if (!fs::is_directory(corpus / "mdl"))
        GTEST_SKIP() << "no corpus at " << corpus;
    const std::string uni = slurp(corpus / "mdl" / "uni.mdl");
    struct Case {
        const char* what;
        std::string file;
        std::string model;
        std::string classQuid;       // the top package's first class diagram
        std::string componentQuid;   // the top component package's first component diagram
        bool componentsAsNew;        // the component diagram held no views
    };
    const Case cases[] = {
        {"uni.mdl as drawn", "uni.mdl", uni, "3AE9873B03C7", "3AE9873B03D4", true},
        {"uni.mdl with a note where the package goes", "uni.mdl",
         replaced(uni, "(object NoteView @58\r\n\t\t\tlocation   \t(1568, 448)",
                  "(object NoteView @58\r\n\t\t\tlocation   \t(735, 376)"),
         "3AE9873B03C7", "3AE9873B03D4", true},
        {"RUP01.mdl, notes and a view of a component package only", "RUP01.mdl",
         slurp(corpus / "mdl" / "RUP01.mdl"), "3512226B0028", "35C6339B029E", false},
    };

    // The same file into a new model: the diagrams the import makes.
    auto fresh = standin::Rose::create();
    importInto(*fresh, (corpus / "ili1" / "Beispiel.ili").string());
    RoseModel freshModel = RoseApplication(RoseHandle::borrowed(fresh->application())).activeModel();
    const auto freshDiagrams = madeDiagrams(freshModel.topPackage());
    const auto freshComponents = itemAreas(freshModel.topComponentPackage().componentDiagramList().itemAt(1));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir("importlayout");
        dir.write(c.file, c.model);
        const std::string ili = dir.write("Beispiel.ili", slurp(corpus / "ili1" / "Beispiel.ili"));
        const struct {
            std::string quid;
            std::string addedView;
            std::vector<std::pair<std::string, Area>> before;
        } diagrams[] = {
            {c.classQuid, "(object CategoryView \"Logical View::Beispiel\"", viewAreas(dir.path(c.file), c.classQuid)},
            {c.componentQuid, "(object ModView \"Component View::Beispiel\"",
             viewAreas(dir.path(c.file), c.componentQuid)},
        };

        const CliRun run = runCliIn(dir, {"import", "Beispiel.ili", "--model", c.file});
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"Beispiel.ili", c.file}));
        EXPECT_EQ(slurp(ili), slurp(corpus / "ili1" / "Beispiel.ili"));
        const std::string saved = slurp(dir.path(c.file));

        for (const auto& d : diagrams) {
            SCOPED_TRACE(d.quid);
            // The diagram's text: the old one up to the end of its last view,
            // the new view, the old closing parentheses.
            const std::string was = diagramText(c.model, d.quid);
            const std::string now = diagramText(saved, d.quid);
            ASSERT_GT(was.size(), 2u);
            const std::string kept = was.substr(0, was.size() - 2);
            ASSERT_EQ(now.substr(0, kept.size()), kept);
            ASSERT_EQ(now.substr(now.size() - 2), "))");
            const std::string added = now.substr(kept.size(), now.size() - 2 - kept.size());
            const std::size_t start = added.find_first_not_of(" \t\r\n");
            ASSERT_NE(start, std::string::npos);
            EXPECT_EQ(added.substr(start, d.addedView.size()), d.addedView) << added;
            EXPECT_EQ(added.find("(object", start + 1), added.find("(object ItemLabel")) << added;

            // Its views: the old ones where they were, the added one clear of all.
            const auto after = viewAreas(dir.path(c.file), d.quid);
            ASSERT_EQ(after.size(), d.before.size() + 1);
            for (std::size_t i = 0; i < d.before.size(); ++i) {
                EXPECT_EQ(after[i].first, d.before[i].first);
                EXPECT_EQ(shownArea(after[i].second), shownArea(d.before[i].second)) << d.before[i].first;
            }
            const Area view = after.back().second;
            for (const auto& [other, area] : d.before)
                EXPECT_FALSE(overlap(view, area)) << shownArea(view) << " on " << other << " " << shownArea(area);
        }

        auto rose = standin::loadModel(dir.path(c.file));
        RoseModel model = RoseApplication(RoseHandle::borrowed(rose->application())).activeModel();
        const std::pair<RoseDiagram, std::string> added[] = {
            {RoseDiagram(model.topPackage().classDiagramList().itemAt(1)), "Beispiel"},
            {RoseDiagram(model.topComponentPackage().componentDiagramList().itemAt(1)), "Beispiel"},
        };
        for (const auto& [diagram, name] : added) {
            RoseList<RoseDiagramItem> items = diagram.diagramItems();
            RoseDiagramItem item = items.itemAt(items.itemCount());
            EXPECT_EQ(item.itemElement().elementName(), name);
            EXPECT_EQ(item.extentA(), item.fittedExtentA());
            EXPECT_EQ(item.extentB(), item.fittedExtentB());
        }

        // What the import made, and the component diagram that was empty.
        const auto made = madeDiagrams(model.topPackage());
        EXPECT_EQ(made.size(), freshDiagrams.size());
        for (const auto& [path, areas] : made) {
            SCOPED_TRACE(path);
            ASSERT_TRUE(freshDiagrams.count(path));
            ASSERT_EQ(areas.size(), freshDiagrams.at(path).size());
            for (std::size_t i = 0; i < areas.size(); ++i)
                EXPECT_EQ(shownArea(areas[i]), shownArea(freshDiagrams.at(path)[i]));
        }
        if (c.componentsAsNew) {
            const auto components = itemAreas(model.topComponentPackage().componentDiagramList().itemAt(1));
            ASSERT_EQ(components.size(), 1u);
            ASSERT_EQ(freshComponents.size(), 1u);
            EXPECT_EQ(shownArea(components[0]), shownArea(freshComponents[0]));
        }
    }
}

// ---- a user's diagrams in a JSON model file -------------------------------------------------------

// A model whose "Main" holds a user's package and class, and whose component
// diagram holds a user's component, each at a place and size of the user's:
// the class at the grid cell the next item would take, the component where
// the import's component would go.
std::string userModel(const TempDir& dir)
{
    auto rose = standin::Rose::create(dir.path("user.json"));
    RoseModel model = RoseApplication(RoseHandle::borrowed(rose->application())).activeModel();
    RosePackage top = model.topPackage();
    RoseClassDiagram main = top.classDiagramList().itemAt(1);
    RosePackage plans = top.newSubPackage("Plaene");
    RoseClass person = top.newClass("Person");
    person.newAttribute("Name", "TEXT", "");
    main.showPackage(plans);
    main.showClass(person);
    RoseComponentPackage components = model.topComponentPackage();
    RoseComponent app = components.newComponent("Anwendung");
    components.componentDiagramList().itemAt(1).showComponent(app);
    standin::saveModel(*rose);

    json m = json::parse(slurp(dir.path("user.json")));
    json& items = m["logicalView"]["classDiagrams"][0]["items"];
    items[0]["x"] = 60;
    items[0]["y"] = 50;
    items[0]["width"] = 356;
    items[0]["height"] = 300;
    items[1]["x"] = 440;
    items[1]["y"] = 40;
    items[1]["width"] = 90;
    items[1]["height"] = 44;
    json& shown = m["componentView"]["componentDiagrams"][0]["items"];
    shown[0]["x"] = 30;
    shown[0]["y"] = 35;
    shown[0]["width"] = 500;
    shown[0]["height"] = 120;
    const std::string path = dir.write("user.json", m.dump(2));
    // Saved once more, so that the file is in the model file's own layout.
    auto edited = standin::loadModel(path);
    standin::saveModel(*edited);
    return path;
}

// The text of the item showing the element with the quid, as the file has it.
std::string itemText(const std::string& file, const std::string& quid)
{
    const std::size_t begin = file.find("{\"element\": \"" + quid + "\"");
    EXPECT_NE(begin, std::string::npos) << quid;
    if (begin == std::string::npos)
        return {};
    return file.substr(begin, file.find('}', begin) + 1 - begin);
}

// The items of a diagram, each as its JSON text.
std::vector<std::string> itemTexts(const json& diagram)
{
    std::vector<std::string> texts;
    for (const json& item : diagram["items"])
        texts.push_back(item.dump());
    return texts;
}

Area areaOf(const json& item)
{
    return {item["x"].get<long long>(), item["y"].get<long long>(), item["width"].get<long long>(),
            item["height"].get<long long>()};
}

TEST(ImportLayout, AUsersJsonDiagramsKeepTheirItemsAndTheAddedOnesLieClear)
{
    TempDir dir("importlayout");
    const std::string path = userModel(dir);
    const std::string was = slurp(path);
    const json before = json::parse(was);

    auto rose = standin::loadModel(path);
    importInto(*rose, dataDir + "/demo.ili");
    standin::saveModel(*rose);
    const std::string text = slurp(path);
    const json after = json::parse(text);
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"user.json"});

    const struct {
        const char* what;
        const json& was;
        const json& now;
    } diagrams[] = {
        {"Main", before["logicalView"]["classDiagrams"][0], after["logicalView"]["classDiagrams"][0]},
        {"component diagram", before["componentView"]["componentDiagrams"][0],
         after["componentView"]["componentDiagrams"][0]},
    };
    for (const auto& d : diagrams) {
        SCOPED_TRACE(d.what);
        const std::vector<std::string> itemsWere = itemTexts(d.was);
        const std::vector<std::string> itemsNow = itemTexts(d.now);
        ASSERT_EQ(itemsNow.size(), itemsWere.size() + 1);
        for (std::size_t i = 0; i < itemsWere.size(); ++i) {
            EXPECT_EQ(itemsNow[i], itemsWere[i]);
            const std::string quid = d.was["items"][i]["element"].get<std::string>();
            EXPECT_EQ(itemText(text, quid), itemText(was, quid));
        }
        const Area added = areaOf(d.now["items"].back());
        for (std::size_t i = 0; i < itemsWere.size(); ++i)
            EXPECT_FALSE(overlap(added, areaOf(d.now["items"][i]))) << shownArea(added) << " on " << itemsWere[i];
        EXPECT_GE(added.x, 40);
        EXPECT_GE(added.y, 40);
    }
    // The rest of each diagram as it was.
    json mainWas = before["logicalView"]["classDiagrams"][0];
    json mainNow = after["logicalView"]["classDiagrams"][0];
    mainWas.erase("items");
    mainNow.erase("items");
    EXPECT_EQ(mainNow.dump(), mainWas.dump());

    // The added items show the transfer package and the component, fitted
    // to their texts.
    RoseModel model = RoseApplication(RoseHandle::borrowed(rose->application())).activeModel();
    const std::pair<RoseDiagram, std::string> added[] = {
        {RoseDiagram(model.topPackage().classDiagramList().itemAt(1)), "Demo"},
        {RoseDiagram(model.topComponentPackage().componentDiagramList().itemAt(1)), "demo"},
    };
    for (const auto& [diagram, name] : added) {
        RoseList<RoseDiagramItem> items = diagram.diagramItems();
        RoseDiagramItem item = items.itemAt(items.itemCount());
        EXPECT_EQ(item.itemElement().elementName(), name);
        EXPECT_EQ(item.extentA(), item.fittedExtentA());
        EXPECT_EQ(item.extentB(), item.fittedExtentB());
    }

    // The diagrams the import made, as on a new model.
    auto fresh = standin::Rose::create();
    importInto(*fresh, dataDir + "/demo.ili");
    const auto made = madeDiagrams(model.topPackage());
    const auto freshMade = madeDiagrams(RoseApplication(RoseHandle::borrowed(fresh->application())).activeModel().topPackage());
    ASSERT_EQ(made.size(), freshMade.size());
    ASSERT_FALSE(made.empty());
    for (const auto& [name, areas] : made) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(freshMade.count(name));
        ASSERT_EQ(areas.size(), freshMade.at(name).size());
        for (std::size_t i = 0; i < areas.size(); ++i)
            EXPECT_EQ(shownArea(areas[i]), shownArea(freshMade.at(name)[i]));
    }
}

}  // namespace
