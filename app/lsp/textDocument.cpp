/*
 * Keeps a document's text in a shared string, with a table of its line starts, and applies edits
 * given by line and column. A change sets text and version and then rebuilds the table with
 * indexLines; offset relies on the table to reach a line without reading the text before it. A
 * snapshot shares the string until the next edit, which then works on another one.
 */
#include "app/lsp/textDocument.h"

#include "basics/encoding.h"

#include <algorithm>
#include <cstring>
#include <utility>

TextDocument::TextDocument(std::string text, int version)
    : content(std::make_shared<std::string>(std::move(text))), currentVersion(version)
{
    indexLines();
}

void TextDocument::replaceAll(std::string text, int version)
{
    content = std::make_shared<std::string>(std::move(text));
    currentVersion = version;
    indexLines();
}

void TextDocument::replace(Position start, Position end, std::string_view with, PositionEncoding encoding,
                           int version)
{
    // Both offsets are taken before the text changes, while lineStarts still fits it.
    std::size_t from = offset(start, encoding);
    std::size_t to = offset(end, encoding);
    if (to < from)
        std::swap(from, to);
    // A snapshot handed out stays as it was: the text is copied once then.
    if (content.use_count() > 1)
        content = std::make_shared<std::string>(*content);
    content->replace(from, to - from, with);
    currentVersion = version;
    indexLines();
}

std::size_t TextDocument::offset(Position position, PositionEncoding encoding) const
{
    const std::string& s = *content;
    if (position.line >= lineStarts.size())
        return s.size();
    std::size_t i = lineStarts[position.line];
    uint32_t units = 0;
    while (i < s.size() && s[i] != '\n' && s[i] != '\r' && units < position.character) {
        // A byte that starts no valid sequence counts as one unit, as it does in ReaderText, so
        // that both agree on columns.
        std::size_t length = utf8SequenceAt(s, i);
        if (length == 0)
            length = 1;
        const uint32_t width = encoding == PositionEncoding::utf8 ? static_cast<uint32_t>(length) : (length == 4 ? 2u : 1u);
        // With "a" and U+1F600 on a line, UTF-16 column 2 gives 1 + 2 > 2, so the offset stays at
        // 1, before the pair.
        if (units + width > position.character)
            break;
        units += width;
        i += length;
    }
    return i;
}

void TextDocument::indexLines()
{
    lineStarts.clear();
    lineStarts.push_back(0);
    const std::string& s = *content;
    const char* const begin = s.data();
    const char* const end = begin + s.size();
    if (!std::memchr(begin, '\r', s.size())) {
        // Line feeds only: found a word at a time.
        for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p))));)
            lineStarts.push_back(static_cast<std::size_t>(++p - begin));
        return;
    }
    // The text "a\r\nb\rc" gives the starts 0, 3 and 5. A line end that closes the text adds an
    // empty last line.
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\n')
            lineStarts.push_back(i + 1);
        else if (s[i] == '\r') {
            if (i + 1 < s.size() && s[i + 1] == '\n')
                ++i;
            lineStarts.push_back(i + 1);
        }
    }
}
