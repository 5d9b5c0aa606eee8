/*
 * Holds a folder for one owner at a time: the constructor waits until the lock is its own or gives
 * up, and the destructor releases it by closing the handle. Windows locks through a file in the
 * folder that is opened without sharing, POSIX through flock on the folder itself. A constructor
 * that gives up leaves handle as it was, and the destructor closes only when held() says so.
 */
#include "basics/folderLock.h"

#include "basics/encoding.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#ifdef _WIN32

namespace {

const char* const lockName = "qvgen.tmp.lock";

}  // namespace

FolderLock::FolderLock(const std::string& folder, const std::function<void()>& waiting)
{
    std::string path = folder;
    if (!path.empty() && path.back() != '\\' && path.back() != '/')
        path += '\\';
    path += lockName;
    bool told = false;
    for (;;) {
        // Share mode 0 makes every second open fail while this one lasts. The system deletes the
        // file on close, also when the process dies.
        const HANDLE file =
            CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            handle = reinterpret_cast<long long>(file);
            return;
        }
        const DWORD error = GetLastError();
        // Another run has it open, or has just closed it and it is not yet
        // gone; any other failure: the folder cannot be held.
        const bool busy = error == ERROR_SHARING_VIOLATION ||
                          (error == ERROR_ACCESS_DENIED && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES);
        if (!busy)
            return;
        if (!told) {
            told = true;
            waiting();
        }
        Sleep(50);
    }
}

FolderLock::~FolderLock()
{
    if (held())
        CloseHandle(reinterpret_cast<HANDLE>(handle));
}

#else

FolderLock::FolderLock(const std::string& folder, const std::function<void()>& waiting)
{
    const int fd = ::open(nativePath(folder.empty() ? "." : folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // Tried without blocking first, so that waiting() is called only when there is a real wait,
    // and before it begins.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) {
            ::close(fd);
            return;
        }
        waiting();
        int result;
        while ((result = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (result != 0) {
            ::close(fd);
            return;
        }
    }
    handle = fd;
}

FolderLock::~FolderLock()
{
    if (held())
        ::close(static_cast<int>(handle));
}

#endif
