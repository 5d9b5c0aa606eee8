// regcomp/regexec/regfree over std::regex (see regex.h).
#include "regex.h"

#include <cstring>
#include <new>
#include <regex>

extern "C" int regcomp(regex_t* preg, const char* pattern, int cflags)
{
    auto syntax = (cflags & REG_EXTENDED) ? std::regex::extended : std::regex::basic;
    if (cflags & REG_ICASE)
        syntax |= std::regex::icase;
    if (cflags & REG_NOSUB)
        syntax |= std::regex::nosubs;
    // The callers are C code, which no exception may pass through, so both failures become POSIX
    // return codes. Until the expression has been built, preg is left untouched.
    try {
        auto* compiled = new std::regex(pattern, syntax);
        preg->compiled = compiled;
        preg->re_nsub = compiled->mark_count();
        preg->flags = cflags;
        return 0;
    } catch (const std::bad_alloc&) {
        return REG_ESPACE;
    } catch (const std::regex_error&) {
        return REG_BADPAT;
    }
}

extern "C" int regexec(const regex_t* preg, const char* string, size_t nmatch, regmatch_t pmatch[], int eflags)
{
    const auto& compiled = *static_cast<const std::regex*>(preg->compiled);
    auto flags = std::regex_constants::match_default;
    if (eflags & REG_NOTBOL)
        flags |= std::regex_constants::match_not_bol;
    if (eflags & REG_NOTEOL)
        flags |= std::regex_constants::match_not_eol;
    std::cmatch match;
    try {
        // Searches for a match anywhere in the string, as POSIX asks, where regex_match would
        // demand that the whole string fits.
        if (!std::regex_search(string, string + std::strlen(string), match, compiled, flags))
            return REG_NOMATCH;
    } catch (const std::regex_error&) {
        return REG_ESPACE;
    }
    if (preg->flags & REG_NOSUB)
        return 0;
    // Entry 0 is the whole match, the groups follow from 1, as byte offsets with the end
    // exclusive. The extended expression "b(c)?" on "abd" gives 1 and 2 for entry 0 and -1 twice
    // for entry 1, whose group took no part.
    for (size_t i = 0; i < nmatch; ++i) {
        if (i < match.size() && match[i].matched) {
            pmatch[i].rm_so = match[i].first - string;
            pmatch[i].rm_eo = match[i].second - string;
        } else {
            pmatch[i].rm_so = pmatch[i].rm_eo = -1;
        }
    }
    return 0;
}

extern "C" void regfree(regex_t* preg)
{
    delete static_cast<std::regex*>(preg->compiled);
    // With the pointer cleared, a second regfree deletes null, which does nothing.
    preg->compiled = nullptr;
}

extern "C" size_t regerror(int errcode, const regex_t*, char* errbuf, size_t errbuf_size)
{
    const char* text = errcode == REG_NOMATCH ? "no match"
                       : errcode == REG_ESPACE ? "out of memory"
                                               : "invalid regular expression";
    if (errbuf && errbuf_size > 0) {
        std::strncpy(errbuf, text, errbuf_size - 1);
        errbuf[errbuf_size - 1] = '\0';
    }
    // The size needed for the full text with its terminator, even when errbuf was too small or
    // null.
    return std::strlen(text) + 1;
}
