/*
 * Implements the counted references to DispatchObjects, the factories that tag a Variant with its
 * type, and the counter of seam calls. Ownership rests on DispatchRef: adopt takes over a
 * reference, share and copying add one, and the destructor releases it. A Variant that holds an
 * object therefore keeps it alive without code of its own.
 */
#include "rose/dispatch.h"

#include <utility>

int32_t DispatchObject::memberId(const std::string& name)
{
    throw AutomationError("no member named " + name);
}

DispatchRef DispatchRef::adopt(DispatchObject* object)
{
    DispatchRef r;
    r.object = object;
    return r;
}

DispatchRef DispatchRef::share(DispatchObject* object)
{
    if (object)
        object->addRef();
    return adopt(object);
}

DispatchRef::DispatchRef(const DispatchRef& other) : object(other.object)
{
    if (object)
        object->addRef();
}

DispatchRef::DispatchRef(DispatchRef&& other) noexcept : object(std::exchange(other.object, nullptr)) {}

// The parameter already holds its own reference, so a swap is all that is left to do. The old
// object is released when the parameter is destroyed, and assigning a reference to itself needs no
// test.
DispatchRef& DispatchRef::operator=(DispatchRef other) noexcept
{
    std::swap(object, other.object);
    return *this;
}

DispatchRef::~DispatchRef()
{
    if (object)
        object->release();
}

Variant Variant::ofText(std::string text)
{
    Variant v;
    v.type = Type::Text;
    v.text = std::move(text);
    return v;
}

Variant Variant::ofShort(int16_t value)
{
    Variant v;
    v.type = Type::Short;
    v.number = value;
    return v;
}

Variant Variant::ofLong(int32_t value)
{
    Variant v;
    v.type = Type::Long;
    v.number = value;
    return v;
}

Variant Variant::ofFlag(bool value)
{
    Variant v;
    v.type = Type::Flag;
    v.flag = value;
    return v;
}

Variant Variant::ofObject(DispatchRef object)
{
    Variant v;
    v.type = Type::Object;
    v.object = std::move(object);
    return v;
}

const char* Variant::typeName(Type type)
{
    switch (type) {
    case Type::Empty: return "empty";
    case Type::Text: return "text";
    case Type::Short: return "short";
    case Type::Long: return "long";
    case Type::Flag: return "flag";
    case Type::Object: return "object";
    }
    return "?";
}

namespace {
uint64_t calls = 0;
}

uint64_t seamCallCount() { return calls; }
void countSeamCall() { ++calls; }
