// FORMAT clause, CODE section and TID clause.

#include "interlis/iliFormat.h"

using iliDetail::fetch;
using iliDetail::store;

Format::~Format()
{
    if (transferdef != nullptr) {
        transferdef->format = nullptr;
        transferdef = nullptr;
    }
}

Kodierung::~Kodierung()
{
    if (transferdef != nullptr) {
        transferdef->kodierung = nullptr;
        transferdef = nullptr;
    }
    if (transferid != nullptr) {
        transferid->kodierung = nullptr;
        delete transferid;
        transferid = nullptr;
    }
}

void Kodierung::attach_transferid(TransferID* t)
{
    store(transferid, t, "Kodierung", "transferid", __LINE__, __FILE__);
    t->kodierung = this;
}

TransferID* Kodierung::get_transferid() const
{
    return fetch(transferid, "Kodierung", "transferid", __LINE__, __FILE__);
}

TransferID::~TransferID()
{
    if (kodierung != nullptr) {
        kodierung->transferid = nullptr;
        kodierung = nullptr;
    }
}
