// `vantrel import FILE.ili [--model MODEL]` and `vantrel generate [--model MODEL]`:
// the system's two commands on a model file, with the Rose stand-in playing
// Rose. Every log line goes to `out` as UTF-8 as it is written; the tool's own
// diagnostics go to `err`. Paths are Windows-1252 texts. A model file that
// cannot be read or saved (ModelFileError) and a call that Rose rejected
// (AutomationError) end a command as an exception, which the caller reports
// through commandStatus (app/cli/commandError.h) with exit status 1.
#pragma once

#include <ostream>
#include <string>

struct ImportReport;

// The import; the model file is created when missing and saved only when the
// file was imported, and then the summary line (importSummary) is printed.
// A file that looks like UTF-8 and the scanner's warnings are reported on err
// (app/cli/inputFile.h). Returns the exit status (0 imported and saved, 1
// otherwise).
int runImport(const std::string& iliFile, const std::string& modelFile, std::ostream& out, std::ostream& err);

// The generation; the model file is never written. Returns 0 when no error
// line was logged and no error ended the run, 1 otherwise.
int runGenerate(const std::string& modelFile, std::ostream& out, std::ostream& err);

// Loads the model file `from` and saves it as `to` in the format of to's
// extension (created, or replaced whole); then prints "converted FROM to TO".
// Returns 0 when written, 1 otherwise (nothing is written then).
int runConvert(const std::string& from, const std::string& to, std::ostream& out, std::ostream& err);

// "imported FILE: TRANSFER T, MODEL M, topics n, tables m into MODEL" (UTF-8,
// no line feed) for an import of iliFile into modelFile.
std::string importSummary(const std::string& iliFile, const ImportReport& report, const std::string& modelFile);
