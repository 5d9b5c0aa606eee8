/*
 * Turns Rose elements into objects of the data definition: the constructors read name, flags,
 * numbers and documentation, and the collection then links the objects into a tree. Each object
 * also keeps its Rose element, from which later steps read further properties. Nothing is reported
 * here; a missing or unreadable number becomes 0 or a default, and the violations are found by the
 * collection. Documentation is split into parts, and a part for which an object has no place of
 * its own is added to its main text, so no line is lost.
 */
#include "generate/genClasses.h"

#include "rose/documentationText.h"
#include "rose/iliRepresentation.h"

#include <memory>
#include <utility>

namespace {

// A character code of the CODE section; 0 (also empty or unreadable text)
// stands for the default character.
int32_t characterCode(const RosePackage& package, const char* property, int32_t defaultCode)
{
    const int32_t code = iliNumber(iliProperty(package, property));
    return code == 0 ? defaultCode : code;
}

// Takes pointers because an initializer_list of vectors would copy each one. The lines are copied
// in the order of the arguments and the parts stay intact, so callers may move other parts out
// afterwards.
std::vector<std::string> joined(std::initializer_list<const std::vector<std::string>*> parts)
{
    std::vector<std::string> lines;
    for (const std::vector<std::string>* part : parts)
        lines.insert(lines.end(), part->begin(), part->end());
    return lines;
}

}  // namespace

// For elements with a single place for text, such as attributes, relation ends and domains: all
// five parts become one, in this fixed order.
std::vector<std::string> documentationLines(const RoseElement& element)
{
    const DocumentationParts p = documentationParts(element.documentation());
    return joined({&p.own, &p.ident, &p.format, &p.code, &p.end});
}

genTransferDef::genTransferDef(const RosePackage& package) : genTransferDef(package, package.elementName()) {}

// Takes the name from the caller, so the collection can pass the one it has already asked for; the
// shorter constructor asks Rose itself.
genTransferDef::genTransferDef(const RosePackage& package, std::string packageName) : roseElement(package)
{
    name = std::move(packageName);
    // The empty map is attached at once, because the collection adds domains to it without asking
    // whether it exists. Model and topic do the same.
    attach_wertebereichdefmap(std::make_unique<WertebereichDefMap>().release());

    auto format = std::make_unique<Format>();
    format->free = iliFlag(iliProperty(roseElement, iliprop::FmtFree)) ? 1 : 0;
    format->linesize = iliNumber(iliProperty(roseElement, iliprop::FmtLinesize));
    format->tidsize = iliNumber(iliProperty(roseElement, iliprop::FmtTIDsize));

    auto kodierung = std::make_unique<Kodierung>();
    kodierung->font = iliProperty(roseElement, iliprop::CodeFont);
    kodierung->blankCode = characterCode(roseElement, iliprop::CodeBlank, defaultcode::Blank);
    kodierung->undefinedCode = characterCode(roseElement, iliprop::CodeUndefined, defaultcode::Undefined);
    kodierung->continueCode = characterCode(roseElement, iliprop::CodeContinue, defaultcode::Continue);

    auto transferid = std::make_unique<TransferID>();
    transferid->kind = tidKind(iliProperty(roseElement, iliprop::CodeTID));
    // The text is taken over only for this kind; one left in the property under another kind is
    // ignored.
    if (transferid->kind == tidkind::Erlaeuterung)
        transferid->erlaeuterung = iliProperty(roseElement, iliprop::CodeTIDErlaeuterung);

    DocumentationParts p = documentationParts(roseElement.documentation());
    // A transfer has places for more parts than the other elements: those on format and code go to
    // the objects of these sections, and the end part goes to the coding's end.
    documentation.set(Documentation::own, joined({&p.own, &p.ident}));
    format->documentation.set(Documentation::own, std::move(p.format));
    kodierung->documentation.set(Documentation::own, std::move(p.code));
    kodierung->documentation.set(Documentation::end, std::move(p.end));

    attach_format(format.release());
    // The transfer id has to be attached before the next line, where release() empties
    // `kodierung`.
    kodierung->attach_transferid(transferid.release());
    attach_kodierung(kodierung.release());
}

genTransferDef::~genTransferDef() = default;

genDatenModell::genDatenModell(const RosePackage& package) : genDatenModell(package, package.elementName()) {}

genDatenModell::genDatenModell(const RosePackage& package, std::string packageName) : roseElement(package)
{
    name = std::move(packageName);
    DocumentationParts p = documentationParts(roseElement.documentation());
    // Format and code parts have no section of their own in a model, so they follow the main text;
    // only the end part stays separate.
    documentation.set(Documentation::own, joined({&p.own, &p.ident, &p.format, &p.code}));
    documentation.set(Documentation::end, std::move(p.end));
    attach_wertebereichdefmap(std::make_unique<WertebereichDefMap>().release());
}

genDatenModell::~genDatenModell() = default;

genThema::genThema(const RosePackage& package) : genThema(package, package.elementName()) {}

genThema::genThema(const RosePackage& package, std::string packageName) : roseElement(package)
{
    name = std::move(packageName);
    DocumentationParts p = documentationParts(roseElement.documentation());
    documentation.set(Documentation::own, joined({&p.own, &p.ident, &p.format, &p.code}));
    documentation.set(Documentation::end, std::move(p.end));
    position = iliNumber(iliProperty(roseElement, iliprop::ModelPos));
    attach_wertebereichdefmap(std::make_unique<WertebereichDefMap>().release());
}

genThema::~genThema() = default;

// Doesn't create the attribute definition; collectClass attaches an empty one. The position read
// here is what phase 2 sorts the tables by.
genTabelle::genTabelle(const RoseClass& cls) : roseElement(cls)
{
    name = roseElement.elementName();
    optional = iliFlag(iliProperty(roseElement, iliprop::Optional)) ? 1 : 0;
    position = iliNumber(iliProperty(roseElement, iliprop::TopicPos));
    DocumentationParts p = documentationParts(roseElement.documentation());
    documentation.set(Documentation::own, joined({&p.own, &p.format, &p.code}));
    // Unlike the other elements, a table keeps the identifier part separate and doesn't add it to
    // the main text.
    documentation.set(Documentation::ident, std::move(p.ident));
    documentation.set(Documentation::end, std::move(p.end));
}

genTabelle::~genTabelle() = default;

genAttribut::~genAttribut() = default;

// Only keeps the Rose attribute; its type text is not read here, and collectTable has checked it
// before.
genAttributtyp::genAttributtyp(const RoseAttribute& attribute) : roseElement(attribute) {}

genAttributtyp::~genAttributtyp() = default;

genWertebereichDef::genWertebereichDef(const RoseClass& cls) : roseElement(cls)
{
    name = roseElement.elementName();
    const std::string place = iliProperty(roseElement, iliprop::ModelPos);
    // Tells a domain without a position from one at position 0, since iliNumber gives 0 for both:
    // "" leaves placed false, "0" makes it true.
    placed = !place.empty();
    position = iliNumber(place);
    documentation.set(Documentation::own, documentationLines(roseElement));
}

genWertebereichDef::~genWertebereichDef() = default;
