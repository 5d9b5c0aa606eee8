/*
 * Translates between the Key values and their spelling in the file, and tells whether a key
 * belongs to a given list. The switch in text is the one table of spellings; keyOf builds its
 * reverse lookup from it, so a new key needs its spelling only there.
 */
#include "rose/modelfile/json/jsonKeys.h"

#include <algorithm>
#include <array>

namespace standin::detail::json {

const char* text(Key key)
{
    switch (key) {
    case Key::format: return "format";
    case Key::version: return "version";
    case Key::modelFilePath: return "modelFilePath";
    case Key::name: return "name";
    case Key::quid: return "quid";
    case Key::stereotype: return "stereotype";
    case Key::properties: return "properties";
    case Key::logicalView: return "logicalView";
    case Key::componentView: return "componentView";
    case Key::packages: return "packages";
    case Key::classes: return "classes";
    case Key::relations: return "relations";
    case Key::classDiagrams: return "classDiagrams";
    case Key::attributes: return "attributes";
    case Key::superclasses: return "superclasses";
    case Key::realizedInterfaces: return "realizedInterfaces";
    case Key::type: return "type";
    case Key::initialValue: return "initialValue";
    case Key::ends: return "ends";
    // The one enumerator that differs from its spelling, since class is a reserved word in C++.
    case Key::endClass: return "class";
    case Key::navigable: return "navigable";
    case Key::multiplicity: return "multiplicity";
    case Key::components: return "components";
    case Key::componentDiagrams: return "componentDiagrams";
    case Key::language: return "language";
    case Key::items: return "items";
    case Key::element: return "element";
    case Key::x: return "x";
    case Key::y: return "y";
    case Key::width: return "width";
    case Key::height: return "height";
    case Key::codePage: return "codePage";
    case Key::documentation: return "documentation";
    }
    return "";
}

bool keyOf(std::string_view text, Key* key)
{
    // The enumerators count up from 0, so documentation is 32 and count is 33. A key added after
    // it would be left out of this lookup.
    constexpr int count = static_cast<int>(Key::documentation) + 1;   // the last key
    // Filled on the first call only; the views point to string literals, which last as long as the
    // program.
    static const std::array<std::string_view, count> spelled = [] {
        std::array<std::string_view, count> all;
        // The parameter text hides the function of that name, hence the json:: in the loop.
        for (int k = 0; k < count; ++k)
            all[static_cast<std::size_t>(k)] = json::text(static_cast<Key>(k));
        return all;
    }();
    for (int k = 0; k < count; ++k) {
        if (spelled[static_cast<std::size_t>(k)] == text) {
            *key = static_cast<Key>(k);
            return true;
        }
    }
    // *key is left as it was, so a caller must not read it after false.
    return false;
}

bool isKnown(Keys keys, Key key)
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

bool isKnown(Keys keys, std::string_view key)
{
    return std::any_of(keys.begin(), keys.end(), [key](Key k) { return key == text(k); });
}

}  // namespace standin::detail::json
