// How INTERLIS is represented in a Rose model: the stereotypes that mark
// components, transfer, model and topic packages and domain classes, the
// properties of the tool "INTERLIS", the multiplicities of relation ends, and
// the rules by which their texts are read and written.
//
// Every property value is text; a property that was never set reads as "".
//     if (iliFlag(iliProperty(cls, iliprop::Optional))) ...      // exactly "True"
//     int32_t pos = iliNumber(iliProperty(cls, iliprop::TopicPos)); // "3a" -> 3
// Both the import (which writes this representation) and the generation (which
// reads it back) use these names, so that the two directions agree.
#pragma once

#include "rose/roseHandles.h"

#include <cstdint>
#include <string>

// The tool under which all properties of the representation live.
inline constexpr const char* iliToolName = "INTERLIS";
// The language of a component that stands for an INTERLIS file.
inline constexpr const char* iliComponentLanguage = "INTERLIS";

// Stereotypes; compared exactly and case-sensitively.
namespace ilistereo {
inline constexpr const char* Component = "Generic Package";  // component: one INTERLIS file
inline constexpr const char* Transfer = "ILITRANSFER";   // package: TRANSFER
inline constexpr const char* Model = "ILIMODEL";         // package: MODEL
inline constexpr const char* Topic = "ILITOPIC";         // package: TOPIC
inline constexpr const char* Domain = "type";            // class: DOMAIN entry
}  // namespace ilistereo

// Property names of the tool "INTERLIS".
namespace iliprop {
inline constexpr const char* CodeName = "CodeName";            // component, component package
inline constexpr const char* Directory = "Directory";          // model
inline constexpr const char* FmtFree = "FmtFree";              // transfer package ...
inline constexpr const char* FmtLinesize = "FmtLinesize";
inline constexpr const char* FmtTIDsize = "FmtTIDsize";
inline constexpr const char* CodeFont = "CodeFont";
inline constexpr const char* CodeBlank = "CodeBlank";
inline constexpr const char* CodeUndefined = "CodeUndefined";
inline constexpr const char* CodeContinue = "CodeContinue";
inline constexpr const char* CodeTID = "CodeTID";
inline constexpr const char* CodeTIDErlaeuterung = "CodeTIDErlaeuterung";
inline constexpr const char* ModelPos = "ModelPos";            // topic package, domain class
inline constexpr const char* Optional = "Optional";            // table class, attribute
inline constexpr const char* TopicPos = "TopicPos";            // table class
inline constexpr const char* Konsistenzbedingung = "Konsistenzbedingung";  // attribute, referencing end
inline constexpr const char* TablePos = "TablePos";            // attribute, referencing end
inline constexpr const char* Ident = "Ident";                  // attribute, referencing end
inline constexpr const char* Wertebereich = "Wertebereich";    // keyword-typed attribute, domain class
}  // namespace iliprop

// Multiplicities of relation ends: the referencing end is always One; the
// target end is One, or ZeroOrOne for an OPTIONAL relation attribute.
namespace ilimultiplicity {
inline constexpr const char* One = "1";
inline constexpr const char* ZeroOrOne = "0..1";
}  // namespace ilimultiplicity

// The property `name` of the tool "INTERLIS" on the element ("" when unset).
std::string iliProperty(const RoseElement& element, const std::string& name);
// Sets the property `name` of the tool "INTERLIS"; Rose's answer is not looked at.
void setIliProperty(const RoseElement& element, const std::string& name, const std::string& value);

// A flag property is true only for the exact text "True".
bool iliFlag(const std::string& text);
// The text of a flag property: "True" or "False".
std::string iliFlagText(bool value);
// A number property: the leading decimal integer of the text. Leading blanks
// and tabs and one sign are skipped; reading stops at the first other
// character; 0 when no digit follows. Values beyond the 32-bit range saturate
// at INT32_MIN or INT32_MAX.
int32_t iliNumber(const std::string& text);

// Transfer identifier kinds (tidkind) of "CodeTID": "I16" I16, "I32" I32,
// "ANY" Any, "Erlaeuterung" Erlaeuterung, any other text 0.
int32_t tidKind(const std::string& text);
// The reverse; any other kind gives "".
std::string tidKindText(int32_t kind);

// True for exactly the sixteen base-type keywords that an attribute type may
// name instead of a domain (COORD2 ... AREA).
bool isBaseTypeKeyword(const std::string& text);
