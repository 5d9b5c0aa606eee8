// Reading and writing the JSON model file (docs/model-file.md). Internal to
// the stand-in; Rose::load and Rose::save (standin.h) are the way in.
#pragma once

#include "rose/standin/standinObjects.h"

#include <memory>
#include <string>

namespace standin::detail {

// Loads the model file at path (Windows-1252). Throws ModelFileError.
std::unique_ptr<Model> loadModelFile(const std::string& path);

// Writes model to path through a temporary file in the same directory, which
// is renamed over the target once written and synced. Throws ModelFileError;
// the target and its directory are then as they were.
void saveModelFile(const Model& model, const std::string& path);

// The absolute, lexically normal form of path (Windows-1252 both).
std::string absolutePath(const std::string& path);

// path converted for messages (UTF-8).
std::string shownPath(const std::string& path);

}  // namespace standin::detail
