// Enumerations, polylines and surfaces with their parts.

#include "interlis/iliTypes.h"

#include <iterator>

#include "interlis/iliAttrTypes.h"

using iliDetail::destroyChild;
using iliDetail::destroyChildren;
using iliDetail::eraseFirst;
using iliDetail::fetch;
using iliDetail::leaveOwner;
using iliDetail::store;

// ---------------------------------------------------------------- Aufzaehlung

namespace {

// Elements still to be destroyed while an enumeration tree is being destroyed,
// the next one at the back. Nested enumerations can be thousands of levels
// deep; instead of recursing, an enumeration destroyed while this list is open
// hands its elements over to it, and the outermost destructor destroys them in
// a loop. The order stays depth-first, as with plain recursion.
thread_local std::vector<Owned<Element>>* pendingElements = nullptr;

}  // namespace

// Frees the elements without recursion. Cutting their back-pointers first keeps ~Element from
// calling remove_element on an enumeration that is already going.
Aufzaehlung::~Aufzaehlung()
{
    std::vector<Owned<Element>> owned;
    owned.swap(elemente);
    for (Element* e : owned)
        e->aufzaehlung = nullptr;
    leaveOwner(element, &Element::unterAufzaehlung);

    if (pendingElements != nullptr) {
        // Reversed, so that the first element ends up at the back and goes next. With a, b, c,
        // where a holds a1 and a2, the list starts as c, b, a; taking a leaves c, b, and its
        // nested list adds a2, a1, which gives the order a, a1, a2, b, c.
        pendingElements->insert(pendingElements->end(), std::make_move_iterator(owned.rbegin()),
                                std::make_move_iterator(owned.rend()));
        return;
    }

    std::vector<Owned<Element>> pending(std::make_move_iterator(owned.rbegin()), std::make_move_iterator(owned.rend()));
    pendingElements = &pending;
    while (!pending.empty()) {
        // Taken out of the list before it is destroyed, since its destructor may grow the vector
        // and move the entries.
        Owned<Element> e = std::move(pending.back());
        pending.pop_back();
        e.reset();   // its sub-enumeration pushes its own elements onto `pending`
    }
    // The list is a local; a pointer left to it would send the next enumeration's elements into a
    // dead vector.
    pendingElements = nullptr;
}

// Takes e over, which must not be null, and appends it, so the order of calls is the order of the
// enumeration. The back-pointer is set only once the list holds e.
void Aufzaehlung::add_element(Element* e)
{
    elemente.emplace_back(e);
    e->aufzaehlung = this;
}

// ~Element calls this on itself, so the list entry must let go of e and not delete it again.
void Aufzaehlung::remove_element(Element* e)
{
    eraseFirst(elemente, e);
}

// ---------------------------------------------------------------- Element

Element::~Element()
{
    // Null when the enumeration itself is destroying the element; then there is no list to leave.
    if (aufzaehlung != nullptr) {
        aufzaehlung->remove_element(this);
        aufzaehlung = nullptr;
    }
    destroyChild(unterAufzaehlung, &Aufzaehlung::element);
}

// The back-pointer is set after store, so an attach that throws does not leave a pointing at this
// element.
void Element::attach_unterAufzaehlung(Aufzaehlung* a)
{
    store(unterAufzaehlung, a, "Element", "unterAufzaehlung", __LINE__, __FILE__);
    a->element = this;
}

// Goes through fetch; has_unterAufzaehlung() compares the link itself with null and is the test to
// make where nesting is optional.
Aufzaehlung* Element::get_unterAufzaehlung() const
{
    return fetch(unterAufzaehlung, "Element", "unterAufzaehlung", __LINE__, __FILE__);
}

// ---------------------------------------------------------------- Linientyp

Linientyp::~Linientyp()
{
    // The parts go in this fixed order, not in the reverse of their declaration as implicit
    // destruction would have it. Each call names linientyp because the parts carry a second
    // back-pointer for surfaces.
    destroyChild(stuetzpunkte, &Stuetzpunkte::linientyp);
    destroyChild(schnittdef, &SchnittDef::linientyp);
    destroyChild(form, &Form::linientyp);
}

void Linientyp::attach_stuetzpunkte(Stuetzpunkte* s)
{
    store(stuetzpunkte, s, "Linientyp", "stuetzpunkte", __LINE__, __FILE__);
    s->linientyp = this;
}

Stuetzpunkte* Linientyp::get_stuetzpunkte() const
{
    return fetch(stuetzpunkte, "Linientyp", "stuetzpunkte", __LINE__, __FILE__);
}

void Linientyp::attach_schnittdef(SchnittDef* s)
{
    store(schnittdef, s, "Linientyp", "schnittdef", __LINE__, __FILE__);
    s->linientyp = this;
}

SchnittDef* Linientyp::get_schnittdef() const
{
    return fetch(schnittdef, "Linientyp", "schnittdef", __LINE__, __FILE__);
}

void Linientyp::attach_form(Form* f)
{
    store(form, f, "Linientyp", "form", __LINE__, __FILE__);
    f->linientyp = this;
}

Form* Linientyp::get_form() const
{
    return fetch(form, "Linientyp", "form", __LINE__, __FILE__);
}

// ---------------------------------------------------------------- Flaechentyp

Flaechentyp::~Flaechentyp()
{
    destroyChild(stuetzpunkte, &Stuetzpunkte::flaechentyp);
    // The attribute list gets no back-pointer from attach_linattrDef, so a plain reset is enough.
    linattrDef.reset();
    destroyChild(schnittdef, &SchnittDef::flaechentyp);
    destroyChild(form, &Form::flaechentyp);
}

void Flaechentyp::attach_stuetzpunkte(Stuetzpunkte* s)
{
    store(stuetzpunkte, s, "Flaechentyp", "stuetzpunkte", __LINE__, __FILE__);
    s->flaechentyp = this;
}

Stuetzpunkte* Flaechentyp::get_stuetzpunkte() const
{
    return fetch(stuetzpunkte, "Flaechentyp", "stuetzpunkte", __LINE__, __FILE__);
}

void Flaechentyp::attach_linattrDef(AttrDef* a)
{
    store(linattrDef, a, "Flaechentyp", "linattrDef", __LINE__, __FILE__);
}

AttrDef* Flaechentyp::get_linattrDef() const
{
    return fetch(linattrDef, "Flaechentyp", "linattrDef", __LINE__, __FILE__);
}

void Flaechentyp::attach_schnittdef(SchnittDef* s)
{
    store(schnittdef, s, "Flaechentyp", "schnittdef", __LINE__, __FILE__);
    s->flaechentyp = this;
}

SchnittDef* Flaechentyp::get_schnittdef() const
{
    return fetch(schnittdef, "Flaechentyp", "schnittdef", __LINE__, __FILE__);
}

void Flaechentyp::attach_form(Form* f)
{
    store(form, f, "Flaechentyp", "form", __LINE__, __FILE__);
    f->flaechentyp = this;
}

Form* Flaechentyp::get_form() const
{
    return fetch(form, "Flaechentyp", "form", __LINE__, __FILE__);
}

// ---------------------------------------------------------------- Stuetzpunkte

Stuetzpunkte::~Stuetzpunkte()
{
    // A vertex definition belongs to a line or to a surface and does not record which, so both
    // links are handled.
    leaveOwner(linientyp, &Linientyp::stuetzpunkte);
    leaveOwner(flaechentyp, &Flaechentyp::stuetzpunkte);
    koordtyp.reset();
}

void Stuetzpunkte::attach_koordtyp(LokalAttribut* k)
{
    store(koordtyp, k, "Stuetzpunkte", "koordtyp", __LINE__, __FILE__);
}

LokalAttribut* Stuetzpunkte::get_koordtyp() const
{
    return fetch(koordtyp, "Stuetzpunkte", "koordtyp", __LINE__, __FILE__);
}

// ---------------------------------------------------------------- Form

Form::~Form()
{
    destroyChildren(formcmts, &FormCmt::form);
    leaveOwner(linientyp, &Linientyp::form);
    leaveOwner(flaechentyp, &Flaechentyp::form);
}

// Takes c over, which must not be null; the explanations keep the order of the calls.
void Form::add_formcmt(FormCmt* c)
{
    formcmts.emplace_back(c);
    c->form = this;
}

void Form::remove_formcmt(FormCmt* c)
{
    eraseFirst(formcmts, c);
}

// ---------------------------------------------------------------- FormCmt

FormCmt::~FormCmt()
{
    // Still set while the form lists this entry, which must then be taken out.
    if (form != nullptr) {
        form->remove_formcmt(this);
        form = nullptr;
    }
}

// ---------------------------------------------------------------- SchnittDef

SchnittDef::~SchnittDef()
{
    leaveOwner(linientyp, &Linientyp::schnittdef);
    leaveOwner(flaechentyp, &Flaechentyp::schnittdef);
}
