// Enumerations, polylines and surfaces with their parts.

#include "interlis/iliTypes.h"

#include "interlis/iliAttrTypes.h"

using iliDetail::eraseFirst;
using iliDetail::fetch;
using iliDetail::store;

// ---------------------------------------------------------------- Aufzaehlung

namespace {

// Elements still to be deleted while an enumeration tree is being destroyed,
// the next one at the back. Nested enumerations can be thousands of levels
// deep; instead of recursing, an enumeration destroyed while this list is open
// hands its elements over to it, and the outermost destructor deletes them in
// a loop. The order stays depth-first, as with plain recursion.
thread_local std::vector<Element*>* pendingElements = nullptr;

}  // namespace

Aufzaehlung::~Aufzaehlung()
{
    std::vector<Element*> owned;
    owned.swap(elemente);
    for (Element* e : owned)
        e->aufzaehlung = nullptr;
    if (element != nullptr) {
        element->unterAufzaehlung = nullptr;
        element = nullptr;
    }

    if (pendingElements != nullptr) {
        pendingElements->insert(pendingElements->end(), owned.rbegin(), owned.rend());
        return;
    }

    std::vector<Element*> pending(owned.rbegin(), owned.rend());
    pendingElements = &pending;
    while (!pending.empty()) {
        Element* e = pending.back();
        pending.pop_back();
        delete e;   // its sub-enumeration pushes its own elements onto `pending`
    }
    pendingElements = nullptr;
}

void Aufzaehlung::add_element(Element* e)
{
    elemente.push_back(e);
    e->aufzaehlung = this;
}

void Aufzaehlung::remove_element(Element* e)
{
    eraseFirst(elemente, e);
}

// ---------------------------------------------------------------- Element

Element::~Element()
{
    if (aufzaehlung != nullptr) {
        aufzaehlung->remove_element(this);
        aufzaehlung = nullptr;
    }
    if (unterAufzaehlung != nullptr) {
        unterAufzaehlung->element = nullptr;
        delete unterAufzaehlung;
        unterAufzaehlung = nullptr;
    }
}

void Element::attach_unterAufzaehlung(Aufzaehlung* a)
{
    store(unterAufzaehlung, a, "Element", "unterAufzaehlung", __LINE__, __FILE__);
    a->element = this;
}

Aufzaehlung* Element::get_unterAufzaehlung() const
{
    return fetch(unterAufzaehlung, "Element", "unterAufzaehlung", __LINE__, __FILE__);
}

// ---------------------------------------------------------------- Linientyp

Linientyp::~Linientyp()
{
    if (stuetzpunkte != nullptr) {
        stuetzpunkte->linientyp = nullptr;
        delete stuetzpunkte;
        stuetzpunkte = nullptr;
    }
    if (schnittdef != nullptr) {
        schnittdef->linientyp = nullptr;
        delete schnittdef;
        schnittdef = nullptr;
    }
    if (form != nullptr) {
        form->linientyp = nullptr;
        delete form;
        form = nullptr;
    }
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
    if (stuetzpunkte != nullptr) {
        stuetzpunkte->flaechentyp = nullptr;
        delete stuetzpunkte;
        stuetzpunkte = nullptr;
    }
    delete linattrDef;
    linattrDef = nullptr;
    if (schnittdef != nullptr) {
        schnittdef->flaechentyp = nullptr;
        delete schnittdef;
        schnittdef = nullptr;
    }
    if (form != nullptr) {
        form->flaechentyp = nullptr;
        delete form;
        form = nullptr;
    }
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
    if (linientyp != nullptr) {
        linientyp->stuetzpunkte = nullptr;
        linientyp = nullptr;
    }
    if (flaechentyp != nullptr) {
        flaechentyp->stuetzpunkte = nullptr;
        flaechentyp = nullptr;
    }
    delete koordtyp;
    koordtyp = nullptr;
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
    std::vector<FormCmt*> owned;
    owned.swap(formcmts);
    for (FormCmt* c : owned) {
        c->form = nullptr;
        delete c;
    }
    if (linientyp != nullptr) {
        linientyp->form = nullptr;
        linientyp = nullptr;
    }
    if (flaechentyp != nullptr) {
        flaechentyp->form = nullptr;
        flaechentyp = nullptr;
    }
}

void Form::add_formcmt(FormCmt* c)
{
    formcmts.push_back(c);
    c->form = this;
}

void Form::remove_formcmt(FormCmt* c)
{
    eraseFirst(formcmts, c);
}

// ---------------------------------------------------------------- FormCmt

FormCmt::~FormCmt()
{
    if (form != nullptr) {
        form->remove_formcmt(this);
        form = nullptr;
    }
}

// ---------------------------------------------------------------- SchnittDef

SchnittDef::~SchnittDef()
{
    if (linientyp != nullptr) {
        linientyp->schnittdef = nullptr;
        linientyp = nullptr;
    }
    if (flaechentyp != nullptr) {
        flaechentyp->schnittdef = nullptr;
        flaechentyp = nullptr;
    }
}
