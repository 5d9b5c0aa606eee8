// The classes of a model by their names, for work that looks up many names in
// a model that does not change meanwhile (saving it): the answers of
// Model::findClass, each found in constant time instead of by a walk over
// every class of the model. Built when first asked; it must not outlive a
// change to the model's packages or classes.
#pragma once

#include "rose/standin/standinObjects.h"

#include <string>
#include <unordered_map>

namespace standin::detail {

class ClassesByName {
public:
    explicit ClassesByName(const Model& model) : model_(model) {}

    // What model.findClass(package, name) answers: the first class of that
    // name in package, else the first in the whole model (depth first, a
    // package's classes before its sub-packages); null when there is none.
    Class* find(const Package* package, const std::string& name);

private:
    using Names = std::unordered_map<std::string, Class*>;

    // The first class of each name among classes.
    static void addFirsts(const std::vector<Class*>& classes, Names& names);

    const Model& model_;
    bool wholeModelIndexed_ = false;
    Names wholeModel_;
    std::unordered_map<const Package*, Names> inPackage_;
};

}  // namespace standin::detail
