/*
 * Carries out the core's file operations with Win32 calls on Windows and POSIX calls elsewhere;
 * the preprocessor keeps one of the two classes. Callers get an object from fileSystem(), which
 * answers the installed replacement or else the one static real object. replace and
 * createDirectories are built on the virtual steps, so they run on a replacement as well. The
 * reason of a failure travels beside the result in errno or GetLastError(), so cleanup that could
 * overwrite it often saves and restores it. On POSIX, paths pass through nativePath on the way out
 * and listed names through utf8ToCp1252 on the way in.
 */
#include "basics/fileSystem.h"

#include "basics/encoding.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>

namespace {

#ifdef _WIN32

// A File is the HANDLE itself kept as an integer, so this cast has to mirror the ones in
// openForReading and openForWriting.
HANDLE handleOf(FileSystem::File file)
{
    return reinterpret_cast<HANDLE>(file);
}

// Holds no state of its own: an open file exists only in the File value that the caller keeps and
// must give to close.
class RealFileSystem : public FileSystem {
public:
    bool readAll(const std::string& path, std::string& bytes) override
    {
        bytes.clear();
        // FILE_SHARE_WRITE lets the open succeed while another process is still writing the file;
        // without it that would be a sharing violation.
        const HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return false;
        char buffer[1 << 16];
        for (;;) {
            DWORD done = 0;
            if (!ReadFile(handle, buffer, sizeof buffer, &done, nullptr)) {
                // CloseHandle may change the last error, so it is taken before and put back as the
                // final step.
                const DWORD error = GetLastError();
                CloseHandle(handle);
                bytes.clear();
                SetLastError(error);
                return false;
            }
            // A read that succeeds with no bytes marks the end of the file.
            if (done == 0)
                break;
            bytes.append(buffer, done);
        }
        CloseHandle(handle);
        return true;
    }

    File openForReading(const std::string& path) override
    {
        const HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        return handle == INVALID_HANDLE_VALUE ? noFile : reinterpret_cast<File>(handle);
    }

    long long readSome(File file, char* data, std::size_t size) override
    {
        std::size_t got = 0;
        while (got < size) {
            // ReadFile counts in 32 bits, so large requests are split: 2.5 GiB takes chunks of 1,
            // 1 and 0.5 GiB.
            const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size - got, 1u << 30));
            DWORD done = 0;
            // Bytes read by earlier rounds are not reported then: the answer is -1 even when got
            // is above 0.
            if (!ReadFile(handleOf(file), data + got, chunk, &done, nullptr))
                return -1;
            if (done == 0)
                break;
            got += done;
        }
        return static_cast<long long>(got);
    }

    File openForWriting(const std::string& path, Creation creation) override
    {
        // A file made new may be deleted while it is open: an interrupted run
        // removes its temporary files so.
        const bool fresh = creation == Creation::exclusive;
        // CREATE_NEW fails when the name is taken, while CREATE_ALWAYS empties an existing file.
        const HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | (fresh ? FILE_SHARE_DELETE : 0), nullptr,
                                          fresh ? CREATE_NEW : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        return handle == INVALID_HANDLE_VALUE ? noFile : reinterpret_cast<File>(handle);
    }

    bool write(File file, const char* data, std::size_t size) override
    {
        while (size > 0) {
            // Split for the same 32-bit count as in readSome; data and size then move on by what
            // was really written.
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
        // MOVEFILE_COPY_ALLOWED is left out, so a move to another volume fails instead of becoming
        // a copy, which would not be one step.
        return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    }

    // MOVEFILE_WRITE_THROUGH returned only once the move was on the disk.
    bool syncDirectory(const std::string&) override { return true; }

    bool status(const std::string& path, Status& status) override
    {
        const DWORD attributes = GetFileAttributesA(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return false;
        status.directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        status.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
        return true;
    }

    bool makeDirectory(const std::string& path) override { return CreateDirectoryA(path.c_str(), nullptr) != 0; }

    bool listDirectory(const std::string& directory, std::vector<std::string>& names) override
    {
        names.clear();
        std::string pattern = directory;
        // No separator is added after a colon: "C:*" lists the current directory of drive C,
        // "C:\*" would list its root. An empty directory gives "*", the current directory.
        if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/' && pattern.back() != ':')
            pattern += '\\';
        pattern += '*';
        WIN32_FIND_DATAA entry;
        const HANDLE search = FindFirstFileA(pattern.c_str(), &entry);
        if (search == INVALID_HANDLE_VALUE)
            return false;
        // FindFirstFileA has already filled in the first entry, so the body runs before the first
        // FindNextFileA.
        do {
            const std::string name = entry.cFileName;
            if (name != "." && name != "..")
                names.push_back(name);
        } while (FindNextFileA(search, &entry));
        // FindNextFileA answers false at the end as well as on failure, and only the error code
        // tells them apart; it must be read before FindClose can change it.
        const DWORD error = GetLastError();
        FindClose(search);
        if (error != ERROR_NO_MORE_FILES) {
            names.clear();
            SetLastError(error);
            return false;
        }
        return true;
    }

    bool copyFile(const std::string& from, const std::string& to, Creation creation) override
    {
        // The last argument of CopyFileA means "fail if the target exists", hence TRUE for
        // exclusive.
        return CopyFileA(from.c_str(), to.c_str(), creation == Creation::exclusive ? TRUE : FALSE) != 0;
    }

    bool keepPermissions(File, const std::string&) override { return true; }
};

#else

int descriptorOf(FileSystem::File file)
{
    return static_cast<int>(file);
}

// Stateless like its Windows counterpart. Calls that a signal interrupts are repeated in the read
// and write loops, so callers do not see EINTR from those.
class RealFileSystem : public FileSystem {
public:
    bool readAll(const std::string& path, std::string& bytes) override
    {
        bytes.clear();
        const int fd = ::open(nativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        // The size only saves reallocations. The loop below reads to the real end, so a file that
        // grows meanwhile or reports size 0 is still read whole.
        struct stat status;
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0)
            bytes.reserve(static_cast<std::size_t>(status.st_size));
        char buffer[1 << 16];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                // close may overwrite errno, so the reason of the failed read is kept across it.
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

    File openForReading(const std::string& path) override
    {
        const int fd = ::open(nativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
        return fd < 0 ? noFile : File{fd};
    }

    long long readSome(File file, char* data, std::size_t size) override
    {
        std::size_t got = 0;
        while (got < size) {
            // read may deliver less than asked for, from a pipe for instance, so only 0 counts as
            // the end.
            const ssize_t n = ::read(descriptorOf(file), data + got, size - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return -1;
            if (n == 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        return static_cast<long long>(got);
    }

    File openForWriting(const std::string& path, Creation creation) override
    {
        // O_EXCL makes the check for an existing name and the creation a single step, so two
        // processes cannot both succeed.
        const int how = creation == Creation::exclusive ? O_CREAT | O_EXCL : O_CREAT | O_TRUNC;
        const int fd = ::open(nativePath(path).c_str(), O_WRONLY | O_CLOEXEC | how, 0666);
        return fd < 0 ? noFile : File{fd};
    }

    bool write(File file, const char* data, std::size_t size) override
    {
        while (size > 0) {
            // write may take only part of the data; the rest goes out in the next round.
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

    // Covers the content of the file, not its name in the directory, which is why replace also
    // calls syncDirectory.
    bool sync(File file) override { return ::fsync(descriptorOf(file)) == 0; }
    // Not repeated on EINTR: the descriptor is gone either way.
    bool close(File file) override { return ::close(descriptorOf(file)) == 0; }
    bool remove(const std::string& path) override { return std::remove(nativePath(path).c_str()) == 0; }

    bool renameOver(const std::string& from, const std::string& to) override
    {
        // rename works only within one file system (EXDEV otherwise), so a temporary file must lie
        // on the same one as its target.
        return std::rename(nativePath(from).c_str(), nativePath(to).c_str()) == 0;
    }

    bool syncDirectory(const std::string& directory) override
    {
        // A rename changes the directory rather than the file, so the directory is what gets
        // synced; a read-only descriptor is enough for fsync.
        const int fd = ::open(nativePath(directory).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool synced = ::fsync(fd) == 0;
        ::close(fd);
        return synced;
    }

    bool status(const std::string& path, Status& status) override
    {
        struct stat found {};
        if (::stat(nativePath(path).c_str(), &found) != 0)
            return false;
        status.directory = S_ISDIR(found.st_mode);
        // The owner bit is tested first because root passes the access check even on a file of
        // mode 0444. With 0644 and another owner the bit is set, but faccessat fails with EACCES
        // for an ordinary user, so the file counts as read-only too. Other errors of faccessat do
        // not count.
        status.readOnly = (found.st_mode & S_IWUSR) == 0 ||
                          (::faccessat(AT_FDCWD, nativePath(path).c_str(), W_OK, AT_EACCESS) != 0 &&
                           (errno == EACCES || errno == EROFS || errno == EPERM));
        return true;
    }

    bool makeDirectory(const std::string& path) override { return ::mkdir(nativePath(path).c_str(), 0777) == 0; }

    bool listDirectory(const std::string& directory, std::vector<std::string>& names) override
    {
        names.clear();
        DIR* const listing = ::opendir(nativePath(directory).c_str());
        if (listing == nullptr)
            return false;
        for (;;) {
            // readdir answers null both at the end and on failure and sets errno only on failure,
            // so errno must be 0 before each call.
            errno = 0;
            const dirent* const entry = ::readdir(listing);
            if (entry == nullptr)
                break;
            const std::string native = entry->d_name;
            std::string name;
            // A name that converts is turned back into the same bytes by nativePath, so every name
            // listed here can be opened again.
            if (native != "." && native != ".." && utf8ToCp1252(native, name))
                names.push_back(name);
        }
        // Taken before closedir, which may set errno itself.
        const int error = errno;
        ::closedir(listing);
        if (error != 0) {
            names.clear();
            errno = error;
            return false;
        }
        return true;
    }

    bool copyFile(const std::string& from, const std::string& to, Creation creation) override
    {
        // Descriptor closes the file on each early return below without disturbing errno.
        const Descriptor in(::open(nativePath(from).c_str(), O_RDONLY | O_CLOEXEC));
        if (in.fd < 0)
            return false;
        struct stat source {};
        if (::fstat(in.fd, &source) != 0)
            return false;
        // Opening a directory for reading succeeds on POSIX, so it is refused here before the
        // target is created.
        if (S_ISDIR(source.st_mode)) {
            errno = EISDIR;
            return false;
        }
        // Opening the source itself as target would truncate it before it is read.
        struct stat target {};
        // Device and inode identify the file itself, so a hard link or a symbolic link to the
        // source is recognised too. When stat fails, usually because there is no target yet, the
        // copy goes on.
        if (::stat(nativePath(to).c_str(), &target) == 0 && target.st_dev == source.st_dev &&
            target.st_ino == source.st_ino) {
            errno = EINVAL;
            return false;
        }
        const int how = creation == Creation::exclusive ? O_CREAT | O_EXCL : O_CREAT | O_TRUNC;
        // The mode counts only for a newly created file and is cut by the umask: 0666 under umask
        // 022 becomes 0644. An existing target keeps its own bits.
        Descriptor out(::open(nativePath(to).c_str(), O_WRONLY | O_CLOEXEC | how, source.st_mode & 0777));
        if (out.fd < 0)
            return false;
        char buffer[16384];
        for (;;) {
            const ssize_t got = ::read(in.fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return false;
            if (got == 0)
                break;
            if (!write(File{out.fd}, buffer, static_cast<std::size_t>(got)))
                return false;
        }
        // The descriptor is taken out of its guard first, or the destructor would close it a
        // second time. The result of close matters, since some file systems report a failed write
        // only there.
        const int fd = out.fd;
        out.fd = -1;
        return ::close(fd) == 0;
    }

    bool keepPermissions(File file, const std::string& original) override
    {
        struct stat found {};
        // Without an original there are no permissions to keep, which counts as success.
        if (::stat(nativePath(original).c_str(), &found) != 0)
            return errno == ENOENT;
        // The group first: a change of the group may clear the set-group-ID bit.
        if (::fchown(descriptorOf(file), static_cast<uid_t>(-1), found.st_gid) != 0 && errno != EPERM)
            return false;
        // fchmod ignores the umask, unlike the mode given to open, so the bits arrive exactly;
        // 07777 includes set-user-ID, set-group-ID and sticky.
        return ::fchmod(descriptorOf(file), found.st_mode & 07777) == 0;
    }

private:
    // Closes its descriptor when it goes out of scope, keeping errno: the
    // error of the call that failed before is the one reported.
    struct Descriptor {
        explicit Descriptor(int fd) : fd(fd) {}
        // A copy would close the same descriptor twice.
        Descriptor(const Descriptor&) = delete;
        Descriptor& operator=(const Descriptor&) = delete;
        ~Descriptor()
        {
            // A value of -1 stands for a failed open or for a descriptor that copyFile has taken
            // back.
            if (fd >= 0) {
                const int error = errno;
                ::close(fd);
                errno = error;
            }
        }
        int fd;
    };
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
    // "out/a.txt" gives "out". With the separator at 0, as in "/a", the root "/" is kept, because
    // cutting before it would leave an empty path.
    return separator == 0 ? path.substr(0, 1) : path.substr(0, separator);
}

// path without the separators it ends with (a root keeps its own).
std::string withoutTrailingSeparators(std::string path)
{
#ifdef _WIN32
    const auto separator = [](char c) { return c == '\\' || c == '/'; };
#else
    const auto separator = [](char c) { return c == '/'; };
#endif
    while (path.size() > 1 && separator(path.back()))
        path.pop_back();
    return path;
}

// Null stands for the real file system. Not owned, and changed without a lock, so a UseFileSystem
// scope should begin and end while no other thread is using files.
FileSystem* current = nullptr;

}  // namespace

bool FileSystem::replace(const std::string& from, const std::string& to)
{
    if (!renameOver(from, to))
        return false;
    // The result is dropped because `to` already names the new file; answering false would tell
    // the caller that the old one is still in place.
    syncDirectory(directoryOf(to));
    return true;
}

// Works from the top down by recursion: for "a/b/c" with only "a" present, the call for "a/b"
// finds "a" and makes "a/b", then this call makes "a/b/c". Directories made before a failure stay.
bool FileSystem::createDirectories(const std::string& path)
{
    if (path.empty())
        return true;
    Status found;
    if (status(path, found)) {
        if (found.directory)
            return true;
#ifdef _WIN32
        // The status call succeeded and so left no reason behind; one is set here for
        // lastSystemError().
        SetLastError(ERROR_DIRECTORY);
#else
        errno = ENOTDIR;
#endif
        return false;
    }
    // For "a/b/" directoryOf would otherwise answer "a/b", the directory itself instead of its
    // parent.
    const std::string bare = withoutTrailingSeparators(path);
    const std::string parent = directoryOf(bare);
    // The recursion ends at a root, which is its own parent, and at ".", which is taken to be
    // there.
    if (parent != bare && parent != "." && !createDirectories(parent))
        return false;
    if (makeDirectory(path))
        return true;
    // Made meanwhile by someone else: there all the same.
    const SystemError error = lastSystemError();
    // This status call may replace the last error, so the error of makeDirectory is held in a copy
    // and put back below when it is the one to report.
    if (error.alreadyExists() && status(path, found) && found.directory)
        return true;
#ifdef _WIN32
    SetLastError(static_cast<DWORD>(error.code));
#else
    errno = static_cast<int>(error.code);
#endif
    return false;
}

FileSystem& realFileSystem()
{
    // Made on the first call, so it is ready even when used during the start of other static
    // objects.
    static RealFileSystem real;
    return real;
}

FileSystem& fileSystem()
{
    return current != nullptr ? *current : realFileSystem();
}

UseFileSystem::UseFileSystem(FileSystem& files) : previous(current)
{
    // Each scope remembers the one before it, so scopes nest but must end in reverse order; files
    // has to outlive its scope.
    current = &files;
}

UseFileSystem::~UseFileSystem()
{
    current = previous;
}

bool SystemError::alreadyExists() const
{
#ifdef _WIN32
    // Windows has two codes for this: CreateFileA with CREATE_NEW reports the first,
    // CreateDirectoryA the second.
    return code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
#else
    return code == EEXIST;
#endif
}

bool SystemError::notFound() const
{
#ifdef _WIN32
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
#else
    // ENOTDIR arises when a part of the path before the last is a file, so nothing can exist below
    // it.
    return code == ENOENT || code == ENOTDIR;
#endif
}

SystemError lastSystemError()
{
    SystemError error;
#ifdef _WIN32
    // Read before anything else, since FormatMessageA may set the last error itself.
    const DWORD code = GetLastError();
    error.code = code;
    char buffer[1024];
    // FORMAT_MESSAGE_IGNORE_INSERTS leaves placeholders such as %1 in the text; no arguments are
    // passed to fill them. On failure the length is 0 and the text stays empty.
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
