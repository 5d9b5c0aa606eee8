// `vantrel doc`: the site of a model. On every corpus model, every class,
// attribute and domain is on its package's page with its type text,
// OPTIONAL and IDENT, and every box and line of an inline diagram and of a
// full-size one links to an anchor that is there; names with < & " are
// escaped; the command line; a write that fails part way.
#include "doc/modelSite.h"
#include "doc/svgLinks.h"
#include "diagram/diagramElements.h"
#include "diagram/diagramFiles.h"
#include "diagram/diagramPicture.h"
#include "import/import.h"
#include "layout/diagramGraph.h"
#include "rose/iliRepresentation.h"
#include "rose/roseHandles.h"
#include "rose/modelfile/modelFile.h"
#include "rose/standin/standin.h"

#include "faultyFileSystem.h"
#include "corpusModels.h"
#include "testSupport.h"

#include <expat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The expected text goes through the same two steps the page text must show: Windows-1252 to UTF-8
// first, then HTML escaping. A class named K<ä> is therefore looked up as K&lt;ä&gt; with the ä as
// two bytes.
std::string h(const std::string& cp1252)
{
    return layout::htmlText(cp1252ToUtf8(cp1252));
}

// The blank in front of id in the pattern keeps out attributes that merely end in these letters,
// such as data-id. The result is a set, so an id that stands twice in a page is not noticed here.
std::set<std::string> idsIn(const std::string& text)
{
    std::set<std::string> ids;
    static const std::regex id(" id=\"([^\"]*)\"");
    for (auto m = std::sregex_iterator(text.begin(), text.end(), id); m != std::sregex_iterator(); ++m)
        ids.insert((*m)[1]);
    return ids;
}

// A URL path of the site back to a file name: %XX decoded.
std::string decoded(const std::string& url)
{
    std::string text;
    // The bound i + 2 < size makes sure that two characters follow the percent sign: in "%41" it
    // holds with 0 + 2 < 3. A percent sign closer to the end is copied as it stands. Multi-byte
    // characters come back byte by byte, so "%C3%BC" gives the two bytes of ü.
    for (std::size_t i = 0; i < url.size(); ++i)
        if (url[i] == '%' && i + 2 < url.size()) {
            text += static_cast<char>(std::stoi(url.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            text += url[i];
        }
    return text;
}

// "" when every link (href="...") in text, from the file `from`, names a
// file of the site and, with a fragment, an id in it; else the first that does not.
std::string firstBrokenLink(const fs::path& site, const fs::path& from, const std::string& text,
                            std::map<fs::path, std::set<std::string>>& ids)
{
    // The pattern has no blank or tag in front, so it also matches the xlink:href of the links in
    // a drawing, and both forms of each link are checked.
    static const std::regex link("href=\"([^\"]*)\"");
    for (auto m = std::sregex_iterator(text.begin(), text.end(), link); m != std::sregex_iterator(); ++m) {
        const std::string href = (*m)[1];
        const std::size_t hash = href.find('#');
        // Without a fragment hash is npos and substr takes the whole link. The file part is
        // decoded before it is used as a path, since the pages write a name like "M_&_" as
        // "M_%26_".
        const std::string file = decoded(href.substr(0, hash));
        // A link that is only a fragment points into the file it stands in. Any other is resolved
        // from that file's own folder, and the normalizing removes each ".." so that a link from a
        // drawing below diagrams/ back to a page can be compared with the site's root.
        const fs::path target = file.empty() ? from : (from.parent_path() / file).lexically_normal();
        const std::string relative = target.lexically_relative(site).string();
        // A colon means a scheme such as http:, a leading ".." means the path climbs out of the
        // site folder, and an empty result means that no relative path exists. This comes before
        // the test for existence, because a file outside the site may well exist.
        if (href.find(':') != std::string::npos || relative.empty() || relative.rfind("..", 0) == 0)
            return href + " leaves the site";
        if (!fs::exists(target))
            return href + " names no file";
        if (hash == std::string::npos)
            continue;
        // The ids of a target are read once and kept in the caller's map, as many links lead to
        // the same page. The map must not be reused after the site is written again, or old
        // anchors would count.
        if (!ids.count(target))
            ids[target] = idsIn(slurp(target));
        // The fragment is compared as written, without decoding, so an anchor has to consist of
        // characters that need no percent form in a URL.
        if (!ids[target].count(href.substr(hash + 1)))
            return href + " names no anchor";
    }
    return {};
}

bool wellFormedXml(const std::string& text, std::string& problem)
{
    XML_Parser parser = XML_ParserCreate("UTF-8");
    // The last argument marks the text as the final piece, so an element left open at the end is
    // an error too. The error text and line are read from the parser and must be taken before it
    // is freed.
    const bool ok = XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
    if (!ok)
        problem = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
                  std::to_string(XML_GetCurrentLineNumber(parser));
    XML_ParserFree(parser);
    return ok;
}

// The inline drawings of a page.
std::vector<std::string> inlineSvgs(const std::string& page)
{
    std::vector<std::string> svgs;
    // The 6 is the length of "</svg>", so each piece runs from its opening tag through its closing
    // tag. The pieces come in page order, which the callers use to pair them with the diagrams.
    for (std::size_t at = page.find("<svg"); at != std::string::npos; at = page.find("<svg", at + 1))
        svgs.push_back(page.substr(at, page.find("</svg>", at) + 6 - at));
    return svgs;
}

// Counts occurrences that do not overlap, as the search goes on behind each match. The part must
// not be empty: the position would then never advance and the loop would not end.
std::size_t count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// The separator is left out as long as the text is still empty, so {"T", "M"} with "." gives "T.M"
// and an empty list gives "". An empty first name therefore leaves no separator behind either.
std::string joined(const std::vector<std::string>& names, const char* separator)
{
    std::string text;
    for (const std::string& n : names)
        text += (text.empty() ? "" : separator) + n;
    return text;
}

struct Written {
    std::string out;
    std::string err;
};

// Runs the generator on the active model and keeps what it wrote to both streams. The model's file
// name is given as "m.json" whatever was loaded. An exception passes through and the collected
// output is lost, so the test of a failing write calls writeModelSite itself.
Written writeSite(const standin::Rose& rose, const std::string& folder)
{
    const RoseApplication app(RoseHandle::borrowed(rose.application()));
    std::ostringstream out, err;
    writeModelSite(app.activeModel(), folder, "m.json", rose.codePage(), out, err);
    return {out.str(), err.str()};
}

// ---- the corpus -------------------------------------------------------------------------------------

// What each package's page must show, read through the handles: the path of
// every package, the classes of every component by their package.
struct Expected {
    // The key is the identity of the object behind a handle, so a package reached through a
    // class's owningPackage() finds the entry that was made while walking down from the top.
    std::map<const void*, std::vector<std::string>> pathOf;   // package -> names below the top package (UTF-8)
    std::map<const void*, std::string> topName;
    std::vector<std::pair<RoseClass, std::vector<std::string>>> classes;   // with their package's path
    std::vector<std::pair<RoseClassDiagram, std::vector<std::string>>> diagrams;

    // Goes down depth first. The top package has the empty path, its packages a path of one name,
    // and so on. A package's diagrams are added in list order before those of its subpackages, an
    // order the corpus test needs to number the drawings of a page.
    void walk(const RosePackage& package, const std::vector<std::string>& path)
    {
        pathOf[package.dispatch()->identity()] = path;
        const RoseList<RoseClassDiagram> list = package.classDiagramList();
        // The lists of the model count from 1, so the last item is itemAt(itemCount()) and an
        // empty list runs no step.
        for (int16_t i = 1; i <= list.itemCount(); ++i)
            diagrams.emplace_back(list.itemAt(i), path);
        const RoseList<RosePackage> subs = package.subPackages();
        for (int16_t i = 1; i <= subs.itemCount(); ++i) {
            // Each subpackage gets its own copy of the path, so a name added for one does not show
            // up in the path of its sibling.
            std::vector<std::string> below = path;
            below.push_back(cp1252ToUtf8(subs.itemAt(i).elementName()));
            walk(subs.itemAt(i), below);
        }
    }
};

// The top package's page bears its own name, all others their path joined by dots: {"T", "M<&>"}
// gives "T.M_&_.html". It knows nothing of names already taken, so it does not foresee a number
// such as the one in index_2.html.
std::string pageFile(const std::vector<std::string>& path, const std::string& topName)
{
    return validFileName(path.empty() ? topName : joined(path, ".")) + ".html";
}

class CorpusSites : public testing::TestWithParam<std::string> {};

// Reads the model through the handles and the site from the disk and compares the two in three
// passes: the classes of the components against the pages, the diagrams against their drawings,
// and the counts against the search entries. The expectations never come from the generator's own
// data.
TEST_P(CorpusSites, EveryClassAttributeAndDomainIsOnItsPageAndEveryBoxLinksToAnAnchor)
{
    if (GetParam() == "none")
        GTEST_SKIP() << "no corpus in " << VANTREL_CORPUS;
    TempDir dir{"doc"};
    const std::unique_ptr<standin::Rose> rose = standin::Rose::create(dir.path("m.json"));
    const RoseApplication app(RoseHandle::borrowed(rose->application()));
    // A model that the importer does not take is skipped, not failed, since only the site is
    // tested here.
    if (!importCorpusModel(app, GetParam()))
        GTEST_SKIP() << GetParam() << " does not import";
    const fs::path site = dir.path("site");
    const Written written = writeSite(*rose, site.string());
    EXPECT_EQ(written.err, "");

    const RoseModel model = app.activeModel();
    const std::string top = cp1252ToUtf8(model.topPackage().elementName());
    Expected expected;
    expected.walk(model.topPackage(), {});
    std::size_t classes = 0, attributes = 0, domains = 0, documented = 0;
    const RoseList<RoseComponent> components = model.allComponents();
    for (int16_t i = 1; i <= components.itemCount(); ++i) {
        const RoseList<RoseClass> list = components.itemAt(i).componentClasses();
        for (int16_t k = 1; k <= list.itemCount(); ++k) {
            const RoseClass cls = list.itemAt(k);
            // The at() throws when a class belongs to a package that the walk did not reach, which
            // ends the test with an error instead of quietly looking at a wrong page.
            const std::vector<std::string>& path = expected.pathOf.at(cls.owningPackage().dispatch()->identity());
            SCOPED_TRACE(joined(path, "::") + "::" + cls.elementName());
            const std::string page = slurp(site / pageFile(path, top));
            ASSERT_FALSE(page.empty()) << pageFile(path, top);
            if (cls.stereotype() == ilistereo::Domain) {
                ++domains;
                // The name and the range are looked for as one piece of text, so a range that
                // stands under another domain's name does not satisfy the check.
                EXPECT_NE(page.find(">" + h(cls.elementName()) + "</dt>\n<dd><code>" +
                                    h(iliProperty(cls, iliprop::Wertebereich)) + "</code>"),
                          std::string::npos);
                // A domain has no heading and no attribute table, so the checks below do not apply
                // to it, and it must not be counted as a class for the comparison with the search
                // entries.
                continue;
            }
            ++classes;
            // the name, then its stereotype or OPTIONAL or the heading's end
            std::size_t at = page.find("<h3>" + h(cls.elementName()));
            // Skips headings of classes whose names only begin with this one. The 4 is the length
            // of "<h3>": for a class Weg and the heading "<h3>Wegnetz</h3>" the character at
            // offset 4 + 3 is "n", neither blank nor "<", so the search goes on to the next
            // heading.
            while (at != std::string::npos && page.find_first_of(" <", at + 4 + h(cls.elementName()).size()) != at + 4 + h(cls.elementName()).size())
                at = page.find("<h3>" + h(cls.elementName()), at + 1);
            ASSERT_NE(at, std::string::npos);
            // The entry is cut at the end of its article. Without this an attribute or text of a
            // later class on the same page could stand in for one that is absent here.
            const std::string entry = page.substr(at, page.find("</article>", at) - at);
            // its documentation, in lines of LF
            const std::string documentation = std::regex_replace(cls.documentation(), std::regex("\r\n"), "\n");
            if (!documentation.empty()) {
                ++documented;
                EXPECT_NE(entry.find("<p class=\"doc\">" + h(documentation) + "</p>"), std::string::npos) << entry;
            }
            const RoseList<RoseAttribute> list = cls.attributeList();
            for (int16_t a = 1; a <= list.itemCount(); ++a) {
                ++attributes;
                const RoseAttribute attribute = list.itemAt(a);
                SCOPED_TRACE(attribute.elementName());
                // the name, then the cell's end or the attribute's documentation
                std::size_t row = entry.find("\"><td>" + h(attribute.elementName()) + "</td>");
                // The quote and bracket before the cell are the end of the row's opening tag, so
                // only the first cell of a row matches and not a type or other cell with the same
                // text. The second form is for an attribute with documentation, which follows the
                // name in the same cell.
                if (row == std::string::npos)
                    row = entry.find("\"><td>" + h(attribute.elementName()) + "<br><span class=\"doc\">");
                ASSERT_NE(row, std::string::npos);
                // Cut at the end of the row, so that the OPTIONAL or IDENT of the next attribute
                // is not taken for this one's.
                const std::string cells = entry.substr(row, entry.find("</tr>", row) - row);
                const std::string range = iliProperty(attribute, iliprop::Wertebereich);
                // For a base type the range says more than the keyword and replaces it: TEXT with
                // the range "TEXT*10" shows "TEXT*10". A base type without a range shows the bare
                // keyword, and an attribute whose type is a domain shows the domain's name.
                const std::string type =
                    isBaseTypeKeyword(attribute.attributeType()) && !range.empty() ? range : attribute.attributeType();
                EXPECT_NE(cells.find("<code>" + h(type) + "</code>"), std::string::npos) << cells;
                // Comparing two truth values checks both directions: the word must be there when
                // the flag is set and must be absent when it is not. The IDENT check below works
                // the same way.
                EXPECT_EQ(cells.find("<td>OPTIONAL</td>") != std::string::npos, iliFlag(iliProperty(attribute, iliprop::Optional)))
                    << cells;
                const std::string ident = iliProperty(attribute, iliprop::Ident);
                EXPECT_EQ(cells.find("IDENT " + h(ident) + "</td>") != std::string::npos, !ident.empty()) << cells;
            }
        }
    }
    // A model in which nothing was found would pass all the loops above without a single check, so
    // at least one class or domain is asked for.
    EXPECT_GT(classes + domains, 0u);
    if (GetParam() == "DM01AVLV95LU2401") {
        EXPECT_GT(documented, 0u) << "the largest corpus model documents some of its tables";
    }

    // Every diagram: inline on its package's page and full size, each box and
    // line a link to an anchor that is there.
    std::map<fs::path, std::set<std::string>> ids;
    // Counts the drawings already met on each page. The n-th diagram the walk found for a page is
    // its n-th inline drawing, and its ids carry the prefix "d" + n + "-", counted from 1, so the
    // first has index 0 here and the prefix "d1-".
    std::map<std::string, std::size_t> drawnOnPage;
    for (const auto& [diagram, path] : expected.diagrams) {
        const std::string pageName = pageFile(path, top);
        SCOPED_TRACE(pageName + " " + diagram.elementName());
        const std::string page = slurp(site / pageName);
        const std::vector<std::string> svgs = inlineSvgs(page);
        const std::size_t number = drawnOnPage[pageName]++;
        ASSERT_LT(number, svgs.size());
        const std::string& svg = svgs[number];
        const DiagramElements elements = diagramElements(diagram);
        const std::string prefix = "d" + std::to_string(number + 1) + "-";
        // A diagram without any box is still expected to draw one node, hence the minimum of 1.
        EXPECT_EQ(count(svg, "class=\"node\""), std::max<std::size_t>(elements.boxes.size(), 1));
        // What remains of the links after taking off one for each line must equal the boxes: with
        // 3 boxes and 2 lines there are 5 links, and 5 - 2 = 3. The searched text starts with "<a
        // ", so the xlink:href in the same tag is not counted again.
        EXPECT_EQ(count(svg, "\" class=\"node\""), count(svg, "<a href=\"") - count(svg, "class=\"edge\"")) << "a box without link";
        EXPECT_EQ(count(svg, "class=\"edge\""), elements.lines.size() + elements.generalizations.size());
        // The title tells what kind of thing a box is. Packages are asked for first by their
        // element class, then domains by their stereotype, and whatever is left is a class.
        for (const RoseElement& box : elements.boxes)
            EXPECT_NE(svg.find("<title>" + std::string(box.identifyClass() == roseid::elementClass::package ? "Package " : box.stereotype() == ilistereo::Domain ? "Domain " : "Class ") +
                               h(box.elementName()) + "</title>"),
                      std::string::npos)
                << box.elementName();
        EXPECT_EQ(firstBrokenLink(site, site / pageName, svg, ids), "");
        EXPECT_NE(svg.find(" id=\"" + prefix + "node1\""), std::string::npos);

        // Each diagram is named by a fresh DiagramFiles, which has seen no other diagram, so the
        // expected name is the one without regard to diagrams named alike.
        const std::string full = slurp(site / "diagrams" / DiagramFiles().add(path, cp1252ToUtf8(diagram.elementName()), "svg"));
        std::string problem;
        EXPECT_TRUE(wellFormedXml(full, problem)) << problem;
        // Both drawings must have the same number of links, but not the same link text: the
        // full-size file lies deeper, so its links are resolved from its own folder in the next
        // check.
        EXPECT_EQ(count(full, "<a href=\""), count(svg, "<a href=\""));
        EXPECT_EQ(firstBrokenLink(site, site / "diagrams" / DiagramFiles().add(path, cp1252ToUtf8(diagram.elementName()), "svg"), full, ids), "");
    }
    // every other link of every page, the index's too
    for (const auto& entry : fs::directory_iterator(site)) {
        // This iterator does not go into subfolders, so it sees the pages and the index, while the
        // drawings below diagrams/ have been checked above.
        if (entry.path().extension() == ".html") {
            EXPECT_EQ(firstBrokenLink(site, entry.path(), slurp(entry.path()), ids), "") << entry.path();
        }
    }
    // the search finds what the pages show
    const std::string index = slurp(site / "index.html");
    // Every search entry is a list of name, kind and target, with "c" for a class, "d" for a
    // domain and "a" for an attribute. A name cannot fake the searched text, because a quote
    // inside a name is written with a backslash before it.
    EXPECT_EQ(count(index, ",\"c\","), classes);
    EXPECT_EQ(count(index, ",\"d\","), domains);
    EXPECT_EQ(count(index, ",\"a\","), attributes);
}

// The generated name may hold only letters, digits and underscores, so every other character
// becomes an underscore: "a-b.c" turns into "a_b_c". The cast is needed because isalnum is
// undefined for negative char values.
INSTANTIATE_TEST_SUITE_P(All, CorpusSites, testing::ValuesIn(corpusIliNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// Every class of the Rose models of the corpus (also those that no component
// holds and no diagram shows) is on its package's page, heading its entry or
// as a domain; each page's links resolve.
TEST(CorpusSites, EveryClassOfTheRoseModelsIsOnItsPackagesPage)
{
    const fs::path folder = fs::path(VANTREL_CORPUS) / "mdl";
    std::vector<fs::path> models;
    std::error_code error;
    // With the error code a folder that does not exist gives an empty range instead of an
    // exception, and the test is then skipped.
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.path().extension() == ".mdl")
            models.push_back(entry.path());
    if (models.empty())
        GTEST_SKIP() << "no corpus in " << folder;
    // The order in which a folder is listed is not defined; sorting makes the runs and their
    // messages comparable.
    std::sort(models.begin(), models.end());
    std::size_t classes = 0;
    for (const fs::path& file : models) {
        SCOPED_TRACE(file.filename().string());
        TempDir dir{"doc"};
        fs::copy_file(file, dir.path("m.mdl"));
        const std::unique_ptr<standin::Rose> rose = standin::loadModel(dir.path("m.mdl"));
        const fs::path site = dir.path("site");
        writeSite(*rose, site.string());
        const RoseModel model = RoseApplication(RoseHandle::borrowed(rose->application())).activeModel();
        const std::string top = cp1252ToUtf8(model.topPackage().elementName());
        Expected expected;
        expected.walk(model.topPackage(), {});
        std::map<fs::path, std::set<std::string>> ids;
        for (const auto& [identity, path] : expected.pathOf) {
            (void)identity;
            const std::string page = slurp(site / pageFile(path, top));
            // An empty text is taken as a package without a page, and only its links are left out
            // here. If such a package has classes after all, the loop over the packages below
            // fails on them.
            if (!page.empty()) {
                EXPECT_EQ(firstBrokenLink(site, site / pageFile(path, top), page, ids), "") << pageFile(path, top);
            }
        }
        std::vector<RosePackage> packages{model.topPackage()};
        // The vector is worklist and result in one: subpackages are appended while the loop runs.
        // It goes by index and reads packages[k] anew each time, since push_back may move the
        // elements and would leave an iterator or a kept reference dangling.
        for (std::size_t k = 0; k < packages.size(); ++k) {
            const RoseList<RosePackage> subs = packages[k].subPackages();
            for (int16_t i = 1; i <= subs.itemCount(); ++i)
                packages.push_back(subs.itemAt(i));
            const RoseList<RoseClass> list = packages[k].packageClasses();
            const std::vector<std::string>& path = expected.pathOf.at(packages[k].dispatch()->identity());
            const std::string page = slurp(site / pageFile(path, top));
            for (int16_t i = 1; i <= list.itemCount(); ++i) {
                ++classes;
                const std::string name = h(list.itemAt(i).elementName());
                // Three places count: a heading that ends right after the name, a heading in which
                // a blank and a tag follow, and the term of a domain.
                EXPECT_TRUE(page.find("<h3>" + name + "</h3>") != std::string::npos ||
                            page.find("<h3>" + name + " <") != std::string::npos ||
                            page.find("\">" + name + "</dt>") != std::string::npos)
                    << pageFile(path, top) << ": " << name;
            }
        }
    }
    EXPECT_GT(classes, 0u);
}

// ---- names, order, the command ----------------------------------------------------------------------

// A topic and table named with < & " and an umlaut, a domain and an attribute
// of such names, documentation, two topics out of their "ModelPos" order, a package "index"
// with a class that only a relation of a class on its diagram reaches.
const char* const oddModel = R"json({"format": "vantrel-model", "version": 1,
  "logicalView": {"name": "Logical View", "packages": [
    {"name": "T", "stereotype": "ILITRANSFER", "packages": [
      {"name": "M<&>", "stereotype": "ILIMODEL", "packages": [
        {"name": "Zweit", "stereotype": "ILITOPIC", "properties": {"INTERLIS": {"ModelPos": "1"}}},
        {"name": "A<b>&\"c\u00fc", "stereotype": "ILITOPIC", "properties": {"INTERLIS": {"ModelPos": "0"}},
         "classes": [
           {"name": "K<\u00e4>&\"", "documentation": "Erste Zeile\r\n<zweite> & Zeile", "attributes": [
             {"name": "x<y>", "type": "TEXT", "properties": {"INTERLIS": {"Wertebereich": "TEXT*10 </script>", "Optional": "True", "Ident": "0"}}},
             {"name": "d", "type": "D&\"", "documentation": "verweist", "properties": {"INTERLIS": {"TablePos": "1"}}}]},
           {"name": "D&\"", "stereotype": "type", "properties": {"INTERLIS": {"Wertebereich": "(a<b, c&d)"}}}],
         "classDiagrams": [{"name": "Main", "items": [{"element": "T::M<&>::A<b>&\"c\u00fc::K<\u00e4>&\""},
                                                     {"element": "T::M<&>::A<b>&\"c\u00fc::D&\""}]}]}]}]},
    {"name": "index", "classes": [{"name": "I"}, {"name": "J"}],
     "relations": [{"ends": [{"class": "index::I", "navigable": false, "multiplicity": "1"},
                             {"name": "zuJ", "class": "index::J", "navigable": true, "multiplicity": "0..1"}]}],
     "classDiagrams": [{"name": "Main", "items": [{"element": "index::I"}]}]}]},
  "componentView": {"name": "Component View"}})json";

// The topic with "ModelPos" 0 stands second in the model's text and must come first in the index.
// The same names pass through page text, file names, URLs, anchors and script, each with its own
// way of escaping, and each is checked separately.
TEST(DocSite, NamesAreEscapedTopicsComeInModelPosOrderAndTheScriptHoldsNoMarkup)
{
    TempDir dir{"doc"};
    dir.write("m.json", oddModel);
    const std::unique_ptr<standin::Rose> rose = standin::loadModel(dir.path("m.json"));
    const RoseApplication app(RoseHandle::borrowed(rose->application()));
    const Written written = writeSite(*rose, dir.path("site"));
    // In a file name <, > and the quote become underscores, while & and ü stay: "M<&>" gives
    // "M_&_". In links the same name appears percent-encoded.
    const std::string pageName = "T.M_&_.A_b_&_c\xC3\xBC.html";
    EXPECT_NE(written.out.find(dir.path("site/" + pageName) + "\n"), std::string::npos) << written.out;
    const std::string page = slurp(dir.path("site/" + pageName));
    EXPECT_NE(page.find("<h1>A&lt;b&gt;&amp;&quot;c\xC3\xBC <span"), std::string::npos);
    EXPECT_NE(page.find("<h3>K&lt;\xC3\xA4&gt;&amp;&quot;</h3>"), std::string::npos);
    // The row is compared whole, so the order of the cells counts as well: name, type, number,
    // OPTIONAL, IDENT. The optional attribute has the number 0..1.
    EXPECT_NE(page.find("<td>x&lt;y&gt;</td><td><code>TEXT*10 &lt;/script&gt;</code></td><td>0..1</td><td>OPTIONAL</td><td>IDENT 0</td>"),
              std::string::npos);
    EXPECT_NE(page.find("<code>(a&lt;b, c&amp;d)</code>"), std::string::npos);
    // documentation in its lines, escaped
    EXPECT_NE(page.find("</h3>\n<p class=\"doc\">Erste Zeile\n&lt;zweite&gt; &amp; Zeile</p>"), std::string::npos);
    EXPECT_NE(page.find("<td>d<br><span class=\"doc\">verweist</span></td>"), std::string::npos);
    // the domain's name links to the domain
    EXPECT_NE(page.find("<a href=\"#c-D__\"><code>D&amp;&quot;</code></a>"), std::string::npos);
    EXPECT_NE(page.find("<title>Class K&lt;\xC3\xA4&gt;&amp;&quot;</title>"), std::string::npos);
    // These names may appear nowhere on the page in their raw form, whether in text, attributes or
    // the drawing, so it is the whole page that is searched.
    for (const std::string& raw : {std::string("K<\xC3\xA4>"), std::string("x<y>"), std::string("a<b,"), std::string("M<&>")})
        EXPECT_EQ(page.find(raw), std::string::npos) << raw;

    const std::string index = slurp(dir.path("site/index.html"));
    EXPECT_NE(index.find("<h1>M&lt;&amp;&gt;</h1>"), std::string::npos);
    // the package "index" keeps clear of the index
    EXPECT_NE(index.find("<a href=\"index_2.html\">index</a>"), std::string::npos);
    const std::string other = slurp(dir.path("site/index_2.html"));
    EXPECT_NE(other.find("<h3>I</h3>"), std::string::npos);
    EXPECT_NE(other.find("<h3>J</h3>"), std::string::npos);
    EXPECT_NE(other.find("<li>zuJ \xE2\x86\x92 <a href=\"#c-J\">J</a> [0..1]"), std::string::npos) << other;
    EXPECT_NE(other.find("<li>referenced by <a href=\"#c-I\">I</a> as zuJ [0..1]"), std::string::npos) << other;
    // the topics by "ModelPos"
    EXPECT_LT(index.find(">A&lt;b&gt;&amp;&quot;c\xC3\xBC<"), index.find(">Zweit<"));
    const std::size_t script = index.find("window.siteEntries");
    ASSERT_NE(script, std::string::npos);
    const std::string entries = index.substr(script, index.find("</script>", script) - script);
    EXPECT_EQ(entries.find_first_of("<>&"), std::string::npos) << entries;
    // One entry shows three escapings: the name as a script string, the page as a percent-encoded
    // URL, and the anchor with an underscore for each byte that is not allowed. K<ä>&" has six
    // such bytes after the K, two of them from ä, which gives "c-K______".
    EXPECT_NE(entries.find("[\"K\\u003c\xC3\xA4\\u003e\\u0026\\\"\",\"c\",\"T.M_%26_.A_b_%26_c%C3%BC.html#c-K______\""),
              std::string::npos)
        << entries;
}

// Classes and domains that no component holds and no diagram shows, in a
// package with a diagram and in one without any.
const char* const looseModel = R"json({"format": "vantrel-model", "version": 1,
  "logicalView": {"name": "Logical View", "packages": [
    {"name": "Gezeichnet", "classes": [
       {"name": "Gezeigt"},
       {"name": "Ungezeigt", "attributes": [{"name": "breite", "type": "NUMERIC"}]},
       {"name": "Farbe", "stereotype": "type", "properties": {"INTERLIS": {"Wertebereich": "(rot, gruen)"}}}],
     "classDiagrams": [{"name": "Main", "items": [{"element": "Gezeichnet::Gezeigt"}]}]},
    {"name": "Lose", "classes": [
       {"name": "Allein", "attributes": [{"name": "hoehe", "type": "TEXT"}]},
       {"name": "Groesse", "stereotype": "type", "properties": {"INTERLIS": {"Wertebereich": "[1 .. 9]"}}}]}]},
  "componentView": {"name": "Component View"}})json";

// The component view is empty and only Gezeigt is on a diagram, so the other classes and domains
// can be reached through their packages alone.
TEST(DocSite, EveryClassAndDomainIsOnItsPackagesPageAlsoWithoutComponentOrDiagram)
{
    TempDir dir{"doc"};
    dir.write("m.json", looseModel);
    const std::unique_ptr<standin::Rose> rose = standin::loadModel(dir.path("m.json"));
    const Written written = writeSite(*rose, dir.path("site"));
    EXPECT_EQ(written.err, "");
    const std::string drawn = slurp(dir.path("site/Gezeichnet.html"));
    EXPECT_NE(drawn.find("<h3>Gezeigt</h3>"), std::string::npos);
    EXPECT_NE(drawn.find("<h3>Ungezeigt</h3>"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("\"><td>breite</td><td><code>NUMERIC</code>"), std::string::npos);
    EXPECT_NE(drawn.find("<dt id=\"c-Farbe\">Farbe</dt>\n<dd><code>(rot, gruen)</code>"), std::string::npos);
    EXPECT_EQ(inlineSvgs(drawn).size(), 1u);
    // the contents at the top; the class on the diagram leads back to its box, the other does not
    EXPECT_NE(drawn.find("<p><span class=\"label\">Classes:</span> <a href=\"#c-Gezeigt\">Gezeigt</a>, "
                         "<a href=\"#c-Ungezeigt\">Ungezeigt</a></p>"),
              std::string::npos);
    // The link back to the drawing leads to the box's id, made of the drawing's prefix, "box-" and
    // the class's anchor: "d1-" + "box-" + "c-Gezeigt". The next check makes sure that the box
    // really carries that id.
    EXPECT_NE(drawn.find("<p class=\"shown noprint\"><a href=\"#d1-box-c-Gezeigt\">Show in the diagram Main</a></p>\n<h3>Gezeigt</h3>"),
              std::string::npos);
    EXPECT_NE(inlineSvgs(drawn)[0].find(" id=\"d1-box-c-Gezeigt\"><title>Class Gezeigt</title>"), std::string::npos);
    // Exactly one link is expected for both classes and the domain on this page, as only one of
    // them has a box.
    EXPECT_EQ(count(drawn, "Show in the diagram"), 1u);
    EXPECT_EQ(count(slurp(dir.path("site/Lose.html")), "Show in the diagram"), 0u);
    // the package without a diagram: a page of its own, without a drawing, listed in the index
    const std::string loose = slurp(dir.path("site/Lose.html"));
    ASSERT_FALSE(loose.empty()) << written.out;
    EXPECT_NE(loose.find("<h3>Allein</h3>"), std::string::npos);
    EXPECT_NE(loose.find("\"><td>hoehe</td><td><code>TEXT</code>"), std::string::npos);
    EXPECT_NE(loose.find("<dt id=\"c-Groesse\">Groesse</dt>\n<dd><code>[1 .. 9]</code>"), std::string::npos);
    EXPECT_EQ(loose.find("<svg"), std::string::npos);
    // A page without a drawing does not load the script for drawings either.
    EXPECT_EQ(loose.find("diagram.js"), std::string::npos);
    const std::string index = slurp(dir.path("site/index.html"));
    // The counts follow the number in their wording: "1 class" here and "2 classes" for the other
    // package. Domains are counted apart from the classes.
    EXPECT_NE(index.find("<a href=\"Lose.html\">Lose</a> <span class=\"count\">1 class, 1 domain</span>"), std::string::npos)
        << index;
    EXPECT_NE(index.find("<a href=\"Gezeichnet.html\">Gezeichnet</a> <span class=\"count\">2 classes, 1 domain</span>"),
              std::string::npos);
    // An attribute's anchor is its class's anchor, a dot and its own name, so attributes of the
    // same name in different classes stay apart.
    for (const char* entry : {"[\"Ungezeigt\",\"c\",\"Gezeichnet.html#c-Ungezeigt\"", "[\"Farbe\",\"d\",\"Gezeichnet.html#c-Farbe\"",
                              "[\"Allein\",\"c\",\"Lose.html#c-Allein\"", "[\"hoehe\",\"a\",\"Lose.html#c-Allein.hoehe\"",
                              "[\"Groesse\",\"d\",\"Lose.html#c-Groesse\""})
        EXPECT_NE(index.find(entry), std::string::npos) << entry;
    std::map<fs::path, std::set<std::string>> ids;
    const fs::path site = dir.path("site");
    for (const char* page : {"index.html", "Gezeichnet.html", "Lose.html"})
        EXPECT_EQ(firstBrokenLink(site, site / page, slurp(site / page), ids), "");
}

// A relation and an inheritance between the same two classes, drawn: each
// line of the drawing links to its own entry.
const char* const sameBoxesModel = R"json({"format": "vantrel-model", "version": 1,
  "logicalView": {"name": "Logical View", "packages": [
    {"name": "P", "classes": [
       {"name": "A", "quid": "Q-A"},
       {"name": "B", "quid": "Q-B", "superclasses": [{"quid": "Q-G", "class": "P::A"}]}],
     "relations": [{"name": "r", "quid": "Q-R",
                    "ends": [{"class": "P::A", "navigable": false, "multiplicity": "1"},
                             {"name": "zuB", "class": "P::B", "navigable": true, "multiplicity": "0..1"}]}],
     "classDiagrams": [{"name": "Main", "items": [{"element": "Q-A"}, {"element": "Q-B"},
                                                  {"element": "Q-R"}, {"element": "Q-G"}]}]}]},
  "componentView": {"name": "Component View"}})json";

// Both lines join the same two boxes, so the ends alone cannot tell which link belongs to which.
// The test reads the link, title and triangle of each line together, and a swap of the two would
// show.
TEST(DocSite, ARelationAndAnInheritanceBetweenTheSameClassesLinkToTheirOwnEntries)
{
    TempDir dir{"doc"};
    dir.write("m.json", sameBoxesModel);
    const std::unique_ptr<standin::Rose> rose = standin::loadModel(dir.path("m.json"));
    const Written written = writeSite(*rose, dir.path("site"));
    EXPECT_EQ(written.err, "");
    const std::string page = slurp(dir.path("site/P.html"));
    const std::vector<std::string> svgs = inlineSvgs(page);
    ASSERT_EQ(svgs.size(), 1u);
    // each edge's link and whether it draws the hollow triangle
    std::map<std::string, bool> hollowOf;
    // The group [^]*? matches any character, line breaks too, and as few as possible, so it stops
    // at the first "</g></a>" and does not run into the next line's shapes.
    static const std::regex edge("<a href=\"([^\"]*)\"[^>]*><title>([^<]*)</title><g id=\"d1-edge[0-9]+\" class=\"edge\">([^]*?)</g></a>");
    for (auto m = std::sregex_iterator(svgs[0].begin(), svgs[0].end(), edge); m != std::sregex_iterator(); ++m)
        hollowOf[std::string((*m)[1]) + " " + std::string((*m)[2])] = std::string((*m)[3]).find("<polygon fill=\"none\"") != std::string::npos;
    // The inheritance leads to the entry of the subclass B, which names its superclass, and must
    // have the hollow triangle. The relation leads to its own item in the list and must not have
    // one.
    EXPECT_EQ(hollowOf, (std::map<std::string, bool>{{"#c-B Inheritance B \xE2\x86\x92 A", true},
                                                     {"#r-1 Relation A \xE2\x80\x93 B", false}}))
        << svgs[0];
    EXPECT_NE(page.find("<li id=\"r-1\">"), std::string::npos);
    EXPECT_NE(page.find("<p class=\"generalizations\">Inherits from: <a href=\"#c-A\">A</a></p>"), std::string::npos);
    EXPECT_NE(page.find("<p class=\"generalizations\">Inherited by: <a href=\"#c-B\">B</a></p>"), std::string::npos);
}

TEST(SvgLinks, BoxesAndLinesBecomeLinksMatchedByNameAndOrderIdsGetThePrefix)
{
    // The input has the shape of a drawing as the layout delivers it: a prolog and comments before
    // and between the elements, boxes titled n0, n1, n2 by their index, and two lines with the
    // same title, where "n0&#45;&gt;n1" is the escaped form of n0->n1.
    const std::string svg =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE svg>\n<!-- Generated -->\n<svg viewBox=\"0 0 10 10\">\n"
        "<g id=\"graph0\" class=\"graph\">\n<title>%3</title>\n"
        "<!-- n0 -->\n<g id=\"node1\" class=\"node\">\n<title>n0</title>\n<text>A</text>\n</g>\n"
        "<g id=\"node2\" class=\"node\">\n<title>n1</title>\n<text>B</text>\n</g>\n"
        "<g id=\"node3\" class=\"node\">\n<title>n2</title>\n</g>\n"
        "<g id=\"edge1\" class=\"edge\">\n<title>n0&#45;&gt;n1</title>\n<path fill=\"none\" stroke=\"black\" d=\"M1,1\"/>\n</g>\n"
        "<g id=\"edge2\" class=\"edge\">\n<title>n0&#45;&gt;n1</title>\n<path fill=\"none\" stroke=\"black\" d=\"M2,2\"/>\n</g>\n"
        "</g>\n</svg>\n";
    SvgLinks links;
    // The position in the list is the number in the node's title, so the third entry belongs to
    // n2. It is empty, and that box must stay without a link.
    links.boxes = {SvgLink{"#a", "Class A"}, SvgLink{"p.html#b", "Class <B>"}, std::nullopt};
    // Both lines run from box 0 to box 1 and can be told apart only by their order: the first
    // entry belongs to the first such line in the drawing.
    links.lines = {{0, 1, SvgLink{"#r-1", "first"}}, {0, 1, SvgLink{"#r-2", "second"}}};
    links.title = "Main & more";
    links.idPrefix = "d1-";
    const std::string linked = linkedSvg(svg, links);
    // The prolog and the comments must be gone, since the result is placed inside an HTML page and
    // has to begin with the svg element.
    EXPECT_EQ(linked.rfind("<svg", 0), 0u);
    EXPECT_EQ(linked.find("<!--"), std::string::npos);
    EXPECT_NE(linked.find("<title>Main &amp; more</title>"), std::string::npos);
    EXPECT_NE(linked.find("<a href=\"#a\" xlink:href=\"#a\"><title>Class A</title><g id=\"d1-node1\" class=\"node\">"),
              std::string::npos) << linked;
    EXPECT_NE(linked.find("<a href=\"p.html#b\" xlink:href=\"p.html#b\"><title>Class &lt;B&gt;</title>"), std::string::npos);
    // The third box follows directly on the end of the second one's link, so no opening tag can
    // stand between them. Its id still gets the prefix.
    EXPECT_NE(linked.find("</g></a>\n<g id=\"d1-node3\" class=\"node\">\n<title>n2</title>"), std::string::npos) << "no link";
    // The three comparisons together give the order link 1, path 1, link 2, path 2, which shows
    // that each line sits behind its own link.
    EXPECT_LT(linked.find("#r-1"), linked.find("M1,1"));
    EXPECT_LT(linked.find("M1,1"), linked.find("#r-2"));
    EXPECT_LT(linked.find("#r-2"), linked.find("M2,2"));
    // Each line gets a second path with the same course, transparent and 8 wide, because a thin
    // stroke is hard to hit with the pointer.
    EXPECT_NE(linked.find("stroke=\"transparent\" stroke-width=\"8\" d=\"M1,1\""), std::string::npos);
    EXPECT_EQ(linked.find(" id=\"node"), std::string::npos);
}

// A generalization and a relation between the same two boxes, in either
// order in the drawing: each gets its own link, the generalization told by
// its hollow triangle; lines of a kind keep their order.
TEST(SvgLinks, AGeneralizationAndARelationBetweenTheSameBoxesKeepTheirOwnLinks)
{
    // Builds a line as it stands in a drawing. Only the fill of the arrowhead separates a
    // generalization, with "none", from a relation, with "black"; the title and the path look
    // alike for both.
    const auto edge = [](int id, const char* title, const char* path, bool hollow) {
        return "<g id=\"edge" + std::to_string(id) + "\" class=\"edge\">\n<title>" + title +
               "</title>\n<path fill=\"none\" stroke=\"black\" d=\"" + path + "\"/>\n" +
               (hollow ? "<polygon fill=\"none\" stroke=\"black\" points=\"0,0 1,1 2,0 0,0\"/>\n"
                       : "<polygon fill=\"black\" stroke=\"black\" points=\"0,0 1,1 2,0 0,0\"/>\n") +
               "</g>\n";
    };
    const std::string start = "<svg viewBox=\"0 0 10 10\">\n<g id=\"graph0\" class=\"graph\">\n<title>%3</title>\n"
                              "<g id=\"node1\" class=\"node\">\n<title>n0</title>\n</g>\n"
                              "<g id=\"node2\" class=\"node\">\n<title>n1</title>\n</g>\n";
    SvgLinks links;
    links.boxes = {SvgLink{"#a", "Class A"}, SvgLink{"#b", "Class B"}};
    // The generalization is given last and marked by the trailing true. In the first case below it
    // is drawn first, so matching by order alone would give it the link of the relation.
    links.lines = {{0, 1, SvgLink{"#r-1", "Relation A \xE2\x80\x93 B"}},
                   {1, 0, SvgLink{"#r-2", "Relation B \xE2\x80\x93 A"}},
                   {0, 1, SvgLink{"#c-b", "Inheritance B \xE2\x86\x92 A"}, true}};
    struct Case {
        std::vector<std::string> edges;   // in the drawing's order
        std::vector<std::string> hrefs;   // of the edges, in that order
    };
    // The expected links follow the drawing, not the list above. In the second case the line
    // n1->n0 comes first and gets "#r-2", which shows that the direction of the ends counts as
    // well.
    const Case cases[] = {
        {{edge(1, "n0&#45;&gt;n1", "M1,1", true), edge(2, "n0&#45;&gt;n1", "M2,2", false),
          edge(3, "n1&#45;&gt;n0", "M3,3", false)},
         {"#c-b", "#r-1", "#r-2"}},
        {{edge(1, "n1&#45;&gt;n0", "M1,1", false), edge(2, "n0&#45;&gt;n1", "M2,2", false),
          edge(3, "n0&#45;&gt;n1", "M3,3", true)},
         {"#r-2", "#r-1", "#c-b"}},
    };
    for (const Case& c : cases) {
        std::string svg = start;
        for (const std::string& e : c.edges)
            svg += e;
        svg += "</g>\n</svg>\n";
        const std::string linked = linkedSvg(svg, links);
        std::vector<std::string> hrefs;
        // Requiring a group whose id starts with "edge" right after the title leaves out the links
        // of the boxes. No prefix is set in this test, so the ids stay as they were.
        static const std::regex link("<a href=\"(#[a-z0-9-]+)\"[^>]*><title>[^<]*</title><g id=\"edge");
        for (auto m = std::sregex_iterator(linked.begin(), linked.end(), link); m != std::sregex_iterator(); ++m)
            hrefs.push_back((*m)[1]);
        EXPECT_EQ(hrefs, c.hrefs) << linked;
    }
}

TEST(DiagramElements, BoxesAndLinesComeInTheOrderOfTheDiagramsGraph)
{
    TempDir dir{"doc"};
    dir.write("m.json", oddModel);
    const std::unique_ptr<standin::Rose> rose = standin::loadModel(dir.path("m.json"));
    const RoseApplication app(RoseHandle::borrowed(rose->application()));
    // The steps go from the top package to T, to the model M<&> and to its second package. The
    // list keeps the order of the model's text, so the topic with "ModelPos" 0 is found at
    // position 2.
    const RosePackage topic = app.activeModel().topPackage().subPackages().itemAt(1).subPackages().itemAt(1).subPackages().itemAt(2);
    const RoseClassDiagram main = topic.classDiagramList().itemAt(1);
    const DiagramElements elements = diagramElements(main);
    std::vector<std::string> warnings;
    const layout::DiagramGraph graph = diagramGraph(main, "Main", {}, warnings);
    // The links are attached to the drawing by index, so both lists must agree box for box;
    // otherwise a box would lead to another class's entry. The sizes are asserted first because
    // the loop uses one index for both.
    ASSERT_EQ(elements.boxes.size(), graph.boxes.size());
    for (std::size_t i = 0; i < graph.boxes.size(); ++i)
        EXPECT_NE(graph.boxes[i].label.find(h(elements.boxes[i].elementName())), std::string::npos) << i;
    EXPECT_EQ(elements.lines.size(), graph.lines.size());
}

TEST(CliDoc, WritesTheSiteBesideTheModelOrIntoOutAndNamesEachFile)
{
    TempDir dir{"doc"};
    const CliRun imported = runCliIn(dir, {"import", std::string(VANTREL_SOURCE) + "/examples/Wanderwege.ili"});
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    // The first run takes the default folder "doc". The second gives a folder with a trailing
    // slash, which must not show up as a double slash in the names written to the output.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"doc"}, std::vector<std::string>{"doc", "--out", "site/"}}) {
        const CliRun r = runCliIn(dir, args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const std::string folder = args.size() == 1 ? "doc" : "site";
        for (const char* file : {"index.html", "site.css", "search.js", "diagram.js", "Wanderwege.Wanderwegnetz.Netz.html",
                                 "diagrams/Wanderwege/Wanderwegnetz/Netz/Main.svg"}) {
            EXPECT_TRUE(fs::is_regular_file(dir.path(folder + "/" + file))) << file;
            EXPECT_NE(r.out.find(folder + "/" + file + "\n"), std::string::npos) << file;
        }
        // The 12 is the length of "/index.html" and the line break. With the folder "doc" the last
        // match must start 15 characters before the end, which leaves no room for another line
        // behind it.
        EXPECT_EQ(r.out.rfind(folder + "/index.html\n"), r.out.size() - folder.size() - 12) << "the index comes last";
        EXPECT_NE(slurp(dir.path(folder + "/site.css")).find("@media print"), std::string::npos);
        // nothing is fetched from outside the folder (the namespaces of the SVG are only names)
        static const std::regex outside(R"((href|src)="([a-z]+:|//|/)|url\((['"]?)([a-z]+:|//)|@import)");
        // The pattern catches links and sources with a scheme, with two slashes or from the root,
        // the same in url(...) of a style sheet, and any @import. All files of the folder are
        // read, scripts and drawings included.
        for (const auto& entry : fs::recursive_directory_iterator(dir.path(folder))) {
            if (!entry.is_regular_file())
                continue;
            // The match found refers into this string and is read in the message, so the text
            // needs a name and must live until then.
            const std::string text = slurp(entry.path());
            std::smatch found;
            EXPECT_FALSE(std::regex_search(text, found, outside)) << entry.path() << ": " << found.str();
        }
    }
    const CliRun help = runCliIn(dir, {"help", "doc"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--out"), std::string::npos);
    // A wrong command line ends with 2, while a command that was understood but could not do its
    // work ends with 1, as the blocked folder below shows.
    const CliRun unknown = runCliIn(dir, {"docs"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.err.find("the commands are check, import, generate, convert, diagram, doc"), std::string::npos)
        << unknown.err;
    // a folder that cannot be made: a file stands in its place
    dir.write("file", "x");
    const CliRun blocked = runCliIn(dir, {"doc", "--out", "file/site"});
    EXPECT_EQ(blocked.exitCode, 1);
    EXPECT_NE(blocked.err.find("cannot make the folder"), std::string::npos) << blocked.err;
    // The file that stands in the way must keep its content; making the folder may not replace it.
    EXPECT_EQ(slurp(dir.path("file")), "x");
}

TEST(DocSite, AWriteThatFailsLeavesThatFileAsItWasAndNoTemporaryFile)
{
    TempDir dir{"doc"};
    dir.write("m.json", oddModel);
    const std::unique_ptr<standin::Rose> rose = standin::loadModel(dir.path("m.json"));
    const RoseApplication app(RoseHandle::borrowed(rose->application()));
    const std::string site = dir.path("site");
    // The first run, without faults, gives the names of the files in the order in which they are
    // written. The checks after the second run refer to that order.
    const Written first = writeSite(*rose, site);
    std::vector<std::string> files;
    std::istringstream lines(first.out);
    for (std::string line; std::getline(lines, line);)
        files.push_back(line);
    // The third file is the one that fails, so a fourth is needed to see that nothing is written
    // after it.
    ASSERT_GE(files.size(), 4u);
    // every file but the third one replaced by other bytes, to see which are written again
    for (const std::string& f : files)
        std::ofstream(f, std::ios::binary) << "old";
    {
        // Makes the third write fail for lack of space. The checks expect files[2] to be hit, so
        // they rest on every file taking one write. The block ends the use of the faulty file
        // system before the files are looked at, and faulty is declared first so that it outlives
        // use.
        FaultyFileSystem faulty(FaultyFileSystem::parse("write:ENOSPC:3"));
        UseFileSystem use(faulty);
        std::ostringstream out, err;
        try {
            writeModelSite(app.activeModel(), site, "m.json", rose->codePage(), out, err);
            ADD_FAILURE() << "no error";
        } catch (const ModelSiteError& e) {
            EXPECT_NE(std::string(e.what()).find("cannot write " + files[2]), std::string::npos) << e.what();
        }
        // A file is named in the output only once it is written, so exactly the two files before
        // the failure appear.
        EXPECT_EQ(out.str(), files[0] + "\n" + files[1] + "\n");
    }
    EXPECT_NE(slurp(files[0]), "old");
    EXPECT_NE(slurp(files[1]), "old");
    // From the third file on the old bytes must still be there: the failed file was neither
    // emptied nor half written, and the ones after it were not begun.
    for (std::size_t i = 2; i < files.size(); ++i)
        EXPECT_EQ(slurp(files[i]), "old") << files[i];
    for (const auto& entry : fs::recursive_directory_iterator(site))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

}  // namespace

namespace {

TEST(DocSite, AModelOfAnotherCodePageShowsItsOwnCharactersInPagesPicturesAndFileNames)
{
    // "表格" (table) in a model of the Chinese code page 936: no Windows-1252 form.
    const std::string name = "\xE8\xA1\xA8\xE6\xA0\xBC";
    TempDir dir{"doc"};
    // The JSON is put together from raw strings with the UTF-8 name between them. The same name
    // serves as package, class and attribute, so one model tests file names, page text and drawing
    // alike.
    dir.write("m.json", R"({"format": "vantrel-model", "version": 1, "codePage": 936,
        "logicalView": {"name": "Logical View", "packages": [
          {"name": ")" + name + R"(", "classes": [{"name": ")" + name + R"(", "attributes": [{"name": ")" + name + R"(", "type": "TEXT"}]}],
           "classDiagrams": [{"name": "Main", "items": [{"element": ")" + name + "::" + name + R"("}]}]}]},
        "componentView": {"name": "Component View"}})");
    const CliRun r = runCliIn(dir, {"doc", "--model", "m.json", "--out", "site"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("site/" + name + ".html\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("site/diagrams/" + name + "/Main.svg\n"), std::string::npos) << r.out;
    const std::string page = slurp(fs::path(dir.path("site")) / (name + ".html"));
    EXPECT_NE(page.find("<h3>" + name + "</h3>"), std::string::npos);
    EXPECT_NE(page.find("<td>" + name + "</td>"), std::string::npos);
    EXPECT_NE(page.find("<title>Class " + name + "</title>"), std::string::npos);
    // The title joins the package's path and the diagram's name with a dash, and both parts must
    // have kept the characters of the model's own code page.
    EXPECT_NE(page.find(name + " \xE2\x80\x94 Main</title>"), std::string::npos) << "the drawing's title";
    const std::string index = slurp(fs::path(dir.path("site")) / "index.html");
    EXPECT_NE(index.find(">" + name + "</a>"), std::string::npos);
    // In the URL each of the six bytes of the two characters is percent-encoded, while in the
    // anchor each becomes an underscore, which gives "c-______" with six of them.
    EXPECT_NE(index.find("\"" + name + "\",\"c\",\"%E8%A1%A8%E6%A0%BC.html#c-______\""), std::string::npos) << index;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path("site")))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

}  // namespace
