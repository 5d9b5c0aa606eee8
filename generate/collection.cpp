// Collection of a component's classes into a genTransferDef, with the checks
// of the representation rules. Every violation is one log line and counts
// once; the collection always goes on, so that one run shows them all.
// Nothing in Rose changes while it runs: each list's count is read once per
// walk over the list, and each package's stereotype, owner and name once per
// collection (PackageAnswers).
#include "generate/collection.h"

#include "basics/tsrstr.h"
#include "generate/genCast.h"
#include "generate/topicOrder.h"
#include "interlis/iliNames.h"
#include "rose/iliRepresentation.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace {

// Words that open or close a section of the file and belong to no type. END
// and ";" do belong to the line attributes of a surface, after LINEATTR, and
// so does OPTIONAL, which before LINEATTR would make the attribute optional.
constexpr std::array<std::string_view, 9> sectionWords = {
    "CODE", "DERIVATIVES", "DOMAIN", "FORMAT", "MODEL", "TABLE", "TOPIC", "TRANSFER", "VIEW",
};

// Compares the ranges directly instead of asking the C library, so the answer doesn't depend on
// the locale. An umlaut byte such as \xE4 is no letter here, and outside an explanation
// foreignPiece reports it as foreign.
bool asciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool asciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The first piece of a type text that cannot belong to a type, "" when there
// is none: a word of sectionWords, END, OPTIONAL or ";" before LINEATTR, an
// explanation without its closing "//", or a character that is no part of
// a token of the scanner (such as "!", which begins a comment).
std::string foreignPiece(const std::string& text)
{
    // Set by the word LINEATTR and not cleared again, so END, OPTIONAL and ";" are accepted from
    // there to the end of the text.
    bool lineAttributes = false;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // The contents of an explanation are skipped unread, so it may hold section words or any
        // character. In "//a;b//" the search from index 2 finds the closing marks at 5 and reading
        // goes on at 7. A single "/" doesn't come in here and ends in the last branch as foreign.
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            const std::size_t close = text.find("//", i + 2);
            if (close == std::string::npos)
                return "//";
            i = close + 2;
        } else if (asciiLetter(c) || asciiDigit(c)) {
            // Takes the longest run of letters, digits and "_" before comparing, so that TABLE_1
            // is one word and isn't mistaken for TABLE. Numbers are read here as well and match no
            // word. A "_" that begins a piece falls through to the last branch.
            const std::size_t start = i;
            while (i < text.size() && (asciiLetter(text[i]) || asciiDigit(text[i]) || text[i] == '_'))
                ++i;
            const std::string_view word(text.data() + start, i - start);
            if (word == "LINEATTR")
                lineAttributes = true;
            // The words of sectionWords are foreign even after LINEATTR; only END and OPTIONAL
            // depend on the flag.
            if (std::find(sectionWords.begin(), sectionWords.end(), word) != sectionWords.end() ||
                ((word == "END" || word == "OPTIONAL") && !lineAttributes))
                return std::string(word);
        } else if (c == ';') {
            if (!lineAttributes)
                return ";";
            ++i;
        } else if (c == '<' && i + 1 < text.size() && text[i + 1] == '-') {
            // The arrow is taken as one piece of two characters. "<" is missing from the character
            // list below, so without the "-" it is foreign.
            i += 2;
        } else if (std::string_view(" \t\r\n.,=:*[]()>+-").find(c) != std::string_view::npos) {
            ++i;
        } else {
            return std::string(1, c);
        }
    }
    return {};
}

}  // namespace

// Works in two phases because the tables refer to other classes: an attribute may name a domain,
// and a relation attribute needs its target table, either of which can come later in the class
// list. Phase 1 therefore places all classes before phase 2 looks anything up.
std::unique_ptr<genTransferDef> Collection::collect(const RoseList<RoseClass>& classes, int32_t* errors)
{
    // Both members belong to one run. Without the reset, a second collect on the same object would
    // count the old violations again and keep silent about split topics reported earlier.
    collectErrors = 0;
    splitTopicPackages.clear();
    std::unique_ptr<genTransferDef> transfer;
    PackageAnswers packages;

    // Phase 1: every class finds its place as a table or a domain.
    const int32_t classCount = classes.itemCount();
    // Rose lists count from 1 to itemCount, unlike the vectors and tokens used elsewhere here.
    // collectClass has already logged the reason when it gives false, so only the count is added.
    for (int32_t i = 1; i <= classCount; ++i) {
        if (!collectClass(classes.itemAt(static_cast<int16_t>(i)), packages, transfer))
            ++collectErrors;
    }
    // Kept before checkTransfer and phase 2 add their own violations, because the check for a
    // missing model below asks only about phase 1. Violations from checkDomain and
    // checkTopicPackage are included.
    const int32_t classErrors = collectErrors;

    if (transfer)
        checkTransfer(*transfer);

    // Phase 2: attributes, relation attributes and identifiers of the tables,
    // also after failures of phase 1; topics and tables in the order they are
    // written.
    if (transfer && transfer->has_datenmodell()) {
        // Topic names are checked here, once per topic; in collectClass the same name would be
        // reported for every class of the topic.
        for (genThema* topic : topicOrder(*transfer->get_datenmodell())) {
            checkName(topic->name, "des Themas");
            // Must come before collectTable, which reads the order of this list to decide whether
            // a relation's target stands above its table. The sort is stable, so tables of equal
            // position keep their order: A, B, C, D with positions 2, 0, 1, 0 become B, D, C, A.
            std::stable_sort(topic->tabellen.begin(), topic->tabellen.end(), [](Tabelle* a, Tabelle* b) {
                return gen<genTabelle>(a).position < gen<genTabelle>(b).position;
            });
            for (Tabelle* table : topic->tabellen)
                collectTable(*topic, gen<genTabelle>(table));
        }
    }

    // Domains alone make no INTERLIS text: the writer needs a model. Said only
    // when no class failed, since a failed class may well be the reason.
    if (transfer && !transfer->has_datenmodell() && classErrors == 0)
        collectError("Transfer <" + transfer->name + "> enth\xE4lt kein Modell.");

    // The count is handed out whether or not a definition is returned, so a caller can tell an
    // empty result with 0 violations (no class led to a transfer) from a failed one.
    if (errors != nullptr)
        *errors = collectErrors;
    // A tree with violations may lack attributes or whole classes, so it is destroyed here and
    // doesn't reach the writer.
    if (collectErrors > 0)
        transfer.reset();
    return transfer;
}

// For callers outside a collection: the answers live only for this one walk, so changes in Rose
// between two calls are seen.
bool Collection::findPackages(const RoseClass& cls, RosePackage& topic, RosePackage& model, RosePackage& transfer)
{
    PackageAnswers packages;
    return findPackages(cls, packages, topic, model, transfer);
}

// The three packages must be empty on entry, since a filled topic or model is taken as one already
// met on the way up and would be reported as nesting. After false they may be partly filled.
bool Collection::findPackages(const RoseClass& cls, PackageAnswers& packages, RosePackage& topic, RosePackage& model,
                            RosePackage& transfer)
{
    // Goes from the inside outwards; packages with another stereotype are passed over, so ordinary
    // packages may lie between topic, model and transfer.
    for (RosePackage package = cls.owningPackage(); !package.empty(); package = packages.owner(package)) {
        const std::string stereotype = packages.stereotype(package);
        if (stereotype == ilistereo::Topic) {
            // The topic found earlier is the inner one, because the walk goes up. For T1 inside T2
            // the line therefore says <T1> in <T2>.
            if (!topic.empty()) {
                log.error("Themen k\xF6nnen nicht geschachtelt werden (<" + packages.name(topic) + "> in <" +
                          packages.name(package) + ">).");
                return false;
            }
            topic = package;
        } else if (stereotype == ilistereo::Model) {
            if (!model.empty()) {
                log.error("Modelle k\xF6nnen nicht geschachtelt werden (<" + packages.name(model) + "> in <" +
                          packages.name(package) + ">).");
                return false;
            }
            model = package;
        } else if (stereotype == ilistereo::Transfer) {
            // The innermost transfer ends the walk; what lies above it is not looked at.
            transfer = package;
            return true;
        }
    }
    // Reaching the top without a transfer is no failure here. Which of the packages a class needs
    // depends on its kind, and collectClass decides that.
    return true;
}

// Two ways of reporting meet here. A check that stops the class logs directly and returns false,
// and collect adds the one count. A check after which the class is still collected uses
// collectError, which counts by itself. Using collectError before a return of false would count
// one violation twice.
bool Collection::collectClass(const RoseClass& cls, PackageAnswers& packages, std::unique_ptr<genTransferDef>& transfer)
{
    RosePackage topicPackage, modelPackage, transferPackage;
    if (!findPackages(cls, packages, topicPackage, modelPackage, transferPackage))
        return false;

    // A domain may stand directly in the model or in the transfer, so it can do without a topic or
    // a model. Any other class is a table and needs all three packages.
    const bool isDomain = cls.stereotype() == ilistereo::Domain;
    if (!isDomain && topicPackage.empty()) {
        log.error("Klasse <" + cls.elementName() + "> ist in keinem Thema.");
        return false;
    }
    if (!isDomain && modelPackage.empty()) {
        log.error("Klasse <" + cls.elementName() + "> ist in keinem Modell.");
        return false;
    }
    if (transferPackage.empty()) {
        log.error("Klasse <" + cls.elementName() + "> ist in keinem Transfer.");
        return false;
    }

    // The first class that gets this far creates the transfer; later classes only have their
    // transfer's name compared with it.
    if (!transfer) {
        transfer = std::make_unique<genTransferDef>(transferPackage, packages.name(transferPackage));
    } else {
        const std::string name = packages.name(transferPackage);
        if (transfer->name != name) {
            log.error("Mehr als ein Transfer definiert (<" + transfer->name + "> und <" + name + ">).");
            return false;
        }
    }

    // Leaves out just the domain that has a topic but no model. That one is rejected at the end of
    // this method, and checking its name and type too would add further lines for a class that has
    // no place.
    if (isDomain && (!modelPackage.empty() || topicPackage.empty()))
        checkDomain(cls);

    // From here on modelPackage is filled: tables without a model were turned away above, and a
    // domain comes in only when it has one.
    if (!isDomain || !modelPackage.empty()) {
        DatenModell* model = nullptr;
        if (transfer->has_datenmodell()) {
            model = transfer->get_datenmodell();
            const std::string name = packages.name(modelPackage);
            if (model->name != name) {
                log.error("Mehr als ein Modell definiert (<" + model->name + "> und <" + name + ">).");
                return false;
            }
        } else {
            auto created = std::make_unique<genDatenModell>(modelPackage, packages.name(modelPackage));
            model = created.get();
            transfer->attach_datenmodell(created.release());
        }

        // A domain goes to the innermost level it lies in: the topic's map when it has a topic,
        // otherwise the model's.
        if (!isDomain || !topicPackage.empty()) {
            const std::string topicName = packages.name(topicPackage);
            Thema* topic = nullptr;
            if (model->has_thema(topicName)) {
                topic = model->get_thema(topicName);
                // The topic keeps the package of the class that created it, and later classes are
                // compared with that one. A different package of the same name is reported, yet
                // the class is still added, so its own violations show up in the same run.
                checkTopicPackage(gen<genThema>(topic).roseElement, topicPackage, packages);
            } else {
                // The pointer is released only after add_thema has returned. Should the call
                // throw, `created` still owns the topic and frees it. The domains below are added
                // in the same way.
                auto created = std::make_unique<genThema>(topicPackage, topicName);
                model->add_thema(topicName, created.get());
                topic = created.release();
            }
            if (!isDomain) {
                auto table = std::make_unique<genTabelle>(cls);
                // Attached while still empty, because collectTable takes the table's attribute
                // definition for granted and fills it in phase 2.
                table->attach_attrdef(std::make_unique<AttrDef>().release());
                topic->add_tabelle(table.release());
            } else {
                auto domain = std::make_unique<genWertebereichDef>(cls);
                topic->get_wertebereichdefmap()->add_wertebereichdef(domain->name, domain.get());
                domain.release();
            }
        } else {
            auto domain = std::make_unique<genWertebereichDef>(cls);
            model->get_wertebereichdefmap()->add_wertebereichdef(domain->name, domain.get());
            domain.release();
        }
        return true;
    }

    // Only domains without a model are left. Inside a topic that is a violation; without a topic
    // the domain belongs to the transfer itself.
    if (!topicPackage.empty()) {
        log.error("Wertebereich <" + cls.elementName() + "> ist in einem Thema <" + packages.name(topicPackage) +
                  "> aber in kleinem Modell.");
        return false;
    }

    auto domain = std::make_unique<genWertebereichDef>(cls);
    transfer->get_wertebereichdefmap()->add_wertebereichdef(domain->name, domain.get());
    domain.release();
    return true;
}

// Runs for each class that meets an existing topic, hence the list of packages already reported.
// If A::T created the topic and B::T holds ten classes, one line is logged, not ten. A third
// package C::T gets a line of its own.
void Collection::checkTopicPackage(const RosePackage& first, const RosePackage& package, PackageAnswers& packages)
{
    if (package == first)
        return;
    for (const RosePackage& reported : splitTopicPackages)
        if (package == reported)
            return;
    splitTopicPackages.push_back(package);
    collectError("Thema <" + packages.name(package) + "> ist in zwei Paketen definiert (<" + packagePath(first, packages) +
                 "> und <" + packagePath(package, packages) + ">).");
}

std::string Collection::packagePath(const RosePackage& package, PackageAnswers& packages)
{
    // Walked up in a loop, as the packages may nest deeply; the top package
    // of the model (which has no owner) is not part of the path.
    std::vector<std::string> names;
    // The owner is asked before the name is stored, since a missing owner is what marks the top
    // package. For the top package itself the path is empty.
    for (RosePackage p = package; !p.empty();) {
        RosePackage owner = packages.owner(p);
        if (owner.empty())
            break;
        names.push_back(packages.name(p));
        p = std::move(owner);
    }
    std::string path;
    // The names were gathered from the inside out, so N, M, T is read backwards to give "T::M::N".
    for (auto name = names.rbegin(); name != names.rend(); ++name)
        path += (path.empty() ? "" : "::") + *name;
    return path;
}

// Needs phase 1 to be complete and the topic's tables to be sorted. Attributes come first, then
// relation ends; both go into the same attrdef and share the identifier map, so one IDENT clause
// can hold both kinds. An entry that can't be resolved is logged and left out, and the rest is
// still checked.
void Collection::collectTable(genThema& topic, genTabelle& table)
{
    AttrDef& attrdef = *table.get_attrdef();
    std::map<std::string, IdentDef*> idents;   // identifier key -> its IDENT clause
    checkName(table.name, "der Tabelle");
    const std::string owner = "der Tabelle <" + table.name + ">";

    const RoseList<RoseAttribute> attributes = table.roseElement.attributeList();
    const int32_t attributeCount = attributes.itemCount();
    int32_t definitions = attributeCount;   // attributes and relation attributes, also failed ones
    for (int32_t i = 1; i <= attributeCount; ++i) {
        const RoseAttribute roseAttribute = attributes.itemAt(static_cast<int16_t>(i));
        const std::string type = roseAttribute.attributeType();
        const std::string attributeName = roseAttribute.elementName();
        checkName(attributeName, "des Attributs " + owner);
        auto lokal = std::make_unique<LokalAttribut>();
        // A type is either a base type keyword, whose details stand in the "Wertebereich" property
        // and are checked as text, or the name of a domain that must already be known.
        if (isBaseTypeKeyword(type)) {
            checkTypeText(iliProperty(roseAttribute, iliprop::Wertebereich),
                          "Attribut <" + table.name + "." + attributeName + ">");
            lokal->attach_direct(std::make_unique<genAttributtyp>(roseAttribute).release());
        } else if (!topic.hasWertebereich(type)) {
            collectError("Attribut <" + table.name + "." + attributeName + ">: Wertebereich <" +
                         type + "> nicht definiert.");
            // The attribute is left out of the table and its identifier keys aren't read. It still
            // counts in `definitions`, so the table isn't also reported as having no attributes.
            continue;
        } else {
            auto reference = std::make_unique<Wertebereich>();
            reference->attach_Definition(topic.findWertebereich(type));
            lokal->attach_indirect(reference.release());
        }
        auto attribute = std::make_unique<genAttribut>();
        attribute->attach_lokalattribut(lokal.release());
        attribute->name = attributeName;
        attribute->optional = iliFlag(iliProperty(roseAttribute, iliprop::Optional)) ? 1 : 0;
        attribute->erlaeuterung = iliProperty(roseAttribute, iliprop::Konsistenzbedingung);
        checkExplanation(attribute->erlaeuterung, "Attribut <" + table.name + "." + attributeName + ">",
                         iliprop::Konsistenzbedingung);
        attribute->position = iliNumber(iliProperty(roseAttribute, iliprop::TablePos));
        attribute->documentation.set(Documentation::own, documentationLines(roseAttribute));
        // The reference is taken before release() empties the unique_ptr; collectIdents needs the
        // attribute afterwards.
        genAttribut& added = *attribute;
        attrdef.add_attribut(attribute.release());
        collectIdents(roseAttribute, added, attrdef, idents);
    }

    const RoseList<RoseRelationEnd> ends = table.roseElement.relationEndList();
    const int32_t endCount = ends.itemCount();
    for (int32_t i = 1; i <= endCount; ++i) {
        const RoseRelationEnd end = ends.itemAt(static_cast<int16_t>(i));
        const RoseRelation relation = end.endRelation();
        // `end` is this table's side of the relation and `other` the far side. Which of the two is
        // the relation's first end is not fixed, so both are tried.
        RoseRelationEnd other = relation.firstEnd();
        if (other == end)
            other = relation.secondEnd();

        if (!other.endNavigable()) {
            if (!end.endNavigable())
                collectError("Beziehung " + end.endClassName() + "->" + other.endClassName() +
                             ": darf nicht in beiden Richtungen nicht navigierbar sein.");
            // Navigable only here: the relation attribute belongs to the other table.
            continue;
        }
        // Counted only when the relation attribute belongs to this table. A table that has nothing
        // but relations navigable from the other side therefore still counts as having no
        // attributes.
        ++definitions;

        const RoseClass targetClass = other.endClass();
        Tabelle* target = nullptr;
        // Searched by Rose class and not by name, and only among this topic's tables. A target in
        // another topic, or a domain class, is not found.
        for (Tabelle* candidate : topic.tabellen) {
            if (gen<genTabelle>(candidate).roseElement == targetClass) {
                target = candidate;
                break;
            }
        }
        if (target == nullptr) {
            collectError("Beziehungsattribut " + table.name + "->" + other.endClassName() +
                         ": Zieltabelle ist nicht im selben Thema definiert.");
            continue;
        }
        // The reader knows only the tables above the one it reads.
        const auto own = std::find(topic.tabellen.begin(), topic.tabellen.end(), &table);
        // The search stops before the table itself. With the order A, B, C and B as the table,
        // target A is found, while C and B itself are not and give a violation. The attribute is
        // built all the same, so the checks below still run.
        if (std::find(topic.tabellen.begin(), own, target) == own)
            collectError("Beziehungsattribut " + table.name + "->" + other.endClassName() +
                         ": Zieltabelle muss vor der Tabelle stehen (TopicPos).");

        auto reference = std::make_unique<BezAttribut>();
        reference->attach_Definition(target);
        auto attribute = std::make_unique<genAttribut>();
        attribute->attach_bezattribut(reference.release());
        // Name and multiplicity come from the far end, since they describe the target.
        // Explanation, position, documentation and identifier keys are read further down from this
        // table's own end. Without a role name, the target's class name serves.
        attribute->name = other.elementName();
        if (attribute->name.empty())
            attribute->name = other.endClassName();
        checkName(attribute->name, "des Beziehungsattributs " + owner);
        const std::string multiplicity = other.endMultiplicity();
        if (multiplicity == ilimultiplicity::ZeroOrOne) {
            attribute->optional = 1;
        } else if (multiplicity != ilimultiplicity::One) {
            collectError("Beziehungsattribut " + table.name + "->" + other.endClassName() +
                         ": unzul\xE4ssige Kardinalit\xE4t (" + multiplicity + ").");
        }
        attribute->erlaeuterung = iliProperty(end, iliprop::Konsistenzbedingung);
        checkExplanation(attribute->erlaeuterung, "Beziehungsattribut " + table.name + "->" + other.endClassName(),
                         iliprop::Konsistenzbedingung);
        attribute->position = iliNumber(iliProperty(end, iliprop::TablePos));
        attribute->documentation.set(Documentation::own, documentationLines(end));
        genAttribut& added = *attribute;
        attrdef.add_attribut(attribute.release());
        collectIdents(end, added, attrdef, idents);
    }

    if (definitions == 0)
        collectError("Tabelle <" + table.name + "> hat keine Attribute.");

    // Done last, so that attributes and relation attributes mix by position. Equal positions keep
    // the order they had. Only pointers are moved, so the attributes entered in the IDENT clauses
    // stay valid.
    std::stable_sort(attrdef.attribute.begin(), attrdef.attribute.end(), [](Attribut* a, Attribut* b) {
        return gen<genAttribut>(a).position < gen<genAttribut>(b).position;
    });
}

// Called once per run, after phase 1, so a bad transfer or model name gives one line however many
// classes lie below it.
void Collection::checkTransfer(const genTransferDef& transfer)
{
    checkName(transfer.name, "des Transfers");
    const std::string tid = iliProperty(transfer.roseElement, iliprop::CodeTID);
    // Asked from the property again, because the kind stored in the tree is 0 for a missing text
    // as well as for an unknown one and couldn't tell the two messages apart.
    if (tid.empty())
        collectError("Transfer <" + transfer.name + "> hat keine CodeTID.");
    else if (tidKind(tid) == 0)
        collectError("Transfer <" + transfer.name + ">: CodeTID <" + tid +
                     "> ist nicht I16, I32, ANY oder Erlaeuterung.");
    const Kodierung& code = *transfer.get_kodierung();
    checkExplanation(code.font, "Transfer <" + transfer.name + ">", iliprop::CodeFont);
    // The constructor of genTransferDef fills this text only for the kind Erlaeuterung; for the
    // others there is nothing to object to.
    if (code.has_transferid())
        checkExplanation(code.get_transferid()->erlaeuterung, "Transfer <" + transfer.name + ">",
                         iliprop::CodeTIDErlaeuterung);
    if (transfer.has_datenmodell())
        checkName(transfer.get_datenmodell()->name, "des Modells");
}

// Gives at most one line per text: "a//" fails the first test and isn't reported again for its
// last "/". An empty text passes, as an explanation may be missing.
void Collection::checkExplanation(const std::string& text, const std::string& element, const char* property)
{
    // An explanation ends at the first "//"; a last "/" would join the closing marks.
    if (text.find("//") != std::string::npos)
        collectError(element + ": " + property + " <" + text + "> enth\xE4lt <//>.");
    else if (!text.empty() && text.back() == '/')
        collectError(element + ": " + property + " <" + text + "> endet mit </>.");
}

// Called in phase 1, because phase 2 walks only the tables and would not come across a domain.
void Collection::checkDomain(const RoseClass& cls)
{
    const std::string name = cls.elementName();
    checkName(name, "des Wertebereichs");
    checkTypeText(iliProperty(cls, iliprop::Wertebereich), "Wertebereich <" + name + ">");
}

void Collection::checkName(const std::string& name, const std::string& owner)
{
    // The reserved words are asked only for a well-formed name, so one name gives at most one
    // line.
    if (!isIliName(name))
        collectError("Name <" + name + "> " + owner + " ist kein INTERLIS-Name.");
    else if (isIliKeyword(name))
        collectError("Name <" + name + "> " + owner + " ist ein reserviertes Wort von INTERLIS.");
}

void Collection::checkTypeText(const std::string& text, const std::string& element)
{
    // Also true for an empty text. The return matters for the message: foreignPiece finds nothing
    // wrong with blanks, so this is the only place where a missing type is noticed.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        collectError(element + " hat keinen Typ (Wertebereich ist leer).");
        return;
    }
    const std::string piece = foreignPiece(text);
    if (!piece.empty())
        collectError(element + ": <" + piece + "> geh\xF6rt zu keinem Typ (Wertebereich <" + text + ">).");
}

void Collection::collectIdents(const RoseElement& source, Attribut& attribute, AttrDef& attrdef,
                             std::map<std::string, IdentDef*>& idents)
{
    StringTokenizer keys;
    keys.tokenize(iliProperty(source, iliprop::Ident));
    for (int32_t k = 0; k < keys.count(); ++k) {
        // A reference to the map's slot, which is null when the key is new; assigning to it below
        // records the clause for later attributes. If attribute a has the keys 1 and 2 and b has
        // 2, clause 1 holds a, and clause 2 holds a and b.
        IdentDef*& ident = idents[keys.token(k)];
        if (ident == nullptr) {
            auto created = std::make_unique<IdentDef>();
            attrdef.add_identdef(created.get());
            // The attrdef owns the clause from here on; the map only borrows the pointer until
            // collectTable ends.
            ident = created.release();
        }
        ident->add_attribut(&attribute);
    }
}

// For violations after which the work goes on. Where collectClass gives up a class, it logs
// directly and collect does the counting.
void Collection::collectError(const std::string& text)
{
    log.error(text);
    ++collectErrors;
}
