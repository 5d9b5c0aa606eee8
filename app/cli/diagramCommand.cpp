#include "app/cli/diagramCommand.h"

#include "diagram/diagramFolder.h"
#include "rose/roseHandles.h"
#include "rose/modelfile/modelFile.h"
#include "rose/standin/standin.h"

#include <memory>

namespace {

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
    const std::unique_ptr<standin::Rose> rose = standin::loadModel(modelFile);
    // app borrows the application that rose holds, so rose is declared first and destroyed last.
    const RoseApplication app(RoseHandle::borrowed(rose->application()));
    std::string outDirectory = options.outDirectory.empty() ? besideModel(modelFile) : options.outDirectory;
    // Drops trailing slashes but never the last character: "out//" becomes "out", while "/" stays
    // the root.
    while (outDirectory.size() > 1 && outDirectory.back() == '/')
        outDirectory.pop_back();
    writeDiagramFolder(app.activeModel(), outDirectory, fileName(modelFile), {options.format, options.keepPositions},
                       out, err);
    return 0;
}
