/*
 * Fits the JSON reader and writer to the ModelFormat interface. A load takes the whole file into
 * memory before parsing it, and a save returns the one path it wrote.
 */
#include "rose/modelfile/json/jsonFormat.h"

#include "rose/modelfile/json/jsonReader.h"
#include "rose/modelfile/json/jsonWriter.h"
#include "rose/standin/modelFileIo.h"
#include "rose/standin/standin.h"

namespace standin::detail::json {

namespace {

class JsonFormat : public ModelFormat {
public:
    std::unique_ptr<Model> load(const std::string& path) const override
    {
        return readModel(readWholeFile(path), shownPath(path));
    }
    std::vector<std::string> save(const Model& model, const std::string& path) const override
    {
        std::string text;
        try {
            // The text is complete before the file is written, so a model that fails here leaves
            // the file on disk as it was.
            text = modelText(model);
        } catch (const ModelFileError& e) {
            throw ModelFileError("cannot save model file " + shownPath(path) + ": " + e.what());
        }
        writeWholeFile(path, text);
        return {path};
    }
};

}  // namespace

const ModelFormat& format()
{
    // Made on the first call and kept until the program ends, so callers may hold the reference.
    static const JsonFormat json;
    return json;
}

}  // namespace standin::detail::json
