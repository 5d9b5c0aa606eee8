// The collection of a component's classes into a data definition, with the
// checks of the representation rules. Every violation is one error line of the
// log and counts once; the collection always goes on, so that one run shows
// them all:
//     GenerationLog log(application);
//     Collection collection(log);
//     int32_t violations = 0;
//     const std::unique_ptr<genTransferDef> definition =
//         collection.collect(component.componentClasses(), &violations);
//     if (definition) ...                      // ready for iliText
// Errors of the data-definition model (EXroot family) and of Rose
// (AutomationError) are not caught here.
#pragma once

#include "generate/genClasses.h"
#include "generate/generationLog.h"
#include "generate/packageAnswers.h"
#include "rose/roseHandles.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class Collection {
public:
    explicit Collection(GenerationLog& log) : log(log) {}
    Collection(const Collection&) = delete;
    Collection& operator=(const Collection&) = delete;

    // Collects the classes of one component into a data definition and checks
    // them; every violation is logged and counted. Gives nothing when it
    // counted a violation or when no class led to a transfer. *errors, when
    // given, receives the number of violations.
    std::unique_ptr<genTransferDef> collect(const RoseList<RoseClass>& classes, int32_t* errors = nullptr);
    // Walks up from the class's package and finds its topic, model and
    // transfer packages (each may stay empty). False, after logging, when a
    // topic or a model package lies inside another of its kind.
    bool findPackages(const RoseClass& cls, RosePackage& topic, RosePackage& model, RosePackage& transfer);
    // The same with the packages' answers kept in `packages` (those of one
    // collection).
    bool findPackages(const RoseClass& cls, PackageAnswers& packages, RosePackage& topic, RosePackage& model,
                      RosePackage& transfer);

private:
    GenerationLog& log;
    int32_t collectErrors = 0;   // violations counted by the running collect
    // The topic packages of the running collect that have the name of an
    // earlier topic package of the model, each reported once.
    std::vector<RosePackage> splitTopicPackages;

    // Phase 1 of collect for one class; false when the class fails a check.
    // The packages' answers are those of the running collect.
    bool collectClass(const RoseClass& cls, PackageAnswers& packages, std::unique_ptr<genTransferDef>& transfer);
    // Phase 2 of collect for one table of a topic; the topic's tables are in
    // the order they are written.
    void collectTable(genThema& topic, genTabelle& table);
    // A class of `package` goes to the model's topic whose package is
    // `first`: a violation when these are two packages of one name (the two
    // would make one TOPIC).
    void checkTopicPackage(const RosePackage& first, const RosePackage& package, PackageAnswers& packages);
    // The names of the package and of the packages above it up to the top
    // package, joined by "::" ("T::M::N").
    static std::string packagePath(const RosePackage& package, PackageAnswers& packages);
    // The checks of the transfer's and the model's own properties.
    void checkTransfer(const genTransferDef& transfer);
    // A domain class: its name and its "Wertebereich".
    void checkDomain(const RoseClass& cls);
    // Logs a violation when `name` is no INTERLIS name or a reserved word;
    // `owner` says whose name it is ("der Tabelle").
    void checkName(const std::string& name, const std::string& owner);
    // Logs a violation when the "Wertebereich" text is empty or holds what
    // belongs to no type; `element` begins the line ("Attribut <T.a>").
    void checkTypeText(const std::string& text, const std::string& element);
    // Logs a violation when an explanation text (written between "//" marks)
    // holds "//" or ends with "/": either would end the explanation early.
    // `element` begins the line ("Transfer <T>"), `property` names the text.
    void checkExplanation(const std::string& text, const std::string& element, const char* property);
    void collectIdents(const RoseElement& source, Attribut& attribute, AttrDef& attrdef,
                       std::map<std::string, IdentDef*>& idents);
    void collectError(const std::string& text);
};
