// How an attribute gets its type: a type written in place or a reference to a
// named domain (LokalAttribut), or a relation to a table (BezAttribut). Also the
// view and evaluation placeholders a transfer can own.
#pragma once

#include "interlis/iliCore.h"

// The type of an attribute or a vertex: either `direct` or `indirect` is set.
class LokalAttribut {
public:
    Owned<Attributtyp> direct;     // the type written in place
    Owned<Wertebereich> indirect;  // the reference to a domain

    LokalAttribut() = default;
    ILI_NONCOPYABLE(LokalAttribut);
    virtual ~LokalAttribut();

    void attach_direct(Attributtyp* t);
    Attributtyp* get_direct() const;
    bool has_direct() const { return direct != nullptr; }

    void attach_indirect(Wertebereich* w);
    Wertebereich* get_indirect() const;
    bool has_indirect() const { return indirect != nullptr; }
};

// A reference to a named domain, registered with that domain so that the
// domain can null it when it goes first.
class Wertebereich {
public:
    WertebereichDef* definition = nullptr;   // not owned

    Wertebereich() = default;
    ILI_NONCOPYABLE(Wertebereich);
    virtual ~Wertebereich();

    void attach_Definition(WertebereichDef* d);
    WertebereichDef* get_Definition() const;
    bool has_Definition() const { return definition != nullptr; }
};

// A relation "-> table". The table does not know of the reference.
class BezAttribut {
public:
    Tabelle* definition = nullptr;   // not owned

    BezAttribut() = default;
    ILI_NONCOPYABLE(BezAttribut);
    virtual ~BezAttribut();

    void attach_Definition(Tabelle* t);
    Tabelle* get_Definition() const;
    bool has_Definition() const { return definition != nullptr; }
};

// A view; placeholder that nothing creates.
class Sicht {
public:
    TransferDef* transferdef = nullptr;   // back-pointer

    Sicht() = default;
    ILI_NONCOPYABLE(Sicht);
    virtual ~Sicht();
};

// An evaluation; placeholder that nothing creates.
class Auswertung {
public:
    TransferDef* transferdef = nullptr;   // back-pointer

    Auswertung() = default;
    ILI_NONCOPYABLE(Auswertung);
    virtual ~Auswertung();
};
