/*
 * Reads the UTF-8 text once and builds from it a copy with one byte per character, with sorted
 * tables of line starts, multi-byte characters and characters that were replaced. Lookups between
 * indexes and positions then work from these tables alone; the UTF-8 text itself is not kept.
 * Column widths come from the table of multi-byte characters, since the copy no longer shows them.
 * After construction only lastLine changes, an atomic hint that affects the speed of a lookup and
 * not its result.
 */
#include "app/lsp/readerText.h"

#include "basics/encoding.h"

#include <algorithm>
#include <iterator>

namespace {

// Expects a complete, valid sequence of the given length and checks no byte itself. The bytes E2
// 82 AC with length 3 give 0x2000 | 0x80 | 0x2C, which is U+20AC.
uint32_t codePointOf(std::string_view s, std::size_t i, std::size_t length)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    switch (length) {
    case 2:
        return (byte(0) & 0x1Fu) << 6 | (byte(1) & 0x3Fu);
    case 3:
        return (byte(0) & 0x0Fu) << 12 | (byte(1) & 0x3Fu) << 6 | (byte(2) & 0x3Fu);
    case 4:
        return (byte(0) & 0x07u) << 18 | (byte(1) & 0x3Fu) << 12 | (byte(2) & 0x3Fu) << 6 | (byte(3) & 0x3Fu);
    default:
        return byte(0);
    }
}

} // namespace

ReaderText::ReaderText(std::string_view utf8)
{
    // One byte per character: never longer than the UTF-8 text.
    cp1252.resize(utf8.size());
    char* out = cp1252.data();
    lineStarts.push_back(0);
    bool loneReturn = false;
    std::string one;
    const auto index = [&] { return static_cast<uint32_t>(out - cp1252.data()); };
    for (std::size_t i = 0; i < utf8.size();) {
        const char c = utf8[i];
        if (static_cast<unsigned char>(c) < 0x80) {
            *out++ = c;
            ++i;
            // A CR directly before a line feed starts no line, because the line feed does so in
            // the next round: "a\r\nb" gives the starts 0 and 3. The index i is already past c
            // here.
            if (c == '\n') {
                lineStarts.push_back(index());
            } else if (c == '\r' && (i >= utf8.size() || utf8[i] != '\n')) {
                lineStarts.push_back(index());
                loneReturn = true;
            }
            continue;
        }
        const uint32_t at = index();
        const std::size_t length = utf8SequenceAt(utf8, i);
        // A byte outside a valid sequence becomes one character without an entry in wide, so it
        // counts as one unit in both encodings.
        if (length == 0) {
            *out++ = '?';
            notHeld.push_back({at, 0xFFFD});
            ++i;
            continue;
        }
        // A running sum, so that utf8Offset needs a single entry: é (2 bytes) followed by € (3
        // bytes) get 1 and 3.
        const uint32_t extra = (wide.empty() ? 0 : wide.back().extraThrough) + static_cast<uint32_t>(length - 1);
        // Entered even when the character is stored as "?" below, because widths follow the
        // editor's text and not the byte stored for it.
        wide.push_back({at, static_cast<uint8_t>(length), static_cast<uint8_t>(length == 4 ? 2 : 1), extra});
        if (utf8ToCp1252(utf8.substr(i, length), one) && one.size() == 1) {
            *out++ = one[0];
        } else {
            *out++ = '?';
            notHeld.push_back({at, codePointOf(utf8, i, length)});
        }
        i += length;
    }
    // index() measures from cp1252.data(), so it must not be called after shrink_to_fit, which may
    // move the text.
    cp1252.resize(index());
    cp1252.shrink_to_fit();
    lineWide.reserve(lineStarts.size());
    // Line starts and wide both ascend, so w only moves forward and one walk serves all lines. A
    // line without wide characters gets the place of the next one after it, or wide.size().
    std::size_t w = 0;
    for (const uint32_t start : lineStarts) {
        while (w < wide.size() && wide[w].index < start)
            ++w;
        lineWide.push_back(static_cast<uint32_t>(w));
    }
    if (loneReturn) {
        feedLineStarts.push_back(0);
        for (uint32_t i = 0; i < cp1252.size(); ++i)
            if (cp1252[i] == '\n')
                feedLineStarts.push_back(i + 1);
    }
}

// Expects w to be the first entry at or after index, or the end. With an earlier entry a wide
// character would count as 1.
uint32_t ReaderText::width(const Wide* w, uint32_t index, PositionEncoding encoding) const
{
    if (w != wide.data() + wide.size() && w->index == index)
        return encoding == PositionEncoding::utf8 ? w->utf8Length : w->utf16Length;
    return 1;
}

// The hint is only a guess: a candidate line is checked against its bounds before it is returned.
// A value stored by another thread therefore costs time but not correctness, and relaxed order is
// enough.
uint32_t ReaderText::lineOf(uint32_t index) const
{
    const uint32_t hint = lastLine.load(std::memory_order_relaxed);
    for (uint32_t line = hint; line < hint + 2 && line < lineStarts.size(); ++line)
        if (lineStarts[line] <= index && (line + 1 == lineStarts.size() || index < lineStarts[line + 1])) {
            lastLine.store(line, std::memory_order_relaxed);
            return line;
        }
    // Finds the first start beyond index; the line before it holds the index. The first start is
    // 0, so the subtraction cannot go below zero.
    const auto after = std::upper_bound(lineStarts.begin(), lineStarts.end(), index);
    const uint32_t line = static_cast<uint32_t>(after - lineStarts.begin()) - 1;
    lastLine.store(line, std::memory_order_relaxed);
    return line;
}

uint32_t ReaderText::lineStart(uint32_t line) const
{
    return line < lineStarts.size() ? lineStarts[line] : static_cast<uint32_t>(cp1252.size());
}

uint32_t ReaderText::lineEnd(uint32_t line) const
{
    // The line feed is taken off before the CR, so that "\r\n" goes as a whole. Comparing with
    // start keeps an empty line from reaching into the line before it.
    uint32_t end = line + 1 < lineStarts.size() ? lineStarts[line + 1] : static_cast<uint32_t>(cp1252.size());
    const uint32_t start = lineStart(line);
    if (end > start && cp1252[end - 1] == '\n')
        --end;
    if (end > start && cp1252[end - 1] == '\r')
        --end;
    return end;
}

Position ReaderText::position(uint32_t index, PositionEncoding encoding) const
{
    index = std::min(index, static_cast<uint32_t>(cp1252.size()));
    return onLine(index, lineOf(index), encoding);
}

Position ReaderText::position(uint32_t index, PositionEncoding encoding, uint32_t& line) const
{
    index = std::min(index, static_cast<uint32_t>(cp1252.size()));
    if (line >= lineStarts.size() || lineStarts[line] > index)
        line = 0;
    // A few lines on, line by line; further by halves.
    for (uint32_t steps = 0; line + 1 < lineStarts.size() && lineStarts[line + 1] <= index; ++line) {
        // The eighth step changes to a binary search from the current line on, whose start is
        // known not to lie beyond index.
        if (++steps == 8) {
            line = static_cast<uint32_t>(std::upper_bound(lineStarts.begin() + line, lineStarts.end(), index) -
                                         lineStarts.begin()) - 1;
            break;
        }
    }
    return onLine(index, line, encoding);
}

// The index must lie on the line. The column starts as a count of characters and gains the extra
// units of the wide ones before index: on a line of "a", U+1F600 and "b", index 2 gives 2 + 1 = 3
// in UTF-16 and 2 + 3 = 5 in UTF-8.
Position ReaderText::onLine(uint32_t index, uint32_t line, PositionEncoding encoding) const
{
    const uint32_t start = lineStarts[line];
    uint32_t column = index - start;
    for (auto w = wide.begin() + lineWide[line]; w != wide.end() && w->index < index; ++w)
        column += (encoding == PositionEncoding::utf8 ? w->utf8Length : w->utf16Length) - 1u;
    return {line, column};
}

uint32_t ReaderText::index(Position p, PositionEncoding encoding) const
{
    if (p.line >= lineStarts.size())
        return static_cast<uint32_t>(cp1252.size());
    const uint32_t start = lineStarts[p.line];
    const uint32_t end = lineEnd(p.line);
    auto w = std::lower_bound(wide.begin(), wide.end(), start, [](const Wide& a, uint32_t i) { return a.index < i; });
    uint32_t units = 0;
    uint32_t i = start;
    while (i < end) {
        while (w != wide.end() && w->index < i)
            ++w;
        const uint32_t units1 = width(wide.data() + (w - wide.begin()), i, encoding);
        // A position inside a character stops before it: for UTF-16 column 1 on a line that begins
        // with U+1F600, 0 + 2 > 1 leaves i at the line's start.
        if (units + units1 > p.character)
            break;
        units += units1;
        ++i;
    }
    return i;
}

Range ReaderText::readerLineRange(int32_t readerLine, PositionEncoding encoding) const
{
    const LargeVector<uint32_t>& starts = feedLineStarts.empty() ? lineStarts : feedLineStarts;
    // Numbers below 1 give the first line and numbers past the end the last. The list chosen is
    // never empty, so size() - 1 does not wrap.
    const std::size_t k = readerLine < 1 ? 0 : std::min(static_cast<std::size_t>(readerLine - 1), starts.size() - 1);
    uint32_t from = starts[k];
    uint32_t to = from;
    // Stops at a CR as well as at a line feed, so the range stays on one line of the editor.
    while (to < cp1252.size() && cp1252[to] != '\n' && cp1252[to] != '\r')
        ++to;
    uint32_t text = from;
    while (text < to && (cp1252[text] == ' ' || cp1252[text] == '\t'))
        ++text;
    if (text < to)
        from = text;
    return range(from, to, encoding);
}

// The last wide character before index carries the sum for all earlier ones: in "aé€b" the b has
// index 3 and the offset 3 + 3 = 6.
std::size_t ReaderText::utf8Offset(uint32_t index) const
{
    const auto after = std::lower_bound(wide.begin(), wide.end(), index, [](const Wide& a, uint32_t i) { return a.index < i; });
    return after == wide.begin() ? index : index + std::prev(after)->extraThrough;
}

std::size_t ReaderText::footprint() const
{
    return cp1252.capacity() + wide.capacity() * sizeof(Wide) + notHeld.capacity() * sizeof(Unrepresentable) +
           (lineStarts.capacity() + feedLineStarts.capacity() + lineWide.capacity()) * sizeof(uint32_t);
}
