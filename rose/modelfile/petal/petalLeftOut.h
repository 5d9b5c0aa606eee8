// What of a Rose model file the stand-in's model does not hold: what a save
// in another format (a JSON model file) leaves out, and the units whose files
// were not found.
#pragma once

#include "rose/standin/standinObjects.h"

#include <string>
#include <vector>

namespace standin::petal {

// One line each (UTF-8), most frequent first: the objects of the files that
// no element of the model stands for ("13 objects Operation"), the fields of
// the elements the model has no place for ("documentation of 4 elements"),
// the tool properties that are not texts, and the units not loaded. Empty
// when the model was not read from petal files or holds all of them.
std::vector<std::string> contentLeftOut(const detail::Model& model);

// The units of the model's Rose model file whose files were not found, one
// line each (UTF-8) naming the unit, its file name as written and why: they
// are kept as written and their content is not in the model. Empty when the
// model was not read from petal files or every unit was found.
std::vector<std::string> unitsNotLoaded(const detail::Model& model);

}  // namespace standin::petal
