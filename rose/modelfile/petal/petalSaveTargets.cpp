#include "rose/modelfile/petal/petalSaveTargets.h"

#include "rose/modelfile/petal/petalReader.h"
#include "rose/modelfile/petal/petalStore.h"
#include "rose/standin/elementNames.h"
#include "rose/standin/modelFileIo.h"
#include "rose/standin/standin.h"

#include "basics/encoding.h"

#include <filesystem>
#include <set>
#include <system_error>

namespace standin::petal {

namespace fs = std::filesystem;

namespace {

fs::path native(const std::string& path)
{
    return fs::path(nativePath(path));
}

// A path of the system in double quotes, for messages.
std::string shownNative(const fs::path& path)
{
#ifdef _WIN32
    return detail::shownPath(path.string());
#else
    return "\"" + utf8Safe(path.string()) + "\"";
#endif
}

// Names of one folder or file compared as the system compares them: on
// Windows without regard to case.
std::string comparable(const fs::path& name)
{
    std::string text = name.string();
#ifdef _WIN32
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 0x20);
#endif
    return text;
}

// True when path lies below folder (both absolute and lexically normal).
bool below(const fs::path& path, const fs::path& folder)
{
    auto at = path.begin();
    for (const fs::path& part : folder) {
        if (part.empty())
            continue;
        if (at == path.end() || comparable(*at) != comparable(part))
            return false;
        ++at;
    }
    return at != path.end();
}

std::string unitName(const PetalFile& unit)
{
    const Node& content = unit.document.objects[1];
    const std::string name = content.labels().empty() ? std::string() : content.labels()[0];
    return "the unit " + detail::inQuotes(name) + " (file_name " + detail::inQuotes(unit.fileName) + ")";
}

// The file at path is the unit's own: the one it was read from or last saved
// to, or a petal file holding the same package (class and quid) as the unit.
bool ownFile(const PetalFile& unit, const std::string& path)
{
    std::error_code error;
    if (fs::equivalent(native(path), native(unit.path), error))
        return true;
    const Node& ours = unit.document.objects[1];
    const std::string quid = ours.fieldText("quid");
    if (quid.empty())
        return false;
    try {
        const Document there = readPetalFile(path);
        return there.objects.size() > 1 && there.objects[1].isObject() && there.objects[1].name() == ours.name() &&
               there.objects[1].fieldText("quid") == quid;
    } catch (const ModelFileError&) {
        return false;
    }
}

// The first folder on the way to path (absolute; from the top, below its
// root) that is not there; empty when every one is.
fs::path missingFolder(const fs::path& path)
{
    fs::path folder = path.root_path();
    for (const fs::path& part : path.parent_path().relative_path()) {
        folder /= part;
        std::error_code error;
        if (fs::symlink_status(folder, error).type() == fs::file_type::not_found)
            return folder;
    }
    return {};
}

}  // namespace

void checkSaveTargets(const std::vector<SaveTarget>& targets, const std::string& modelPath)
{
    const auto fail = [&modelPath](const std::string& what) {
        throw ModelFileError("cannot save model file " + detail::shownPath(modelPath) + ": " + what +
                             "; nothing is written");
    };
    const fs::path folder = native(modelPath).parent_path();
    std::error_code error;
    const fs::path realFolder = fs::weakly_canonical(folder, error);
    const bool folderResolved = !error;

    // Where each unit would land, before anything else: no folder made
    // would let such a save through.
    std::set<std::string> paths;
    for (const SaveTarget& target : targets) {
        const fs::path path = native(target.path);
        const bool unit = !target.file->fileName.empty();
        if (unit) {
            const std::string what = unitName(*target.file);
            if (!below(path, folder))
                fail(what + " would be written to " + detail::shownPath(target.path) + ", outside the folder " +
                     shownNative(folder) + " of the model file");
            if (folderResolved) {
                const fs::path real = fs::weakly_canonical(path.parent_path(), error);
                if (!error && !below(real / path.filename(), realFolder))
                    fail(what + " would be written to " + detail::shownPath(target.path) + ", which is " +
                         shownNative(real / path.filename()) + " through a link, outside the folder " +
                         shownNative(realFolder) + " of the model file");
            }
            if (fs::symlink_status(path, error).type() != fs::file_type::not_found &&
                !ownFile(*target.file, target.path))
                fail(what + " would replace " + detail::shownPath(target.path) +
                     ", which is not that unit's file (it was not read from there and does not hold that unit)");
        }
        // The model file comes first: only a unit can meet a file of the save.
        if (!paths.insert(comparable(path)).second)
            fail(unitName(*target.file) + " would be written to " + detail::shownPath(target.path) +
                 ", as another file of this save is");
    }
    for (const SaveTarget& target : targets) {
        const fs::path missing = missingFolder(native(target.path));
        if (missing.empty())
            continue;
        if (target.file->fileName.empty())
            fail("the folder " + shownNative(missing) + " does not exist");
        fail(unitName(*target.file) + " would be written to " + detail::shownPath(target.path) + ", but the folder " +
             shownNative(missing) + " does not exist");
    }
}

std::string shownBeside(const std::string& given, const std::string& absoluteModel, const std::string& target)
{
    if (target == absoluteModel)
        return given;
#ifdef _WIN32
    const char* const separators = "/\\";
#else
    const char* const separators = "/";
#endif
    const std::size_t folderEnd = absoluteModel.find_last_of(separators);
    const std::string below = target.substr(folderEnd + 1);
    const std::size_t givenEnd = given.find_last_of(separators);
    return givenEnd == std::string::npos ? below : given.substr(0, givenEnd + 1) + below;
}

}  // namespace standin::petal
