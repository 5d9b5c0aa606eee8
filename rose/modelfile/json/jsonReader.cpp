// The JSON model file into the stand-in's objects, in two passes: the SAX
// handler (jsonSaxHandler.h) makes the objects as the file goes by and notes
// what fails; the checking pass (jsonCheck.h) reports the first failure in
// the model's order and resolves the references.
#include "rose/modelfile/json/jsonReader.h"

#include "rose/modelfile/json/jsonCheck.h"
#include "rose/modelfile/json/jsonSaxHandler.h"

namespace standin::detail::json {

std::unique_ptr<Model> readModel(const std::string& text, const std::string& shownPath)
{
    return checkedModel(parseModel(text, shownPath));
}

}  // namespace standin::detail::json
