// `vantrel check FILE.ili...`: reads each file with the INTERLIS 1 reader.
// A good file gives one summary line, a bad one exactly the line that the
// import would log for it. Lines go to `out` as UTF-8.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// Returns the exit status: 0 when every file read, 1 otherwise. The paths are
// Windows-1252 texts.
int runCheck(const std::vector<std::string>& files, std::ostream& out);
