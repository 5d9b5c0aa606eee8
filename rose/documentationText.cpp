/*
 * Turns comment parts into one text and back by means of marker lines. Writing puts the element's
 * own lines first, then each part that is not empty after its marker; reading switches the target
 * list at each marker. Both directions ask markerAts which lines are markers or look like them, so
 * adding and removing the extra "@" stay in step.
 */
#include "rose/documentationText.h"

#include <array>
#include <string_view>
#include <utility>

namespace {

struct Part {
    std::string_view marker;
    std::vector<std::string> DocumentationParts::*lines;
};

// The order here is the order in which the parts are written; reading accepts the markers in any
// order.
constexpr std::array<Part, 4> furtherParts = {{
    {"@IDENT", &DocumentationParts::ident},
    {"@FORMAT", &DocumentationParts::format},
    {"@CODE", &DocumentationParts::code},
    {"@END", &DocumentationParts::end},
}};

// The number of "@" that the line has in front of a marker's word ("@END"
// with n - 1 more "@"), or 0 when it is not such a line.
std::size_t markerAts(std::string_view line, const Part*& part)
{
    std::size_t ats = 0;
    while (ats < line.size() && line[ats] == '@')
        ++ats;
    if (ats == 0)
        return 0;
    for (const Part& p : furtherParts)
        if (line.substr(ats) == p.marker.substr(1)) {
            part = &p;
            return ats;
        }
    return 0;
}

void putLines(std::string& text, const std::vector<std::string>& lines)
{
    for (const std::string& line : lines) {
        const Part* part = nullptr;
        // The comment "@END" is written as "@@END", and "@@END" as "@@@END", so a line with a
        // single "@" before the word can only be a real marker.
        if (markerAts(line, part) > 0)
            text += '@';
        text += line;
        text += "\r\n";
    }
}

}  // namespace

std::string documentationText(const DocumentationParts& parts)
{
    std::string text;
    putLines(text, parts.own);
    for (const Part& p : furtherParts) {
        const std::vector<std::string>& lines = parts.*p.lines;
        if (lines.empty())
            continue;
        text += p.marker;
        text += "\r\n";
        putLines(text, lines);
    }
    return text;
}

DocumentationParts documentationParts(const std::string& text)
{
    DocumentationParts parts;
    std::vector<std::string>* lines = &parts.own;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t feed = text.find('\n', start);
        if (feed == std::string::npos)
            feed = text.size();
        std::size_t end = feed;
        // A CR is dropped only before a line feed; at the end of an unended last line it stays
        // part of the text.
        if (end > start && text[end - 1] == '\r' && feed < text.size())
            --end;
        std::string_view line(text.data() + start, end - start);
        start = feed + 1;
        const Part* part = nullptr;
        const std::size_t ats = markerAts(line, part);
        if (ats == 1) {
            lines = &(parts.*part->lines);
            continue;
        }
        if (ats > 1)
            line.remove_prefix(1);
        lines->emplace_back(line);
    }
    return parts;
}
