/*
 * Replaces a file's content in one step: the new content goes into a temporary file in the same
 * folder, is flushed and closed, and is then renamed over the target. Until that rename the target
 * is not written, so a failure before it leaves the old content in place. Results are texts, empty
 * for success and otherwise the reason. replaceWhole works through the file-system seam and the
 * list of run temporaries, while the Windows-only variant calls the system directly and cleans up
 * after itself.
 */
#include "basics/wholeFile.h"

#include "basics/encoding.h"
#include "basics/fileSystem.h"
#include "basics/runTemporaries.h"

#include <algorithm>
#include <filesystem>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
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
    // A system that gives no text still yields a non-empty reason, since callers take an empty one
    // for success.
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

    // The reason is an argument, so it is complete before close and remove can change the last
    // system error.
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
    // Flushed before the rename, so that the target's name does not come to stand for content not
    // yet written out.
    if (!files.sync(file))
        return abandon("cannot flush: " + systemErrorText(lastSystemError()));
    const FileSystem::File closing = file;
    // Cleared before closing, so that abandon does not close the same file a second time when
    // close fails.
    file = FileSystem::noFile;
    if (!files.close(closing))
        return abandon("cannot close the temporary file: " + systemErrorText(lastSystemError()));
    // On success the temporary file stays listed; the caller must rename and forget it, or remove
    // it.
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
    // The name is given up only after the rename, so an interrupt before it still removes the
    // temporary file.
    forgetRunTemporary(temporary);
    return {};
}

#ifdef _WIN32
std::string replaceWholeUtf8(const std::string& utf8Path, const std::string& content)
{
    namespace fs = std::filesystem;
    // Through u8string the path is decoded as UTF-8; a plain string would be read in the system's
    // code page.
    const fs::path target(std::u8string(utf8Path.begin(), utf8Path.end()));
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    if (error)
        return "cannot make the folder: " + cp1252ToUtf8(error.message());
    static unsigned serial = 0;
    std::wstring temporary;
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = (target.parent_path() / (L"." + target.filename().wstring() + L".tmp-" +
                                             std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++serial)))
                        .wstring();
        handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        // Only a taken name leads to another try with the next serial; other errors end the loop
        // at once.
        if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (handle == INVALID_HANDLE_VALUE)
        return systemErrorText(lastSystemError());
    for (std::size_t done = 0; done < content.size();) {
        DWORD written = 0;
        // At most 1048576 bytes at a time, which fits a DWORD however long the content is. The
        // loop goes on by the bytes really written, so a short write is continued where it
        // stopped.
        const DWORD part = static_cast<DWORD>(std::min<std::size_t>(content.size() - done, 1 << 20));
        if (!WriteFile(handle, content.data() + done, part, &written, nullptr)) {
            const std::string reason = systemErrorText(lastSystemError());
            CloseHandle(handle);
            DeleteFileW(temporary.c_str());
            return reason;
        }
        done += written;
    }
    if (!FlushFileBuffers(handle)) {
        // Read first, because closing and deleting may overwrite the last error.
        const std::string reason = systemErrorText(lastSystemError());
        CloseHandle(handle);
        DeleteFileW(temporary.c_str());
        return reason;
    }
    CloseHandle(handle);
    // The handle must be closed by now: it was opened without sharing, which would block the move.
    if (!MoveFileExW(temporary.c_str(), target.wstring().c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const std::string reason = systemErrorText(lastSystemError());
        DeleteFileW(temporary.c_str());
        return reason;
    }
    return "";
}
#endif
