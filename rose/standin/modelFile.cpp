#include "rose/standin/modelFile.h"

#include "rose/standin/jsonFormat.h"
#include "rose/standin/modelFileIo.h"
#include "rose/standin/standin.h"

#include "basics/ftools.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace standin::detail {

namespace {

struct FormatChoice {
    std::string_view extension;   // lower case, without the dot
    const ModelFormat& (*format)();
};

// Rose's own model files and their units, which this build cannot hold: a
// clear refusal, rather than JSON under their name or a JSON parse error.
class RoseFileFormat : public ModelFormat {
public:
    std::unique_ptr<Model> load(const std::string& path) const override
    {
        throw ModelFileError("cannot read model file " + shownPath(path) + ": " + reason);
    }
    void save(const Model&, const std::string& path) const override
    {
        throw ModelFileError("cannot save model file " + shownPath(path) + ": " + reason);
    }

private:
    static constexpr const char* reason =
        "Rose's own model files (.mdl, .cat, .sub) are not supported by this version; use a JSON model file";
};

const ModelFormat& roseFileFormat()
{
    static const RoseFileFormat format;
    return format;
}

const FormatChoice formats[] = {
    {"json", json::format},
    {"mdl", roseFileFormat},
    {"cat", roseFileFormat},
    {"sub", roseFileFormat},
};

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The last extension of the path's last element ("" when there is none).
std::string extensionOf(const std::string& path)
{
    std::string name;
    ftools::splitdir(path, &name);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : lowerCase(name.substr(dot + 1));
}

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

void saveModelFile(const Model& model, const std::string& path)
{
    formatOf(path).save(model, path);
}

}  // namespace standin::detail
