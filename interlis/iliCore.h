// The core of an INTERLIS 1 data definition: transfer, model, topics, tables,
// attribute lists with their IDENT clauses, and the domains.
//
// The tree is made of plain objects with public fields. Every object has one
// owner, which holds it in an Owned<T> (owned.h) or a list of them and
// destroys it with itself, clearing the child's back-pointer first; a child
// deleted on its own uses its back-pointer to take itself out of its owner,
// whose link then gives it up without destroying it again. Single
// associations follow one protocol: attach_<x> takes the child (and throws
// EXassoc 3 when already set, leaving the child to the caller), get_<x> reads
// (and throws EXassoc 4 when unset), has_<x> tells whether it is set.
// Collections have add_<x>, which takes the child, and remove_<x>, which
// takes it out without destroying it.
//
// The definitions that the strict checks (strictCheck.h) point to keep the
// lines they were read from: SourceLines or a field `line`.
//
// Every class has a virtual destructor so that the import's and the
// generation's derived classes are destroyed through base pointers.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "basics/qvex.h"
#include "interlis/documentation.h"
#include "interlis/owned.h"

// Objects of the tree are linked to by back-pointers and by references from
// elsewhere in the tree, which a copy would not take along.
#define ILI_NONCOPYABLE(Class)            \
    Class(const Class&) = delete;         \
    Class& operator=(const Class&) = delete

class TransferDef;
class DatenModell;
class Thema;
class Tabelle;
class AttrDef;
class Attribut;
class IdentDef;
class WertebereichDef;
class WertebereichDefMap;
class Attributtyp;
class Wertebereich;
class LokalAttribut;
class BezAttribut;
class Sicht;
class Auswertung;
class Format;
class Kodierung;

// Helpers shared by the classes of the model: the throw-or-store logic of the
// single associations, the removal from an ordered collection and the
// destruction of owned children.
// `module` is the owning class's name, `assoc` the association's name; line and
// file are those of the calling operation.
namespace iliDetail {

[[noreturn]] void throwAttached(const char* module, const char* assoc, int32_t line, const char* file);
[[noreturn]] void throwNotAttached(const char* module, const char* assoc, int32_t line, const char* file);

// A link the object does not own (a reference to a domain or a table).
template <class T>
void store(T*& field, T* obj, const char* module, const char* assoc, int32_t line, const char* file)
{
    if (field != nullptr)
        throwAttached(module, assoc, line, file);
    field = obj;
}

// An owned child: taken only when the association is free, so that a caller
// whose attach throws still owns `obj`.
template <class T>
void store(Owned<T>& field, T* obj, const char* module, const char* assoc, int32_t line, const char* file)
{
    if (field != nullptr)
        throwAttached(module, assoc, line, file);
    field.reset(obj);
}

template <class T>
T* fetch(T* field, const char* module, const char* assoc, int32_t line, const char* file)
{
    if (field == nullptr)
        throwNotAttached(module, assoc, line, file);
    return field;
}

template <class T>
T* fetch(const Owned<T>& field, const char* module, const char* assoc, int32_t line, const char* file)
{
    return fetch(field.get(), module, assoc, line, file);
}

// Removes the first occurrence of `item` and keeps the order of the rest; an
// absent item is ignored.
template <class T>
void eraseFirst(std::vector<T*>& list, const T* item)
{
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (*it == item) {
            list.erase(it);
            return;
        }
    }
}

// The same for a list of owned children: the item is given up, not destroyed.
template <class T>
void eraseFirst(std::vector<Owned<T>>& list, const T* item)
{
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == item) {
            it->release();
            list.erase(it);
            return;
        }
    }
}

// Destroys an owned child after clearing its back-pointer `back` to the owner,
// so that the child does not take itself out of the owner.
template <class T, class Owner>
void destroyChild(Owned<T>& child, Owner* T::*back)
{
    if (child != nullptr) {
        child.get()->*back = nullptr;
        child.reset();
    }
}

// What a child destroyed on its own does: its owner's link `slot` gives it up,
// and the back-pointer is cleared.
template <class Owner, class T>
void leaveOwner(Owner*& owner, Owned<T> Owner::*slot)
{
    if (owner != nullptr) {
        (owner->*slot).release();
        owner = nullptr;
    }
}

// Destroys a list of owned children in their order. The list is emptied
// first and each child's back-pointer cleared before it goes, so that none
// takes itself out of the list.
template <class T, class Owner>
void destroyChildren(std::vector<Owned<T>>& children, Owner* T::*back)
{
    std::vector<Owned<T>> owned;
    owned.swap(children);
    for (Owned<T>& child : owned) {
        child.get()->*back = nullptr;
        child.reset();
    }
}

}  // namespace iliDetail

// Where a construct closed by END was read: the line of its name, the line of
// its END and the name written after that END. All 0 and empty for a
// construct that was not read from a file.
struct SourceLines {
    int32_t line = 0;
    int32_t endLine = 0;
    std::string endName;
};

// A transfer description, the root of the tree.
class TransferDef {
public:
    Owned<DatenModell> datenmodell;
    Owned<Auswertung> auswertung;                 // never set by the reader
    Owned<Sicht> sicht;                           // never set by the reader
    Owned<Format> format;
    Owned<Kodierung> kodierung;
    Owned<WertebereichDefMap> wertebereichdefmap; // domains at transfer level
    std::string name;
    // The comments before TRANSFER and on its line, and those no definition
    // took (documentation.h).
    Documentation documentation;

    TransferDef() = default;
    ILI_NONCOPYABLE(TransferDef);
    virtual ~TransferDef();

    void attach_datenmodell(DatenModell* m);
    DatenModell* get_datenmodell() const;
    bool has_datenmodell() const { return datenmodell != nullptr; }

    void attach_format(Format* f);
    Format* get_format() const;
    bool has_format() const { return format != nullptr; }

    void attach_kodierung(Kodierung* k);
    Kodierung* get_kodierung() const;
    bool has_kodierung() const { return kodierung != nullptr; }

    void attach_wertebereichdefmap(WertebereichDefMap* m);
    WertebereichDefMap* get_wertebereichdefmap() const;
    bool has_wertebereichdefmap() const { return wertebereichdefmap != nullptr; }

    // Outermost scope of a domain lookup: the transfer's own domain map.
    WertebereichDef* findWertebereich(const std::string& name) const;
    bool hasWertebereich(const std::string& name) const;
};

// An INTERLIS model with its topics, keyed by name.
class DatenModell {
public:
    // The topics by key. A topic may stand under more than one key; the
    // model owns each once (eigeneThemen).
    std::map<std::string, Thema*> themen;
    TransferDef* transferdef = nullptr;   // back-pointer
    Owned<WertebereichDefMap> wertebereichdefmap;
    std::string name;
    SourceLines lines;
    Documentation documentation;

    DatenModell() = default;
    ILI_NONCOPYABLE(DatenModell);
    virtual ~DatenModell();

    void add_thema(const std::string& key, Thema* thema);
    Thema* get_thema(const std::string& key) const;
    bool has_thema(const std::string& key) const;
    void remove_thema(Thema* thema);   // every entry holding this topic

    void attach_wertebereichdefmap(WertebereichDefMap* m);
    WertebereichDefMap* get_wertebereichdefmap() const;
    bool has_wertebereichdefmap() const { return wertebereichdefmap != nullptr; }

    WertebereichDef* findWertebereich(const std::string& name) const;
    bool hasWertebereich(const std::string& name) const;

private:
    std::vector<Owned<Thema>> eigeneThemen;   // every topic of `themen` once, in the order added
};

// A topic with its tables.
class Thema {
public:
    DatenModell* datenmodell = nullptr;   // back-pointer
    std::vector<Owned<Tabelle>> tabellen; // insertion order
    Owned<WertebereichDefMap> wertebereichdefmap;
    std::string name;
    // The place of the topic in its model's text, from 0; the order of the
    // transfer, which the name-ordered map of the model does not keep.
    int32_t position = 0;
    SourceLines lines;
    Documentation documentation;

    Thema() = default;
    ILI_NONCOPYABLE(Thema);
    virtual ~Thema();

    void add_tabelle(Tabelle* tabelle);
    void remove_tabelle(Tabelle* tabelle);
    Tabelle* findTabelle(const std::string& name) const;

    void attach_wertebereichdefmap(WertebereichDefMap* m);
    WertebereichDefMap* get_wertebereichdefmap() const;
    bool has_wertebereichdefmap() const { return wertebereichdefmap != nullptr; }

    // Innermost scope of a domain lookup: the topic, then its model, then the
    // transfer.
    WertebereichDef* findWertebereich(const std::string& name) const;
    bool hasWertebereich(const std::string& name) const;
};

// A table.
class Tabelle {
public:
    Thema* thema = nullptr;   // back-pointer
    Owned<AttrDef> attrdef;
    std::string name;
    int32_t optional = 0;
    SourceLines lines;
    Documentation documentation;   // with the comments of its IDENT (or NO IDENT) part

    Tabelle() = default;
    ILI_NONCOPYABLE(Tabelle);
    virtual ~Tabelle();

    void attach_attrdef(AttrDef* a);
    AttrDef* get_attrdef() const;
    bool has_attrdef() const { return attrdef != nullptr; }
};

// An attribute list with its IDENT clauses; used by a table and by the LINEATTR
// list of a surface or area.
class AttrDef {
public:
    std::vector<Owned<IdentDef>> identdefs;   // insertion order
    std::vector<Owned<Attribut>> attribute;   // insertion order

    AttrDef() = default;
    ILI_NONCOPYABLE(AttrDef);
    virtual ~AttrDef();

    void add_attribut(Attribut* attribut);
    void remove_attribut(Attribut* attribut);
    void add_identdef(IdentDef* identdef);
    void remove_identdef(IdentDef* identdef);
    Attribut* findAttribut(const std::string& name) const;
};

// An attribute of a table or of a LINEATTR list.
class Attribut {
public:
    AttrDef* attrdef = nullptr;               // back-pointer
    std::vector<IdentDef*> identdefs;         // not owned: the clauses naming it
    Owned<LokalAttribut> lokalattribut;
    Owned<BezAttribut> bezattribut;
    std::string name;
    int32_t optional = 0;
    int32_t line = 0;   // where its name was read; 0 when not read from a file (in the padding after optional)
    std::string erlaeuterung;
    Documentation documentation;

    Attribut() = default;
    ILI_NONCOPYABLE(Attribut);
    virtual ~Attribut();

    void remove_identdef(IdentDef* identdef);

    void attach_lokalattribut(LokalAttribut* l);
    LokalAttribut* get_lokalattribut() const;
    bool has_lokalattribut() const { return lokalattribut != nullptr; }

    void attach_bezattribut(BezAttribut* b);
    BezAttribut* get_bezattribut() const;
    bool has_bezattribut() const { return bezattribut != nullptr; }
};

// One IDENT clause: the attributes whose values identify an object.
class IdentDef {
public:
    AttrDef* attrdef = nullptr;        // back-pointer
    std::vector<Attribut*> attribute;  // not owned, clause order

    IdentDef() = default;
    ILI_NONCOPYABLE(IdentDef);
    virtual ~IdentDef();

    // Appends the attribute to the clause and the clause to the attribute.
    void add_attribut(Attribut* attribut);
    void remove_attribut(Attribut* attribut);
};

// A named domain (DOMAIN name = type).
class WertebereichDef {
public:
    std::vector<Wertebereich*> wertebereiche;  // not owned: references to this domain
    Owned<Attributtyp> attributtyp;
    std::string name;
    int32_t line = 0;   // where its name was read; 0 when not read from a file
    // The place of the domain in its DOMAIN section's text, from 0; the order
    // of the file, which the name-ordered map does not keep.
    int32_t position = 0;
    WertebereichDefMap* map = nullptr;
    Documentation documentation;   // the section that owns it, once added

    WertebereichDef() = default;
    ILI_NONCOPYABLE(WertebereichDef);
    virtual ~WertebereichDef();

    void add_wertebereich(Wertebereich* w);
    void remove_wertebereich(Wertebereich* w);

    void attach_attributtyp(Attributtyp* t);
    Attributtyp* get_attributtyp() const;
    bool has_attributtyp() const { return attributtyp != nullptr; }
};

// A DOMAIN section: domains keyed by name.
class WertebereichDefMap {
public:
    // The domains by key; an entry may hold no definition. A definition may
    // stand under more than one key; the map owns each once (eigeneDefs).
    std::map<std::string, WertebereichDef*> defs;

    WertebereichDefMap() = default;
    ILI_NONCOPYABLE(WertebereichDefMap);
    virtual ~WertebereichDefMap();

    void add_wertebereichdef(const std::string& key, WertebereichDef* def);
    WertebereichDef* get_wertebereichdef(const std::string& key) const;
    bool has_wertebereichdef(const std::string& key) const;

private:
    std::vector<Owned<WertebereichDef>> eigeneDefs;   // every definition of `defs` once, in the order added
};
