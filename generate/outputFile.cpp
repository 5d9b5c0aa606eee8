#include "generate/outputFile.h"

#include "basics/encoding.h"
#include "basics/ftools.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

#include <cerrno>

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
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), file) != text.size() ||
        std::fwrite("\r\n", 1, 2, file) != 2 || std::fflush(file) != 0)
        fail();
}

bool OutputFile::close()
{
    if (file == nullptr)
        return error.empty();
    std::FILE* closing = file;
    file = nullptr;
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
