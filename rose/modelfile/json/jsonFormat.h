// The JSON model file (docs/model-file.md) as a storage format of the stand-in.
#pragma once

#include "rose/standin/modelFormat.h"

namespace standin::detail::json {

const ModelFormat& format();

}  // namespace standin::detail::json
