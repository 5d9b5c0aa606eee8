#include "app/cli/modelCommands.h"

#include "basics/encoding.h"
#include "basics/ftools.h"
#include "generate/generateCommand.h"
#include "import/import.h"
#include "rose/dispatch.h"
#include "rose/roseHandles.h"
#include "rose/standin/standin.h"

#include <memory>

namespace {

constexpr int failed = 1;

// Prints every log line as it arrives and remembers whether one was an error.
class LogPrinter {
public:
    explicit LogPrinter(std::ostream& out) : out(out) {}
    void operator()(const std::string& line)
    {
        out << cp1252ToUtf8(line) << '\n';
        out.flush();
        ++lines;
        if (line.rfind("INTERLIS: ??? ", 0) == 0)
            ++errors;
    }
    std::ostream& out;
    int lines = 0;
    int errors = 0;
};

std::unique_ptr<standin::Rose> loadModel(const std::string& modelFile, bool createWhenMissing, std::ostream& err)
{
    try {
        if (createWhenMissing && !ftools::exists(modelFile))
            return standin::Rose::create(modelFile);
        return standin::Rose::load(modelFile);
    } catch (const standin::ModelFileError& e) {
        err << "vantrel: " << e.what() << '\n';
    }
    return nullptr;
}

} // namespace

int runImport(const std::string& iliFile, const std::string& modelFile, std::ostream& out, std::ostream& err)
{
    std::unique_ptr<standin::Rose> rose = loadModel(modelFile, true, err);
    if (!rose)
        return failed;
    LogPrinter log(out);
    rose->setLogSink([&log](const std::string& line) { log(line); });
    RoseApplication app(RoseHandle::borrowed(rose->application()));

    importCommand(app, [&iliFile](std::string& path) {
        path = iliFile;
        return true;
    });
    rose->setLogSink({});

    // The import logs only when it fails; the model file then stays as it was.
    if (log.lines > 0)
        return failed;
    try {
        rose->save(modelFile);
    } catch (const standin::ModelFileError& e) {
        err << "vantrel: " << e.what() << '\n';
        return failed;
    }
    return 0;
}

int runGenerate(const std::string& modelFile, std::ostream& out, std::ostream& err)
{
    std::unique_ptr<standin::Rose> rose = loadModel(modelFile, false, err);
    if (!rose)
        return failed;
    LogPrinter log(out);
    rose->setLogSink([&log](const std::string& line) { log(line); });
    RoseApplication app(RoseHandle::borrowed(rose->application()));

    bool completed = false;
    try {
        completed = generateCommand(app);
    } catch (const AutomationError& e) {
        err << "vantrel: Rose rejected a call: " << cp1252ToUtf8(e.description()) << '\n';
    }
    rose->setLogSink({});
    return completed && log.errors == 0 ? 0 : failed;
}
