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

    Format() = default;
    ILI_NONCOPYABLE(Format);
    virtual ~Format();
};

// The CODE section. DEFAULT codes are stored as their characters: BLANK 95 (_),
// UNDEFINED 64 (@), CONTINUE 92 (\).
class Kodierung {
public:
    TransferDef* transferdef = nullptr;   // back-pointer
    TransferID* transferid = nullptr;     // owned
    std::string font;
    int32_t blankCode = 0;
    int32_t undefinedCode = 0;
    int32_t continueCode = 0;

    Kodierung() = default;
    ILI_NONCOPYABLE(Kodierung);
    virtual ~Kodierung();

    void attach_transferid(TransferID* t);
    TransferID* get_transferid() const;
    bool has_transferid() const { return transferid != nullptr; }
};

// TID = I16 | I32 | ANY | explanation.
class TransferID {
public:
    Kodierung* kodierung = nullptr;   // back-pointer
    int32_t kind = 0;                 // 1 I16, 2 I32, 3 ANY, 4 explanation
    std::string erlaeuterung;         // the explanation when kind is 4

    TransferID() = default;
    ILI_NONCOPYABLE(TransferID);
    virtual ~TransferID();
};
