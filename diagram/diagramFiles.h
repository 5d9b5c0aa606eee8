// Where `vantrel diagram` puts the picture of each class diagram: at the path
// of its package below the top package, one folder per package, the file
// named by the diagram (the top package's own diagram "Main" is "Main.svg").
// A name that is no valid file name is made one; a path already given to a
// diagram of this run (upper and lower case alike) gets a numbered suffix,
// "Main_2.svg". Names and paths are UTF-8 texts; paths are joined with "/".
#pragma once

#include <set>
#include <string>
#include <vector>

// name as a file or folder name that every file system takes: characters
// that Windows or Linux reserve (controls and \ / : * ? " < > |) become "_",
// trailing blanks and dots go, an empty name or "." or ".." becomes "_", and
// a device name of Windows (CON, NUL, COM1, ...) gets "_" appended.
std::string validFileName(const std::string& name);

class DiagramFiles {
public:
    // The relative path for a diagram in the package path `packages` (names
    // below the top package), with the extension (without dot).
    std::string add(const std::vector<std::string>& packages, const std::string& diagram, const std::string& extension);

private:
    std::set<std::string> used;   // lower case
};
