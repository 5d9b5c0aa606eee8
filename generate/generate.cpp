// The generation driver: output names and directories, the read-only check,
// backup, temporary file and replacement of each component's target.
#include "generate/generate.h"

#include "basics/fileSystem.h"
#include "basics/ftools.h"
#include "rose/iliRepresentation.h"

#include <algorithm>
#include <vector>

namespace {

#ifdef _WIN32
constexpr char pathSeparator = '\\';

// A path piece from a Rose property, as the file system takes it.
std::string localPath(std::string text)
{
    return text;
}
#else
constexpr char pathSeparator = '/';

// Values written on Windows separate with "\"; here that is "/".
std::string localPath(std::string text)
{
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}
#endif

std::string joinPath(const std::string& directory, const std::string& name)
{
    return directory + pathSeparator + name;
}

const char* const temporaryName = "qvgen.tmp";
const char* const backupName = "bak";

}  // namespace

Generate::Generate(const RoseApplication& app) : application(app) {}

void Generate::run(const RoseApplication& app)
{
    application = app;
    depth = 0;
    errorLines = 0;
    const RoseModel model = application.activeModel();
    generateComponents(model.allComponents());
}

void Generate::generateComponents(const RoseList<RoseComponent>& components)
{
    // Pass 1: a single write-protected target stops the whole run before
    // anything is touched.
    int32_t readOnly = 0;
    for (int32_t i = 1; i <= components.itemCount(); ++i) {
        const RoseComponent component = components.itemAt(static_cast<int16_t>(i));
        const std::string target = joinPath(componentDirectory(component), componentFileName(component));
        if (ftools::exists(target) && ftools::readonly(target)) {
            logError("*** Datei ist schreibgesch\xFCtzt: " + target);
            ++readOnly;
        }
    }
    if (readOnly > 0)
        return;

    // Pass 2.
    for (int32_t i = 1; i <= components.itemCount(); ++i) {
        if (!generateComponent(components.itemAt(static_cast<int16_t>(i))))
            return;
    }
}

bool Generate::generateComponent(const RoseComponent& component)
{
    const std::string directory = componentDirectory(component);
    const std::string fileName = componentFileName(component);
    const std::string target = joinPath(directory, fileName);
    const std::string temporary = joinPath(directory, temporaryName);
    const std::string backupDirectory = joinPath(directory, backupName);
    if (!ftools::exists(backupDirectory))
        ftools::mkdir(backupDirectory);
    const std::string backup = joinPath(backupDirectory, fileName);

    logInfo("erstelle *" + target + "*");
    if (ftools::exists(target))
        ftools::copy(target, backup);

    if (!output.open(temporary)) {
        logError("kann Datei <" + temporary + "> nicht zum schhreiben \xF6" "fnnen");
        return false;
    }

    int32_t violations = 0;
    try {
        std::unique_ptr<genTransferDef> definition = collect(component.componentClasses(), &violations);
        if (definition)
            writeTransfer(*definition);
    } catch (...) {
        // The run ends; a half-written temporary file is of no use to anyone.
        output.close();
        fileSystem().remove(temporary);
        depth = 0;
        throw;
    }
    const bool written = output.close();

    // The old target stays as it is unless the new text is complete.
    if (violations > 0) {
        fileSystem().remove(temporary);
        return true;
    }
    if (!written) {
        logError("kann Datei <" + temporary + "> nicht schreiben: " + output.errorText());
        fileSystem().remove(temporary);
        return true;
    }
    if (!fileSystem().replace(temporary, target)) {
        const std::string reason = ftools::syserrtext();
        logError("kann Datei <" + temporary + "> nicht nach <" + target + "> umbenennen: " + reason);
        fileSystem().remove(temporary);
    }
    return true;
}

std::string Generate::componentFileName(const RoseComponent& component)
{
    const std::string codeName = iliProperty(component, iliprop::CodeName);
    if (!codeName.empty())
        return localPath(codeName);
    return component.elementName() + ".ili";
}

std::string Generate::componentDirectory(const RoseComponent& component)
{
    return packageDirectory(component.owningComponentPackage());
}

std::string Generate::packageDirectory(const RoseComponentPackage& package)
{
    // Walked up in a loop: a model may nest its packages deeper than the
    // stack would allow a recursion to go.
    std::vector<std::string> levels;
    RoseComponentPackage current = package;
    while (!current.isTopComponentPackage()) {
        levels.push_back(packageDirName(current));
        current = current.owningComponentPackage();
    }
    std::string directory = modelDirectory();
    for (auto level = levels.rbegin(); level != levels.rend(); ++level)
        directory = joinPath(directory, *level);
    return directory;
}

std::string Generate::packageDirName(const RoseComponentPackage& package)
{
    const std::string codeName = iliProperty(package, iliprop::CodeName);
    if (!codeName.empty())
        return localPath(codeName);
    return package.elementName();
}

std::string Generate::modelDirectory()
{
    const RoseModel model = application.activeModel();
    const std::string directory = iliProperty(model, iliprop::Directory);
    if (!directory.empty())
        return localPath(directory);
    return ftools::splitdir(model.modelFilePath());
}

void Generate::logError(const std::string& text)
{
    ++errorLines;
    application.logMessage("INTERLIS: ??? " + text);
}

void Generate::logInfo(const std::string& text)
{
    application.logMessage("INTERLIS: " + text);
}
