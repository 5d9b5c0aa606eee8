// Paths on the command line: arguments are UTF-8, the core's paths are
// Windows-1252 texts. A path without a Windows-1252 form is refused with a
// message that names it in UTF-8, before anything is read or written.
#pragma once

#include <string>

// The argument as a core path; false (core unspecified) with the message for
// standard error, without a line feed, when it is not UTF-8 or has no
// Windows-1252 form.
bool toCorePath(const std::string& argument, std::string& core, std::string& problem);

// The same for a model file, whose absolute path (the current directory's for
// a relative one) must have a Windows-1252 form as well: the model answers it
// as its file path, and generation writes beside it.
bool toCoreModelPath(const std::string& argument, std::string& core, std::string& problem);
