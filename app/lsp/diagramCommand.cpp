/*
 * Draws a text's class diagrams by running a whole import into a throwaway model. drawDiagrams
 * writes the text to a scratch folder, has importCommand read it into a standin::Rose, and lets
 * writeDiagramFolder draw that model into the caller's folder. The pictures' paths are gathered
 * from the lines the last step writes.
 */
#include "app/lsp/diagramCommand.h"

#ifdef VANTREL_GRAPHVIZ

#include "basics/encoding.h"
#include "diagram/diagramFolder.h"
#include "import/import.h"
#include "rose/dispatch.h"
#include "rose/roseHandles.h"
#include "rose/standin/standin.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

// A folder of its own below the system's temporary folder, removed with the object.
class ScratchFolder {
public:
    ScratchFolder()
    {
        // mkdtemp replaces the X's in place, so pattern becomes the folder's real name. When it
        // fails, path stays empty, which the user of the object must check.
        std::string pattern = (std::filesystem::temp_directory_path() / "vantrel-lsp-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            path = pattern;
    }
    ~ScratchFolder()
    {
        // The overload with an error code does not throw on a file system error, which a
        // destructor must not let out.
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string path;
};

} // namespace

bool drawDiagrams(const std::string& text, const std::string& fileName, const std::string& folder,
                  std::vector<std::string>& pictures, std::string& problem)
{
    const ScratchFolder scratch;
    if (scratch.path.empty()) {
        problem = "no temporary folder for the scratch model";
        return false;
    }
    // The scratch folder's name is ASCII, the file's name Windows-1252: the
    // core path is both.
    const std::string iliFile = scratch.path + "/" + fileName;
    {
        std::ofstream out(nativePath(iliFile), std::ios::binary);
        out << text;
        // Flushed before the test, so that a write error still in the buffer shows here; the end
        // of the block closes the file before the import reads it.
        if (!out.flush()) {
            problem = "cannot write the scratch copy of the document";
            return false;
        }
    }
    try {
        const std::unique_ptr<standin::Rose> rose = standin::Rose::create(scratch.path + "/scratch.json");
        std::string log;
        rose->setLogSink([&log](const std::string& line) { log += cp1252ToUtf8(line) + "\n"; });
        const RoseApplication app(RoseHandle::borrowed(rose->application()));
        // The chooser answers with the scratch copy, so no user is asked for a file.
        const ImportReport report = importCommand(app, [&iliFile](std::string& path) {
            path = iliFile;
            return true;
        });
        rose->setLogSink({});
        if (report.result != ImportResult::imported) {
            problem = "the document could not be imported: " + log;
            while (!problem.empty() && problem.back() == '\n')
                problem.pop_back();
            return false;
        }
        std::ostringstream written, warnings;
        std::string modelName = fileName;
        writeDiagramFolder(app.activeModel(), folder, modelName, {"svg", false}, written, warnings);
        std::istringstream lines(written.str());
        // Only lines that end in ".svg" with something before it count as pictures.
        for (std::string line; std::getline(lines, line);)
            if (line.size() > 4 && line.compare(line.size() - 4, 4, ".svg") == 0)
                pictures.push_back(line);
    } catch (const EXroot& e) {
        problem = cp1252ToUtf8(e.get_message());
        return false;
    }
    return true;
}

#endif
