// vantrel: the command-line front end. Runs the system's commands on files,
// without Rose; see `vantrel --help`.

#include "app/cli/checkCommand.h"
#include "app/cli/modelCommands.h"

#include "basics/encoding.h"
#include "rose/dispatch.h"

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>
#endif

namespace {

constexpr int usageError = 2;

// Arguments arrive as UTF-8; the core works in Windows-1252.
bool toCore(std::vector<std::string>& texts)
{
    for (std::string& t : texts) {
        std::string converted;
        if (!utf8ToCp1252(t, converted)) {
            std::cerr << "vantrel: '" << t << "' cannot be represented in Windows-1252\n";
            return false;
        }
        t = converted;
    }
    return true;
}

// With VANTREL_STATS set, the tool reports on standard error how many calls
// crossed the Rose seam (each is a process boundary when the real Rose answers).
int reportStats(int status)
{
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
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 0; wide && i < count; ++i) {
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

int main(int argc, char** argv)
{
#ifdef _WIN32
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
    CLI::App app{"vantrel - converts data models between Rose models and INTERLIS 1"};
    app.require_subcommand(1);

    std::vector<std::string> checkFiles;
    CLI::App* check = app.add_subcommand("check", "read INTERLIS 1 files and report what they hold or why they fail");
    check->add_option("FILE", checkFiles, "INTERLIS 1 model files (.ili)")->required();

    std::string importFile;
    std::string modelFile = "vantrel-model.json";
    CLI::App* import = app.add_subcommand("import", "import an INTERLIS 1 file into the model file");
    import->add_option("FILE", importFile, "INTERLIS 1 model file (.ili)")->required();
    import->add_option("--model", modelFile, "model file; created when missing")->capture_default_str();

    CLI::App* generate = app.add_subcommand("generate", "write the INTERLIS 1 files of the model file's components");
    generate->add_option("--model", modelFile, "model file")->capture_default_str();

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return usageError;
    }

    if (check->parsed()) {
        if (!toCore(checkFiles))
            return usageError;
        return runCheck(checkFiles, std::cout);
    }
    if (import->parsed()) {
        std::vector<std::string> paths{importFile, modelFile};
        if (!toCore(paths))
            return usageError;
        return reportStats(runImport(paths[0], paths[1], std::cout, std::cerr));
    }
    if (generate->parsed()) {
        std::vector<std::string> paths{modelFile};
        if (!toCore(paths))
            return usageError;
        return reportStats(runGenerate(paths[0], std::cout, std::cerr));
    }
    return usageError;
}
