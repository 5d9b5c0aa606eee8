// Typed handles on Rose objects, built on the dispatch seam.
//
// A handle wraps one Rose object. An owning handle holds a reference and
// releases it when destroyed; a borrowed handle (the application object a
// command receives) never adds or releases one. Copies of an owning handle
// own a reference each. Two handles of one object compare equal. Object
// results may be empty (a package without owner): test with empty().
// A call that Rose rejects throws AutomationError (dispatch.h).
#pragma once

#include "rose/dispatch.h"
#include "rose/roseIds.h"

#include <cstdint>
#include <string>
#include <vector>

class RoseHandle {
public:
    RoseHandle() = default;
    static RoseHandle owning(DispatchRef object);
    static RoseHandle borrowed(DispatchObject* object);

    bool empty() const { return object == nullptr; }
    DispatchObject* dispatch() const { return object; }

    friend bool operator==(const RoseHandle& a, const RoseHandle& b);

protected:
    Variant call(int32_t id, CallKind kind, std::vector<Variant> args = {}) const;
    Variant get(int32_t id) const { return call(id, CallKind::Get); }
    void put(int32_t id, Variant value) const;
    // The dispatch id of a member known by its name only.
    int32_t memberId(const char* name) const;

    std::string textOf(Variant v) const;
    int32_t numberOf(const Variant& v) const;
    bool flagOf(const Variant& v) const;
    static Variant objectArgument(const RoseHandle& h);
    RoseHandle objectOf(Variant v) const;

private:
    DispatchRef ref;                   // set for owning handles
    DispatchObject* object = nullptr;  // the object, owned or borrowed
};

// A Rose collection; items are counted from 1.
template <class T>
class RoseList : public RoseHandle {
public:
    RoseList() = default;
    explicit RoseList(RoseHandle h) : RoseHandle(std::move(h)) {}
    int16_t itemCount() const;
    T itemAt(int16_t index) const;
};

class RoseElement : public RoseHandle {
public:
    RoseElement() = default;
    explicit RoseElement(RoseHandle h) : RoseHandle(std::move(h)) {}
    std::string elementName() const;
    std::string stereotype() const;
    void setStereotype(const std::string& stereotype) const;
    bool setToolProperty(const std::string& tool, const std::string& name, const std::string& value) const;
    std::string toolProperty(const std::string& tool, const std::string& name) const;
    // The element's documentation text (Rose's documentation window); lines
    // are separated by CR LF.
    std::string documentation() const;
    void setDocumentation(const std::string& text) const;
    // The kind of element by the name of its class in Rose: "Class",
    // "Category" (a package), "Association" (a relation), ... (roseid::elementClass).
    std::string identifyClass() const;
};

class RoseClass;
class RoseComponent;
class RoseComponentPackage;
class RoseClassDiagram;
class RoseComponentDiagram;
class RoseRelation;

class RosePackage : public RoseElement {
public:
    RosePackage() = default;
    explicit RosePackage(RoseHandle h) : RoseElement(std::move(h)) {}
    RosePackage newSubPackage(const std::string& name) const;
    RoseClass newClass(const std::string& name) const;
    RoseClassDiagram newClassDiagram(const std::string& name) const;
    RoseList<RoseClassDiagram> classDiagramList() const;
    RosePackage owningPackage() const;
    RoseList<RosePackage> subPackages() const;
};

class RoseComponentPackage : public RoseElement {
public:
    RoseComponentPackage() = default;
    explicit RoseComponentPackage(RoseHandle h) : RoseElement(std::move(h)) {}
    RoseComponent newComponent(const std::string& name) const;
    RoseList<RoseComponentDiagram> componentDiagramList() const;
    RoseComponentPackage owningComponentPackage() const;
    bool isTopComponentPackage() const;
};

class RoseComponent : public RoseElement {
public:
    RoseComponent() = default;
    explicit RoseComponent(RoseHandle h) : RoseElement(std::move(h)) {}
    void setComponentLanguage(const std::string& language) const;
    RoseComponentPackage owningComponentPackage() const;
    RoseList<RoseClass> componentClasses() const;
};

class RoseAttribute : public RoseElement {
public:
    RoseAttribute() = default;
    explicit RoseAttribute(RoseHandle h) : RoseElement(std::move(h)) {}
    std::string attributeType() const;
};

class RoseRelationEnd;
class RoseGeneralization;

class RoseClass : public RoseElement {
public:
    RoseClass() = default;
    explicit RoseClass(RoseHandle h) : RoseElement(std::move(h)) {}
    RoseAttribute newAttribute(const std::string& name, const std::string& type, const std::string& initial) const;
    RoseRelation newRelation(const std::string& endName, const std::string& supplierName) const;
    void assignToComponent(const RoseComponent& component) const;
    RoseList<RoseAttribute> attributeList() const;
    RoseList<RoseRelationEnd> relationEndList() const;
    RosePackage owningPackage() const;
    // The inheritances from its superclasses and the realizations of the
    // interfaces it realizes, each in model order.
    RoseList<RoseGeneralization> inheritRelations() const;
    RoseList<RoseGeneralization> realizeRelations() const;
};

// An inheritance (identifyClass: roseid::elementClass::inheritance) or a
// realization (roseid::elementClass::realization) of the context class from
// the supplier class.
class RoseGeneralization : public RoseElement {
public:
    RoseGeneralization() = default;
    explicit RoseGeneralization(RoseHandle h) : RoseElement(std::move(h)) {}
    RoseClass supplierClass() const;
    RoseClass contextClass() const;
};

class RoseRelation : public RoseElement {
public:
    RoseRelation() = default;
    explicit RoseRelation(RoseHandle h) : RoseElement(std::move(h)) {}
    RoseRelationEnd firstEnd() const;
    RoseRelationEnd secondEnd() const;
};

class RoseRelationEnd : public RoseElement {
public:
    RoseRelationEnd() = default;
    explicit RoseRelationEnd(RoseHandle h) : RoseElement(std::move(h)) {}
    bool endNavigable() const;
    void setEndNavigable(bool navigable) const;
    std::string endMultiplicity() const;
    void setEndMultiplicity(const std::string& multiplicity) const;
    RoseRelation endRelation() const;
    RoseClass endClass() const;
    std::string endClassName() const;
};

class RoseDiagramItem : public RoseHandle {
public:
    RoseDiagramItem() = default;
    explicit RoseDiagramItem(RoseHandle h) : RoseHandle(std::move(h)) {}
    int16_t fittedExtentA() const;
    int16_t fittedExtentB() const;
    void setExtentA(int16_t extent) const;
    void setExtentB(int16_t extent) const;
    // Where the item is on its diagram: left and top edge, width and height.
    int32_t xPosition() const;
    int32_t yPosition() const;
    int32_t extentA() const;
    int32_t extentB() const;
    // The element the item shows; empty when it shows none.
    RoseElement itemElement() const;
};

class RoseDiagram : public RoseElement {
public:
    RoseDiagram() = default;
    explicit RoseDiagram(RoseHandle h) : RoseElement(std::move(h)) {}
    void arrangeDiagram() const;
    void refreshDiagram() const;
    RoseList<RoseDiagramItem> diagramItems() const;
    void redrawDiagram() const;
    void setDiagramFlag(bool flag) const;
};

class RoseClassDiagram : public RoseDiagram {
public:
    RoseClassDiagram() = default;
    explicit RoseClassDiagram(RoseHandle h) : RoseDiagram(std::move(h)) {}
    bool showClass(const RoseClass& c) const;
    bool showPackage(const RosePackage& p) const;
    bool showRelation(const RoseRelation& r) const;
};

class RoseComponentDiagram : public RoseDiagram {
public:
    RoseComponentDiagram() = default;
    explicit RoseComponentDiagram(RoseHandle h) : RoseDiagram(std::move(h)) {}
    RoseDiagramItem showComponent(const RoseComponent& c) const;
};

class RoseModel : public RoseElement {
public:
    RoseModel() = default;
    explicit RoseModel(RoseHandle h) : RoseElement(std::move(h)) {}
    RosePackage topPackage() const;
    RoseComponentPackage topComponentPackage() const;
    RoseList<RoseComponent> allComponents() const;
    std::string modelFilePath() const;
};

class RoseApplication : public RoseHandle {
public:
    RoseApplication() = default;
    explicit RoseApplication(RoseHandle h) : RoseHandle(std::move(h)) {}
    RoseModel activeModel() const;
    void logMessage(const std::string& text) const;
};

template <class T>
int16_t RoseList<T>::itemCount() const
{
    return static_cast<int16_t>(numberOf(get(roseid::list::itemCount)));
}

template <class T>
T RoseList<T>::itemAt(int16_t index) const
{
    return T(objectOf(call(roseid::list::itemAt, CallKind::Method, {Variant::ofShort(index)})));
}
