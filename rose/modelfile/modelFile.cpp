#include "rose/modelfile/modelFile.h"

#include "rose/modelfile/json/jsonFormat.h"
#include "rose/modelfile/petal/petalFormat.h"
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

const FormatChoice formats[] = {
    {"json", json::format},
    {"mdl", petal::format},
    {"cat", petal::format},
    {"sub", petal::format},
};

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

std::string extensionOf(const std::string& path)
{
    std::string name;
    ftools::splitdir(path, &name);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : lowerCase(name.substr(dot + 1));
}

const ModelFormat& formatOf(const std::string& path)
{
    const std::string extension = extensionOf(path);
    for (const FormatChoice& choice : formats)
        if (choice.extension == extension)
            return choice.format();
    return json::format();
}

bool isPetalFile(const std::string& path)
{
    return &formatOf(path) == &petal::format();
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

namespace standin {

bool isRoseFile(const std::string& path)
{
    return detail::isPetalFile(path);
}

}  // namespace standin
