// INTERLIS 1 type text of the import.
//
// The import keeps the full type text of every directly typed attribute and
// of every domain in the "Wertebereich" property; the generation later copies
// it unchanged into the .ili file it writes. These functions rebuild that text
// from the definition model, every number with the decimals and scale it was
// written with. They only read the definitions.
//
// Pointer arguments are never null, except that renderType of null gives the
// empty text. A required part that is missing (the form or vertex definition
// of a line or surface, the overlap of an area, the vertex type, the type of a
// local attribute, the definition of a domain reference or of a relation)
// makes its get_ accessor raise EXassoc 4; no text is produced then.
#pragma once

#include <string>

struct iliNum;
class Attributtyp;
class LokalAttribut;
class Form;
class Stuetzpunkte;
class SchnittDef;
class Aufzaehlung;
class AttrDef;
class Attribut;
class IdentDef;

// The type text; empty for a class that has no INTERLIS 1 type syntax here.
std::string renderType(const Attributtyp* type);

// The number as written: "%.*f" with the decimals, then "S" and the scale
// when the scale is not 0.
std::string renderNumber(const iliNum& number);

// The name of the referenced domain, or the text of the direct type.
std::string renderAttributeType(const LokalAttribut* local);

// WITH (STRAIGHTS,ARCS,//explanation//...).
std::string renderLineForm(const Form* form);

// VERTEX type [BASE //explanation//].
std::string renderVertex(const Stuetzpunkte* vertex);

// WITHOUT OVERLAPS > n.
std::string renderOverlaps(const SchnittDef* overlap);

// (a,b (b1,b2),c); nesting of any depth, without recursion.
std::string renderEnumeration(const Aufzaehlung* enumeration);

// The attributes of a LINEATTR list, each followed by ";", then NO IDENT or
// IDENT with its clauses.
std::string renderTable(const AttrDef* attributes);

// name: [OPTIONAL ]type-or-relation[//explanation//].
std::string renderAttribute(const Attribut* attribute);

// The names of the clause's attributes joined by ",".
std::string renderIdent(const IdentDef* ident);
