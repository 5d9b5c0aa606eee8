/*
 * Draws the class diagrams of a model into picture files and then writes an HTML index of them.
 * drawPackage goes down the package tree, writes each picture as soon as it is drawn and returns a
 * matching tree of PackageEntry, from which writeIndex makes a nested list of links and the
 * figures they lead to. Links and figures are numbered separately, so both must go through the
 * tree in the same order. The writing itself takes one of two ways, depending on whether the path
 * can be held in Windows-1252.
 */
#include "diagram/diagramFolder.h"

#include "diagram/diagramFiles.h"
#include "diagram/diagramPicture.h"

#include "basics/codePage.h"
#include "basics/encoding.h"
#include "basics/fileSystem.h"
#include "basics/ftools.h"
#include "basics/wholeFile.h"
#include "layout/diagramGraph.h"
#include "layout/graphviz.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// A package and what lies below it, as the index shows it.
struct PackageEntry {
    // The texts kept here are already UTF-8, but not yet escaped for HTML; that happens when the
    // index is written.
    std::string name;
    std::string stereotype;
    struct Picture {
        std::string name;
        std::string title;
        std::string path;   // relative to the output folder
    };
    std::vector<Picture> pictures;
    // The tree holds itself by value, which std::vector allows for a type still incomplete at this
    // point (since C++17).
    std::vector<PackageEntry> packages;

    // Looks through the whole branch: a package without pictures of its own is not empty if one
    // somewhere below it has a picture. The index uses this to leave out bare branches and to tell
    // whether there is anything to list.
    bool empty() const
    {
        for (const PackageEntry& p : packages)
            if (!p.empty())
                return false;
        return pictures.empty();
    }
};

// Writes content to path (a core path) whole: a temporary file beside it,
// synced, then put in its place. Throws DiagramFolderError.
void writeWhole(const std::string& path, const std::string& content)
{
    // The folder has to exist first, because replaceWhole creates its temporary file beside the
    // target. A path without a folder part skips this step.
    const std::string folder = ftools::splitdir(path);
    if (!folder.empty() && !fileSystem().createDirectories(folder))
        throw DiagramFolderError("cannot make the folder " + cp1252ToUtf8(folder) + ": " +
                                 systemErrorText(lastSystemError()));
    if (const std::string reason = replaceWhole(path, content); !reason.empty())
        throw DiagramFolderError("cannot write " + cp1252ToUtf8(path) + ": " + reason);
}

// The same for a path that has no Windows-1252 form (a picture named in the
// script of the model's code page), given as the system takes it (UTF-8).
void writeWholeNative(const std::string& native, const std::string& content)
{
#ifdef _WIN32
    if (const std::string reason = replaceWholeUtf8(native, content); !reason.empty())
        throw DiagramFolderError("cannot write " + utf8Safe(native) + ": " + reason);
#else
    namespace fs = std::filesystem;
    const fs::path target(native);
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    if (error)
        throw DiagramFolderError("cannot make the folder " + utf8Safe(target.parent_path().string()) + ": " +
                                 utf8Safe(error.message()));
    // A new file of a name of its own (one left by an earlier run of this
    // process number is skipped), as the core's temporary files are.
    static unsigned serial = 0;
    std::string temporary;
    int fd = -1;
    // Only a name already taken (EEXIST) leads to another try, with the next serial. Another error
    // ends the loop at once, and errno still holds its reason for the message below.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = (target.parent_path() / ("." + target.filename().string() + ".tmp-" +
                                             std::to_string(::getpid()) + "-" + std::to_string(++serial)))
                        .string();
        // O_EXCL makes the call fail on an existing name instead of opening that file, so the
        // content goes into a file created here. The process's umask narrows the mode 0666.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    // For failures after the temporary file was created: removes it and builds the exception,
    // which the caller throws. The reason is passed in as text because unlink may change errno.
    const auto failed = [&](const std::string& reason) {
        ::unlink(temporary.c_str());
        return DiagramFolderError("cannot write " + utf8Safe(native) + ": " + utf8Safe(reason));
    };
    // Does not use failed, since no file was created and the last name tried may belong to someone
    // else, who would lose it to the unlink.
    if (fd < 0)
        throw DiagramFolderError("cannot write " + utf8Safe(native) + ": " + utf8Safe(std::strerror(errno)));
    std::size_t done = 0;
    // write may take fewer bytes than offered, so the loop goes on from done until all are out.
    // Empty content skips the loop and leaves an empty file.
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // Copied before close, which may set errno anew.
            const std::string reason = std::strerror(errno);
            ::close(fd);
            throw failed(reason);
        }
        done += static_cast<std::size_t>(n);
    }
    // The order matters: the content is synced and the file closed before rename gives it the
    // target's name, so a reader finds either the old file or the full new one. The chain stops at
    // the first failing step, whose errno becomes the reason.
    if (::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(temporary.c_str(), native.c_str()) != 0)
        throw failed(std::strerror(errno));
#endif
}

std::string joined(const std::vector<std::string>& names, const std::string& separator)
{
    // The separator is added once text holds something: {"A", "B"} with "::" gives "A::B", a
    // single name stays as it is, and an empty list gives "".
    std::string text;
    for (const std::string& n : names)
        text += (text.empty() ? "" : separator) + n;
    return text;
}

// A path (UTF-8) as a URL relative to the index: every byte but letters,
// digits, "-._~" and "/" percent-encoded.
std::string urlOf(const std::string& utf8)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string url;
    for (char c : utf8) {
        // Unsigned, so that the shift and the mask below give two digits from 0 to 15: the byte
        // 0xC3 gives 12 and 3, written "%C3". A character of several UTF-8 bytes becomes several
        // such groups.
        const unsigned char u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || std::string("-._~/").find(c) != std::string::npos)
            url += c;
        else
            url += std::string("%") + hex[u >> 4] + hex[u & 15];
    }
    return url;
}

std::string html(const std::string& utf8)
{
    return layout::htmlText(utf8);
}

// Holds what the pictures of one run share: the paths given out, the link counter and the streams.
// The options are kept by reference and must outlive the object. writeIndex is meant for one call,
// as linked is not set back while the figures start again from 1.
class DiagramRun {
public:
    DiagramRun(const DiagramFolderOptions& options, std::string outDirectory, std::ostream& out, std::ostream& err)
        : options(options), outDirectory(std::move(outDirectory)), out(out), err(err), codePage(options.codePage)
    {
    }

    // The pictures of package's diagrams and of those below it.
    PackageEntry drawPackage(const RosePackage& package, const std::vector<std::string>& path)
    {
        PackageEntry entry;
        entry.name = text(package.elementName());
        entry.stereotype = text(package.stereotype());
        const RoseList<RoseClassDiagram> diagrams = package.classDiagramList();
        const int16_t count = diagrams.itemCount();
        for (int16_t i = 1; i <= count; ++i) {
            const RoseClassDiagram diagram = diagrams.itemAt(i);
            const std::string name = text(diagram.elementName());
            // The top package has an empty path and so goes by its own name; a package below goes
            // by its path without the top package, as in "A::B", followed by a dash and the
            // diagram's name.
            const std::string title = (path.empty() ? entry.name : joined(path, "::")) + " \xE2\x80\x94 " + name;
            const std::string file = files.add(path, name, options.format);
            std::vector<std::string> warnings;
            const DiagramPictureOptions pictureOptions{options.keepPositions, codePage};
            const layout::DiagramGraph graph = diagramGraph(diagram, title, pictureOptions, warnings);
            for (const std::string& w : warnings)
                err << "vantrel: warning: " << w << '\n';
            std::string picture;
            std::string note;
            // Only a GraphvizError is turned into a DiagramFolderError naming the diagram; other
            // exceptions pass through and end the run too.
            try {
                picture = drawDiagram(graph, options.format, pictureOptions, &note);
            } catch (const layout::GraphvizError& e) {
                throw DiagramFolderError("cannot draw diagram \"" + title + "\": " + e.what());
            }
            if (!note.empty())
                err << "vantrel: warning: diagram \"" << title << "\": " << note << '\n';
            // Written before it is entered in the tree, so the index refers to files that were
            // completed.
            write(file, picture);
            entry.pictures.push_back({name, title, file});
        }
        const RoseList<RosePackage> subPackages = package.subPackages();
        const int16_t subCount = subPackages.itemCount();
        for (int16_t i = 1; i <= subCount; ++i) {
            // A fresh copy for each child, so that the name of one sub-package does not end up in
            // the path of the next.
            std::vector<std::string> below = path;
            const RosePackage child = subPackages.itemAt(i);
            below.push_back(text(child.elementName()));
            entry.packages.push_back(drawPackage(child, below));
        }
        return entry;
    }

    void writeIndex(const PackageEntry& top, const std::string& modelFile)
    {
        std::string page =
            "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Class diagrams of " + html(modelFile) +
            "</title>\n<style>\n"
            "body { font-family: \"DejaVu Sans\", sans-serif; margin: 1em 2em; }\n"
            "ul { list-style: none; padding-left: 1.2em; }\n"
            ".stereotype { color: #666; }\n"
            "figure { margin: 2em 0; }\n"
            "figure img { max-width: 100%; border: 1px solid #ccc; }\n"
            "</style>\n</head>\n<body>\n<h1>Class diagrams of " + html(modelFile) + "</h1>\n";
        if (top.empty()) {
            page += "<p>The model has no class diagrams.</p>\n";
        } else {
            // tree and figures both take a package's own pictures first and then its sub-packages
            // in order, so the nth link "#dn" meets the nth figure.
            page += "<nav>\n<ul>\n" + tree(top) + "</ul>\n</nav>\n";
            std::size_t number = 0;
            figures(top, number, page);
        }
        page += "</body>\n</html>\n";
        write("index.html", page);
    }

private:
    // relative: UTF-8. A path that the core can hold is written through the
    // file system seam, as every file of the core; one in another script
    // (a model of another code page) by the system's UTF-8 path.
    void write(const std::string& relative, const std::string& content)
    {
        // core receives the Windows-1252 form when the conversion succeeds. The test looks at the
        // relative path alone, as outDirectory is already a core path.
        if (std::string core; utf8ToCp1252(relative, core)) {
            const std::string path = outDirectory + "/" + core;
            writeWhole(path, content);
            out << cp1252ToUtf8(path) << '\n';
        } else {
            // The two parts differ in encoding: the folder is Windows-1252 and relative is UTF-8,
            // so the folder goes through nativePath before they are joined.
            const std::string native = nativePath(outDirectory) + "/" + relative;
            writeWholeNative(native, content);
            out << native << '\n';
        }
        // Lets a program reading the output see the path at once, and keeps the list complete up
        // to this file if a later one throws.
        out.flush();
    }

    // A text of the model as UTF-8.
    std::string text(const std::string& bytes) const { return shownInCodePage(codePage, bytes); }

    std::string tree(const PackageEntry& p)
    {
        std::string item = "<li>" + html(p.name);
        if (!p.stereotype.empty())
            item += " <span class=\"stereotype\">\xC2\xAB" + html(p.stereotype) + "\xC2\xBB</span>";
        item += "\n<ul>\n";
        // The counter is a member, so it runs on through the recursion. Leaving out empty
        // sub-packages below does not upset the numbering, since they hold no picture that figures
        // would count.
        for (const PackageEntry::Picture& picture : p.pictures)
            item += "<li><a href=\"#d" + std::to_string(++linked) + "\">" + html(picture.name) + "</a></li>\n";
        for (const PackageEntry& sub : p.packages)
            if (!sub.empty())
                item += tree(sub);
        return item + "</ul>\n</li>\n";
    }

    // number and page are passed by reference, so the count and the text carry on from one package
    // to the next. The caller starts number at 0, which makes the first anchor "d1".
    void figures(const PackageEntry& p, std::size_t& number, std::string& page)
    {
        for (const PackageEntry::Picture& picture : p.pictures) {
            const std::string anchor = "d" + std::to_string(++number);
            // Goes into the attributes without HTML escaping, because the percent-encoded form has
            // no quotes, ampersands or angle brackets left.
            const std::string url = urlOf(picture.path);
            page += "<figure id=\"" + anchor + "\">\n<figcaption>" + html(picture.title) + " (<a href=\"" + url +
                    "\">full size</a>)</figcaption>\n<a href=\"" + url + "\"><img src=\"" + url + "\" alt=\"" +
                    html(picture.title) + "\" loading=\"lazy\"></a>\n</figure>\n";
        }
        for (const PackageEntry& sub : p.packages)
            figures(sub, number, page);
    }

    const DiagramFolderOptions& options;
    const std::string outDirectory;
    std::ostream& out;
    std::ostream& err;
    DiagramFiles files;
    std::size_t linked = 0;
    const int codePage;
};

}  // namespace

// The index comes last, once all pictures are drawn and written. If one of them fails, the
// exception leaves before writeIndex, and an index from an earlier run stays as it was.
void writeDiagramFolder(const RoseModel& model, const std::string& folder, const std::string& modelName,
                        const DiagramFolderOptions& options, std::ostream& out, std::ostream& err)
{
    DiagramRun run(options, folder, out, err);
    const PackageEntry top = run.drawPackage(model.topPackage(), {});
    run.writeIndex(top, cp1252ToUtf8(modelName));
}
