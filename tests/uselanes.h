/* uselanes.h: a lane width and a set of row kernels chosen by hand, for the
 * tests, the benchmark and the fuzzers' differential targets, which compare
 * them; the program itself always runs the widest its processor has.
 */
#ifndef KAVOR_USELANES_H
#define KAVOR_USELANES_H

#include "solver/elements.h"
#include "solver/rowkernels.h"

/* puts the width W in use for the assembly and the field; returns 0 and
   changes nothing when this processor does not run it */
inline int UseLaneWidth(int W)
{
    if (!HasLaneWidth(W))
        return 0;
    LaneWidthInUse = W;
    return 1;
}

/* puts the row kernels of isa in use for the solver; returns 0 and changes
   nothing when this processor does not run them */
inline int UseKernels(int isa)
{
    const RowKernels *k = KernelsFor(isa);
    if (!k)
        return 0;
    KernelsInUse = k;
    return 1;
}

#endif
