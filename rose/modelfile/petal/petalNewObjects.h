// Petal objects made anew for the elements of the stand-in's model, with the
// fields Rose itself writes for such an object, in Rose's order: a new model
// file (header and Design), packages, classes, attributes, inheritances and
// realizations, associations and their roles, components, diagrams and the
// views on them.
//
// What an object refers to is passed in as it is to be written: qualified
// names ("Logical View::Demo::Punkt"), quids and tags.
#pragma once

#include "rose/modelfile/petal/petalDocument.h"
#include "rose/standin/standinObjects.h"

#include <functional>
#include <string>

namespace standin::petal {

// Quids for the objects Rose gives one and the model does not hold (roles,
// the views of a new model).
using QuidSource = std::function<std::string()>;

// "Logical View::Demo::Punkt", "Component View::Demo": the names of the
// element's packages from the top one down, and its own.
std::string qualifiedName(const detail::Element* element);

// A new model file: the Petal header (newest version) and a Design holding
// empty root_category and root_subsystem objects for the two top packages
// (their fields, lists and diagrams are added by the save), the use case view
// with its Main diagram and the deployment view that Rose keeps in every
// model.
Document newModelDocument(const detail::Model& model, const QuidSource& quid);

// The tool properties as (list Attribute_Set ...), values as strings.
Node propertiesNode(const std::vector<detail::ToolProperties>& properties);
Node propertyNode(const std::string& tool, const std::string& name, const std::string& value);

// Objects without their sub-elements (the save appends those).
Node packageNode(const detail::Package& p);
Node componentPackageNode(const detail::ComponentPackage& p);
Node classNode(const detail::Class& c);
// typeClass: the class the attribute's type names, null when it names none.
Node attributeNode(const detail::Attribute& a, const detail::Class* typeClass);
Node componentNode(const detail::Component& c);
Node diagramNode(const detail::Diagram& d);
// The association with both roles; unnamed ones are called $UNNAMED$k,
// k from nextUnnamed.
Node relationNode(const detail::Relation& r, const QuidSource& quid, const std::function<unsigned()>& nextUnnamed);

// An inheritance (Inheritance_Relationship) or realization
// (Realize_Relationship) as Rose writes it in its class's list.
Node generalizationNode(const detail::Generalization& g);

// The view of a class, package or component at tag, placed where the item is.
Node elementView(const detail::DiagramItem& item, unsigned tag);
// The view of an association (its object in the file: association) at tag,
// with a role view per role at roleTags, each drawn to the view endTags[i]
// of the class at that end; no role views when an end's view has no tag (0).
Node relationView(const detail::DiagramItem& item, const Node& association, unsigned tag, const unsigned roleTags[2],
                  const unsigned endTags[2]);

// The view of an inheritance (InheritView) or realization (RealizeView) at
// tag: a line from the view clientTag of its class to the view supplierTag of
// the general class.
Node generalizationView(const detail::DiagramItem& item, unsigned tag, unsigned clientTag, unsigned supplierTag);

// The two fields of a class that name its component.
void setModule(Node& classObject, const detail::Component& c);

// (x, y) of the centre of the item, as Rose places it.
Node locationOf(const detail::DiagramItem& item);

}  // namespace standin::petal
