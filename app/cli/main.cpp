// vantrel: the command-line front end. Runs the system's commands on files,
// without Rose; see `vantrel --help`.

#include "app/cli/checkCommand.h"
#include "app/cli/commandError.h"
#include "app/cli/modelCommands.h"
#include "app/cli/paths.h"
#ifdef VANTREL_LSP
#include "app/lsp/languageServer.h"
#endif

#include "basics/encoding.h"
#include "basics/runTemporaries.h"
#include "rose/dispatch.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>
#endif

namespace {

// Returned when the command line itself cannot be used: an unknown command, a parse error or an
// unknown help topic.
constexpr int usageError = 2;

constexpr int failed = 1;

const char* const description = "vantrel - converts data models between Rose models and INTERLIS 1";

const char* const generalNotes =
    "Arguments and output are UTF-8; INTERLIS 1 files are read as Windows-1252, and a file that\n"
    "looks like UTF-8 gets a warning on standard error. A path that cannot be held as Windows-1252\n"
    "text is refused with exit status 1. The system's log lines are printed on standard output as\n"
    "they are written; the tool's own lines never look like them. MODEL defaults to\n"
    "vantrel-model.json in the current directory.\n"
    "Exit status: 0 success, 1 failure, 2 usage error. \"vantrel help COMMAND\" describes a command.";

const char* const checkNotes =
    "Each file's output ends with a line of its own that starts with the file's path:\n"
    "  FILE: TRANSFER T, MODEL M, topics n, tables m, domains d   for a file that reads,\n"
    "  FILE: not read   after the reader's messages for one that does not.\n"
    "Warnings go to standard error (\"FILE:LINE: warning: unzulaessige Zeichen\", a file that looks\n"
    "like UTF-8). Exit status 0 when every file read, 1 otherwise.\n"
    "--strict adds the checks of an INTERLIS 1 compiler after each file that reads: one line\n"
    "  FILE:LINE: Fehler: MESSAGE   per finding, before the summary line; any finding is exit status 1.\n"
    "--json prints one JSON document instead, for all files (with or without --strict):\n"
    "  {\"files\": [{file, read, transfer, model, topics, tables, domains}],\n"
    "   \"diagnostics\": [{file, line, severity, message}]}";

const char* const importNotes =
    "FILE takes the place of the open-file dialog. Prints the system's log lines and, on success,\n"
    "  wrote PATH                 for each file saved, the model file first\n"
    "  imported FILE: TRANSFER T, MODEL M, topics n, tables m into MODEL\n"
    "A failed import leaves the model file exactly as it was. Warnings go to standard error.\n"
    "Exit status 0 imported and saved, 1 otherwise.";

const char* const convertNotes =
    "Loads the model file IN and saves it as OUT, in the format of OUT's extension (.mdl a Rose model\n"
    "file, .cat and .sub a unit opened alone, anything else the JSON model file). OUT is created, or\n"
    "replaced whole. Prints \"wrote PATH\" for each file written (OUT first, then the units of a Rose\n"
    "model file, which are written only inside the folder of OUT and only over their own files) and\n"
    "\"converted IN to OUT\"; from a Rose file to JSON, standard error says what the JSON model file\n"
    "leaves out. A unit whose file is not found is kept as written, with a warning. Exit status 0\n"
    "written, 1 otherwise (nothing is written then).";

const char* const generateNotes =
    "Writes one .ili file per component beside the model file (or below its \"Directory\" property)\n"
    "and prints the system's log lines; the model file is never written. Exit status 0 when no error\n"
    "line was logged and no error ended the run, 1 otherwise.";

#if defined(VANTREL_GRAPHVIZ) && defined(VANTREL_LSP)
// The unknown-command messages and the help option print this list, so each variant must name the
// subcommands that runCommand registers under the same macros; help is added where the list is
// printed.
const char* const commandNames = "check, import, generate, convert, diagram, doc, lsp";
#elif defined(VANTREL_GRAPHVIZ)
const char* const commandNames = "check, import, generate, convert, diagram, doc";
#elif defined(VANTREL_LSP)
const char* const commandNames = "check, import, generate, convert, lsp";
#else
const char* const commandNames = "check, import, generate, convert";
#endif

#ifdef VANTREL_LSP
const char* const lspNotes =
    "Speaks the Language Server Protocol (3.17) on standard input and output, for an editor that\n"
    "starts it: diagnostics as the text changes (the reader's messages, the --strict checks and the\n"
    "warnings of check), outline, definition, references, hover, completion, rename, folding,\n"
    "semantic tokens"
#ifdef VANTREL_GRAPHVIZ
    ", and the command vantrel.diagram, which draws the class diagrams of a document"
#endif
    ".\nNothing but the protocol's messages is written to standard output; the server's own notes go to\n"
    "standard error. Exit status 0 after shutdown and exit, 1 otherwise.";
#endif

#ifdef VANTREL_GRAPHVIZ
const char* const diagramNotes =
    "Draws every class diagram of the model with Graphviz, one picture per diagram at the path of its\n"
    "package below the top package (the top package's diagram \"Main\" is Main.svg), and index.html,\n"
    "which lists and shows them. Prints the path of each file written. --layout keep draws the items\n"
    "where the model puts them. Exit status 0 when every file was written, 1 otherwise.";

const char* const docNotes =
    "Writes the model as a static site that a browser shows from the folder, without network or server:\n"
    "index.html with the package tree and a search field, a page per package with its class diagrams\n"
    "(every box and line a link to its entry; zoom and pan), classes, attributes, relations and domains,\n"
    "and the full-size diagrams below diagrams/. Prints the path of each file written. Exit status 0\n"
    "when every file was written, 1 otherwise (a diagram that cannot be drawn writes nothing).";
#endif

// The model file's path for the core; false after a message on standard error.
bool modelPath(const std::string& argument, std::string& core)
{
    // On false the reason is already printed, so a caller returns failed at once and leaves core
    // unused.
    std::string problem;
    if (toCoreModelPath(argument, core, problem))
        return true;
    std::cerr << problem << '\n';
    return false;
}

// With VANTREL_STATS set, the tool reports on standard error how many calls
// crossed the Rose seam (each is a process boundary when the real Rose answers).
int reportStats(int status)
{
    // An empty VANTREL_STATS counts as unset. The status passes through unchanged, so the count
    // can be printed after a failed command without hiding its failure.
    const char* stats = std::getenv("VANTREL_STATS");
    if (stats && *stats)
        std::cerr << "vantrel: " << seamCallCount() << " Rose calls\n";
    return status;
}

} // namespace

#ifdef _WIN32
namespace {

// Windows hands main its arguments in the ANSI code page; take them from the
// wide command line as UTF-8 instead, and print UTF-8 to the console.
std::vector<std::string> utf8Arguments()
{
    std::vector<std::string> arguments;
    int count = 0;
    // The array comes back as one block, which a single LocalFree releases. If the split fails,
    // wide is null: the loop does not run, and the empty result makes runCommand keep main's own
    // arguments.
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 0; wide && i < count; ++i) {
        // With a length of -1 the size includes the terminating zero: "ab" gives 3. The string is
        // made that long and pop_back removes the zero. A conversion that fails gives size 0; one
        // character is allocated all the same, so that pop_back stays valid and the argument
        // becomes empty instead of vanishing and shifting those after it.
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string utf8(size > 0 ? static_cast<size_t>(size) : 1, '\0');
        WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, utf8.data(), size, nullptr, nullptr);
        utf8.pop_back();
        arguments.push_back(utf8);
    }
    LocalFree(wide);
    return arguments;
}

} // namespace
#endif

namespace {

// The command of that name; null when there is none.
const CLI::App* commandNamed(const CLI::App& app, const std::string& name)
{
    // The empty filter makes CLI11 return every registered subcommand; without an argument it
    // would return the ones parsed so far, and there are none when this is called before
    // app.parse.
    for (const CLI::App* command : app.get_subcommands({}))
        if (command->get_name() == name)
            return command;
    return nullptr;
}

// Prepares the process, registers the subcommands, parses the arguments and then runs the branch
// of the parsed subcommand. CLI11 keeps references to the variables that the options are bound to,
// so these are locals of this function, declared before the parse and read after it. The result is
// returned rather than passed to exit, because main still has to check the output streams.
int runCommand(int argc, char** argv)
{
#ifdef __GLIBC__
    // The heap grows by 64 MiB at a time instead of 128 KiB: a read builds
    // millions of small objects, and each growth of the heap is a system call
    // and a new mapping to fault in. Pages that are never touched take no
    // memory.
    mallopt(M_TOP_PAD, 64 << 20);
#endif
#ifdef _WIN32
    // pointers refers into these strings, so the list must be complete before the loop takes
    // addresses and must not change until parsing is over.
    std::vector<std::string> arguments = utf8Arguments();
    std::vector<char*> pointers;
    for (std::string& a : arguments)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);
    if (!arguments.empty()) {
        argc = static_cast<int>(arguments.size());
        argv = pointers.data();
    }
    SetConsoleOutputCP(CP_UTF8);
#endif
    CLI::App app{description, "vantrel"};
    app.footer(generalNotes);
    // A command line without a subcommand becomes a parse error here, and so ends with usageError.
    app.require_subcommand(1);
    app.set_version_flag("--version", "vantrel " VANTREL_VERSION, "print the version and exit");

    std::vector<std::string> checkFiles;
    CLI::App* check = app.add_subcommand("check", "read INTERLIS 1 files and report what they hold or why they fail");
    check->footer(checkNotes);
    // A vector option takes one or more values, so several files land in checkFiles in the order
    // typed. They stay UTF-8 as given: runCheck converts each path itself, and one refused path
    // does not stop the others.
    check->add_option("FILE", checkFiles, "INTERLIS 1 model files (.ili)")->required();
    CheckOptions checkOptions;
#ifdef VANTREL_LEAVE_TREE_AT_EXIT
    // After runCheck this process only flushes its streams and ends, which is the condition that
    // leaveLastTree sets for its caller.
    checkOptions.leaveLastTree = true;
#endif
    check->add_flag("--strict", checkOptions.strict, "also check what an INTERLIS 1 compiler refuses");
    check->add_flag("--json", checkOptions.json, "print one JSON document of files and diagnostics");

    std::string importFile;
    // Several subcommands bind their --model to this one variable; only one of them runs, so their
    // values cannot mix. capture_default_str shows the default in each help text.
    std::string modelFile = "vantrel-model.json";
    CLI::App* import = app.add_subcommand("import", "import an INTERLIS 1 file into the model file");
    import->footer(importNotes);
    import->add_option("FILE", importFile, "INTERLIS 1 model file (.ili)")->required();
    import->add_option("--model", modelFile, "model file; created when missing")->capture_default_str();

    CLI::App* generate = app.add_subcommand("generate", "write the INTERLIS 1 files of the model file's components");
    generate->footer(generateNotes);
    generate->add_option("--model", modelFile, "model file")->capture_default_str();

    std::string convertFrom;
    std::string convertTo;
    CLI::App* convert = app.add_subcommand("convert", "load a model file and save it in the format of OUT");
    convert->footer(convertNotes);
    // Positionals are filled in the order in which they are added, so IN has to come before OUT.
    convert->add_option("IN", convertFrom, "model file to read")->required();
    convert->add_option("OUT", convertTo, "model file to write")->required();

#ifdef VANTREL_GRAPHVIZ
    DiagramCommandOptions diagramOptions;
    // Kept apart from diagramOptions.outDirectory because this is the text as typed, in UTF-8,
    // while that field holds the Windows-1252 path that modelPath produces from it.
    std::string diagramOut;
    std::string diagramLayout = "auto";
    CLI::App* diagram = app.add_subcommand("diagram", "draw every class diagram of the model file, with an index.html");
    diagram->footer(diagramNotes);
    diagram->add_option("--model", modelFile, "model file")->capture_default_str();
    diagram->add_option("--out", diagramOut, "folder of the pictures; default: diagrams beside the model file");
    CLI::Option* format = diagram->add_option("--format", diagramOptions.format, "svg or png");
    format->check(CLI::IsMember({"svg", "png"}))->capture_default_str();
#ifdef VANTREL_GRAPHVIZ_NO_PNG
    // This build's Graphviz draws without cairo, which its PNG renderer needs.
    format->check(CLI::Validator(
        [](std::string& value) {
            // CLI11 takes a non-empty result as the text of a refusal and an empty one as
            // acceptance.
            return value == "png" ? std::string("png needs Graphviz's cairo renderer, which the Windows build has not; use svg")
                                  : std::string();
        },
        "", "svg only"));
#endif
    diagram->add_option("--layout", diagramLayout, "auto: lay out afresh; keep: the positions in the model")
        ->check(CLI::IsMember({"auto", "keep"}))->capture_default_str();

    std::string docOut;
    CLI::App* doc = app.add_subcommand("doc", "write the model file as a static, searchable site with clickable diagrams");
    doc->footer(docNotes);
    doc->add_option("--model", modelFile, "model file")->capture_default_str();
    doc->add_option("--out", docOut, "folder of the site; default: doc beside the model file");
#endif

#ifdef VANTREL_LSP
    CLI::App* lsp = app.add_subcommand("lsp", "run the INTERLIS 1 language server on standard input and output");
    lsp->footer(lspNotes);
    // Only gives the flag a place to store its value; the server gets std::cin and std::cout
    // whether or not the flag is there.
    bool lspStdio = false;
    lsp->add_flag("--stdio", lspStdio, "talk on standard input and output (the only way; for clients that ask so)");
#endif

    std::vector<std::string> helpTopic;
    CLI::App* help = app.add_subcommand("help", "print this text, or the text of COMMAND (as COMMAND --help)");
    // COMMAND is plain text to CLI11 and is looked up only after parsing, so "help check" neither
    // runs check nor asks for its FILE. With no word given, helpTopic stays empty and the general
    // text is printed.
    help->add_option("COMMAND", helpTopic, commandNames + std::string(" or help"))->expected(0, 1);

    // A first word that is no option and no command is named as such (CLI11
    // would only say that a command is required).
    if (argc > 1 && argv[1][0] != '-') {
        // A first word with a leading dash skips this test, so --help and --version still reach
        // CLI11. "vantrel chek a.ili" ends here with status 2, before anything is parsed; an empty
        // first word is reported as unknown too.
        if (!commandNamed(app, argv[1])) {
            std::cerr << "vantrel: unknown command \"" << argv[1] << "\"; the commands are " << commandNames
                      << " and help\n"
                      << "Run with --help for more information.\n";
            return usageError;
        }
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        // The help and version requests are ParseErrors in CLI11 as well, so they must be caught
        // before the general handler, which would turn them into usage errors. For them app.exit
        // prints the text and returns 0.
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // app.exit prints the message but returns CLI11's own code for the error, so its result is
        // dropped in favour of usageError.
        app.exit(e);
        return usageError;
    }

    if (help->parsed()) {
        if (helpTopic.empty()) {
            // app.help() would give the text of the selected command, help.
            std::cout << app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal);
            return 0;
        }
        if (const CLI::App* command = commandNamed(app, helpTopic[0])) {
            // The argument goes before the command's name in the usage line, which then reads
            // "vantrel check" and not just "check".
            std::cout << command->help("vantrel");
            return 0;
        }
        std::cerr << "vantrel: no command \"" << helpTopic[0] << "\"; the commands are " << commandNames << " and help\n"
                  << "Run with --help for more information.\n";
        return usageError;
    }
    // Every command runs through commandStatus, which reports an error that ends it.
    if (check->parsed())
        return commandStatus(std::cerr, [&] { return runCheck(checkFiles, std::cout, std::cerr, checkOptions); });
    if (import->parsed()) {
        std::string ili, model, problem;
        if (!toCorePath(importFile, ili, problem)) {
            std::cerr << problem << '\n';
            return failed;
        }
        if (!modelPath(modelFile, model))
            return failed;
        // commandStatus is evaluated first, so the command has ended, normally or by a caught
        // error, before the calls are counted. It runs the lambda at once, while ili and model
        // still exist.
        return reportStats(commandStatus(std::cerr, [&] { return runImport(ili, model, std::cout, std::cerr); }));
    }
    if (convert->parsed()) {
        std::string from, to;
        // The test stops at the first refused path, so one message at most is printed and nothing
        // is loaded.
        if (!modelPath(convertFrom, from) || !modelPath(convertTo, to))
            return failed;
        return commandStatus(std::cerr, [&] { return runConvert(from, to, std::cout, std::cerr); });
    }
#ifdef VANTREL_GRAPHVIZ
    if (diagram->parsed()) {
        std::string model;
        if (!modelPath(modelFile, model))
            return failed;
        // An omitted --out must not go through modelPath: outDirectory stays empty, and runDiagram
        // replaces that with "diagrams" beside the model file.
        if (!diagramOut.empty() && !modelPath(diagramOut, diagramOptions.outDirectory))
            return failed;
        diagramOptions.keepPositions = diagramLayout == "keep";
        return commandStatus(std::cerr, [&] { return runDiagram(model, diagramOptions, std::cout, std::cerr); });
    }
    if (doc->parsed()) {
        std::string model, folder;
        if (!modelPath(modelFile, model))
            return failed;
        if (!docOut.empty() && !modelPath(docOut, folder))
            return failed;
        return commandStatus(std::cerr, [&] { return runDoc(model, folder, std::cout, std::cerr); });
    }
#endif
#ifdef VANTREL_LSP
    if (lsp->parsed()) {
        LanguageServerOptions lspOptions;
        lspOptions.version = VANTREL_VERSION;
        // std::cout carries the protocol here, so the line for an error that ends the server has
        // to go to std::cerr.
        return commandStatus(std::cerr, [&] { return runLanguageServer(std::cin, std::cout, std::cerr, lspOptions); });
    }
#endif
    if (generate->parsed()) {
        std::string model;
        if (!modelPath(modelFile, model))
            return failed;
        return reportStats(commandStatus(std::cerr, [&] { return runGenerate(model, std::cout, std::cerr); }));
    }
    // Reached only if a parsed subcommand has no branch above, as parsing has already refused a
    // line without one.
    return usageError;
}

// Output that could not be written is no success: when standard output or
// standard error fails (a full disk, a closed pipe, /dev/full), the command
// ends with exit status 1, as coreutils' tools do, and says so on standard
// error while that can still be written.
int outputChecked(int status)
{
    // A failure of the command itself keeps its status: 0 becomes 1, while 2 stays 2.
    const int notWritten = status == 0 ? failed : status;
    // Cleared so that a value left by some earlier call is not printed as the reason. It can still
    // be 0 after a failed flush, for instance when the stream had gone bad before; the message
    // then names no reason.
    errno = 0;
    if (!std::cout.flush()) {
        // Copied at once, because writing to std::cerr may change errno.
        const int error = errno;
        std::cerr << "vantrel: cannot write to standard output" << (error != 0 ? ": " : "")
                  << (error != 0 ? utf8Safe(std::strerror(error)) : std::string()) << '\n';
        std::cerr.flush();
        return notWritten;
    }
    // With standard error gone no message can be printed, so the exit status alone tells of the
    // failure.
    if (!std::cerr.flush())
        return notWritten;
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    // An interrupted generation or save leaves none of its temporary files.
    removeRunTemporariesOnInterrupt();
    return outputChecked(runCommand(argc, argv));
}
