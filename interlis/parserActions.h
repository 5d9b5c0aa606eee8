// What the grammar's actions do: the state of one read and one named function
// per construct, which takes that state first. The grammar (parse.y) only
// calls these.
//
// Ownership while reading: the transfer owns everything attached below it;
// objects not yet attached live on the parse stack (released by the parser's
// destructors when a read fails), except the open domain section, which the
// state owns until its enclosing construct takes it. Every action takes the
// stack values it consumes as unique_ptr, so a throwing action releases them.
#pragma once

#include "basics/qvex.h"
#include "interlis/commentPlacement.h"
#include "interlis/iliDatDef.h"
#include "interlis/interlis.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

// Token values of the scanner. They live in the parser's value union, so they
// are plain records. END has the line it stands on and its index among the
// tokens as its value; the keywords that start a definition (TRANSFER, MODEL,
// TOPIC, TABLE, DOMAIN, IDENT, NO, FORMAT, CODE) their index.
struct intToken {      // INTEGER or HEXCODE
    double value;      // the exact value as a number (integers up to 2^53)
    int32_t count;     // the value when it fits a signed 32-bit integer
    bool fits;
};

struct nameToken {     // NAME
    std::string* text;  // owned by the parser once scanned
    int32_t line;       // the line it stands on
    int32_t pos;        // its index among the tokens of the text, from 0
};

struct endToken {      // END
    int32_t line;
    int32_t pos;
};

struct numToken {      // DECIMAL
    double value;
    int32_t scale;
    int32_t decimals;
};

// Raised inside an action for input that the grammar accepts but the model
// cannot hold (a count beyond 32 bits, a relation outside a topic); reported
// as a syntax error at the current line.
struct ParseFailure : EXroot {
    explicit ParseFailure(ThrowSite where = {})
        : EXroot("ParseFailure", "syntax error", "parser", where) {}
};

class IliScanner;

// One reader's state while it reads (IliReader owns one).
struct ParserState {
    IliScanner* scanner = nullptr;                    // gives the tokens, reports the messages
    DatenDefinitionFactory* factory = nullptr;
    TransferDef* currentTransfer = nullptr;
    DatenModell* currentModel = nullptr;
    Thema* currentTopic = nullptr;
    WertebereichDefMap* currentDomainMap = nullptr;   // owned until attached
    AttrDef* currentAttrDef = nullptr;
    std::vector<AttrDef*> savedAttrDefs;              // one per open LINEATTR
    IdentDef* currentIdentDef = nullptr;
    Form* currentForm = nullptr;
    // Topics of a DERIVATIVES section are read into this scratch model, which
    // is not part of the transfer and is dropped at the end of the section.
    DatenModell* derivativesModel = nullptr;
    // An exception raised by an action; the parser aborts and the reader
    // raises it again once the parse stack is released.
    std::exception_ptr pending;
    // Sees a DERIVATIVES section of the running read before it is dropped
    // (interlis.h).
    DerivativesSink derivativesSink;
    // The first entry of the open domain section.
    WertebereichDef* firstDomain = nullptr;
    // Where the definitions read so far start and whose comments go where
    // (commentPlacement.h); the places point into the transfer's objects.
    std::vector<CommentMark> commentMarks;

    // Releases what the state owns and forgets everything else; the
    // transfer is left alone.
    void releaseUnattached();
};

template <class T>
std::unique_ptr<T> own(T* p) { return std::unique_ptr<T>(p); }

using OwnedText = std::unique_ptr<std::string>;

iliNum toNum(const numToken& t);
int32_t act_count(const intToken& t);   // throws ParseFailure when it does not fit

// The comments from token `pos` on, up to the next definition's start, go to
// that part of the documentation (commentPlacement.h); nothing for the definitions of a DERIVATIVES
// section or of a LINEATTR list, which are not kept as definitions of their own.
void act_documents(ParserState& S, int32_t pos, Documentation& documentation, Documentation::Part part);

void act_transferHead(ParserState& S, OwnedText name);
void act_attachTransferDomains(ParserState& S, std::unique_ptr<WertebereichDefMap> map);
void act_transferEnd(ParserState& S, std::unique_ptr<Format> format, std::unique_ptr<Kodierung> code);

WertebereichDefMap* act_domainSectionEnd(ParserState& S);
void act_firstDomainDef(ParserState& S, std::unique_ptr<WertebereichDef> def);
void act_nextDomainDef(ParserState& S, std::unique_ptr<WertebereichDef> def);
WertebereichDef* act_domainDef(ParserState& S, OwnedText name, std::unique_ptr<Attributtyp> type, int32_t line);

// `line` arguments are the lines of the names (heads) and of the ENDs.
void act_modelHead(ParserState& S, OwnedText name, int32_t line);
void act_attachModelDomains(ParserState& S, std::unique_ptr<WertebereichDefMap> map);
void act_modelEnd(ParserState& S, OwnedText endName, int32_t endLine);

void act_derivativesHead(ParserState& S, OwnedText name, int32_t line);
void act_attachDerivativesDomains(ParserState& S, std::unique_ptr<WertebereichDefMap> map);
void act_derivativesEnd(ParserState& S, OwnedText endName, int32_t endLine);

void act_topicHead(ParserState& S, OwnedText name, int32_t line);
void act_attachTopicDomains(ParserState& S, std::unique_ptr<WertebereichDefMap> map);
void act_topicEnd(ParserState& S, OwnedText endName, int32_t endLine);

Tabelle* act_tableHead(ParserState& S, int32_t optional, OwnedText name, int32_t line);
void act_tableEnd(ParserState& S, std::unique_ptr<Tabelle> table, OwnedText endName, int32_t endLine);

void act_attributeDef(ParserState& S, OwnedText name, int32_t optional, std::unique_ptr<Attribut> attr, OwnedText explanation,
                      int32_t line);
Attribut* act_domainAttribute(ParserState& S, OwnedText domainName);
Attribut* act_directAttribute(ParserState& S, std::unique_ptr<Attributtyp> type);
Attribut* act_relationAttribute(ParserState& S, OwnedText tableName);

IdentDef* act_identFirst(ParserState& S, OwnedText name);
IdentDef* act_identNext(ParserState& S, std::unique_ptr<IdentDef> ident, OwnedText name);
void act_identEnd(ParserState& S, std::unique_ptr<IdentDef> ident);

Attributtyp* act_koord2(ParserState& S, const iliNum& e1, const iliNum& n1, const iliNum& e2, const iliNum& n2);
Attributtyp* act_koord3(ParserState& S, const iliNum& e1, const iliNum& n1, const iliNum& h1,
                        const iliNum& e2, const iliNum& n2, const iliNum& h2);
Attributtyp* act_laenge(ParserState& S, const iliNum& min, const iliNum& max);
Attributtyp* act_flaechenmass(ParserState& S, const iliNum& min, const iliNum& max);
Attributtyp* act_winkel(ParserState& S, int32_t einheit, const iliNum& min, const iliNum& max);
Attributtyp* act_bereich(ParserState& S, const iliNum& min, const iliNum& max);
Attributtyp* act_text(ParserState& S, int32_t maxlen);
Attributtyp* act_datum(ParserState& S);
Attributtyp* act_horizAlignment(ParserState& S);
Attributtyp* act_vertAlignment(ParserState& S);

Element* act_element(ParserState& S, OwnedText name, std::unique_ptr<Aufzaehlung> sub, int32_t line);
Aufzaehlung* act_firstElement(ParserState& S, std::unique_ptr<Element> element);
Aufzaehlung* act_nextElement(ParserState& S, std::unique_ptr<Aufzaehlung> aufz, std::unique_ptr<Element> element);

Form* act_formHead(ParserState& S);
Form* act_formEnd(ParserState& S, Form* form);
void act_formFlag(ParserState& S, unsigned char bit);
void act_formCmt(ParserState& S, OwnedText explanation);
Stuetzpunkte* act_vertexDirect(ParserState& S, std::unique_ptr<Attributtyp> koord);
Stuetzpunkte* act_vertexDomain(ParserState& S, OwnedText domainName);
Stuetzpunkte* act_vertexBase(ParserState& S, std::unique_ptr<Stuetzpunkte> vertex, OwnedText explanation);
SchnittDef* act_overlap(ParserState& S, const iliNum& overlap);
Attributtyp* act_linientyp(ParserState& S, std::unique_ptr<Form> form, std::unique_ptr<Stuetzpunkte> vertex,
                           std::unique_ptr<SchnittDef> overlap);
Flaechentyp* act_surface(ParserState& S, bool area, std::unique_ptr<Form> form, std::unique_ptr<Stuetzpunkte> vertex,
                         std::unique_ptr<SchnittDef> overlap);
Attributtyp* act_lineAttributes(ParserState& S, std::unique_ptr<Flaechentyp> surface, std::unique_ptr<AttrDef> attrs);
AttrDef* act_lineAttrHead(ParserState& S);
AttrDef* act_lineAttrEnd(ParserState& S, AttrDef* attrs);

Format* act_formatFree(ParserState& S);
Format* act_formatFix(ParserState& S, int32_t linesize, int32_t tidsize);
TransferID* act_tid(ParserState& S, int32_t kind, OwnedText explanation);
Kodierung* act_code(ParserState& S, OwnedText font, int32_t blank, int32_t undefined, int32_t cont, std::unique_ptr<TransferID> tid);

// Code value written as DEFAULT.
constexpr int32_t codeDefault = -1;
