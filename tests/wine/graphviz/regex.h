/* POSIX regular expressions (regcomp, regexec, regfree) for the mingw-w64
   build of Graphviz, whose C runtime has none: Graphviz's library includes
   <regex.h> and reads the size of SVG images in labels with one extended
   expression. Implemented over std::regex's POSIX extended grammar
   (regex.cpp). */
#ifndef VANTREL_MINGW_REGEX_H
#define VANTREL_MINGW_REGEX_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef ptrdiff_t regoff_t;

typedef struct {
    size_t re_nsub;
    void* compiled; /* the std::regex, owned */
    int flags;
} regex_t;

typedef struct {
    regoff_t rm_so;
    regoff_t rm_eo;
} regmatch_t;

#define REG_EXTENDED 1
#define REG_ICASE 2
#define REG_NOSUB 4
#define REG_NEWLINE 8

#define REG_NOTBOL 1
#define REG_NOTEOL 2

#define REG_NOMATCH 1
#define REG_BADPAT 2
#define REG_ESPACE 12

int regcomp(regex_t* preg, const char* pattern, int cflags);
int regexec(const regex_t* preg, const char* string, size_t nmatch, regmatch_t pmatch[], int eflags);
void regfree(regex_t* preg);
size_t regerror(int errcode, const regex_t* preg, char* errbuf, size_t errbuf_size);

#ifdef __cplusplus
}
#endif

#endif
