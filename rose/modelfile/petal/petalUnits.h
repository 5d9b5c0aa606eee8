// Where the file of a controlled unit is: its file_name as Rose wrote it
// ("$CURDIR\\Plan\\Bauten.cat") made a path of this system.
//
// A leading $NAME is a path-map variable: $CURDIR is the folder of the model
// file, any other comes from the environment. "\" and "/" both separate
// folders. A name not found exactly is looked for without regard to case in
// its folder, as files made on Windows may be named otherwise on disk.
// Paths are Windows-1252; problems are UTF-8.
#pragma once

#include <functional>
#include <string>

namespace standin::petal {

struct UnitLocation {
    // The file found (empty when none was).
    std::string path;
    // The path the name gives (for messages), also when nothing is there.
    std::string expected;
    // The variable of the name ("$FRAMEWORK_PATH"), empty when it has none.
    std::string variable;
    // Why nothing was found (UTF-8); empty when path is set.
    std::string problem;
};

// The value of a path-map variable (without the $), or false when it is not set.
using VariableLookup = std::function<bool(const std::string& name, std::string* value)>;
// The environment's variables, converted to Windows-1252.
bool environmentVariable(const std::string& name, std::string* value);

// Where the unit's file is, for a model file in modelFolder.
UnitLocation findUnitFile(const std::string& fileName, const std::string& modelFolder,
                          const VariableLookup& lookup = environmentVariable);

// The path the name gives for a model file in modelFolder, without looking
// on disk (empty, with *problem set, when a variable is not set).
std::string unitPath(const std::string& fileName, const std::string& modelFolder, std::string* variable,
                     std::string* problem, const VariableLookup& lookup = environmentVariable);

}  // namespace standin::petal
