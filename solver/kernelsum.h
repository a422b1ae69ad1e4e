/* kernelsum.h: the field's sum over the elements, one point a lane.
 *
 * 2 pi U at a point is the sum over all elements of
 * q1 G1 + q2 G2 - u1 H1 - u2 H2, q and u the element's end values of dU/dN
 * and U and G, H its weights there (solver/terms.h); its gradient is the
 * same sum of the derivative weights.  The direct evaluation sums every
 * element so, the fast one the elements near each point; both add each
 * element's share here, so both give the same bits for the same elements
 * in the same order.
 */
#ifndef KAVOR_KERNELSUM_H
#define KAVOR_KERNELSUM_H

#include "solver/terms.h"

/* 2 pi, which the sums are divided by */
const double TwoPi = 6.283185307179586;

/* the three sums of the points of the lanes: 2 pi U, 2 pi dU/dx and
   2 pi dU/dy */
template <class V> struct FieldSums {
    V u, x, y;
};

/* adds to su the share of element e in 2 pi U alone, seen from the points
   as n1, n2 and w, with dU/dN qa, qb and U ua, ub at its first and second
   node; every lane performs the operations of the one-lane form */
template <class V>
static KAVOR_INLINE void FieldAddValue(const ElementConst *e, const NodeView<V> *n1, const NodeView<V> *n2,
                                       const ElementView<V> *w, double qa, double qb, double ua, double ub, V *su)
{
    V g1, g2, h1, h2;
    WeightsFrom(e, n1, n2, w, &g1, &g2, &h1, &h2);
    *su += g1 * qa + g2 * qb - h1 * ua - h2 * ub;
}

/* adds to S the share of element e, seen from the points as n1, n2 (views
   with 1/r2) and w, with dU/dN qa, qb and U ua, ub at its first and second
   node; every lane performs the operations of the one-lane form */
template <class V>
static KAVOR_INLINE void FieldAddElement(const ElementConst *e, const NodeView<V> *n1, const NodeView<V> *n2,
                                         const ElementView<V> *w, double qa, double qb, double ua, double ub,
                                         FieldSums<V> *S)
{
    Gradients<V> d;
    FieldAddValue(e, n1, n2, w, qa, qb, ua, ub, &S->u);
    GradientsFrom(e, n1, n2, w, &d);
    S->x += d.G1x * qa + d.G2x * qb - d.H1x * ua - d.H2x * ub;
    S->y += d.G1y * qa + d.G2y * qb - d.H1y * ua - d.H2y * ub;
}

#endif
