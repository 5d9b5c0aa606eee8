#include "app/cli/checkCommand.h"

#include "app/cli/inputFile.h"
#include "app/cli/paths.h"

#include "basics/encoding.h"
#include "basics/qvex.h"
#include "import/readTransfer.h"
#include "interlis/iliDatDef.h"
#include "interlis/iliParser.h"
#include "interlis/readerMessages.h"
#include "interlis/strictCheck.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>

// std::thread is there unless the standard library was built without
// threads (mingw-w64's win32 thread model); the check then reads one file
// after the other.
#if !defined(__GLIBCXX__) || defined(_GLIBCXX_HAS_GTHREADS)
#define VANTREL_CHECK_THREADS
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#endif

namespace {

struct Counts {
    std::size_t topics = 0, tables = 0, domains = 0;
};

std::size_t domainCount(const WertebereichDefMap* map)
{
    return map ? map->defs.size() : 0;
}

Counts countOf(const TransferDef& transfer)
{
    Counts c;
    c.domains = domainCount(transfer.wertebereichdefmap);
    const DatenModell* model = transfer.datenmodell;
    c.domains += domainCount(model->wertebereichdefmap);
    for (const auto& [name, topic] : model->themen) {
        ++c.topics;
        c.tables += topic->tabellen.size();
        c.domains += domainCount(topic->wertebereichdefmap);
    }
    return c;
}

std::string summary(const std::string& file, const TransferDef& transfer)
{
    Counts c = countOf(transfer);
    return file + ": TRANSFER " + transfer.name + ", MODEL " + transfer.datenmodell->name + ", topics " +
           std::to_string(c.topics) + ", tables " + std::to_string(c.tables) + ", domains " +
           std::to_string(c.domains);
}

// One diagnostic of a file; texts in UTF-8.
struct Diagnostic {
    std::optional<int32_t> line;
    const char* severity;   // "error" or "warning"
    std::string message;
};

// A sink that keeps the scanner's warnings as diagnostics.
ScannerWarningSink keptScannerWarnings(std::vector<Diagnostic>& into)
{
    return [&into](int line, const std::string& text) {
        into.push_back(Diagnostic{line, "warning", cp1252ToUtf8(text)});
    };
}

// The reader's messages of a failed read as diagnostics: each message of the
// error channel ("Zeile N: text") with its line, then the rest of the error's
// text (the reader's closing message, or a model error) without one.
void addReaderMessages(const std::string& channelMessages, const std::string& errorText,
                       std::vector<Diagnostic>& into)
{
    for (const ReaderMessage& m : readerMessages(channelMessages))
        into.push_back(Diagnostic{m.line, "error", cp1252ToUtf8(m.text)});
    const std::string_view rest = failureBeyond(errorText, channelMessages);
    if (!rest.empty())
        into.push_back(Diagnostic{std::nullopt, "error", cp1252ToUtf8(rest)});
}

// What the check of one file found.
struct FileCheck {
    std::string shown;        // the path, UTF-8
    bool read = false;
    std::string failure;      // the import's line for a file that did not read (Windows-1252)
    std::string summary;      // the closing line of a file that read (Windows-1252)
    std::string transfer, model;
    Counts counts;
    std::vector<Finding> findings;
    std::vector<Diagnostic> diagnostics;   // for --json
    std::string errText;                   // what the check wrote to err (UTF-8), without --json
};

// Reads the file at the core path, its bytes once, for the UTF-8 warning and
// the reader. Without `json` the warnings are written to c.errText, the UTF-8
// warning first and the scanner's as they arise; with it they are kept as
// diagnostics, as is all the rest. Touches
// nothing shared but the factory, so checks of several files may run at once.
FileCheck checkFile(const std::string& file, const CheckOptions& options, bool leaveTree,
                    DatenDefinitionFactory& factory)
{
    FileCheck c;
    c.shown = cp1252ToUtf8(file);
    std::ostringstream err;
    yyerrListener listener;
    std::vector<Diagnostic> scanned;   // the scanner's warnings and the findings, with --json
    std::vector<Diagnostic> reader;    // the reader's messages, with --json
    Utf8Watch utf8;
    try {
        IliReadOptions read;
        read.scannerWarnings = options.json ? keptScannerWarnings(scanned) : namedScannerWarnings(file, err);
        // The reader reads the file once; the UTF-8 warning looks at the same
        // bytes as they are read.
        read.fileBytes = &utf8;
        std::optional<StrictCheck> strict;
        if (options.strict) {
            strict.emplace(StrictCheck::ownRead);
            read.derivatives = strict->derivativesSink();
        }
        std::unique_ptr<TransferDef> transfer = readTransfer(file, &factory, listener, read);
        c.read = true;
        c.summary = summary(file, *transfer);
        c.transfer = transfer->name;
        c.model = transfer->datenmodell->name;
        c.counts = countOf(*transfer);
        if (strict)
            c.findings = strict->findings(*transfer);
        if (leaveTree)
            transfer.release();
    } catch (const EXroot& e) {
        c.failure = std::string("INTERLIS: ") + e.get_message();
        if (options.json)
            addReaderMessages(listener.messages, e.get_message(), reader);
    } catch (const std::exception& e) {
        c.failure = std::string("INTERLIS: ") + e.what();
        reader.push_back(Diagnostic{std::nullopt, "error", cp1252ToUtf8(e.what())});
    }
    // The UTF-8 warning comes first, as it is known before the file's other
    // messages only once the file is read.
    const std::string warning = utf8.warning(file);
    if (!warning.empty() && options.json) {
        const std::string prefix = c.shown + ": warning: ";
        c.diagnostics.push_back(Diagnostic{std::nullopt, "warning", warning.substr(prefix.size())});
    }
    if (options.json) {
        // The scanner's warnings among the findings, in line order; every one
        // of them has a line.
        for (const Finding& f : c.findings)
            scanned.push_back(Diagnostic{f.line, "error", cp1252ToUtf8(f.message)});
        std::stable_sort(scanned.begin(), scanned.end(),
                         [](const Diagnostic& a, const Diagnostic& b) { return *a.line < *b.line; });
        c.diagnostics.insert(c.diagnostics.end(), scanned.begin(), scanned.end());
        c.diagnostics.insert(c.diagnostics.end(), reader.begin(), reader.end());
    }
    c.errText = warning.empty() || options.json ? std::move(err).str() : warning + '\n' + std::move(err).str();
    return c;
}

// The check of each file, on all cores: a small pool of threads takes the
// files in argument order; each result is handed to `done` in argument order
// as soon as it and every one before it are there.
void checkAll(const std::vector<std::string>& files, const CheckOptions& options, DatenDefinitionFactory& factory,
              const std::function<void(std::size_t, FileCheck&)>& done)
{
    // The check of file i; an empty path is no file and gives an empty result.
    const auto checkAt = [&](std::size_t i) {
        const bool leaveTree = options.leaveLastTree && i + 1 == files.size();
        return files[i].empty() ? FileCheck{} : checkFile(files[i], options, leaveTree, factory);
    };
#ifdef VANTREL_CHECK_THREADS
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t workers = std::min(cores, files.size());
    if (workers > 1) {
        std::vector<std::optional<FileCheck>> results(files.size());
        std::vector<std::exception_ptr> failures(files.size());   // what a check let escape
        std::mutex mutex;
        std::condition_variable ready;
        std::atomic<std::size_t> next{0};
        std::vector<std::thread> pool;
        for (std::size_t w = 0; w < workers; ++w) {
            pool.emplace_back([&] {
                for (std::size_t i; (i = next++) < files.size();) {
                    FileCheck c;
                    std::exception_ptr failure;
                    try {
                        c = checkAt(i);
                    } catch (...) {
                        failure = std::current_exception();
                    }
                    const std::lock_guard<std::mutex> lock(mutex);
                    results[i] = std::move(c);
                    failures[i] = failure;
                    ready.notify_all();
                }
            });
        }
        // The pool ends before anything leaves: an error that escaped a
        // check goes on, in argument order, once every worker is done.
        std::exception_ptr escaped;
        for (std::size_t i = 0; i < files.size() && !escaped; ++i) {
            std::unique_lock<std::mutex> lock(mutex);
            ready.wait(lock, [&] { return results[i].has_value(); });
            FileCheck c = std::move(*results[i]);
            results[i].reset();
            escaped = failures[i];
            lock.unlock();
            if (escaped)
                break;
            try {
                done(i, c);
            } catch (...) {
                escaped = std::current_exception();
            }
        }
        if (escaped)
            next = files.size();
        for (std::thread& t : pool)
            t.join();
        if (escaped)
            std::rethrow_exception(escaped);
        return;
    }
#endif
    for (std::size_t i = 0; i < files.size(); ++i) {
        FileCheck c = checkAt(i);
        done(i, c);
    }
}

nlohmann::ordered_json fileJson(const FileCheck& c)
{
    nlohmann::ordered_json j = {{"file", c.shown}, {"read", c.read}};
    if (c.read) {
        j["transfer"] = cp1252ToUtf8(c.transfer);
        j["model"] = cp1252ToUtf8(c.model);
        j["topics"] = c.counts.topics;
        j["tables"] = c.counts.tables;
        j["domains"] = c.counts.domains;
    } else {
        for (const char* key : {"transfer", "model", "topics", "tables", "domains"})
            j[key] = nullptr;
    }
    return j;
}

void addDiagnostics(const std::string& file, const std::vector<Diagnostic>& diagnostics, nlohmann::ordered_json& into)
{
    for (const Diagnostic& d : diagnostics) {
        nlohmann::ordered_json j = {{"file", file}, {"line", nullptr}, {"severity", d.severity}, {"message", d.message}};
        if (d.line)
            j["line"] = *d.line;
        into.push_back(std::move(j));
    }
}

} // namespace

int runCheck(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
             const CheckOptions& options)
{
    DatenDefinitionFactory factory;
    nlohmann::ordered_json files = nlohmann::ordered_json::array();
    nlohmann::ordered_json diagnostics = nlohmann::ordered_json::array();
    int status = 0;
    // The core path of each argument; "" for one that is refused.
    std::vector<std::string> paths(arguments.size());
    std::vector<std::string> problems(arguments.size());
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (!toCorePath(arguments[i], paths[i], problems[i]))
            paths[i].clear();
    }
    checkAll(paths, options, factory, [&](std::size_t i, FileCheck& c) {
        const std::string& argument = arguments[i];
        if (paths[i].empty()) {
            status = 1;
            FileCheck refused;
            refused.shown = utf8Safe(argument);
            if (options.json) {
                files.push_back(fileJson(refused));
                addDiagnostics(refused.shown, {Diagnostic{std::nullopt, "error", problems[i]}}, diagnostics);
                return;
            }
            out.flush();
            err << problems[i] << '\n' << std::flush;
            out << refused.shown << ": not read\n";
            return;
        }
        out.flush();
        if (!c.errText.empty())
            err << c.errText << std::flush;
        if (!c.read || !c.findings.empty())
            status = 1;
        if (options.json) {
            files.push_back(fileJson(c));
            addDiagnostics(c.shown, c.diagnostics, diagnostics);
            return;
        }
        for (const Finding& f : c.findings)
            out << c.shown << ':' << f.line << ": Fehler: " << cp1252ToUtf8(f.message) << '\n';
        if (c.read) {
            out << cp1252ToUtf8(c.summary) << '\n';
        } else {
            out << cp1252ToUtf8(c.failure) << '\n';
            // The closing line that names the file, whatever the reason.
            out << c.shown << ": not read\n";
        }
    });
    if (options.json)
        out << nlohmann::ordered_json{{"files", files}, {"diagnostics", diagnostics}}.dump(2) << '\n';
    out.flush();
    return status;
}
