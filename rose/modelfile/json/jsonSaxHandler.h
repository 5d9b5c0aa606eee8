// The first pass over a JSON model file (docs/model-file.md): nlohmann-json's
// SAX parser with a handler that makes the stand-in's objects as the file goes
// by, with a stack of the objects and lists open at the moment (no recursion
// per level). It keeps only what the second pass (jsonCheck.h) needs: the
// references (the classes of relation ends and of components, the diagram
// items), and each check that failed, with the object and the slot of the
// check. Texts are UTF-8 in the file and Windows-1252 in the model.
//
// Keys of an object carry no order; of a key given twice the last counts.
// Tool properties and unknown keys are kept by name.
#pragma once

#include "rose/modelfile/json/jsonParsedModel.h"

#include <string>

namespace standin::detail::json {

// What text (the whole file) holds, before its checks; shownPath (UTF-8, in
// quotes) names the file in messages. Throws nothing for a file that does not
// parse: parseError then holds the parser's message.
ParsedModel parseModel(const std::string& text, const std::string& shownPath);

}  // namespace standin::detail::json
