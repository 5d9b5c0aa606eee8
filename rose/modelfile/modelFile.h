// The model file of the stand-in: a Rose (standin.h) loaded from a file and
// saved to one, in the format that the file's extension chooses
// (modelFormat.h): a JSON model file (docs/model-file.md) or Rose's own files.
//
// Paths are Windows-1252 texts (they reach the file system through
// nativePath); error messages (ModelFileError::what) are UTF-8.
#pragma once

#include "rose/standin/modelFormat.h"
#include "rose/standin/standin.h"

#include <memory>
#include <string>
#include <vector>

namespace standin {

// Loads a model file. Throws ModelFileError.
std::unique_ptr<Rose> loadModel(const std::string& path);

// Writes rose's model file through a temporary file beside it; the model's
// file is path from then on. Returns every file written: path first, then
// the units of a Rose model file that were written (each named by the
// folder of path and its place below it: "../neu/units/Bauten.cat"). Throws
// ModelFileError, leaving the files as they were; a unit that would land
// outside the folder of path, or replace a file that is not its own, is
// refused before anything is written (rose/modelfile/petal/petalSaveTargets.h).
std::vector<std::string> saveModel(Rose& rose, const std::string& path);
// The same to rose.path(); ModelFileError when the model has no file yet.
std::vector<std::string> saveModel(Rose& rose);

// The units of a Rose model file whose files were not found, one line
// each (UTF-8) naming the unit, its file name as written and why: they
// are kept as written and their content is not in the model. Empty for
// every other model.
std::vector<std::string> missingUnits(const Rose& rose);

// What of the Rose model file the model was loaded from it does not
// hold, one line each (UTF-8): what a save in another format leaves out.
// Empty for a model that was not read from Rose's own files.
std::vector<std::string> contentNotModelled(const Rose& rose);

// True when path names one of Rose's own files (.mdl, .cat, .sub) by its
// extension, which is what a model file of that name is saved as.
bool isRoseFile(const std::string& path);

// True when path names a controlled unit of a Rose model (.cat, .sub) by its
// extension: such a file is loaded as a unit opened alone, which holds one
// package or component package of a model and nothing of the rest.
bool isUnitFile(const std::string& path);

}  // namespace standin

namespace standin::detail {

// The format of the model file at path (Windows-1252), by its extension
// (compared without regard to case); JSON for every extension that names no
// other format: Rose's own files for .mdl, .cat and .sub.
const ModelFormat& formatOf(const std::string& path);

// Loads the model file at path. Throws ModelFileError.
std::unique_ptr<Model> loadModelFile(const std::string& path);

// Writes model to path through a temporary file in the same directory, which
// is renamed over the target once written and synced; the files written, as
// saveModel gives them. Throws ModelFileError; the target and its directory
// are then as they were.
std::vector<std::string> saveModelFile(const Model& model, const std::string& path);

}  // namespace standin::detail
