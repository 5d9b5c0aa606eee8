// The factory through which the reader creates every object of a data
// definition. A derived factory overrides any of the creation operations to
// return objects of its own derived classes; the others keep creating the
// plain classes. The caller owns what a creation operation returns.
#pragma once

#include "interlis/iliAttrTypes.h"
#include "interlis/iliCore.h"
#include "interlis/iliFormat.h"
#include "interlis/iliTypes.h"

class DatenDefinitionFactory {
public:
    virtual ~DatenDefinitionFactory();

    virtual DatenModell* create_datenmodell();
    virtual WertebereichDef* create_wertebereichdef();
    virtual Thema* create_thema();
    virtual Tabelle* create_tabelle();
    virtual TransferDef* create_transferdef();
    virtual IdentDef* create_identdef();
    virtual Attribut* create_attribut();
    virtual Auswertung* create_auswertung();
    virtual Sicht* create_sicht();
    virtual Format* create_format();
    virtual Kodierung* create_kodierung();
    virtual BezAttribut* create_bezattribut();
    virtual LokalAttribut* create_lokalattribut();
    virtual AttrDef* create_attrdef();
    virtual WertebereichDefMap* create_wertebereichdefmap();
    virtual TransferID* create_transferid();
    virtual Koord2* create_koord2();
    virtual Koord3* create_koord3();
    virtual Laenge* create_laenge();
    virtual Flaechenmass* create_flaechenmass();
    virtual Winkel* create_winkel();
    virtual Text* create_text();
    virtual Bereich* create_bereich();
    virtual HorizAlignment* create_horizalignment();
    virtual VertAlignment* create_vertalignment();
    virtual Aufzaehlung* create_aufzaehlung();
    virtual Datum* create_datum();
    virtual Element* create_element();
    virtual Linientyp* create_linientyp();
    virtual FormCmt* create_formcmt();
    virtual SchnittDef* create_schnittdef();
    virtual Wertebereich* create_wertebereich();
    virtual Stuetzpunkte* create_stuetzpunkte();
    virtual Form* create_form();
    virtual Gebiet* create_gebiet();
    virtual Einzelflaeche* create_einzelflaeche();
};
