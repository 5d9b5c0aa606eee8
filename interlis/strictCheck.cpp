#include "interlis/strictCheck.h"

#include "interlis/iliDatDef.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <unordered_map>

namespace {

// The number as written: its decimals, then "S" and the scale when there is one.
std::string numberText(const iliNum& n)
{
    // A double has no more than 1074 digits after the point.
    const int decimals = static_cast<int>(std::clamp<int32_t>(n.decimals, 0, 1074));
    const int length = std::snprintf(nullptr, 0, "%.*f", decimals, n.value);
    std::string text(static_cast<std::size_t>(std::max(length, 0)), '\0');
    std::snprintf(text.data(), text.size() + 1, "%.*f", decimals, n.value);
    if (n.scale != 0)
        text += "S" + std::to_string(n.scale);
    return text;
}

// The value the number stands for: 1.5S3 is 1500.
long double valueOf(const iliNum& n)
{
    // The powers of ten that a long double holds exactly, for the usual scales.
    static const auto powers = [] {
        std::array<long double, 28> p{};
        p[0] = 1;
        for (std::size_t i = 1; i < p.size(); ++i)
            p[i] = p[i - 1] * 10;
        return p;
    }();
    if (n.scale == 0 || n.value == 0)
        return n.value;
    const long double value = n.value;
    const std::size_t exponent = static_cast<std::size_t>(n.scale < 0 ? -static_cast<int64_t>(n.scale) : n.scale);
    if (exponent < powers.size())
        return n.scale > 0 ? value * powers[exponent] : value / powers[exponent];
    return value * std::pow(10.0L, n.scale);
}

bool above(const iliNum& a, const iliNum& b)
{
    if (a.scale == b.scale)   // most bounds: no scale at all
        return a.value > b.value;
    return valueOf(a) > valueOf(b);
}

// Length, first and last byte of a name: names of one list seldom share all
// three, so most pairs differ without comparing their texts.
uint32_t sketchOf(const std::string& name)
{
    if (name.empty())
        return 0;
    return static_cast<uint32_t>(name.size()) << 16 ^ static_cast<uint32_t>(static_cast<unsigned char>(name.front())) << 8 ^
           static_cast<unsigned char>(name.back());
}

// Calls report(later, first) for every item that has the name of an earlier
// item of the list (of the children a definition owns).
template <class T, class Report>
void forEachRepeat(const std::vector<Owned<T>>& items, Report report)
{
    constexpr std::size_t shortList = 32;
    if (items.size() <= shortList) {
        std::array<uint32_t, shortList> sketch;
        for (std::size_t i = 0; i < items.size(); ++i) {
            sketch[i] = sketchOf(items[i]->name);
            for (std::size_t k = 0; k < i; ++k) {
                if (sketch[k] == sketch[i] && items[k]->name == items[i]->name) {
                    report(*items[i], *items[k]);
                    break;
                }
            }
        }
        return;
    }
    std::unordered_map<std::string_view, const T*> first;
    first.reserve(items.size());
    for (const T* item : items) {
        auto [at, added] = first.emplace(item->name, item);
        if (!added)
            report(*item, *at->second);
    }
}

// What a type belongs to, for the messages ("Attribut <a>", "Wertebereich
// <d>", "Linienattribut <l>"), and the line it is reported on. The text is
// made only for a finding.
struct Owner {
    const char* kind;
    const std::string& name;
    int32_t line;

    std::string shown() const { return std::string(kind) + " <" + name + ">"; }
};

// The kinds of type that the checks look into.
enum class Kind { Koord2, Koord3, Laenge, Flaechenmass, Winkel, Bereich, Text, Aufzaehlung, Linientyp, Flaechentyp, Other };

Kind kindOf(const Attributtyp& t)
{
    if (dynamic_cast<const Koord2*>(&t))
        return Kind::Koord2;
    if (dynamic_cast<const Koord3*>(&t))
        return Kind::Koord3;
    if (dynamic_cast<const Laenge*>(&t))
        return Kind::Laenge;
    if (dynamic_cast<const Flaechenmass*>(&t))
        return Kind::Flaechenmass;
    if (dynamic_cast<const Winkel*>(&t))
        return Kind::Winkel;
    if (dynamic_cast<const Bereich*>(&t))
        return Kind::Bereich;
    if (dynamic_cast<const Text*>(&t))
        return Kind::Text;
    if (dynamic_cast<const Aufzaehlung*>(&t))
        return Kind::Aufzaehlung;
    if (dynamic_cast<const Linientyp*>(&t))
        return Kind::Linientyp;
    if (dynamic_cast<const Flaechentyp*>(&t))
        return Kind::Flaechentyp;
    return Kind::Other;
}

// kindOf for the few classes a factory makes, each asked once: a definition
// has hundreds of thousands of types, and a chain of dynamic_casts for each
// would cost more than the rest of the checks. A class is known by the
// address of its type_info (one class with two of them is asked twice).
class Kinds {
public:
    Kind of(const Attributtyp& t)
    {
        const std::type_info* type = &typeid(t);
        for (const auto& [seen, kind] : known)
            if (seen == type)
                return kind;
        known.emplace_back(type, kindOf(t));
        return known.back().second;
    }

private:
    std::vector<std::pair<const std::type_info*, Kind>> known;
};

class Checker {
public:
    explicit Checker(std::vector<Finding>& out) : out(out) {}

    void transfer(const TransferDef& t)
    {
        domains(t.wertebereichdefmap);
        if (t.datenmodell)
            model(*t.datenmodell, "MODEL");
    }

    void model(const DatenModell& m, const char* keyword)
    {
        end(keyword, m.name, m.lines);
        domains(m.wertebereichdefmap);
        // In the order of the text, which is the order the objects were made in.
        std::vector<const Thema*> topics;
        topics.reserve(m.themen.size());
        for (const auto& [name, topic] : m.themen)
            topics.push_back(topic);
        std::sort(topics.begin(), topics.end(),
                  [](const Thema* a, const Thema* b) { return a->position < b->position; });
        for (const Thema* topic : topics)
            this->topic(*topic);
    }

private:
    std::vector<Finding>& out;
    Kinds kinds;

    void add(int32_t line, std::string message) { out.push_back(Finding{line, std::move(message)}); }

    void end(const char* keyword, const std::string& name, const SourceLines& lines)
    {
        if (lines.endName != name)
            add(lines.endLine, "END <" + lines.endName + "> passt nicht zu " + keyword + " <" + name + "> (Zeile " +
                                   std::to_string(lines.line) + ")");
    }

    void domains(const WertebereichDefMap* map)
    {
        if (!map)
            return;
        for (const auto& [name, def] : map->defs)
            type(def->attributtyp, Owner{"Wertebereich", name, def->line});
    }

    void topic(const Thema& t)
    {
        end("TOPIC", t.name, t.lines);
        domains(t.wertebereichdefmap);
        forEachRepeat(t.tabellen, [&](const Tabelle& later, const Tabelle& first) {
            add(later.lines.line, "Tabelle <" + later.name + "> in Thema <" + t.name + "> schon in Zeile " +
                                      std::to_string(first.lines.line) + " definiert");
        });
        for (const Tabelle* table : t.tabellen) {
            end("TABLE", table->name, table->lines);
            if (table->attrdef)
                attributes(*table->attrdef, "Attribut", [&] { return " in Tabelle <" + table->name + ">"; });
        }
    }

    // A table's list ("Attribut", where " in Tabelle <t>") or a LINEATTR list
    // ("Linienattribut", where " von Attribut <a>").
    template <class Where>
    void attributes(const AttrDef& list, const char* kind, Where where)
    {
        forEachRepeat(list.attribute, [&](const Attribut& later, const Attribut& first) {
            add(later.line, std::string(kind) + " <" + later.name + ">" + where() + " schon in Zeile " +
                                std::to_string(first.line) + " definiert");
        });
        for (const Attribut* attribute : list.attribute) {
            if (attribute->lokalattribut)
                type(attribute->lokalattribut->direct, Owner{kind, attribute->name, attribute->line});
        }
    }

    void range(const Owner& owner, const char* type, const iliDim& dim)
    {
        if (above(dim.min, dim.max))
            add(owner.line, owner.shown() + ": " + type + ": Minimum " + numberText(dim.min) + " gr\xF6sser als Maximum " +
                                numberText(dim.max));
    }

    // The coordinates of a VERTEX say so: "VERTEX COORD2, Achse E".
    void coordinates(const iliDim* dims, int count, const Owner& owner, bool vertex)
    {
        static const char* const axes[2][3] = {{"COORD2, Achse E", "COORD2, Achse N", ""},
                                               {"COORD3, Achse E", "COORD3, Achse N", "COORD3, Achse H"}};
        static const char* const vertexAxes[2][3] = {
            {"VERTEX COORD2, Achse E", "VERTEX COORD2, Achse N", ""},
            {"VERTEX COORD3, Achse E", "VERTEX COORD3, Achse N", "VERTEX COORD3, Achse H"}};
        for (int i = 0; i < count; ++i)
            range(owner, (vertex ? vertexAxes : axes)[count - 2][i], dims[i]);
    }

    void vertex(const Stuetzpunkte* v, const Owner& owner)
    {
        if (!v || !v->koordtyp || !v->koordtyp->direct)
            return;
        const Attributtyp& t = *v->koordtyp->direct;
        const Kind kind = kinds.of(t);
        if (kind == Kind::Koord2)
            coordinates(static_cast<const Koord2&>(t).dim, 2, owner, true);
        else if (kind == Kind::Koord3)
            coordinates(static_cast<const Koord3&>(t).dim, 3, owner, true);
    }

    // The casts follow the kind, which was found by dynamic_cast.
    void type(const Attributtyp* t, const Owner& owner)
    {
        if (!t)
            return;
        switch (kinds.of(*t)) {
        case Kind::Koord2:
            coordinates(static_cast<const Koord2&>(*t).dim, 2, owner, false);
            break;
        case Kind::Koord3:
            coordinates(static_cast<const Koord3&>(*t).dim, 3, owner, false);
            break;
        case Kind::Laenge:
            range(owner, "DIM1", static_cast<const Laenge&>(*t).dim);
            break;
        case Kind::Flaechenmass:
            range(owner, "DIM2", static_cast<const Flaechenmass&>(*t).dim);
            break;
        case Kind::Winkel: {
            const auto& w = static_cast<const Winkel&>(*t);
            range(owner, angleKeyword(w.einheit), w.dim);
            break;
        }
        case Kind::Bereich:
            range(owner, "Bereich", static_cast<const Bereich&>(*t).dim);
            break;
        case Kind::Text:
            if (static_cast<const Text&>(*t).maxlen == 0)
                add(owner.line, owner.shown() + ": TEXT*0, die L\xE4nge muss mindestens 1 sein");
            break;
        case Kind::Aufzaehlung:
            enumeration(static_cast<const Aufzaehlung&>(*t), owner);
            break;
        case Kind::Linientyp:
            vertex(static_cast<const Linientyp&>(*t).stuetzpunkte, owner);
            break;
        case Kind::Flaechentyp: {
            const auto& surface = static_cast<const Flaechentyp&>(*t);
            vertex(surface.stuetzpunkte, owner);
            if (surface.linattrDef)
                attributes(*surface.linattrDef, "Linienattribut", [&] { return " von " + owner.shown(); });
            break;
        }
        case Kind::Other:
            break;
        }
    }

    static const char* angleKeyword(int32_t einheit)
    {
        switch (einheit) {
        case angleunit::Radians:
            return "RADIANS";
        case angleunit::Grads:
            return "GRADS";
        default:
            return "DEGREES";
        }
    }

    // Every level of the enumeration, without recursion: nesting may be as
    // deep as the parse stack allows.
    void enumeration(const Aufzaehlung& top, const Owner& owner)
    {
        std::vector<const Aufzaehlung*> open{&top};
        while (!open.empty()) {
            const Aufzaehlung* level = open.back();
            open.pop_back();
            forEachRepeat(level->elemente, [&](const Element& later, const Element& first) {
                add(later.line, "Element <" + later.name + "> der Aufz\xE4hlung von " + owner.shown() + " schon in Zeile " +
                                    std::to_string(first.line) + " definiert");
            });
            for (const Element* element : level->elemente) {
                if (element->unterAufzaehlung)
                    open.push_back(element->unterAufzaehlung);
            }
        }
    }
};

void inLineOrder(std::vector<Finding>& findings)
{
    std::stable_sort(findings.begin(), findings.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
}

} // namespace

StrictCheck::StrictCheck()
{
    previous = setDerivativesSink(derivativesSink());
    installed = true;
}

StrictCheck::StrictCheck(OwnRead) {}

StrictCheck::~StrictCheck()
{
    if (installed)
        setDerivativesSink(std::move(previous));
}

DerivativesSink StrictCheck::derivativesSink()
{
    return [this](const DatenModell& section) {
        derivatives.clear();
        Checker(derivatives).model(section, "DERIVATIVES");
    };
}

std::vector<Finding> StrictCheck::findings(const TransferDef& transfer) const
{
    std::vector<Finding> all;
    Checker(all).transfer(transfer);
    all.insert(all.end(), derivatives.begin(), derivatives.end());
    inLineOrder(all);
    return all;
}
