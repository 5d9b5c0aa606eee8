// The output file of one component.
//
// OutputFile writes 8-bit text exactly as given, one line (up to and with its
// CR LF) at a time, through the file system of basics/fileSystem.h. The first
// failing write, sync or close is remembered with the system's error text, so
// that the caller can refuse to put a damaged file in place:
//     OutputFile out;
//     std::string tmp;
//     if (!out.open(dir + "/qvgen.tmp", &tmp)) ...   // ftools::syserrtext() says why
//     out.keepPermissionsOf(target);
//     out.writeText("TRANSFER Demo;\r\n...END.\r\n");
//     if (!out.close()) log(out.errorText());
//     else if (!fileSystem().replace(tmp, target)) log(ftools::syserrtext());
// The file is one of the run's temporary files (basics/runTemporaries.h):
// whoever renames or removes it says so there.
// Paths are core (Windows-1252) texts.
#pragma once

#include "basics/fileSystem.h"

#include <string>

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();   // closes without looking at the result

    // Creates a new file named stem followed by "-PID-N" (createRunTemporary);
    // *path receives its name. False when it cannot be created.
    bool open(const std::string& stem, std::string* path);
    // Gives the file the permission bits and group of the file at original
    // (when it is there), as the first step that can fail.
    void keepPermissionsOf(const std::string& original);
    // Writes text, one write per line ended by CR LF (and the rest after the
    // last CR LF, if any). Nothing more is written after a failure.
    void writeText(const std::string& text);
    // Syncs and closes the file; false when this or an earlier write failed.
    bool close();
    // The system error text of the first failure ("" while there was none).
    const std::string& errorText() const { return error; }

private:
    FileSystem* files = nullptr;   // the file system that opened file
    FileSystem::File file = FileSystem::noFile;
    std::string error;

    void fail();
};
