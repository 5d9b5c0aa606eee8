// The pages of the site of a model (doc/siteModel.h): where each page, entry
// and diagram file goes, the links between them, and the HTML of index.html
// and of each package's page. Pages are UTF-8, every name of the model
// escaped for HTML; every link stays inside the site's folder.
//
// A package gets a page when it has a class diagram or classes:
// validFileName of its path below the top package joined with "." (the top
// package by its own name), ".html", "index.html" kept for the index. On a
// page, a class is "c-NAME", its attribute "c-NAME.ATTRIBUTE", a relation
// "r-N" (letters and digits of the names kept, others "_", a number added
// where two would clash). The full-size diagrams go below "diagrams/" at the
// path of their package (diagram/diagramFiles.h).
#pragma once

#include "doc/siteModel.h"
#include "doc/svgLinks.h"
#include "rose/roseHandles.h"

#include <map>
#include <string>
#include <vector>

namespace site {

// A class diagram of a package as the page shows it. Texts are UTF-8.
struct DrawnDiagram {
    std::string name;
    std::string svg;     // UTF-8, with its links, ready to go inline
    std::string file;    // the full-size picture, relative to the site's folder
};

class Pages {
public:
    // modelFile (UTF-8) names the model file; the site's title is the
    // names of the INTERLIS models (packages "ILIMODEL") or, without any, modelFile.
    Pages(const Model& model, std::string modelFile);

    // The file of the package's page, relative to the site's folder; "" when none.
    const std::string& pageOf(std::size_t package) const { return pageFiles[package]; }
    // The file of the package's diagram number `diagram` (from 0).
    const std::string& diagramFileOf(std::size_t package, std::size_t diagram) const;

    // The links of the boxes and lines of a drawn diagram (its elements as
    // diagram/diagramElements.h gives them), for the page of `package`;
    // prefix goes before every link that leaves the page (for a picture in a
    // folder below the site's, "../"s).
    SvgLinks diagramLinks(const std::vector<RoseElement>& boxes, const std::vector<RoseRelation>& lines,
                          std::size_t package, const std::string& prefix) const;

    std::string indexPage() const;
    std::string packagePage(std::size_t package, const std::vector<DrawnDiagram>& diagrams) const;

private:
    std::string classHref(std::size_t cls, std::size_t from, const std::string& prefix = {}) const;
    std::string packageHref(std::size_t package, std::size_t from, const std::string& prefix = {}) const;
    std::string pageUrl(std::size_t package, std::size_t from, const std::string& prefix) const;
    std::string pathText(std::size_t package) const;
    std::string tree(std::size_t package) const;
    std::string classEntry(std::size_t cls) const;
    std::string relationText(std::size_t relation, std::size_t from) const;
    std::string typeCell(const Attribute& attribute, std::size_t cls) const;

    const Model& model;
    const std::string modelFile;
    std::string modelName;
    std::vector<std::string> pageFiles;                   // by package
    std::vector<std::vector<std::string>> diagramFiles;   // by package, by diagram
    std::vector<std::string> classAnchors;
    std::vector<std::vector<std::string>> attributeAnchors;
    std::vector<std::string> relationAnchors;
    std::vector<std::string> packageAnchors;              // in index.html
    // A domain by its name, for the links of attribute types: within a package and the ones above it.
    std::map<std::pair<std::size_t, std::string>, std::size_t> domainIn;
};

}  // namespace site
