/* Read first by every source file of the static mingw-w64 build of Graphviz
   (tests/wine/graphviz.sh). Graphviz's headers declare its functions and data
   dllimport (or, building a DLL, dllexport) on Windows, which a static library
   cannot satisfy: here both add nothing (mingw-w64's own data then come
   through the linker's auto-import); every other attribute stays what GCC
   makes of it. */
#define __declspec(x) __vantrel_declspec_##x
#define __vantrel_declspec_dllimport
#define __vantrel_declspec_dllexport
#define __vantrel_declspec_selectany __attribute__((selectany))
#define __vantrel_declspec_noreturn __attribute__((noreturn))
#define __vantrel_declspec_nothrow __attribute__((nothrow))
#define __vantrel_declspec_noinline __attribute__((noinline))
#define __vantrel_declspec_deprecated __attribute__((deprecated))
#define __vantrel_declspec_align(n) __attribute__((aligned(n)))
