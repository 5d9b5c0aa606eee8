// A file replaced whole: its new content written to a temporary file of its
// own beside it (created exclusively, synced, closed), then put in its place
// in one step, all through the file-system seam (fileSystem.h). A failure
// leaves the target as it was and no temporary file behind.
//
//     if (const std::string reason = replaceWhole(path, text); !reason.empty())
//         ...                                   // "cannot write: No space left on device"
//
// Paths are core texts (Windows-1252); the reasons are UTF-8.
#pragma once

#include <string>

struct SystemError;

// Puts content in the place of the file at path, keeping its permission bits
// and group; a link at path is replaced, not written through. Returns "" or
// the reason.
std::string replaceWhole(const std::string& path, const std::string& content);

// The first step alone, for several files that are replaced together: the
// new temporary file beside path (".NAME.tmp-PID-N", one of the run's own,
// basics/runTemporaries.h) gets the permission bits and group of the file at
// path and then content; *temporary receives its path. Returns "" or the
// reason (the temporary file is then gone). The caller forgets it
// (forgetRunTemporary) once it is renamed, or removes it (removeRunTemporary).
std::string writeTemporaryBeside(const std::string& path, const std::string& content, std::string* temporary);

#ifdef _WIN32
// replaceWhole for a path that has no Windows-1252 form, given in UTF-8 (the
// system's wide path): the folders on its way are made, the content goes to
// a new temporary file of a name of its own beside it, flushed, then put in
// its place. Returns "" or the reason.
std::string replaceWholeUtf8(const std::string& utf8Path, const std::string& content);
#endif

// The system's text for error, for a message.
std::string systemErrorText(const SystemError& error);
