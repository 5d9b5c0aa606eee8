// Quids and references while a model file is read into the stand-in's model:
// which element holds which quid, the elements still without one, and the
// elements that a reference names, by quid or by path below the top package.
//
//     References refs(*model);
//     if (Element* other = refs.claim(*cls)) ...          // quid in use twice
//     Element* e = refs.resolve("Demo::Plan::Punkt", {Kind::Class}, View::logical, error);
//     refs.giveMissingQuids();
//
// Texts are Windows-1252; error texts are UTF-8.
#pragma once

#include "rose/standin/standinObjects.h"

#include <initializer_list>
#include <string>
#include <unordered_map>
#include <vector>

namespace standin::detail {

class References {
public:
    // Where a path starts: below the top package, or below the top component package.
    enum class View { logical, components };

    explicit References(Model& model) : model(model) {}

    // Records the element's quid (not empty). Null, or the element that
    // holds that quid already (the element is then not recorded).
    Element* claim(Element& element);
    // The element recorded with the quid, or null.
    Element* holding(const std::string& quid) const
    {
        const auto it = byQuid.find(quid);
        return it == byQuid.end() ? nullptr : it->second;
    }
    // The element has no quid yet; it gets one from giveMissingQuids.
    void needsQuid(Element& element) { withoutQuid.push_back(&element); }
    // A fresh quid, unique in the model, for every element without one.
    void giveMissingQuids();

    // The element that ref (a quid, or a path of names joined with "::")
    // names and that is of one of the kinds. The quid is tried first; a path
    // reaches packages, classes and named relations (View::logical) or
    // component packages and components (View::components). Null when there
    // is no such element or more than one, *error then says why, shownRef
    // (UTF-8) standing for the reference.
    Element* resolve(const std::string& ref, const std::string& shownRef, std::initializer_list<Kind> kinds,
                     View view, std::string* error) const;

private:
    Model& model;
    std::unordered_map<std::string, Element*> byQuid;
    std::vector<Element*> withoutQuid;
};

}  // namespace standin::detail
