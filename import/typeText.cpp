/*
 * Rebuilds INTERLIS 1 type text by walking the definition model from the outside in and joining
 * the pieces. renderType chooses the syntax by the dynamic class of the type; lines and surfaces
 * add form, vertex, overlap and attribute list. The vertex type and the line attributes lead back
 * to renderType through renderAttributeType, so these functions are mutually recursive, while
 * enumerations are walked with an explicit stack. Limits of ranges and coordinates and the overlap
 * go through renderNumber, which alone decides how decimals and scale look. No state is kept
 * between calls.
 */
#include "import/typeText.h"

#include "interlis/iliDatDef.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// printf-style formatting into a string of exactly the needed length.
[[gnu::format(printf, 1, 2)]] std::string formatted(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring call uses up args, so the writing call needs a copy taken before it.
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    // A negative length reports a failed conversion and 0 an empty result; both give the empty
    // string.
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length));
        // The size passed counts the terminating null as well, which falls on the string's own
        // terminator: "1.50" has length 4 and is written with size 5.
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    }
    va_end(again);
    return text;
}

// A double has at most this many digits after the point in its exact decimal
// form (the smallest subnormal, 2^-1074); any further digit is 0.
constexpr int32_t exactDigits = 1074;

std::string joinNames(const std::vector<Attribut*>& attributes)
{
    std::string text;
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        if (i > 0)
            text += ',';
        text += attributes[i]->name;
    }
    return text;
}

std::string range(const iliDim& dim)
{
    return renderNumber(dim.min) + " " + renderNumber(dim.max);
}

// The part that polylines, surfaces and areas share: form and vertex.
template <class Line>
std::string formAndVertex(const Line* line)
{
    return renderLineForm(line->get_form()) + " " + renderVertex(line->get_stuetzpunkte());
}

std::string lineAttributes(const Flaechentyp* surface)
{
    // Without line attributes the result is empty, so renderType can append it unconditionally.
    if (!surface->has_linattrDef())
        return std::string();
    return " LINEATTR = " + renderTable(surface->get_linattrDef()) + " END";
}

// The unit carries its trailing blank itself, so that an unknown unit leaves no stray blank before
// the range.
const char* angleUnit(int32_t einheit)
{
    switch (einheit) {
    case angleunit::Radians:
        return "RADIANS ";
    case angleunit::Grads:
        return "GRADS ";
    case angleunit::Degrees:
        return "DEGREES ";
    default:
        return "";
    }
}

}  // namespace

std::string renderNumber(const iliNum& number)
{
    // Negative decimals count as 0. Passed on to printf, a negative precision would be taken as
    // omitted and give six decimals.
    const int32_t decimals = std::max<int32_t>(number.decimals, 0);
    std::string text = formatted("%.*f", static_cast<int>(std::min(decimals, exactDigits)), number.value);
    // Digits beyond the exact form are zeros; appending them spares printf a
    // precision it might not handle.
    if (decimals > exactDigits && std::isfinite(number.value))
        text.append(static_cast<std::size_t>(decimals - exactDigits), '0');
    // The scale is written beside the value and not multiplied into it: value 1.5 with 2 decimals
    // and scale 3 gives "1.50S3", with scale 0 just "1.50".
    if (number.scale != 0)
        text += "S" + std::to_string(number.scale);
    return text;
}

std::string renderType(const Attributtyp* type)
{
    // dynamic_cast of null yields null, so a null type falls through the whole chain to the empty
    // string at its end.
    if (const auto* line = dynamic_cast<const Linientyp*>(type)) {
        std::string text = "POLYLINE " + formAndVertex(line);
        if (line->has_schnittdef())
            text += " " + renderOverlaps(line->get_schnittdef());
        return text;
    }
    // The overlap is read without a test here, whereas polylines and surfaces ask has_schnittdef
    // first and leave the clause out when there is none.
    if (const auto* area = dynamic_cast<const Gebiet*>(type)) {
        return "AREA " + formAndVertex(area) + " " + renderOverlaps(area->get_schnittdef())
               + lineAttributes(area);
    }
    if (const auto* surface = dynamic_cast<const Einzelflaeche*>(type)) {
        std::string text = "SURFACE " + formAndVertex(surface);
        if (surface->has_schnittdef())
            text += " " + renderOverlaps(surface->get_schnittdef());
        return text + lineAttributes(surface);
    }
    if (const auto* coord = dynamic_cast<const Koord2*>(type)) {
        // The minima of both axes come first, then the maxima: axes 0 to 10 and 5 to 20, without
        // decimals, give "COORD2 0 5 10 20". COORD3 follows the same order with three axes.
        return "COORD2 " + renderNumber(coord->dim[0].min) + " " + renderNumber(coord->dim[1].min) + " "
               + renderNumber(coord->dim[0].max) + " " + renderNumber(coord->dim[1].max);
    }
    if (const auto* coord = dynamic_cast<const Koord3*>(type)) {
        return "COORD3 " + renderNumber(coord->dim[0].min) + " " + renderNumber(coord->dim[1].min) + " "
               + renderNumber(coord->dim[2].min) + " " + renderNumber(coord->dim[0].max) + " "
               + renderNumber(coord->dim[1].max) + " " + renderNumber(coord->dim[2].max);
    }
    if (const auto* length = dynamic_cast<const Laenge*>(type))
        return "DIM1 " + range(length->dim);
    if (const auto* area = dynamic_cast<const Flaechenmass*>(type))
        return "DIM2 " + range(area->dim);
    if (const auto* angle = dynamic_cast<const Winkel*>(type))
        return angleUnit(angle->einheit) + range(angle->dim);
    if (const auto* numbers = dynamic_cast<const Bereich*>(type))
        return "[" + renderNumber(numbers->dim.min) + ".." + renderNumber(numbers->dim.max) + "]";
    if (const auto* text = dynamic_cast<const Text*>(type))
        return "TEXT*" + std::to_string(text->maxlen);
    if (dynamic_cast<const Datum*>(type))
        return "DATE";
    if (const auto* enumeration = dynamic_cast<const Aufzaehlung*>(type))
        return renderEnumeration(enumeration);
    if (dynamic_cast<const HorizAlignment*>(type))
        return "HALIGNMENT";
    if (dynamic_cast<const VertAlignment*>(type))
        return "VALIGNMENT";
    return std::string();
}

std::string renderAttributeType(const LokalAttribut* local)
{
    // The domain reference is tested first and only its name is written, so the domain's own type
    // is not expanded. With neither part set, get_direct raises.
    if (local->has_indirect())
        return local->get_indirect()->get_Definition()->name;
    return renderType(local->get_direct());
}

std::string renderLineForm(const Form* form)
{
    std::vector<std::string> items;
    // The flags are independent bits, and the order of the output is fixed by these tests. Both
    // bits and one explanation x give "WITH (STRAIGHTS,ARCS,//x//)"; no bits and no explanations
    // give "WITH ()".
    if (form->flags & Form::STRAIGHTS)
        items.emplace_back("STRAIGHTS");
    if (form->flags & Form::ARCS)
        items.emplace_back("ARCS");
    for (const FormCmt* cmt : form->formcmts)
        items.push_back("//" + cmt->erlaeuterung + "//");

    std::string text = "WITH (";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            text += ',';
        text += items[i];
    }
    return text + ")";
}

std::string renderVertex(const Stuetzpunkte* vertex)
{
    std::string text = "VERTEX " + renderAttributeType(vertex->get_koordtyp());
    if (!vertex->base.empty())
        text += " BASE //" + vertex->base + "//";
    return text;
}

std::string renderOverlaps(const SchnittDef* overlap)
{
    return "WITHOUT OVERLAPS > " + renderNumber(overlap->overlap);
}

std::string renderEnumeration(const Aufzaehlung* enumeration)
{
    // Nesting can be as deep as the file makes it, so the open enumerations
    // are kept on an explicit stack: each with the index of its next element.
    struct Open {
        const Aufzaehlung* enumeration;
        // Index of the element to write next. Once it equals the number of elements, at once for
        // an empty enumeration, the closing bracket is due.
        std::size_t next;
    };
    std::vector<Open> open{{enumeration, 0}};
    std::string text = "(";
    while (!open.empty()) {
        // This reference is good only until the push_back below, which may move the stack's
        // storage. That is why next is advanced before the push and top is not used after it.
        Open& top = open.back();
        if (top.next == top.enumeration->elemente.size()) {
            text += ')';
            open.pop_back();
            continue;
        }
        const Element* element = top.enumeration->elemente[top.next];
        if (top.next > 0)
            text += ',';
        ++top.next;
        text += element->name;
        if (element->has_unterAufzaehlung()) {
            text += " (";
            // For a and b, where b holds b1 and b2, the text is "(a,b (" at this point. The inner
            // level adds "b1,b2)" and is popped, then the outer one, its next already 2, adds ")":
            // "(a,b (b1,b2))".
            open.push_back({element->get_unterAufzaehlung(), 0});
        }
    }
    return text;
}

std::string renderTable(const AttrDef* attributes)
{
    // The parts follow one another without blanks after the ";": one DATE attribute a and no
    // clause give "a: DATE;NO IDENT".
    std::string text;
    for (const Attribut* attribute : attributes->attribute)
        text += renderAttribute(attribute) + ";";
    if (attributes->identdefs.empty())
        return text + "NO IDENT";
    text += "IDENT ";
    for (const IdentDef* ident : attributes->identdefs)
        text += renderIdent(ident) + ";";
    return text;
}

std::string renderAttribute(const Attribut* attribute)
{
    std::string text = attribute->name + ": ";
    if (attribute->optional)
        text += "OPTIONAL ";
    // A relation takes precedence over a local type. An attribute with neither raises in
    // get_lokalattribut, so no half-written text gets out.
    if (attribute->has_bezattribut())
        text += "->" + attribute->get_bezattribut()->get_Definition()->name;
    else
        text += renderAttributeType(attribute->get_lokalattribut());
    if (!attribute->erlaeuterung.empty())
        text += "//" + attribute->erlaeuterung + "//";
    return text;
}

std::string renderIdent(const IdentDef* ident)
{
    return joinNames(ident->attribute);
}
