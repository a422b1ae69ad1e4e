/* elements.cpp: the run's table of element constants */
#include "solver/elements.h"

#include <cassert>

#include "base/diag.h"
#include "model/model.h"

enum { CodeElements = 828 }; /* the table's block */

const ElementConst *RunElements(Run *R)
{
    ElementTable *t = &R->Elements;
    if (!t->E) {
        t->E = (ElementConst *)AllocArray(R, CodeElements, (size_t)R->Nb, sizeof(ElementConst));
        for (int j = 0; j < R->Nb; j++) {
            int k = NextNode(R, j);
            ComputeElement(R->Xb[j], R->Yb[j], R->Xb[k], R->Yb[k], &t->E[j]);
        }
        t->size = R->Nb;
    }
    assert(t->size == R->Nb); /* the nodes it was made from */
    return t->E;
}
