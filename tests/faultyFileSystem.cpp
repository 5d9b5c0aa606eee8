/*
 * Passes file operations on to the real file system while recording and counting them by step, and
 * makes one chosen call fail or kill the process. A text is parsed into a fault, and the
 * operations that count as steps ask spoils() first, before any real work is done. When it answers
 * true, errno already holds the chosen error, and the operation either gives up at once or leaves
 * half-done work behind. Files opened for reading are remembered by handle, because their fault
 * shows in later reads and their close is not a step.
 */
#include "tests/faultyFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <stdexcept>

namespace {

// Must stay in the order of the enum Step: parse() casts the index of the matching name to a Step.
// The assertion below checks the number of names, not their order.
const char* const stepNames[] = {"open",   "write", "sync", "close", "rename", "syncDirectory",
                                 "remove", "read",  "stat", "mkdir", "list",   "copy"};
static_assert(sizeof stepNames / sizeof stepNames[0] == FaultyFileSystem::stepCount, "a name for every step");

// An error of 0 stands for the kill, which spoils() tells from a real errno by that value.
const struct {
    const char* name;
    int error;
} errorNames[] = {{"EIO", EIO}, {"ENOSPC", ENOSPC}, {"EMFILE", EMFILE}, {"EFBIG", EFBIG},
                 {"ENOENT", ENOENT}, {"EACCES", EACCES}, {"kill", 0}};

}  // namespace

// For "write:ENOSPC:3" the colons are at 5 and 12, so the step is the first 5 characters, the
// error the 6 from position 6, and the count is read from position 13.
FaultyFileSystem::Fault FaultyFileSystem::parse(const std::string& text)
{
    const auto first = text.find(':');
    const auto second = first == std::string::npos ? first : text.find(':', first + 1);
    if (first == std::string::npos)
        throw std::invalid_argument("a fault reads STEP:WHAT[:N], not \"" + text + "\"");
    const std::string step = text.substr(0, first);
    const std::string what = text.substr(first + 1, second == std::string::npos ? second : second - first - 1);
    Fault fault;
    bool stepKnown = false;
    for (int i = 0; i < FaultyFileSystem::stepCount; ++i) {
        if (step == stepNames[i]) {
            fault.step = static_cast<Step>(i);
            stepKnown = true;
        }
    }
    bool whatKnown = false;
    for (const auto& e : errorNames) {
        if (what == e.name) {
            fault.error = e.error;
            whatKnown = true;
        }
    }
    if (second != std::string::npos)
        fault.nth = std::stoi(text.substr(second + 1));
    // Counting starts at 1, so a count of 0 or less would never match a call.
    if (!stepKnown || !whatKnown || fault.nth < 1)
        throw std::invalid_argument("unknown fault \"" + text + "\"");
    return fault;
}

// The call is recorded before the fault is considered, so a spoiled call shows up in the records
// too. The choice of record relies on the looking and reading steps standing from Step::read
// onwards in the enum.
bool FaultyFileSystem::spoils(Step step, const std::string& call)
{
    (step >= Step::read ? lookupRecord : record).push_back(call);
    // Compared for equality below, so calls of the same step after the spoiled one go through
    // again.
    const int n = ++counts[static_cast<int>(step)];
    if (!spoiling || step != fault.step || n != fault.nth)
        return false;
    if (fault.error == 0)
        std::raise(SIGKILL);
    errno = fault.error;
    return true;
}

bool FaultyFileSystem::readAll(const std::string& path, std::string& bytes)
{
    if (spoils(Step::read, "read " + path)) {
        bytes.clear();
        return false;
    }
    return realFileSystem().readAll(path, bytes);
}

FileSystem::File FaultyFileSystem::openForReading(const std::string& path)
{
    // The real open may change errno, so the chosen error is kept aside until the reads need it.
    const bool spoiled = spoils(Step::read, "read " + path);
    const int error = errno;
    const File file = realFileSystem().openForReading(path);
    if (file == noFile)
        return noFile;
    reading.push_back(file);
    if (spoiled) {
        spoiledReading = file;
        spoiledError = error;
    }
    return file;
}

long long FaultyFileSystem::readSome(File file, char* data, std::size_t size)
{
    // errno is set anew for each chunk, since other calls may have changed it in between.
    if (file == spoiledReading) {
        errno = spoiledError;
        return -1;
    }
    return realFileSystem().readSome(file, data, size);
}

FileSystem::File FaultyFileSystem::openForWriting(const std::string& path, Creation creation)
{
    if (spoils(Step::open, "open " + path))
        return noFile;
    return realFileSystem().openForWriting(path, creation);
}

bool FaultyFileSystem::write(File file, const char* data, std::size_t size)
{
    // Half is rounded down: of 5 bytes 2 are written. The real write may change errno, hence the
    // restore.
    if (spoils(Step::write, "write")) {
        const int error = errno;
        realFileSystem().write(file, data, size / 2);
        errno = error;
        return false;
    }
    return realFileSystem().write(file, data, size);
}

bool FaultyFileSystem::sync(File file)
{
    if (spoils(Step::sync, "sync"))
        return false;
    return realFileSystem().sync(file);
}

bool FaultyFileSystem::close(File file)
{
    // Looked up before spoils(), so that "close:EIO:1" hits the first close of a file not opened
    // for reading.
    if (const auto open = std::find(reading.begin(), reading.end(), file); open != reading.end()) {
        reading.erase(open);
        // Forgotten on close, so that a later file given the same handle value does not inherit
        // the failure.
        if (file == spoiledReading)
            spoiledReading = noFile;
        return realFileSystem().close(file);
    }
    if (spoils(Step::close, "close")) {
        const int error = errno;
        realFileSystem().close(file);
        errno = error;
        return false;
    }
    return realFileSystem().close(file);
}

bool FaultyFileSystem::remove(const std::string& path)
{
    if (spoils(Step::remove, "remove " + path))
        return false;
    return realFileSystem().remove(path);
}

bool FaultyFileSystem::renameOver(const std::string& from, const std::string& to)
{
    if (spoils(Step::rename, "rename " + from + " " + to))
        return false;
    return realFileSystem().renameOver(from, to);
}

bool FaultyFileSystem::syncDirectory(const std::string& directory)
{
    if (spoils(Step::syncDirectory, "syncDirectory " + directory))
        return false;
    return realFileSystem().syncDirectory(directory);
}

bool FaultyFileSystem::status(const std::string& path, Status& status)
{
    if (spoils(Step::stat, "stat " + path))
        return false;
    return realFileSystem().status(path, status);
}

bool FaultyFileSystem::makeDirectory(const std::string& path)
{
    if (spoils(Step::mkdir, "mkdir " + path))
        return false;
    return realFileSystem().makeDirectory(path);
}

bool FaultyFileSystem::listDirectory(const std::string& directory, std::vector<std::string>& names)
{
    if (spoils(Step::list, "list " + directory)) {
        names.clear();
        return false;
    }
    return realFileSystem().listDirectory(directory, names);
}

bool FaultyFileSystem::copyFile(const std::string& from, const std::string& to, Creation creation)
{
    // Leaves a truncated target, as an interrupted copy would. If the source cannot be read, the
    // target is not touched, and the caller still sees the chosen error.
    if (spoils(Step::copy, "copy " + from + " " + to)) {
        const int error = errno;
        std::string bytes;
        FileSystem& real = realFileSystem();
        if (real.readAll(from, bytes)) {
            const File file = real.openForWriting(to, creation);
            if (file != noFile) {
                real.write(file, bytes.data(), bytes.size() / 2);
                real.close(file);
            }
        }
        errno = error;
        return false;
    }
    return realFileSystem().copyFile(from, to, creation);
}

bool FaultyFileSystem::keepPermissions(File file, const std::string& original)
{
    return realFileSystem().keepPermissions(file, original);
}
