#include "app/cli/modelCommands.h"

#include "app/cli/inputFile.h"

#include "basics/encoding.h"
#ifdef VANTREL_GRAPHVIZ
#include "diagram/diagramFolder.h"
#include "doc/modelSite.h"
#endif
#include "basics/ftools.h"
#include "generate/generateCommand.h"
#include "import/import.h"
#include "rose/dispatch.h"
#include "rose/roseHandles.h"
#include "rose/modelfile/modelFile.h"
#include "rose/standin/standin.h"

#include <memory>
#include <vector>

namespace {

constexpr int failed = 1;

// Prints every log line as it arrives.
void printLines(standin::Rose& rose, std::ostream& out)
{
    // The sink captures out by reference, so it must not be called after that stream is gone. The
    // commands clear it with an empty sink once their work is done; if an exception ends them, the
    // model is destroyed with its sink.
    rose.setLogSink([&out](const std::string& line) {
        out << cp1252ToUtf8(line) << '\n';
        out.flush();
    });
}

// Throws ModelFileError.
std::unique_ptr<standin::Rose> loadModel(const std::string& modelFile, bool createWhenMissing)
{
    // An existing file is loaded even when creation is allowed, so an import works on the content
    // already there.
    if (createWhenMissing && !ftools::exists(modelFile))
        return standin::Rose::create(modelFile);
    return standin::loadModel(modelFile);
}

// A model whose units were not all found: a warning per unit for commands
// that go on without them; for the others (refuse) the same as an error,
// and false.
bool unitsLoaded(const standin::Rose& rose, const char* refusal, std::ostream& err)
{
    const std::vector<std::string> missing = standin::missingUnits(rose);
    for (const std::string& line : missing) {
        if (refusal)
            err << "vantrel: " << line << "; " << refusal << '\n';
        else
            err << "vantrel: warning: " << line << "; it is kept as written\n";
    }
    // With two missing units, a null refusal prints two warnings and gives true; a refusal text
    // prints two errors and gives false. With none missing the result is true either way.
    return missing.empty() || !refusal;
}

// A unit opened alone is no model to import into or to generate from: it
// holds one package of a model, without the components and the other
// packages. Refused on err, naming the file, before it is read; false then.
bool wholeModel(const std::string& modelFile, const char* refusal, std::ostream& err)
{
    if (!standin::isUnitFile(modelFile))
        return true;
    err << "vantrel: " << cp1252ToUtf8(modelFile)
        << " is a unit of a Rose model (.cat, .sub), not a model file; " << refusal
        << ": open the model file (.mdl) that holds it\n";
    return false;
}

// Saves the model to path and names each file written, one line each.
void saveListed(standin::Rose& rose, const std::string& path, std::ostream& out)
{
    // saveModel runs once, before the first pass of the loop, so if it throws no "wrote" line is
    // printed.
    for (const std::string& file : standin::saveModel(rose, path))
        out << "wrote " << cp1252ToUtf8(file) << '\n';
}

} // namespace

std::string importSummary(const std::string& iliFile, const ImportReport& report, const std::string& modelFile)
{
    return "imported " + cp1252ToUtf8(iliFile) + ": TRANSFER " + cp1252ToUtf8(report.transfer) + ", MODEL " +
           cp1252ToUtf8(report.model) + ", topics " + std::to_string(report.topics) + ", tables " +
           std::to_string(report.tables) + " into " + cp1252ToUtf8(modelFile);
}

int runImport(const std::string& iliFile, const std::string& modelFile, std::ostream& out, std::ostream& err)
{
    // This has to precede loadModel, which is allowed to create a model here.
    if (!wholeModel(modelFile, "nothing is imported", err))
        return failed;
    std::unique_ptr<standin::Rose> rose = loadModel(modelFile, true);
    // The import stops here before the model is changed or saved.
    if (!unitsLoaded(*rose, "the import would not see its classes, so nothing is imported", err))
        return failed;
    printLines(*rose, out);
    // The handle owns nothing. As app is declared after rose, it is destroyed first and never
    // refers to a dead model.
    RoseApplication app(RoseHandle::borrowed(rose->application()));

    // Run ahead of the import so that the encoding warning precedes the scanner's own warnings on
    // err.
    warnWhenUtf8(iliFile, err);
    ImportReport report;
    {
        // The block limits this object's life to the import call; report is declared outside
        // because it is needed afterwards.
        const ScannerWarningsNamed warnings(iliFile, err);
        // importCommand asks for its file through a callback. The add-in passes a file chooser
        // there; here the path is already known, and true says that a file was chosen.
        report = importCommand(app, [&iliFile](std::string& path) {
            path = iliFile;
            return true;
        });
    }
    rose->setLogSink({});

    // A failed import leaves the model file as it was.
    if (report.result != ImportResult::imported)
        return failed;
    // The summary follows the save, so it appears only when saving did not throw.
    saveListed(*rose, modelFile, out);
    out << importSummary(iliFile, report, modelFile) << '\n';
    out.flush();
    return 0;
}

int runConvert(const std::string& from, const std::string& to, std::ostream& out, std::ostream& err)
{
    std::unique_ptr<standin::Rose> rose = loadModel(from, false);
    // The result can be ignored: with a null refusal it is true whatever is missing.
    unitsLoaded(*rose, nullptr, err);
    saveListed(*rose, to, out);
    // Asked after the save, so the note concerns a file that has been written. Rose targets get no
    // such note.
    if (!standin::isRoseFile(to)) {
        const std::vector<std::string> leftOut = standin::contentNotModelled(*rose);
        if (!leftOut.empty()) {
            err << "vantrel: note: " << cp1252ToUtf8(to) << " leaves out the Rose content that its model does not hold:\n";
            for (const std::string& line : leftOut)
                err << "vantrel:   " << line << '\n';
        }
    }
    out << "converted " << cp1252ToUtf8(from) << " to " << cp1252ToUtf8(to) << '\n';
    return 0;
}

int runGenerate(const std::string& modelFile, std::ostream& out, std::ostream& err)
{
    if (!wholeModel(modelFile, "nothing is generated", err))
        return failed;
    // Generation needs an existing model, so a missing file is not created here.
    std::unique_ptr<standin::Rose> rose = loadModel(modelFile, false);
    if (!unitsLoaded(*rose, "the generation would miss its classes, so nothing is generated", err))
        return failed;
    printLines(*rose, out);
    RoseApplication app(RoseHandle::borrowed(rose->application()));

    const GenerateResult result = generateCommand(app);
    rose->setLogSink({});
    // One written file gives "1 file written", while 0 and 2 take "files".
    out << "generate: " << result.written << (result.written == 1 ? " file" : " files") << " written, "
        << result.unchanged << " unchanged, " << result.refused << " refused\n";
    // The exit status follows succeeded(), not the counts printed above.
    return result.succeeded() ? 0 : failed;
}

#ifdef VANTREL_GRAPHVIZ
namespace {

// "diagrams" in the folder of the model file.
std::string besideModel(const std::string& modelFile)
{
    // The slash is kept in the prefix: "a/b/m.mdl" gives "a/b/diagrams" and "/m.mdl" gives
    // "/diagrams". A bare "m.mdl" gives "diagrams", relative to the current directory.
    const std::size_t slash = modelFile.find_last_of('/');
    return slash == std::string::npos ? "diagrams" : modelFile.substr(0, slash + 1) + "diagrams";
}

std::string fileName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int runDiagram(const std::string& modelFile, const DiagramCommandOptions& options, std::ostream& out, std::ostream& err)
{
    const std::unique_ptr<standin::Rose> rose = standin::loadModel(modelFile);
    const RoseApplication app(RoseHandle::borrowed(rose->application()));
    std::string outDirectory = options.outDirectory.empty() ? besideModel(modelFile) : options.outDirectory;
    // Trailing slashes go, so "out//" becomes "out"; the size test keeps a lone "/" from becoming
    // an empty path.
    while (outDirectory.size() > 1 && outDirectory.back() == '/')
        outDirectory.pop_back();
    writeDiagramFolder(app.activeModel(), outDirectory, fileName(modelFile), {options.format, options.keepPositions, rose->codePage()},
                       out, err);
    return 0;
}

int runDoc(const std::string& modelFile, const std::string& outDirectory, std::ostream& out, std::ostream& err)
{
    const std::unique_ptr<standin::Rose> rose = standin::loadModel(modelFile);
    const RoseApplication app(RoseHandle::borrowed(rose->application()));
    std::string folder = outDirectory;
    // The same rule as besideModel, with "doc" as the folder name: "a/m.mdl" gives "a/doc".
    if (folder.empty()) {
        const std::size_t slash = modelFile.find_last_of('/');
        folder = slash == std::string::npos ? "doc" : modelFile.substr(0, slash + 1) + "doc";
    }
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    writeModelSite(app.activeModel(), folder, fileName(modelFile), rose->codePage(), out, err);
    return 0;
}
#endif
