/*
 * Tracks which element holds which quid while a model is read, and finds the element a reference
 * means. claim fills byQuid, where resolve looks first; a text that is no recorded quid is split
 * into names and followed down the packages. The elements a reference can mean must therefore be
 * in place before resolve runs. Elements without a quid wait in withoutQuid until
 * giveMissingQuids.
 */
#include "rose/standin/references.h"

#include "rose/standin/elementNames.h"

#include <algorithm>

namespace standin::detail {

namespace {

// Splits at each "::", so "Demo::Plan::Punkt" gives Demo, Plan, Punkt. Even an empty ref gives one
// name, which findByPath needs for names.back().
std::vector<std::string> pathNames(const std::string& ref)
{
    std::vector<std::string> names;
    for (std::size_t start = 0;;) {
        const std::size_t sep = ref.find("::", start);
        names.push_back(ref.substr(start, sep == std::string::npos ? std::string::npos : sep - start));
        if (sep == std::string::npos)
            return names;
        start = sep + 2;
    }
}

// The packages below top whose names are the leading names of the path,
// then every element of the last level that lastLevel adds for the last name.
template <class P, class LastLevel>
std::vector<Element*> findByPath(P* top, const std::vector<std::string>& names, LastLevel lastLevel)
{
    // Packages that share a name are followed side by side, so duplicates come out as several hits
    // for resolve to report. The name of top is not part of the path.
    std::vector<P*> level{top};
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        std::vector<P*> next;
        for (P* p : level)
            for (P* sub : p->packages)
                if (sub->name == names[i])
                    next.push_back(sub);
        level = std::move(next);
    }
    std::vector<Element*> found;
    for (P* p : level) {
        for (P* sub : p->packages)
            if (sub->name == names.back())
                found.push_back(sub);
        lastLevel(*p, names.back(), found);
    }
    return found;
}

}  // namespace

Element* References::claim(Element& element)
{
    // emplace does not overwrite: the first holder of a quid stays recorded, and only a new quid
    // is claimed in the model.
    const auto [it, fresh] = byQuid.emplace(element.quid, &element);
    if (!fresh)
        return it->second;
    model.claimQuid(element.quid);
    return nullptr;
}

void References::giveMissingQuids()
{
    for (Element* e : withoutQuid)
        e->quid = model.freshQuid();
    // Emptying the list keeps a second call from replacing the quids just given. They are not
    // entered in byQuid.
    withoutQuid.clear();
}

Element* References::resolve(const std::string& ref, const std::string& shownRef, std::initializer_list<Kind> kinds,
                             View view, std::string* error) const
{
    const auto wanted = [&](const Element* e) { return std::find(kinds.begin(), kinds.end(), e->kind) != kinds.end(); };
    // A quid hit settles it: if the kind is wrong, ref is not tried as a path. error must not be
    // null, as failures write through it.
    if (const auto it = byQuid.find(ref); it != byQuid.end()) {
        if (wanted(it->second))
            return it->second;
        *error = "reference \"" + shownRef + "\" is " + describe(it->second) + ", not " + kindsText(kinds);
        return nullptr;
    }
    const std::vector<std::string> names = pathNames(ref);
    std::vector<Element*> found;
    if (view == View::logical) {
        found = findByPath(model.top, names, [](const Package& p, const std::string& name, std::vector<Element*>& out) {
            for (Class* c : p.classes)
                if (c->name == name)
                    out.push_back(c);
            // Without the test for a name, an empty last name in the path would match every
            // unnamed relation.
            for (Relation* r : p.relations)
                if (!r->name.empty() && r->name == name)
                    out.push_back(r);
        });
    } else {
        found = findByPath(model.topComponents, names,
                           [](const ComponentPackage& p, const std::string& name, std::vector<Element*>& out) {
                               for (Component* c : p.components)
                                   if (c->name == name)
                                       out.push_back(c);
                           });
    }
    // Filtering comes before counting, so a package and a class with the same path do not clash
    // when only classes are wanted.
    found.erase(std::remove_if(found.begin(), found.end(), [&](const Element* e) { return !wanted(e); }), found.end());
    if (found.empty()) {
        *error = "unresolved reference \"" + shownRef + "\" (no quid and no path of " + kindsText(kinds) + ")";
        return nullptr;
    }
    if (found.size() > 1) {
        *error = "ambiguous reference \"" + shownRef + "\" (" + std::to_string(found.size()) +
                 " elements have that path; use the quid)";
        return nullptr;
    }
    return found.front();
}

}  // namespace standin::detail
