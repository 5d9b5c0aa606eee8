#include "basics/wholeFile.h"

#include "basics/encoding.h"
#include "basics/fileSystem.h"

#include <filesystem>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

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
    const std::string baseName = target.filename().string();
    static unsigned serial = 0;
#ifdef _WIN32
    const long long pid = _getpid();
#else
    const long long pid = getpid();
#endif
    FileSystem::File file = FileSystem::noFile;
    SystemError openError;
    for (int attempt = 0; attempt < 100 && file == FileSystem::noFile; ++attempt) {
        const std::string name = "." + baseName + ".tmp-" + std::to_string(pid) + "-" + std::to_string(++serial);
        *temporary = directory.empty() ? name : (directory / name).string();
        file = files.openForWriting(*temporary, FileSystem::Creation::exclusive);
        if (file == FileSystem::noFile) {
            openError = lastSystemError();
            if (!openError.alreadyExists())
                break;
        }
    }
    if (file == FileSystem::noFile)
        return "cannot create a temporary file beside it: " + systemErrorText(openError);

    const auto abandon = [&](std::string reason) {
        if (file != FileSystem::noFile)
            files.close(file);
        files.remove(*temporary);
        return reason;
    };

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
        fileSystem().remove(temporary);
        return reason;
    }
    return {};
}
