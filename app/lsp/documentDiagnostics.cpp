/*
 * Turns one version of a model text into a list of diagnostics by running several checks in turn
 * over the same bytes. The encoding checks come first, then the read, whose listener, warning
 * callback and exceptions are gathered before being turned into entries, then the strict findings.
 * Places come from the line a message carries, or else from the token analysis, which is fetched
 * through a callback only when needed. Message texts stay in Windows-1252 while they are matched
 * against the text and become UTF-8 when added to the list.
 */
#include "app/lsp/documentDiagnostics.h"

#include "basics/encoding.h"
#include "basics/qvex.h"
#include "interlis/iliDatDef.h"
#include "interlis/iliParser.h"
#include "interlis/interlis.h"
#include "interlis/strictCheck.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

namespace {

// Held back until the read is over, because the number of warnings decides how they are placed.
struct ScannerWarning {
    int line;
    std::string text;
};

// The range of the first name token of the text between "<" and ">" in the
// message, a use before a definition; for a message that names nothing, the
// first use of a name that names nothing defined; nullopt when there is none.
std::optional<Range> namedPlace(const DocumentAnalysis& a, std::string_view message, PositionEncoding encoding)
{
    const std::size_t open = message.find('<');
    const std::size_t close = message.find('>', open);
    if (open == std::string_view::npos || close == std::string_view::npos) {
        if (a.outline.unresolved.empty())
            return std::nullopt;
        const Token& t = a.tokens[a.outline.unresolved.front()];
        return a.text.range(t.start, t.end, encoding);
    }
    // For "table <Abc> unknown" this is "Abc", without the brackets. It is compared byte for byte
    // with the tokens, so the message must not have been converted to UTF-8 yet.
    const std::string_view name = message.substr(open + 1, close - open - 1);
    int first = -1;
    for (std::size_t t = 0; t < a.tokens.size(); ++t) {
        if (a.tokens[t].kind != TokenKind::name || a.textOf(a.tokens[t]) != name)
            continue;
        // The first occurrence that neither defines a symbol nor resolves to one wins. If every
        // occurrence resolves, the first of them is used.
        if (!a.outline.defines(static_cast<uint32_t>(t)) && a.outline.tokenSymbol[t] < 0)
            return a.text.range(a.tokens[t].start, a.tokens[t].end, encoding);
        if (first < 0)
            first = static_cast<int>(t);
    }
    if (first < 0)
        return std::nullopt;
    const Token& t = a.tokens[static_cast<std::size_t>(first)];
    return a.text.range(t.start, t.end, encoding);
}

// A file that cannot be opened gives an empty string, for which utf8Warning has no warning. Binary
// mode keeps the bytes as they are on disk.
std::string diskBytes(const std::string& path)
{
    std::ifstream in(nativePath(path), std::ios::binary);
    if (!in)
        return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

std::string utf8Warning(std::string_view bytes)
{
    const char* reading = "INTERLIS 1 files are read as Windows-1252";
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        return std::string("the file starts with a UTF-8 byte-order mark; ") + reading;
    bool multiByte = false;
    for (std::size_t i = 0; i < bytes.size();) {
        // Runs of ASCII eight bytes at a time.
        uint64_t word;
        // The size test must come first, as it keeps the eight-byte copy inside the text. The mask
        // picks the top bit of each byte, so a zero result means eight ASCII bytes.
        if (i + 8 <= bytes.size() && (std::memcpy(&word, bytes.data() + i, 8), (word & 0x8080808080808080u) == 0)) {
            i += 8;
            continue;
        }
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        // A single malformed sequence settles that the text is not UTF-8, even after well-formed
        // ones. A Windows-1252 "ä" (E4) followed by an ASCII letter is such a case.
        const std::size_t length = utf8SequenceAt(bytes, i);
        if (length == 0)
            return {};
        multiByte = true;
        i += length;
    }
    // Pure ASCII gets no warning, since it reads the same in both encodings.
    return multiByte ? std::string("the file holds UTF-8 multi-byte sequences; ") + reading : std::string();
}

std::vector<DocumentDiagnostic> diagnose(const ReaderText& text, const std::function<const DocumentAnalysis&()>& analysis,
                                         const std::string& name, const std::string& diskFile,
                                         PositionEncoding encoding, DatenDefinitionFactory& factory,
                                         std::unique_ptr<TransferDef>& read)
{
    std::vector<DocumentDiagnostic> out;
    const Range start = text.range(0, 0, encoding);

    // The bytes on disk are looked at only if the reader's text gave no warning, so at most one of
    // the two is reported.
    std::string warning = utf8Warning(text.bytes());
    if (warning.empty() && !diskFile.empty())
        warning = utf8Warning(diskBytes(diskFile));
    if (!warning.empty())
        out.push_back({start, DocumentDiagnostic::warning, warning});

    for (const ReaderText::Unrepresentable& u : text.unrepresentable()) {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(u.codePoint));
        out.push_back({text.range(u.index, u.index + 1, encoding), DocumentDiagnostic::warning,
                       std::string("the character ") + code +
                           " has no Windows-1252 form, in which INTERLIS 1 files are read; it reads as \"?\""});
    }

    // The options point to the listener and to `scanned`, so both must outlive the read.
    yyerrListener listener;
    std::vector<ScannerWarning> scanned;
    StrictCheck strict(StrictCheck::ownRead);
    IliReadOptions options;
    options.listener = &listener;
    options.scannerWarnings = [&scanned](int line, const std::string& text) { scanned.push_back({line, text}); };
    options.derivatives = strict.derivativesSink();
    std::vector<Finding> findings;
    std::string failure;
    try {
        // `read` is assigned before the strict checks run, so the caller still gets the transfer
        // if those throw. If the read itself throws, `read` keeps its former value and there are
        // no findings.
        read = readili(IliText{name, text.bytes()}, &factory, options);
        findings = strict.findings(*read);
    } catch (const EXroot& e) {
        failure = e.get_message();
    } catch (const std::exception& e) {
        failure = e.what();
    }

    // The scanner's warnings at the characters it skipped, which the token
    // pass found in the same order.
    std::vector<const Token*> stray;
    if (!scanned.empty())
        for (const Token& t : analysis().tokens)
            if (t.kind == TokenKind::illegal)
                stray.push_back(&t);
    for (std::size_t i = 0; i < scanned.size(); ++i) {
        // Warnings and tokens are paired by index only if their counts agree. With two warnings
        // and three stray tokens, each warning covers its whole line instead.
        const Range range = scanned.size() == stray.size()
                                ? text.range(stray[i]->start, stray[i]->end, encoding)
                                : text.readerLineRange(scanned[i].line, encoding);
        out.push_back({range, DocumentDiagnostic::warning, cp1252ToUtf8(scanned[i].text)});
    }

    // The messages of the channel, "Zeile N: text" each, then the rest of the
    // failure's text (the reader's closing message or an error of the model).
    const std::string& messages = listener.messages;
    std::optional<Range> lastLine;
    const std::string_view prefix = "Zeile ";
    for (std::size_t from = 0; from < messages.size();) {
        std::size_t to = messages.find('\n', from);
        if (to == std::string::npos)
            to = messages.size();
        std::string_view message(messages.data() + from, to - from);
        from = to + 1;
        std::optional<Range> range;
        int32_t number = 0;
        if (message.substr(0, prefix.size()) == prefix) {
            const char* digits = message.data() + prefix.size();
            const auto [after, problem] = std::from_chars(digits, message.data() + message.size(), number);
            if (problem == std::errc() && std::string_view(after, 2) == ": ") {
                range = text.readerLineRange(number, encoding);
                message.remove_prefix(static_cast<std::size_t>(after + 2 - message.data()));
            }
        }
        if (!range)
            range = namedPlace(analysis(), message, encoding);
        // Also set when no place was found, so it describes the latest message and not the latest
        // one that had a place.
        lastLine = range;
        out.push_back({range.value_or(start), DocumentDiagnostic::error, cp1252ToUtf8(message)});
    }
    // The failure's text may begin with the messages already listed. Cutting them off keeps them
    // from being reported twice.
    std::string_view rest = failure;
    if (rest.substr(0, messages.size()) == messages)
        rest.remove_prefix(messages.size());
    while (!rest.empty() && rest.back() == '\n')
        rest.remove_suffix(1);
    if (!rest.empty()) {
        // The order of choice is the last message's place if the text names the document, then the
        // named token, then the last message's place, then the start.
        std::optional<Range> range = namedPlace(analysis(), rest, encoding);
        // The reader's closing message names the document: it belongs where
        // the read stopped.
        if (lastLine && rest.find("<" + name + ">") != std::string_view::npos)
            range = lastLine;
        out.push_back({range.value_or(lastLine.value_or(start)), DocumentDiagnostic::error, cp1252ToUtf8(rest)});
    }

    for (const Finding& f : findings)
        out.push_back({text.readerLineRange(f.line, encoding), DocumentDiagnostic::error, cp1252ToUtf8(f.message)});
    // Only the start line is compared. The stable sort keeps entries of one line in the order they
    // were added, with encoding warnings before errors.
    std::stable_sort(out.begin(), out.end(), [](const DocumentDiagnostic& x, const DocumentDiagnostic& y) {
        return x.range.start.line < y.range.start.line;
    });
    return out;
}
