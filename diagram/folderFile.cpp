/*
 * Writes one file below an output folder, choosing the way by whether its relative path converts
 * to Windows-1252. A path that converts goes through the file-system seam; any other goes to the
 * system as UTF-8, which outside Windows means a temporary file filled, synced and renamed over
 * the target. Both ways return an empty text on success or else the problem, and the caller gets
 * that text unchanged.
 */
#include "diagram/folderFile.h"

#include "basics/encoding.h"
#include "basics/fileSystem.h"
#include "basics/ftools.h"
#include "basics/wholeFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// A core path (Windows-1252) through the file-system seam.
std::string writeWhole(const std::string& path, const std::string& content)
{
    const std::string folder = ftools::splitdir(path);
    if (!folder.empty() && !fileSystem().createDirectories(folder))
        return "cannot make the folder " + cp1252ToUtf8(folder) + ": " + systemErrorText(lastSystemError());
    if (const std::string reason = replaceWhole(path, content); !reason.empty())
        return "cannot write " + cp1252ToUtf8(path) + ": " + reason;
    return {};
}

// A path as the system takes it (UTF-8).
std::string writeWholeNative(const std::string& native, const std::string& content)
{
#ifdef _WIN32
    if (const std::string reason = replaceWholeUtf8(native, content); !reason.empty())
        return "cannot write " + utf8Safe(native) + ": " + reason;
    return {};
#else
    namespace fs = std::filesystem;
    const fs::path target(native);
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    if (error)
        return "cannot make the folder " + utf8Safe(target.parent_path().string()) + ": " + utf8Safe(error.message());
    // A new file of a name of its own (one left by an earlier run of this
    // process number is skipped), as the core's temporary files are.
    static unsigned serial = 0;
    // For the target /out/X.svg and process 4711 the first name tried is /out/.X.svg.tmp-4711-1.
    // It lies in the target's own folder, so the rename does not have to cross file systems.
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = (target.parent_path() / ("." + target.filename().string() + ".tmp-" +
                                             std::to_string(::getpid()) + "-" + std::to_string(++serial)))
                        .string();
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        // Only a taken name is worth another try with the next serial; any other error ends the
        // loop and is reported below.
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return "cannot write " + utf8Safe(native) + ": " + utf8Safe(std::strerror(errno));
    const auto failed = [&](int number) {
        ::unlink(temporary.c_str());
        return "cannot write " + utf8Safe(native) + ": " + utf8Safe(std::strerror(number));
    };
    // write may take fewer bytes than asked, so each round goes on from done. Empty content skips
    // the loop and gives an empty file.
    for (std::size_t done = 0; done < content.size();) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // Kept at once, since close and unlink may change errno.
            const int number = errno;
            ::close(fd);
            return failed(number);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        const int number = errno;
        ::close(fd);
        return failed(number);
    }
    // The rename comes last, so the target's name stands for the old file or the complete new one.
    if (::close(fd) != 0 || ::rename(temporary.c_str(), native.c_str()) != 0)
        return failed(errno);
    return {};
#endif
}

}  // namespace

std::string writeFolderFile(const std::string& folder, const std::string& relative, const std::string& content,
                            std::string& written)
{
    if (std::string core; utf8ToCp1252(relative, core)) {
        const std::string path = folder + "/" + core;
        // Set before the attempt, so the caller has the path even when a problem is returned.
        written = cp1252ToUtf8(path);
        return writeWhole(path, content);
    }
    written = nativePath(folder) + "/" + relative;
    return writeWholeNative(written, content);
}
