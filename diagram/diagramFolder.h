// The pictures of every class diagram of a model and an index of them, in one
// folder: each picture (diagram/diagramPicture.h) at its package path below
// the folder (diagram/diagramFiles.h), and index.html, which lists them in the
// package tree by their names and shows each. The packages are walked depth
// first, a package's own diagrams before those of its sub-packages. Every file
// is written whole (through a temporary file beside it) and its path is
// printed on `out` (UTF-8) once written. The model is read through the Rose
// handles alone.
#pragma once

#include "basics/qvex.h"
#include "rose/roseHandles.h"

#include <ostream>
#include <string>
#include <utility>

struct DiagramFolderOptions {
    std::string format = "svg";   // or "png"
    bool keepPositions = false;   // the positions the model gives the items
    int codePage = 1252;          // of the model's texts (basics/codePage.h)
};

// A picture that cannot be drawn or a file or folder that cannot be written.
// The text (UTF-8) names it and the reason.
class DiagramFolderError : public EXroot {
public:
    explicit DiagramFolderError(const std::string& text, ThrowSite where = {})
        : EXroot("DiagramFolderError", text, "diagram", where) {}
};

// Writes the pictures and the index below folder (Windows-1252, without a
// trailing "/"); modelName (Windows-1252) is the index's title. The pictures,
// the index and the pictures' file names show the texts of the model (the
// bytes of options.codePage) in their own characters. Items left
// out are warned about on err. Throws DiagramFolderError and AutomationError, both of the EXroot family
// (rose/dispatch.h); the files written before stay, each of them whole.
void writeDiagramFolder(const RoseModel& model, const std::string& folder, const std::string& modelName,
                        const DiagramFolderOptions& options, std::ostream& out, std::ostream& err);
