/*
 * Writes a temporary file through the file system taken at open, so that later calls go to the one
 * that holds the handle. Handle and error text steer everything: without a handle nothing is
 * written, and once an error is set further writes and the sync are skipped and close returns
 * false. The next open clears the error.
 */
#include "generate/outputFile.h"

#include "basics/ftools.h"
#include "basics/runTemporaries.h"

OutputFile::~OutputFile()
{
    if (file != FileSystem::noFile)
        files->close(file);
}

bool OutputFile::open(const std::string& stem, std::string* path)
{
    if (file != FileSystem::noFile)
        close();
    error.clear();
    files = &fileSystem();
    file = createRunTemporary(stem, path);
    return file != FileSystem::noFile;
}

void OutputFile::keepPermissionsOf(const std::string& original)
{
    if (file != FileSystem::noFile && error.empty() && !files->keepPermissions(file, original))
        fail();
}

void OutputFile::fail()
{
    if (error.empty())
        error = ftools::syserrtext();
}

void OutputFile::writeText(const std::string& text)
{
    std::size_t start = 0;
    while (start < text.size() && file != FileSystem::noFile && error.empty()) {
        const std::size_t end = text.find("\r\n", start);
        // "a\r\nb" goes out as 3 bytes with the CR LF, then as the remaining "b".
        const std::size_t next = end == std::string::npos ? text.size() : end + 2;
        if (!files->write(file, text.data() + start, next - start))
            fail();
        start = next;
    }
}

bool OutputFile::close()
{
    if (file == FileSystem::noFile)
        return error.empty();
    // The handle is given up first, so that neither a second close nor the destructor closes it
    // again.
    const FileSystem::File closing = file;
    file = FileSystem::noFile;
    // On disk before it replaces the target, so that a crash of the machine
    // cannot leave a short file in its place.
    if (error.empty() && !files->sync(closing))
        fail();
    if (!files->close(closing))
        fail();
    return error.empty();
}
