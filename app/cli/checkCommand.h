// `vantrel check FILE.ili...`: reads each file with the INTERLIS 1 reader.
// A good file gives one summary line "FILE: TRANSFER ..."; a bad one exactly
// the line that the import would log for it, then the closing line
// "FILE: not read" (also for a path that cannot be held as Windows-1252
// text). Lines go to `out` as UTF-8; the tool's warnings and diagnostics
// (app/cli/inputFile.h, a refused path) to `err`.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// Returns the exit status: 0 when every file read, 1 otherwise. The paths are
// the arguments as given (UTF-8).
int runCheck(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
