// Dispatch ids of the Rose automation members the system uses. The same id
// means different members on different kinds of object.
#pragma once

#include <cstdint>

namespace roseid {

// every model element (also models, packages, diagrams, relation ends)
namespace element {
constexpr int32_t elementName = 100;       // get: text
constexpr int32_t stereotype = 212;        // get: text; put: text
constexpr int32_t setToolProperty = 110;   // method (tool, name, value): flag
constexpr int32_t toolProperty = 119;      // method (tool, name): text
constexpr int32_t identifyClass = 120;     // method: text, the kind of element (elementClass below)
// Known by name only: its dispatch id is asked for (DispatchObject::memberId).
constexpr const char* documentation = "Documentation";   // get: text; put: text
}

// What identifyClass answers for the kinds of element the system tells apart.
namespace elementClass {
constexpr const char* package = "Category";
constexpr const char* rclass = "Class";
constexpr const char* relation = "Association";
constexpr const char* inheritance = "InheritRelation";
constexpr const char* realization = "RealizeRelation";
}

namespace application {
constexpr int32_t activeModel = 209;       // get: model
constexpr int32_t logMessage = 213;        // method (text)
}

namespace list {
constexpr int32_t itemCount = 202;         // get: short
constexpr int32_t itemAt = 203;            // method (short index from 1): item
}

namespace model {
constexpr int32_t topPackage = 417;           // get: package
constexpr int32_t topComponentPackage = 418;  // get: component package
constexpr int32_t allComponents = 430;        // method: list
constexpr int32_t modelFilePath = 12441;      // method: text
}

namespace package {
constexpr int32_t newSubPackage = 423;     // method (name): package
constexpr int32_t newClass = 421;          // method (name): class
constexpr int32_t newClassDiagram = 422;   // method (name): class diagram
constexpr int32_t classDiagramList = 416;  // get: list
constexpr int32_t owningPackage = 415;     // get: package (empty for the top package)
constexpr int32_t subPackages = 419;       // get: list, the packages directly inside, in model order
// The stand-in's own id, in the range of the generalizations' (see there):
// Rose offers the classes of a category as its Classes collection.
constexpr int32_t packageClasses = 90021;  // method: list, the classes directly inside, in model order
}

namespace componentPackage {
constexpr int32_t newComponent = 416;             // method (name): component
constexpr int32_t componentDiagramList = 415;     // get: list
constexpr int32_t owningComponentPackage = 414;   // get: component package
constexpr int32_t isTopComponentPackage = 429;    // method: flag
}

namespace component {
constexpr int32_t setComponentLanguage = 12566;   // put: text
constexpr int32_t owningComponentPackage = 413;   // get: component package
constexpr int32_t componentClasses = 418;         // method: list
}

namespace rclass {
constexpr int32_t newAttribute = 428;        // method (name, type, initial value): attribute
constexpr int32_t newRelation = 429;         // method (end name, supplier class name): relation
constexpr int32_t assignToComponent = 12522; // method (component)
constexpr int32_t attributeList = 416;       // get: list
constexpr int32_t relationEndList = 444;     // method: list
constexpr int32_t owningPackage = 415;       // get: package
// The generalizations of the class; the stand-in's own ids (see generalization).
constexpr int32_t inheritRelations = 90001;  // method: list of generalizations, the superclasses
constexpr int32_t realizeRelations = 90002;  // method: list of generalizations, the interfaces realized
}

// An inheritance or realization (a relation held by the specific class). Rose
// offers them as InheritRelation and RealizeRelation; what `vantrel diagram`
// reads of them is answered by the stand-in only (the diagrams and the site
// are drawn by the command-line tool, never inside Rose), by ids of its own
// in a range that Rose's members do not use, so that Rose rejects a call as
// an unknown member instead of answering another one.
namespace generalization {
constexpr int32_t supplierClass = 90011;   // method: class, the superclass or the interface
constexpr int32_t contextClass = 90012;    // method: class, the class that inherits or realizes
}

namespace attribute {
constexpr int32_t attributeType = 413;     // get: text
}

namespace relation {
constexpr int32_t firstEnd = 413;          // get: relation end
constexpr int32_t secondEnd = 414;         // get: relation end
}

namespace relationEnd {
constexpr int32_t navigable = 616;         // get: flag; put: flag
constexpr int32_t multiplicity = 617;      // get: text; put: text
constexpr int32_t endRelation = 620;       // get: relation
constexpr int32_t endClass = 621;          // get: class
constexpr int32_t endClassName = 625;      // method: text
}

namespace classDiagram {
constexpr int32_t showClass = 412;         // method (class): flag
constexpr int32_t showPackage = 413;       // method (package): flag
constexpr int32_t showRelation = 418;      // method (relation): flag
}

namespace componentDiagram {
constexpr int32_t showComponent = 424;     // method (component): item
}

namespace diagram {
constexpr int32_t arrangeDiagram = 211;    // method
constexpr int32_t refreshDiagram = 206;    // method
constexpr int32_t diagramItems = 202;      // get: list
constexpr int32_t redrawDiagram = 204;     // method
constexpr int32_t setDiagramFlag = 203;    // put: flag
}

namespace diagramItem {
constexpr int32_t fittedExtentA = 216;     // method: short
constexpr int32_t fittedExtentB = 215;     // method: short
constexpr int32_t extentA = 204;           // get: long, the width
constexpr int32_t extentB = 205;           // get: long, the height
constexpr int32_t setExtentA = 204;        // put: short
constexpr int32_t setExtentB = 205;        // put: short
constexpr int32_t xPosition = 200;         // get: long, the left edge
constexpr int32_t yPosition = 201;         // get: long, the top edge
constexpr int32_t itemElement = 207;       // get: element shown (empty when none)
}

} // namespace roseid
