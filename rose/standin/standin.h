// The in-process Rose: an application object with one model held in memory,
// answering the Rose automation members by dispatch id (rose/roseIds.h). It
// knows no file format: the model file (rose/modelfile/modelFile.h, and
// docs/model-file.md) loads a Rose from a file and saves it.
//
//     auto rose = standin::loadModel("modell.json");           // or Rose::create()
//     RoseApplication app(RoseHandle::borrowed(rose->application()));
//     RosePackage top = app.activeModel().topPackage();
//     top.newSubPackage("Demo");
//     standin::saveModel(*rose);                               // back to modell.json
//
// Every object the Rose handles reach (model, packages, classes, diagrams,
// lists, ...) is a DispatchObject of the stand-in. Elements belong to the
// model and live as long as the Rose object; their addRef/release only count
// (referenceCount). Lists are snapshots made when asked for and are deleted
// with their last reference. No handle may outlive its Rose object.
//
// Texts are Windows-1252, as everywhere in the core; so are the paths given to
// create and to the model file's load and save (they reach the file system
// through nativePath).
// Error messages (ModelFileError::what) are UTF-8.
#pragma once

#include "basics/qvex.h"
#include "rose/dispatch.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace standin {

namespace detail {
class Model;
class Application;
}

// A model file that cannot be read, parsed or written, or whose content
// breaks the format. The message names the file and the reason.
class ModelFileError : public EXroot {
public:
    explicit ModelFileError(const std::string& message, ThrowSite where = {})
        : EXroot("ModelFileError", message, "standin", where) {}
};

class Rose {
public:
    // A new model: top package "Logical View" with the class diagram "Main",
    // top component package "Component View" with the component diagram
    // "Main", nothing else. intendedPath is where it is meant to be saved;
    // until then modelFilePath answers its absolute form (empty when none).
    // Throws ModelFileError when that form cannot be held as Windows-1252
    // text (it lies in a folder named with other characters), as loadModel
    // and saveModel (rose/modelfile/modelFile.h) do, before anything is read
    // or written.
    static std::unique_ptr<Rose> create(const std::string& intendedPath = {});
    // A Rose holding model (what the model file loaded).
    static std::unique_ptr<Rose> adopt(std::unique_ptr<detail::Model> model);

    Rose(const Rose&) = delete;
    Rose& operator=(const Rose&) = delete;
    ~Rose();

    // Rose's application object (wrap it with RoseHandle::borrowed).
    DispatchObject* application() const;
    // The model (what activeModel answers).
    DispatchObject* model() const;

    // The model's objects, for the model file that stores them.
    detail::Model& content() { return *data; }
    const detail::Model& content() const { return *data; }

    // Absolute path of the model's file (loaded from, saved to or intended);
    // empty for a new model created without a path.
    const std::string& path() const;

    // The code page of the model's texts (basics/codePage.h): Windows-1252
    // unless the model file names another. The texts are its bytes.
    int codePage() const;

    // Every logMessage text, in order.
    const std::vector<std::string>& log() const;
    // Called with each logMessage text as it arrives; empty to stop.
    void setLogSink(std::function<void(const std::string&)> sink);

    // Lists handed out and not released yet.
    std::size_t liveLists() const;

private:
    friend std::string outline(const Rose& rose);

    Rose();
    std::unique_ptr<detail::Model> data;
    std::unique_ptr<detail::Application> app;
};

// True when the two models hold the same packages, classes, attributes,
// relations and their ends, inheritances and realizations, components with their classes, diagrams with the
// elements they show, stereotypes and tool properties, in the same order;
// quids, diagram geometry, diagram flags, the file path, unknown keys of
// the model file and the order in which classes were assigned to a component
// (which a Rose model file does not keep) do not count. difference, when given, receives the first
// line of outline() that differs.
bool sameModel(const Rose& a, const Rose& b, std::string* difference = nullptr);

// The model as lines of text (UTF-8), one per element, documentation, tool property and
// diagram, in model order; elements are numbered in that order and referred
// to by their numbers. What sameModel compares.
std::string outline(const Rose& rose);

// ---- for tests and tools: what the automation members do not show ------------
// Each throws std::invalid_argument when object is not a stand-in object of
// the kind named.

// References counted on an object (any kind; below zero when it was released
// more often than referenced).
long referenceCount(DispatchObject* object);
// The quid of a package, class, attribute, relation, inheritance,
// realization, component, component package or diagram.
std::string quidOf(DispatchObject* element);
// The language set on a component.
std::string componentLanguage(DispatchObject* component);
// The initial value given to an attribute.
std::string initialValue(DispatchObject* attribute);
// The flag last set on a diagram (false at first).
bool diagramFlag(DispatchObject* diagram);

struct ItemGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
ItemGeometry itemGeometry(DispatchObject* item);
// The element a diagram item shows (borrowed: no reference is added).
DispatchObject* itemElement(DispatchObject* item);


// A new component package inside componentPackage (Rose's automation offers
// no member for it). The result holds a reference.
DispatchRef newComponentSubPackage(DispatchObject* componentPackage, const std::string& name);

}  // namespace standin
