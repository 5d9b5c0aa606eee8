/*
 * Composes the pages, pictures, style sheet and scripts of a site in memory, then writes them one
 * after the other. Each diagram of a package that has a page is drawn once as SVG and given links
 * twice: for the package page, where it stands inline, and for its own full-size file. The package
 * page is composed after its diagrams because it takes them in. A failure to draw or write leaves
 * as ModelSiteError; files written before it stay, and their paths are already printed.
 */
#include "doc/modelSite.h"

#include "doc/siteAssets.h"
#include "doc/siteModel.h"
#include "doc/sitePages.h"
#include "doc/svgLinks.h"

#include "diagram/diagramElements.h"
#include "diagram/diagramPicture.h"

#include "basics/encoding.h"
#include "basics/fileSystem.h"
#include "basics/ftools.h"
#include "basics/wholeFile.h"
#include "layout/diagramGraph.h"
#include "layout/graphviz.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// Writes content to path whole: a temporary file beside it, synced, then put
// in its place. Throws ModelSiteError.
void writeWhole(const std::string& path, const std::string& content)
{
    const std::string folder = ftools::splitdir(path);
    if (!folder.empty() && !fileSystem().createDirectories(folder))
        throw ModelSiteError("cannot make the folder " + cp1252ToUtf8(folder) + ": " +
                             systemErrorText(lastSystemError()));
    if (const std::string reason = replaceWhole(path, content); !reason.empty())
        throw ModelSiteError("cannot write " + cp1252ToUtf8(path) + ": " + reason);
}

// The same for a path that has no Windows-1252 form (a page named in the
// script of the model's code page), given as the system takes it (UTF-8):
// as `vantrel diagram` writes such a picture, a new temporary file of a name
// of its own beside it, synced, then renamed over the target.
void writeWholeNative(const std::string& native, const std::string& content)
{
#ifdef _WIN32
    if (const std::string reason = replaceWholeUtf8(native, content); !reason.empty())
        throw ModelSiteError("cannot write " + utf8Safe(native) + ": " + reason);
#else
    namespace fs = std::filesystem;
    const fs::path target(native);
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    if (error)
        throw ModelSiteError("cannot make the folder " + utf8Safe(target.parent_path().string()) + ": " +
                             utf8Safe(error.message()));
    // Lives as long as the process, so each attempt, also for a later page, gets the next number.
    static unsigned serial = 0;
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = (target.parent_path() / ("." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) +
                                             "-" + std::to_string(++serial)))
                        .string();
        // O_EXCL refuses a name that exists, even as a symbolic link, so the bytes go only into a
        // file made here; the loop then tries the next number.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        throw ModelSiteError("cannot write " + utf8Safe(native) + ": " + utf8Safe(std::strerror(errno)));
    // Removes the temporary file and builds the exception, which the caller throws. The error
    // number comes in by value because unlink may change errno.
    const auto failed = [&](int number) {
        ::unlink(temporary.c_str());
        return ModelSiteError("cannot write " + utf8Safe(native) + ": " + utf8Safe(std::strerror(number)));
    };
    for (std::size_t done = 0; done < content.size();) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int number = errno;
            ::close(fd);
            throw failed(number);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        const int number = errno;
        ::close(fd);
        throw failed(number);
    }
    // close can still report a write error, so the rename runs only after it succeeded; until then
    // the target keeps its old content.
    if (::close(fd) != 0 || ::rename(temporary.c_str(), native.c_str()) != 0)
        throw failed(errno);
#endif
}

// "../" for each folder of a path relative to the site's folder.
std::string upFrom(const std::string& file)
{
    // "diagrams/x.svg" has one slash and gives "../"; "index.html" has none and gives an empty
    // text.
    std::string up;
    for (char c : file)
        if (c == '/')
            up += "../";
    return up;
}

// The package's path joined by "::", so the path A, B gives "A::B". The top package is read with
// an empty path (site::readModel), and its own name then stands in.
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
        // A package without a page is passed over together with its diagrams, which are then
        // neither drawn nor warned about.
        if (pages.pageOf(p).empty())
            continue;
        std::vector<site::DrawnDiagram> drawn;
        for (std::size_t k = 0; k < package.diagrams.size(); ++k) {
            const site::Diagram& d = package.diagrams[k];
            // the title and the drawing of `vantrel diagram`
            const std::string title = pathText(package) + " \xE2\x80\x94 " + d.name;
            // false has the items laid out afresh instead of at the positions the model gives
            // them.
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
            SvgLinks onPage = pages.diagramLinks(elements.boxes, elements.lines, p, {});
            onPage.title = "Class diagram " + title;
            // Several pictures can stand inline in one HTML page, where an id has to be unique;
            // the prefixes "d1-", "d2-" and so on keep theirs apart.
            onPage.idPrefix = "d" + std::to_string(k + 1) + "-";
            // The picture's own file can lie in a folder below the site, so its links have to
            // climb out first: "../" for a file in "diagrams/", where the inline picture passes an
            // empty text.
            SvgLinks full = pages.diagramLinks(elements.boxes, elements.lines, p, upFrom(file));
            full.title = onPage.title;
            files.emplace_back(file, linkedSvg(svg, full));
            drawn.push_back({d.name, linkedSvg(svg, onPage), file});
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
        if (std::string core; utf8ToCp1252(relative, core)) {
            const std::string path = folder + "/" + core;
            writeWhole(path, content);
            out << cp1252ToUtf8(path) << '\n';
        } else {
            const std::string native = nativePath(folder) + "/" + relative;
            writeWholeNative(native, content);
            out << native << '\n';
        }
        // Flushed per file, so the paths of finished files are out even if a later one throws.
        out.flush();
    }
}
