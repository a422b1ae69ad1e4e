/* uselanes.h: a lane width chosen by hand, for the tests, the benchmark and
 * the fuzzer's differential target, which compare the widths; the program
 * itself always runs the widest its processor has.
 */
#ifndef KAVOR_USELANES_H
#define KAVOR_USELANES_H

#include "solver/elements.h"

/* puts the width W in use for the assembly and the field; returns 0 and
   changes nothing when this processor does not run it */
inline int UseLaneWidth(int W)
{
    if (!HasLaneWidth(W))
        return 0;
    LaneWidthInUse = W;
    return 1;
}

#endif
