// `vantrel doc`: a model as a static site in one folder, to be read from
// file:// without network or server (doc/sitePages.h): index.html with the
// package tree and a search field, a page per package with its class
// diagrams drawn inline as `vantrel diagram` draws them (every box and line a
// link to its entry), its classes, attributes, relations and domains, the
// full-size diagrams below "diagrams/", and site.css, search.js and
// diagram.js. The model is read through the Rose handles alone.
//
// Everything is drawn and composed before the first file is written, so that
// a diagram that cannot be drawn writes nothing; then each file is written
// whole (through a temporary file beside it) and its path printed on `out`
// (UTF-8) once written.
#pragma once

#include "basics/qvex.h"
#include "rose/roseHandles.h"

#include <ostream>
#include <string>

// A diagram that cannot be drawn or a file or folder that cannot be written.
// The text (UTF-8) names it and the reason.
class ModelSiteError : public EXroot {
public:
    explicit ModelSiteError(const std::string& text, ThrowSite where = {})
        : EXroot("ModelSiteError", text, "doc", where) {}
};

// Writes the site below folder (Windows-1252, without a trailing "/");
// modelName (Windows-1252) names the model file. The pages, the pictures and
// the files' names show the texts of the model (the bytes of codePage,
// basics/codePage.h) in their own characters. Items of a diagram that are
// left out are warned about on err. Throws ModelSiteError and AutomationError.
void writeModelSite(const RoseModel& model, const std::string& folder, const std::string& modelName,
                    int codePage, std::ostream& out, std::ostream& err);
