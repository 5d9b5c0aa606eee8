// Debug trace: one line of diagnostic output per call.
//
// trace() writes "<module>.<function>() <text>" (or "::<function>() <text>" when
// the module is null or empty) as a single line of at most 510 characters plus a
// line feed; tabs, carriage returns and line feeds in the text become blanks.
// On Windows the line goes to the debugger output (OutputDebugStringA); elsewhere
// it goes to standard error, converted to UTF-8, and only while the environment
// variable VANTREL_TRACE is set and not empty. file, line and number are accepted but not
// written.
#pragma once

#include <cstdint>
#include <string>

void trace(const char* module, const char* function, const char* file, int32_t line,
           int32_t number, const char* text);

// The exact line trace() emits, line feed included.
std::string traceLine(const char* module, const char* function, const char* text);
