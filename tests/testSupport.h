// Helpers shared by the tests: a temporary directory that goes with its
// contents, and reading a whole file as bytes.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include <unistd.h>

#include "basics/encoding.h"

// A fresh directory below the system's temporary directory, named after the
// test file that makes it; removed with everything in it.
class TempDir {
public:
    explicit TempDir(const std::string& tag)
    {
        static int counter = 0;
        dir = std::filesystem::temp_directory_path() /
              ("vantrel-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string root() const { return dir.string(); }
    std::string path(const std::string& name) const { return (dir / name).string(); }

    // Writes the bytes as they are to the file `name` (a file-system name,
    // folders created as needed); gives its path.
    std::string write(const std::string& name, const std::string& bytes) const
    {
        std::filesystem::path p = dir / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }

    // The same for a name that is a core text (Windows-1252); gives the path
    // as the core spells it.
    std::string writeCore(const std::string& name, const std::string& bytes) const
    {
        const std::string p = path(name);
        std::ofstream(nativePath(p), std::ios::binary) << bytes;
        return p;
    }

    std::string mkdir(const std::string& name) const
    {
        std::filesystem::create_directories(dir / name);
        return path(name);
    }

private:
    std::filesystem::path dir;
};

inline std::string slurp(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
