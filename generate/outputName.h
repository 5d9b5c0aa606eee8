// Names that become parts of output paths: a component's file name (its
// "CodeName" or its name) and the folder of each component package. A name
// may hold "/" or "\" to name folders below its own; every part must be a
// safe file name on Windows and elsewhere, so that no run writes outside the
// base directory and its component-package folders.
//     outputNameProblem("../escaped")   // "Verzeichnisverweis \"..\""
//     outputNameProblem("sub\\Wege.ili") // ""
// Texts are core texts (Windows-1252).
#pragma once

#include <string>

// "" when every part of name is a safe file name; else why not (German).
std::string outputNameProblem(const std::string& name);

