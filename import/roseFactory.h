// The import's factory and the classes it makes.
//
// The reader builds the definition model through roseFactory, so every topic
// is a roseThema, every table a roseTabelle, every identifier a roseIdentDef
// and every attribute type (direct type or domain reference) also a
// roseAttribut, which knows the keyword that becomes the Rose attribute's type.
// Topics and tables keep the handle of the Rose element the import makes for
// them; the handles are released with the definitions.
#pragma once

#include "interlis/iliDatDef.h"
#include "rose/roseHandles.h"

#include <string>

// Mix-in of every attribute-type class of the import.
class roseAttribut {
public:
    virtual ~roseAttribut() = default;
    // The type that the Rose attribute gets.
    virtual std::string typeKeyword() const = 0;
};

#define VANTREL_ROSE_TYPE(Class, Base, Keyword)                           \
    class Class : public Base, public roseAttribut {                      \
    public:                                                               \
        ~Class() override = default;                                      \
        std::string typeKeyword() const override { return Keyword; }      \
    }

VANTREL_ROSE_TYPE(roseKoord2, Koord2, "COORD2");
VANTREL_ROSE_TYPE(roseKoord3, Koord3, "COORD3");
VANTREL_ROSE_TYPE(roseLaenge, Laenge, "DIM1");
VANTREL_ROSE_TYPE(roseFlaechenmass, Flaechenmass, "DIM2");
VANTREL_ROSE_TYPE(roseWinkel, Winkel, "GRADS");   // whatever the unit
VANTREL_ROSE_TYPE(roseBereich, Bereich, "RANGE");
VANTREL_ROSE_TYPE(roseText, Text, "TEXT");
VANTREL_ROSE_TYPE(roseDatum, Datum, "DATE");
VANTREL_ROSE_TYPE(roseAufzaehlung, Aufzaehlung, "ENUM");
VANTREL_ROSE_TYPE(roseHorizAlignment, HorizAlignment, "HALIGNMENT");
VANTREL_ROSE_TYPE(roseVertAlignment, VertAlignment, "VALIGNMENT");
VANTREL_ROSE_TYPE(roseLinientyp, Linientyp, "POLYLINE");
VANTREL_ROSE_TYPE(roseEinzelflaeche, Einzelflaeche, "SURFACE");
VANTREL_ROSE_TYPE(roseGebiet, Gebiet, "AREA");

#undef VANTREL_ROSE_TYPE

// A domain reference: its Rose type is the name of the domain.
class roseWertebereich : public Wertebereich, public roseAttribut {
public:
    ~roseWertebereich() override = default;
    std::string typeKeyword() const override;
};

class roseThema : public Thema {
public:
    ~roseThema() override = default;
    RosePackage rosePackage;
};

class roseTabelle : public Tabelle {
public:
    ~roseTabelle() override = default;
    RoseClass roseClass;
};

class roseIdentDef : public IdentDef {
public:
    ~roseIdentDef() override = default;
    std::string identNumber;   // given once, when the import first meets the identifier
};

class roseBezAttribut : public BezAttribut {
public:
    ~roseBezAttribut() override = default;
};

class roseFactory : public DatenDefinitionFactory {
public:
    ~roseFactory() override = default;
    Thema* create_thema() override { return new roseThema; }
    Tabelle* create_tabelle() override { return new roseTabelle; }
    IdentDef* create_identdef() override { return new roseIdentDef; }
    BezAttribut* create_bezattribut() override { return new roseBezAttribut; }
    Koord2* create_koord2() override { return new roseKoord2; }
    Koord3* create_koord3() override { return new roseKoord3; }
    Laenge* create_laenge() override { return new roseLaenge; }
    Flaechenmass* create_flaechenmass() override { return new roseFlaechenmass; }
    Winkel* create_winkel() override { return new roseWinkel; }
    Text* create_text() override { return new roseText; }
    Bereich* create_bereich() override { return new roseBereich; }
    HorizAlignment* create_horizalignment() override { return new roseHorizAlignment; }
    VertAlignment* create_vertalignment() override { return new roseVertAlignment; }
    Aufzaehlung* create_aufzaehlung() override { return new roseAufzaehlung; }
    Datum* create_datum() override { return new roseDatum; }
    Linientyp* create_linientyp() override { return new roseLinientyp; }
    Wertebereich* create_wertebereich() override { return new roseWertebereich; }
    Gebiet* create_gebiet() override { return new roseGebiet; }
    Einzelflaeche* create_einzelflaeche() override { return new roseEinzelflaeche; }
};
