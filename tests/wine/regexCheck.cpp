// The POSIX regular expressions of the Windows build's Graphviz
// (tests/wine/graphviz/regex.h) as Graphviz uses them: the expression with
// which it reads the attributes of an SVG image, its submatches, no match,
// REG_NOSUB and a bad pattern. Prints one line per check and exits 1 when
// one failed (run.sh runs it under Wine).
#include <regex.h>

#include <cstdio>
#include <string>

namespace {

int failures = 0;

void check(bool ok, const char* name)
{
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", name);
    if (!ok)
        ++failures;
}

}  // namespace

int main()
{
    regex_t re;
    check(regcomp(&re, "([a-z][a-zA-Z]*)=\"([^\"]*)\"", REG_EXTENDED) == 0 && re.re_nsub == 2,
          "regex: Graphviz's expression for SVG attributes compiles with two groups");
    const char* line = "<svg width=\"120pt\" viewBox=\"0 0 10 20\">";
    regmatch_t m[4];
    check(regexec(&re, line, 4, m, 0) == 0 && std::string(line + m[1].rm_so, line + m[1].rm_eo) == "width" &&
              std::string(line + m[2].rm_so, line + m[2].rm_eo) == "120pt" && m[3].rm_so == -1,
          "regex: the first attribute and its value as submatches, an unused group -1");
    const char* rest = line + m[0].rm_eo;
    check(regexec(&re, rest, 4, m, 0) == 0 && std::string(rest + m[2].rm_so, rest + m[2].rm_eo) == "0 0 10 20",
          "regex: the next attribute after the first match");
    check(regexec(&re, "<svg>", 4, m, 0) == REG_NOMATCH, "regex: no attribute is REG_NOMATCH");
    regfree(&re);
    check(regcomp(&re, "^libgvplugin_[a-z]*", REG_EXTENDED | REG_NOSUB) == 0 &&
              regexec(&re, "libgvplugin_core", 0, nullptr, 0) == 0 && regexec(&re, "xlibgvplugin_core", 0, nullptr, 0) == REG_NOMATCH,
          "regex: REG_NOSUB matches without submatches, anchored");
    regfree(&re);
    check(regcomp(&re, "(unclosed", REG_EXTENDED) == REG_BADPAT, "regex: a bad pattern is REG_BADPAT");
    char text[64];
    check(regerror(REG_NOMATCH, nullptr, text, sizeof text) > 1 && std::string(text) == "no match",
          "regex: regerror names the error");
    return failures == 0 ? 0 : 1;
}
