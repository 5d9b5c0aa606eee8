/*
 * Picks the JSON or petal format from a path's extension and moves models between a Rose and its
 * file. Loading and saving both go through formatOf, which searches one table and falls back to
 * JSON. The model keeps its file as an absolute path, set after a load or save has succeeded, and
 * the save without a path reuses it. The questions about units and content left out go straight to
 * the petal code, whatever format the model came from.
 */
#include "rose/modelfile/modelFile.h"

#include "rose/modelfile/json/jsonFormat.h"
#include "rose/modelfile/petal/petalFormat.h"
#include "rose/modelfile/petal/petalLeftOut.h"
#include "rose/standin/modelFileIo.h"

#include <string_view>

namespace standin::detail {

namespace {

struct FormatChoice {
    std::string_view extension;   // lower case, without the dot
    const ModelFormat& (*format)();
};

const FormatChoice formats[] = {
    {"json", json::format},
    {"mdl", petal::format},
    {"cat", petal::format},
    {"sub", petal::format},
};

}  // namespace

const ModelFormat& formatOf(const std::string& path)
{
    const std::string extension = extensionOf(path);
    for (const FormatChoice& choice : formats)
        if (choice.extension == extension)
            return choice.format();
    return json::format();
}

std::unique_ptr<Model> loadModelFile(const std::string& path)
{
    return formatOf(path).load(path);
}

std::vector<std::string> saveModelFile(const Model& model, const std::string& path)
{
    return formatOf(path).save(model, path);
}

}  // namespace standin::detail

namespace standin {

using namespace detail;

std::unique_ptr<Rose> loadModel(const std::string& path)
{
    std::string absolute = absolutePath(path);
    std::unique_ptr<Model> model = loadModelFile(path);
    model->filePath = std::move(absolute);
    return Rose::adopt(std::move(model));
}

std::vector<std::string> saveModel(Rose& rose, const std::string& path)
{
    std::string absolute = absolutePath(path);   // before anything is written
    std::vector<std::string> written = saveModelFile(rose.content(), path);
    // Reached when the write has succeeded; if saveModelFile throws, the model keeps its former
    // path.
    rose.content().filePath = std::move(absolute);
    return written;
}

std::vector<std::string> saveModel(Rose& rose)
{
    if (rose.path().empty())
        throw ModelFileError("cannot save the model: it has no model file yet");
    return saveModel(rose, rose.path());
}

std::vector<std::string> missingUnits(const Rose& rose)
{
    return petal::unitsNotLoaded(rose.content());
}

std::vector<std::string> contentNotModelled(const Rose& rose)
{
    return petal::contentLeftOut(rose.content());
}

bool isRoseFile(const std::string& path)
{
    // Comparing addresses works because petal::format() returns the same static object on each
    // call: "a.cat" gives true, "a.txt" falls back to JSON and gives false.
    return &formatOf(path) == &petal::format();
}

bool isUnitFile(const std::string& path)
{
    const std::string extension = extensionOf(path);
    return extension == "cat" || extension == "sub";
}

}  // namespace standin
