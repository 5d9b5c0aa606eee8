// The file system as the core sees it: a file read whole, or opened for
// reading and read in chunks; a file opened for writing, written, synced and
// closed, then put in the place of its target in
// one step; the status of a path, directories made and listed, a file copied;
// and the operating system's text for the last error.
//
// Every call goes to the current file system, which is the real one unless
// a test has installed its own for a scope (UseFileSystem). Paths are core
// texts (Windows-1252). A call that fails answers false (or noFile) and
// leaves its reason where lastSystemError() finds it: errno, GetLastError()
// on Windows.
//     FileSystem& files = fileSystem();
//     const FileSystem::File f = files.openForWriting(tmp, FileSystem::Creation::truncate);
//     if (f == FileSystem::noFile) ...          // lastSystemError() says why
//     files.write(f, text.data(), text.size()) && files.sync(f) ...
//     files.close(f) && files.replace(tmp, target) ...
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class FileSystem {
public:
    // An open file: a descriptor (a HANDLE on Windows).
    using File = std::intptr_t;
    static constexpr File noFile = -1;

    enum class Creation {
        truncate,    // created, or emptied when it is there
        exclusive,   // created; fails when anything of that name is there
    };

    FileSystem() = default;
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;
    virtual ~FileSystem() = default;

    // The whole content of the file at path, as its bytes; false when it
    // cannot be opened or read (bytes is then left empty).
    virtual bool readAll(const std::string& path, std::string& bytes) = 0;

    // A file opened for reading, to be read in chunks with readSome and
    // released with close; noFile when it cannot be opened. On POSIX a
    // directory opens, and its first readSome fails (EISDIR).
    virtual File openForReading(const std::string& path) = 0;
    // Reads the next bytes of the file, at most size of them, into data and
    // gives their number: fewer only at the end of the file (or of what is
    // there so far), 0 at its end, -1 when it cannot be read (an interrupted
    // call is repeated).
    virtual long long readSome(File file, char* data, std::size_t size) = 0;

    virtual File openForWriting(const std::string& path, Creation creation) = 0;
    // Writes all bytes (an interrupted call is repeated).
    virtual bool write(File file, const char* data, std::size_t size) = 0;
    // Waits until what was written is on the disk.
    virtual bool sync(File file) = 0;
    // Releases the file, also when it fails.
    virtual bool close(File file) = 0;
    virtual bool remove(const std::string& path) = 0;

    // Puts the file `from` in the place of `to` in one step, replacing an
    // existing `to`, and makes that step durable. Fails only when the rename
    // fails; a failed sync of the directory afterwards loses nothing written.
    // The writers replace their files with this and nothing else.
    bool replace(const std::string& from, const std::string& to);

    // The two steps of replace: the rename (on Windows MoveFileEx, replacing
    // and written through), and the sync of the directory that holds `to`
    // (nothing to do on Windows).
    virtual bool renameOver(const std::string& from, const std::string& to) = 0;
    virtual bool syncDirectory(const std::string& directory) = 0;

    // What the system reports of a path that is there.
    struct Status {
        bool directory = false;
        // Write-protected: FILE_ATTRIBUTE_READONLY on Windows; on POSIX the
        // owner may not write, or the user running the tool may not.
        bool readOnly = false;
    };
    // The status of path; false when the system reports none (nothing of
    // that name, or it cannot tell: lastSystemError() says which).
    virtual bool status(const std::string& path, Status& status) = 0;

    // Makes exactly one directory; fails when anything of that name is there.
    virtual bool makeDirectory(const std::string& path) = 0;
    // Makes the directory path and every missing directory above it; true
    // also when path is a directory already ("" is the current one). Fails
    // when something other than a directory stands in the way (ENOTDIR;
    // ERROR_DIRECTORY on Windows) or a directory cannot be made.
    bool createDirectories(const std::string& path);

    // The names of the entries of directory, "." and ".." left out, in the
    // system's order; on POSIX a name without a Windows-1252 form is left
    // out too. False when the directory cannot be read (names is then empty).
    virtual bool listDirectory(const std::string& directory, std::vector<std::string>& names) = 0;

    // Copies the file from to to (on POSIX with the permission bits of from),
    // created as creation says: truncate replaces an existing to, exclusive
    // makes a new one. Fails for a directory, and when to is from itself
    // (EINVAL), which would otherwise be emptied before it is read.
    virtual bool copyFile(const std::string& from, const std::string& to, Creation creation) = 0;

    // Gives the open file the permission bits of the file at original and,
    // where the user may set it, its group (POSIX; nothing to do on Windows,
    // where a write-protected file is not replaced). True when original is
    // not there; false when its status cannot be read or the bits not set.
    virtual bool keepPermissions(File file, const std::string& original) = 0;
};

// The current file system, and the real one.
FileSystem& fileSystem();
FileSystem& realFileSystem();

// Makes files the current file system while it lives; the one before comes
// back when it ends.
class UseFileSystem {
public:
    explicit UseFileSystem(FileSystem& files);
    ~UseFileSystem();
    UseFileSystem(const UseFileSystem&) = delete;
    UseFileSystem& operator=(const UseFileSystem&) = delete;

private:
    FileSystem* previous;
};

// The operating system's last error (errno; GetLastError() on Windows), to be
// taken right after the failing call.
struct SystemError {
    long long code = 0;
    std::string text;   // as the system words it ("" when it has no text)

    // The error of a creation that found something of that name.
    bool alreadyExists() const;
    // The error of a path of which nothing is there, or a folder on its way.
    bool notFound() const;
};
SystemError lastSystemError();
