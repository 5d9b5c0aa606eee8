// `vantrel check FILE.ili...`: reads each file with the INTERLIS 1 reader.
// A good file gives one summary line "FILE: TRANSFER ..."; a bad one exactly
// the line that the import would log for it, then the closing line
// "FILE: not read" (also for a path that cannot be held as Windows-1252
// text). Lines go to `out` as UTF-8; the tool's warnings and diagnostics
// (app/cli/inputFile.h, a refused path) to `err`. The options below add the
// strict checks and the JSON form. Several files are read at once, on a
// small pool of threads (one per core); each file's lines are kept until
// every file before it is printed, so the output is that of reading the
// files one after the other, in argument order.
#pragma once

#include <ostream>
#include <string>
#include <vector>

struct CheckOptions {
    // After each file that reads, the strict checks (interlis/strictCheck.h):
    // one line "FILE:LINE: Fehler: MESSAGE" per finding, before the summary.
    bool strict = false;
    // Instead of lines, one JSON document on `out` for all files: "files"
    // (file, read, transfer, model, topics, tables, domains; null but "file"
    // and "read" for a file that does not read) and "diagnostics" (file, line
    // or null, severity "error" or "warning", message), file by file; the
    // warnings are diagnostics then, and nothing goes to `err`.
    bool json = false;
    // The tree of the last file that reads is not destroyed; the caller
    // exits soon after and the process exit returns its memory, which saves
    // the walk over every object of the tree. Only for a caller that ends the
    // process after the check. The thread that read it is joined before
    // runCheck returns; nothing refers to the tree afterwards.
    bool leaveLastTree = false;
};

// Returns the exit status: 0 when every file read (and, with strict, gave no
// finding), 1 otherwise. The paths are the arguments as given (UTF-8).
int runCheck(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
             const CheckOptions& options = {});
