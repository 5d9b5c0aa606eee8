// File tools: status, directory creation, copying, and splitting of paths.
//
// Paths are 8-bit texts; both "\" and "/" count as separators. readonly, mkdir
// and copy throw EXftools (codes 4, 3 and 1) when the operating system refuses;
// everything else answers with a value and never throws. Status, directory
// creation and copying ask the current file system (basics/fileSystem.h).
// Optional outputs are pointers and are left alone when null.
//     std::string ext;
//     std::string base = ftools::splitext("x\\modell.ili", &ext);  // "x\\modell", "ili"
#pragma once

#include <string>

namespace ftools {

// FTfstatus: true when the system reports a status (file or directory) for path.
bool exists(const std::string& path);
// FTfstatus: true when the system reports a directory at path.
bool isDirectory(const std::string& path);
// FTfstatus: true when the file is write-protected (on POSIX: the owner may not
// write). Throws EXftools 4 when the status cannot be obtained.
bool readonly(const std::string& path);

// FTctrl: creates exactly one directory; throws EXftools 3 on any failure,
// an existing directory of that name included.
void mkdir(const std::string& path);
// FTctrl: copies a file, replacing an existing target; throws EXftools 1 on failure.
void copy(const std::string& from, const std::string& to);
// The same into a new file: fails when anything of that name is there.
void copyNew(const std::string& from, const std::string& to);

// FTfname: the path without its extension, which is everything after the first
// "." of the last path element; *ext receives it ("" when there is none).
std::string splitext(const std::string& path, std::string* ext = nullptr);
// FTfname: the directory part without the trailing separator ("" when the
// separator is the first character or there is none); *name receives the rest.
std::string splitdir(const std::string& path, std::string* name = nullptr);

// "<number>" or "<number> <text>" for the operating system's last error.
std::string syserrtext();

}  // namespace ftools
