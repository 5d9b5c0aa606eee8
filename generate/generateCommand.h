// The entry of the generation command (OnGenerateCode): a fresh Generate for
// one run on the application's active model.
//
// An error of the EXroot family that ends the run (a file tool, the
// data-definition model) is logged through the application as one line
// "INTERLIS: ??? " + its message; the run has then not completed. Errors of
// Rose itself (AutomationError, of the family too) pass through.
//     const GenerateResult result = generateCommand(app);
//     if (!result.succeeded()) ...   // an error line, or the run ended early
#pragma once

#include "rose/roseHandles.h"

#include <cstdint>

struct GenerateResult {
    // False when an error ended the run before every component was done.
    bool completed = false;
    // Error lines ("INTERLIS: ??? ") logged, the one of an ending error included.
    int32_t errorLines = 0;

    // Components whose file was written, whose text was the file's own, and
    // those that got no file for a problem (or because the run ended first);
    // components without classes are none of these.
    int32_t written = 0;
    int32_t unchanged = 0;
    int32_t refused = 0;

    bool succeeded() const { return completed && errorLines == 0; }
};

GenerateResult generateCommand(const RoseApplication& app);
