// The INTERLIS 1 scanner: cuts the text of a model file into the tokens of
// the grammar. One scanner per process; the reader entry starts it on a file
// before each read.
#pragma once

#include "basics/qvex.h"

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>

class TextInput;

// The scanner cannot go on (the file cannot be read, no memory for its
// buffer); the message is reported on the reader's error channel.
struct ScannerFailure : EXroot {
    explicit ScannerFailure(const std::string& message, ThrowSite where = {})
        : EXroot("ScannerFailure", message, "scanner", where) {}
};

// Next token code; 0 at the end of the input. Values are in yylval.
int scanToken();

// Prepares a fresh read of `input`: empty buffer, line 1, initial state.
void scannerStart(std::FILE* file, TextInput* input);
void scannerStop();

extern int yylineno;

// Where the scanner's warnings go: a character that belongs to no token is
// skipped with the warning "unzulaessige Zeichen" for the line it is on
// (Windows-1252 text). The default sink writes the text and a line feed to
// standard error.
using ScannerWarningSink = std::function<void(int line, const std::string& text)>;

// Installs sink (an empty one restores the default); gives the one it replaces.
ScannerWarningSink setScannerWarningSink(ScannerWarningSink sink);
