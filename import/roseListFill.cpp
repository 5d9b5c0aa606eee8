/*
 * Works out from the definitions alone how long Rose's lists would become through an import, and
 * words a message for those too long. listsFilled adds what the transfer contributes to the sizes
 * in ListsBefore. It walks the topics twice, first for totals that span topics, then for the
 * entries of each topic and table. listsOverLimit turns the result into text, and checkImportable
 * refuses the import when that text is not empty.
 */
#include "import/roseListFill.h"

#include "interlis/iliAttrTypes.h"
#include "interlis/iliCore.h"

#include <unordered_map>

namespace {

// A level without a domain map counts as zero domains.
std::size_t domainCount(const WertebereichDefMap* domains)
{
    return domains ? domains->defs.size() : 0;
}

// checkImportable sets no diagram name when the package has no diagram yet; the message then says
// "Main".
std::string diagramOf(const std::string& diagram, const char* packageKind, const std::string& package)
{
    return "Elemente im Diagramm <" + (diagram.empty() ? std::string("Main") : diagram) + "> des " + packageKind +
           " <" + package + ">";
}

}  // namespace

std::vector<ListFill> listsFilled(const TransferDef& transfer, const std::string& componentName,
                                  const ListsBefore& before)
{
    const DatenModell& definitions = *transfer.get_datenmodell();
    const std::string transferName = transfer.name;
    const std::string modelName = transferName + "." + definitions.name;

    // Every class the import makes is assigned to the component: the tables
    // and the domains of every level, walked as the import walks them.
    std::size_t classes = domainCount(transfer.wertebereichdefmap) + domainCount(definitions.wertebereichdefmap);
    // A relation has one end at the referencing class and one at the target.
    std::unordered_map<const Tabelle*, std::size_t> targetEnds;
    // This needs a pass of its own: a table can be referenced from a later table or topic, and
    // counting while the entries are built would miss those ends.
    for (const auto& [key, topic] : definitions.themen) {
        classes += topic->tabellen.size() + domainCount(topic->wertebereichdefmap);
        for (const Tabelle* table : topic->tabellen)
            for (const Attribut* attr : table->get_attrdef()->attribute)
                if (attr->has_bezattribut())
                    ++targetEnds[attr->get_bezattribut()->get_Definition()];
    }

    std::vector<ListFill> lists;
    // Lists that exist before the import start from their old size and grow by one item; those of
    // the new packages count from zero.
    lists.push_back({"Komponenten des Modells", before.components + 1});
    lists.push_back({"Klassen der Komponente <" + componentName + ">", classes});
    lists.push_back({diagramOf(before.componentDiagram, "Komponentenpakets", before.topComponentPackage),
                     before.componentDiagramItems + 1});
    lists.push_back({"Pakete im Paket <" + before.topPackage + ">", before.topPackages + 1});
    lists.push_back({diagramOf(before.topDiagram, "Pakets", before.topPackage), before.topDiagramItems + 1});

    const std::size_t transferDomains = domainCount(transfer.wertebereichdefmap);
    lists.push_back({"Pakete im Paket <" + transferName + ">", 1});
    lists.push_back({"Klassen im Paket <" + transferName + ">", transferDomains});
    // The 1 is the model's package, shown beside the transfer's domains.
    lists.push_back({diagramOf("Main", "Pakets", transferName), 1 + transferDomains});

    const std::size_t modelDomains = domainCount(definitions.wertebereichdefmap);
    lists.push_back({"Pakete im Paket <" + modelName + ">", definitions.themen.size()});
    lists.push_back({"Klassen im Paket <" + modelName + ">", modelDomains});
    lists.push_back({diagramOf("Main", "Pakets", modelName), definitions.themen.size() + modelDomains});

    for (const auto& [key, topic] : definitions.themen) {
        const std::string topicName = modelName + "." + topic->name;
        const std::size_t topicClasses = topic->tabellen.size() + domainCount(topic->wertebereichdefmap);
        std::size_t relations = 0;
        for (const Tabelle* table : topic->tabellen) {
            const std::string className = topicName + "." + table->name;
            std::size_t attributes = 0;
            std::size_t ends = 0;
            for (const Attribut* attr : table->get_attrdef()->attribute) {
                if (attr->has_lokalattribut())
                    ++attributes;
                else if (attr->has_bezattribut())
                    ++ends;
            }
            // Added before the incoming ends, so a relation counts once, in the topic of its
            // referencing table. A table with two references that is the target of three others
            // has five ends but adds two relations; one that references itself gets both ends of
            // that relation.
            relations += ends;
            const auto targeted = targetEnds.find(table);
            if (targeted != targetEnds.end())
                ends += targeted->second;
            lists.push_back({"Attribute der Klasse <" + className + ">", attributes});
            lists.push_back({"Beziehungsenden der Klasse <" + className + ">", ends});
        }
        lists.push_back({"Klassen im Paket <" + topicName + ">", topicClasses});
        lists.push_back({"Beziehungen im Paket <" + topicName + ">", relations});
        // Classes and relations share the diagram's list, so 30 classes and 25 relations make 55
        // items, and it can pass the limit when neither package list does.
        lists.push_back({diagramOf("Main", "Pakets", topicName), topicClasses + relations});
    }
    return lists;
}

std::string listsOverLimit(const std::vector<ListFill>& lists)
{
    std::string text;
    for (const ListFill& fill : lists) {
        // A list exactly at the limit still passes.
        if (fill.items <= roseListLimit)
            continue;
        if (!text.empty())
            text += '\n';
        // The literal is split after \xF6 because the following "c" is a hex digit and would be
        // read as part of the escape.
        text += "Liste der " + fill.list + ": " + std::to_string(fill.items) +
                " Eintr\xE4ge, Rose z\xE4hlt h\xF6" "chstens " + std::to_string(roseListLimit);
    }
    return text;
}
