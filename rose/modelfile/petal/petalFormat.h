// Rose's own model files as a format of the stand-in's model file
// (modelFormat.h): .mdl for a model, .cat and .sub for a unit opened alone.
#pragma once

#include "rose/standin/modelFormat.h"

namespace standin::petal {

const detail::ModelFormat& format();

}  // namespace standin::petal
