// The stand-in's model back into its petal trees (petalStore.h), and the files
// to write.
//
// Each element read from a file is compared with the object it was read
// from: only a field whose value differs from the model is set again, so an
// unchanged model gives the same bytes and a changed one changes only the
// objects that changed. Elements made since are added as new objects in
// Rose's layout (petalNewObjects.h). A model that was not read from a petal
// file (a new one, or one from a JSON model file) gets a new model file.
#pragma once

#include "rose/standin/modelFileIo.h"
#include "rose/modelfile/petal/petalUnits.h"
#include "rose/standin/standinObjects.h"

#include <string>
#include <vector>

namespace standin::petal {

// Brings the trees up to date with the model and gives every file to write
// for a save to path (absolute): the model file itself, each unit that
// changed, and each unit named relative to the model file's folder ($CURDIR)
// when that folder is another; the units' paths absolute and lexically
// normal. Throws ModelFileError when the model cannot be held in a Rose
// model file, or when a unit may not be written where it would go
// (petalSaveTargets.h).
std::vector<detail::FileContent> petalFilesToWrite(const detail::Model& model, const std::string& path,
                                        const VariableLookup& lookup = environmentVariable);

// After the files were written: nothing is changed any more.
void markSaved(const detail::Model& model, const std::string& path);

}  // namespace standin::petal
