/* elements.cpp: the table of element constants for the current boundaries */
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
