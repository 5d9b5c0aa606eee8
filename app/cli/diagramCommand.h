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

// Returns the exit status: 0 when every file was written; 1 when the model
// file cannot be read or a file cannot be drawn or written (the reason on
// err; the files written before stay, each of them whole). Items left out
// are warned about on err.
int runDiagram(const std::string& modelFile, const DiagramCommandOptions& options, std::ostream& out, std::ostream& err);
