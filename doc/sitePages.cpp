/*
 * Plans the addresses of a model's site once and then writes its HTML from them. The Pages
 * constructor gives packages their page files, diagrams their picture files, and classes,
 * attributes and relations their anchors, in tables indexed like the model's own vectors. The
 * later methods are const and only look these up, so a link written on one page agrees with the id
 * written on another, whatever order the pages are made in. Links are built by pageUrl, classHref
 * and packageHref; indexPage draws the package tree and the search entries, packagePage the
 * diagrams, classes, domains and relations of one package. Names stay raw in the tables and are
 * escaped or encoded where they are written out.
 */
#include "doc/sitePages.h"

#include "diagram/diagramFiles.h"

#include "basics/encoding.h"
#include "layout/diagramGraph.h"
#include "rose/iliRepresentation.h"

#include <set>

namespace site {

namespace {

// A text (UTF-8), escaped for HTML.
std::string html(const std::string& text)
{
    return layout::htmlText(text);
}

// A path (UTF-8) as a URL: every byte but letters, digits, "-._~" and "/"
// percent-encoded.
std::string urlOf(const std::string& utf8)
{
    // Works byte by byte, so a character of two UTF-8 bytes becomes two escapes: "ä" (C3 A4) gives
    // "%C3%A4", a space "%20". The result holds no quote, "<" or "&", which is why callers put it
    // into href attributes without html(). "/" stays, since diagram files lie in folders.
    static const char* const hex = "0123456789ABCDEF";
    std::string url;
    for (char c : utf8) {
        const unsigned char u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
            std::string("-._~/").find(c) != std::string::npos)
            url += c;
        else
            url += std::string("%") + hex[u >> 4] + hex[u & 15];
    }
    return url;
}

// A JavaScript string literal of a UTF-8 text that may stand inside <script>.
std::string jsString(const std::string& utf8)
{
    static const char* const hex = "0123456789abcdef";
    std::string s = "\"";
    for (char c : utf8) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
            s += std::string("\\") + c;
        else if (u < 0x20 || c == '<' || c == '>' || c == '&')
            s += std::string("\\u00") + hex[u >> 4] + hex[u & 15];
        else
            s += c;
    }
    return s + "\"";
}

// Letters, digits, "-" and "_" of the name, "_" for any other byte.
std::string slug(const std::string& utf8)
{
    // Each byte of a multi-byte character yields its own "_": "Größe" becomes "Gr____e". Different
    // names can therefore give the same slug, and callers pass the result through unique(). A dot
    // also becomes "_", which leaves "." free to separate class and attribute in an anchor. The
    // cast to unsigned char matters, since isalnum is undefined for negative values.
    std::string s;
    for (char c : utf8) {
        const unsigned char u = static_cast<unsigned char>(c);
        s += (std::isalnum(u) && u < 0x80) || c == '-' || c == '_' ? c : '_';
    }
    return s.empty() ? "_" : s;
}

// candidate, or candidate with "-2", "-3", ... when taken.
std::string unique(std::set<std::string>& taken, const std::string& candidate)
{
    // insert() both tests and reserves: the loop ends with the first id that was not yet in the
    // set, and that id is then in it. With "c-A" taken, a second "c-A" becomes "c-A-2"; a class
    // really named "A-2" that comes later gets "c-A-2-2". The outcome depends on the order of the
    // calls.
    std::string id = candidate;
    for (int n = 2; !taken.insert(id).second; ++n)
        id = candidate + "-" + std::to_string(n);
    return id;
}

// Carries its own leading space and is empty without a stereotype, so callers append it directly
// after a name. The escaped bytes are the UTF-8 forms of « and ».
std::string stereotypeSpan(const std::string& stereotype)
{
    return stereotype.empty() ? std::string()
                              : " <span class=\"stereotype\">\xC2\xAB" + html(stereotype) + "\xC2\xBB</span>";
}

// Empty documentation gives no paragraph at all, so callers need no test of their own.
std::string documentationBlock(const std::string& documentation)
{
    return documentation.empty() ? std::string() : "<p class=\"doc\">" + html(documentation) + "</p>\n";
}

// title must already be escaped for HTML; root is the path prefix to the site's folder, empty for
// pages lying directly in it. The body element is left open, and the caller has to close body and
// html.
std::string head(const std::string& title, const std::string& root)
{
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
           title + "</title>\n<link rel=\"stylesheet\" href=\"" + root + "site.css\">\n</head>\n<body>\n";
}

}  // namespace

// Keeps a reference to the model, not a copy: the model must outlive this object and its vectors
// must not be reordered, as the tables built here are read by the same indices.
Pages::Pages(const Model& model, std::string modelFile) : model(model), modelFile(std::move(modelFile))
{
    for (const Package& p : model.packages)
        if (p.stereotype == ilistereo::Model)
            modelName += (modelName.empty() ? "" : ", ") + p.name;
    // The parameter of the same name hides the member and has been moved from by now, so the
    // member must be named through this.
    if (modelName.empty())
        modelName = this->modelFile;

    const std::size_t packageCount = model.packages.size();
    pageFiles.resize(packageCount);
    diagramFiles.resize(packageCount);
    packageAnchors.resize(packageCount);
    classAnchors.resize(model.classes.size());
    attributeAnchors.resize(model.classes.size());
    relationAnchors.resize(model.relations.size());

    // Pages and pictures are named in separate sets, since pictures go below "diagrams/". "index"
    // is added first so that a package called "index" does not get the name of the index page.
    DiagramFiles pages;
    pages.add({}, "index", "html");
    DiagramFiles pictures;
    // The ids that indexPage writes itself; package anchors share that page and must differ from
    // them.
    std::set<std::string> indexIds{"q", "hits", "hit-count", "packages"};
    for (std::size_t p = 0; p < packageCount; ++p) {
        const Package& package = model.packages[p];
        std::string dotted;
        for (const std::string& name : package.path)
            dotted += (dotted.empty() ? "" : ".") + name;
        // A package gets this anchor even if it has no page, because packageHref then links to its
        // place in the index tree. Path A, B gives "p-A_B"; the top package has an empty path and
        // uses its own name.
        packageAnchors[p] = unique(indexIds, "p-" + slug(dotted.empty() ? package.name : dotted));
        // A package with neither diagrams nor classes keeps an empty file name, which the other
        // methods read as "no page".
        if (!package.diagrams.empty() || !package.classes.empty())
            pageFiles[p] = pages.add({}, dotted.empty() ? package.name : dotted, "html");
        for (const Diagram& d : package.diagrams)
            diagramFiles[p].push_back("diagrams/" + pictures.add(package.path, d.name, "svg"));

        // Ids need to be unique only within a page, so the set starts afresh for each package:
        // classes named Road in two packages can both be "c-Road". It begins with the ids that
        // packagePage writes for its header, sections and diagrams.
        std::set<std::string> ids{"classes", "domains", "relations", "top"};
        for (std::size_t k = 0; k < package.diagrams.size(); ++k)
            ids.insert("diagram-" + std::to_string(k + 1));
        for (std::size_t c : package.classes) {
            const Class& cls = model.classes[c];
            // The class anchor comes first because the attribute anchors extend it: a class that
            // became "c-Road-2" has "c-Road-2.Name". Attribute anchors are pushed in attribute
            // order, so index a in the model is index a here.
            classAnchors[c] = unique(ids, "c-" + slug(cls.name));
            for (const Attribute& a : cls.attributes)
                attributeAnchors[c].push_back(unique(ids, classAnchors[c] + "." + slug(a.name)));
            // emplace keeps the entry already there, so of two domains with one name in a package
            // the first is the link target.
            if (cls.domain)
                domainIn.emplace(std::pair{p, cls.name}, c);
        }
        // Relations are numbered by their place in the package's list, starting again at 1 for
        // each package, since a relation may have no name to build an anchor from.
        std::size_t number = 0;
        for (std::size_t r : package.relations)
            relationAnchors[r] = unique(ids, "r-" + std::to_string(++number));
    }
}

const std::string& Pages::diagramFileOf(std::size_t package, std::size_t diagram) const
{
    return diagramFiles[package][diagram];
}

// Returns an empty string for the page the link stands on, so that the caller's "#anchor" stays
// within it. With a prefix the file is named even for package == from, because the link then
// stands in a picture, which is a separate document. The package must have a page. From the index,
// from is none, which equals no package index, so the file name is always written.
std::string Pages::pageUrl(std::size_t package, std::size_t from, const std::string& prefix) const
{
    return package == from && prefix.empty() ? std::string() : prefix + urlOf(pageFiles[package]);
}

// The class must belong to a package. That package has a page, as the constructor gives one
// wherever classes are listed.
std::string Pages::classHref(std::size_t cls, std::size_t from, const std::string& prefix) const
{
    const std::size_t package = model.classes[cls].package;
    return pageUrl(package, from, prefix) + "#" + classAnchors[cls];
}

// Links to the package's page, or without one to its item in the index tree. On the package's own
// page pageUrl is empty, and "#top" supplies the target, the header written by packagePage.
std::string Pages::packageHref(std::size_t package, std::size_t from, const std::string& prefix) const
{
    if (!pageFiles[package].empty())
        return pageUrl(package, from, prefix) + (package == from && prefix.empty() ? "#top" : "");
    return prefix + "index.html#" + packageAnchors[package];
}

// The result is not escaped: it goes through html() for a page title and through jsString() for a
// search entry. Path A, B gives "A::B".
std::string Pages::pathText(std::size_t package) const
{
    const Package& p = model.packages[package];
    if (p.path.empty())
        return p.name;
    std::string text;
    for (const std::string& name : p.path)
        text += (text.empty() ? "" : "::") + name;
    return text;
}

SvgLinks Pages::diagramLinks(const std::vector<RoseElement>& boxes, const std::vector<RoseRelation>& lines,
                             std::size_t package, const std::string& prefix) const
{
    // links.boxes and links.lines get one entry per input element in input order, an empty one
    // where there is nothing to link to, so that position i still means box or line i.
    SvgLinks links;
    // A relation knows its end classes but not their boxes; identity leads from the class back to
    // the box index.
    std::map<const void*, std::size_t> boxOf;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const void* identity = boxes[i].dispatch()->identity();
        boxOf[identity] = i;
        if (const std::size_t c = model.classOf(identity); c != none) {
            const Class& cls = model.classes[c];
            links.boxes.push_back(SvgLink{classHref(c, package, prefix),
                                          std::string(cls.domain ? "Domain " : "Class ") + cls.name});
        } else if (const std::size_t p = model.packageOf(identity); p != none) {
            links.boxes.push_back(SvgLink{packageHref(p, package, prefix), "Package " + model.packages[p].name});
        } else {
            links.boxes.emplace_back();
        }
    }
    for (const RoseRelation& relation : lines) {
        SvgLineLink line;
        line.from = boxOf[relation.firstEnd().endClass().dispatch()->identity()];
        line.to = boxOf[relation.secondEnd().endClass().dispatch()->identity()];
        // The relation must be in the site and also be listed in a package, since only listed
        // relations received an anchor in the constructor. Otherwise the line keeps its two boxes
        // but has no link.
        if (const std::size_t r = model.relationOf(relation.dispatch()->identity());
            r != none && model.relations[r].package != none) {
            const Relation& rel = model.relations[r];
            line.link = SvgLink{pageUrl(rel.package, package, prefix) + "#" + relationAnchors[r],
                                "Relation " + rel.ends[0].className + " \xE2\x80\x93 " +
                                    rel.ends[1].className};
        }
        links.lines.push_back(line);
    }
    return links;
}

// Calls itself for the subpackages, nesting a list inside the item, and ends at packages without
// any. The item's id is the one packageHref falls back to. Links need no prefix, as the index lies
// beside the pages.
std::string Pages::tree(std::size_t package) const
{
    const Package& p = model.packages[package];
    std::string item = "<li id=\"" + packageAnchors[package] + "\">";
    item += pageFiles[package].empty() ? html(p.name)
                                       : "<a href=\"" + urlOf(pageFiles[package]) + "\">" + html(p.name) + "</a>";
    item += stereotypeSpan(p.stereotype);
    if (!p.packages.empty()) {
        item += "\n<ul>\n";
        for (std::size_t child : p.packages)
            item += tree(child);
        item += "</ul>\n";
    }
    return item + "</li>\n";
}

std::string Pages::indexPage() const
{
    const std::string name = html(modelName);
    std::size_t tables = 0;
    std::size_t domains = 0;
    // The conditional yields one of the two counters itself, not a copy, so the increment reaches
    // it.
    for (const Class& c : model.classes)
        ++(c.domain ? domains : tables);
    std::string page = head(name, "") + "<header>\n<h1>" + name + "</h1>\n<p class=\"summary\">Model file " +
                       html(modelFile) + ": " + std::to_string(model.packages.size()) + " packages, " +
                       std::to_string(tables) + " classes, " + std::to_string(domains) + " domains</p>\n</header>\n<main>\n";
    page += "<section class=\"search\" role=\"search\" aria-label=\"Search the model\">\n"
            "<label for=\"q\">Find a class, attribute, domain or package by part of its name: </label><br>\n"
            "<input id=\"q\" type=\"search\" autocomplete=\"off\" spellcheck=\"false\">\n"
            "<p id=\"hit-count\" role=\"status\"></p>\n<ul id=\"hits\"></ul>\n</section>\n";
    page += "<nav aria-labelledby=\"packages\">\n<h2 id=\"packages\">Packages</h2>\n<ul class=\"tree\">\n" + tree(0) +
            "</ul>\n</nav>\n</main>\n";

    // The search entries: name, kind, link, where.
    std::string entries = "window.siteEntries = [\n";
    // Appends one JavaScript array, for example
    // ["Name","a","Roads.html#c-Road.Name","Roads::Road"]. The kind is "p" for a package, "c" for
    // a class, "d" for a domain and "a" for an attribute; being a fixed letter, it is not escaped.
    // The comma after the last entry is allowed in an array literal.
    const auto entry = [&entries](const std::string& name, const char* kind, const std::string& href,
                                  const std::string& where) {
        entries += "[" + jsString(name) + ",\"" + kind + "\"," + jsString(href) + "," +
                   jsString(where) + "],\n";
    };
    for (std::size_t p = 0; p < model.packages.size(); ++p) {
        const Package& package = model.packages[p];
        // The top package has no parent, and pathText(none) would index past the packages, hence
        // the test for 0.
        entry(package.name, "p", packageHref(p, none), p == 0 ? std::string() : pathText(package.parent));
        // Without a page there are no classes either, by the rule in the constructor, so skipping
        // loses no entries.
        if (pageFiles[p].empty())
            continue;
        for (std::size_t c : package.classes) {
            const Class& cls = model.classes[c];
            entry(cls.name, cls.domain ? "d" : "c", classHref(c, none), pathText(p));
            for (std::size_t a = 0; a < cls.attributes.size(); ++a)
                entry(cls.attributes[a].name, "a", urlOf(pageFiles[p]) + "#" + attributeAnchors[c][a],
                      pathText(p) + "::" + cls.name);
        }
    }
    entries += "];\n";
    // The entries come before search.js, so window.siteEntries is set by the time that script
    // runs.
    page += "<script>\n" + entries + "</script>\n<script src=\"search.js\"></script>\n</body>\n</html>\n";
    return page;
}

// A typeText that differs from the type is the text of a keyword type, and there is no domain to
// link. Otherwise the search climbs the parent links until none, and the nearest package wins: for
// a class in package 5 below 2 below 0, a domain in 2 hides one of the same name in 0. Domains of
// sibling packages are not considered; such a type is shown as plain text.
std::string Pages::typeCell(const Attribute& attribute, std::size_t cls) const
{
    // A domain's name links to the domain: in the class's package or one above it.
    if (attribute.typeText == attribute.type)
        for (std::size_t p = model.classes[cls].package; p != none; p = model.packages[p].parent)
            if (const auto found = domainIn.find({p, attribute.type}); found != domainIn.end())
                return "<a href=\"" + classHref(found->second, model.classes[cls].package) + "\"><code>" +
                       html(attribute.type) + "</code></a>";
    return "<code>" + html(attribute.typeText) + "</code>";
}

// Gives both ends in model order, for example "Road (role street, 1, navigable) — Parcel". An end
// whose class is not in the site is shown by name without a link, and one without details gets no
// parentheses.
std::string Pages::relationText(std::size_t relation, std::size_t from) const
{
    const Relation& r = model.relations[relation];
    std::string text;
    for (int e = 0; e < 2; ++e) {
        const RelationEnd& end = r.ends[e];
        if (e == 1)
            text += " \xE2\x80\x94 ";
        text += end.cls != none ? "<a href=\"" + classHref(end.cls, from) + "\">" + html(end.className) + "</a>"
                                : html(end.className);
        std::string detail;
        if (!end.role.empty())
            detail += "role " + html(end.role);
        if (!end.multiplicity.empty())
            detail += (detail.empty() ? "" : ", ") + html(end.multiplicity);
        // The std::string is needed here: both operands would otherwise be character pointers,
        // which cannot be added. The lines using html() already have a string on one side.
        if (end.navigable)
            detail += std::string(detail.empty() ? "" : ", ") + "navigable";
        if (!end.ident.empty())
            detail += (detail.empty() ? "" : ", ") + std::string("IDENT ") + html(end.ident);
        if (!detail.empty())
            text += " (" + detail + ")";
    }
    return text;
}

// Writes a class with its attributes and relations; packagePage uses it for tables only and lists
// domains itself. The article's id is the target of classHref, the row ids are those the search
// entries of the attributes point to.
std::string Pages::classEntry(std::size_t c) const
{
    const Class& cls = model.classes[c];
    const std::size_t p = cls.package;
    std::string entry = "<article class=\"class\" id=\"" + classAnchors[c] + "\">\n<h3>" + html(cls.name) +
                        stereotypeSpan(cls.stereotype) + (cls.optionalTable ? " <em>OPTIONAL</em>" : "") + "</h3>\n";
    entry += documentationBlock(cls.documentation);
    if (cls.attributes.empty()) {
        entry += "<p>No attributes.</p>\n";
    } else {
        entry += "<table>\n<caption class=\"noprint\" hidden>Attributes of " + html(cls.name) +
                 "</caption>\n<thead><tr><th scope=\"col\">Attribute</th><th scope=\"col\">Type</th>"
                 "<th scope=\"col\">Multiplicity</th><th scope=\"col\">OPTIONAL</th><th scope=\"col\">IDENT</th></tr></thead>\n<tbody>\n";
        for (std::size_t a = 0; a < cls.attributes.size(); ++a) {
            const Attribute& attribute = cls.attributes[a];
            // Multiplicity and the OPTIONAL column both come from the one flag: optional gives
            // "0..1" and "OPTIONAL", otherwise "1" and an empty cell.
            entry += "<tr id=\"" + attributeAnchors[c][a] + "\"><td>" + html(attribute.name) +
                     (attribute.documentation.empty() ? "" : "<br><span class=\"doc\">" + html(attribute.documentation) + "</span>") +
                     "</td><td>" + typeCell(attribute, c) + "</td><td>" + (attribute.optional ? "0..1" : "1") +
                     "</td><td>" + (attribute.optional ? "OPTIONAL" : "") + "</td><td>" +
                     (attribute.ident.empty() ? "" : "IDENT " + html(attribute.ident)) + "</td></tr>\n";
        }
        entry += "</tbody>\n</table>\n";
    }
    if (!cls.relations.empty()) {
        entry += "<p>Relations:</p>\n<ul>\n";
        for (std::size_t r : cls.relations) {
            const Relation& relation = model.relations[r];
            // this class's end and the other one
            const int own = relation.ends[0].cls == c ? 0 : 1;
            const RelationEnd& mine = relation.ends[own];
            const RelationEnd& other = relation.ends[1 - own];
            const std::string otherClass =
                other.cls != none ? "<a href=\"" + classHref(other.cls, p) + "\">" + html(other.className) + "</a>"
                                  : html(other.className);
            std::string item = "<li>";
            // Only when this class's end alone is navigable is the relation read backwards, as
            // "referenced by". With both ends navigable, or neither, each class shows it as its
            // own reference. If just Road's end is navigable, with role street and multiplicity 1,
            // Parcel shows "street → Road [1]" and Road shows "referenced by Parcel as street
            // [1]": the role and multiplicity come from Road's end both times.
            if (other.navigable || !mine.navigable) {
                // this class refers to the other one
                if (!other.role.empty())
                    item += html(other.role) + " \xE2\x86\x92 ";
                item += otherClass;
                if (!other.multiplicity.empty())
                    item += " [" + html(other.multiplicity) + "]";
                if (!mine.ident.empty())
                    item += " IDENT " + html(mine.ident);
            } else {
                item += "referenced by " + otherClass;
                if (!mine.role.empty())
                    item += " as " + html(mine.role);
                if (!mine.multiplicity.empty())
                    item += " [" + html(mine.multiplicity) + "]";
            }
            // A relation listed in no package has no anchor. For one listed on this same page
            // pageUrl is empty and the link is just "#r-1".
            if (relation.package != none)
                item += " (<a href=\"" + pageUrl(relation.package, p, {}) + "#" + relationAnchors[r] + "\">relation</a>)";
            entry += item + "</li>\n";
        }
        entry += "</ul>\n";
    }
    return entry + "</article>\n";
}

// diagrams must be in the order of the package's own list and no longer than it, because the ids
// "diagram-1", "diagram-2" and so on were reserved by that count. The svg text is inserted
// unchanged and must be ready for inline use, while the name is escaped and the file encoded here.
std::string Pages::packagePage(std::size_t package, const std::vector<DrawnDiagram>& diagrams) const
{
    const Package& p = model.packages[package];
    std::string page = head(html(pathText(package)) + " \xE2\x80\x94 " + html(modelName), "");
    page += "<header id=\"top\">\n<p><a href=\"index.html\">Index</a>";
    // Collected from the parent upwards but inserted at the front, so the trail reads from the top
    // package down: parents 2 and then 0 give 0, 2.
    std::vector<std::size_t> above;
    for (std::size_t q = p.parent; q != none; q = model.packages[q].parent)
        above.insert(above.begin(), q);
    for (std::size_t q : above)
        page += " \xE2\x80\xBA <a href=\"" + packageHref(q, package) + "\">" + html(model.packages[q].name) + "</a>";
    page += "</p>\n<h1>" + html(p.name) + stereotypeSpan(p.stereotype) + "</h1>\n</header>\n<main>\n";
    page += documentationBlock(p.documentation);
    if (!p.packages.empty()) {
        page += "<p>Packages: ";
        bool first = true;
        for (std::size_t child : p.packages) {
            page += (first ? "" : ", ") + std::string("<a href=\"") + packageHref(child, package) + "\">" +
                    html(model.packages[child].name) + "</a>";
            first = false;
        }
        page += "</p>\n";
    }
    for (std::size_t k = 0; k < diagrams.size(); ++k) {
        const std::string id = "diagram-" + std::to_string(k + 1);
        page += "<section class=\"diagram\" aria-labelledby=\"" + id + "\">\n<h2 id=\"" + id + "\">Class diagram " +
                html(diagrams[k].name) + "</h2>\n<div class=\"tools\">"
                "<button type=\"button\" data-zoom=\"out\" aria-label=\"Zoom out\">\xE2\x88\x92</button>"
                "<button type=\"button\" data-zoom=\"in\" aria-label=\"Zoom in\">+</button>"
                "<button type=\"button\" data-zoom=\"fit\">Fit</button>"
                "<button type=\"button\" data-zoom=\"one\">100 %</button>"
                "<span class=\"zoom\" aria-live=\"polite\"></span>"
                "<a href=\"" + urlOf(diagrams[k].file) + "\">Full size</a></div>\n"
                "<div class=\"view\" tabindex=\"0\" role=\"region\" aria-label=\"Diagram " + html(diagrams[k].name) +
                " (drag to pan, Ctrl and the wheel or + and - to zoom)\">\n" + diagrams[k].svg + "</div>\n</section>\n";
    }
    // Splits the classes without changing their order within either group. A group that stays
    // empty writes no section.
    std::vector<std::size_t> tables;
    std::vector<std::size_t> domains;
    for (std::size_t c : p.classes)
        (model.classes[c].domain ? domains : tables).push_back(c);
    if (!tables.empty()) {
        page += "<section aria-labelledby=\"classes\">\n<h2 id=\"classes\">Classes</h2>\n";
        for (std::size_t c : tables)
            page += classEntry(c);
        page += "</section>\n";
    }
    if (!domains.empty()) {
        page += "<section aria-labelledby=\"domains\">\n<h2 id=\"domains\">Domains</h2>\n<dl class=\"domains\">\n";
        for (std::size_t c : domains) {
            const Class& d = model.classes[c];
            // The same anchor table serves domains, so classHref and the links from typeCell work
            // for them as for tables.
            page += "<dt id=\"" + classAnchors[c] + "\">" + html(d.name) + "</dt>\n<dd><code>" + html(d.typeText) +
                    "</code>" + documentationBlock(d.documentation) + "</dd>\n";
        }
        page += "</dl>\n</section>\n";
    }
    if (!p.relations.empty()) {
        page += "<section aria-labelledby=\"relations\">\n<h2 id=\"relations\">Relations</h2>\n<ul>\n";
        for (std::size_t r : p.relations)
            page += "<li id=\"" + relationAnchors[r] + "\">" + relationText(r, package) + "</li>\n";
        page += "</ul>\n</section>\n";
    }
    page += "</main>\n";
    // Placed after the diagram sections, so their elements exist when the script runs; pages
    // without diagrams do not load it.
    if (!diagrams.empty())
        page += "<script src=\"diagram.js\"></script>\n";
    return page + "</body>\n</html>\n";
}

}  // namespace site
