#include "import/importCheck.h"

#include "basics/ftools.h"
#include "basics/qvex.h"
#include "basics/sameFileKey.h"
#include "import/roseListFill.h"
#include "interlis/iliCore.h"
#include "rose/iliRepresentation.h"


namespace {

// Whether package holds a package "ILIMODEL" named modelName.
bool holdsModel(const RosePackage& package, const std::string& modelName)
{
    const RoseList<RosePackage> packages = package.subPackages();
    const int32_t count = packages.itemCount();
    for (int32_t i = 1; i <= count; ++i) {
        const RosePackage inner = packages.itemAt(static_cast<int16_t>(i));
        if (inner.elementName() == modelName && inner.stereotype() == ilistereo::Model)
            return true;
    }
    return false;
}

std::string findTransfer(const RosePackage& package, const std::string& path, const std::string& transferName,
                         const std::string& modelName)
{
    const RoseList<RosePackage> packages = package.subPackages();
    // Counted in an int: a list may hold the largest short.
    const int32_t count = packages.itemCount();
    for (int32_t i = 1; i <= count; ++i) {
        const RosePackage inner = packages.itemAt(static_cast<int16_t>(i));
        const std::string name = inner.elementName();
        const std::string innerPath = path + "::" + name;
        if (name == transferName && inner.stereotype() == ilistereo::Transfer && holdsModel(inner, modelName))
            return innerPath;
        std::string found = findTransfer(inner, innerPath, transferName, modelName);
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

// The name of the file the generation writes for component: its CodeName,
// else its name followed by ".ili".
std::string generatedFileName(const RoseComponent& component)
{
    const std::string codeName = iliProperty(component, iliprop::CodeName);
    return codeName.empty() ? component.elementName() + ".ili" : codeName;
}

// The name of a component beside the one the import makes (in the top
// component package) that writes the file the import's component would
// write; empty when there is none.
std::string componentWriting(const RoseModel& model, const std::string& fileBaseName)
{
    const std::string key = sameFileKey(fileBaseName);
    const RoseList<RoseComponent> components = model.allComponents();
    const int32_t count = components.itemCount();
    for (int32_t i = 1; i <= count; ++i) {
        const RoseComponent component = components.itemAt(static_cast<int16_t>(i));
        if (component.owningComponentPackage().isTopComponentPackage() &&
            sameFileKey(generatedFileName(component)) == key)
            return component.elementName();
    }
    return {};
}

[[noreturn]] void refuse(const std::string& reason, const std::string& fileName)
{
    const std::string text = reason + "\nINTERLIS-Datenmodell Datei <" + fileName + "> nicht importiert";
    throw EXvantrel("EXvantrel", 7, text.c_str(), "Import", "import", __LINE__, __FILE__);
}

}  // namespace

std::string heldTransferPackage(const RosePackage& top, const std::string& transferName, const std::string& modelName)
{
    return findTransfer(top, top.elementName(), transferName, modelName);
}

void checkImportable(const RoseModel& model, const TransferDef& transfer, const std::string& componentName,
                     const std::string& fileName)
{
    const RosePackage top = model.topPackage();
    // The transfer is there when a package of its name holds its model; an
    // other model under the same TRANSFER (a language version of it) is
    // another transfer, and imports beside it.
    const std::string held = heldTransferPackage(top, transfer.name, transfer.get_datenmodell()->name);
    if (!held.empty())
        refuse("Transfer <" + transfer.name + "> ist schon im Modell: Paket <" + held +
                   ">; zuerst dieses Paket (mit seiner Komponente) l\xF6schen, dann erneut importieren",
               fileName);
    // A component beside the new one that writes its file already: the
    // generation would refuse both. The new component writes the file under
    // the name it was imported from (its name and ".ili", or its CodeName).
    std::string componentFile;
    ftools::splitdir(fileName, &componentFile);
    const std::string writer = componentWriting(model, componentFile);
    if (!writer.empty())
        refuse("Komponente <" + writer + "> schreibt schon die Datei <" + componentFile +
                   ">; zuerst diese Komponente l\xF6schen oder umbenennen, dann erneut importieren",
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
