/*
 * Gives typed access to Rose's automation objects. A typed method picks a dispatch id from roseid,
 * packs its arguments as Variants and sends them through RoseHandle, where call refuses an empty
 * handle and counts the call before it invokes the object. The Variant that comes back passes
 * through textOf, numberOf, flagOf or objectOf, which throw AutomationError on a type they do not
 * expect. Objects come back wrapped in the handle type the caller needs, so one result leads on to
 * the next call.
 */
#include "rose/roseHandles.h"

#include <utility>

using namespace roseid;

// The handle keeps the reference in ref and calls through the plain pointer in object. The pointer
// is read first, because the move below takes the reference out of the parameter.
RoseHandle RoseHandle::owning(DispatchRef object)
{
    RoseHandle h;
    h.object = object.get();
    h.ref = std::move(object);
    return h;
}

// ref stays empty, so this handle does not keep the object alive: whoever lends it must hold it
// for as long as the handle or a copy of it is used.
RoseHandle RoseHandle::borrowed(DispatchObject* object)
{
    RoseHandle h;
    h.object = object;
    return h;
}

// Two pointers can stand for one object, so different pointers are compared by identity. Equal
// pointers need no such question, which also makes two empty handles equal; an empty and a filled
// one differ, and identity is not asked of a null pointer.
bool operator==(const RoseHandle& a, const RoseHandle& b)
{
    if (a.object == b.object)
        return true;
    if (!a.object || !b.object)
        return false;
    return a.object->identity() == b.object->identity();
}

// The empty check comes before the count, so a refused call is not counted, while one that fails
// inside invoke is. The check covers the object called, not handles among the arguments.
Variant RoseHandle::call(int32_t id, CallKind kind, std::vector<Variant> args) const
{
    if (!object)
        throw AutomationError("Aufruf auf ein leeres Rose-Objekt (Dispatch-Id " + std::to_string(id) + ")");
    countSeamCall();
    return object->invoke(id, kind, args);
}

// Asks the object itself for the id of a member known by name, for members without a fixed id in
// roseid. The question is not counted here as a call.
int32_t RoseHandle::memberId(const char* name) const
{
    if (!object)
        throw AutomationError(std::string("Aufruf auf ein leeres Rose-Objekt (") + name + ")");
    return object->memberId(name);
}

// The new value travels as the only argument, and what the call returns is dropped; a failure
// shows only as an exception.
void RoseHandle::put(int32_t id, Variant value) const
{
    std::vector<Variant> args;
    args.push_back(std::move(value));
    call(id, CallKind::Put, std::move(args));
}

// Empty counts as no text, so a caller cannot tell it from an empty string. Any other type but
// Text throws.
std::string RoseHandle::textOf(Variant v) const
{
    if (v.type == Variant::Type::Empty)
        return {};
    if (v.type != Variant::Type::Text)
        throw AutomationError(std::string("Rose lieferte ") + Variant::typeName(v.type) + " statt text");
    return std::move(v.text);
}

// Rose may answer with 16 or 32 bits, and both are held in number. Unlike for texts and objects,
// Empty is an error here: there is no number that could stand for it.
int32_t RoseHandle::numberOf(const Variant& v) const
{
    if (v.type != Variant::Type::Short && v.type != Variant::Type::Long)
        throw AutomationError(std::string("Rose lieferte ") + Variant::typeName(v.type) + " statt einer Zahl");
    return v.number;
}

// Only a real flag passes; a number 0 or 1 throws, as Empty does.
bool RoseHandle::flagOf(const Variant& v) const
{
    if (v.type != Variant::Type::Flag)
        throw AutomationError(std::string("Rose lieferte ") + Variant::typeName(v.type) + " statt flag");
    return v.flag;
}

// Empty gives an empty handle, not an exception. The typed methods below wrap it unchanged, so a
// missing object is noticed only at the next call on it unless the caller tests first. Otherwise
// the reference in v passes to the new handle.
RoseHandle RoseHandle::objectOf(Variant v) const
{
    if (v.type == Variant::Type::Empty)
        return {};
    if (v.type != Variant::Type::Object)
        throw AutomationError(std::string("Rose lieferte ") + Variant::typeName(v.type) + " statt object");
    return owning(std::move(v.object));
}

// ---- element ----------------------------------------------------------------

std::string RoseElement::elementName() const { return textOf(get(element::elementName)); }
std::string RoseElement::stereotype() const { return textOf(get(element::stereotype)); }
void RoseElement::setStereotype(const std::string& s) const { put(element::stereotype, Variant::ofText(s)); }

// documentation is a member name here, not a number: the id is asked of this object at each
// access, for reading as for writing.
std::string RoseElement::documentation() const
{
    return textOf(get(memberId(element::documentation)));
}

void RoseElement::setDocumentation(const std::string& text) const
{
    put(memberId(element::documentation), Variant::ofText(text));
}

// The flag is Rose's own answer. False does not throw, so a caller that needs the property set
// must look at the result.
bool RoseElement::setToolProperty(const std::string& tool, const std::string& name, const std::string& value) const
{
    return flagOf(call(element::setToolProperty, CallKind::Method,
                       {Variant::ofText(tool), Variant::ofText(name), Variant::ofText(value)}));
}

// An Empty answer and a property holding an empty text both come back as "".
std::string RoseElement::toolProperty(const std::string& tool, const std::string& name) const
{
    return textOf(call(element::toolProperty, CallKind::Method, {Variant::ofText(tool), Variant::ofText(name)}));
}

std::string RoseElement::identifyClass() const
{
    return textOf(call(element::identifyClass, CallKind::Method));
}

// ---- packages and components ------------------------------------------------

RosePackage RosePackage::newSubPackage(const std::string& name) const
{
    // If Rose answers Empty, the new package is an empty handle; the same holds for the other
    // methods here that make an object.
    return RosePackage(objectOf(call(package::newSubPackage, CallKind::Method, {Variant::ofText(name)})));
}

RoseClass RosePackage::newClass(const std::string& name) const
{
    return RoseClass(objectOf(call(package::newClass, CallKind::Method, {Variant::ofText(name)})));
}

RoseClassDiagram RosePackage::newClassDiagram(const std::string& name) const
{
    return RoseClassDiagram(objectOf(call(package::newClassDiagram, CallKind::Method, {Variant::ofText(name)})));
}

// Read as a property, while componentClasses and others are called as methods. The call kind
// belongs to the member along with its id, so the two must be changed together.
RoseList<RoseClassDiagram> RosePackage::classDiagramList() const
{
    return RoseList<RoseClassDiagram>(objectOf(get(package::classDiagramList)));
}

// May be an empty handle when Rose names no owner, so a walk upwards has to test it before going
// on.
RosePackage RosePackage::owningPackage() const { return RosePackage(objectOf(get(package::owningPackage))); }

RoseList<RosePackage> RosePackage::subPackages() const
{
    return RoseList<RosePackage>(objectOf(get(package::subPackages)));
}

RoseComponent RoseComponentPackage::newComponent(const std::string& name) const
{
    return RoseComponent(objectOf(call(componentPackage::newComponent, CallKind::Method, {Variant::ofText(name)})));
}

RoseList<RoseComponentDiagram> RoseComponentPackage::componentDiagramList() const
{
    return RoseList<RoseComponentDiagram>(objectOf(get(componentPackage::componentDiagramList)));
}

RoseComponentPackage RoseComponentPackage::owningComponentPackage() const
{
    return RoseComponentPackage(objectOf(get(componentPackage::owningComponentPackage)));
}

// Lets a walk up through owningComponentPackage stop by asking the package, without relying on an
// empty owner.
bool RoseComponentPackage::isTopComponentPackage() const
{
    return flagOf(call(componentPackage::isTopComponentPackage, CallKind::Method));
}

// A property put despite the name of its id; setExtentA, setExtentB and setDiagramFlag work in the
// same way.
void RoseComponent::setComponentLanguage(const std::string& language) const
{
    put(component::setComponentLanguage, Variant::ofText(language));
}

RoseComponentPackage RoseComponent::owningComponentPackage() const
{
    return RoseComponentPackage(objectOf(get(component::owningComponentPackage)));
}

RoseList<RoseClass> RoseComponent::componentClasses() const
{
    return RoseList<RoseClass>(objectOf(call(component::componentClasses, CallKind::Method)));
}

// ---- classes, attributes, relations -----------------------------------------

std::string RoseAttribute::attributeType() const { return textOf(get(attribute::attributeType)); }

// All three texts are sent in this order; without an initial value an empty text goes along, so
// the argument count stays three.
RoseAttribute RoseClass::newAttribute(const std::string& name, const std::string& type,
                                      const std::string& initial) const
{
    return RoseAttribute(objectOf(call(rclass::newAttribute, CallKind::Method,
                                       {Variant::ofText(name), Variant::ofText(type), Variant::ofText(initial)})));
}

// The other class is given by its name as text, not by a handle.
RoseRelation RoseClass::newRelation(const std::string& endName, const std::string& supplierName) const
{
    return RoseRelation(objectOf(call(rclass::newRelation, CallKind::Method,
                                      {Variant::ofText(endName), Variant::ofText(supplierName)})));
}

// The result is not looked at, so a refusal is noticed only if the call throws.
void RoseClass::assignToComponent(const RoseComponent& c) const
{
    call(rclass::assignToComponent, CallKind::Method, {objectArgument(c)});
}

RoseList<RoseAttribute> RoseClass::attributeList() const
{
    return RoseList<RoseAttribute>(objectOf(get(rclass::attributeList)));
}

RoseList<RoseRelationEnd> RoseClass::relationEndList() const
{
    return RoseList<RoseRelationEnd>(objectOf(call(rclass::relationEndList, CallKind::Method)));
}

RosePackage RoseClass::owningPackage() const { return RosePackage(objectOf(get(rclass::owningPackage))); }

// Inheritance and realization relations share one handle type. Which kind a relation is follows
// from the list it came from, so keep the two lists apart if that matters.
RoseList<RoseGeneralization> RoseClass::inheritRelations() const
{
    return RoseList<RoseGeneralization>(objectOf(call(rclass::inheritRelations, CallKind::Method)));
}

RoseList<RoseGeneralization> RoseClass::realizeRelations() const
{
    return RoseList<RoseGeneralization>(objectOf(call(rclass::realizeRelations, CallKind::Method)));
}

RoseClass RoseGeneralization::supplierClass() const
{
    return RoseClass(objectOf(call(generalization::supplierClass, CallKind::Method)));
}

RoseClass RoseGeneralization::contextClass() const
{
    return RoseClass(objectOf(call(generalization::contextClass, CallKind::Method)));
}

RoseRelationEnd RoseRelation::firstEnd() const { return RoseRelationEnd(objectOf(get(relation::firstEnd))); }
RoseRelationEnd RoseRelation::secondEnd() const { return RoseRelationEnd(objectOf(get(relation::secondEnd))); }

bool RoseRelationEnd::endNavigable() const { return flagOf(get(relationEnd::navigable)); }
void RoseRelationEnd::setEndNavigable(bool n) const { put(relationEnd::navigable, Variant::ofFlag(n)); }
std::string RoseRelationEnd::endMultiplicity() const { return textOf(get(relationEnd::multiplicity)); }
void RoseRelationEnd::setEndMultiplicity(const std::string& m) const { put(relationEnd::multiplicity, Variant::ofText(m)); }
RoseRelation RoseRelationEnd::endRelation() const { return RoseRelation(objectOf(get(relationEnd::endRelation))); }
RoseClass RoseRelationEnd::endClass() const { return RoseClass(objectOf(get(relationEnd::endClass))); }

// Gives the name in one call; going through endClass and elementName would take two and need a
// handle in between.
std::string RoseRelationEnd::endClassName() const
{
    return textOf(call(relationEnd::endClassName, CallKind::Method));
}

// ---- diagrams ---------------------------------------------------------------

int16_t RoseDiagramItem::fittedExtentA() const
{
    // The answer is narrowed to the 16 bits setExtentA takes, so it can be passed straight on. The
    // cast does not check the range: the answer must lie between -32768 and 32767.
    return static_cast<int16_t>(numberOf(call(diagramItem::fittedExtentA, CallKind::Method)));
}

int16_t RoseDiagramItem::fittedExtentB() const
{
    return static_cast<int16_t>(numberOf(call(diagramItem::fittedExtentB, CallKind::Method)));
}

// Sent as a Short, although extentA reads the value back as 32 bits: numberOf takes either width.
void RoseDiagramItem::setExtentA(int16_t e) const { put(diagramItem::setExtentA, Variant::ofShort(e)); }
void RoseDiagramItem::setExtentB(int16_t e) const { put(diagramItem::setExtentB, Variant::ofShort(e)); }
int32_t RoseDiagramItem::xPosition() const { return numberOf(get(diagramItem::xPosition)); }
int32_t RoseDiagramItem::yPosition() const { return numberOf(get(diagramItem::yPosition)); }
int32_t RoseDiagramItem::extentA() const { return numberOf(get(diagramItem::extentA)); }
int32_t RoseDiagramItem::extentB() const { return numberOf(get(diagramItem::extentB)); }
RoseElement RoseDiagramItem::itemElement() const { return RoseElement(objectOf(get(diagramItem::itemElement))); }

void RoseDiagram::arrangeDiagram() const { call(diagram::arrangeDiagram, CallKind::Method); }
void RoseDiagram::refreshDiagram() const { call(diagram::refreshDiagram, CallKind::Method); }
void RoseDiagram::redrawDiagram() const { call(diagram::redrawDiagram, CallKind::Method); }
void RoseDiagram::setDiagramFlag(bool f) const { put(diagram::setDiagramFlag, Variant::ofFlag(f)); }

RoseList<RoseDiagramItem> RoseDiagram::diagramItems() const
{
    return RoseList<RoseDiagramItem>(objectOf(get(diagram::diagramItems)));
}

// Shares the object instead of moving it out, so the caller's handle stays usable after the call.
// This is how a handle gets into an argument list; a plain Variant of text would name the object,
// not pass it.
Variant RoseHandle::objectArgument(const RoseHandle& h)
{
    return Variant::ofObject(DispatchRef::share(h.dispatch()));
}

// False means Rose did not confirm the request and is not turned into an exception; showPackage
// and showRelation answer likewise.
bool RoseClassDiagram::showClass(const RoseClass& c) const
{
    return flagOf(call(classDiagram::showClass, CallKind::Method, {objectArgument(c)}));
}

bool RoseClassDiagram::showPackage(const RosePackage& p) const
{
    return flagOf(call(classDiagram::showPackage, CallKind::Method, {objectArgument(p)}));
}

bool RoseClassDiagram::showRelation(const RoseRelation& r) const
{
    return flagOf(call(classDiagram::showRelation, CallKind::Method, {objectArgument(r)}));
}

// Unlike the class diagram's show methods this gives back the item, whose extents can then be set
// directly. Test it for an empty handle before that.
RoseDiagramItem RoseComponentDiagram::showComponent(const RoseComponent& c) const
{
    return RoseDiagramItem(objectOf(call(componentDiagram::showComponent, CallKind::Method, {objectArgument(c)})));
}

// ---- model and application --------------------------------------------------

RosePackage RoseModel::topPackage() const { return RosePackage(objectOf(get(model::topPackage))); }

// Classes and components hang in separate trees, each with its own top package and its own handle
// type.
RoseComponentPackage RoseModel::topComponentPackage() const
{
    return RoseComponentPackage(objectOf(get(model::topComponentPackage)));
}

RoseList<RoseComponent> RoseModel::allComponents() const
{
    return RoseList<RoseComponent>(objectOf(call(model::allComponents, CallKind::Method)));
}

// Empty text when Rose answers Empty, so test it before using it as a path.
std::string RoseModel::modelFilePath() const { return textOf(call(model::modelFilePath, CallKind::Method)); }

// The way in to everything else: from here to the model, then to its top packages. An Empty answer
// gives an empty model handle, and the first call on that throws.
RoseModel RoseApplication::activeModel() const { return RoseModel(objectOf(get(application::activeModel))); }

void RoseApplication::logMessage(const std::string& text) const
{
    call(application::logMessage, CallKind::Method, {Variant::ofText(text)});
}
