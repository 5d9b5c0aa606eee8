// The plain creation operations: each returns a new, empty object.

#include "interlis/iliFactory.h"

// Virtual, so deleting a derived factory through a base pointer runs the derived destructor too;
// objects already created are not tracked and live on.
DatenDefinitionFactory::~DatenDefinitionFactory() = default;

// Like the other operations here, it lets std::bad_alloc through instead of returning null. The
// model belongs to no transfer until attach_datenmodell takes it, and stays the caller's if that
// throws.
DatenModell* DatenDefinitionFactory::create_datenmodell() { return new DatenModell; }
WertebereichDef* DatenDefinitionFactory::create_wertebereichdef() { return new WertebereichDef; }
// Each new topic has position 0, so the caller must number the topics itself: the third in the
// text gets 2.
Thema* DatenDefinitionFactory::create_thema() { return new Thema; }
Tabelle* DatenDefinitionFactory::create_tabelle() { return new Tabelle; }
// The root has no owner to hand it to, so the caller deletes it, and the attached tree goes with
// it.
TransferDef* DatenDefinitionFactory::create_transferdef() { return new TransferDef; }
IdentDef* DatenDefinitionFactory::create_identdef() { return new IdentDef; }
Attribut* DatenDefinitionFactory::create_attribut() { return new Attribut; }
Auswertung* DatenDefinitionFactory::create_auswertung() { return new Auswertung; }
Sicht* DatenDefinitionFactory::create_sicht() { return new Sicht; }
Format* DatenDefinitionFactory::create_format() { return new Format; }
// The three codes start at 0, not at the DEFAULT characters; for DEFAULT the caller stores 95, 64
// and 92 itself.
Kodierung* DatenDefinitionFactory::create_kodierung() { return new Kodierung; }
BezAttribut* DatenDefinitionFactory::create_bezattribut() { return new BezAttribut; }
LokalAttribut* DatenDefinitionFactory::create_lokalattribut() { return new LokalAttribut; }
AttrDef* DatenDefinitionFactory::create_attrdef() { return new AttrDef; }
WertebereichDefMap* DatenDefinitionFactory::create_wertebereichdefmap() { return new WertebereichDefMap; }
// The kind starts at 0, which is none of the tidkind values, until the caller sets it.
TransferID* DatenDefinitionFactory::create_transferid() { return new TransferID; }
Koord2* DatenDefinitionFactory::create_koord2() { return new Koord2; }
Koord3* DatenDefinitionFactory::create_koord3() { return new Koord3; }
Laenge* DatenDefinitionFactory::create_laenge() { return new Laenge; }
Flaechenmass* DatenDefinitionFactory::create_flaechenmass() { return new Flaechenmass; }
Winkel* DatenDefinitionFactory::create_winkel() { return new Winkel; }
Text* DatenDefinitionFactory::create_text() { return new Text; }
Bereich* DatenDefinitionFactory::create_bereich() { return new Bereich; }
HorizAlignment* DatenDefinitionFactory::create_horizalignment() { return new HorizAlignment; }
VertAlignment* DatenDefinitionFactory::create_vertalignment() { return new VertAlignment; }
Aufzaehlung* DatenDefinitionFactory::create_aufzaehlung() { return new Aufzaehlung; }
Datum* DatenDefinitionFactory::create_datum() { return new Datum; }
Element* DatenDefinitionFactory::create_element() { return new Element; }
Linientyp* DatenDefinitionFactory::create_linientyp() { return new Linientyp; }
FormCmt* DatenDefinitionFactory::create_formcmt() { return new FormCmt; }
SchnittDef* DatenDefinitionFactory::create_schnittdef() { return new SchnittDef; }
// One use of a named domain: the WertebereichDef it refers to lists it without owning it.
Wertebereich* DatenDefinitionFactory::create_wertebereich() { return new Wertebereich; }
Stuetzpunkte* DatenDefinitionFactory::create_stuetzpunkte() { return new Stuetzpunkte; }
Form* DatenDefinitionFactory::create_form() { return new Form; }
Gebiet* DatenDefinitionFactory::create_gebiet() { return new Gebiet; }
Einzelflaeche* DatenDefinitionFactory::create_einzelflaeche() { return new Einzelflaeche; }
