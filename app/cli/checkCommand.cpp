#include "app/cli/checkCommand.h"

#include "app/cli/inputFile.h"
#include "app/cli/paths.h"

#include "basics/encoding.h"
#include "basics/qvex.h"
#include "import/readTransfer.h"
#include "interlis/iliDatDef.h"
#include "interlis/iliParser.h"
#include "interlis/strictCheck.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>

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

// While it lives, the scanner's warnings are kept as diagnostics.
class ScannerWarningsKept {
public:
    explicit ScannerWarningsKept(std::vector<Diagnostic>& into)
    {
        previous = setScannerWarningSink([&into](int line, const std::string& text) {
            into.push_back(Diagnostic{line, "warning", cp1252ToUtf8(text)});
        });
    }
    ~ScannerWarningsKept() { setScannerWarningSink(std::move(previous)); }
    ScannerWarningsKept(const ScannerWarningsKept&) = delete;
    ScannerWarningsKept& operator=(const ScannerWarningsKept&) = delete;

private:
    ScannerWarningSink previous;
};

// The reader's messages of a failed read as diagnostics: each message of the
// error channel ("Zeile N: text") with its line, then the rest of the error's
// text (the reader's closing message, or a model error) without one.
void addReaderMessages(const std::string& channelMessages, const std::string& errorText,
                       std::vector<Diagnostic>& into)
{
    const std::string_view prefix = "Zeile ";
    for (std::size_t start = 0; start < channelMessages.size();) {
        std::size_t end = channelMessages.find('\n', start);
        if (end == std::string::npos)
            end = channelMessages.size();
        std::string_view message(channelMessages.data() + start, end - start);
        start = end + 1;
        std::optional<int32_t> line;
        int32_t number = 0;
        if (message.substr(0, prefix.size()) == prefix) {
            const char* digits = message.data() + prefix.size();
            const auto [after, problem] = std::from_chars(digits, message.data() + message.size(), number);
            if (problem == std::errc() && std::string_view(after, 2) == ": ") {
                line = number;
                message.remove_prefix(static_cast<std::size_t>(after + 2 - message.data()));
            }
        }
        into.push_back(Diagnostic{line, "error", cp1252ToUtf8(message)});
    }
    std::string_view rest = errorText;
    if (rest.substr(0, channelMessages.size()) == channelMessages)
        rest.remove_prefix(channelMessages.size());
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
};

// Reads the file at the core path. Without `json` the warnings go to err as
// they arise; with it they are kept as diagnostics, as is all the rest.
FileCheck checkFile(const std::string& file, const CheckOptions& options, bool leaveTree,
                    yyerrListener& listener, DatenDefinitionFactory& factory, std::ostream& err)
{
    FileCheck c;
    c.shown = cp1252ToUtf8(file);
    std::vector<Diagnostic> scanned;   // the scanner's warnings and the findings, with --json
    std::vector<Diagnostic> reader;    // the reader's messages, with --json
    if (!options.json) {
        warnWhenUtf8(file, err);
    } else if (const std::string warning = utf8Warning(file); !warning.empty()) {
        const std::string prefix = c.shown + ": warning: ";
        c.diagnostics.push_back(Diagnostic{std::nullopt, "warning", warning.substr(prefix.size())});
    }
    try {
        std::optional<ScannerWarningsNamed> named;
        std::optional<ScannerWarningsKept> kept;
        if (options.json)
            kept.emplace(scanned);
        else
            named.emplace(file, err);
        std::optional<StrictCheck> strict;
        if (options.strict)
            strict.emplace();
        std::unique_ptr<TransferDef> transfer(readTransfer(file, &factory, listener));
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
    return c;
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
    yyerrSubscription channel;
    DatenDefinitionFactory factory;
    nlohmann::ordered_json files = nlohmann::ordered_json::array();
    nlohmann::ordered_json diagnostics = nlohmann::ordered_json::array();
    int status = 0;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        std::string file;
        std::string problem;
        if (!toCorePath(argument, file, problem)) {
            status = 1;
            FileCheck refused;
            refused.shown = utf8Safe(argument);
            if (options.json) {
                files.push_back(fileJson(refused));
                addDiagnostics(refused.shown, {Diagnostic{std::nullopt, "error", problem}}, diagnostics);
                continue;
            }
            out.flush();
            err << problem << '\n' << std::flush;
            out << refused.shown << ": not read\n";
            continue;
        }
        out.flush();
        const bool leaveTree = options.leaveLastTree && i + 1 == arguments.size();
        const FileCheck c = checkFile(file, options, leaveTree, channel.listener, factory, err);
        if (!c.read || !c.findings.empty())
            status = 1;
        if (options.json) {
            files.push_back(fileJson(c));
            addDiagnostics(c.shown, c.diagnostics, diagnostics);
            continue;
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
    }
    if (options.json)
        out << nlohmann::ordered_json{{"files", files}, {"diagnostics", diagnostics}}.dump(2) << '\n';
    out.flush();
    return status;
}
