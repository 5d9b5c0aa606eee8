// What the first pass over a JSON model file (jsonSaxHandler.h) leaves for
// the second (jsonCheck.h): the stand-in's objects made as the file went by,
// each check that failed with the object and the slot of the check, and the
// references not resolved yet. Texts are UTF-8 as the file gives them.
#pragma once

#include "rose/modelfile/json/jsonKeys.h"
#include "rose/standin/standinObjects.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace standin::detail::json {

// The text of a failed check, made only when it is reported.
using Message = std::function<std::string()>;

inline std::string quoted(Key key) { return std::string("\"") + text(key) + "\""; }

// Where a check of an object failed: its JSON type, or the value of a key.
constexpr int objectSlot = 0;
inline int slotOf(Key key) { return static_cast<int>(key) + 1; }

// A reference as the file gives it: a text (UTF-8), or something else.
struct Ref {
    bool isString = false;
    std::string utf8;
};

// An integer of int range, something else, or nothing.
struct Integer {
    enum State : unsigned char { absent, valid, invalid } state = absent;
    int value = 0;
};

// A diagram item until its element is resolved.
struct PendingItem {
    bool isObject = true;
    bool hasElement = false;
    Ref element;
    Integer x, y, width, height;
    std::unique_ptr<FormatData> stored;
};

struct ParsedModel {
    std::string shown;   // the file's path for messages (UTF-8, in quotes)
    std::unique_ptr<Model> model = std::make_unique<Model>();

    std::string parseError;   // the parser's message
    bool documentIsObject = false;
    bool formatValid = false;
    bool versionValid = false;
    bool replaced = false;   // a key of a list or a view was given twice

    std::unordered_map<const Object*, std::vector<std::pair<int, Message>>> faults;
    std::unordered_map<RelationEnd*, Ref> endClasses;
    std::unordered_map<Generalization*, Ref> suppliers;
    std::unordered_map<Component*, std::vector<Ref>> componentClasses;
    std::unordered_map<const Diagram*, std::vector<PendingItem>> diagramItems;
};

}  // namespace standin::detail::json
