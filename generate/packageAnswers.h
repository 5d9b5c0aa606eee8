// What the collection asks of a package, asked of Rose once per package:
// its stereotype, its owning package and its name. Rose's answers stay the
// same while nothing in the model changes, which holds for the time of one
// collection; one PackageAnswers serves one collection and is dropped after it.
//     PackageAnswers packages;
//     for (RosePackage p = cls.owningPackage(); !p.empty(); p = packages.owner(p))
//         if (packages.stereotype(p) == ilistereo::Transfer) ...   // one call per package
// The answers hold a reference to each package asked about, so that Rose's
// identity of a package (the key) stays the same until they are dropped.
// Asking about an empty package makes the call on it, which throws as it would
// on the handle (roseHandles.h).
#pragma once

#include "rose/roseHandles.h"

#include <optional>
#include <string>
#include <unordered_map>

class PackageAnswers {
public:
    std::string stereotype(const RosePackage& package);
    RosePackage owner(const RosePackage& package);
    std::string name(const RosePackage& package);

private:
    struct Answers {
        RosePackage package;   // keeps the identity valid
        std::optional<std::string> stereotype;
        std::optional<RosePackage> owner;
        std::optional<std::string> name;
    };
    Answers& of(const RosePackage& package);

    std::unordered_map<const void*, Answers> known;   // by the package's identity
};
