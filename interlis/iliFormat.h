// The transfer format of a transfer description: the FORMAT clause and the
// CODE section with its TID clause.
#pragma once

#include <cstdint>
#include <string>

#include "interlis/iliCore.h"

class TransferID;

// FORMAT FREE, or FORMAT FIX WITH LINESIZE=n, TIDSIZE=m.
class Format {
public:
    TransferDef* transferdef = nullptr;   // back-pointer
    int32_t free = 0;                     // nonzero: FREE
    int32_t linesize = 0;                 // 0 with FREE
    int32_t tidsize = 0;                  // 0 with FREE
    Documentation documentation;

    Format() = default;
    ILI_NONCOPYABLE(Format);
    virtual ~Format();
};

// The characters that DEFAULT stands for in the CODE section, as Kodierung
// stores them.
namespace defaultcode {
inline constexpr int32_t Blank = 95;       // _
inline constexpr int32_t Undefined = 64;   // @
inline constexpr int32_t Continue = 92;    // backslash
}  // namespace defaultcode

// The CODE section. DEFAULT codes are stored as their characters (defaultcode).
class Kodierung {
public:
    TransferDef* transferdef = nullptr;   // back-pointer
    Owned<TransferID> transferid;
    std::string font;
    int32_t blankCode = 0;
    int32_t undefinedCode = 0;
    int32_t continueCode = 0;
    Documentation documentation;          // its end: before and on the END of the section

    Kodierung() = default;
    ILI_NONCOPYABLE(Kodierung);
    virtual ~Kodierung();

    void attach_transferid(TransferID* t);
    TransferID* get_transferid() const;
    bool has_transferid() const { return transferid != nullptr; }
};

// The kinds of TransferID; 0 is none of them.
namespace tidkind {
inline constexpr int32_t I16 = 1;
inline constexpr int32_t I32 = 2;
inline constexpr int32_t Any = 3;
inline constexpr int32_t Erlaeuterung = 4;   // an explanation
}  // namespace tidkind

// TID = I16 | I32 | ANY | explanation.
class TransferID {
public:
    Kodierung* kodierung = nullptr;   // back-pointer
    int32_t kind = 0;                 // tidkind
    std::string erlaeuterung;         // the explanation when kind is tidkind::Erlaeuterung

    TransferID() = default;
    ILI_NONCOPYABLE(TransferID);
    virtual ~TransferID();
};
