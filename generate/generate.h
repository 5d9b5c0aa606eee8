// The generation command: one INTERLIS 1 file per component of the open Rose
// model.
//
// One Generate serves one invocation and is discarded afterwards:
//     Generate g;
//     g.run(application);       // everything it finds goes to Rose's log
// run checks every target for write protection first and writes nothing when
// one is read-only. Then, component by component, it keeps a copy of the old
// target in "bak", writes the new text into "qvgen.tmp" beside it and puts that
// in place of the target in one step. A component whose classes violate the
// representation rules, or whose file cannot be written completely, keeps its
// old target untouched.
//
// The work is split over three files: the driver (generate.cpp), the collection
// of a component's classes into a genTransferDef with its checks (collect.cpp)
// and the INTERLIS writer (writer.cpp). Errors of the file tools, of the
// data-definition model (EXroot family) and of Rose (AutomationError) are not
// caught here; they end the run.
//
// Paths are joined with "\" on Windows and with "/" elsewhere, where a "\" in
// a "Directory" or "CodeName" value also counts as a separator.
#pragma once

#include "generate/genClasses.h"
#include "generate/outputFile.h"
#include "generate/packageAnswers.h"
#include "rose/roseHandles.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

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
    void logError(const std::string& text);
    void logInfo(const std::string& text);

    // ---- collection and checks
    // Collects the classes of one component into a data definition and checks
    // them; every violation is logged and counted. Gives nothing when it
    // counted a violation or when no class led to a transfer. *errors, when
    // given, receives the number of violations.
    std::unique_ptr<genTransferDef> collect(const RoseList<RoseClass>& classes, int32_t* errors = nullptr);
    // Walks up from the class's package and finds its topic, model and
    // transfer packages (each may stay empty). False, after logging, when a
    // topic or a model package lies inside another of its kind.
    bool findPackages(const RoseClass& cls, RosePackage& topic, RosePackage& model, RosePackage& transfer);
    // The same with the packages' answers kept in `packages` (those of one
    // collection).
    bool findPackages(const RoseClass& cls, PackageAnswers& packages, RosePackage& topic, RosePackage& model,
                      RosePackage& transfer);

    // The topics of a model in the order they are written: by ascending
    // position ("ModelPos"), topics of one position by name.
    static std::vector<genThema*> topicOrder(const DatenModell& model);

    // ---- writer: print a collected definition into the open output file
    // The whole text of transfer into the file at path (created or
    // truncated), as generation writes it, without reading it back; false
    // when the file cannot be opened or written.
    bool writeText(const genTransferDef& transfer, const std::string& path);
    void writeTransfer(const genTransferDef& transfer);
    void writeDomains(const WertebereichDefMap& domains);
    void writeModel(const genDatenModell& model);
    void writeTopic(const genThema& topic);
    void writeTable(const genTabelle& table);
    void writeAttribute(const genAttribut& attribute);
    void writeIdent(const IdentDef& ident);
    void writeFormat(const Format& format);
    void writeCode(const Kodierung& kodierung);
    // depth tab characters (at most 20).
    std::string indent() const;

    // A domain as it is written, with the domains of its section it names.
    struct DomainText {
        std::string name;
        std::string text;
        std::set<std::string> uses;
    };
    std::vector<DomainText> definitionOrder(const WertebereichDefMap& domains);

    // Nesting depth of the writer; 0 whenever no component is being written.
    int32_t depth = 0;
    // Error lines logged since run began.
    int32_t errorLines = 0;

private:
    RoseApplication application;   // borrowed from the command entry
    OutputFile output;             // the temporary file of the current component
    int32_t collectErrors = 0;     // violations counted by the running collect

    // Generates one component (pass 2), or reports nameProblem (from
    // outputNameProblem) instead; false when the run must end.
    bool generateComponent(const RoseComponent& component, const std::string& nameProblem);
    // Puts the temporary file in place of the target, and only then the old
    // target in place of the backup; false when the run must end.
    bool replaceTarget(const std::string& temporary, const std::string& target, const std::string& backup);
    // Phase 1 of collect for one class; false when the class fails a check.
    // The packages' answers are those of the running collect.
    bool collectClass(const RoseClass& cls, PackageAnswers& packages, std::unique_ptr<genTransferDef>& transfer);
    // Phase 2 of collect for one table of a topic; the topic's tables are in
    // the order they are written.
    void collectTable(genThema& topic, genTabelle& table);
    // The checks of the transfer's and the model's own properties.
    void checkTransfer(const genTransferDef& transfer);
    // A domain class: its name and its "Wertebereich".
    void checkDomain(const RoseClass& cls);
    // Logs a violation when `name` is no INTERLIS name or a reserved word;
    // `owner` says whose name it is ("der Tabelle").
    void checkName(const std::string& name, const std::string& owner);
    // Logs a violation when the "Wertebereich" text is empty or holds what
    // belongs to no type; `element` begins the line ("Attribut <T.a>").
    void checkTypeText(const std::string& text, const std::string& element);
    void collectIdents(const RoseElement& source, Attribut& attribute, AttrDef& attrdef,
                       std::map<std::string, IdentDef*>& idents);
    void collectError(const std::string& text);
    // One line of the output, without indentation of its own.
    void putLine(const std::string& text);
};
