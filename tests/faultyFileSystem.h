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
// syncDirectory or remove; WHAT is kill or one of EIO, ENOSPC, EMFILE, EFBIG;
// N counts the calls of that step from 1 (default 1). A failing write first
// passes half of its bytes on, as a full disk does; a failing close releases
// the file all the same.
#pragma once

#include "basics/fileSystem.h"

#include <string>
#include <vector>

class FaultyFileSystem : public FileSystem {
public:
    enum class Step { open, write, sync, close, rename, syncDirectory, remove };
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

    // Every call so far: "open PATH", "write", "sync", "close", "rename FROM TO",
    // "syncDirectory DIR", "remove PATH".
    const std::vector<std::string>& calls() const { return record; }

    // Reads pass through unrecorded.
    bool readAll(const std::string& path, std::string& bytes) override;
    File openForWriting(const std::string& path, Creation creation) override;
    bool write(File file, const char* data, std::size_t size) override;
    bool sync(File file) override;
    bool close(File file) override;
    bool remove(const std::string& path) override;
    bool renameOver(const std::string& from, const std::string& to) override;
    bool syncDirectory(const std::string& directory) override;

private:
    Fault fault;
    bool spoiling = false;
    int counts[7] = {};
    std::vector<std::string> record;

    // Records the call; true when it is the one to spoil (then errno is set,
    // or the process is killed).
    bool spoils(Step step, const std::string& call);
};
