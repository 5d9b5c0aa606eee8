// How full an import makes each Rose list it adds to. Rose counts the items
// of a list in a short, so a list of more than 32767 items cannot be read
// again (itemCount fails): the generation could not take such a model, and
// the import's own tidying of a diagram would fail half way. The import
// therefore counts, from the read transfer, what it would put into every
// list (the classes of the component, the classes, packages and relations of
// a package, the items of a diagram, the attributes and relation ends of a
// class, ...) together with what the lists it adds to already hold, and
// refuses the file before it creates anything when one does not fit.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class TransferDef;

// The most items Rose counts in one list.
inline constexpr std::size_t roseListLimit = 32767;

// One list and the items it would hold after the import.
struct ListFill {
    std::string list;     // which list, for the log (Windows-1252), e.g. "Klassen der Komponente <a>"
    std::size_t items = 0;
};

// What the lists of the model that the import adds to hold before it.
struct ListsBefore {
    // Names, for the log: the top package, its first class diagram (empty
    // when it has none, and the import makes "Main"), the top component
    // package and its first component diagram.
    std::string topPackage = "Logical View";
    std::string topDiagram = "Main";
    std::string topComponentPackage = "Component View";
    std::string componentDiagram = "Main";
    std::size_t components = 0;              // allComponents of the model
    std::size_t topPackages = 0;             // the packages directly in the top package
    std::size_t topDiagramItems = 0;         // the items of the top package's first class diagram
    std::size_t componentDiagramItems = 0;   // the items of the top component package's first component diagram
};

// Every list the import of transfer fills, with the items it holds after the
// import, in the order the import creates them: the model's, the component's,
// the top packages', then the transfer package and what lies below it. The
// component is named componentName.
std::vector<ListFill> listsFilled(const TransferDef& transfer, const std::string& componentName,
                                  const ListsBefore& before);

// The lists that would hold more than roseListLimit items, one line each
// ("Liste der " + list + ": " + items + " Eintraege, Rose zaehlt hoechstens
// 32767", with the umlauts), joined by line feeds; empty when every list fits.
std::string listsOverLimit(const std::vector<ListFill>& lists);
