// A file system for the fault tests: it passes every call on to the real one
// and records it, except the one call it is told to spoil, which fails with a
// chosen errno or kills the process before it is carried out.
//
//     FaultyFileSystem files(FaultyFileSystem::parse("write:ENOSPC:3"));
//     UseFileSystem use(files);     // the real file system again when use ends
//     ...                           // the third write fails part way
//     files.calls()                 // {"open PATH", "write", "write", "write", "close", "remove PATH"}
//
// A fault reads STEP:WHAT[:N]: STEP is open, write, sync, close, rename,
// syncDirectory or remove, or one of the steps that look and read: read
// (readAll, or openForReading), stat (status), mkdir (makeDirectory), list
// (listDirectory) or copy (copyFile); WHAT is kill or one of EIO, ENOSPC,
// EMFILE, EFBIG, ENOENT, EACCES; N counts the calls of that step from 1
// (default 1). A failing write first passes half of its bytes on, as a full
// disk does, and so does a failing copy (the target then holds the first half
// of the source); a failing close releases the file all the same. A failing
// read of a file opened for reading is one of a file that opens but cannot be
// read: the open passes, every readSome of that file fails.
//
// The steps that look and read are recorded apart from the others, in
// lookups(): calls() holds the writers' calls alone, in their order. The
// chunks of a file opened for reading and its close are not recorded, nor
// counted as steps: the read is the one step "read PATH".
#pragma once

#include "basics/fileSystem.h"

#include <string>
#include <vector>

class FaultyFileSystem : public FileSystem {
public:
    enum class Step { open, write, sync, close, rename, syncDirectory, remove, read, stat, mkdir, list, copy };
    static constexpr int stepCount = static_cast<int>(Step::copy) + 1;
    struct Fault {
        Step step = Step::write;
        int nth = 1;      // the call of that step to spoil, counted from 1
        int error = 0;    // its errno; 0: SIGKILL instead of the call
    };

    // No fault: only records.
    FaultyFileSystem() = default;
    explicit FaultyFileSystem(Fault fault) : fault(fault), spoiling(true) {}

    // The fault a text of the form above describes; throws std::invalid_argument.
    static Fault parse(const std::string& text);

    // Every call of the writing steps so far: "open PATH", "write", "sync", "close", "rename FROM TO",
    // "syncDirectory DIR", "remove PATH".
    const std::vector<std::string>& calls() const { return record; }
    // Every call of the steps that look and read so far: "read PATH",
    // "stat PATH", "mkdir PATH", "list DIR", "copy FROM TO".
    const std::vector<std::string>& lookups() const { return lookupRecord; }

    bool readAll(const std::string& path, std::string& bytes) override;
    File openForReading(const std::string& path) override;
    long long readSome(File file, char* data, std::size_t size) override;
    File openForWriting(const std::string& path, Creation creation) override;
    bool write(File file, const char* data, std::size_t size) override;
    bool sync(File file) override;
    bool close(File file) override;
    bool remove(const std::string& path) override;
    bool renameOver(const std::string& from, const std::string& to) override;
    bool syncDirectory(const std::string& directory) override;
    bool status(const std::string& path, Status& status) override;
    bool makeDirectory(const std::string& path) override;
    bool listDirectory(const std::string& directory, std::vector<std::string>& names) override;
    bool copyFile(const std::string& from, const std::string& to, Creation creation) override;
    // Passed on, neither recorded nor spoiled.
    bool keepPermissions(File file, const std::string& original) override;

private:
    Fault fault;
    bool spoiling = false;
    int counts[stepCount] = {};
    std::vector<std::string> record;
    std::vector<std::string> lookupRecord;
    // The files open for reading; the one whose reads fail, noFile when none.
    std::vector<File> reading;
    File spoiledReading = noFile;
    int spoiledError = 0;

    // Records the call; true when it is the one to spoil (then errno is set,
    // or the process is killed).
    bool spoils(Step step, const std::string& call);
};
