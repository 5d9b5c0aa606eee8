// The model file on disk: reading it whole, and replacing it whole through a
// temporary file beside it.
#include "rose/standin/modelFileIo.h"

#include "rose/standin/standin.h"

#include "basics/encoding.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace standin::detail {

namespace {

std::string systemError(int error)
{
    return utf8Safe(std::strerror(error));
}

#ifdef _WIN32
std::string lastWindowsError()
{
    const DWORD error = GetLastError();
    char buffer[512];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                                  MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer, sizeof buffer, nullptr);
    while (length > 0 && (buffer[length - 1] == '\n' || buffer[length - 1] == '\r' || buffer[length - 1] == ' '))
        --length;
    std::string text(buffer, length);
    std::string utf8 = cp1252ToUtf8(text);
    return utf8.empty() ? "error " + std::to_string(error) : utf8;
}
#endif

// Writes content to the file at native through a temporary file beside it.
// Returns "" or the reason of the failure (the temporary file is then gone).
std::string replaceFile(const std::string& native, const std::string& content)
{
    namespace fs = std::filesystem;
    const fs::path target(native);
    const fs::path directory = target.parent_path();
    const std::string baseName = target.filename().string();
    static unsigned serial = 0;
#ifdef _WIN32
    const long long pid = _getpid();
#else
    const long long pid = getpid();
#endif
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        const std::string name = "." + baseName + ".tmp-" + std::to_string(pid) + "-" + std::to_string(++serial);
        temporary = directory.empty() ? name : (directory / name).string();
#ifdef _WIN32
        fd = _open(temporary.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
        if (fd < 0 && errno != EEXIST)
            return "cannot create a temporary file beside it: " + systemError(errno);
    }
    if (fd < 0)
        return "cannot create a temporary file beside it: " + systemError(EEXIST);

    const auto abandon = [&](std::string reason) {
        if (fd >= 0) {
#ifdef _WIN32
            _close(fd);
#else
            ::close(fd);
#endif
        }
        std::remove(temporary.c_str());
        return reason;
    };

    std::size_t written = 0;
    while (written < content.size()) {
#ifdef _WIN32
        const auto chunk = static_cast<unsigned>(std::min<std::size_t>(content.size() - written, 1u << 30));
        const int n = _write(fd, content.data() + written, chunk);
#else
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
#endif
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return abandon("cannot write: " + systemError(errno));
        }
        written += static_cast<std::size_t>(n);
    }
#ifdef _WIN32
    if (_commit(fd) != 0)
        return abandon("cannot flush: " + systemError(errno));
    const int closed = _close(fd);
#else
    if (::fsync(fd) != 0)
        return abandon("cannot flush: " + systemError(errno));
    const int closed = ::close(fd);
#endif
    const int closeError = errno;
    fd = -1;
    if (closed != 0)
        return abandon("cannot close the temporary file: " + systemError(closeError));
#ifdef _WIN32
    if (!MoveFileExA(temporary.c_str(), native.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return abandon("cannot replace it: " + lastWindowsError());
#else
    if (std::rename(temporary.c_str(), native.c_str()) != 0)
        return abandon("cannot replace it: " + systemError(errno));
    // Make the rename itself durable; a failure here loses nothing written.
    const std::string dir = directory.empty() ? "." : directory.string();
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
#endif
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
    std::error_code error;
    fs::path absolute = fs::absolute(fs::path(nativePath(path)), error);
    if (error)
        return path;
    const std::string native = absolute.lexically_normal().string();
#ifdef _WIN32
    return native;
#else
    std::string cp1252;
    return utf8ToCp1252(native, cp1252) ? cp1252 : native;
#endif
}

std::string readWholeFile(const std::string& path)
{
    const std::string native = nativePath(path);
    std::FILE* file = std::fopen(native.c_str(), "rb");
    if (!file)
        throw ModelFileError("cannot read model file " + shownPath(path) + ": " + utf8Safe(std::strerror(errno)));
    std::string content;
    char buffer[65536];
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, file);
        content.append(buffer, n);
        if (n < sizeof buffer)
            break;
    }
    const int error = std::ferror(file) ? errno : 0;
    std::fclose(file);
    if (error)
        throw ModelFileError("cannot read model file " + shownPath(path) + ": " + utf8Safe(std::strerror(error)));
    return content;
}

void writeWholeFile(const std::string& path, const std::string& content)
{
    const std::string reason = replaceFile(nativePath(path), content);
    if (!reason.empty())
        throw ModelFileError("cannot save model file " + shownPath(path) + ": " + reason);
}

}  // namespace standin::detail
