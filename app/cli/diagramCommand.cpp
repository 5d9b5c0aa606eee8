#include "app/cli/diagramCommand.h"

#include "basics/encoding.h"
#include "diagram/diagramFolder.h"
#include "rose/roseHandles.h"
#include "rose/standin/standin.h"

#include <memory>

namespace {

constexpr int failed = 1;

// "diagrams" in the folder of the model file.
std::string besideModel(const std::string& modelFile)
{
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
    std::unique_ptr<standin::Rose> rose;
    try {
        rose = standin::Rose::load(modelFile);
    } catch (const standin::ModelFileError& e) {
        err << "vantrel: " << e.what() << '\n';
        return failed;
    }
    const RoseApplication app(RoseHandle::borrowed(rose->application()));
    std::string outDirectory = options.outDirectory.empty() ? besideModel(modelFile) : options.outDirectory;
    while (outDirectory.size() > 1 && outDirectory.back() == '/')
        outDirectory.pop_back();
    try {
        writeDiagramFolder(app.activeModel(), outDirectory, fileName(modelFile), {options.format, options.keepPositions},
                           out, err);
    } catch (const DiagramFolderError& e) {
        err << "vantrel: " << e.text << '\n';
        return failed;
    } catch (const AutomationError& e) {
        err << "vantrel: Rose rejected a call: " << cp1252ToUtf8(e.description()) << '\n';
        return failed;
    }
    return 0;
}
