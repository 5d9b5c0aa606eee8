/* INTERLIS 1 data-model grammar. The parser is pure: the state of its read
   (ParserState S, with the read's factory and scanner) is its parameter. The
   actions build the data definition through the read's factory; each calls
   one named function of parserActions with S. Stack values that hold objects
   or texts are released by the destructors below when a read fails. The
   parse stack grows up to YYMAXDEPTH (10000) entries, the C skeleton's
   bound. */

%code requires {
#include "interlis/parserActions.h"
/* The value union holds only pointers and plain records, so the parse stack
   may be moved with memcpy when it grows. */
#define YYSTYPE_IS_TRIVIAL 1
}

%code {
#include "interlis/scanner.h"

#include <cstring>
#include <new>

/* bison's own wording of its two messages is not the reader's. */
static const char* readerText(const char* text)
{
    if (std::strcmp(text, "syntax error") == 0)
        return "parse error";
    if (std::strcmp(text, "memory exhausted") == 0)
        return "parser stack overflow";
    return text;
}
#define YY_(Msgid) readerText(Msgid)

static int yylex(YYSTYPE* value, ParserState& S);
static void yyerror(ParserState& S, const char* text);

/* Runs one action. A model error is kept for the reader, which raises it
   once the parse stack has been released; input the model cannot hold is a
   syntax error at the current line. */
#define ACT(...)                                                   \
    do {                                                           \
        try {                                                      \
            __VA_ARGS__;                                           \
        } catch (const ParseFailure&) {                            \
            yyerror(S, YY_("syntax error"));                       \
            ++yynerrs;                                             \
            YYABORT;                                               \
        } catch (...) {                                            \
            S.pending = std::current_exception();                  \
            YYABORT;                                               \
        }                                                          \
    } while (0)
}

%define api.token.prefix {TOK_}
%define api.pure full
%define parse.error simple
%parse-param {ParserState& S}
%lex-param {ParserState& S}

%union {
    std::string* text;
    nameToken name;
    int32_t line;
    int32_t pos;
    endToken end;
    intToken integer;
    numToken decimal;
    int32_t flag;
    WertebereichDefMap* dmap;
    WertebereichDef* wdef;
    Attributtyp* type;
    Flaechentyp* surface;
    Attribut* attr;
    Tabelle* table;
    IdentDef* ident;
    Aufzaehlung* aufz;
    Element* element;
    Form* form;
    Stuetzpunkte* vertex;
    SchnittDef* overlap;
    AttrDef* attrdef;
    Format* format;
    TransferID* tid;
    Kodierung* code;
}

%token <name> NAME
%token <text> EXPLANATION
%token <end> END
%token <integer> INTEGER HEXCODE
%token <decimal> DECIMAL
%token BADNUMBER
%token ARROW "->" BACKARROW "<-" DOTDOT ".."
%token ANY ARCS AREA BASE BLANK CODE CONTINUE CONTOUR COORD2 COORD3 DATE DEFAULT DEGREES
%token DERIVATIVES DIM1 DIM2 DOMAIN FIX FONT FORMAT FREE GRADS HALIGNMENT I16 I32 IDENT
%token LINEATTR LINESIZE MODEL NO OPTIONAL OVERLAPS PERIPHERY POLYLINE RADIANS STRAIGHTS
%token SURFACE TABLE TEXT TID TIDSIZE TOPIC TRANSFER UNDEFINED VALIGNMENT VERTEX VERTEXINFO
%token VIEW WITH WITHOUT

%type <dmap> domainSection
%type <wdef> domainDef
%type <type> typeDef baseType lineType surfaceType coord2 coord3
%type <surface> surfaceCore
%type <attr> attrType
%type <table> tableHead
%type <ident> identNames
%type <aufz> enumeration enumElements
%type <element> enumElement
%type <form> lineForm formHead
%type <vertex> vertexDef vertexCore
%type <overlap> overlapDef overlapOpt
%type <attrdef> lineAttributes lineAttrHead
%type <format> formatDef
%type <tid> tidDef tidKind
%type <code> codeDef
%type <text> explanationOpt fontOpt
%type <decimal> number
%type <flag> optionalOpt angleUnit count codeValue
%type <pos> identification identificationOpt
/* The keywords that start a definition carry their token index. */
%type <pos> TRANSFER MODEL TOPIC TABLE DOMAIN IDENT NO FORMAT CODE

%destructor { delete $$.text; } <name>
%destructor { delete $$; } <text> <dmap> <wdef> <type> <surface> <attr> <table> <ident> <aufz>
%destructor { delete $$; } <element> <form> <vertex> <overlap> <attrdef> <format> <tid> <code>

%start transferDef

%%

transferDef
    : transferHead ';' transferDomains modelDef derivativesOpt viewDefs formatDef codeDef
        { ACT(act_transferEnd(S, own($7), own($8))); }
    ;

transferHead
    : TRANSFER NAME
        { ACT(act_transferHead(S, own($2.text));
              act_documents(S, $1, S.currentTransfer->documentation, Documentation::own)); }
    ;

transferDomains
    : %empty
    | domainSection             { ACT(act_attachTransferDomains(S, own($1))); }
    ;

domainSection
    : DOMAIN domainDefs
        { ACT(act_documents(S, $1, S.firstDomain->documentation, Documentation::own)); $$ = act_domainSectionEnd(S); }
    ;

domainDefs
    : domainDef                 { ACT(act_firstDomainDef(S, own($1))); }
    | domainDefs domainDef      { ACT(act_nextDomainDef(S, own($2))); }
    ;

domainDef
    : NAME '=' typeDef ';'
        { ACT($$ = act_domainDef(S, own($1.text), own($3), $1.line); act_documents(S, $1.pos, $$->documentation, Documentation::own)); }
    ;

modelDef
    : modelHead modelDomains topicDefs END NAME '.'
        { ACT(act_documents(S, $4.pos, S.currentModel->documentation, Documentation::end)); act_modelEnd(S, own($5.text), $4.line); }
    ;

modelHead
    : MODEL NAME
        { ACT(act_modelHead(S, own($2.text), $2.line); act_documents(S, $1, S.currentModel->documentation, Documentation::own)); }
    ;

modelDomains
    : %empty
    | domainSection             { ACT(act_attachModelDomains(S, own($1))); }
    ;

topicDefs
    : topicDef
    | topicDefs topicDef
    ;

topicDef
    : topicHead topicItems END NAME '.'
        { ACT(act_documents(S, $3.pos, S.currentTopic->documentation, Documentation::end)); act_topicEnd(S, own($4.text), $3.line); }
    ;

topicHead
    : TOPIC NAME '='
        { ACT(act_topicHead(S, own($2.text), $2.line); act_documents(S, $1, S.currentTopic->documentation, Documentation::own)); }
    ;

topicItems
    : topicItem
    | topicItems topicItem
    ;

topicItem
    : tableDef
    | domainSection             { ACT(act_attachTopicDomains(S, own($1))); }
    ;

tableDef
    : tableHead attributeDefs identification END NAME ';'
        { ACT(act_documents(S, $3, $1->documentation, Documentation::ident); act_documents(S, $4.pos, $1->documentation, Documentation::end);
              act_tableEnd(S, own($1), own($5.text), $4.line)); }
    ;

tableHead
    : optionalOpt TABLE NAME '='
        { ACT($$ = act_tableHead(S, $1, own($3.text), $3.line);
              act_documents(S, $2 - $1, $$->documentation, Documentation::own)); }
    ;

optionalOpt
    : %empty                    { $$ = 0; }
    | OPTIONAL                  { $$ = 1; }
    ;

identification
    : NO IDENT                  { $$ = $1; }
    | IDENT identKeys           { $$ = $1; }
    ;

identKeys
    : identKey
    | identKeys identKey
    ;

identKey
    : identNames ';'            { ACT(act_identEnd(S, own($1))); }
    ;

identNames
    : NAME                      { ACT($$ = act_identFirst(S, own($1.text))); }
    | identNames ',' NAME       { ACT($$ = act_identNext(S, own($1), own($3.text))); }
    ;

attributeDefs
    : attributeDef
    | attributeDefs attributeDef
    ;

attributeDef
    : NAME ':' optionalOpt attrType explanationOpt ';'
        { ACT(Attribut* attr = $4; act_attributeDef(S, own($1.text), $3, own($4), own($5), $1.line);
              act_documents(S, $1.pos, attr->documentation, Documentation::own)); }
    ;

explanationOpt
    : %empty                    { $$ = nullptr; }
    | EXPLANATION               { $$ = $1; }
    ;

attrType
    : NAME                      { ACT($$ = act_domainAttribute(S, own($1.text))); }
    | typeDef                   { ACT($$ = act_directAttribute(S, own($1))); }
    | "->" NAME                 { ACT($$ = act_relationAttribute(S, own($2.text))); }
    ;

typeDef
    : baseType
    | lineType
    | surfaceType
    ;

baseType
    : coord2
    | coord3
    | DIM1 number number        { ACT($$ = act_laenge(S, toNum($2), toNum($3))); }
    | DIM2 number number        { ACT($$ = act_flaechenmass(S, toNum($2), toNum($3))); }
    | angleUnit number number   { ACT($$ = act_winkel(S, $1, toNum($2), toNum($3))); }
    | '[' number ".." number ']' { ACT($$ = act_bereich(S, toNum($2), toNum($4))); }
    | TEXT '*' count            { ACT($$ = act_text(S, $3)); }
    | DATE                      { ACT($$ = act_datum(S)); }
    | enumeration               { $$ = $1; }
    | HALIGNMENT                { ACT($$ = act_horizAlignment(S)); }
    | VALIGNMENT                { ACT($$ = act_vertAlignment(S)); }
    ;

coord2
    : COORD2 number number number number
        { ACT($$ = act_koord2(S, toNum($2), toNum($3), toNum($4), toNum($5))); }
    ;

coord3
    : COORD3 number number number number number number
        { ACT($$ = act_koord3(S, toNum($2), toNum($3), toNum($4),
                           toNum($5), toNum($6), toNum($7))); }
    ;

angleUnit
    : RADIANS                   { $$ = angleunit::Radians; }
    | GRADS                     { $$ = angleunit::Grads; }
    | DEGREES                   { $$ = angleunit::Degrees; }
    ;

number
    : DECIMAL                   { $$ = $1; }
    | INTEGER                   { $$ = numToken{$1.value, 0, 0}; }
    ;

count
    : INTEGER                   { ACT($$ = act_count($1)); }
    ;

enumeration
    : '(' enumElements ')'      { $$ = $2; }
    ;

enumElements
    : enumElement               { ACT($$ = act_firstElement(S, own($1))); }
    | enumElements ',' enumElement
        { ACT($$ = act_nextElement(S, own($1), own($3))); }
    ;

enumElement
    : NAME                      { ACT($$ = act_element(S, own($1.text), nullptr, $1.line)); }
    | NAME enumeration          { ACT($$ = act_element(S, own($1.text), own($2), $1.line)); }
    ;

lineType
    : POLYLINE lineForm vertexDef overlapOpt
        { ACT($$ = act_linientyp(S, own($2), own($3), own($4))); }
    ;

surfaceType
    : surfaceCore               { $$ = $1; }
    | surfaceCore lineAttributes
        { ACT($$ = act_lineAttributes(S, own($1), own($2))); }
    ;

surfaceCore
    : SURFACE lineForm vertexDef overlapOpt
        { ACT($$ = act_surface(S, false, own($2), own($3), own($4))); }
    | AREA lineForm vertexDef overlapDef
        { ACT($$ = act_surface(S, true, own($2), own($3), own($4))); }
    ;

lineForm
    : formHead '(' formItems ')' { $$ = act_formEnd(S, $1); }
    ;

formHead
    : WITH                      { ACT($$ = act_formHead(S)); }
    ;

formItems
    : formItem
    | formItems ',' formItem
    ;

formItem
    : STRAIGHTS                 { act_formFlag(S, Form::STRAIGHTS); }
    | ARCS                      { act_formFlag(S, Form::ARCS); }
    | EXPLANATION               { ACT(act_formCmt(S, own($1))); }
    ;

vertexDef
    : vertexCore
    | vertexCore BASE EXPLANATION
        { ACT($$ = act_vertexBase(S, own($1), own($3))); }
    ;

vertexCore
    : VERTEX coord2             { ACT($$ = act_vertexDirect(S, own($2))); }
    | VERTEX coord3             { ACT($$ = act_vertexDirect(S, own($2))); }
    | VERTEX NAME               { ACT($$ = act_vertexDomain(S, own($2.text))); }
    ;

overlapOpt
    : %empty                    { $$ = nullptr; }
    | overlapDef
    ;

overlapDef
    : WITHOUT OVERLAPS '>' number
        { ACT($$ = act_overlap(S, toNum($4))); }
    ;

lineAttributes
    : lineAttrHead attributeDefs identificationOpt END
        { $$ = act_lineAttrEnd(S, $1); }
    ;

lineAttrHead
    : LINEATTR '='              { ACT($$ = act_lineAttrHead(S)); }
    ;

identificationOpt
    : %empty                    { $$ = 0; }
    | identification
    ;

derivativesOpt
    : %empty
    | derivativesHead derivativesDomains topicDefs END NAME '.'
        { ACT(act_derivativesEnd(S, own($5.text), $4.line)); }
    ;

derivativesHead
    : DERIVATIVES NAME          { ACT(act_derivativesHead(S, own($2.text), $2.line)); }
    ;

derivativesDomains
    : %empty
    | domainSection             { ACT(act_attachDerivativesDomains(S, own($1))); }
    ;

viewDefs
    : %empty
    | viewDefs viewDef
    ;

viewDef
    : VIEW NAME viewItems END NAME '.'
        { delete $2.text; delete $5.text; }
    ;

viewItems
    : %empty
    | viewItems viewItem
    ;

viewItem
    : NAME '.' NAME ':' viewRules ';'
        { delete $1.text; delete $3.text; }
    ;

viewRules
    : viewRule
    | viewRules ',' viewRule
    ;

viewRule
    : VERTEXINFO NAME EXPLANATION { delete $2.text; delete $3; }
    | WITH PERIPHERY NAME       { delete $3.text; }
    | CONTOUR NAME              { delete $2.text; }
    | CONTOUR NAME WITH PERIPHERY { delete $2.text; }
    | "<-" NAME '.' NAME        { delete $2.text; delete $4.text; }
    ;

formatDef
    : FORMAT FREE ';'
        { ACT($$ = act_formatFree(S); act_documents(S, $1, $$->documentation, Documentation::own)); }
    | FORMAT FIX WITH LINESIZE '=' count ',' TIDSIZE '=' count ';'
        { ACT($$ = act_formatFix(S, $6, $10); act_documents(S, $1, $$->documentation, Documentation::own)); }
    ;

codeDef
    : CODE fontOpt BLANK '=' codeValue ',' UNDEFINED '=' codeValue ',' CONTINUE '=' codeValue ';'
      tidDef END '.'
        { ACT($$ = act_code(S, own($2), $5, $9, $13, own($15)); act_documents(S, $1, $$->documentation, Documentation::own);
              act_documents(S, $16.pos, $$->documentation, Documentation::end)); }
    ;

fontOpt
    : %empty                    { $$ = nullptr; }
    | FONT '=' EXPLANATION ';'  { $$ = $3; }
    ;

codeValue
    : DEFAULT                   { $$ = codeDefault; }
    | count
    | HEXCODE                   { ACT($$ = act_count($1)); }
    ;

tidDef
    : TID '=' tidKind ';'       { $$ = $3; }
    ;

tidKind
    : I16                       { ACT($$ = act_tid(S, tidkind::I16, nullptr)); }
    | I32                       { ACT($$ = act_tid(S, tidkind::I32, nullptr)); }
    | ANY                       { ACT($$ = act_tid(S, tidkind::Any, nullptr)); }
    | EXPLANATION               { ACT($$ = act_tid(S, tidkind::Erlaeuterung, own($1))); }
    ;

%%

static int yylex(YYSTYPE* value, ParserState& S)
{
    try {
        return S.scanner->scan(*value);
    } catch (const ScannerFailure& failure) {
        S.scanner->report(failure.what());
    } catch (const std::bad_alloc&) {
        S.scanner->report("zu wenig Speicher zum Lesen der Datei");
    }
    return TOK_YYerror;
}

static void yyerror(ParserState& S, const char* text)
{
    S.scanner->report(text);
}
