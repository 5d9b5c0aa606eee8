// The entry of the generation command (OnGenerateCode): a fresh Generate for
// one run on the application's active model.
//
// An error of the EXroot family that ends the run (a file tool, the
// data-definition model) is logged through the application as one line
// "INTERLIS: ??? " + its message, and the result is false; otherwise true.
// Errors of Rose itself (AutomationError) pass through.
#pragma once

#include "rose/roseHandles.h"

bool generateCommand(const RoseApplication& app);
