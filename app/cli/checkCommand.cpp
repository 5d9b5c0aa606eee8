#include "app/cli/checkCommand.h"

#include "app/cli/inputFile.h"
#include "app/cli/paths.h"

#include "basics/encoding.h"
#include "basics/qvex.h"
#include "import/readTransfer.h"
#include "interlis/iliDatDef.h"
#include "interlis/iliParser.h"

#include <exception>
#include <memory>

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


} // namespace

int runCheck(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    yyerrSubscription channel;
    DatenDefinitionFactory factory;
    int status = 0;
    for (const std::string& argument : arguments) {
        std::string file;
        std::string problem;
        if (!toCorePath(argument, file, problem)) {
            out.flush();
            err << problem << '\n' << std::flush;
            out << utf8Safe(argument) << ": not read\n";
            status = 1;
            continue;
        }
        out.flush();
        warnWhenUtf8(file, err);
        std::string line;
        bool read = false;
        try {
            const ScannerWarningsNamed warnings(file, err);
            std::unique_ptr<TransferDef> transfer(readTransfer(file, &factory, channel.listener));
            line = summary(file, *transfer);
            read = true;
        } catch (const EXroot& e) {
            line = std::string("INTERLIS: ") + e.get_message();
        } catch (const std::exception& e) {
            line = std::string("INTERLIS: ") + e.what();
        }
        out << cp1252ToUtf8(line) << '\n';
        if (!read) {
            // The closing line that names the file, whatever the reason.
            out << cp1252ToUtf8(file) << ": not read\n";
            status = 1;
        }
    }
    out.flush();
    return status;
}
