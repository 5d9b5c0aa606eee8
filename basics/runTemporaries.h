// The temporary files of this run: each created new and exclusively under a
// name of the run's own (STEM-PID-N), and known while it lives, so that an
// interrupted run (SIGINT, SIGTERM; Ctrl-C or Ctrl-Break on Windows) removes
// them before it ends.
//
//     std::string temporary;
//     const FileSystem::File file = createRunTemporary(joinPath(dir, "qvgen.tmp"), &temporary);
//     ...                                       // write, sync, close
//     if (fileSystem().replace(temporary, target)) forgetRunTemporary(temporary);
//     else removeRunTemporary(temporary);
//
// The creation never opens an existing name or follows a link (O_CREAT|O_EXCL;
// CREATE_NEW on Windows), through the file-system seam. The list of live
// temporary files is held in buffers set aside before any is made, so that
// the interrupt handler only reads them and removes files. Paths are core
// texts (Windows-1252).
#pragma once

#include "basics/fileSystem.h"

#include <string>

// A new file named stem followed by "-PID-N", N counting the run's
// temporary files; *path receives its name. A name that is taken (left by an
// earlier run of that process number) is skipped. noFile when none can be
// created; lastSystemError() then says why.
FileSystem::File createRunTemporary(const std::string& stem, std::string* path);

// A name of the run's own, stem followed by "-PID-N", listed as the run's
// temporary file before the caller makes it (new, exclusively: a copy, say).
// When it cannot be made, forgetRunTemporary gives the name up.
std::string listRunTemporary(const std::string& stem);

// The temporary file at path is the run's no more (it was renamed, or is
// gone): an interrupt leaves that name alone.
void forgetRunTemporary(const std::string& path);

// Removes the run's temporary file at path and forgets it; false when the
// removal fails (lastSystemError() says why).
bool removeRunTemporary(const std::string& path);

// From now on SIGINT and SIGTERM (Ctrl-C, Ctrl-Break and closing the console
// on Windows) remove the run's temporary files and then end the process as
// that signal does by default. For the command-line tool, once, at its start.
void removeRunTemporariesOnInterrupt();
