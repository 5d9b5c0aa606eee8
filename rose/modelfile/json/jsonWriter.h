// Writing the stand-in's model as a JSON model file (docs/model-file.md).
// Internal to the stand-in; the model file (rose/modelfile/modelFile.h) is the way in.
#pragma once

#include "rose/standin/standinObjects.h"

#include <string>

namespace standin::detail::json {

// The whole file for model, UTF-8 JSON ended by a line feed: the known keys
// of each object in the order of its key list (jsonKeys.h), then the unknown
// keys it was read with, tool properties in the order they were set, every
// reference as a quid.
std::string modelText(const Model& model);

}  // namespace standin::detail::json
