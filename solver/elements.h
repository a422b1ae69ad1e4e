/* elements.h: the constants of every boundary element, the loop over the
 * elements of a boundary, and the width of the vector lanes in which such
 * loops (the assembly rows and the interior field) take several points at
 * once.
 *
 * The loop views each node once from all the points of its lanes (one
 * logarithm per lane), carries that view over to the next element, whose
 * first node it is, and takes each element's constants from the run's
 * table, which is made once.  The width is that of the instruction set in
 * use (solver/isa.h): 8 with AVX-512, 4 with AVX2, 2 with SSE2, else 1.
 * Every width gives the same bits.
 */
#ifndef KAVOR_ELEMENTS_H
#define KAVOR_ELEMENTS_H

#include "solver/isa.h"
#include "solver/terms.h"

struct Run;

/* the run's table of element constants, E[j] the element from node j to
   NextNode(j): made at the first call (its block under code 828, Fail when
   it cannot be had), once the nodes are final, and the same table after */
const ElementConst *RunElements(Run *R);

/* The elements of the boundary of nodes s .. e (in stored order, e's
   successor being s) seen from the points (x, y), one a lane, going round
   from the element that starts at node j0: fn(j, k, n1, n2, w) for the
   element from node j to node k, n1 and n2 the views of its nodes and w
   its view.  Each node is viewed once (with 1/r2 when Grad) and serves the
   element that ends there and the one that starts there; every lane
   performs the operations of the one-lane form in the same order. */
template <bool Grad, class V, class Fn>
static KAVOR_INLINE void ForEachElement(const ElementConst *E, const double *xb, const double *yb, int s, int e,
                                        int j0, const V &x, const V &y, Fn &&fn)
{
    NodeView<V> v0, n1, n2;
    if constexpr (Grad)
        ViewNodeGrad(x, y, xb[j0], yb[j0], &v0);
    else
        ViewNode(x, y, xb[j0], yb[j0], &v0);
    n1 = v0;
    for (int j = j0, c = s; c <= e; c++) {
        int k = j < e ? j + 1 : s;
        if (k == j0) /* round again to the first node */
            n2 = v0;
        else if constexpr (Grad)
            ViewNodeGrad(x, y, xb[k], yb[k], &n2);
        else
            ViewNode(x, y, xb[k], yb[k], &n2);
        ElementView<V> w;
        ViewElement(&E[j], &n1, &n2, &w);
        fn(j, k, n1, n2, w);
        n1 = n2;
        j = k;
    }
}

/* The weights of one element at the points (x, y), one a lane: e the
   element from (x1, y1) to (x2, y2), g1, h1 of its first node and g2, h2
   of its second; the operations ForEachElement and WeightsFrom perform for
   that element, so the same bits.  Its nodes are viewed for it alone: the
   form for single entries and for one element at many points, where no
   view is carried over to a next element. */
template <class V>
static KAVOR_INLINE void ElementWeights(const ElementConst *e, double x1, double y1, double x2, double y2,
                                        const V &x, const V &y, V *g1, V *g2, V *h1, V *h2)
{
    NodeView<V> n1, n2;
    ViewNode(x, y, x1, y1, &n1);
    ViewNode(x, y, x2, y2, &n2);
    ElementView<V> w;
    ViewElement(e, &n1, &n2, &w);
    WeightsFrom(e, &n1, &n2, &w, g1, g2, h1, h2);
}

#endif
