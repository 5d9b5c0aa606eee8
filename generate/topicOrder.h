// The topics of a model in the order the collection orders their tables and
// the writer writes them: by ascending position ("ModelPos"), topics of one
// position by name.
#pragma once

#include "generate/genClasses.h"

#include <vector>

std::vector<genThema*> topicOrder(const DatenModell& model);
