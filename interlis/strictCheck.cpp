#include "interlis/strictCheck.h"

#include "interlis/iliDatDef.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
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
    if (n.scale == 0 || n.value == 0)
        return n.value;
    return static_cast<long double>(n.value) * std::pow(10.0L, n.scale);
}

// Calls report(later, first) for every item that has the name of an earlier
// item of the list.
template <class T, class Report>
void forEachRepeat(const std::vector<T*>& items, Report report)
{
    if (items.size() <= 16) {
        for (std::size_t i = 1; i < items.size(); ++i) {
            for (std::size_t k = 0; k < i; ++k) {
                if (items[k]->name == items[i]->name) {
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

// What a type belongs to, for the messages: "Attribut <a>", "Wertebereich
// <d>" or "Linienattribut <l>", and the line it is reported on.
struct Owner {
    std::string shown;
    int32_t line;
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
        for (const auto& [name, topic] : m.themen)
            this->topic(*topic);
    }

private:
    std::vector<Finding>& out;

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
            type(def->attributtyp, Owner{"Wertebereich <" + name + ">", def->line});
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
                attributes(*table->attrdef, "Attribut", " in Tabelle <" + table->name + ">");
        }
    }

    // A table's list ("Attribut", " in Tabelle <t>") or a LINEATTR list
    // ("Linienattribut", " von Attribut <a>").
    void attributes(const AttrDef& list, const char* kind, const std::string& where)
    {
        forEachRepeat(list.attribute, [&](const Attribut& later, const Attribut& first) {
            add(later.line, std::string(kind) + " <" + later.name + ">" + where + " schon in Zeile " +
                                std::to_string(first.line) + " definiert");
        });
        for (const Attribut* attribute : list.attribute) {
            if (attribute->lokalattribut)
                type(attribute->lokalattribut->direct, Owner{std::string(kind) + " <" + attribute->name + ">", attribute->line});
        }
    }

    void range(const Owner& owner, const std::string& type, const iliDim& dim)
    {
        if (valueOf(dim.min) > valueOf(dim.max))
            add(owner.line, owner.shown + ": " + type + ": Minimum " + numberText(dim.min) + " gr\xF6sser als Maximum " +
                                numberText(dim.max));
    }

    // Also the coordinates of a VERTEX (prefix "VERTEX ").
    bool coordinates(const Attributtyp* t, const Owner& owner, const std::string& prefix)
    {
        static const char* const axes[] = {"E", "N", "H"};
        if (const auto* k = dynamic_cast<const Koord2*>(t)) {
            for (int i = 0; i < 2; ++i)
                range(owner, prefix + "COORD2, Achse " + axes[i], k->dim[i]);
            return true;
        }
        if (const auto* k = dynamic_cast<const Koord3*>(t)) {
            for (int i = 0; i < 3; ++i)
                range(owner, prefix + "COORD3, Achse " + axes[i], k->dim[i]);
            return true;
        }
        return false;
    }

    void vertex(const Stuetzpunkte* v, const Owner& owner)
    {
        if (v && v->koordtyp)
            coordinates(v->koordtyp->direct, owner, "VERTEX ");
    }

    void type(const Attributtyp* t, const Owner& owner)
    {
        if (!t || coordinates(t, owner, ""))
            return;
        if (const auto* d = dynamic_cast<const Laenge*>(t))
            range(owner, "DIM1", d->dim);
        else if (const auto* d = dynamic_cast<const Flaechenmass*>(t))
            range(owner, "DIM2", d->dim);
        else if (const auto* w = dynamic_cast<const Winkel*>(t))
            range(owner, angleKeyword(w->einheit), w->dim);
        else if (const auto* b = dynamic_cast<const Bereich*>(t))
            range(owner, "Bereich", b->dim);
        else if (const auto* text = dynamic_cast<const Text*>(t)) {
            if (text->maxlen == 0)
                add(owner.line, owner.shown + ": TEXT*0, die L\xE4nge muss mindestens 1 sein");
        } else if (const auto* e = dynamic_cast<const Aufzaehlung*>(t))
            enumeration(*e, owner);
        else if (const auto* line = dynamic_cast<const Linientyp*>(t))
            vertex(line->stuetzpunkte, owner);
        else if (const auto* surface = dynamic_cast<const Flaechentyp*>(t)) {
            vertex(surface->stuetzpunkte, owner);
            if (surface->linattrDef)
                attributes(*surface->linattrDef, "Linienattribut", " von " + owner.shown);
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
                add(later.line, "Element <" + later.name + "> der Aufz\xE4hlung von " + owner.shown + " schon in Zeile " +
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
    previous = setDerivativesSink([this](const DatenModell& section) {
        derivatives.clear();
        Checker(derivatives).model(section, "DERIVATIVES");
    });
}

StrictCheck::~StrictCheck()
{
    setDerivativesSink(std::move(previous));
}

std::vector<Finding> StrictCheck::findings(const TransferDef& transfer) const
{
    std::vector<Finding> all;
    Checker(all).transfer(transfer);
    all.insert(all.end(), derivatives.begin(), derivatives.end());
    inLineOrder(all);
    return all;
}
