#include "basics/ftools.h"

#include "basics/encoding.h"
#include "basics/fileSystem.h"

#include "basics/qvex.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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

#ifdef _WIN32

bool statusAvailable(const std::string& path, bool* readOnly) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    if (readOnly) *readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    return true;
}

bool makeDirectory(const std::string& path) { return CreateDirectoryA(path.c_str(), nullptr) != 0; }

// "" on success, otherwise the system error text taken right after the failure.
std::string copyFile(const std::string& from, const std::string& to) {
    if (!CopyFileA(from.c_str(), to.c_str(), FALSE)) return syserrtext();
    return {};
}

#else

bool statusAvailable(const std::string& path, bool* readOnly) {
    struct stat status {};
    if (::stat(nativePath(path).c_str(), &status) != 0) return false;
    if (readOnly) *readOnly = (status.st_mode & S_IWUSR) == 0;
    return true;
}

bool makeDirectory(const std::string& path) { return ::mkdir(nativePath(path).c_str(), 0777) == 0; }

// Closes its descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now, so that the caller sees whether the last writes reached the file.
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// "" on success, otherwise the system error text taken right after the failing
// call (the descriptors are closed only after it has been taken).
std::string copyFile(const std::string& from, const std::string& to) {
    Descriptor in(::open(nativePath(from).c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) return syserrtext();
    struct stat source {};
    if (::fstat(in.get(), &source) != 0) return syserrtext();
    if (S_ISDIR(source.st_mode)) {
        errno = EISDIR;
        return syserrtext();
    }
    // Opening the source itself as target would truncate it before it is read.
    struct stat target {};
    if (::stat(nativePath(to).c_str(), &target) == 0 && target.st_dev == source.st_dev &&
        target.st_ino == source.st_ino) {
        errno = EINVAL;
        return syserrtext();
    }
    Descriptor out(::open(nativePath(to).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                          source.st_mode & 0777));
    if (out.get() < 0) return syserrtext();

    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(in.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return syserrtext();
        if (got == 0) break;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out.get(), buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) return syserrtext();
            done += put;
        }
    }
    if (!out.close()) return syserrtext();
    return {};
}

#endif

}  // namespace

bool exists(const std::string& path) { return statusAvailable(path, nullptr); }

bool isDirectory(const std::string& path) {
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
#else
    struct stat status {};
    return ::stat(nativePath(path).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
#endif
}

bool readonly(const std::string& path) {
    bool readOnly = false;
    if (!statusAvailable(path, &readOnly)) {
        const std::string message =
            "kann nicht bestimmen ob die Datei <" + path + "> schreibgesch\xFCtzt ist.";
        throw EXftools("EXftools", 4, message.c_str(), "FTfstatus", "readonly", __LINE__, __FILE__);
    }
    return readOnly;
}

void mkdir(const std::string& path) {
    if (!makeDirectory(path)) {
        const std::string message = "kann Verzeichnis <" + path + "> nicht erzeugen: " + syserrtext();
        throw EXftools("EXftools", 3, message.c_str(), "FTctrl", "mkdir", __LINE__, __FILE__);
    }
}

void copy(const std::string& from, const std::string& to) {
    const std::string error = copyFile(from, to);
    if (!error.empty()) {
        const std::string message =
            "Kann Datei <" + from + "> nicht nach <" + to + "> kopieren. " + error;
        throw EXftools("EXftools", 1, message.c_str(), "FTctrl", "copy", __LINE__, __FILE__);
    }
}

std::string splitext(const std::string& path, std::string* ext) {
    const auto separator = lastSeparator(path);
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
    if (!reason.empty()) text += ' ' + reason;
    return text;
}

}  // namespace ftools
