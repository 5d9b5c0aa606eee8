#include "basics/qvtrace.h"

#include "basics/encoding.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace {

// The line is built as if in a buffer of 512 characters: at most 510 of them
// before the line feed, leaving room for the line feed and the terminating zero.
constexpr std::string::size_type maxLine = 510;

}  // namespace

std::string traceLine(const char* module, const char* function, const char* text) {
    std::string line;
    if (module && *module) {
        line += module;
        line += '.';
    } else {
        line += "::";
    }
    if (function) line += function;
    line += "() ";
    if (line.size() > maxLine) line.resize(maxLine);  // overlong tags: cut, nothing else

    const std::string::size_type textStart = line.size();
    if (text) line += std::string_view(text).substr(0, maxLine - textStart);
    for (auto i = textStart; i < line.size(); ++i) {
        if (line[i] == '\t' || line[i] == '\r' || line[i] == '\n') line[i] = ' ';
    }
    line += '\n';
    return line;
}

void trace(const char* module, const char* function, const char* /*file*/, int32_t /*line*/,
           int32_t /*number*/, const char* text) {
#ifdef _WIN32
    OutputDebugStringA(traceLine(module, function, text).c_str());
#else
    const char* enabled = std::getenv("VANTREL_TRACE");
    if (!enabled || !*enabled) return;
    // The terminal reads UTF-8; the core's texts are Windows-1252.
    const std::string line = cp1252ToUtf8(traceLine(module, function, text));
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
#endif
}
