/*
 * Answers questions about files and makes directories and copies through the current file system,
 * and cuts paths apart as plain text. A status that cannot be read counts as false in exists and
 * isDirectory, while readonly, mkdir and both copies turn a refusal into an EXftools. Those of
 * mkdir and the copies end with the text of syserrtext. The splitting functions share
 * lastSeparator and never touch the disk.
 */
#include "basics/ftools.h"

#include "basics/fileSystem.h"

#include "basics/qvex.h"

namespace ftools {

namespace {

// Position of the last "\" or "/", or npos when there is neither.
std::string::size_type lastSeparator(const std::string& path) {
    const auto back = path.rfind('\\');
    const auto slash = path.rfind('/');
    if (back == std::string::npos) return slash;
    if (slash == std::string::npos) return back;
    return back > slash ? back : slash;
}

}  // namespace

bool exists(const std::string& path) {
    FileSystem::Status status;
    return fileSystem().status(path, status);
}

bool isDirectory(const std::string& path) {
    FileSystem::Status status;
    // The flag is read only after status has succeeded.
    return fileSystem().status(path, status) && status.directory;
}

bool readonly(const std::string& path) {
    FileSystem::Status status;
    if (!fileSystem().status(path, status)) {
        const std::string message =
            "kann nicht bestimmen ob die Datei <" + path + "> schreibgesch\xFCtzt ist.";
        throw EXftools("EXftools", 4, message.c_str(), "FTfstatus", "readonly", __LINE__, __FILE__);
    }
    return status.readOnly;
}

void mkdir(const std::string& path) {
    if (!fileSystem().makeDirectory(path)) {
        // syserrtext reads the system's last error, so no other system call may come between the
        // failure and this line.
        const std::string message = "kann Verzeichnis <" + path + "> nicht erzeugen: " + syserrtext();
        throw EXftools("EXftools", 3, message.c_str(), "FTctrl", "mkdir", __LINE__, __FILE__);
    }
}

namespace {

void copyAs(const std::string& from, const std::string& to, FileSystem::Creation creation) {
    if (!fileSystem().copyFile(from, to, creation)) {
        const std::string message =
            "Kann Datei <" + from + "> nicht nach <" + to + "> kopieren. " + syserrtext();
        throw EXftools("EXftools", 1, message.c_str(), "FTctrl", "copy", __LINE__, __FILE__);
    }
}

}  // namespace

void copy(const std::string& from, const std::string& to) {
    copyAs(from, to, FileSystem::Creation::truncate);
}

void copyNew(const std::string& from, const std::string& to) {
    copyAs(from, to, FileSystem::Creation::exclusive);
}

std::string splitext(const std::string& path, std::string* ext) {
    const auto separator = lastSeparator(path);
    // Starting at the last separator keeps dots in directory names out: "a.b/c.tar.gz" is cut at
    // index 5 into "a.b/c" and "tar.gz".
    const auto dot = path.find('.', separator == std::string::npos ? 0 : separator);
    if (dot == std::string::npos) {
        if (ext) ext->clear();
        return path;
    }
    if (ext) *ext = path.substr(dot + 1);
    return path.substr(0, dot);
}

std::string splitdir(const std::string& path, std::string* name) {
    const auto separator = lastSeparator(path);
    const auto nameStart = separator == std::string::npos ? 0 : separator + 1;
    if (name) *name = path.substr(nameStart);
    // Catches no separator (0) and a leading one (1); without it, 0 - 1 would wrap round and
    // return the whole path. "a/b" has nameStart 2 and gives "a".
    if (nameStart < 2) return {};
    return path.substr(0, nameStart - 1);
}

std::string syserrtext() {
    const SystemError error = lastSystemError();
    std::string reason = error.text;
    // The system's texts may end with a line break (FormatMessage's do); a
    // log line may not hold one.
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
        reason.pop_back();
    std::string text = std::to_string(error.code);
    // Code 2 with an empty reason gives "2", without a trailing blank.
    if (!reason.empty()) text += ' ' + reason;
    return text;
}

}  // namespace ftools
