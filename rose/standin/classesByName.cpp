/*
 * Answers name lookups from hash maps filled on demand: one for each package asked about, and one
 * for the whole model, built only once a package's own map has missed.
 */
#include "rose/standin/classesByName.h"

namespace standin::detail {

void ClassesByName::addFirsts(const std::vector<Class*>& classes, Names& names)
{
    for (Class* c : classes)
        names.emplace(c->name, c);   // keeps the first of a name
}

Class* ClassesByName::find(const Package* package, const std::string& name)
{
    auto [local, added] = inPackage_.try_emplace(package);
    if (added)
        addFirsts(package->classes, local->second);
    if (const auto it = local->second.find(name); it != local->second.end())
        return it->second;
    if (!wholeModelIndexed_) {
        // The order of Model::findClass's walk.
        std::vector<const Package*> pending{model_.top};
        while (!pending.empty()) {
            const Package* p = pending.back();
            pending.pop_back();
            addFirsts(p->classes, wholeModel_);
            // Pushed in reverse so that the first sub-package is popped next: with sub-packages A
            // and B, A's whole subtree is indexed before B, and a name they share stays with A's
            // class.
            for (auto it = p->packages.rbegin(); it != p->packages.rend(); ++it)
                pending.push_back(*it);
        }
        wholeModelIndexed_ = true;
    }
    const auto it = wholeModel_.find(name);
    return it == wholeModel_.end() ? nullptr : it->second;
}

}  // namespace standin::detail
