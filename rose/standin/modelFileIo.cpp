// The model file on disk: reading it whole, and replacing it whole through a
// temporary file beside it, by way of the file-system seam.
#include "rose/standin/modelFileIo.h"

#include "rose/standin/standin.h"

#include "basics/encoding.h"
#include "basics/fileSystem.h"
#include "basics/runTemporaries.h"
#include "basics/wholeFile.h"

#include <filesystem>

namespace standin::detail {

std::string shownPath(const std::string& path)
{
    return "\"" + cp1252ToUtf8(path) + "\"";
}

std::string absolutePath(const std::string& path)
{
    // An empty path stays empty and is not resolved against the current directory.
    if (path.empty())
        return {};
    namespace fs = std::filesystem;
    std::string native;
    try {
        std::error_code error;
        const fs::path absolute = fs::absolute(fs::path(nativePath(path)), error);
        if (error)
            throw ModelFileError("cannot find the full path of model file " + shownPath(path) + ": " +
                                 utf8Safe(error.message()));
        // Works on the text alone: /a/x/../b becomes /a/b without a look at the disk, so symbolic
        // links are not followed.
        native = absolute.lexically_normal().string();
    } catch (const fs::filesystem_error& e) {
        throw ModelFileError("cannot find the full path of model file " + shownPath(path) + ": " + utf8Safe(e.what()));
    }
#ifdef _WIN32
    return native;
#else
    // The core's texts are Windows-1252: a folder whose name has no such form
    // (the current directory's, for a relative path) cannot be the model's.
    std::string cp1252;
    if (!utf8ToCp1252(native, cp1252))
        throw ModelFileError("the full path \"" + utf8Safe(native) + "\" of model file " + shownPath(path) +
                             " cannot be held as Windows-1252 text");
    return cp1252;
#endif
}

std::string readWholeFile(const std::string& path)
{
    std::string content;
    if (!fileSystem().readAll(path, content))
        throw ModelFileError("cannot read model file " + shownPath(path) + ": " + systemErrorText(lastSystemError()));
    return content;
}

void writeWholeFile(const std::string& path, const std::string& content)
{
    // replaceWhole reports failure by its text; an empty one means success.
    const std::string reason = replaceWhole(path, content);
    if (!reason.empty())
        throw ModelFileError("cannot save model file " + shownPath(path) + ": " + reason);
}

void writeWholeFiles(const std::vector<FileContent>& files)
{
    // temporaries[i] will hold the content for files[i]. Nothing is replaced until the first loop
    // has written them all.
    std::vector<std::string> temporaries;
    // Removes the temporaries from index from to the end.
    const auto removeTemporaries = [&](std::size_t from) {
        for (std::size_t i = from; i < temporaries.size(); ++i)
            removeRunTemporary(temporaries[i]);
    };
    for (const FileContent& file : files) {
        std::string temporary;
        // A non-empty reason is a failure. No target has been touched yet, so dropping the
        // temporaries listed so far undoes the earlier steps.
        if (const std::string reason = writeTemporaryBeside(file.path, file.content, &temporary); !reason.empty()) {
            removeTemporaries(0);
            throw ModelFileError("cannot save model file " + shownPath(file.path) + ": " + reason);
        }
        // Listed only after a successful write, which keeps the indexes of the two lists in step.
        temporaries.push_back(temporary);
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!fileSystem().replace(temporaries[i], files[i].path)) {
            // The system's error is taken before the clean-up, whose own file calls could
            // overwrite it.
            std::string reason = "cannot replace it: " + systemErrorText(lastSystemError());
            // With i = 2 of 3 files the message adds that 2 of the 3 were replaced already; with i
            // = 0 there is nothing to add.
            if (i > 0)
                reason += " (" + std::to_string(i) + " of the " + std::to_string(files.size()) +
                          " files of the model were replaced already)";
            // Starts at i, because the temporaries before it have become the model's files by now.
            removeTemporaries(i);
            throw ModelFileError("cannot save model file " + shownPath(files[i].path) + ": " + reason);
        }
        // The temporary now stands under the target's name, so its old name needs no clean-up.
        forgetRunTemporary(temporaries[i]);
    }
}

}  // namespace standin::detail
