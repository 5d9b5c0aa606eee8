#include "generate/outputFile.h"

#include "basics/ftools.h"

OutputFile::~OutputFile()
{
    if (file != FileSystem::noFile)
        files->close(file);
}

bool OutputFile::open(const std::string& path)
{
    if (file != FileSystem::noFile)
        close();
    error.clear();
    files = &fileSystem();
    file = files->openForWriting(path, FileSystem::Creation::truncate);
    return file != FileSystem::noFile;
}

void OutputFile::fail()
{
    if (error.empty())
        error = ftools::syserrtext();
}

void OutputFile::writeLine(const std::string& text)
{
    if (file == FileSystem::noFile || !error.empty())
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
    if (!files->write(file, out.data(), out.size()))
        fail();
}

bool OutputFile::close()
{
    if (file == FileSystem::noFile)
        return error.empty();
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
