// The exception family of the product.
//
// Every failure that our own code detects is thrown by value as an EXroot (or
// one of its subclasses) and caught by reference; EXroot is a
// std::runtime_error whose what() is its message, so a front end catches the
// whole family (and the standard library's errors) with one handler.
// Besides the message for the user, the object records where and why it was
// raised: the class name as text, an error number, the module or class tag,
// the operation, the source line and file. Throw sites of the EX classes pass
// their own class name as exname and leave the last four arguments at their
// defaults, e.g.
//     throw EXftools("EXftools", 3, msg.c_str(), "FTctrl", "mkdir", __LINE__, __FILE__);
// Null text arguments are stored as "". The error classes of the other parts
// (a model file, a layout, a Rose call, the reader's scanner and actions) take
// only their message and derive from EXroot through the short constructor,
// which records the place of the throw:
//     throw ModelFileError("cannot read " + path);
// Callers read only get_message() (or what(), the same text).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// Where an error was thrown: a default argument of the short constructors
// below, so it takes the function, line and file of the throw expression.
struct ThrowSite {
    ThrowSite(const char* function = __builtin_FUNCTION(), int32_t line = __builtin_LINE(),
              const char* file = __builtin_FILE())
        : function(function), line(line), file(file) {}
    const char* function;
    int32_t line;
    const char* file;
};

class EXroot : public std::runtime_error {
public:
    std::string exname;
    int32_t code;
    std::string message;
    std::string module;
    std::string function;
    int32_t line;
    std::string file;
    std::string extra1;
    int32_t extraNumber;
    std::string extra2;
    std::string extra3;

    EXroot(const char* exname, int32_t code, const char* message, const char* module,
           const char* function, int32_t line, const char* file, const char* extra1 = nullptr,
           int32_t extraNumber = 0, const char* extra2 = nullptr, const char* extra3 = nullptr);
    // For the error classes that carry only a message: code 0, the given
    // module, the function, line and file of the throw.
    EXroot(const char* exname, const std::string& message, const char* module, ThrowSite where = {});
    EXroot(const EXroot& other);
    EXroot& operator=(const EXroot& other);
    virtual ~EXroot();

    // The message for the user; never null.
    virtual const char* get_message() const;
    // The same text as get_message().
    const char* what() const noexcept override;
};

// Associations and keyed collections of the data-definition model.
class EXassoc : public EXroot {
public:
    EXassoc(const char* exname, int32_t code, const char* message, const char* module,
            const char* function, int32_t line, const char* file, const char* extra1 = nullptr,
            int32_t extraNumber = 0, const char* extra2 = nullptr, const char* extra3 = nullptr);
    EXassoc(const EXassoc& other);
    EXassoc& operator=(const EXassoc& other);
    ~EXassoc() override;
};

// Name lookups of the data-definition model and the reader.
class EXili : public EXroot {
public:
    EXili(const char* exname, int32_t code, const char* message, const char* module,
          const char* function, int32_t line, const char* file, const char* extra1 = nullptr,
          int32_t extraNumber = 0, const char* extra2 = nullptr, const char* extra3 = nullptr);
    EXili(const EXili& other);
    EXili& operator=(const EXili& other);
    ~EXili() override;
};

// File tools.
class EXftools : public EXroot {
public:
    EXftools(const char* exname, int32_t code, const char* message, const char* module,
             const char* function, int32_t line, const char* file, const char* extra1 = nullptr,
             int32_t extraNumber = 0, const char* extra2 = nullptr, const char* extra3 = nullptr);
    EXftools(const EXftools& other);
    EXftools& operator=(const EXftools& other);
    ~EXftools() override;
};

// The import.
class EXvantrel : public EXroot {
public:
    EXvantrel(const char* exname, int32_t code, const char* message, const char* module,
              const char* function, int32_t line, const char* file, const char* extra1 = nullptr,
              int32_t extraNumber = 0, const char* extra2 = nullptr, const char* extra3 = nullptr);
    EXvantrel(const EXvantrel& other);
    EXvantrel& operator=(const EXvantrel& other);
    ~EXvantrel() override;
};
