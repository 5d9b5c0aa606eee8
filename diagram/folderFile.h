// A file of an output folder (the pictures of `vantrel diagram`, the pages
// of `vantrel doc`), named by its path below the folder in UTF-8, written
// whole. A path that the core can hold (Windows-1252) is written through the
// file-system seam (basics/wholeFile.h), as every file of the core; one in
// another script (a model of another code page) by the system's UTF-8 path:
// a new temporary file of a name of its own beside it, synced, then renamed
// over the target (on Windows by basics/wholeFile.h's replaceWholeUtf8). The
// folders on the way are made.
//
//     std::string written;
//     if (const std::string problem = writeFolderFile(folder, "Main.svg", svg, written); !problem.empty())
//         throw ...;                // "cannot write /out/Main.svg: No space left on device"
//     out << written << '\n';
#pragma once

#include <string>

// folder: Windows-1252, without a trailing "/"; relative: UTF-8. Sets
// written to the path of the file (UTF-8). Returns "" or the problem (UTF-8),
// "cannot make the folder FOLDER: REASON" or "cannot write PATH: REASON";
// the target is then as it was.
std::string writeFolderFile(const std::string& folder, const std::string& relative, const std::string& content,
                            std::string& written);
