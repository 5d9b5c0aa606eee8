// Where a save of a Rose model file may write. The user names the model file;
// its units go where their names put them for that file. A unit is written
// only inside the folder of the model file, and replaces only a file of its
// own: the file it was read from (or last saved to), or a petal file that
// holds the same unit (the same kind of package with the same quid), as an
// earlier save to the same place left it. Every file of a save is checked
// before the first is written, so a refused save writes nothing.
//
// Paths are Windows-1252; messages are UTF-8.
#pragma once

#include <string>
#include <vector>

namespace standin::petal {

struct PetalFile;

// A file a save would write.
struct SaveTarget {
    // Where: absolute and lexically normal.
    std::string path;
    // What: the model file (its fileName empty) or a unit.
    const PetalFile* file;
};

// Throws ModelFileError ("cannot save model file MODEL: ...", naming the unit
// and the path) for a save to modelPath (absolute) when a unit would land
// outside the model file's folder (also through a link), would replace a
// file that is not its own, or would share its path with another file of the
// save; and when a folder on the way to a file is missing, naming the folder.
void checkSaveTargets(const std::vector<SaveTarget>& targets, const std::string& modelPath);

// A file of the save as the user would name it: the folder of the model file
// as given (given) followed by the file's path below the folder of
// absoluteModel; given itself for the model file.
std::string shownBeside(const std::string& given, const std::string& absoluteModel, const std::string& target);

}  // namespace standin::petal
