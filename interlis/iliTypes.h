// Attribute types of INTERLIS 1: coordinates, measures, angles, ranges, texts,
// dates, enumerations, alignments, polylines and surfaces, with the parts that
// lines and surfaces own (vertex definition, line forms, overlap tolerance).
//
// The numeric bounds are filled by whoever creates the type; the constructors
// leave them at zero.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "interlis/iliCore.h"
#include "interlis/iliNum.h"

class Element;
class Stuetzpunkte;
class Form;
class FormCmt;
class SchnittDef;

// Root of the types; also the base of a type given only as text.
class Attributtyp {
public:
    virtual ~Attributtyp() = default;

protected:
    Attributtyp() = default;
    Attributtyp(const Attributtyp&) = default;
    Attributtyp& operator=(const Attributtyp&) = default;
};

// Base types.
class Basistyp : public Attributtyp {
public:
    ~Basistyp() override = default;

protected:
    Basistyp() = default;
    Basistyp(const Basistyp&) = default;
    Basistyp& operator=(const Basistyp&) = default;
};

// COORD2 E1 N1 E2 N2: dim[0] is E, dim[1] is N.
class Koord2 : public Basistyp {
public:
    iliDim dim[2];
    ~Koord2() override = default;
};

// COORD3 E1 N1 H1 E2 N2 H2: dim[0] E, dim[1] N, dim[2] H.
class Koord3 : public Basistyp {
public:
    iliDim dim[3];
    ~Koord3() override = default;
};

// DIM1 min max.
class Laenge : public Basistyp {
public:
    iliDim dim;
    ~Laenge() override = default;
};

// DIM2 min max.
class Flaechenmass : public Basistyp {
public:
    iliDim dim;
    ~Flaechenmass() override = default;
};

// The units of Winkel; 0 is none of them.
namespace angleunit {
inline constexpr int32_t Radians = 1;
inline constexpr int32_t Grads = 2;
inline constexpr int32_t Degrees = 3;
}  // namespace angleunit

// RADIANS, GRADS or DEGREES min max.
class Winkel : public Basistyp {
public:
    int32_t einheit = 0;   // angleunit
    iliDim dim;
    ~Winkel() override = default;
};

// [min .. max].
class Bereich : public Basistyp {
public:
    iliDim dim;
    ~Bereich() override = default;
};

// TEXT*n.
class Text : public Basistyp {
public:
    int32_t maxlen = 0;
    ~Text() override = default;
};

// DATE.
class Datum : public Basistyp {
public:
    ~Datum() override = default;
};

// HALIGNMENT.
class HorizAlignment : public Basistyp {
public:
    ~HorizAlignment() override = default;
};

// VALIGNMENT.
class VertAlignment : public Basistyp {
public:
    ~VertAlignment() override = default;
};

// ( element, element ... ); a sub-enumeration knows the element it belongs to.
class Aufzaehlung : public Basistyp {
public:
    std::vector<Owned<Element>> elemente;   // in order
    Element* element = nullptr;             // back-pointer; null at top level

    Aufzaehlung() = default;
    ILI_NONCOPYABLE(Aufzaehlung);
    ~Aufzaehlung() override;

    void add_element(Element* e);
    void remove_element(Element* e);
};

// One element of an enumeration, optionally with a nested enumeration.
class Element {
public:
    Aufzaehlung* aufzaehlung = nullptr;   // back-pointer
    Owned<Aufzaehlung> unterAufzaehlung;
    std::string name;
    int32_t line = 0;   // where its name was read; 0 when not read from a file

    Element() = default;
    ILI_NONCOPYABLE(Element);
    virtual ~Element();

    void attach_unterAufzaehlung(Aufzaehlung* a);
    Aufzaehlung* get_unterAufzaehlung() const;
    bool has_unterAufzaehlung() const { return unterAufzaehlung != nullptr; }
};

// POLYLINE WITH (...) VERTEX ... [WITHOUT OVERLAPS > n].
class Linientyp : public Attributtyp {
public:
    Owned<Stuetzpunkte> stuetzpunkte;
    Owned<SchnittDef> schnittdef;
    Owned<Form> form;

    Linientyp() = default;
    ILI_NONCOPYABLE(Linientyp);
    ~Linientyp() override;

    void attach_stuetzpunkte(Stuetzpunkte* s);
    Stuetzpunkte* get_stuetzpunkte() const;
    bool has_stuetzpunkte() const { return stuetzpunkte != nullptr; }

    void attach_schnittdef(SchnittDef* s);
    SchnittDef* get_schnittdef() const;
    bool has_schnittdef() const { return schnittdef != nullptr; }

    void attach_form(Form* f);
    Form* get_form() const;
    bool has_form() const { return form != nullptr; }
};

// SURFACE or AREA WITH (...) VERTEX ... [WITHOUT OVERLAPS > n]
// [LINEATTR = ... END]; only its two kinds are created.
class Flaechentyp : public Attributtyp {
public:
    Owned<Stuetzpunkte> stuetzpunkte;
    Owned<AttrDef> linattrDef;   // the LINEATTR list
    Owned<SchnittDef> schnittdef;
    Owned<Form> form;

    ILI_NONCOPYABLE(Flaechentyp);
    ~Flaechentyp() override;

    void attach_stuetzpunkte(Stuetzpunkte* s);
    Stuetzpunkte* get_stuetzpunkte() const;
    bool has_stuetzpunkte() const { return stuetzpunkte != nullptr; }

    void attach_linattrDef(AttrDef* a);
    AttrDef* get_linattrDef() const;
    bool has_linattrDef() const { return linattrDef != nullptr; }

    void attach_schnittdef(SchnittDef* s);
    SchnittDef* get_schnittdef() const;
    bool has_schnittdef() const { return schnittdef != nullptr; }

    void attach_form(Form* f);
    Form* get_form() const;
    bool has_form() const { return form != nullptr; }

protected:
    Flaechentyp() = default;
};

// SURFACE.
class Einzelflaeche : public Flaechentyp {
public:
    Einzelflaeche() = default;
    ~Einzelflaeche() override = default;
};

// AREA.
class Gebiet : public Flaechentyp {
public:
    Gebiet() = default;
    ~Gebiet() override = default;
};

// VERTEX: the vertex type of a line or surface, and the BASE explanation.
class Stuetzpunkte {
public:
    Linientyp* linientyp = nullptr;      // back-pointer, or
    Flaechentyp* flaechentyp = nullptr;  // back-pointer
    Owned<LokalAttribut> koordtyp;       // a COORD2/COORD3 or a domain reference
    std::string base;

    Stuetzpunkte() = default;
    ILI_NONCOPYABLE(Stuetzpunkte);
    virtual ~Stuetzpunkte();

    void attach_koordtyp(LokalAttribut* k);
    LokalAttribut* get_koordtyp() const;
    bool has_koordtyp() const { return koordtyp != nullptr; }
};

// WITH (...): the allowed line forms.
class Form {
public:
    static constexpr unsigned char STRAIGHTS = 0x01;
    static constexpr unsigned char ARCS = 0x02;

    std::vector<Owned<FormCmt>> formcmts;   // in order
    Linientyp* linientyp = nullptr;      // back-pointer, or
    Flaechentyp* flaechentyp = nullptr;  // back-pointer
    unsigned char flags = 0;             // STRAIGHTS, ARCS

    Form() = default;
    ILI_NONCOPYABLE(Form);
    virtual ~Form();

    void add_formcmt(FormCmt* c);
    void remove_formcmt(FormCmt* c);
};

// One line form given as an explanation.
class FormCmt {
public:
    Form* form = nullptr;   // back-pointer
    std::string erlaeuterung;

    FormCmt() = default;
    ILI_NONCOPYABLE(FormCmt);
    virtual ~FormCmt();
};

// WITHOUT OVERLAPS > n.
class SchnittDef {
public:
    Linientyp* linientyp = nullptr;      // back-pointer, or
    Flaechentyp* flaechentyp = nullptr;  // back-pointer
    iliNum overlap;

    SchnittDef() = default;
    ILI_NONCOPYABLE(SchnittDef);
    virtual ~SchnittDef();
};
