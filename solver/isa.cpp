/* isa.cpp: the choice of the instruction set for the processor at hand */
#include "solver/isa.h"

#include <cassert>

int HasIsa(int isa)
{
#if defined(__x86_64__) || defined(__i386__)
    // GCC needs the processor's features read by __builtin_cpu_init before any
    // __builtin_cpu_supports query.
    __builtin_cpu_init();
    switch (isa) {
    case IsaPlain:
        return 1;
    case IsaSSE2:
        return __builtin_cpu_supports("sse2");
    case IsaAVX2:
        return __builtin_cpu_supports("avx2");
    case IsaAVX512:
        return __builtin_cpu_supports("avx512f");
    }
    return 0;
#else
    return isa == IsaPlain;
#endif
}

int IsaOfWidth(int W)
{
    // Set isa has lanes of 1 << isa, so W = 4 gives IsaAVX2 and W = 3 gives -1.
    for (int isa = 0; isa < IsaCount; isa++)
        if (1 << isa == W)
            return isa;
    return -1;
}

int IsaInUse = -1;

int Isa(void)
{
    // Tries the widest set first and stops at the first one found; IsaPlain always answers 1, so
    // the loop ends there. A set already in use skips the loop.
    for (int isa = IsaCount - 1; IsaInUse < 0; isa--)
        if (HasIsa(isa))
            IsaInUse = isa;
    assert(IsaInUse >= 0 && IsaInUse < IsaCount);
    return IsaInUse;
}

int LaneWidth(void)
{
    return 1 << Isa();
}
