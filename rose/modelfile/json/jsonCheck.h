// The second pass over a JSON model file: it walks the objects that the first
// pass (jsonSaxHandler.h) made in the model's order: the file's own keys, then
// the top package; for each package its own keys, its classes, relations and
// class diagrams, then its sub-packages, depth first; then the component
// packages the same way. It reports the first failed check in that order,
// claims the quids, and resolves the references in the same order. A file
// that does not parse is refused as such, whatever else is wrong with it.
#pragma once

#include "rose/modelfile/json/jsonParsedModel.h"

#include <memory>

namespace standin::detail::json {

// The model of parsed, checked, with every reference resolved and every
// element without a quid given a fresh one. Throws ModelFileError naming the
// file and the first failed check.
std::unique_ptr<Model> checkedModel(ParsedModel parsed);

}  // namespace standin::detail::json
