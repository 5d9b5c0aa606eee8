#include "app/cli/checkCommand.h"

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

// Subscribes a listener to the reader's error channel for one check run.
class Subscription {
public:
    Subscription() { yyerr::instance().subscribe(&listener); }
    ~Subscription() { yyerr::instance().unsubscribe(&listener); }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    yyerrListener listener;
};

} // namespace

int runCheck(const std::vector<std::string>& files, std::ostream& out)
{
    Subscription channel;
    DatenDefinitionFactory factory;
    int status = 0;
    for (const std::string& file : files) {
        std::string line;
        try {
            std::unique_ptr<TransferDef> transfer(readTransfer(file, &factory, channel.listener));
            line = summary(file, *transfer);
        } catch (const EXroot& e) {
            line = std::string("INTERLIS: ") + e.get_message();
            status = 1;
        } catch (const std::exception& e) {
            line = std::string("INTERLIS: ") + e.what();
            status = 1;
        }
        out << cp1252ToUtf8(line) << '\n';
    }
    out.flush();
    return status;
}
