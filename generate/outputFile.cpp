#include "generate/outputFile.h"

#include "basics/encoding.h"
#include "basics/ftools.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

#include <cerrno>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

bool syncToDisk(std::FILE* file)
{
    if (std::fflush(file) != 0)
        return false;
#ifdef _WIN32
    return _commit(_fileno(file)) == 0;
#else
    return fsync(fileno(file)) == 0;
#endif
}

}  // namespace

OutputFile::~OutputFile()
{
    if (file != nullptr)
        std::fclose(file);
}

bool OutputFile::open(const std::string& path)
{
    if (file != nullptr)
        close();
    error.clear();
    errno = 0;
    file = std::fopen(nativePath(path).c_str(), "wb");
    return file != nullptr;
}

void OutputFile::fail()
{
    if (error.empty())
        error = ftools::syserrtext();
}

void OutputFile::writeLine(const std::string& text)
{
    if (file == nullptr || !error.empty())
        return;
    // Written as text: a line feed inside the line (a multi-line
    // explanation) ends its line with CR LF too.
    std::string out;
    out.reserve(text.size() + 2);
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    out += "\r\n";
    errno = 0;
    if (std::fwrite(out.data(), 1, out.size(), file) != out.size() || std::fflush(file) != 0)
        fail();
}

bool OutputFile::close()
{
    if (file == nullptr)
        return error.empty();
    std::FILE* closing = file;
    file = nullptr;
    errno = 0;
    // On disk before it replaces the target, so that a crash of the machine
    // cannot leave a short file in its place.
    if (error.empty() && !syncToDisk(closing))
        fail();
    errno = 0;
    if (std::fclose(closing) != 0)
        fail();
    return error.empty();
}

bool replaceFile(const std::string& from, const std::string& to, std::string* error)
{
#ifdef _WIN32
    const bool moved = MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
    errno = 0;
    const bool moved = std::rename(nativePath(from).c_str(), nativePath(to).c_str()) == 0;
#endif
    if (!moved && error != nullptr)
        *error = ftools::syserrtext();
    return moved;
}

void removeFile(const std::string& path)
{
    std::remove(nativePath(path).c_str());
}
