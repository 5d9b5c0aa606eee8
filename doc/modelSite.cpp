#include "doc/modelSite.h"

#include "doc/siteAssets.h"
#include "doc/siteModel.h"
#include "doc/sitePages.h"
#include "doc/svgLinks.h"

#include "diagram/diagramElements.h"
#include "diagram/diagramPicture.h"
#include "diagram/folderFile.h"

#include "basics/encoding.h"
#include "layout/diagramGraph.h"
#include "layout/graphviz.h"

#include <utility>
#include <vector>

namespace {

// "../" for each folder of a path relative to the site's folder.
std::string upFrom(const std::string& file)
{
    std::string up;
    for (char c : file)
        if (c == '/')
            up += "../";
    return up;
}

std::string pathText(const site::Package& package)
{
    std::string text;
    for (const std::string& name : package.path)
        text += (text.empty() ? "" : "::") + name;
    return text.empty() ? package.name : text;
}

}  // namespace

void writeModelSite(const RoseModel& roseModel, const std::string& folder, const std::string& modelName,
                    int codePage, std::ostream& out, std::ostream& err)
{
    const site::Model model = site::readModel(roseModel, codePage);
    const site::Pages pages(model, cp1252ToUtf8(modelName));

    std::vector<std::pair<std::string, std::string>> files;   // relative path, content
    for (std::size_t p = 0; p < model.packages.size(); ++p) {
        const site::Package& package = model.packages[p];
        if (pages.pageOf(p).empty())
            continue;
        std::vector<site::DrawnDiagram> drawn;
        for (std::size_t k = 0; k < package.diagrams.size(); ++k) {
            const site::Diagram& d = package.diagrams[k];
            // the title and the drawing of `vantrel diagram`
            const std::string title = pathText(package) + " \xE2\x80\x94 " + d.name;
            const DiagramPictureOptions options{false, codePage};
            std::vector<std::string> warnings;
            const layout::DiagramGraph graph = diagramGraph(d.diagram, title, options, warnings);
            for (const std::string& w : warnings)
                err << "vantrel: warning: " << w << '\n';
            std::string svg;
            try {
                svg = drawDiagram(graph, "svg", options);
            } catch (const layout::GraphvizError& e) {
                throw ModelSiteError("cannot draw diagram \"" + title + "\": " + e.what());
            }
            const DiagramElements elements = diagramElements(d.diagram);
            const std::string& file = pages.diagramFileOf(p, k);
            SvgLinks onPage = pages.diagramLinks(elements.boxes, elements.lines, elements.generalizations, p, {});
            onPage.title = "Class diagram " + title;
            onPage.idPrefix = "d" + std::to_string(k + 1) + "-";
            SvgLinks full =
                pages.diagramLinks(elements.boxes, elements.lines, elements.generalizations, p, upFrom(file));
            full.title = onPage.title;
            files.emplace_back(file, linkedSvg(svg, full));
            std::vector<std::size_t> shown;
            for (const RoseElement& box : elements.boxes)
                if (const std::size_t c = model.classOf(box.dispatch()->identity()); c != site::none)
                    shown.push_back(c);
            drawn.push_back({d.name, linkedSvg(svg, onPage), file, shown});
        }
        files.emplace_back(pages.pageOf(p), pages.packagePage(p, drawn));
    }
    files.emplace_back("site.css", site::styleSheet);
    files.emplace_back("search.js", site::searchScript);
    files.emplace_back("diagram.js", site::diagramScript);
    files.emplace_back("index.html", pages.indexPage());

    // A path that the core can hold is written through the file-system seam,
    // as every file of the core; one in another script by the system's UTF-8 path.
    for (const auto& [relative, content] : files) {
        std::string written;
        if (const std::string problem = writeFolderFile(folder, relative, content, written); !problem.empty())
            throw ModelSiteError(problem);
        out << written << '\n';
        out.flush();
    }
}
