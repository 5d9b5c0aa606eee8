// The generation's data-definition classes: each is its INTERLIS base class
// plus the Rose element it was collected from (and, for tables and attributes,
// the position that orders them). They behave exactly like their bases; the
// destructor releases the Rose handle.
//
// Constructors read what the element says about the object: the name (or take
// it from the caller, for the packages of transfer, model and topic, whose
// names the collection has read already), and for a transfer its format and
// coding, for a topic "ModelPos", for a table "Optional" and "TopicPos".
// Texts of types are not held here; the writer reads the "Wertebereich"
// property of roseElement when it writes them. Each reads the element's
// documentation text into its documentation (rose/documentationText.h): a
// part the definition has no place for goes with the element's own lines.
#pragma once

#include "interlis/iliDatDef.h"
#include "rose/roseHandles.h"

#include <cstdint>
#include <string>
#include <vector>

// The lines of an element's documentation, all its parts in their order:
// what an attribute or a domain documents.
std::vector<std::string> documentationLines(const RoseElement& element);

// TRANSFER, from a package with stereotype "ILITRANSFER". Comes with an empty
// domain map, its Format and its Kodierung with TransferID, read from the
// package's properties (FmtFree, FmtLinesize, FmtTIDsize, CodeFont, CodeBlank,
// CodeUndefined, CodeContinue, CodeTID, CodeTIDErlaeuterung).
class genTransferDef : public TransferDef {
public:
    RosePackage roseElement;

    explicit genTransferDef(const RosePackage& package);   // reads the name
    genTransferDef(const RosePackage& package, std::string name);
    ~genTransferDef() override;
};

// MODEL, from a package with stereotype "ILIMODEL"; with an empty domain map.
class genDatenModell : public DatenModell {
public:
    RosePackage roseElement;

    explicit genDatenModell(const RosePackage& package);   // reads the name
    genDatenModell(const RosePackage& package, std::string name);
    ~genDatenModell() override;
};

// TOPIC, from a package with stereotype "ILITOPIC"; with an empty domain map;
// its place among the model's topics from "ModelPos" (Thema::position).
class genThema : public Thema {
public:
    RosePackage roseElement;

    explicit genThema(const RosePackage& package);   // reads the name
    genThema(const RosePackage& package, std::string name);
    ~genThema() override;
};

// TABLE, from a class; optional from "Optional", position from "TopicPos".
class genTabelle : public Tabelle {
public:
    RoseClass roseElement;
    int32_t position = 0;   // order within the topic

    explicit genTabelle(const RoseClass& cls);
    ~genTabelle() override;
};

// An attribute or relation attribute; filled by the collection.
class genAttribut : public Attribut {
public:
    int32_t position = 0;   // order within the table

    genAttribut() = default;
    ~genAttribut() override;
};

// The type of an attribute whose type is a base-type keyword.
class genAttributtyp : public Attributtyp {
public:
    RoseAttribute roseElement;

    explicit genAttributtyp(const RoseAttribute& attribute);
    ILI_NONCOPYABLE(genAttributtyp);
    ~genAttributtyp() override;
};

// DOMAIN entry, from a class with stereotype "type"; no attributtyp. Its
// place in its section from "ModelPos" (WertebereichDef::position); placed
// tells whether the class has that property at all.
class genWertebereichDef : public WertebereichDef {
public:
    RoseClass roseElement;
    bool placed = false;

    explicit genWertebereichDef(const RoseClass& cls);
    ~genWertebereichDef() override;
};
