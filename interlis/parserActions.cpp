/*
 * Builds the transfer description piece by piece as the parser recognises a model, with objects
 * made by the read's factory. ParserState carries what is open between calls: head actions set the
 * current model, topic, attribute list or form, later actions add to it, and end actions clear or
 * restore it, so heads and ends must pair up. Finished pieces travel between actions as raw
 * results and unique_ptr arguments until an attach or add call puts them into the tree. Names are
 * resolved when they are used, against what has been entered by then.
 */
#include "interlis/parserActions.h"

#include <utility>

namespace {

// Needs a factory in the state; act_transferHead sees to that and therefore has to run before the
// other actions that create objects.
DatenDefinitionFactory& factory(ParserState& S) { return *S.factory; }

// The factory used for reads that were given none. It has no state, so one
// instance serves them all.
DatenDefinitionFactory& plainFactory()
{
    // C++ guarantees that a local static is initialised once even when several threads get here
    // together, as parallel reads may.
    static DatenDefinitionFactory plain;
    return plain;
}

void dropDerivativesModel(ParserState& S)
{
    // The end of the section and releaseUnattached both come here, so a call with no open section
    // must do nothing.
    if (!S.derivativesModel)
        return;
    // The scratch model only borrowed the transfer for domain lookups; it must
    // not detach the transfer's real model when it goes.
    S.derivativesModel->transferdef = nullptr;
    delete S.derivativesModel;
    S.derivativesModel = nullptr;
}

// What a domain name used in an attribute type or a vertex definition means
// at this point of the read: the open domain section first, then the scopes
// from the innermost open one outwards.
WertebereichDef* ownDomain(const WertebereichDefMap* map, const std::string& name)
{
    // Asks before it gets, so a missing map or name yields null and the search can move on to the
    // next scope.
    return map && map->has_wertebereichdef(name) ? map->get_wertebereichdef(name) : nullptr;
}

// Finds the definition in the nearest scope. A name entered in the domain section being read wins
// over the same name further out, although that section's map is not attached to a scope yet.
WertebereichDef* lookupDomain(ParserState& S, const std::string& name)
{
    if (WertebereichDef* def = ownDomain(S.currentDomainMap, name))
        return def;
    if (S.derivativesModel && S.currentTransfer->has_datenmodell()) {
        // Inside DERIVATIVES: its topic, its own domains, then the model's
        // scopes, as if the section were part of the model.
        if (WertebereichDef* def = ownDomain(S.currentTopic ? S.currentTopic->wertebereichdefmap.get() : nullptr, name))
            return def;
        if (WertebereichDef* def = ownDomain(S.derivativesModel->wertebereichdefmap, name))
            return def;
        return S.currentTransfer->get_datenmodell()->findWertebereich(name);
    }
    if (S.currentTopic)
        return S.currentTopic->findWertebereich(name);
    if (S.currentModel)
        return S.currentModel->findWertebereich(name);
    return S.currentTransfer->findWertebereich(name);
}

// Shows the hand-over used throughout these actions: the unique_ptr keeps the object until attach
// has returned and is released only then. Releasing first would leak the object if attach throws;
// not releasing would destroy it twice.
Attribut* attributeWith(ParserState& S, std::unique_ptr<LokalAttribut> local)
{
    auto attr = own(factory(S).create_attribut());
    attr->attach_lokalattribut(local.get());
    local.release();
    return attr.release();
}

// Builds the chain of local attribute, domain reference and definition. The definition stays with
// the map that holds it; the reference only points there. If the lookup throws, the new reference
// is freed by its unique_ptr.
std::unique_ptr<LokalAttribut> domainReference(ParserState& S, const std::string& domainName)
{
    auto ref = own(factory(S).create_wertebereich());
    ref->attach_Definition(lookupDomain(S, domainName));
    auto local = own(factory(S).create_lokalattribut());
    local->attach_indirect(ref.get());
    ref.release();
    return local;
}

// Returns the concrete type and not the base, so that act_winkel can go on to set the unit.
template <class T>
T* withRange(T* type, const iliNum& min, const iliNum& max)
{
    type->dim.min = min;
    type->dim.max = max;
    return type;
}

} // namespace

// Deletes the two things that the state alone owns, the open domain map and the derivatives model.
// The other pointers are merely forgotten, because their objects belong to the transfer or to
// whoever received them from an action. The transfer itself is left to the caller, and the marks
// go because they point into objects that may soon be gone.
void ParserState::releaseUnattached()
{
    delete currentDomainMap;
    currentDomainMap = nullptr;
    dropDerivativesModel(*this);
    currentModel = nullptr;
    currentTopic = nullptr;
    currentAttrDef = nullptr;
    savedAttrDefs.clear();
    currentIdentDef = nullptr;
    currentForm = nullptr;
    firstDomain = nullptr;
    commentMarks.clear();
}

iliNum toNum(const numToken& t)
{
    iliNum n;
    n.value = t.value;
    n.scale = t.scale;
    n.decimals = t.decimals;
    return n;
}

// The count is used only if the token says that it fits; otherwise ParseFailure is thrown, so no
// caller receives an unusable number.
int32_t act_count(const intToken& t)
{
    if (!t.fits)
        throw ParseFailure{};
    return t.count;
}

// ---- transfer, domain sections, model, topics ------------------------------

void act_documents(ParserState& S, int32_t pos, Documentation& documentation, Documentation::Part part)
{
    // The derivatives model is deleted at the end of its section, long before the comments are
    // placed after the parse, so a mark into it would dangle. A non-empty savedAttrDefs means that
    // a LINEATTR list is open; nothing in it is marked either.
    if (S.derivativesModel || !S.savedAttrDefs.empty())
        return;
    addMark(S.commentMarks, CommentMark{pos, &documentation, part}, S.scanner->comments());
}

void act_transferHead(ParserState& S, OwnedText name)
{
    delete S.currentTransfer;
    S.currentTransfer = nullptr;
    // Each read stores its own factory argument in the state beforehand, so a null has to be
    // replaced here at every read.
    if (!S.factory)
        S.factory = &plainFactory();
    S.currentTransfer = factory(S).create_transferdef();
    S.currentTransfer->name = std::move(*name);
}

void act_attachTransferDomains(ParserState& S, std::unique_ptr<WertebereichDefMap> map)
{
    S.currentTransfer->attach_wertebereichdefmap(map.get());
    map.release();
}

// Each part is released right after its own attach, so if the code cannot be attached, the format
// already belongs to the transfer and is not freed twice.
void act_transferEnd(ParserState& S, std::unique_ptr<Format> format, std::unique_ptr<Kodierung> code)
{
    S.currentTransfer->attach_format(format.get());
    format.release();
    S.currentTransfer->attach_kodierung(code.get());
    code.release();
}

// Hands the map over to the caller. From here on lookupDomain no longer sees it as the open
// section, so it has to be attached to its scope before later names can be found in it.
WertebereichDefMap* act_domainSectionEnd(ParserState& S)
{
    WertebereichDefMap* map = S.currentDomainMap;
    S.currentDomainMap = nullptr;
    return map;
}

// Opens the section's map. The first definition's type was built before this call, so a domain
// name inside it could not be looked up in this map. The previous section must have been ended, or
// its map would be lost here.
void act_firstDomainDef(ParserState& S, std::unique_ptr<WertebereichDef> def)
{
    S.currentDomainMap = factory(S).create_wertebereichdefmap();
    S.firstDomain = def.get();
    act_nextDomainDef(S, std::move(def));
}

void act_nextDomainDef(ParserState& S, std::unique_ptr<WertebereichDef> def)
{
    // Taken before the insertion, so positions count from 0: the first definition gets 0, the
    // second 1.
    def->position = static_cast<int32_t>(S.currentDomainMap->defs.size());
    S.currentDomainMap->add_wertebereichdef(def->name, def.get());
    def.release();
}

WertebereichDef* act_domainDef(ParserState& S, OwnedText name, std::unique_ptr<Attributtyp> type, int32_t line)
{
    auto def = own(factory(S).create_wertebereichdef());
    def->name = std::move(*name);
    def->line = line;
    def->attach_attributtyp(type.get());
    type.release();
    return def.release();
}

// The model joins the transfer at its head, not at its end, so a read that fails halfway frees it
// together with the transfer.
void act_modelHead(ParserState& S, OwnedText name, int32_t line)
{
    auto model = own(factory(S).create_datenmodell());
    model->name = std::move(*name);
    model->lines.line = line;
    S.currentTransfer->attach_datenmodell(model.get());
    S.currentModel = model.release();
}

void act_attachModelDomains(ParserState& S, std::unique_ptr<WertebereichDefMap> map)
{
    S.currentModel->attach_wertebereichdefmap(map.get());
    map.release();
}

void act_modelEnd(ParserState& S, OwnedText endName, int32_t endLine)
{
    S.currentModel->lines.endLine = endLine;
    // The closing name is only recorded; it is not compared with the opening one here.
    S.currentModel->lines.endName = std::move(*endName);
    S.currentModel = nullptr;
}

// The scratch model is never attached to the transfer: its back-pointer is set by hand, and the
// state owns it until the section ends. It is stored in the state at once, so releaseUnattached
// can free it if the read fails.
void act_derivativesHead(ParserState& S, OwnedText name, int32_t line)
{
    S.derivativesModel = factory(S).create_datenmodell();
    S.derivativesModel->transferdef = S.currentTransfer;
    S.derivativesModel->name = std::move(*name);
    S.derivativesModel->lines.line = line;
}

void act_attachDerivativesDomains(ParserState& S, std::unique_ptr<WertebereichDefMap> map)
{
    S.derivativesModel->attach_wertebereichdefmap(map.get());
    map.release();
}

void act_derivativesEnd(ParserState& S, OwnedText endName, int32_t endLine)
{
    S.derivativesModel->lines.endLine = endLine;
    S.derivativesModel->lines.endName = std::move(*endName);
    // The sink gets the complete section, and its reference is good only during the call, as the
    // model is deleted next. If the sink throws, the model stays in the state for
    // releaseUnattached.
    if (S.derivativesSink)
        S.derivativesSink(*S.derivativesModel);
    dropDerivativesModel(S);
}

void act_topicHead(ParserState& S, OwnedText name, int32_t line)
{
    // act_modelEnd has cleared currentModel by the time a derivatives section is read, so its
    // topics go to the scratch model.
    DatenModell* model = S.currentModel ? S.currentModel : S.derivativesModel;
    auto topic = own(factory(S).create_thema());
    topic->name = std::move(*name);
    topic->lines.line = line;
    topic->position = static_cast<int32_t>(model->themen.size());
    // The topic becomes current only after the model has accepted it; if add_thema throws, the
    // unique_ptr frees it and currentTopic keeps its old value.
    model->add_thema(topic->name, topic.get());
    S.currentTopic = topic.release();
}

void act_attachTopicDomains(ParserState& S, std::unique_ptr<WertebereichDefMap> map)
{
    S.currentTopic->attach_wertebereichdefmap(map.get());
    map.release();
}

void act_topicEnd(ParserState& S, OwnedText endName, int32_t endLine)
{
    S.currentTopic->lines.endLine = endLine;
    S.currentTopic->lines.endName = std::move(*endName);
    // lookupDomain and act_relationAttribute take a topic that is set for the open one, so it must
    // not stay set after its end.
    S.currentTopic = nullptr;
}

// ---- tables, attributes, identifications ------------------------------------

Tabelle* act_tableHead(ParserState& S, int32_t optional, OwnedText name, int32_t line)
{
    auto table = own(factory(S).create_tabelle());
    table->optional = optional;
    table->name = std::move(*name);
    table->lines.line = line;
    // The table holds its attribute list from the start, so that the list
    // is released with the table if the read fails before the table is
    // complete.
    auto attrs = own(factory(S).create_attrdef());
    table->attach_attrdef(attrs.get());
    S.currentAttrDef = attrs.release();
    return table.release();
}

void act_tableEnd(ParserState& S, std::unique_ptr<Tabelle> table, OwnedText endName, int32_t endLine)
{
    table->lines.endLine = endLine;
    table->lines.endName = std::move(*endName);
    S.currentAttrDef = nullptr;
    // Only now does the topic list the table, so while its own attributes were being read a lookup
    // in the topic's list could not meet it.
    S.currentTopic->add_tabelle(table.get());
    table.release();
}

// Adds to the innermost open list, which is the table's own or that of a LINEATTR. The attribute
// is filled in completely before it is added, so the list receives it with its name.
void act_attributeDef(ParserState& S, OwnedText name, int32_t optional, std::unique_ptr<Attribut> attr, OwnedText explanation,
                      int32_t line)
{
    attr->name = std::move(*name);
    attr->line = line;
    attr->optional = optional;
    // A missing explanation arrives as null, while the name is dereferenced unchecked and must be
    // there.
    if (explanation)
        attr->erlaeuterung = std::move(*explanation);
    S.currentAttrDef->add_attribut(attr.get());
    attr.release();
}

Attribut* act_domainAttribute(ParserState& S, OwnedText domainName)
{
    return attributeWith(S, domainReference(S, *domainName));
}

Attribut* act_directAttribute(ParserState& S, std::unique_ptr<Attributtyp> type)
{
    auto local = own(factory(S).create_lokalattribut());
    local->attach_direct(type.get());
    type.release();
    return attributeWith(S, std::move(local));
}

Attribut* act_relationAttribute(ParserState& S, OwnedText tableName)
{
    // A relation names a table of the open topic; a line attribute of a
    // domain outside every topic has none to name.
    if (!S.currentTopic)
        throw ParseFailure{};
    auto rel = own(factory(S).create_bezattribut());
    // Resolved at once by name, so the table referred to must already have been added to the topic
    // by act_tableEnd.
    rel->attach_Definition(S.currentTopic->findTabelle(*tableName));
    auto attr = own(factory(S).create_attribut());
    attr->attach_bezattribut(rel.get());
    rel.release();
    return attr.release();
}

// Looks the attribute up in the open list, so identifications have to follow the attributes they
// name. currentIdentDef only observes the object; the caller owns the result.
IdentDef* act_identFirst(ParserState& S, OwnedText name)
{
    auto ident = own(factory(S).create_identdef());
    ident->add_attribut(S.currentAttrDef->findAttribut(*name));
    S.currentIdentDef = ident.get();
    return ident.release();
}

IdentDef* act_identNext(ParserState& S, std::unique_ptr<IdentDef> ident, OwnedText name)
{
    ident->add_attribut(S.currentAttrDef->findAttribut(*name));
    return ident.release();
}

// Needs the attribute list still open, so it must run before act_tableEnd clears currentAttrDef.
void act_identEnd(ParserState& S, std::unique_ptr<IdentDef> ident)
{
    S.currentAttrDef->add_identdef(ident.get());
    ident.release();
    S.currentIdentDef = nullptr;
}

// ---- base types -------------------------------------------------------------

Attributtyp* act_koord2(ParserState& S, const iliNum& e1, const iliNum& n1, const iliNum& e2, const iliNum& n2)
{
    Koord2* k = factory(S).create_koord2();
    k->dim[0].min = e1;
    k->dim[1].min = n1;
    k->dim[0].max = e2;
    k->dim[1].max = n2;
    return k;
}

Attributtyp* act_koord3(ParserState& S, const iliNum& e1, const iliNum& n1, const iliNum& h1,
                        const iliNum& e2, const iliNum& n2, const iliNum& h2)
{
    // The second corner starts at the fourth number: 1, 2, 3, 4, 5, 6 gives dim[0] from 1 to 4,
    // dim[1] from 2 to 5 and dim[2] from 3 to 6.
    Koord3* k = factory(S).create_koord3();
    k->dim[0].min = e1;
    k->dim[1].min = n1;
    k->dim[2].min = h1;
    k->dim[0].max = e2;
    k->dim[1].max = n2;
    k->dim[2].max = h2;
    return k;
}

Attributtyp* act_laenge(ParserState& S, const iliNum& min, const iliNum& max)
{
    return withRange(factory(S).create_laenge(), min, max);
}

Attributtyp* act_flaechenmass(ParserState& S, const iliNum& min, const iliNum& max)
{
    return withRange(factory(S).create_flaechenmass(), min, max);
}

Attributtyp* act_winkel(ParserState& S, int32_t einheit, const iliNum& min, const iliNum& max)
{
    Winkel* w = withRange(factory(S).create_winkel(), min, max);
    // Stored as given; the value should be one of the angleunit constants, since 0 stands for no
    // unit.
    w->einheit = einheit;
    return w;
}

Attributtyp* act_bereich(ParserState& S, const iliNum& min, const iliNum& max)
{
    return withRange(factory(S).create_bereich(), min, max);
}

Attributtyp* act_text(ParserState& S, int32_t maxlen)
{
    Text* t = factory(S).create_text();
    t->maxlen = maxlen;
    return t;
}

Attributtyp* act_datum(ParserState& S) { return factory(S).create_datum(); }
Attributtyp* act_horizAlignment(ParserState& S) { return factory(S).create_horizalignment(); }
Attributtyp* act_vertAlignment(ParserState& S) { return factory(S).create_vertalignment(); }

Element* act_element(ParserState& S, OwnedText name, std::unique_ptr<Aufzaehlung> sub, int32_t line)
{
    auto element = own(factory(S).create_element());
    element->name = std::move(*name);
    element->line = line;
    // Null for an element without a nested enumeration; attaching dereferences its argument, so
    // the test is needed.
    if (sub) {
        element->attach_unterAufzaehlung(sub.get());
        sub.release();
    }
    return element.release();
}

// Starts the enumeration and lets act_nextElement add the element, so the first one takes the same
// path as the others.
Aufzaehlung* act_firstElement(ParserState& S, std::unique_ptr<Element> element)
{
    return act_nextElement(S, own(factory(S).create_aufzaehlung()), std::move(element));
}

// Appends and returns the same enumeration. Both arguments are owned here, so if the insertion
// throws, the list built so far and the new element are freed.
Aufzaehlung* act_nextElement(ParserState&, std::unique_ptr<Aufzaehlung> aufz, std::unique_ptr<Element> element)
{
    aufz->add_element(element.get());
    element.release();
    return aufz.release();
}

// ---- lines and surfaces -----------------------------------------------------

Form* act_formHead(ParserState& S)
{
    S.currentForm = factory(S).create_form();
    return S.currentForm;
}

Form* act_formEnd(ParserState& S, Form* form)
{
    S.currentForm = nullptr;
    return form;
}

void act_formFlag(ParserState& S, unsigned char bit)
{
    // Bits add up and naming a form twice changes nothing: STRAIGHTS (1) and then ARCS (2) gives
    // 3.
    S.currentForm->flags |= bit;
}

void act_formCmt(ParserState& S, OwnedText explanation)
{
    auto cmt = own(factory(S).create_formcmt());
    cmt->erlaeuterung = std::move(*explanation);
    S.currentForm->add_formcmt(cmt.get());
    cmt.release();
}

// The coordinate type is wrapped in a local attribute, the same holder that act_vertexDomain fills
// with a domain reference, so a vertex has one link for both cases.
Stuetzpunkte* act_vertexDirect(ParserState& S, std::unique_ptr<Attributtyp> koord)
{
    auto local = own(factory(S).create_lokalattribut());
    local->attach_direct(koord.get());
    koord.release();
    auto vertex = own(factory(S).create_stuetzpunkte());
    vertex->attach_koordtyp(local.get());
    local.release();
    return vertex.release();
}

Stuetzpunkte* act_vertexDomain(ParserState& S, OwnedText domainName)
{
    auto vertex = own(factory(S).create_stuetzpunkte());
    auto local = domainReference(S, *domainName);
    vertex->attach_koordtyp(local.get());
    local.release();
    return vertex.release();
}

Stuetzpunkte* act_vertexBase(ParserState&, std::unique_ptr<Stuetzpunkte> vertex, OwnedText explanation)
{
    vertex->base = std::move(*explanation);
    return vertex.release();
}

SchnittDef* act_overlap(ParserState& S, const iliNum& overlap)
{
    SchnittDef* s = factory(S).create_schnittdef();
    s->overlap = overlap;
    return s;
}

// A template because lines and surfaces have attach methods of the same names but no common base
// that declares them. Form and vertex must not be null, as attaching writes their back-pointers;
// only the overlap may be missing.
template <class T>
static T* assemble(std::unique_ptr<T> type, std::unique_ptr<Form> form, std::unique_ptr<Stuetzpunkte> vertex,
                   std::unique_ptr<SchnittDef> overlap)
{
    type->attach_form(form.get());
    form.release();
    type->attach_stuetzpunkte(vertex.get());
    vertex.release();
    if (overlap) {
        type->attach_schnittdef(overlap.get());
        overlap.release();
    }
    return type.release();
}

Attributtyp* act_linientyp(ParserState& S, std::unique_ptr<Form> form, std::unique_ptr<Stuetzpunkte> vertex,
                           std::unique_ptr<SchnittDef> overlap)
{
    return assemble(own(factory(S).create_linientyp()), std::move(form), std::move(vertex), std::move(overlap));
}

Flaechentyp* act_surface(ParserState& S, bool area, std::unique_ptr<Form> form, std::unique_ptr<Stuetzpunkte> vertex,
                         std::unique_ptr<SchnittDef> overlap)
{
    // Held by the base type, so one assemble call serves both kinds; the virtual destructor makes
    // freeing through the base correct.
    std::unique_ptr<Flaechentyp> surface;
    if (area)
        surface.reset(factory(S).create_gebiet());
    else
        surface.reset(factory(S).create_einzelflaeche());
    return assemble(std::move(surface), std::move(form), std::move(vertex), std::move(overlap));
}

// The third step for a surface with LINEATTR: the finished surface takes over the list that
// act_lineAttrHead opened and act_lineAttrEnd closed.
Attributtyp* act_lineAttributes(ParserState&, std::unique_ptr<Flaechentyp> surface, std::unique_ptr<AttrDef> attrs)
{
    surface->attach_linattrDef(attrs.get());
    attrs.release();
    return surface.release();
}

AttrDef* act_lineAttrHead(ParserState& S)
{
    // Line attributes may themselves be surfaces with line attributes; each
    // END returns to the list that was open before its LINEATTR.
    S.savedAttrDefs.push_back(S.currentAttrDef);
    // In a table with list T, the outer LINEATTR saves T and opens A, a nested one saves A and
    // opens B, and the two ends bring back A and then T. Outside a table a null is saved, so the
    // stack is non-empty even there, which act_documents relies on.
    S.currentAttrDef = factory(S).create_attrdef();
    return S.currentAttrDef;
}

// Must match an earlier act_lineAttrHead, since back() and pop_back() need a non-empty stack. The
// list is passed through untouched and stays with the caller.
AttrDef* act_lineAttrEnd(ParserState& S, AttrDef* attrs)
{
    S.currentAttrDef = S.savedAttrDefs.back();
    S.savedAttrDefs.pop_back();
    return attrs;
}

// ---- format and code --------------------------------------------------------

Format* act_formatFree(ParserState& S)
{
    Format* f = factory(S).create_format();
    f->free = 1;
    return f;
}

// Only the fixed format sets the two sizes; act_formatFree leaves them as the factory made them.
Format* act_formatFix(ParserState& S, int32_t linesize, int32_t tidsize)
{
    Format* f = factory(S).create_format();
    f->free = 0;
    f->linesize = linesize;
    f->tidsize = tidsize;
    return f;
}

TransferID* act_tid(ParserState& S, int32_t kind, OwnedText explanation)
{
    auto tid = own(factory(S).create_transferid());
    tid->kind = kind;
    if (explanation)
        tid->erlaeuterung = std::move(*explanation);
    return tid.release();
}

Kodierung* act_code(ParserState& S, OwnedText font, int32_t blank, int32_t undefined, int32_t cont, std::unique_ptr<TransferID> tid)
{
    auto code = own(factory(S).create_kodierung());
    if (font)
        code->font = std::move(*font);
    // Each code is settled by itself: codeDefault is replaced by the matching default constant,
    // and another value is kept as it was given.
    code->blankCode = blank == codeDefault ? defaultcode::Blank : blank;
    code->undefinedCode = undefined == codeDefault ? defaultcode::Undefined : undefined;
    code->continueCode = cont == codeDefault ? defaultcode::Continue : cont;
    code->attach_transferid(tid.get());
    tid.release();
    return code.release();
}
