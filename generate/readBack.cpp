#include "generate/readBack.h"

#include "basics/encoding.h"
#include "basics/fileSystem.h"
#include "basics/qvex.h"
#include "interlis/iliDatDef.h"
#include "interlis/iliParser.h"
#include "interlis/interlis.h"
#include "interlis/strictCheck.h"

#include <memory>

namespace {

const char* const unreadable = "erzeugter Text nicht lesbar, ";
const char* const rejected = "erzeugter Text unzul\xE4ssig, ";

// The lines of text, each ended by LF; a CR before the LF is not part of
// the line. Empty lines are kept only when keepEmpty.
std::vector<std::string> splitLines(const std::string& text, bool keepEmpty)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (keepEmpty || !line.empty())
            lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// The lines of the file as the reader counts them (none when it cannot be read).
std::vector<std::string> linesOf(const std::string& path)
{
    std::string text;
    fileSystem().readAll(path, text);
    return splitLines(text, true);
}

std::string withoutTabs(std::string line)
{
    std::string out;
    for (char c : line)
        if (c != '\t')
            out += c;
    return out;
}

// A reader message, with the generated line it names ("Zeile N: ...").
std::string describeMessage(const std::string& message, const std::vector<std::string>& lines)
{
    const std::string prefix = "Zeile ";
    if (message.rfind(prefix, 0) == 0) {
        std::size_t at = prefix.size();
        long number = 0;
        while (at < message.size() && message[at] >= '0' && message[at] <= '9' && number < 100000000)
            number = number * 10 + (message[at++] - '0');
        if (at > prefix.size() && at < message.size() && message[at] == ':' && number >= 1 &&
            static_cast<std::size_t>(number) <= lines.size())
            return unreadable + message + ": \"" + withoutTabs(lines[static_cast<std::size_t>(number) - 1]) + "\"";
    }
    return unreadable + message;
}

// What an attribute is besides its name: whether it is optional, and the
// kind of its type (one of its own, a domain's, a relation's) with the name
// of the domain or table it refers to.
struct AttributeShape {
    enum class Kind { Own, Domain, Relation, None };
    bool optional = false;
    Kind kind = Kind::None;
    const std::string* target = nullptr;   // the domain's or the table's name

    bool operator==(const AttributeShape& other) const
    {
        return optional == other.optional && kind == other.kind &&
               (target == nullptr ? other.target == nullptr : other.target != nullptr && *target == *other.target);
    }

    // "(OPTIONAL, Wertebereich <D>)"
    std::string shown() const
    {
        std::string text = optional ? "(OPTIONAL, " : "(";
        switch (kind) {
        case Kind::Own: text += "eigener Typ"; break;
        case Kind::Domain: text += "Wertebereich <" + *target + ">"; break;
        case Kind::Relation: text += "Beziehung -> <" + *target + ">"; break;
        case Kind::None: text += "ohne Typ"; break;
        }
        return text + ")";
    }
};

AttributeShape shapeOf(const Attribut& attribute)
{
    AttributeShape shape;
    shape.optional = attribute.optional != 0;
    if (const LokalAttribut* local = attribute.lokalattribut.get()) {
        if (local->has_indirect() && local->get_indirect()->has_Definition()) {
            shape.kind = AttributeShape::Kind::Domain;
            shape.target = &local->get_indirect()->get_Definition()->name;
        } else if (local->has_direct()) {
            shape.kind = AttributeShape::Kind::Own;
        }
    } else if (const BezAttribut* relation = attribute.bezattribut.get()) {
        if (relation->has_Definition()) {
            shape.kind = AttributeShape::Kind::Relation;
            shape.target = &relation->get_Definition()->name;
        }
    }
    return shape;
}

// One item of a definition in the order they are compared: its kind and name
// ("Tabelle <P>"), and for an attribute its shape.
struct Item {
    std::string name;
    const Attribut* attribute = nullptr;
};

void addDomains(std::vector<Item>& out, const WertebereichDefMap* domains)
{
    if (!domains)
        return;
    for (const auto& [name, domain] : domains->defs)
        out.push_back({"Wertebereich <" + name + ">"});
}

std::vector<Item> outline(const TransferDef& transfer)
{
    std::vector<Item> out;
    out.push_back({"Transfer <" + transfer.name + ">"});
    addDomains(out, transfer.wertebereichdefmap);
    if (const DatenModell* model = transfer.get_datenmodell()) {
        out.push_back({"Modell <" + model->name + ">"});
        addDomains(out, model->wertebereichdefmap);
        for (const auto& [name, topic] : model->themen) {
            out.push_back({"Thema <" + name + ">"});
            addDomains(out, topic->wertebereichdefmap);
            for (const Tabelle* table : topic->tabellen) {
                out.push_back({"Tabelle <" + table->name + ">"});
                if (const AttrDef* attributes = table->get_attrdef())
                    for (const Attribut* attribute : attributes->attribute)
                        out.push_back({"Attribut <" + attribute->name + ">", attribute});
            }
        }
    }
    return out;
}

// The first place where what was read differs from what was written, "" when
// there is none: a name, or, for an attribute of the same name, its shape.
std::string firstDifference(const TransferDef& written, const TransferDef& read)
{
    const std::vector<Item> expected = outline(written);
    const std::vector<Item> got = outline(read);
    const std::string prefix = "erzeugter Text wird anders gelesen: ";
    for (std::size_t i = 0; i < expected.size() || i < got.size(); ++i) {
        if (i < expected.size() && i < got.size() && expected[i].name == got[i].name) {
            if (!expected[i].attribute || !got[i].attribute)
                continue;
            const AttributeShape wanted = shapeOf(*expected[i].attribute);
            const AttributeShape wasRead = shapeOf(*got[i].attribute);
            if (wanted == wasRead)
                continue;
            return prefix + got[i].name + " " + wasRead.shown() + " statt " + expected[i].name + " " + wanted.shown();
        }
        const std::string wasRead = i < got.size() ? got[i].name : "nichts mehr";
        const std::string wanted = i < expected.size() ? expected[i].name : "nichts mehr";
        return prefix + wasRead + " statt " + wanted;
    }
    return {};
}

// A finding of the strict checks, with the generated line it names.
std::string describeFinding(const Finding& finding, const std::vector<std::string>& lines)
{
    std::string text = rejected + std::string("Zeile ") + std::to_string(finding.line) + ": " + finding.message;
    if (finding.line >= 1 && static_cast<std::size_t>(finding.line) <= lines.size())
        text += ": \"" + withoutTabs(lines[static_cast<std::size_t>(finding.line) - 1]) + "\"";
    return text;
}

}  // namespace

std::vector<std::string> readBackProblems(const std::string& path, const TransferDef& written)
{
    yyerrListener listener;
    StrictCheck strict(StrictCheck::ownRead);
    std::unique_ptr<TransferDef> read;
    std::string failure;
    try {
        IliReadOptions options;
        options.listener = &listener;
        options.derivatives = strict.derivativesSink();
        read = readili(path, nullptr, options);
    } catch (const EXroot& e) {
        failure = e.get_message();
    }
    std::vector<std::string> problems;
    const std::vector<std::string> messages = splitLines(listener.messages, false);
    if (!messages.empty()) {
        // The file is read again only to quote the lines the messages name.
        const std::vector<std::string> lines = linesOf(path);
        for (const std::string& message : messages)
            problems.push_back(describeMessage(message, lines));
    }
    // A read that failed with messages says no more than they do.
    if (!read && problems.empty())
        problems.push_back(unreadable + (failure.empty() ? std::string("kein Transfer gelesen") : failure));
    if (!problems.empty() || !read)
        return problems;

    // A text that reads as something else says no more than where it differs.
    const std::string difference = firstDifference(written, *read);
    if (!difference.empty())
        return {difference};
    // What a compiler refuses in the text, though the reader takes it.
    const std::vector<Finding> findings = strict.findings(*read);
    if (!findings.empty()) {
        const std::vector<std::string> lines = linesOf(path);
        for (const Finding& finding : findings)
            problems.push_back(describeFinding(finding, lines));
    }
    return problems;
}
