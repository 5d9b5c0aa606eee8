// The INTERLIS 1 scanner: cuts the text of a model file into the tokens of
// the grammar. Each reader owns one scanner; scanners on different threads
// are independent.
//     IliScanner scanner;
//     TextInput text(bytes);
//     scanner.start(text);
//     YYSTYPE value;
//     while (int code = scanner.scan(value)) ...   // scanner.line(): the line scanned
//     scanner.stop();
#pragma once

#include "basics/qvex.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TextInput;
class yyerr;
union YYSTYPE;

// A "!!" comment as the scanner met it: the text after "!!" up to the end of
// its line (a line feed not included), the line it stands on, the number of
// tokens scanned before it (so the index of the token after it, counting from
// 0) and whether a token ends on its line before it.
struct ScannedComment {
    std::string text;
    int32_t line = 0;
    int32_t next = 0;
    bool trailing = false;
};

// The scanner cannot go on (the file cannot be read, no memory for its
// buffer); the message is reported on the reader's error channel.
struct ScannerFailure : EXroot {
    explicit ScannerFailure(const std::string& message, ThrowSite where = {})
        : EXroot("ScannerFailure", message, "scanner", where) {}
};

// Where the scanner's warnings go: a character that belongs to no token is
// skipped with the warning "unzulaessige Zeichen" for the line it is on
// (Windows-1252 text). The default sink writes the text and a line feed to
// standard error.
using ScannerWarningSink = std::function<void(int line, const std::string& text)>;

// Installs the process-wide sink, used by every scanner that was given none
// of its own (an empty one restores the default); gives the one it replaces.
// Not to be called while a scanner that uses it runs on another thread.
ScannerWarningSink setScannerWarningSink(ScannerWarningSink sink);

// The rules of scanner.l on the flex handle of a scanner (IliScanner::scan).
int scanToken(YYSTYPE* value, void* handle);

class IliScanner {
public:
    IliScanner();
    ~IliScanner();
    IliScanner(const IliScanner&) = delete;
    IliScanner& operator=(const IliScanner&) = delete;

    // The channel that gets this scanner's messages; the process-wide
    // channel yyerr::instance() unless set.
    void setChannel(yyerr& channel);
    // This scanner's warning sink; an empty one: the process-wide sink, as
    // it is when a read starts.
    void setWarningSink(ScannerWarningSink sink);

    // Prepares a fresh read of `input`: empty buffer, line 1, initial state.
    // Until stop(), the scanner is the one started on the calling thread
    // (active()).
    void start(TextInput& input);
    void stop();

    // Next token code; 0 at the end of the input. Token values go to value.
    // Throws ScannerFailure when the input cannot be read. Tokens are
    // counted from 0 (the index a keyword or name carries as its value).
    int scan(YYSTYPE& value);

    // The line being scanned.
    int line() const;

    // The characters of the token that scan() returned last, as read (the
    // carriage returns of CR LF line ends dropped); for an explanation, only
    // its closing "//". Valid until the next scan.
    std::string_view text() const;

    // The comments of the read so far, in the order of the text, and the
    // number of tokens scanned; both start afresh with start().
    const std::vector<ScannedComment>& comments() const;
    int32_t tokens() const;
    // The comments, which the scanner then no longer holds.
    std::vector<ScannedComment> takeComments();

    // Reports text on the channel as "Zeile <line>: text" and a line feed.
    void report(const char* text);

    // The scanner started on the calling thread (the innermost one), or null.
    static IliScanner* active();

    struct Context;

private:
    void* handle;   // flex's yyscan_t
    std::unique_ptr<Context> context;
    ScannerWarningSink ownSink;
    IliScanner* outer = nullptr;   // the thread's active scanner before start()
    bool started = false;
};
