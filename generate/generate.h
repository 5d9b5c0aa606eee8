// The generation command: one INTERLIS 1 file per component of the open Rose
// model.
//
// One Generate serves one invocation and is discarded afterwards:
//     Generate g;
//     g.run(application);       // everything it finds goes to Rose's log
// run checks every target for write protection first and writes nothing when
// one is read-only. Then, component by component, it collects the classes
// (Collection, generate/collection.h), writes their text (iliText,
// generate/iliWriter.h) into a new "qvgen.tmp-PID-N" beside the target (after
// any other run writing into that folder has finished) and reads it back;
// only then does it make the folder "bak" beside the target, when it is not
// there, keep a copy of the old target in it and put the new file in place of
// the target in one step. A component without classes, one whose classes
// violate the representation rules, or whose file cannot be written
// completely or does not read back keeps its old target untouched and leaves
// no "bak" behind.
//
// Errors of the file tools, of the data-definition model (EXroot family) and
// of Rose (AutomationError) are not caught here; they end the run.
//
// Paths are joined with "\" on Windows and with "/" elsewhere, where a "\" in
// a "Directory" or "CodeName" value also counts as a separator.
#pragma once

#include "generate/generationLog.h"
#include "generate/outputFile.h"
#include "rose/roseHandles.h"

#include <cstdint>
#include <string>

class Generate {
public:
    Generate() = default;
    // For using the parts on their own: sets the application that run sets.
    explicit Generate(const RoseApplication& application);
    Generate(const Generate&) = delete;
    Generate& operator=(const Generate&) = delete;

    // ---- driver
    // Generates every component of the application's active model.
    void run(const RoseApplication& application);
    // Pass 1 (read-only check) and pass 2 (generation) over the components.
    void generateComponents(const RoseList<RoseComponent>& components);
    // Why the component's file name or the folder name of a component
    // package above it is not a safe file name; "" when none is.
    std::string outputNameProblem(const RoseComponent& component);
    // "CodeName" of the component, else its name followed by ".ili".
    std::string componentFileName(const RoseComponent& component);
    // The output directory of the component: packageDirectory of its package.
    std::string componentDirectory(const RoseComponent& component);
    // modelDirectory for the top component package, otherwise the owner's
    // directory followed by packageDirName.
    std::string packageDirectory(const RoseComponentPackage& package);
    // "CodeName" of the package, else its name.
    std::string packageDirName(const RoseComponentPackage& package);
    // "Directory" of the model, else the directory of the model file.
    std::string modelDirectory();
    // One log line: "INTERLIS: ??? " + text (counted in errorLines), or
    // "INTERLIS: " + text.
    void logError(const std::string& text) { log.error(text); }
    void logInfo(const std::string& text) { log.info(text); }
    // Error lines logged since run began.
    int32_t errorLines() const { return log.errorLines(); }

    // What became of the components of the run.
    struct Counts {
        int32_t components = 0;   // in the model's list
        int32_t written = 0;      // target replaced (or made)
        int32_t unchanged = 0;    // the new text was the target's own
        int32_t empty = 0;        // no classes, so no file
        int32_t refused() const;  // the others: no file for them
    };
    const Counts& componentCounts() const { return counts; }

private:
    RoseApplication application;   // borrowed from the command entry
    GenerationLog log;
    OutputFile output;             // the temporary file of the current component
    Counts counts;

    // Generates one component (pass 2), or reports nameProblem (from
    // outputNameProblem) instead; false when the run must end.
    bool generateComponent(const RoseComponent& component, const std::string& nameProblem);
    // Puts the temporary file in place of the target, and only then the old
    // target in place of the backup; false when the run must end.
    bool replaceTarget(const std::string& temporary, const std::string& target, const std::string& backup);
    // Why directory cannot take the component's file; "" when it can.
    static std::string directoryProblem(const std::string& directory);
};
