// What `vantrel doc` publishes of a model, read through the Rose handles: the
// package tree in the model's order (topics by "ModelPos", topics of one
// position by name, in the places the topics hold among their siblings), the
// classes of each package (tables by "TopicPos", then the domains), their
// attributes in "TablePos" order, the relations between classes, and the
// class diagrams of each package. Texts are UTF-8: the model's bytes read in
// its code page (basics/codePage.h), so that the pages show the model's own
// characters.
//
// The classes of a package are those assigned to a component and those shown
// on a class diagram, by the package that owns them.
#pragma once

#include "rose/roseHandles.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace site {

constexpr std::size_t none = static_cast<std::size_t>(-1);

struct Attribute {
    std::string name;
    std::string type;       // attributeType: a base-type keyword or a domain's name
    std::string typeText;   // the "Wertebereich" text of a keyword type, else the type
    bool optional = false;
    std::string ident;      // the "Ident" keys; empty when in no identifier
    std::string documentation;
};

struct RelationEnd {
    std::size_t cls = none;   // the class, when the site has it
    std::string className;
    std::string role;
    std::string multiplicity;
    bool navigable = false;
    std::string ident;        // "Ident" of a referencing end
};

struct Relation {
    std::string name;
    RelationEnd ends[2];
    std::size_t package = none;   // where it is listed: the package of its first end that the site has
};

struct Class {
    std::string name;
    std::string stereotype;
    std::string documentation;
    bool domain = false;          // stereotype "type"
    bool optionalTable = false;
    std::string typeText;         // the "Wertebereich" text of a domain
    std::vector<Attribute> attributes;
    std::vector<std::size_t> relations;   // in the order of its relation ends
    std::size_t package = none;
};

struct Diagram {
    std::string name;
    RoseClassDiagram diagram;
};

struct Package {
    std::string name;
    std::string stereotype;
    std::string documentation;
    std::vector<std::string> path;        // names below the top package
    std::vector<std::size_t> classes;     // tables, then domains
    std::vector<std::size_t> relations;   // listed here
    std::vector<Diagram> diagrams;
    std::vector<std::size_t> packages;    // in the model's order
    std::size_t parent = none;
};

struct Model {
    std::vector<Package> packages;   // [0] is the top package
    std::vector<Class> classes;
    std::vector<Relation> relations;
    // The index of the class or package of that identity (DispatchObject::identity).
    std::size_t classOf(const void* identity) const;
    std::size_t packageOf(const void* identity) const;
    std::size_t relationOf(const void* identity) const;

    std::vector<std::pair<const void*, std::size_t>> classIndex;     // sorted
    std::vector<std::pair<const void*, std::size_t>> packageIndex;   // sorted
    std::vector<std::pair<const void*, std::size_t>> relationIndex;  // sorted
};

// codePage: of the model's texts (basics/codePage.h).
Model readModel(const RoseModel& model, int codePage);

// The element's documentation text (Rose's documentation window), its lines
// separated by LF.
std::string documentationOf(const RoseElement& element);

}  // namespace site
