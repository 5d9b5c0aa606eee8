// The import command: reads one INTERLIS 1 model file and adds it to the
// model open in Rose as a component, packages, classes, attributes, relations
// and class diagrams. It only adds; nothing already in the model is reused,
// and the items a user drew on the top diagrams keep their places and sizes.
// On failure it writes one line to Rose's log ("INTERLIS: " and
// the message) and stops; elements created before the failure stay.
#pragma once

#include "rose/roseHandles.h"

#include <cstddef>
#include <functional>
#include <string>

class TransferDef;
class Thema;
class WertebereichDefMap;

// Asks the user for the file to import; false when the user cancels.
using FileChooser = std::function<bool(std::string& path)>;

// What one import command came to.
enum class ImportResult {
    imported,    // the file was read and its elements added
    cancelled,   // the user chose no file; nothing was logged or changed
    failed,      // the one error line was logged (or could not even be logged)
};

// The outcome with what was read: the names (Windows-1252) and counts of the
// file's definitions, filled in once the file has been read.
struct ImportReport {
    ImportResult result = ImportResult::failed;
    std::string transfer;
    std::string model;
    std::size_t topics = 0;
    std::size_t tables = 0;
};

class Import {
public:
    Import() = default;
    Import(const Import&) = delete;
    Import& operator=(const Import&) = delete;
    virtual ~Import() = default;

    // The command: asks for the file, imports it, logs a failure. Never
    // lets an exception escape.
    ImportReport importIli(const RoseApplication& application, const FileChooser& chooseFile);

    // Parses the file and creates the Rose elements; raises on failure.
    void import(const std::string& fileName);

private:
    void writeFormatProperties(const RosePackage& transferPackage, const TransferDef& transfer);
    void importTopic(Thema& topic, const RosePackage& modelPackage, const RoseClassDiagram& modelDiagram,
                     const RoseComponent& component);
    void importDomains(const WertebereichDefMap* domains, const RosePackage& package,
                       const RoseClassDiagram& diagram, const RoseComponent& component);
    // Arranges the diagram and fits every item to its text.
    void tidyDiagram(const RoseDiagram& diagram);
    // The same for a diagram that held no items before the import put added
    // on it; on one that did (a diagram of the user's), nothing is arranged
    // and only the item showing added is fitted.
    void tidyDiagram(const RoseDiagram& diagram, bool drawnBefore, const RoseElement& added);
    static bool holdsItems(const RoseDiagram& diagram);

    RoseApplication application;
    ImportReport report;
};

// Runs one import command on a fresh Import object, as the add-in's
// importIli entry does.
ImportReport importCommand(const RoseApplication& application, const FileChooser& chooseFile);
