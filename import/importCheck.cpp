#include "import/importCheck.h"

#include "basics/qvex.h"
#include "import/roseListFill.h"
#include "interlis/iliCore.h"
#include "rose/iliRepresentation.h"

namespace {

std::string findTransfer(const RosePackage& package, const std::string& path, const std::string& transferName)
{
    const RoseList<RosePackage> packages = package.subPackages();
    // Counted in an int: a list may hold the largest short.
    const int32_t count = packages.itemCount();
    for (int32_t i = 1; i <= count; ++i) {
        const RosePackage inner = packages.itemAt(static_cast<int16_t>(i));
        const std::string name = inner.elementName();
        const std::string innerPath = path + "::" + name;
        if (name == transferName && inner.stereotype() == ilistereo::Transfer)
            return innerPath;
        std::string found = findTransfer(inner, innerPath, transferName);
        if (!found.empty())
            return found;
    }
    return {};
}

template <class T>
std::size_t itemsOf(const RoseList<T>& list)
{
    const int16_t count = list.itemCount();
    return count > 0 ? static_cast<std::size_t>(count) : 0;
}

[[noreturn]] void refuse(const std::string& reason, const std::string& fileName)
{
    const std::string text = reason + "\nINTERLIS-Datenmodell Datei <" + fileName + "> nicht importiert";
    throw EXvantrel("EXvantrel", 7, text.c_str(), "Import", "import", __LINE__, __FILE__);
}

}  // namespace

std::string heldTransferPackage(const RosePackage& top, const std::string& transferName)
{
    return findTransfer(top, top.elementName(), transferName);
}

void checkImportable(const RoseModel& model, const TransferDef& transfer, const std::string& componentName,
                     const std::string& fileName)
{
    const RosePackage top = model.topPackage();
    const std::string held = heldTransferPackage(top, transfer.name);
    if (!held.empty())
        refuse("Transfer <" + transfer.name + "> ist schon im Modell: Paket <" + held +
                   ">; zuerst dieses Paket (mit seiner Komponente) l\xF6schen, dann erneut importieren",
               fileName);

    ListsBefore before;
    before.components = itemsOf(model.allComponents());
    before.topPackage = top.elementName();
    before.topPackages = itemsOf(top.subPackages());
    const RoseList<RoseClassDiagram> topDiagrams = top.classDiagramList();
    if (itemsOf(topDiagrams) > 0) {
        const RoseClassDiagram diagram = topDiagrams.itemAt(1);
        before.topDiagram = diagram.elementName();
        before.topDiagramItems = itemsOf(diagram.diagramItems());
    }
    const RoseComponentPackage topComponents = model.topComponentPackage();
    before.topComponentPackage = topComponents.elementName();
    const RoseList<RoseComponentDiagram> componentDiagrams = topComponents.componentDiagramList();
    if (itemsOf(componentDiagrams) > 0) {
        const RoseComponentDiagram diagram = componentDiagrams.itemAt(1);
        before.componentDiagram = diagram.elementName();
        before.componentDiagramItems = itemsOf(diagram.diagramItems());
    }
    const std::string overLimit = listsOverLimit(listsFilled(transfer, componentName, before));
    if (!overLimit.empty())
        refuse(overLimit, fileName);
}
