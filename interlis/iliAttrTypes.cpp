// Local attributes, domain references, relations and the view placeholders.

#include "interlis/iliAttrTypes.h"

#include "interlis/iliTypes.h"

using iliDetail::fetch;
using iliDetail::leaveOwner;
using iliDetail::store;

// ---------------------------------------------------------------- LokalAttribut

LokalAttribut::~LokalAttribut()
{
    direct.reset();
    // Dropping the reference runs ~Wertebereich, which signs off from the domain if that still
    // exists.
    indirect.reset();
}

void LokalAttribut::attach_direct(Attributtyp* t)
{
    store(direct, t, "LokalAttribut", "direct", __LINE__, __FILE__);
}

Attributtyp* LokalAttribut::get_direct() const
{
    return fetch(direct, "LokalAttribut", "direct", __LINE__, __FILE__);
}

void LokalAttribut::attach_indirect(Wertebereich* w)
{
    store(indirect, w, "LokalAttribut", "indirect", __LINE__, __FILE__);
}

Wertebereich* LokalAttribut::get_indirect() const
{
    return fetch(indirect, "LokalAttribut", "indirect", __LINE__, __FILE__);
}

// ---------------------------------------------------------------- Wertebereich

Wertebereich::~Wertebereich()
{
    // A domain destroyed earlier has set this pointer to null, so a non-null one still lists this
    // reference. Without signing off, the domain's destructor would later write into a destroyed
    // object.
    if (definition != nullptr) {
        definition->remove_wertebereich(this);
        definition = nullptr;
    }
}

void Wertebereich::attach_Definition(WertebereichDef* d)
{
    // The pointer is stored before the registration, so if store raises, d does not list this
    // reference. d must not be null, as it is followed next.
    store(definition, d, "Wertebereich", "Definition", __LINE__, __FILE__);
    d->add_wertebereich(this);
}

WertebereichDef* Wertebereich::get_Definition() const
{
    return fetch(definition, "Wertebereich", "Definition", __LINE__, __FILE__);
}

// ---------------------------------------------------------------- BezAttribut

BezAttribut::~BezAttribut() = default;

void BezAttribut::attach_Definition(Tabelle* t)
{
    // The table is not told, so nothing clears this pointer when the table goes; it may be
    // followed only while the table lives. The destructor does not follow it.
    store(definition, t, "BezAttribut", "Definition", __LINE__, __FILE__);
}

Tabelle* BezAttribut::get_Definition() const
{
    return fetch(definition, "BezAttribut", "Definition", __LINE__, __FILE__);
}

// ---------------------------------------------------------------- Sicht, Auswertung

Sicht::~Sicht()
{
    // Passes the back-pointer together with the transfer's member for this object, since the link
    // has two sides. ~TransferDef starts from the other side with destroyChild.
    leaveOwner(transferdef, &TransferDef::sicht);
}

Auswertung::~Auswertung()
{
    leaveOwner(transferdef, &TransferDef::auswertung);
}
