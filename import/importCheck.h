// What keeps a read transfer out of the model open in Rose. The import only
// adds; two things it would add break the model for every later generation,
// so it refuses them before it creates anything:
// - a transfer that the model already holds (a package "ILITRANSFER" of the
//   same name, anywhere in the logical view, holding a package "ILIMODEL" of
//   the model's name): a second tree and a second component of the same
//   file; the user deletes the first one to import the file again. Another
//   model under the same TRANSFER (a language version) imports beside it;
// - a component that writes the file already (of another transfer): both
//   would write one file;
// - a list that Rose could not count any more (roseListFill.h).
#pragma once

#include "rose/roseHandles.h"

#include <string>

class TransferDef;

// The path of the package "ILITRANSFER" named transferName that holds a
// package "ILIMODEL" named modelName, in the logical view, from the top
// package down, the names joined by "::" (as Rose names a package, e.g.
// "Logical View::Demo"); empty when there is none. The first found in model
// order, depth first.
std::string heldTransferPackage(const RosePackage& top, const std::string& transferName,
                                const std::string& modelName);

// Raises EXvantrel 7 (module "Import", function "import") when the model
// already holds the transfer, a component that writes its file, or when a
// list would hold more than Rose counts; its message names the package, the
// component or the lists and closes with the line
// "INTERLIS-Datenmodell Datei <fileName> nicht importiert". Reads the model
// only; a rejected Rose call raises AutomationError.
void checkImportable(const RoseModel& model, const TransferDef& transfer, const std::string& componentName,
                     const std::string& fileName);
