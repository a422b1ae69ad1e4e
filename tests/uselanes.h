/* uselanes.h: an instruction set chosen by hand, for the tests, the
 * benchmark and the fuzzers' differential targets, which compare the lane
 * widths of the assembly and the field and the row kernels of the solver;
 * the program itself always runs the widest set its processor has.
 */
#ifndef KAVOR_USELANES_H
#define KAVOR_USELANES_H

#include "solver/isa.h"
#include "solver/rowkernels.h"

/* puts the set isa in use for the assembly, the field and the solver;
   returns 0 and changes nothing when this processor does not run it */
inline int UseKernels(int isa)
{
    if (!KernelsFor(isa))
        return 0;
    IsaInUse = isa;
    return 1;
}

/* 1 when this processor and build run lanes of width W */
inline int HasLaneWidth(int W)
{
    return IsaOfWidth(W) >= 0 && HasIsa(IsaOfWidth(W));
}

/* puts the set of lanes of width W in use, as UseKernels */
inline int UseLaneWidth(int W)
{
    return IsaOfWidth(W) >= 0 && UseKernels(IsaOfWidth(W));
}

#endif
