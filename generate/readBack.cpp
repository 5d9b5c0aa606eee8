#include "generate/readBack.h"

#include "basics/encoding.h"
#include "basics/fileSystem.h"
#include "basics/qvex.h"
#include "interlis/iliDatDef.h"
#include "interlis/iliParser.h"
#include "interlis/interlis.h"

#include <memory>

namespace {

const char* const unreadable = "erzeugter Text nicht lesbar, ";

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

// The names of a definition in the order they are compared, each with its kind.
void addDomains(std::vector<std::string>& out, const WertebereichDefMap* domains)
{
    if (!domains)
        return;
    for (const auto& [name, domain] : domains->defs)
        out.push_back("Wertebereich <" + name + ">");
}

std::vector<std::string> outline(const TransferDef& transfer)
{
    std::vector<std::string> out;
    out.push_back("Transfer <" + transfer.name + ">");
    addDomains(out, transfer.wertebereichdefmap);
    if (const DatenModell* model = transfer.get_datenmodell()) {
        out.push_back("Modell <" + model->name + ">");
        addDomains(out, model->wertebereichdefmap);
        for (const auto& [name, topic] : model->themen) {
            out.push_back("Thema <" + name + ">");
            addDomains(out, topic->wertebereichdefmap);
            for (const Tabelle* table : topic->tabellen) {
                out.push_back("Tabelle <" + table->name + ">");
                if (const AttrDef* attributes = table->get_attrdef())
                    for (const Attribut* attribute : attributes->attribute)
                        out.push_back("Attribut <" + attribute->name + ">");
            }
        }
    }
    return out;
}


}  // namespace

std::vector<std::string> readBackProblems(const std::string& path, const TransferDef& written)
{
    yyerrListener listener;
    std::unique_ptr<TransferDef> read;
    std::string failure;
    try {
        IliReadOptions options;
        options.listener = &listener;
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

    const std::vector<std::string> expected = outline(written);
    const std::vector<std::string> got = outline(*read);
    for (std::size_t i = 0; i < expected.size() || i < got.size(); ++i) {
        if (i < expected.size() && i < got.size() && expected[i] == got[i])
            continue;
        const std::string wasRead = i < got.size() ? got[i] : "nichts mehr";
        const std::string wanted = i < expected.size() ? expected[i] : "nichts mehr";
        problems.push_back("erzeugter Text wird anders gelesen: " + wasRead + " statt " + wanted);
        break;
    }
    return problems;
}
