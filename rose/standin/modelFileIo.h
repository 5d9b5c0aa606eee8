// The model file on disk, whatever its format: read whole, replaced whole.
// Paths are Windows-1252 texts; messages are UTF-8. Internal to the stand-in.
#pragma once

#include <string>
#include <vector>

namespace standin::detail {

// The bytes of the file at path. Throws ModelFileError ("cannot read model
// file PATH: REASON").
std::string readWholeFile(const std::string& path);

// Puts content in the place of the file at path: written to a temporary file
// in the same directory, synced, and renamed over the target. Throws
// ModelFileError ("cannot save model file PATH: REASON"); the target and its
// directory are then as they were.
void writeWholeFile(const std::string& path, const std::string& content);

struct FileContent {
    std::string path;
    std::string content;
};

// Puts each content in the place of its file, as writeWholeFile does, for a
// model kept in several files: every temporary file is written first, and
// only then are the files replaced one by one. A failure before the first
// replacement leaves every file as it was; one in the midst of them (a
// rename that fails) leaves the files replaced so far, and says so.
void writeWholeFiles(const std::vector<FileContent>& files);

// The absolute, lexically normal form of path (Windows-1252 both). Throws
// ModelFileError when there is none, or when it cannot be held as
// Windows-1252 text (a folder named with other characters).
std::string absolutePath(const std::string& path);

// path converted for messages (UTF-8), in double quotes.
std::string shownPath(const std::string& path);

}  // namespace standin::detail
