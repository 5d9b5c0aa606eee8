// Collection of a component's classes into a genTransferDef, with the checks
// of the representation rules. Every violation is one log line and counts
// once; the collection always goes on, so that one run shows them all.
#include "generate/generate.h"

#include "basics/tsrstr.h"
#include "generate/genCast.h"
#include "rose/iliRepresentation.h"

#include <algorithm>
#include <vector>

// Works in two phases, because attributes and relations refer to other entries of the topic: a
// relation's target table is searched in topic.tabellen, which is complete only after every class
// has been placed. The caller gets either a result without any counted error or null. Null also
// comes back with zero errors when the list of classes is empty.
std::unique_ptr<genTransferDef> Generate::collect(const RoseList<RoseClass>& classes, int32_t* errors)
{
    collectErrors = 0;
    std::unique_ptr<genTransferDef> transfer;

    // Phase 1: every class finds its place as a table or a domain.
    for (int32_t i = 1; i <= classes.itemCount(); ++i) {
        // collectClass logs its own reason and returns false, and the count is raised here. It
        // must therefore use logError and not collectError, which would count the same failure
        // twice.
        if (!collectClass(classes.itemAt(static_cast<int16_t>(i)), transfer))
            ++collectErrors;
    }

    // Phase 2: attributes, relation attributes and identifiers of the tables,
    // also after failures of phase 1.
    if (transfer && transfer->has_datenmodell()) {
        // Topics exist only below a model, so a transfer holding nothing but its own domains has
        // no tables to fill.
        for (const auto& entry : transfer->get_datenmodell()->themen) {
            genThema& topic = gen<genThema>(entry.second);
            const std::vector<Tabelle*> tables = topic.tabellen;
            for (Tabelle* table : tables)
                collectTable(topic, gen<genTabelle>(table));
            // Tables are put in the order of their position; those with equal positions keep the
            // order in which their classes were collected.
            std::stable_sort(topic.tabellen.begin(), topic.tabellen.end(), [](Tabelle* a, Tabelle* b) {
                return gen<genTabelle>(a).position < gen<genTabelle>(b).position;
            });
        }
    }

    // Domains alone make no INTERLIS text: the writer needs a model. Said only
    // when nothing else is wrong, since a failed class may well be the reason.
    if (transfer && !transfer->has_datenmodell() && collectErrors == 0)
        collectError("Transfer <" + transfer->name + "> enth\xE4lt kein Modell.");

    // The count is optional for the caller; null means that only the result is of interest.
    if (errors != nullptr)
        *errors = collectErrors;
    // One error is enough to discard everything collected, so a partly filled transfer does not
    // reach the caller.
    if (collectErrors > 0)
        transfer.reset();
    return transfer;
}

// Walks outwards from the class's own package and stops at the first transfer package. Packages
// with other stereotypes are passed over. It returns false only for nested topics or nested
// models; a package kind that was not found simply stays empty, and collectClass decides whether
// that is an error. The three package arguments must be empty on entry, since a filled one would
// be taken for nesting.
bool Generate::findPackages(const RoseClass& cls, RosePackage& topic, RosePackage& model, RosePackage& transfer)
{
    for (RosePackage package = cls.owningPackage(); !package.empty(); package = package.owningPackage()) {
        const std::string stereotype = package.stereotype();
        if (stereotype == ilistereo::Topic) {
            // The topic found earlier is the inner one and the current package the outer one,
            // which gives the order of the names in the message.
            if (!topic.empty()) {
                logError("Themen k\xF6nnen nicht geschachtelt werden (<" + topic.elementName() + "> in <" +
                         package.elementName() + ">).");
                return false;
            }
            topic = package;
        } else if (stereotype == ilistereo::Model) {
            if (!model.empty()) {
                logError("Modelle k\xF6nnen nicht geschachtelt werden (<" + model.elementName() + "> in <" +
                         package.elementName() + ">).");
                return false;
            }
            model = package;
        } else if (stereotype == ilistereo::Transfer) {
            transfer = package;
            return true;
        }
    }
    return true;
}

// Places one class and creates the transfer, model and topic above it when they are first needed.
// Tables need all three levels. A domain needs only the transfer and is stored at the innermost
// level it has: in the topic, in the model, or in the transfer itself. On false, the reason has
// been logged, and levels created before the failure remain in place.
bool Generate::collectClass(const RoseClass& cls, std::unique_ptr<genTransferDef>& transfer)
{
    RosePackage topicPackage, modelPackage, transferPackage;
    if (!findPackages(cls, topicPackage, modelPackage, transferPackage))
        return false;

    const bool isDomain = cls.stereotype() == ilistereo::Domain;
    if (!isDomain && topicPackage.empty()) {
        logError("Klasse <" + cls.elementName() + "> ist in keinem Thema.");
        return false;
    }
    if (!isDomain && modelPackage.empty()) {
        logError("Klasse <" + cls.elementName() + "> ist in keinem Modell.");
        return false;
    }
    if (transferPackage.empty()) {
        logError("Klasse <" + cls.elementName() + "> ist in keinem Transfer.");
        return false;
    }

    if (!transfer) {
        transfer = std::make_unique<genTransferDef>(transferPackage);
    } else {
        const std::string name = transferPackage.elementName();
        // Compared by name, so classes from two transfer packages of the same name end up in one
        // transfer. The first class that gets this far determines the name for all later ones.
        if (transfer->name != name) {
            logError("Mehr als ein Transfer definiert (<" + transfer->name + "> und <" + name + ">).");
            return false;
        }
    }

    // Entered by every table and by domains inside a model; for a table, the checks above
    // guarantee that both packages are set.
    if (!isDomain || !modelPackage.empty()) {
        DatenModell* model = nullptr;
        if (transfer->has_datenmodell()) {
            model = transfer->get_datenmodell();
            const std::string name = modelPackage.elementName();
            if (model->name != name) {
                logError("Mehr als ein Modell definiert (<" + model->name + "> und <" + name + ">).");
                return false;
            }
        } else {
            auto created = std::make_unique<genDatenModell>(modelPackage);
            model = created.get();
            transfer->attach_datenmodell(created.release());
        }

        // A domain that has a model but no topic skips this branch and is stored with the model.
        if (!isDomain || !topicPackage.empty()) {
            const std::string topicName = topicPackage.elementName();
            Thema* topic = nullptr;
            if (model->has_thema(topicName)) {
                topic = model->get_thema(topicName);
            } else {
                auto created = std::make_unique<genThema>(topicPackage);
                // Ownership is given up only after the add has returned. If the add throws, the
                // unique_ptr still frees the topic. The domains below are handed over in the same
                // way.
                model->add_thema(topicName, created.get());
                topic = created.release();
            }
            if (!isDomain) {
                auto table = std::make_unique<genTabelle>(cls);
                // Every table starts with an empty attribute definition; collectTable dereferences
                // it without a check.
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

    // Reached only by domains without a model. A topic around such a domain is an error, because
    // topics are kept inside a model.
    if (!topicPackage.empty()) {
        logError("Wertebereich <" + cls.elementName() + "> ist in einem Thema <" + topicPackage.elementName() +
                 "> aber in kleinem Modell.");
        return false;
    }

    auto domain = std::make_unique<genWertebereichDef>(cls);
    transfer->get_wertebereichdefmap()->add_wertebereichdef(domain->name, domain.get());
    domain.release();
    return true;
}

// Fills one table, first from the attributes of its class, then from its relations, and finally
// sorts both kinds together by position. Errors are logged and counted while the loops go on. The
// table needs its attribute definition from collectClass, and the topic must already hold all its
// tables.
void Generate::collectTable(genThema& topic, genTabelle& table)
{
    AttrDef& attrdef = *table.get_attrdef();
    // Shared by both loops, so an attribute and a relation attribute with the same key end up in
    // the same clause. It is local to the call, so equal keys in different tables stay separate.
    std::map<std::string, IdentDef*> idents;   // identifier key -> its IDENT clause

    const RoseList<RoseAttribute> attributes = table.roseElement.attributeList();
    for (int32_t i = 1; i <= attributes.itemCount(); ++i) {
        const RoseAttribute roseAttribute = attributes.itemAt(static_cast<int16_t>(i));
        const std::string type = roseAttribute.attributeType();
        auto lokal = std::make_unique<LokalAttribut>();
        // A base type is described by the attribute itself; any other type name must be a domain
        // that the topic can find, and the attribute then refers to that definition.
        if (isBaseTypeKeyword(type)) {
            lokal->attach_direct(std::make_unique<genAttributtyp>(roseAttribute).release());
        } else if (!topic.hasWertebereich(type)) {
            collectError("Attribut <" + table.name + "." + roseAttribute.elementName() + ">: Wertebereich <" +
                         type + "> nicht definiert.");
            // The attribute is left out entirely, identifiers included; the counted error makes
            // collect discard the result anyway.
            continue;
        } else {
            auto reference = std::make_unique<Wertebereich>();
            reference->attach_Definition(topic.findWertebereich(type));
            lokal->attach_indirect(reference.release());
        }
        auto attribute = std::make_unique<genAttribut>();
        attribute->attach_lokalattribut(lokal.release());
        attribute->name = roseAttribute.elementName();
        attribute->optional = iliFlag(iliProperty(roseAttribute, iliprop::Optional)) ? 1 : 0;
        attribute->erlaeuterung = iliProperty(roseAttribute, iliprop::Konsistenzbedingung);
        attribute->position = iliNumber(iliProperty(roseAttribute, iliprop::TablePos));
        // The reference is taken before release() empties the unique_ptr. The object lives on in
        // attrdef, and collectIdents needs it afterwards.
        genAttribut& added = *attribute;
        attrdef.add_attribut(attribute.release());
        collectIdents(roseAttribute, added, attrdef, idents);
    }

    const RoseList<RoseRelationEnd> ends = table.roseElement.relationEndList();
    for (int32_t i = 1; i <= ends.itemCount(); ++i) {
        const RoseRelationEnd end = ends.itemAt(static_cast<int16_t>(i));
        const RoseRelation relation = end.endRelation();
        // The list gives this table's end of the relation; the other end supplies the target, the
        // name and the multiplicity.
        RoseRelationEnd other = relation.firstEnd();
        if (other == end)
            other = relation.secondEnd();

        // A relation attribute arises in the table from which the other end can be reached. If
        // both ends are navigable, neither table stops here, so each one refers to the other.
        if (!other.endNavigable()) {
            if (!end.endNavigable())
                collectError("Beziehung " + end.endClassName() + "->" + other.endClassName() +
                             ": darf nicht in beiden Richtungen nicht navigierbar sein.");
            // Navigable only here: the relation attribute belongs to the other table.
            continue;
        }

        const RoseClass targetClass = other.endClass();
        Tabelle* target = nullptr;
        for (Tabelle* candidate : topic.tabellen) {
            // Compares the model elements and not their names, so a class of the same name in
            // another topic is not taken for the target.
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

        auto reference = std::make_unique<BezAttribut>();
        reference->attach_Definition(target);
        auto attribute = std::make_unique<genAttribut>();
        attribute->attach_bezattribut(reference.release());
        attribute->name = other.elementName();
        // An end without a name of its own lends the attribute the name of its target class.
        if (attribute->name.empty())
            attribute->name = other.endClassName();
        const std::string multiplicity = other.endMultiplicity();
        if (multiplicity == ilimultiplicity::ZeroOrOne) {
            attribute->optional = 1;
        } else if (multiplicity != ilimultiplicity::One) {
            // The error is counted, but the attribute is still added, so that its identifiers are
            // collected as well.
            collectError("Beziehungsattribut " + table.name + "->" + other.endClassName() +
                         ": unzul\xE4ssige Kardinalit\xE4t (" + multiplicity + ").");
        }
        // These properties are read from this table's end, although name and multiplicity come
        // from the other one.
        attribute->erlaeuterung = iliProperty(end, iliprop::Konsistenzbedingung);
        attribute->position = iliNumber(iliProperty(end, iliprop::TablePos));
        genAttribut& added = *attribute;
        attrdef.add_attribut(attribute.release());
        collectIdents(end, added, attrdef, idents);
    }

    // Equal positions keep the order of adding, attributes before relation attributes. With
    // attributes A at 2 and B at 1 and a relation attribute R at 1, the order becomes B, R, A.
    std::stable_sort(attrdef.attribute.begin(), attrdef.attribute.end(), [](Attribut* a, Attribut* b) {
        return gen<genAttribut>(a).position < gen<genAttribut>(b).position;
    });
}

// Enters an attribute into every identifier its property names. With the keys 1 and 2 it joins two
// clauses, and a later attribute with key 1 joins the first of them. Clauses are created in the
// order in which their keys first turn up, before the attributes are sorted.
void Generate::collectIdents(const RoseElement& source, Attribut& attribute, AttrDef& attrdef,
                             std::map<std::string, IdentDef*>& idents)
{
    StringTokenizer keys;
    keys.tokenize(iliProperty(source, iliprop::Ident));
    for (int32_t k = 0; k < keys.count(); ++k) {
        // A reference to the map's slot, so the assignment below also stores the new clause for
        // later attributes. The map only points to the clauses; attrdef keeps them.
        IdentDef*& ident = idents[keys.token(k)];
        if (ident == nullptr) {
            auto created = std::make_unique<IdentDef>();
            attrdef.add_identdef(created.get());
            ident = created.release();
        }
        ident->add_attribut(&attribute);
    }
}

// For errors found outside collectClass: logs and counts in one step, without ending the caller's
// loop.
void Generate::collectError(const std::string& text)
{
    logError(text);
    ++collectErrors;
}
