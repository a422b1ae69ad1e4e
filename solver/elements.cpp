/* elements.cpp: the table of element constants for the current boundaries */
#include "solver/elements.h"

#include "base/diag.h"
#include "model/model.h"

const ElementConst *PrepareElements(Run *R, ElementTable *t, int code)
{
    if (R->Nb > t->size) {
        FreeArray(R, t->E);
        t->E = (ElementConst *)AllocArray(R, code, (size_t)R->Nb, sizeof(ElementConst));
        t->size = R->Nb;
    }
    for (int j = 0; j < R->Nb; j++) {
        int k = NextNode(R, j);
        ComputeElement(R->Xb[j], R->Yb[j], R->Xb[k], R->Yb[k], &t->E[j]);
    }
    return t->E;
}
