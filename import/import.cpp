/*
 * Turns the definition read from a transfer file into packages, classes, attributes, relations, a
 * component and diagrams of the active Rose model. importIli runs one import and turns its errors
 * into a report, while import does the building from the transfer down to the topics. The
 * definitions come from roseFactory, so topics and tables can hold the Rose package or class made
 * for them, and later steps find it there. The model is checked before it is changed. Within a
 * topic, classes with their local attributes come first, then relations, then domains, and a
 * diagram is arranged once it is filled.
 */
#include "import/import.h"

#include "basics/ftools.h"
#include "basics/qvex.h"
#include "basics/qvtrace.h"
#include "basics/tsrstr.h"
#include "import/importCheck.h"
#include "import/readTransfer.h"
#include "import/roseFactory.h"
#include "import/typeText.h"
#include "interlis/iliDatDef.h"
#include "interlis/iliParser.h"
#include "rose/documentationText.h"
#include "rose/iliRepresentation.h"

#include <exception>
#include <memory>
#include <stdexcept>

namespace {

// The longest text of a Rose error that is shown.
constexpr std::size_t maxErrorText = 510;

std::string number(int32_t value)
{
    return ltostr(value, 10, 0);
}

// Every definition the import walks was made by its own factory.
template <class T>
T& importClass(auto* object)
{
    // Works on the dynamic type, since the definitions are handed around as their base types. A
    // null pointer fails the cast too and ends in the same exception, which importIli reports as a
    // failed import.
    T* result = dynamic_cast<T*>(object);
    if (!result)
        throw std::logic_error("definition not made by the import's factory");
    return *result;
}

roseAttribut& roseTypeOf(const LokalAttribut& local)
{
    // An attribute has either a type of its own or a reference to a domain; both come from the
    // factory as a roseAttribut, so the caller can ask either for its keyword.
    if (local.has_direct())
        return importClass<roseAttribut>(local.get_direct());
    return importClass<roseAttribut>(local.get_indirect());
}

// The numbers of the identifiers an attribute belongs to, joined by blanks.
// An identifier met for the first time in its topic gets the next number.
std::string identText(const Attribut& attr, int32_t& counter)
{
    std::string text;
    for (IdentDef* def : attr.identdefs) {
        auto& ident = importClass<roseIdentDef>(def);
        // The number is kept in the identifier itself, so every later attribute of the same
        // identifier gets the same one. With the counter at 0, an attribute in identifier X gives
        // "0", and a following one in X and Y gives "0 1".
        if (ident.identNumber.empty())
            ident.identNumber = number(counter++);
        if (!text.empty())
            text += ' ';
        text += ident.identNumber;
    }
    return text;
}

// The comments of the definition as the element's documentation; an element
// of a definition without comments is left as it is.
void document(const RoseElement& element, const DocumentationParts& parts)
{
    // The parts are passed as the definition's own lines, identifier lines, format lines, encoding
    // lines and end lines; callers leave the ones they do not have empty.
    const std::string text = documentationText(parts);
    if (!text.empty())
        element.setDocumentation(text);
}

// The top package's first class diagram. A model without one gets "Main"
// there, the diagram Rose gives every new model.
RoseClassDiagram topClassDiagram(const RosePackage& top)
{
    const RoseList<RoseClassDiagram> diagrams = top.classDiagramList();
    // Rose lists count from 1, so item 1 is the first and an empty list must be handled before it
    // is asked for.
    if (diagrams.itemCount() == 0)
        return top.newClassDiagram("Main");
    return diagrams.itemAt(1);
}

} // namespace

ImportReport Import::importIli(const RoseApplication& app, const FileChooser& chooseFile)
{
    application = app;
    // Starts from an empty report, so that a second import with the same object does not add to
    // the counts of the first.
    report = ImportReport{};
    std::string text;
    try {
        std::string fileName;
        if (!chooseFile(fileName)) {
            report.result = ImportResult::cancelled;
            return report;
        }
        import(fileName);
        report.result = ImportResult::imported;
        return report;
    } catch (const AutomationError& e) {
        // Rose's errors carry their text in description() and are cut to maxErrorText; the texts
        // of the other exceptions below are taken whole.
        text = e.description().substr(0, maxErrorText);
    } catch (const std::exception& e) {
        // Every EXroot, and the standard library's errors.
        text = e.what();
    }
    trace("Import", "importIli", __FILE__, __LINE__, 0, text.c_str());
    // Logging is itself a call to Rose and may fail for the same reason as the import. Its
    // exception must not escape, or the caller would get no report.
    try {
        application.logMessage("INTERLIS: " + text);
    } catch (...) {
        // Rose cannot even log; there is nobody left to tell.
    }
    report.result = ImportResult::failed;
    return report;
}

void Import::import(const std::string& fileName)
{
    // Declared first so that it outlives the definitions it made.
    roseFactory factory;
    yyerrListener errorListener;
    std::unique_ptr<TransferDef> transfer(readTransfer(fileName, &factory, errorListener));
    // Filled in before the model is touched, so a report with the result failed still names the
    // transfer and its model and holds the counts when a later step throws.
    report.transfer = transfer->name;
    report.model = transfer->get_datenmodell()->name;
    for (const auto& [name, topic] : transfer->get_datenmodell()->themen) {
        ++report.topics;
        report.tables += topic->tabellen.size();
    }

    RoseModel model = application.activeModel();
    RoseComponentPackage topComponents = model.topComponentPackage();

    std::string baseName;
    ftools::splitdir(fileName, &baseName);
    const std::string componentName = ftools::splitext(baseName);
    // Before anything is created: what the model cannot take is refused whole.
    checkImportable(model, *transfer, componentName, fileName);
    RoseComponent component = topComponents.newComponent(componentName);
    component.setComponentLanguage(iliComponentLanguage);
    component.setStereotype(ilistereo::Component);
    // The component is named up to the file name's first ".", so that a file
    // DM.01-AV-CH_24d.ili would come back as DM.ili; its own name, kept as
    // the component's file name, brings it back under the name it came from.
    if (baseName != componentName + ".ili")
        setIliProperty(component, iliprop::CodeName, baseName);

    RoseComponentDiagram componentDiagram = topComponents.componentDiagramList().itemAt(1);
    // Must be asked before showComponent adds the new item; afterwards the diagram would always
    // count as drawn, and a fresh one would never be arranged.
    const bool componentsDrawn = holdsItems(componentDiagram);
    componentDiagram.showComponent(component);
    tidyDiagram(componentDiagram, componentsDrawn, component);
    componentDiagram.redrawDiagram();
    componentDiagram.setDiagramFlag(false);

    RosePackage top = model.topPackage();
    RoseClassDiagram topDiagram = topClassDiagram(top);
    // Asked before the transfer package is shown, for the same reason as with the component
    // diagram.
    const bool topDrawn = holdsItems(topDiagram);

    RosePackage transferPackage = top.newSubPackage(transfer->name);
    transferPackage.setStereotype(ilistereo::Transfer);
    writeFormatProperties(transferPackage, *transfer);
    // The transfer package takes the comments of the format and the encoding too, as these get no
    // Rose element of their own.
    document(transferPackage, {transfer->documentation.lines(), {}, transfer->get_format()->documentation.lines(),
                               transfer->get_kodierung()->documentation.lines(),
                               transfer->get_kodierung()->documentation.endLines()});
    topDiagram.showPackage(transferPackage);
    tidyDiagram(topDiagram, topDrawn, transferPackage);
    topDiagram.redrawDiagram();

    DatenModell* definitions = transfer->get_datenmodell();
    RosePackage modelPackage = transferPackage.newSubPackage(definitions->name);
    modelPackage.setStereotype(ilistereo::Model);
    document(modelPackage, {definitions->documentation.lines(), {}, {}, {}, definitions->documentation.endLines()});
    RoseClassDiagram transferDiagram = transferPackage.newClassDiagram("Main");
    transferDiagram.showPackage(modelPackage);
    RoseClassDiagram modelDiagram = modelPackage.newClassDiagram("Main");

    // The map is walked by name, not in the order of the file; that order survives only in the
    // ModelPos property importTopic writes.
    for (auto& [name, topic] : definitions->themen)
        importTopic(*topic, modelPackage, modelDiagram, component);

    // The model's own domains are added to the diagram that already holds the topics, and only
    // then is it arranged, so that one arrangement covers both.
    importDomains(definitions->wertebereichdefmap, modelPackage, modelDiagram, component);
    tidyDiagram(modelDiagram);
    modelDiagram.redrawDiagram();
    modelDiagram.setDiagramFlag(false);

    importDomains(transfer->wertebereichdefmap, transferPackage, transferDiagram, component);
    tidyDiagram(transferDiagram);
    transferDiagram.redrawDiagram();
    transferDiagram.setDiagramFlag(false);
}

void Import::writeFormatProperties(const RosePackage& pkg, const TransferDef& transfer)
{
    const Format& format = *transfer.get_format();
    const Kodierung& code = *transfer.get_kodierung();
    // Format, encoding and transfer identifier are used without a test, so the transfer passed in
    // must have all three.
    const TransferID& tid = *code.get_transferid();

    setIliProperty(pkg, iliprop::FmtFree, iliFlagText(format.free != 0));
    // A free format has no line or identifier size, so both properties are written empty instead
    // of with a number that means nothing.
    setIliProperty(pkg, iliprop::FmtLinesize, format.free ? "" : number(format.linesize));
    setIliProperty(pkg, iliprop::FmtTIDsize, format.free ? "" : number(format.tidsize));
    setIliProperty(pkg, iliprop::CodeFont, code.font);
    setIliProperty(pkg, iliprop::CodeBlank, number(code.blankCode));
    setIliProperty(pkg, iliprop::CodeUndefined, number(code.undefinedCode));
    setIliProperty(pkg, iliprop::CodeContinue, number(code.continueCode));
    setIliProperty(pkg, iliprop::CodeTID, tidKindText(tid.kind));
    // The explanation text belongs to this one kind; for the others the property is not set at
    // all.
    if (tid.kind == tidkind::Erlaeuterung)
        setIliProperty(pkg, iliprop::CodeTIDErlaeuterung, tid.erlaeuterung);
}

void Import::importTopic(Thema& thema, const RosePackage& modelPackage, const RoseClassDiagram& modelDiagram,
                         const RoseComponent& component)
{
    auto& topic = importClass<roseThema>(&thema);
    // Counts through both passes and all tables of the topic: relations go on where the local
    // attributes stopped, and the next topic starts at 0 again.
    int32_t identCounter = 0;

    // Stored in the topic, and pkg refers to that stored handle, so the topic must outlive its use
    // here.
    topic.rosePackage = modelPackage.newSubPackage(topic.name);
    const RosePackage& pkg = topic.rosePackage;
    pkg.setStereotype(ilistereo::Topic);
    setIliProperty(pkg, iliprop::ModelPos, number(topic.position));
    document(pkg, {topic.documentation.lines(), {}, {}, {}, topic.documentation.endLines()});
    modelDiagram.showPackage(pkg);
    RoseClassDiagram topicDiagram = pkg.newClassDiagram("Main");

    // First pass: the classes with their local attributes.
    int32_t tablePos = 0;
    for (Tabelle* t : topic.tabellen) {
        auto& table = importClass<roseTabelle>(t);
        // Kept in the table because the second pass starts its relations from this class.
        table.roseClass = pkg.newClass(table.name);
        const RoseClass& cls = table.roseClass;
        cls.assignToComponent(component);
        setIliProperty(cls, iliprop::Optional, iliFlagText(table.optional != 0));
        setIliProperty(cls, iliprop::TopicPos, number(tablePos++));
        document(cls, {table.documentation.lines(), table.documentation.identLines(), {}, {}, table.documentation.endLines()});

        int32_t attrPos = 0;
        for (Attribut* attr : table.get_attrdef()->attribute) {
            // Counted before relations are skipped, so the position is the one among all
            // attributes of the table. With a local, a relation and a local attribute, this pass
            // writes 0 and 2 and the second pass writes 1.
            int32_t pos = attrPos++;
            if (!attr->has_lokalattribut())
                continue;
            const LokalAttribut& local = *attr->get_lokalattribut();
            RoseAttribute ra = cls.newAttribute(attr->name, roseTypeOf(local).typeKeyword(), "");
            setIliProperty(ra, iliprop::Optional, iliFlagText(attr->optional != 0));
            setIliProperty(ra, iliprop::Konsistenzbedingung, attr->erlaeuterung);
            setIliProperty(ra, iliprop::TablePos, number(pos));
            // Only a type of its own is written out here. An attribute that refers to a domain
            // gets no such text; the domain's class carries it, written by importDomains.
            if (local.has_direct())
                setIliProperty(ra, iliprop::Wertebereich, renderType(local.get_direct()));
            setIliProperty(ra, iliprop::Ident, identText(*attr, identCounter));
            document(ra, {attr->documentation.lines(), {}, {}, {}, {}});
        }
        topicDiagram.showClass(cls);
    }

    // Second pass: the relations, once every class of the topic exists.
    for (Tabelle* t : topic.tabellen) {
        auto& table = importClass<roseTabelle>(t);
        int32_t attrPos = 0;
        for (Attribut* attr : table.get_attrdef()->attribute) {
            // Must count exactly as in the first pass, relations and local attributes alike, or
            // two attributes of a table would share a TablePos.
            int32_t pos = attrPos++;
            if (!attr->has_bezattribut())
                continue;
            const Tabelle* target = attr->get_bezattribut()->get_Definition();
            // The target is given by name only, which is why its class has to exist already.
            RoseRelation relation = table.roseClass.newRelation(attr->name, target->name);
            RoseRelationEnd referencing = relation.firstEnd();
            RoseRelationEnd targetEnd = relation.secondEnd();
            // The relation can be followed only from the referencing table to its target, as the
            // attribute stands in the first and names the second.
            referencing.setEndNavigable(false);
            targetEnd.setEndNavigable(true);
            setIliProperty(referencing, iliprop::Konsistenzbedingung, attr->erlaeuterung);
            referencing.setEndMultiplicity(ilimultiplicity::One);
            // The attribute's OPTIONAL is kept as the multiplicity of the target end, not as a
            // property as with local attributes.
            targetEnd.setEndMultiplicity(attr->optional ? ilimultiplicity::ZeroOrOne : ilimultiplicity::One);
            // Position, identifiers, explanation and comments all go to the referencing end, the
            // side of the table that holds the attribute.
            setIliProperty(referencing, iliprop::TablePos, number(pos));
            setIliProperty(referencing, iliprop::Ident, identText(*attr, identCounter));
            document(referencing, {attr->documentation.lines(), {}, {}, {}, {}});
            topicDiagram.showRelation(relation);
        }
    }

    importDomains(topic.wertebereichdefmap, pkg, topicDiagram, component);
    tidyDiagram(topicDiagram);
    topicDiagram.redrawDiagram();
    topicDiagram.setDiagramFlag(false);
}

void Import::importDomains(const WertebereichDefMap* domains, const RosePackage& pkg,
                           const RoseClassDiagram& diagram, const RoseComponent& component)
{
    // A section without domains has no map; nothing is created or shown for it.
    if (!domains)
        return;
    for (const auto& [name, def] : domains->defs) {
        RoseClass cls = pkg.newClass(def->name);
        cls.assignToComponent(component);
        // The stereotype tells a domain's class from a table's, since both are plain classes in
        // the same package.
        cls.setStereotype(ilistereo::Domain);
        setIliProperty(cls, iliprop::Wertebereich, renderType(def->get_attributtyp()));
        setIliProperty(cls, iliprop::ModelPos, number(def->position));
        document(cls, {def->documentation.lines(), {}, {}, {}, {}});
        diagram.showClass(cls);
    }
}

void Import::tidyDiagram(const RoseDiagram& diagram)
{
    // Arranges every item, so this overload is for diagrams the import made or found empty; the
    // other one spares what the user has placed.
    diagram.arrangeDiagram();
    diagram.refreshDiagram();
    RoseList<RoseDiagramItem> items = diagram.diagramItems();
    // Rose counts the items from 1, so the last index is itemCount() itself.
    for (int i = 1; i <= items.itemCount(); ++i) {
        RoseDiagramItem item = items.itemAt(static_cast<int16_t>(i));
        item.setExtentA(item.fittedExtentA());
        item.setExtentB(item.fittedExtentB());
    }
}

bool Import::holdsItems(const RoseDiagram& diagram)
{
    return diagram.diagramItems().itemCount() > 0;
}

void Import::tidyDiagram(const RoseDiagram& diagram, bool drawnBefore, const RoseElement& added)
{
    // Nothing was placed by hand in an empty diagram, so it may be arranged as a whole.
    if (!drawnBefore) {
        tidyDiagram(diagram);
        return;
    }
    // The user's items keep their places and extents; the item of what the
    // import added stays where Rose put it, fitted to its text.
    diagram.refreshDiagram();
    RoseList<RoseDiagramItem> items = diagram.diagramItems();
    for (int i = 1; i <= items.itemCount(); ++i) {
        RoseDiagramItem item = items.itemAt(static_cast<int16_t>(i));
        // Compares the element an item shows with the one just added; each item showing it is
        // fitted, the others are passed over.
        if (!(item.itemElement() == added))
            continue;
        item.setExtentA(item.fittedExtentA());
        item.setExtentB(item.fittedExtentB());
    }
}

ImportReport importCommand(const RoseApplication& application, const FileChooser& chooseFile)
{
    // A new object for each command, so no report or application handle is carried from one import
    // to the next.
    Import command;
    return command.importIli(application, chooseFile);
}
