// Reading the JSON model file (docs/model-file.md) into the stand-in's model.
// Internal to the stand-in; the model file (rose/modelfile/modelFile.h) is the way in.
#pragma once

#include "rose/standin/standinObjects.h"

#include <memory>
#include <string>

namespace standin::detail::json {

// The model that text (the whole file, UTF-8 JSON) holds; every element
// without a quid gets a fresh one, every reference is resolved, and each
// object's unknown keys are kept in its stored slot. Throws ModelFileError
// naming shownPath (UTF-8, in quotes) and the reason.
std::unique_ptr<Model> readModel(const std::string& text, const std::string& shownPath);

}  // namespace standin::detail::json
