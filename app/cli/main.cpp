// vantrel: the command-line front end. Runs the system's commands on files,
// without Rose; see `vantrel --help`.

#include "app/cli/checkCommand.h"

#include "basics/encoding.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <string>
#include <vector>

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

} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"vantrel - converts data models between Rose models and INTERLIS 1"};
    app.require_subcommand(1);

    std::vector<std::string> checkFiles;
    CLI::App* check = app.add_subcommand("check", "read INTERLIS 1 files and report what they hold or why they fail");
    check->add_option("FILE", checkFiles, "INTERLIS 1 model files (.ili)")->required();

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
    return usageError;
}
