// Helpers shared by the tests: a temporary directory that goes with its
// contents, and reading a whole file as bytes.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <regex>
#include <string>
#include <system_error>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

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

// ---- the generation's temporary files ---------------------------------------------------------

// text with each name of a generation's temporary file of a run of its own
// ("qvgen.tmp-PID-N") shortened to its stem "qvgen.tmp": for comparing log
// lines and directory listings that name one.
inline std::string runTemporaryStems(const std::string& text)
{
    static const std::regex unique("qvgen\\.tmp-[0-9]+-[0-9]+");
    return std::regex_replace(text, unique, "qvgen.tmp");
}

inline std::vector<std::string> runTemporaryStems(std::vector<std::string> lines)
{
    for (std::string& line : lines)
        line = runTemporaryStems(line);
    return lines;
}

// ---- running the command-line tool ----------------------------------------------------------

struct CliRun {
    int exitCode = -1;   // 128 + the signal when a signal ended the tool
    std::string out;
    std::string err;
};

inline std::string shellQuoted(const std::string& arg)
{
    std::string q = "'";
    for (char c : arg)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs `tool` with args, in the directory cwd when one is given; its
// standard error passes through the file errFile.
inline CliRun runTool(const std::string& tool, const std::vector<std::string>& args, const std::string& cwd,
                      const std::string& errFile)
{
    CliRun r;
    std::string command = cwd.empty() ? std::string() : "cd " + shellQuoted(cwd) + " && ";
    command += shellQuoted(tool);
    for (const std::string& a : args)
        command += " " + shellQuoted(a);
    command += " 2>" + shellQuoted(errFile);
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return r;
    }
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0)
        r.out.append(buf, n);
    const int status = ::pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    r.err = slurp(errFile);
    return r;
}

#ifdef VANTREL_CLI
// Runs the command-line tool in the directory dir; its standard error passes
// through a file there, which is removed again.
inline CliRun runCliIn(const TempDir& dir, const std::vector<std::string>& args)
{
    const std::string errFile = dir.path("stderr");
    CliRun r = runTool(VANTREL_CLI, args, dir.root(), errFile);
    std::filesystem::remove(errFile);
    return r;
}
#endif

// The last line of `vantrel generate`: what became of the model's components.
inline std::string generateSummary(int written, int unchanged, int refused)
{
    return "generate: " + std::to_string(written) + (written == 1 ? " file" : " files") + " written, " +
           std::to_string(unchanged) + " unchanged, " + std::to_string(refused) + " refused\n";
}

// ---- the demo model ---------------------------------------------------------------------------

// tests/data/demo.ili as the generation writes it after an import (the
// domain's text as the import renders it).
inline const std::string demoGenerated =
    "TRANSFER Demo;\r\n"
    "\tDOMAIN\r\n"
    "\t\tFarbe = (rot,gruen);\r\n"
    "\tMODEL Plan\r\n"
    "\t\tTOPIC Netz =\r\n"
    "\t\t\tTABLE Punkt =\r\n"
    "\t\t\t\tNr : TEXT*5;\r\n"
    "\t\t\t\tLage : OPTIONAL COORD2 0.000 0.000 999.999 999.999 //gemessen//;\r\n"
    "\t\t\tIDENT\r\n"
    "\t\t\t\tNr;\r\n"
    "\t\t\tEND Punkt;\r\n"
    "\t\t\tOPTIONAL TABLE Strecke =\r\n"
    "\t\t\t\tVon : -> Punkt;\r\n"
    "\t\t\t\tArt : Farbe;\r\n"
    "\t\t\tNO IDENT\r\n"
    "\t\t\tEND Strecke;\r\n"
    "\t\tEND Netz.\r\n"
    "\tEND Plan.\r\n"
    "FORMAT FREE;\r\n"
    "CODE\r\n"
    "\tBLANK=DEFAULT, UNDEFINED=DEFAULT, CONTINUE=DEFAULT;\r\n"
    "\tTID=ANY;\r\n"
    "END.\r\n";
