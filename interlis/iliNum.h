// Numbers of an INTERLIS 1 definition, held as they were written.
//
// A bound such as 12.50 or 1.5S3 keeps its digits after the point and its
// power-of-ten scale, so that it can be shown again exactly as written.
#pragma once

#include <cstdint>

struct iliNum {
    double value = 0;       // the written number without its scale
    int32_t scale = 0;      // the integer after "S"; 0 when there is none
    int32_t decimals = 0;   // digits written after the point; 0 without point
};

// One dimension of a range: lower and upper bound.
struct iliDim {
    iliNum min, max;
};
