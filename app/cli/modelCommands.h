// The commands of the tool on a model file, with the Rose stand-in playing
// Rose: `vantrel import FILE.ili [--model MODEL]` and `vantrel generate
// [--model MODEL]` (the system's two commands), `vantrel convert IN OUT`, and
// `vantrel diagram` where the build draws with Graphviz. Every log line goes to `out` as UTF-8 as it is written; the tool's own
// diagnostics go to `err`. Paths are Windows-1252 texts. A model file that
// cannot be read or saved (ModelFileError) and a call that Rose rejected
// (AutomationError) end a command as an exception, which the caller reports
// through commandStatus (app/cli/commandError.h) with exit status 1.
#pragma once

#include <ostream>
#include <string>

struct ImportReport;

// The import; the model file is created when missing and saved only when the
// file was imported, and then each file written is named ("wrote PATH", the
// model file first, then the units of a Rose model file that were written)
// before the summary line (importSummary).
// A file that looks like UTF-8 and the scanner's warnings are reported on err
// (app/cli/inputFile.h). Returns the exit status (0 imported and saved, 1
// otherwise).
int runImport(const std::string& iliFile, const std::string& modelFile, std::ostream& out, std::ostream& err);

// The generation; the model file is never written. Returns 0 when no error
// line was logged and no error ended the run, 1 otherwise.
int runGenerate(const std::string& modelFile, std::ostream& out, std::ostream& err);

// Loads the model file `from` and saves it as `to` in the format of to's
// extension (created, or replaced whole); then prints "wrote PATH" for each
// file written (the model file first, then the units of a Rose model file
// that were written) and "converted FROM to TO".
// Returns 0 when written, 1 otherwise (nothing is written then).
int runConvert(const std::string& from, const std::string& to, std::ostream& out, std::ostream& err);

#ifdef VANTREL_GRAPHVIZ
// `vantrel diagram [--model MODEL] [--out DIR] [--format svg|png] [--layout auto|keep]`:
// a picture of every class diagram of the model file and DIR/index.html
// (diagram/diagramFolder.h). In a build with Graphviz (the Windows build with
// its cross-built one, which draws SVG only).
struct DiagramCommandOptions {
    // Where the pictures go (Windows-1252); empty: "diagrams" beside the model file.
    std::string outDirectory;
    std::string format = "svg";   // or "png"
    bool keepPositions = false;   // --layout keep
};

// Returns 0 when every file was written. A model file that cannot be read, a
// file that cannot be drawn or written and a call that Rose rejected end it
// as an exception (the files written before stay, each of them whole). Items
// left out are warned about on err.
int runDiagram(const std::string& modelFile, const DiagramCommandOptions& options, std::ostream& out, std::ostream& err);

// `vantrel doc [--model MODEL] [--out DIR]`: the model file as a static site in
// DIR (Windows-1252; empty: "doc" beside the model file), doc/modelSite.h.
// Returns 0 when every file was written; a model file that cannot be read, a
// diagram that cannot be drawn (nothing is written then), a file that cannot
// be written and a call that Rose rejected end it as an exception.
int runDoc(const std::string& modelFile, const std::string& outDirectory, std::ostream& out, std::ostream& err);
#endif

// "imported FILE: TRANSFER T, MODEL M, topics n, tables m into MODEL" (UTF-8,
// no line feed) for an import of iliFile into modelFile.
std::string importSummary(const std::string& iliFile, const ImportReport& report, const std::string& modelFile);
