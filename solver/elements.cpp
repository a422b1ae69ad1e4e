/* elements.cpp: the table of element constants for the current boundaries,
 * and the choice of the lane width
 */
#include "solver/elements.h"

#include "base/diag.h"
#include "model/model.h"

const ElementConst *PrepareElements(ElementTable *t, int code)
{
    if (Nb > t->size) {
        FreeArray(t->E);
        t->E = (ElementConst *)AllocArray(code, (size_t)Nb, sizeof(ElementConst));
        t->size = Nb;
    }
    for (int j = 0; j < Nb; j++) {
        int k = NextNode(j);
        ComputeElement(Xb[j], Yb[j], Xb[k], Yb[k], &t->E[j]);
    }
    return t->E;
}

int HasLaneWidth(int W)
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    switch (W) {
    case 1:
        return 1;
    case 2:
        return __builtin_cpu_supports("sse2");
    case 4:
        return __builtin_cpu_supports("avx2");
    case 8:
        return __builtin_cpu_supports("avx512f");
    }
    return 0;
#else
    return W == 1;
#endif
}

int LaneWidthInUse;

int LaneWidth(void)
{
    if (!LaneWidthInUse)
        for (int W = 8; W >= 1 && !LaneWidthInUse; W /= 2)
            if (HasLaneWidth(W))
                LaneWidthInUse = W;
    return LaneWidthInUse;
}
