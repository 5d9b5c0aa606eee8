// The generation driver: output names and directories, the read-only check,
// the temporary file, backup and replacement of each component's target.
#include "generate/generate.h"

#include "basics/fileSystem.h"
#include "basics/folderLock.h"
#include "basics/ftools.h"
#include "basics/sameFileKey.h"
#include "basics/runTemporaries.h"
#include "generate/collection.h"
#include "generate/iliWriter.h"
#include "generate/outputName.h"
#include "generate/readBack.h"
#include "rose/iliRepresentation.h"

#include <algorithm>
#include <map>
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

// A path that does not depend on the current directory: it starts with a
// separator or a drive.
bool isAbsolute(const std::string& path)
{
    if (!path.empty() && (path[0] == '/' || path[0] == '\\'))
        return true;
    const unsigned char first = path.empty() ? 0 : static_cast<unsigned char>(path[0]);
    return path.size() >= 2 && ((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z')) && path[1] == ':';
}

}  // namespace

Generate::Generate(const RoseApplication& app) : application(app), log(app) {}

void Generate::run(const RoseApplication& app)
{
    application = app;
    log = GenerationLog(app);
    counts = {};
    const RoseModel model = application.activeModel();
    generateComponents(model.allComponents());
}

// A component that got no file for another reason than an unchanged text or
// having no classes was refused, also when the run ended before it.
int32_t Generate::Counts::refused() const
{
    return std::max<int32_t>(0, components - written - unchanged - empty);
}

void Generate::generateComponents(const RoseList<RoseComponent>& components)
{
    // Pass 1: a single write-protected target, or two components with one
    // target, stop the whole run before anything is touched. Components whose
    // names are no safe file names are left to pass 2, which reports them.
    int32_t stops = 0;
    std::map<std::string, std::string> byTarget;   // the target's key and the first component's name
    std::vector<std::string> nameProblems;         // per component, for pass 2
    counts.components = components.itemCount();
    for (int32_t i = 1; i <= components.itemCount(); ++i) {
        const RoseComponent component = components.itemAt(static_cast<int16_t>(i));
        nameProblems.push_back(outputNameProblem(component));
        if (!nameProblems.back().empty())
            continue;
        const std::string target = joinPath(componentDirectory(component), componentFileName(component));
        if (ftools::exists(target) && ftools::readonly(target)) {
            logError("*** Datei ist schreibgesch\xFCtzt: " + target);
            ++stops;
        }
        const std::string name = component.elementName();
        const auto [first, fresh] = byTarget.emplace(sameFileKey(target), name);
        if (!fresh) {
            logError("*** Komponenten <" + first->second + "> und <" + name + "> schreiben beide die Datei " + target);
            ++stops;
        }
    }
    if (stops > 0)
        return;

    // Pass 2.
    for (int32_t i = 1; i <= components.itemCount(); ++i) {
        if (!generateComponent(components.itemAt(static_cast<int16_t>(i)), nameProblems[static_cast<std::size_t>(i - 1)]))
            return;
    }
}

bool Generate::generateComponent(const RoseComponent& component, const std::string& nameProblem)
{
    const std::string name = component.elementName();
    if (!nameProblem.empty()) {
        logError("Komponente <" + name + ">: " + nameProblem);
        return true;
    }
    const std::string directory = componentDirectory(component);
    const std::string fileName = componentFileName(component);
    const std::string target = joinPath(directory, fileName);
    const std::string backupDirectory = joinPath(directory, backupName);
    const std::string backup = joinPath(backupDirectory, fileName);

    const RoseList<RoseClass> classes = component.componentClasses();
    if (classes.itemCount() == 0) {
        logInfo("Komponente <" + name + "> enth\xE4lt keine Klassen, keine Datei geschrieben.");
        ++counts.empty;
        return true;
    }
    logInfo("erstelle *" + target + "*");

    // The component's folder is never made here; when it is missing, that is
    // what the user must hear of, not a temporary file inside it.
    if (const std::string problem = directoryProblem(directory); !problem.empty()) {
        logError("kann Datei <" + target + "> nicht schreiben: " + problem);
        return true;
    }

    // Another run writing into this folder finishes first; this run's
    // temporary files are new files of names of its own.
    const FolderLock lock(directory, [&] { logInfo("warte auf einen anderen Lauf, der in <" + directory + "> schreibt"); });
    std::string temporary;
    if (!output.open(joinPath(directory, temporaryName), &temporary)) {
        logError("kann Datei <" + temporary + "> nicht zum schhreiben \xF6" "fnnen");
        return false;
    }

    int32_t violations = 0;
    std::unique_ptr<genTransferDef> definition;
    std::string text;
    try {
        Collection collection(log);
        definition = collection.collect(classes, &violations);
        if (definition) {
            text = iliText(*definition);
            output.keepPermissionsOf(target);
            output.writeText(text);
        }
    } catch (...) {
        // The run ends; the temporary file is of no use to anyone.
        output.close();
        removeRunTemporary(temporary);
        throw;
    }
    const bool written = output.close();

    // The old target stays as it is unless the new text is complete.
    if (violations > 0) {
        removeRunTemporary(temporary);
        return true;
    }
    if (!written) {
        logError("kann Datei <" + temporary + "> nicht schreiben: " + output.errorText());
        removeRunTemporary(temporary);
        return true;
    }
    // Whether the text is the target's own, byte for byte, is asked now and
    // the text let go, so that it is not held beside the read-back's tree.
    bool unchanged = false;
    if (std::string old; fileSystem().readAll(target, old))
        unchanged = old == text;
    std::string().swap(text);
    // The text must read back as what was collected before it replaces anything.
    const std::vector<std::string> problems =
        definition ? readBackProblems(temporary, *definition)
                   : std::vector<std::string>{"erzeugter Text nicht lesbar, kein Transfer geschrieben"};
    if (!problems.empty()) {
        for (const std::string& problem : problems)
            logError("Komponente <" + name + ">: " + problem);
        removeRunTemporary(temporary);
        return true;
    }
    // A text that is the target's own, byte for byte, changes nothing: the
    // target and its backup stay as they are (a second run does not move the
    // first run's file over the backup of the file before it).
    if (unchanged) {
        removeRunTemporary(temporary);
        logInfo("Datei <" + target + "> ist unver\xE4ndert, nicht ersetzt.");
        ++counts.unchanged;
        return true;
    }
    // Only now is there a file to put in place, and a place for the backup.
    if (!ftools::exists(backupDirectory)) {
        try {
            ftools::mkdir(backupDirectory);
        } catch (...) {
            removeRunTemporary(temporary);
            throw;
        }
    }
    return replaceTarget(temporary, target, backup);
}

// The old target goes to the backup only once the new one is in place: it is
// copied aside (into a new file bak/qvgen.tmp-PID-N), the target replaced,
// then the copy moved over the backup. Until the target is replaced, target
// and backup are as they were. False when the run must end.
bool Generate::replaceTarget(const std::string& temporary, const std::string& target, const std::string& backup)
{
    FileSystem& files = fileSystem();
    std::string aside;
    if (ftools::exists(target)) {
        if (ftools::isDirectory(backup)) {
            logError("kann Datei <" + target + "> nicht nach <" + backup + "> sichern: dort liegt ein Verzeichnis");
            removeRunTemporary(temporary);
            return false;
        }
        aside = listRunTemporary(ftools::splitdir(backup) + pathSeparator + temporaryName);
        try {
            ftools::copyNew(target, aside);
        } catch (...) {
            // Nothing of that name was there before: a failed copy made it.
            removeRunTemporary(aside);
            removeRunTemporary(temporary);
            throw;
        }
    }
    if (!files.replace(temporary, target)) {
        const std::string reason = ftools::syserrtext();
        logError("kann Datei <" + temporary + "> nicht nach <" + target + "> umbenennen: " + reason);
        removeRunTemporary(temporary);
        if (!aside.empty())
            removeRunTemporary(aside);
        return true;
    }
    forgetRunTemporary(temporary);
    // From here on the copy aside holds the only previous target: an
    // interrupt leaves it.
    if (!aside.empty())
        forgetRunTemporary(aside);
    if (!aside.empty() && !files.replace(aside, backup)) {
        // The previous target is not lost: it stays in the copy; so the run
        // ends here.
        const std::string reason = ftools::syserrtext();
        logError("kann Datei <" + aside + "> nicht nach <" + backup + "> umbenennen: " + reason +
                 " (die vorige Datei liegt in <" + aside + ">)");
        ++counts.written;
        return false;
    }
    ++counts.written;
    return true;
}

// Why the component's folder cannot take its file ("" when it can): it is
// missing, or something else than a folder stands there.
std::string Generate::directoryProblem(const std::string& directory)
{
    const std::string shown = directory.empty() ? "." : directory;
    FileSystem::Status status;
    if (!fileSystem().status(shown, status)) {
        if (lastSystemError().notFound())
            return "das Verzeichnis <" + shown + "> gibt es nicht";
        return "das Verzeichnis <" + shown + "> ist nicht zug\xE4nglich: " + ftools::syserrtext();
    }
    if (!status.directory)
        return "<" + shown + "> ist kein Verzeichnis";
    return {};
}

// Why one of the names that make the component's target is not a safe file
// name ("" when all are): the file name (its "CodeName" or its name), and the
// folder name of each component package above it.
std::string Generate::outputNameProblem(const RoseComponent& component)
{
    const std::string codeName = iliProperty(component, iliprop::CodeName);
    const std::string fileName = codeName.empty() ? component.elementName() : codeName;
    std::string problem = ::outputNameProblem(fileName);
    if (!problem.empty())
        return "unzul\xE4ssiger Dateiname <" + fileName + ">: " + problem;
    for (RoseComponentPackage p = component.owningComponentPackage(); !p.isTopComponentPackage();
         p = p.owningComponentPackage()) {
        const std::string folder = packageDirName(p);
        problem = ::outputNameProblem(folder);
        if (!problem.empty())
            return "unzul\xE4ssiger Verzeichnisname <" + folder + "> des Komponentenpakets <" + p.elementName() +
                   ">: " + problem;
    }
    return {};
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
    if (directory.empty())
        return ftools::splitdir(model.modelFilePath());
    const std::string local = localPath(directory);
    if (isAbsolute(local))
        return local;
    // Relative to the folder of the model's file, when it has one.
    const std::string base = ftools::splitdir(model.modelFilePath());
    return base.empty() ? local : joinPath(localPath(base), local);
}
