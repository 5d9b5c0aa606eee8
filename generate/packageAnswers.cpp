/*
 * Remembers what Rose answered about a package, each answer fetched when it is first asked for.
 * The three queries share one entry per package, found or made by of; empty packages bypass the
 * store.
 */
#include "generate/packageAnswers.h"

PackageAnswers::Answers& PackageAnswers::of(const RosePackage& package)
{
    const auto [entry, fresh] = known.try_emplace(package.dispatch()->identity());
    // The handle is stored with the new entry, before any answer is.
    if (fresh)
        entry->second.package = package;
    return entry->second;
}

std::string PackageAnswers::stereotype(const RosePackage& package)
{
    if (package.empty())
        return package.stereotype();
    Answers& answers = of(package);
    // An unset optional means not asked yet, so an empty stereotype is remembered as well.
    if (!answers.stereotype)
        answers.stereotype = package.stereotype();
    return *answers.stereotype;
}

RosePackage PackageAnswers::owner(const RosePackage& package)
{
    if (package.empty())
        return package.owningPackage();
    Answers& answers = of(package);
    if (!answers.owner)
        answers.owner = package.owningPackage();
    return *answers.owner;
}

std::string PackageAnswers::name(const RosePackage& package)
{
    if (package.empty())
        return package.elementName();
    Answers& answers = of(package);
    if (!answers.name)
        answers.name = package.elementName();
    return *answers.name;
}
