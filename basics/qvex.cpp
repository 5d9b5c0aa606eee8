/*
 * Builds the exceptions of the EXroot family, which own copies of all their texts, so a throw site
 * may pass pointers into local strings. Both EXroot constructors end in the long one, where null
 * texts become empty. The subclasses add no data and differ only in type.
 */
#include "basics/qvex.h"

namespace {

// Null arguments are stored as the empty text.
std::string text(const char* s) { return s ? std::string(s) : std::string(); }

}  // namespace

// Inside the initializers the names mean the parameters, not the members. The message is stored
// twice, in the runtime_error base and in the member, and what() and get_message() read the
// member.
EXroot::EXroot(const char* exname, int32_t code, const char* message, const char* module,
               const char* function, int32_t line, const char* file, const char* extra1,
               int32_t extraNumber, const char* extra2, const char* extra3)
    : std::runtime_error(text(message)), exname(text(exname)), code(code), message(text(message)), module(text(module)),
      function(text(function)), line(line), file(text(file)), extra1(text(extra1)),
      extraNumber(extraNumber), extra2(text(extra2)), extra3(text(extra3)) {}

// The long constructor copies message.c_str() while the caller's string is still alive.
EXroot::EXroot(const char* exname, const std::string& message, const char* module, ThrowSite where)
    : EXroot(exname, 0, message.c_str(), module, where.function, where.line, where.file) {}

EXroot::EXroot(const EXroot& other) = default;
EXroot& EXroot::operator=(const EXroot& other) = default;
EXroot::~EXroot() = default;

const char* EXroot::get_message() const { return message.c_str(); }

// The pointer is good only while the object lives and its message is unchanged.
const char* EXroot::what() const noexcept { return message.c_str(); }

// The subclasses only forward; they exist so that handlers can tell the sources apart.
#define VANTREL_EX_SUBCLASS(Name)                                                             \
    Name::Name(const char* exname, int32_t code, const char* message, const char* module,    \
               const char* function, int32_t line, const char* file, const char* extra1,     \
               int32_t extraNumber, const char* extra2, const char* extra3)                  \
        : EXroot(exname, code, message, module, function, line, file, extra1, extraNumber,   \
                 extra2, extra3) {}                                                          \
    Name::Name(const Name& other) = default;                                                 \
    Name& Name::operator=(const Name& other) = default;                                      \
    Name::~Name() = default;

// Each expansion needs a class declared with exactly these four members.
VANTREL_EX_SUBCLASS(EXassoc)
VANTREL_EX_SUBCLASS(EXili)
VANTREL_EX_SUBCLASS(EXftools)
VANTREL_EX_SUBCLASS(EXvantrel)

#undef VANTREL_EX_SUBCLASS
