// A Rose model file (.mdl) or a unit opened alone (.cat, .sub) read into the
// stand-in's model, keeping the petal trees for the next save (petalStore.h).
//
// What the model holds: the packages (Class_Category), classes (Class) with
// their attributes (ClassAttribute), associations with their two roles,
// class diagrams (ClassDiagram) with the class, package and association
// views; the component packages (SubSystem), components (module) with the
// classes assigned to them, component diagrams (Module_Diagram) with their
// component views; stereotypes and tool properties of all of them.
// Everything else stays in the trees only. A unit whose file is not found,
// and what refers to elements the model does not hold, are left out of the
// model and kept as written.
#pragma once

#include "rose/modelfile/petal/petalUnits.h"
#include "rose/standin/standinObjects.h"

#include <memory>
#include <string>

namespace standin::petal {

// The petal versions this system reads; a new model is written in the last.
inline constexpr int oldestVersion = 40;
inline constexpr int newestVersion = 50;

// The model of the petal file at path (Windows-1252, absolute), with its
// units. Throws ModelFileError naming the file and the line.
std::unique_ptr<detail::Model> loadPetalModel(const std::string& path,
                                              const VariableLookup& lookup = environmentVariable);

}  // namespace standin::petal
