// The keys of the JSON model file (docs/model-file.md), each spelled once,
// and for each kind of object the keys it has, in the order a save writes
// them. The reader takes values by these keys, the writer walks the lists,
// and any other key of an object is an unknown key, kept as it was.
#pragma once

#include "rose/standin/standinObjects.h"

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace standin::detail::json {

enum class Key {
    format,
    version,
    modelFilePath,
    name,
    quid,
    stereotype,
    properties,
    logicalView,
    componentView,
    packages,
    classes,
    relations,
    classDiagrams,
    attributes,
    superclasses,
    realizedInterfaces,
    type,
    initialValue,
    ends,
    endClass,
    navigable,
    multiplicity,
    components,
    componentDiagrams,
    language,
    items,
    element,
    x,
    y,
    width,
    height,
    codePage,
    documentation,   // the last key
};

// The key as it stands in the file.
const char* text(Key key);

using Keys = std::span<const Key>;

inline constexpr Key modelKeys[] = {Key::format,     Key::version,     Key::codePage,
                                    Key::modelFilePath, Key::name,   Key::stereotype, Key::documentation,
                                    Key::properties, Key::logicalView, Key::componentView};
inline constexpr Key packageKeys[] = {Key::name,     Key::quid,    Key::stereotype, Key::documentation, Key::properties,
                                      Key::packages, Key::classes, Key::relations,  Key::classDiagrams};
inline constexpr Key classKeys[] = {Key::name,       Key::quid,         Key::stereotype,        Key::documentation,
                                    Key::properties, Key::attributes,   Key::superclasses, Key::realizedInterfaces};
// An inheritance or realization: "class" is the general class.
inline constexpr Key generalizationKeys[] = {Key::name,       Key::quid,     Key::stereotype,
                                             Key::documentation, Key::properties, Key::endClass};
inline constexpr Key attributeKeys[] = {Key::name,         Key::quid,       Key::type,
                                        Key::initialValue, Key::stereotype, Key::documentation, Key::properties};
inline constexpr Key relationKeys[] = {Key::name, Key::quid, Key::stereotype, Key::documentation, Key::properties, Key::ends};
inline constexpr Key endKeys[] = {Key::name,         Key::endClass,   Key::navigable,
                                  Key::multiplicity, Key::stereotype, Key::documentation, Key::properties};
inline constexpr Key componentPackageKeys[] = {Key::name,       Key::quid,     Key::stereotype, Key::documentation,
                                               Key::properties, Key::packages, Key::components,
                                               Key::componentDiagrams};
inline constexpr Key componentKeys[] = {Key::name,       Key::quid,     Key::stereotype, Key::documentation,
                                        Key::properties, Key::language, Key::classes};
inline constexpr Key diagramKeys[] = {Key::name, Key::quid, Key::stereotype, Key::documentation, Key::properties, Key::items};
inline constexpr Key itemKeys[] = {Key::element, Key::x, Key::y, Key::width, Key::height};

// True when key is one of keys.
bool isKnown(Keys keys, std::string_view key);
// The key spelled text, or false when no key is spelled so.
bool keyOf(std::string_view text, Key* key);
// True when key is one of keys.
bool isKnown(Keys keys, Key key);

// The unknown keys of one object of the file, kept for the next save: each
// key with its value as compact JSON text (both UTF-8), by key (each key
// once: of keys given twice in an object the last counts).
class UnknownKeys : public FormatData {
public:
    std::vector<std::pair<std::string, std::string>> entries;
};

}  // namespace standin::detail::json
