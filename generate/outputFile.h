// The output file of one component, and how it is put in place.
//
// OutputFile writes 8-bit lines exactly as given, each ended by CR LF and
// flushed at once, in binary mode. The first failing write, flush or close is
// remembered with the system's error text, so that the caller can refuse to
// put a damaged file in place:
//     OutputFile out;
//     if (!out.open(tmp)) ...                 // ftools::syserrtext() says why
//     out.writeLine("TRANSFER Demo;");
//     if (!out.close()) log(out.errorText());
//     else if (!replaceFile(tmp, target, &why)) log(why);
// Paths are core (Windows-1252) texts.
#pragma once

#include <cstdio>
#include <string>

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();   // closes without looking at the result

    // Creates or truncates the file; false when it cannot be opened.
    bool open(const std::string& path);
    bool isOpen() const { return file != nullptr; }
    // Writes text, CR LF, and flushes. Nothing more is written after a failure.
    void writeLine(const std::string& text);
    // Closes the file; false when this or an earlier write failed.
    bool close();
    // The system error text of the first failure ("" while there was none).
    const std::string& errorText() const { return error; }

private:
    std::FILE* file = nullptr;
    std::string error;

    void fail();
};

// Puts the file `from` in the place of `to` in one step, replacing an existing
// `to`. False on failure, *error then holds the system error text.
bool replaceFile(const std::string& from, const std::string& to, std::string* error);
// Removes a file; a file that is not there is no failure worth reporting.
void removeFile(const std::string& path);
