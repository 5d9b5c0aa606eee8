// The strict checks of a data definition that was read from a file: what an
// INTERLIS 1 compiler refuses but the reader accepts. Each finding names the
// line of the definition it concerns:
//   - the name after END is not the name of the table, topic, model or
//     DERIVATIVES section it closes (the line of the END);
//   - a table of a topic, an attribute of a table or of a LINEATTR list, or an
//     element on one level of an enumeration has the name of an earlier one
//     (the line of the later one);
//   - a range, DIM1, DIM2, COORD2, COORD3 or angle type has a minimum above
//     its maximum, per axis, and TEXT*0 (the line of the attribute or domain
//     whose type it is, written in place or as the VERTEX of a line or
//     surface).
// Messages are Windows-1252 texts in the reader's style; they are listed in
// the README. The checks only read the definition.
#pragma once

#include "interlis/interlis.h"

#include <cstdint>
#include <string>
#include <vector>

class TransferDef;
class DatenModell;

struct Finding {
    int32_t line = 0;
    std::string message;
};

// The findings of one read. While it lives it sees the DERIVATIVES section of
// the read (which the transfer does not hold); make one per read, before
// readili, and ask it after a read that succeeded. The plain one installs its
// sink as the process-wide one (interlis.h) while it lives; one made for a
// read with options of its own installs nothing and gives that read its
// sink instead, so that checks may run on several threads at once:
//     StrictCheck check(StrictCheck::ownRead);
//     options.derivatives = check.derivativesSink();
class StrictCheck {
public:
    struct OwnRead {};
    static constexpr OwnRead ownRead{};

    StrictCheck();
    explicit StrictCheck(OwnRead);
    ~StrictCheck();
    StrictCheck(const StrictCheck&) = delete;
    StrictCheck& operator=(const StrictCheck&) = delete;

    // The findings of the transfer and of the DERIVATIVES section read with
    // it, in line order (findings of one line in the order of the checks).
    std::vector<Finding> findings(const TransferDef& transfer) const;

    // The sink that sees the DERIVATIVES section for this check; it refers
    // to the check.
    DerivativesSink derivativesSink();

private:
    std::vector<Finding> derivatives;
    DerivativesSink previous;
    bool installed = false;
};
