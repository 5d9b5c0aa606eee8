#include "basics/wholeFile.h"

#include "basics/encoding.h"
#include "basics/fileSystem.h"
#include "basics/runTemporaries.h"

#include <filesystem>

std::string systemErrorText(const SystemError& error)
{
    std::string text = error.text;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
#ifdef _WIN32
    text = cp1252ToUtf8(text);
#else
    text = utf8Safe(text);
#endif
    return text.empty() ? "error " + std::to_string(error.code) : text;
}

std::string writeTemporaryBeside(const std::string& path, const std::string& content, std::string* temporary)
{
    namespace fs = std::filesystem;
    FileSystem& files = fileSystem();
    const fs::path target(path);
    const fs::path directory = target.parent_path();
    const std::string stem = "." + target.filename().string() + ".tmp";
    FileSystem::File file = createRunTemporary(directory.empty() ? stem : (directory / stem).string(), temporary);
    if (file == FileSystem::noFile)
        return "cannot create a temporary file beside it: " + systemErrorText(lastSystemError());

    const auto abandon = [&](std::string reason) {
        if (file != FileSystem::noFile)
            files.close(file);
        removeRunTemporary(*temporary);
        return reason;
    };

    // What the user set on the file it replaces, before anything is in it.
    if (!files.keepPermissions(file, path))
        return abandon("cannot give the temporary file the permissions of the file: " +
                       systemErrorText(lastSystemError()));
    if (!files.write(file, content.data(), content.size()))
        return abandon("cannot write: " + systemErrorText(lastSystemError()));
    if (!files.sync(file))
        return abandon("cannot flush: " + systemErrorText(lastSystemError()));
    const FileSystem::File closing = file;
    file = FileSystem::noFile;
    if (!files.close(closing))
        return abandon("cannot close the temporary file: " + systemErrorText(lastSystemError()));
    return {};
}

std::string replaceWhole(const std::string& path, const std::string& content)
{
    std::string temporary;
    if (std::string reason = writeTemporaryBeside(path, content, &temporary); !reason.empty())
        return reason;
    if (!fileSystem().replace(temporary, path)) {
        const std::string reason = "cannot replace it: " + systemErrorText(lastSystemError());
        removeRunTemporary(temporary);
        return reason;
    }
    forgetRunTemporary(temporary);
    return {};
}
