// The model file on disk: reading it whole, and replacing it whole through a
// temporary file beside it, by way of the file-system seam.
#include "rose/standin/modelFileIo.h"

#include "rose/standin/standin.h"

#include "basics/encoding.h"
#include "basics/fileSystem.h"

#include <cstdio>
#include <filesystem>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace standin::detail {

namespace {

// The system's text for error, for a message (UTF-8).
std::string systemError(const SystemError& error)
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

// Writes content to a new temporary file beside the file at path and sets
// *temporary to its path. Returns "" or the reason of the failure (the
// temporary file is then gone).
std::string writeTemporary(const std::string& path, const std::string& content, std::string* temporary)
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
        return "cannot create a temporary file beside it: " + systemError(openError);

    const auto abandon = [&](std::string reason) {
        if (file != FileSystem::noFile)
            files.close(file);
        files.remove(*temporary);
        return reason;
    };

    if (!files.write(file, content.data(), content.size()))
        return abandon("cannot write: " + systemError(lastSystemError()));
    if (!files.sync(file))
        return abandon("cannot flush: " + systemError(lastSystemError()));
    const FileSystem::File closing = file;
    file = FileSystem::noFile;
    if (!files.close(closing))
        return abandon("cannot close the temporary file: " + systemError(lastSystemError()));
    return {};
}

// Writes content to the file at path through a temporary file beside it.
// Returns "" or the reason of the failure (the temporary file is then gone).
std::string replaceFile(const std::string& path, const std::string& content)
{
    std::string temporary;
    if (std::string reason = writeTemporary(path, content, &temporary); !reason.empty())
        return reason;
    if (!fileSystem().replace(temporary, path)) {
        const std::string reason = "cannot replace it: " + systemError(lastSystemError());
        fileSystem().remove(temporary);
        return reason;
    }
    return {};
}

}  // namespace

std::string shownPath(const std::string& path)
{
    return "\"" + cp1252ToUtf8(path) + "\"";
}

std::string absolutePath(const std::string& path)
{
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
    const std::string native = nativePath(path);
    std::FILE* file = std::fopen(native.c_str(), "rb");
    if (!file)
        throw ModelFileError("cannot read model file " + shownPath(path) + ": " + systemError(lastSystemError()));
    std::string content;
    char buffer[65536];
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, file);
        content.append(buffer, n);
        if (n < sizeof buffer)
            break;
    }
    const bool failed = std::ferror(file) != 0;
    const SystemError error = failed ? lastSystemError() : SystemError{};
    std::fclose(file);
    if (failed)
        throw ModelFileError("cannot read model file " + shownPath(path) + ": " + systemError(error));
    return content;
}

void writeWholeFile(const std::string& path, const std::string& content)
{
    const std::string reason = replaceFile(path, content);
    if (!reason.empty())
        throw ModelFileError("cannot save model file " + shownPath(path) + ": " + reason);
}

void writeWholeFiles(const std::vector<FileContent>& files)
{
    std::vector<std::string> temporaries;
    const auto removeTemporaries = [&](std::size_t from) {
        for (std::size_t i = from; i < temporaries.size(); ++i)
            fileSystem().remove(temporaries[i]);
    };
    for (const FileContent& file : files) {
        std::string temporary;
        if (const std::string reason = writeTemporary(file.path, file.content, &temporary); !reason.empty()) {
            removeTemporaries(0);
            throw ModelFileError("cannot save model file " + shownPath(file.path) + ": " + reason);
        }
        temporaries.push_back(temporary);
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!fileSystem().replace(temporaries[i], files[i].path)) {
            std::string reason = "cannot replace it: " + systemError(lastSystemError());
            if (i > 0)
                reason += " (" + std::to_string(i) + " of the " + std::to_string(files.size()) +
                          " files of the model were replaced already)";
            removeTemporaries(i);
            throw ModelFileError("cannot save model file " + shownPath(files[i].path) + ": " + reason);
        }
    }
}

}  // namespace standin::detail
