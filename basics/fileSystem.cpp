#include "basics/fileSystem.h"

#include "basics/encoding.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>

namespace {

#ifdef _WIN32

HANDLE handleOf(FileSystem::File file)
{
    return reinterpret_cast<HANDLE>(file);
}

class RealFileSystem : public FileSystem {
public:
    bool readAll(const std::string& path, std::string& bytes) override
    {
        bytes.clear();
        const HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return false;
        char buffer[1 << 16];
        for (;;) {
            DWORD done = 0;
            if (!ReadFile(handle, buffer, sizeof buffer, &done, nullptr)) {
                const DWORD error = GetLastError();
                CloseHandle(handle);
                bytes.clear();
                SetLastError(error);
                return false;
            }
            if (done == 0)
                break;
            bytes.append(buffer, done);
        }
        CloseHandle(handle);
        return true;
    }

    File openForWriting(const std::string& path, Creation creation) override
    {
        const HANDLE handle =
            CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        creation == Creation::exclusive ? CREATE_NEW : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        return handle == INVALID_HANDLE_VALUE ? noFile : reinterpret_cast<File>(handle);
    }

    bool write(File file, const char* data, std::size_t size) override
    {
        while (size > 0) {
            const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
            DWORD done = 0;
            if (!WriteFile(handleOf(file), data, chunk, &done, nullptr))
                return false;
            data += done;
            size -= done;
        }
        return true;
    }

    bool sync(File file) override { return FlushFileBuffers(handleOf(file)) != 0; }
    bool close(File file) override { return CloseHandle(handleOf(file)) != 0; }
    bool remove(const std::string& path) override { return DeleteFileA(path.c_str()) != 0; }

    bool renameOver(const std::string& from, const std::string& to) override
    {
        return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    }

    // MOVEFILE_WRITE_THROUGH returned only once the move was on the disk.
    bool syncDirectory(const std::string&) override { return true; }
};

#else

int descriptorOf(FileSystem::File file)
{
    return static_cast<int>(file);
}

class RealFileSystem : public FileSystem {
public:
    bool readAll(const std::string& path, std::string& bytes) override
    {
        bytes.clear();
        const int fd = ::open(nativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        struct stat status;
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0)
            bytes.reserve(static_cast<std::size_t>(status.st_size));
        char buffer[1 << 16];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                const int error = errno;
                ::close(fd);
                bytes.clear();
                errno = error;
                return false;
            }
            if (n == 0)
                break;
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(fd);
        return true;
    }

    File openForWriting(const std::string& path, Creation creation) override
    {
        const int how = creation == Creation::exclusive ? O_CREAT | O_EXCL : O_CREAT | O_TRUNC;
        const int fd = ::open(nativePath(path).c_str(), O_WRONLY | O_CLOEXEC | how, 0666);
        return fd < 0 ? noFile : File{fd};
    }

    bool write(File file, const char* data, std::size_t size) override
    {
        while (size > 0) {
            const ssize_t n = ::write(descriptorOf(file), data, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return false;
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }

    bool sync(File file) override { return ::fsync(descriptorOf(file)) == 0; }
    // Not repeated on EINTR: the descriptor is gone either way.
    bool close(File file) override { return ::close(descriptorOf(file)) == 0; }
    bool remove(const std::string& path) override { return std::remove(nativePath(path).c_str()) == 0; }

    bool renameOver(const std::string& from, const std::string& to) override
    {
        return std::rename(nativePath(from).c_str(), nativePath(to).c_str()) == 0;
    }

    bool syncDirectory(const std::string& directory) override
    {
        const int fd = ::open(nativePath(directory).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool synced = ::fsync(fd) == 0;
        ::close(fd);
        return synced;
    }
};

#endif

// The directory that holds path: "." for a bare name.
std::string directoryOf(const std::string& path)
{
#ifdef _WIN32
    const auto separator = path.find_last_of("\\/");
#else
    const auto separator = path.rfind('/');
#endif
    if (separator == std::string::npos)
        return ".";
    return separator == 0 ? path.substr(0, 1) : path.substr(0, separator);
}

FileSystem* current = nullptr;

}  // namespace

bool FileSystem::replace(const std::string& from, const std::string& to)
{
    if (!renameOver(from, to))
        return false;
    syncDirectory(directoryOf(to));
    return true;
}

FileSystem& realFileSystem()
{
    static RealFileSystem real;
    return real;
}

FileSystem& fileSystem()
{
    return current != nullptr ? *current : realFileSystem();
}

UseFileSystem::UseFileSystem(FileSystem& files) : previous(current)
{
    current = &files;
}

UseFileSystem::~UseFileSystem()
{
    current = previous;
}

bool SystemError::alreadyExists() const
{
#ifdef _WIN32
    return code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
#else
    return code == EEXIST;
#endif
}

SystemError lastSystemError()
{
    SystemError error;
#ifdef _WIN32
    const DWORD code = GetLastError();
    error.code = code;
    char buffer[1024];
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                       MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer, sizeof buffer, nullptr);
    error.text.assign(buffer, length);
#else
    const int code = errno;
    error.code = code;
    error.text = std::strerror(code);
#endif
    return error;
}
