// The model file of the stand-in: loading and saving a model in the format
// that the file's extension chooses (modelFormat.h). Internal to the
// stand-in; Rose::load and Rose::save (standin.h) are the way in.
#pragma once

#include "rose/standin/modelFormat.h"

#include <memory>
#include <string>

namespace standin::detail {

// The format of the model file at path (Windows-1252), by its extension
// (compared without regard to case); JSON for every extension that names no
// other format: Rose's own files for .mdl, .cat and .sub.
const ModelFormat& formatOf(const std::string& path);

// The last extension of the path's last element in lower case, without the
// dot ("" when there is none).
std::string extensionOf(const std::string& path);

// True when the extension chooses Rose's own files.
bool isPetalFile(const std::string& path);

// Loads the model file at path. Throws ModelFileError.
std::unique_ptr<Model> loadModelFile(const std::string& path);

// Writes model to path through a temporary file in the same directory, which
// is renamed over the target once written and synced. Throws ModelFileError;
// the target and its directory are then as they were.
void saveModelFile(const Model& model, const std::string& path);

}  // namespace standin::detail
