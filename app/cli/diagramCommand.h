// `vantrel diagram [--model MODEL] [--out DIR] [--format svg|png] [--layout auto|keep]`:
// loads the model file into the Rose stand-in and writes a picture of every
// class diagram and DIR/index.html (diagram/diagramFolder.h). Not in the
// Windows build, which has no Graphviz.
#pragma once

#include <ostream>
#include <string>

struct DiagramCommandOptions {
    // Where the pictures go (Windows-1252); empty: "diagrams" beside the model file.
    std::string outDirectory;
    std::string format = "svg";   // or "png"
    bool keepPositions = false;   // --layout keep
};

// Returns 0 when every file was written. A model file that cannot be read, a
// file that cannot be drawn or written and a call that Rose rejected end it
// as an exception of the EXroot family, for commandStatus
// (app/cli/commandError.h) to report (the files written before stay, each
// of them whole). Items left out are warned about on err.
int runDiagram(const std::string& modelFile, const DiagramCommandOptions& options, std::ostream& out, std::ostream& err);
