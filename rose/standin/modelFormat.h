// A storage format of the stand-in's model: how a model file of that kind is
// loaded and saved. What a format needs to save a loaded model again without
// loss (the JSON file's unknown keys, say) it keeps in the objects' stored
// slot (standinObjects.h); every format leaves the slots of the others alone.
// The format of a file is chosen by its extension (extensionOf) in the model
// file (rose/modelfile/modelFile.h), which knows the formats.
#pragma once

#include "rose/standin/standinObjects.h"

#include <memory>
#include <string>
#include <vector>

namespace standin::detail {

class ModelFormat {
public:
    virtual ~ModelFormat() = default;
    // The model of the file at path (Windows-1252; with the files it refers
    // to, where the format has such). Throws ModelFileError naming the file.
    virtual std::unique_ptr<Model> load(const std::string& path) const = 0;
    // Replaces the file at path whole with model (and the other files the
    // format keeps it in). Returns each file written, the one at path first,
    // named as path names it (the others by the folder of path and their
    // place below it). Throws ModelFileError; the files are then as they were.
    virtual std::vector<std::string> save(const Model& model, const std::string& path) const = 0;
};

// The last extension of the path's last element in lower case, without the
// dot ("" when there is none): what chooses the format.
std::string extensionOf(const std::string& path);

}  // namespace standin::detail
