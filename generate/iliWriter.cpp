// The INTERLIS 1 writer: a collected definition section by section, one line
// at a time, indented by tabs to the current depth.
#include "generate/iliWriter.h"

#include "basics/tsrstr.h"
#include "generate/genCast.h"
#include "generate/topicOrder.h"
#include "rose/iliRepresentation.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <vector>

namespace {

std::string number(int32_t value)
{
    return ltostr(value, 10, 0);
}

// A character code of the CODE section; its default character is DEFAULT.
std::string code(int32_t value, int32_t defaultCode)
{
    // Only the value decides, so a code that was set expressly to the default's value also comes
    // out as DEFAULT.
    return value == defaultCode ? std::string("DEFAULT") : number(value);
}

// One nesting level of the text for the lifetime of the object.
class Deeper {
public:
    // Works on the writer's own depth through the reference, so indent() sees the change at once.
    // The destructor takes the level back when the block ends, also when an exception leaves it.
    explicit Deeper(int32_t& depth) : depth(depth) { ++depth; }
    Deeper(const Deeper&) = delete;
    Deeper& operator=(const Deeper&) = delete;
    ~Deeper() { --depth; }

private:
    int32_t& depth;
};


// The names a type text uses, explanations left out.
std::set<std::string> namesIn(const std::string& text)
{
    // Keywords are collected like any other word; the caller keeps only those that name a domain
    // of its section. For example, "LINE //see B// A_1" gives LINE and A_1, but not B.
    std::set<std::string> names;
    std::size_t i = 0;
    while (i < text.size()) {
        // The character functions are undefined for negative values, which a plain char above 0x7F
        // may have; hence the cast.
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            std::size_t close = text.find("//", i + 2);
            // An explanation that is never closed reaches to the end of the text, so nothing after
            // it counts as a name.
            i = close == std::string::npos ? text.size() : close + 2;
        } else if (std::isalpha(c) && c < 0x80) {
            std::size_t start = i;
            while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_') &&
                   static_cast<unsigned char>(text[i]) < 0x80)
                ++i;
            names.insert(text.substr(start, i - start));
        } else {
            ++i;
        }
    }
    return names;
}

}  // namespace

// The domains of one section in the order they are written: by ascending
// "ModelPos" (those of one place, or a section where no domain has it, by
// name), except that a domain whose type names another domain of the same
// section (a VERTEX or a LINEATTR attribute) follows that domain, so that the
// file reads back. Domains that refer to each other in a circle keep that
// order.
std::vector<IliWriter::DomainText> IliWriter::definitionOrder(const WertebereichDefMap& domains)
{
    std::vector<const genWertebereichDef*> byPlace;
    for (const auto& entry : domains.defs)
        byPlace.push_back(&gen<genWertebereichDef>(entry.second));
    // The list starts in the order of the map. The sort is stable, so domains with equal positions
    // keep that order among themselves.
    if (std::any_of(byPlace.begin(), byPlace.end(), [](const genWertebereichDef* d) { return d->placed; }))
        std::stable_sort(byPlace.begin(), byPlace.end(), [](const genWertebereichDef* a, const genWertebereichDef* b) {
            return a->position < b->position;
        });
    // Each entry borrows its domain's documentation lines by pointer, so the result may be used
    // only while the collected definition lives.
    std::vector<DomainText> pending;
    for (const genWertebereichDef* domain : byPlace)
        pending.push_back({domain->name, iliProperty(domain->roseElement, iliprop::Wertebereich), {},
                           &domain->documentation.lines()});
    // Only names that can still be written in this section become uses. A domain's own name, or
    // one from outside the section, would never be in the written set before it and would hold the
    // domain back.
    for (DomainText& d : pending)
        for (const std::string& name : namesIn(d.text))
            if (name != d.name && domains.defs.count(name))
                d.uses.insert(name);

    // Each pass takes the first pending domain whose uses are all written, searching from the
    // front again, so a domain held back comes as early as it can. With A using C, and B and C
    // using nothing, the order A, B, C becomes B, C, A.
    std::vector<DomainText> ordered;
    std::set<std::string> written;
    while (!pending.empty()) {
        auto ready = std::find_if(pending.begin(), pending.end(), [&](const DomainText& d) {
            return std::all_of(d.uses.begin(), d.uses.end(), [&](const std::string& u) { return written.count(u); });
        });
        // Nothing is ready when the remaining domains wait on a circle. Taking the first one still
        // removes an entry in each pass, so the loop ends.
        if (ready == pending.end())
            ready = pending.begin();
        // The name must be recorded before the move, which may leave the entry without it.
        written.insert(ready->name);
        ordered.push_back(std::move(*ready));
        pending.erase(ready);
    }
    return ordered;
}

std::string IliWriter::indent() const
{
    // The lower bound keeps a negative depth from turning into a huge unsigned count. The nesting
    // written here goes down to 4, for the attributes of a table, well below the upper bound.
    return std::string(static_cast<std::size_t>(std::clamp(depth, 0, 20)), '\t');
}

void IliWriter::putLine(const std::string& line)
{
    // A line feed inside the line (a multi-line explanation) ends its line
    // with CR LF too.
    std::size_t start = 0;
    // The parts after a line feed are appended as they are, without indentation: "a\nb" gives "a",
    // CR LF, "b", CR LF.
    for (std::size_t feed; (feed = line.find('\n', start)) != std::string::npos; start = feed + 1) {
        out.append(line, start, feed - start);
        out += "\r\n";
    }
    out.append(line, start, std::string::npos);
    out += "\r\n";
}

void IliWriter::putComments(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        putLine(indent() + "!!" + line);
}

std::string iliText(const genTransferDef& transfer)
{
    // writeTransfer resets the depth but not the text gathered so far, so each definition gets a
    // writer of its own.
    IliWriter writer;
    writer.writeTransfer(transfer);
    return writer.takeText();
}

void IliWriter::writeTransfer(const genTransferDef& transfer)
{
    depth = 0;
    putComments(transfer.documentation.lines());
    putLine(indent() + "TRANSFER " + transfer.name + ";");
    {
        Deeper inner(depth);
        if (transfer.has_wertebereichdefmap())
            writeDomains(*transfer.get_wertebereichdefmap());
        writeModel(gen<genDatenModell>(transfer.get_datenmodell()));
    }
    // The inner level has ended here, so the format and the coding stand at the left margin like
    // the TRANSFER line. Both are dereferenced unchecked: the transfer must have them, as
    // genTransferDef provides.
    writeFormat(*transfer.get_format());
    writeCode(*transfer.get_kodierung());
}

void IliWriter::writeDomains(const WertebereichDefMap& domains)
{
    // The collected transfer, model and topic come with a domain map even when it has no entries,
    // so the callers' has_ test alone would leave a DOMAIN heading with nothing under it.
    if (domains.defs.empty())
        return;
    putLine(indent() + "DOMAIN");
    Deeper entries(depth);
    for (const DomainText& domain : definitionOrder(domains)) {
        if (domain.comments)
            putComments(*domain.comments);
        putLine(indent() + domain.name + " = " + domain.text + ";");
    }
}

void IliWriter::writeModel(const genDatenModell& model)
{
    putComments(model.documentation.lines());
    putLine(indent() + "MODEL " + model.name);
    {
        Deeper inner(depth);
        if (model.has_wertebereichdefmap())
            writeDomains(*model.get_wertebereichdefmap());
        for (const genThema* topic : topicOrder(model))
            writeTopic(*topic);
    }
    // The inner block is closed before this, so the closing comments line up with the MODEL and
    // END lines, not with the topics.
    putComments(model.documentation.endLines());
    putLine(indent() + "END " + model.name + ".");
}

void IliWriter::writeTopic(const genThema& topic)
{
    putComments(topic.documentation.lines());
    putLine(indent() + "TOPIC " + topic.name + " =");
    {
        Deeper inner(depth);
        if (topic.has_wertebereichdefmap())
            writeDomains(*topic.get_wertebereichdefmap());
        // Tables are written as they stand in the topic's list; unlike domains and topics they are
        // not ordered here, so the list must already have its final order.
        for (const Tabelle* table : topic.tabellen)
            writeTable(gen<genTabelle>(table));
    }
    putComments(topic.documentation.endLines());
    putLine(indent() + "END " + topic.name + ".");
}

void IliWriter::writeTable(const genTabelle& table)
{
    putComments(table.documentation.lines());
    putLine(indent() + (table.optional != 0 ? "OPTIONAL " : "") + "TABLE " + table.name + " =");
    const AttrDef& attrdef = *table.get_attrdef();
    {
        Deeper attributes(depth);
        for (const Attribut* attribute : attrdef.attribute)
            writeAttribute(gen<genAttribut>(attribute));
    }
    // These comments belong to the identification and must come before its keyword, whichever of
    // the two forms follows.
    putComments(table.documentation.identLines());
    if (attrdef.identdefs.empty()) {
        putLine(indent() + "NO IDENT");
    } else {
        putLine(indent() + "IDENT");
        Deeper idents(depth);
        for (const IdentDef* ident : attrdef.identdefs)
            writeIdent(*ident);
    }
    putComments(table.documentation.endLines());
    putLine(indent() + "END " + table.name + ";");
}

void IliWriter::writeAttribute(const genAttribut& attribute)
{
    // The line is built in a fixed order: name, OPTIONAL, type, explanation, semicolon. An
    // optional attribute Colour with the domain Shade and the explanation x gives "Colour :
    // OPTIONAL Shade //x//;". A type of its own is read from the Rose element only now, so that
    // element must still be reachable while writing.
    putComments(attribute.documentation.lines());
    std::string line = indent() + attribute.name + " : ";
    if (attribute.optional != 0)
        line += "OPTIONAL ";
    if (attribute.has_lokalattribut()) {
        const LokalAttribut& lokal = *attribute.get_lokalattribut();
        if (lokal.has_indirect())
            line += lokal.get_indirect()->get_Definition()->name;
        else if (lokal.has_direct())
            line += iliProperty(gen<genAttributtyp>(lokal.get_direct()).roseElement, iliprop::Wertebereich);
    } else if (attribute.has_bezattribut()) {
        // A relation attribute names the table it refers to after the arrow.
        line += "-> " + attribute.get_bezattribut()->get_Definition()->name;
    }
    if (!attribute.erlaeuterung.empty())
        line += " //" + attribute.erlaeuterung + "//";
    putLine(line + ";");
}

void IliWriter::writeIdent(const IdentDef& ident)
{
    // All attributes of one identification share a line, as in "A, B;"; each further
    // identification gets its own line from the caller.
    std::string line = indent();
    for (std::size_t i = 0; i < ident.attribute.size(); ++i) {
        if (i > 0)
            line += ", ";
        line += ident.attribute[i]->name;
    }
    putLine(line + ";");
}

void IliWriter::writeFormat(const Format& format)
{
    putComments(format.documentation.lines());
    // The two sizes are written only for the fixed format; with the free format their values are
    // ignored.
    if (format.free != 0)
        putLine("FORMAT FREE;");
    else
        putLine("FORMAT FIX WITH LINESIZE=" + number(format.linesize) + ", TIDSIZE=" + number(format.tidsize) +
                ";");
}

void IliWriter::writeCode(const Kodierung& kodierung)
{
    putComments(kodierung.documentation.lines());
    putLine("CODE");
    {
        Deeper inner(depth);
        if (!kodierung.font.empty())
            putLine(indent() + "FONT=//" + kodierung.font + "//;");
        // Each code is compared with the default of its own kind, so one can be DEFAULT while its
        // neighbours are numbers.
        putLine(indent() + "BLANK=" + code(kodierung.blankCode, defaultcode::Blank) + ", UNDEFINED=" +
                code(kodierung.undefinedCode, defaultcode::Undefined) + ", CONTINUE=" +
                code(kodierung.continueCode, defaultcode::Continue) + ";");
        const TransferID& tid = *kodierung.get_transferid();
        // Only the explanation kind uses the text held in the transfer ID; the others are plain
        // keywords.
        switch (tid.kind) {
        case tidkind::I16: putLine(indent() + "TID=I16;"); break;
        case tidkind::I32: putLine(indent() + "TID=I32;"); break;
        case tidkind::Any: putLine(indent() + "TID=ANY;"); break;
        case tidkind::Erlaeuterung: putLine(indent() + "TID=//" + tid.erlaeuterung + "//;"); break;
        default: break;
        }
    }
    // The coding closes the whole transfer, so its end comments are the last ones in the text,
    // just before the final "END.".
    putComments(kodierung.documentation.endLines());
    putLine("END.");
}
