// The one seam between the system and Rose: an object whose members are
// called by dispatch id, as a method, a property get or a property put, with
// variant arguments and result.
//
// Two implementations answer it: the COM client, which forwards each call to
// IDispatch::Invoke of a real Rose object (Windows only), and the in-process
// Rose stand-in (rose/standin/). The Rose handles (roseHandles.h) are built
// on it; nothing above them knows which implementation answers.
#pragma once

#include "basics/qvex.h"

#include <cstdint>
#include <string>
#include <vector>

class DispatchObject;

// Counted reference to a DispatchObject: copying adds a reference, destroying
// releases one. Null is allowed (an empty object result).
class DispatchRef {
public:
    DispatchRef() = default;
    // Takes over a reference the caller already holds.
    static DispatchRef adopt(DispatchObject* object);
    // Adds a reference of its own.
    static DispatchRef share(DispatchObject* object);

    DispatchRef(const DispatchRef& other);
    DispatchRef(DispatchRef&& other) noexcept;
    DispatchRef& operator=(DispatchRef other) noexcept;
    ~DispatchRef();

    DispatchObject* get() const { return object; }
    DispatchObject* operator->() const { return object; }
    explicit operator bool() const { return object != nullptr; }

private:
    DispatchObject* object = nullptr;
};

// A value crossing the seam. Texts are Windows-1252.
struct Variant {
    enum class Type { Empty, Text, Short, Long, Flag, Object };

    Type type = Type::Empty;
    std::string text;
    int32_t number = 0;   // Short (16-bit range) and Long
    bool flag = false;
    DispatchRef object;   // may be null: an object result that is empty

    static Variant ofText(std::string text);
    static Variant ofShort(int16_t value);
    static Variant ofLong(int32_t value);
    static Variant ofFlag(bool value);
    static Variant ofObject(DispatchRef object);

    static const char* typeName(Type type);
};

enum class CallKind { Method, Get, Put };

// The error of a call that the object rejects (unknown id, wrong arguments,
// a failure inside Rose). Carries the description Rose gives.
class AutomationError : public EXroot {
public:
    explicit AutomationError(const std::string& description, ThrowSite where = {})
        : EXroot("AutomationError", description, "Rose", where) {}
    const std::string& description() const { return message; }
};

class DispatchObject {
public:
    virtual ~DispatchObject() = default;
    virtual void addRef() = 0;
    virtual void release() = 0;
    // Calls a member. A Put passes the new value as the last argument.
    // Throws AutomationError when the call is rejected.
    virtual Variant invoke(int32_t id, CallKind kind, const std::vector<Variant>& args) = 0;
    // The dispatch id of the member called `name`, for a member whose id is
    // known only by its name (COM: GetIDsOfNames). Throws AutomationError
    // when the object has no such member; this default knows none.
    virtual int32_t memberId(const std::string& name);
    // The same for every reference to one object (COM: its IUnknown).
    virtual const void* identity() = 0;
};

// Calls that crossed the seam since the process started (each is a process
// boundary when the real Rose answers).
uint64_t seamCallCount();
void countSeamCall();
