// FORMAT clause, CODE section and TID clause.

#include "interlis/iliFormat.h"

using iliDetail::destroyChild;
using iliDetail::fetch;
using iliDetail::leaveOwner;
using iliDetail::store;

Format::~Format()
{
    leaveOwner(transferdef, &TransferDef::format);
}

Kodierung::~Kodierung()
{
    leaveOwner(transferdef, &TransferDef::kodierung);
    // Clearing the TID's back-pointer first keeps ~TransferID from reaching into the transferid
    // link while that is being reset.
    destroyChild(transferid, &TransferID::kodierung);
}

void Kodierung::attach_transferid(TransferID* t)
{
    store(transferid, t, "Kodierung", "transferid", __LINE__, __FILE__);
    // Set only after store has accepted t: when store throws, the rejected TID keeps its old
    // back-pointer.
    t->kodierung = this;
}

TransferID* Kodierung::get_transferid() const
{
    return fetch(transferid, "Kodierung", "transferid", __LINE__, __FILE__);
}

TransferID::~TransferID()
{
    leaveOwner(kodierung, &Kodierung::transferid);
}
