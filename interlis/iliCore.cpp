// Transfer, model, topics, tables, attribute lists and domains.

#include "interlis/iliCore.h"

#include <algorithm>

#include "interlis/iliAttrTypes.h"
#include "interlis/iliFormat.h"
#include "interlis/iliTypes.h"

namespace iliDetail {

// Raised with code 3 for a second attach. The function name is built from the association:
// "format" in module TransferDef gives "already a format attached", reported from attach_format.
void throwAttached(const char* module, const char* assoc, int32_t line, const char* file)
{
    const std::string message = std::string("already a ") + assoc + " attached";
    const std::string function = std::string("attach_") + assoc;
    throw EXassoc("EXassoc", 3, message.c_str(), module, function.c_str(), line, file);
}

// The counterpart for reading an empty association, with code 4: "format" gives "no format
// attached", reported from get_format.
void throwNotAttached(const char* module, const char* assoc, int32_t line, const char* file)
{
    const std::string message = std::string("no ") + assoc + " attached";
    const std::string function = std::string("get_") + assoc;
    throw EXassoc("EXassoc", 4, message.c_str(), module, function.c_str(), line, file);
}

}  // namespace iliDetail

using iliDetail::destroyChild;
using iliDetail::destroyChildren;
using iliDetail::eraseFirst;
using iliDetail::fetch;
using iliDetail::leaveOwner;
using iliDetail::store;

namespace {

// A domain name that no scope defines. A chain that ends early (a topic
// without model, a model without transfer) counts as a transfer without
// domains of its own, so it gets the same exception.
[[noreturn]] void throwNichtDefiniert(const std::string& name, int32_t line)
{
    // The line comes from the caller and tells in which scope the search ended, while module and
    // function read TransferDef and findWertebereich for the inner scopes too.
    const std::string message = "Wertebereich <" + name + "> nicht definiert";
    throw EXili("EXili", 3, message.c_str(), "TransferDef", "findWertebereich", line, __FILE__);
}

}  // namespace

// ---------------------------------------------------------------- TransferDef

TransferDef::~TransferDef()
{
    // The domains go first: each then clears the references to it in one
    // pass, instead of every reference searching its domain's list when it
    // goes (quadratic for a domain used thousands of times).
    wertebereichdefmap.reset();
    destroyChild(datenmodell, &DatenModell::transferdef);
    destroyChild(auswertung, &Auswertung::transferdef);
    destroyChild(sicht, &Sicht::transferdef);
    destroyChild(format, &Format::transferdef);
    destroyChild(kodierung, &Kodierung::transferdef);
}

void TransferDef::attach_datenmodell(DatenModell* m)
{
    // The back-pointer is set after store, so if store raises, m does not point to this transfer.
    // m must not be null. The format and the coding are attached in the same order.
    store(datenmodell, m, "TransferDef", "datenmodell", __LINE__, __FILE__);
    m->transferdef = this;
}

DatenModell* TransferDef::get_datenmodell() const
{
    return fetch(datenmodell, "TransferDef", "datenmodell", __LINE__, __FILE__);
}

void TransferDef::attach_format(Format* f)
{
    store(format, f, "TransferDef", "format", __LINE__, __FILE__);
    f->transferdef = this;
}

Format* TransferDef::get_format() const
{
    return fetch(format, "TransferDef", "format", __LINE__, __FILE__);
}

void TransferDef::attach_kodierung(Kodierung* k)
{
    store(kodierung, k, "TransferDef", "kodierung", __LINE__, __FILE__);
    k->transferdef = this;
}

Kodierung* TransferDef::get_kodierung() const
{
    return fetch(kodierung, "TransferDef", "kodierung", __LINE__, __FILE__);
}

void TransferDef::attach_wertebereichdefmap(WertebereichDefMap* m)
{
    // The map gets no back-pointer to its scope. The search for a domain goes outward through the
    // topic, model and transfer, not through their maps.
    store(wertebereichdefmap, m, "TransferDef", "wertebereichdefmap", __LINE__, __FILE__);
}

WertebereichDefMap* TransferDef::get_wertebereichdefmap() const
{
    return fetch(wertebereichdefmap, "TransferDef", "wertebereichdefmap", __LINE__, __FILE__);
}

// Unlike the inner scopes the transfer does not test before reading: with a
// domain map of its own, an unknown name ends in the map's "no wertebereichdef
// with this key found".
WertebereichDef* TransferDef::findWertebereich(const std::string& wbName) const
{
    // This is the outermost scope, so an entry with a null definition is returned as null here,
    // whereas the inner scopes go on searching outward.
    if (wertebereichdefmap != nullptr)
        return wertebereichdefmap->get_wertebereichdef(wbName);
    throwNichtDefiniert(wbName, __LINE__);
}

bool TransferDef::hasWertebereich(const std::string& wbName) const
{
    // Tells whether the name is entered, also when its definition is null, and does not raise for
    // an unknown name.
    return wertebereichdefmap != nullptr && wertebereichdefmap->has_wertebereichdef(wbName);
}

// ---------------------------------------------------------------- DatenModell

DatenModell::~DatenModell()
{
    wertebereichdefmap.reset();   // first, as in ~TransferDef
    // The keyed map holds plain pointers to topics that eigeneThemen owns, so it is emptied before
    // they are destroyed.
    themen.clear();
    // ~Thema calls remove_thema on its model while its back-pointer is set, which would change the
    // list during this pass; hence the back-pointer member is passed along with the list.
    destroyChildren(eigeneThemen, &Thema::datenmodell);
    leaveOwner(transferdef, &TransferDef::datenmodell);
}

void DatenModell::add_thema(const std::string& key, Thema* thema)
{
    // The key is tested before anything changes, so a duplicate leaves both the model and the
    // topic as they were.
    if (themen.count(key) != 0) {
        const std::string message = "thema with duplicate key'" + key + "'";
        throw EXassoc("EXassoc", 1, message.c_str(), "DatenModell", "add_thema", __LINE__, __FILE__);
    }
    // A topic that is already here (under another key) is owned already.
    if (thema->datenmodell != this)
        eigeneThemen.emplace_back(thema);
    // A topic added under the keys A and B has two entries here but one in eigeneThemen, so it is
    // destroyed once.
    themen.emplace(key, thema);
    thema->datenmodell = this;
}

Thema* DatenModell::get_thema(const std::string& key) const
{
    auto it = themen.find(key);
    if (it == themen.end()) {
        const std::string message = "no thema with this key found'" + key + "'";
        throw EXassoc("EXassoc", 2, message.c_str(), "DatenModell", "get_thema", __LINE__, __FILE__);
    }
    return it->second;
}

bool DatenModell::has_thema(const std::string& key) const
{
    return themen.count(key) != 0;
}

void DatenModell::remove_thema(Thema* thema)
{
    // The search is by pointer, not by key, because a topic can be entered under several keys and
    // an entry left behind would point to a destroyed topic. In eigeneThemen one removal is
    // enough, since add_thema enters it there once.
    std::erase_if(themen, [thema](const auto& entry) { return entry.second == thema; });
    eraseFirst(eigeneThemen, thema);
}

void DatenModell::attach_wertebereichdefmap(WertebereichDefMap* m)
{
    store(wertebereichdefmap, m, "DatenModell", "wertebereichdefmap", __LINE__, __FILE__);
}

WertebereichDefMap* DatenModell::get_wertebereichdefmap() const
{
    return fetch(wertebereichdefmap, "DatenModell", "wertebereichdefmap", __LINE__, __FILE__);
}

WertebereichDef* DatenModell::findWertebereich(const std::string& wbName) const
{
    // The test comes first because get_wertebereichdef raises for an unknown key, which would end
    // the search before the transfer is asked. A null definition is passed over in the same way,
    // and the search goes on outward.
    if (wertebereichdefmap != nullptr && wertebereichdefmap->has_wertebereichdef(wbName)) {
        if (WertebereichDef* def = wertebereichdefmap->get_wertebereichdef(wbName))
            return def;
    }
    if (transferdef != nullptr)
        return transferdef->findWertebereich(wbName);
    throwNichtDefiniert(wbName, __LINE__);
}

bool DatenModell::hasWertebereich(const std::string& wbName) const
{
    if (wertebereichdefmap != nullptr && wertebereichdefmap->has_wertebereichdef(wbName))
        return true;
    return transferdef != nullptr && transferdef->hasWertebereich(wbName);
}

// ---------------------------------------------------------------- Thema

Thema::~Thema()
{
    // A topic deleted on its own must leave its model, which may hold it under several keys.
    if (datenmodell != nullptr) {
        datenmodell->remove_thema(this);
        datenmodell = nullptr;
    }
    wertebereichdefmap.reset();   // first, as in ~TransferDef
    destroyChildren(tabellen, &Tabelle::thema);
}

void Thema::add_tabelle(Tabelle* tabelle)
{
    // The topic's list owns the table from here on, so a table may be added once and to one topic.
    // Names are not compared: tables of the same name are both kept.
    tabellen.emplace_back(tabelle);
    tabelle->thema = this;
}

void Thema::remove_tabelle(Tabelle* tabelle)
{
    eraseFirst(tabellen, tabelle);
}

Tabelle* Thema::findTabelle(const std::string& tabName) const
{
    // Compares names exactly, in the order of adding, so the first of several tables with one name
    // is found. An unknown name raises; the result is not null.
    for (Tabelle* t : tabellen) {
        if (t->name == tabName)
            return t;
    }
    const std::string message = "keine Tabelle <" + tabName + "> in Thema <" + name + ">";
    throw EXili("EXili", 10, message.c_str(), "Thema", "findTabelle", __LINE__, __FILE__);
}

void Thema::attach_wertebereichdefmap(WertebereichDefMap* m)
{
    store(wertebereichdefmap, m, "Thema", "wertebereichdefmap", __LINE__, __FILE__);
}

WertebereichDefMap* Thema::get_wertebereichdefmap() const
{
    return fetch(wertebereichdefmap, "Thema", "wertebereichdefmap", __LINE__, __FILE__);
}

WertebereichDef* Thema::findWertebereich(const std::string& wbName) const
{
    // The search runs from the topic to the model to the transfer, and the first definition found
    // wins: a domain of the topic hides one of the same name in the model. This holds for
    // hasWertebereich too, except that a null definition counts as found there.
    if (wertebereichdefmap != nullptr && wertebereichdefmap->has_wertebereichdef(wbName)) {
        if (WertebereichDef* def = wertebereichdefmap->get_wertebereichdef(wbName))
            return def;
    }
    if (datenmodell != nullptr)
        return datenmodell->findWertebereich(wbName);
    throwNichtDefiniert(wbName, __LINE__);
}

bool Thema::hasWertebereich(const std::string& wbName) const
{
    if (wertebereichdefmap != nullptr && wertebereichdefmap->has_wertebereichdef(wbName))
        return true;
    return datenmodell != nullptr && datenmodell->hasWertebereich(wbName);
}

// ---------------------------------------------------------------- Tabelle

Tabelle::~Tabelle()
{
    // The table leaves its topic before its attributes go, so the topic does not list it while it
    // is being taken apart. Relations that point to the table are not updated.
    if (thema != nullptr) {
        thema->remove_tabelle(this);
        thema = nullptr;
    }
    attrdef.reset();
}

void Tabelle::attach_attrdef(AttrDef* a)
{
    store(attrdef, a, "Tabelle", "attrdef", __LINE__, __FILE__);
}

AttrDef* Tabelle::get_attrdef() const
{
    return fetch(attrdef, "Tabelle", "attrdef", __LINE__, __FILE__);
}

// ---------------------------------------------------------------- AttrDef

// The clauses go first: each takes itself out of the attributes it names, so
// the attributes are destroyed with no clause left to update.
AttrDef::~AttrDef()
{
    destroyChildren(identdefs, &IdentDef::attrdef);
    destroyChildren(attribute, &Attribut::attrdef);
}

void AttrDef::add_attribut(Attribut* attribut)
{
    // The list owns the attribute and keeps the order of adding, in which renderTable writes the
    // attributes and findAttribut searches them.
    attribute.emplace_back(attribut);
    attribut->attrdef = this;
}

void AttrDef::remove_attribut(Attribut* attribut)
{
    eraseFirst(attribute, attribut);
}

void AttrDef::add_identdef(IdentDef* identdef)
{
    // Owned by the list like the attributes. The clause's own list of attributes is filled
    // separately, by IdentDef::add_attribut.
    identdefs.emplace_back(identdef);
    identdef->attrdef = this;
}

void AttrDef::remove_identdef(IdentDef* identdef)
{
    eraseFirst(identdefs, identdef);
}

Attribut* AttrDef::findAttribut(const std::string& name) const
{
    // The first attribute with exactly this name is returned, and an unknown name raises, so
    // callers need no test for null.
    for (Attribut* a : attribute) {
        if (a->name == name)
            return a;
    }
    const std::string message = "kein Attribut <" + name + "> definiert";
    throw EXili("EXili", 6, message.c_str(), "AttrDef", "findAttribut", __LINE__, __FILE__);
}

// ---------------------------------------------------------------- Attribut

Attribut::~Attribut()
{
    if (attrdef != nullptr) {
        attrdef->remove_attribut(this);
        attrdef = nullptr;
    }
    // The clauses outlive the attribute and must drop their pointers to it; a clause can end up
    // without attributes. The list is moved to a local one first, so this attribute names no
    // clauses while they are updated. An attribute entered twice in a clause is listed twice here,
    // giving one call per entry.
    std::vector<IdentDef*> clauses;
    clauses.swap(identdefs);
    for (IdentDef* i : clauses)
        i->remove_attribut(this);
    lokalattribut.reset();
    bezattribut.reset();
}

void Attribut::remove_identdef(IdentDef* identdef)
{
    // Updates this side only. Its caller ~IdentDef has already emptied the clause's list.
    eraseFirst(identdefs, identdef);
}

void Attribut::attach_lokalattribut(LokalAttribut* l)
{
    store(lokalattribut, l, "Attribut", "lokalattribut", __LINE__, __FILE__);
}

LokalAttribut* Attribut::get_lokalattribut() const
{
    return fetch(lokalattribut, "Attribut", "lokalattribut", __LINE__, __FILE__);
}

void Attribut::attach_bezattribut(BezAttribut* b)
{
    store(bezattribut, b, "Attribut", "bezattribut", __LINE__, __FILE__);
}

BezAttribut* Attribut::get_bezattribut() const
{
    return fetch(bezattribut, "Attribut", "bezattribut", __LINE__, __FILE__);
}

// ---------------------------------------------------------------- IdentDef

IdentDef::~IdentDef()
{
    if (attrdef != nullptr) {
        attrdef->remove_identdef(this);
        attrdef = nullptr;
    }
    // Mirrors ~Attribut: the clause does not own its attributes, it just takes itself out of their
    // lists, so that ~Attribut does not call a destroyed clause later.
    std::vector<Attribut*> keys;
    keys.swap(attribute);
    for (Attribut* a : keys)
        a->remove_identdef(this);
}

void IdentDef::add_attribut(Attribut* attribut)
{
    // Both sides must be entered, because the destructor of either one uses its own list to find
    // the other. The order of the calls is the order in which renderIdent writes the names.
    attribute.push_back(attribut);
    attribut->identdefs.push_back(this);
}

void IdentDef::remove_attribut(Attribut* attribut)
{
    // Changes this side only, for ~Attribut, which has emptied its own list beforehand. Used
    // elsewhere it would leave the attribute still listing this clause.
    eraseFirst(attribute, attribut);
}

// ---------------------------------------------------------------- WertebereichDef

WertebereichDef::~WertebereichDef()
{
    // The references belong to their attributes and live on with a null definition. ~Wertebereich
    // tests for that null and then does not call back into this destroyed domain.
    std::vector<Wertebereich*> refs;
    refs.swap(wertebereiche);
    for (Wertebereich* w : refs)
        w->definition = nullptr;
    attributtyp.reset();
}

void WertebereichDef::add_wertebereich(Wertebereich* w)
{
    // Only the domain's side of the link; Wertebereich::attach_Definition sets the other side and
    // makes this call.
    wertebereiche.push_back(w);
}

void WertebereichDef::remove_wertebereich(Wertebereich* w)
{
    eraseFirst(wertebereiche, w);
}

void WertebereichDef::attach_attributtyp(Attributtyp* t)
{
    store(attributtyp, t, "WertebereichDef", "attributtyp", __LINE__, __FILE__);
}

Attributtyp* WertebereichDef::get_attributtyp() const
{
    return fetch(attributtyp, "WertebereichDef", "attributtyp", __LINE__, __FILE__);
}

// ---------------------------------------------------------------- WertebereichDefMap

// eigeneDefs goes before defs, whose pointers are not followed.
WertebereichDefMap::~WertebereichDefMap() = default;

void WertebereichDefMap::add_wertebereichdef(const std::string& key, WertebereichDef* def)
{
    // Tested before the ownership changes, so a duplicate key leaves the definition with the
    // caller.
    if (defs.count(key) != 0)
        throw EXassoc("EXassoc", 1, "wertebereichdef with duplicate key", "WertebereichDefMap",
                      "add_wertebereichdef", __LINE__, __FILE__);
    // One already here under another key is owned already.
    if (def != nullptr && def->map != this) {
        // The back-pointer doubles as the mark of ownership: a second key for the same definition
        // finds it set to this map and skips the owning list, so two keys still mean one owner
        // entry.
        def->map = this;
        eigeneDefs.emplace_back(def);
    }
    // A null definition is entered as well. Its key then counts as taken and as present, and
    // get_wertebereichdef returns null for it.
    defs.emplace(key, def);
}

WertebereichDef* WertebereichDefMap::get_wertebereichdef(const std::string& key) const
{
    // An unknown key raises, while a known key can still give null, so callers that follow the
    // result must test it.
    auto it = defs.find(key);
    if (it == defs.end())
        throw EXassoc("EXassoc", 2, "no wertebereichdef with this key found", "WertebereichDefMap",
                      "get_wertebereichdef", __LINE__, __FILE__);
    return it->second;
}

bool WertebereichDefMap::has_wertebereichdef(const std::string& key) const
{
    return defs.count(key) != 0;
}
