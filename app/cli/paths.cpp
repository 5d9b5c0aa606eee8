/*
 * Converts UTF-8 arguments to Windows-1252 paths, giving back either the path or a finished
 * message. A model file passes two tests, first the argument as typed and then its absolute,
 * normalised form, but the caller receives only the converted argument.
 */
#include "app/cli/paths.h"

#include "basics/encoding.h"

#include <exception>
#include <filesystem>
#include <system_error>

namespace {

std::string inQuotes(const std::string& utf8)
{
    return "\"" + utf8Safe(utf8) + "\"";
}

} // namespace

bool toCorePath(const std::string& argument, std::string& core, std::string& problem)
{
    if (utf8ToCp1252(argument, core))
        return true;
    // An argument that utf8Safe leaves unchanged is valid UTF-8, so only its characters are at
    // fault, such as a Greek letter; a stray byte 0xFF gives the second message.
    problem = utf8Safe(argument) == argument
                  ? "vantrel: the path " + inQuotes(argument) + " cannot be held as Windows-1252 text"
                  : "vantrel: the path " + inQuotes(argument) + " is not UTF-8 text";
    return false;
}

bool toCoreModelPath(const std::string& argument, std::string& core, std::string& problem)
{
    if (!toCorePath(argument, core, problem))
        return false;
    namespace fs = std::filesystem;
    std::string absolute;
    // The error code covers only the lookup; path construction and text conversion can still
    // throw.
    try {
        // From UTF-8 on every platform (on Windows through the wide form).
        std::error_code error;
        const fs::path full = fs::absolute(fs::path(std::u8string(argument.begin(), argument.end())), error);
        if (error) {
            problem = "vantrel: cannot find the full path of the model file " + inQuotes(argument) + ": " +
                      utf8Safe(error.message());
            return false;
        }
        const std::u8string text = full.lexically_normal().u8string();
        absolute.assign(text.begin(), text.end());
    } catch (const std::exception& e) {
        problem = "vantrel: cannot find the full path of the model file " + inQuotes(argument) + ": " +
                  utf8Safe(e.what());
        return false;
    }
    std::string converted;
    // The converted text is only a probe and is dropped. A plain "m.mdl" can fail here when the
    // current directory has a Greek name.
    if (utf8ToCp1252(absolute, converted))
        return true;
    problem = "vantrel: the model file's full path " + inQuotes(absolute) +
              " cannot be held as Windows-1252 text; use a model file in a folder whose path can";
    return false;
}
