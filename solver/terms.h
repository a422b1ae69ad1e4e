/* terms.h: the weights of one straight element seen from W field points at
 * once, one point per lane of a vector of doubles (solver/mathfn.h), built
 * from three parts: what depends on the element alone (its vector and
 * length, shared by every lane), what depends on one node alone (its offset
 * from the point and the logarithm of its squared distance) and what depends
 * on both (the projections and the angle the element subtends).
 *
 * Each lane performs the very operations of the one-lane form in the same
 * order, so every width gives the same bits, and the single-element
 * routines (ElementIntegrals, FieldIntegrals), which are the one-lane form
 * on one element, give the bits of the loops over all elements.
 *
 * The projections are taken from the nearer offsets: a from the first
 * node's offset d1, b from the second's d2, and c = d1 x d2, equal to
 * e x d1 in exact arithmetic.  Close to a node, b = L^2 - a and e x d1 would
 * be small differences of large terms; from the node's own offsets they
 * keep their digits.  The + 0.0 turns a zero of negative sign into +0, so
 * that a point exactly on the element sees the angle pi, not -pi.
 *
 * The angle is formed from two one-argument arctangents of a/c and b/c: on
 * the element's line c is zero, the quotients are signed infinities and the
 * angle is exactly 0 outside the element and pi on it.
 */
#ifndef KAVOR_TERMS_H
#define KAVOR_TERMS_H

#include <cmath>

#include "solver/mathfn.h"

/* What an element is apart from the field point. */
struct ElementConst {
    double ex, ey;     /* element vector, second node minus first */
    double L2, L;      /* squared length and length */
    double iL, iL2;    /* 1/L and 1/L2 */
    double iL3;        /* 1/L^3 */
};

/* the constants of the element (x1,y1)-(x2,y2) */
static inline void ComputeElement(double x1, double y1, double x2, double y2, ElementConst *e)
{
    e->ex = x2 - x1;
    e->ey = y2 - y1;
    e->L2 = e->ex * e->ex + e->ey * e->ey;
    e->L = std::sqrt(e->L2);
    e->iL = 1.0 / e->L;
    e->iL2 = 1.0 / e->L2;
    e->iL3 = e->iL2 * e->iL;
}

/* What the field points see of one node, one point per lane. */
template <class V> struct NodeView {
    V dx, dy; /* field point minus node */
    V r2;     /* squared distance */
    V lam;    /* ln(r2) */
    V ir2;    /* 1/r2, set only by ViewNodeGrad */
};

/* the node (xn,yn) seen from the points (x,y) */
template <class V> static KAVOR_INLINE void ViewNode(V x, V y, double xn, double yn, NodeView<V> *v)
{
    v->dx = x - xn;
    v->dy = y - yn;
    v->r2 = v->dx * v->dx + v->dy * v->dy;
    v->lam = Log(v->r2);
}

/* the same with 1/r2, which the gradients need */
template <class V> static KAVOR_INLINE void ViewNodeGrad(V x, V y, double xn, double yn, NodeView<V> *v)
{
    ViewNode(x, y, xn, yn, v);
    v->ir2 = 1.0 / v->r2;
}

/* The products that the weights of an element at the points share. */
template <class V> struct ElementView {
    V a; /* L times the distance from the first node, along the element, to
            the foot of the perpendicular from the point */
    V b; /* the same measured back from the second node */
    V c; /* L times the signed distance from the element's line, positive
            on its left */
    V Theta; /* angle subtended, positive on the left */
};

/* a, b, c and Theta of element e from its nodes' views n1 and n2 */
template <class V>
static KAVOR_INLINE void ViewElement(const ElementConst *e, const NodeView<V> *n1, const NodeView<V> *n2,
                                     ElementView<V> *w)
{
    w->a = e->ex * n1->dx + e->ey * n1->dy;
    w->b = -(e->ex * n2->dx + e->ey * n2->dy);
    w->c = (n1->dx * n2->dy - n1->dy * n2->dx) + 0.0;
    w->Theta = Atan(w->a / w->c) + Atan(w->b / w->c);
}

/* G1, G2, H1, H2 of element e whose nodes are seen as n1 and n2 */
template <class V>
static KAVOR_INLINE void WeightsFrom(const ElementConst *e, const NodeView<V> *n1, const NodeView<V> *n2,
                                     const ElementView<V> *w, V *G1, V *G2, V *H1, V *H2)
{
    V a = w->a, b = w->b, c = w->c, Th = w->Theta;
    /* integral of ln(1/r) over the element */
    V I0 = e->L - ((a * n1->lam + b * n2->lam) * 0.5 + c * Th) * e->iL;
    /* first moment of ln(1/r) about the foot of the perpendicular */
    V I1 = -(n2->r2 * n2->lam - n1->r2 * n1->lam - (b - a)) * 0.25;
    /* c times the log difference vanishes with c, whatever the distance */
    V q = (c * 0.5 * e->iL2) * (n2->lam - n1->lam);
    *G1 = (b * I0 - e->L * I1) * e->iL2;
    *G2 = (a * I0 + e->L * I1) * e->iL2;
    *H1 = -(b * e->iL2) * Th + q;
    *H2 = -(a * e->iL2) * Th - q;
}

/* The x- and y-derivatives of G1, G2, H1, H2, in the order of FieldIntegrals. */
template <class V> struct Gradients {
    V G1x, G1y, G2x, G2y, H1x, H1y, H2x, H2y;
};

/* the derivatives of the weights of element e with respect to the point;
   n1 and n2 from ViewNodeGrad */
template <class V>
static KAVOR_INLINE void GradientsFrom(const ElementConst *e, const NodeView<V> *n1, const NodeView<V> *n2,
                                       const ElementView<V> *w, Gradients<V> *d)
{
    double ex = e->ex, ey = e->ey, L2 = e->L2;
    V a = w->a, b = w->b, c = w->c, Th = w->Theta;
    V hDl = (n2->lam - n1->lam) * 0.5; /* ln(r2/r1) */
    /* (P - node)/r^2 for both nodes, the gradients of ln r1 and ln r2;
       their difference turned a quarter turn is the gradient of Theta */
    V px1 = n1->dx * n1->ir2, py1 = n1->dy * n1->ir2;
    V px2 = n2->dx * n2->ir2, py2 = n2->dy * n2->ir2;
    V Thx = py1 - py2, Thy = px2 - px1;
    /* products shared by the derivatives of b*I0, a*I0 and L*I1 */
    V k1 = b * ex - c * ey, m1 = b * ey + c * ex;
    V k2 = a * ex + c * ey, m2 = a * ey - c * ex;
    d->G1x = (k1 * hDl + m1 * Th - ex * L2) * e->iL3;
    d->G1y = (m1 * hDl - k1 * Th - ey * L2) * e->iL3;
    d->G2x = (k2 * hDl + m2 * Th + ex * L2) * e->iL3;
    d->G2y = (m2 * hDl - k2 * Th + ey * L2) * e->iL3;
    /* the logarithms' share in the gradient of c*(lam2 - lam1)/(2 L2); it
       vanishes with c on the element's line */
    V cL = c * e->iL2;
    V Kx = cL * (px2 - px1), Ky = cL * (py2 - py1);
    d->H1x = (ex * Th - b * Thx - ey * hDl) * e->iL2 + Kx;
    d->H1y = (ey * Th - b * Thy + ex * hDl) * e->iL2 + Ky;
    d->H2x = (-ex * Th - a * Thx + ey * hDl) * e->iL2 - Kx;
    d->H2y = (-ey * Th - a * Thy - ex * hDl) * e->iL2 - Ky;
}

#endif
