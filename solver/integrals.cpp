/* integrals.cpp: the single-layer weights of an element at its own end
 * node, where the kernel's singularity sits at the element's end.  The
 * weights at every other node come from the closed form of solver/terms.h,
 * in the loops of the assembly.
 */
#include "solver/integrals.h"

#include "base/diag.h"
#include "base/hypot.h"
#include "model/model.h"
#include "solver/mathfn.h"

/* Gnear = integral of -ln(s)(1 - s/L), Gfar = integral of -ln(s) s/L, s in
   [0, L]: the single-layer weights with the node at the element's end */
void SelfIntegrals(const Run *R, double x1, double y1, double x2, double y2, double *Gnear,
                   double *Gfar)
{
    /* no overflow or underflow of the squares on extreme lengths, correctly
       rounded */
    double L = Hypot(x2 - x1, y2 - y1);
    /* an absolute threshold, the double-precision machine epsilon */
    if (L < Eps)
        Fail(R, 285, "adjacent boundary encountered coincident points");
    double lnL = Log1(L);
    *Gnear = (1.5 - lnL) * L * 0.5;
    *Gfar = (0.5 - lnL) * L * 0.5;
}
