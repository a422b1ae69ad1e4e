/* terms.h: the weights of one straight element seen from W field points at
 * once, one point per lane of a vector of doubles (solver/mathfn.h), built
 * from three parts: what depends on the element alone (its vector and
 * length, shared by every lane), what depends on one node alone (its offset
 * from the point and the logarithm of its squared distance) and what depends
 * on both (the projections, the angle the element subtends and the
 * logarithm of the ratio of the two distances).
 *
 * Each lane performs the very operations of the one-lane form in the same
 * order, so every width gives the same bits, and the single-element form
 * (one lane on one element) gives the bits of the loops over all elements.
 *
 * The closed form is the integral of ln(1/r) and of its normal derivative
 * along the element times its two linear shape functions.  It is written
 * here without subtracting nearly equal numbers: the literal grouping
 * (I0 from a ln r1^2 + b ln r2^2, I1 from r2^2 ln r2^2 - r1^2 ln r1^2, the
 * angle as atan(a/c) + atan(b/c), c as the cross product of the two long
 * offsets) is the same mathematics, but seen from a node at distance R from
 * an element of length L each of those terms is O(1) or O(R) while the
 * result is O(L), and the weights lose a factor R/L of their digits.  Here
 * every quantity that is small for a short element is formed as a small
 * quantity: c from the nearer node, the angle as one angle, the difference
 * of the logarithms from the difference of the squared distances.  The
 * rounding is then at the level of the element's own size, whatever L/R.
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
    V a;     /* L times the distance from the first node, along the element, to
                the foot of the perpendicular from the point */
    V b;     /* the same measured back from the second node */
    V c;     /* L times the signed distance from the element's line, positive
                on its left */
    V Theta; /* angle subtended, positive on the left */
    V Delta; /* ln(r2^2/r1^2), twice the logarithm of the distances' ratio */
};

/* a, b, c, Theta and Delta of element e from its nodes' views n1 and n2.
 *
 *   With d1 = P - N1, d2 = P - N2 the offsets of the point from the nodes
 *   and e = N2 - N1 (so d1 - d2 = e):
 *
 *     a = e . d1,   b = -(e . d2)              (a + b = L^2)
 *     c = e x d1 = e x d2 = d1 x d2            from the nearer node's offset:
 *                                              e is short, so the product is
 *                                              no larger than L r_near
 *     Theta = angle from -d1 to -d2            = atan2(d1 x d2, d1 . d2), one
 *                                              angle, with c as the cross
 *                                              product
 *     b - a = r2^2 - r1^2                      small terms of size L R, not
 *                                              the difference of two R^2
 *     Delta = ln(r2^2 / r1^2)                  = 2 atanh((b - a)/(r1^2 + r2^2))
 *                                              while the ratio is within
 *                                              sqrt(2) of 1 (one division,
 *                                              no reduction), else
 *                                              log1p((b - a)/r1^2) from the
 *                                              nearer end (the far end's
 *                                              ratio is its negative)
 *
 *   Degenerate positions come out of IEEE arithmetic, as from the literal
 *   form: on the element's line c = 0 (made +0), and the angle of (0, d1.d2)
 *   is exactly 0 outside the element (d1.d2 > 0) and pi on it (d1.d2 < 0);
 *   at a node d1 or d2 is zero, the vector (0, 0) has no angle, Theta is NaN
 *   and so is every weight.
 */
template <class V>
static KAVOR_INLINE void ViewElement(const ElementConst *e, const NodeView<V> *n1, const NodeView<V> *n2,
                                     ElementView<V> *w)
{
    typedef typename IntOf<V>::I I;
    w->a = e->ex * n1->dx + e->ey * n1->dy;
    w->b = -(e->ex * n2->dx + e->ey * n2->dy);
    I near1 = n1->r2 <= n2->r2; /* the first node is the nearer */
    V c1 = e->ex * n1->dy - e->ey * n1->dx, c2 = e->ex * n2->dy - e->ey * n2->dx;
    w->c = (near1 ? c1 : c2) + 0.0;
    w->Theta = Atan2(w->c, n1->dx * n2->dx + n1->dy * n2->dy);
    V ba = w->b - w->a, s = ba / (n1->r2 + n2->r2);
    I within = (V)((I)s & ~(long long)0x8000000000000000ULL) <= Atanh2Max; /* not NaN */
    w->Delta = Atanh2(s);
    if (AnyLane(~within)) {
        V l = Log1p((near1 ? ba : -ba) / (near1 ? n1->r2 : n2->r2));
        w->Delta = within ? w->Delta : near1 ? l : -l;
    }
}

/* G1, G2, H1, H2 of element e whose nodes are seen as n1 and n2.
 *
 *   With lam_i = ln r_i^2 and lam_m = (lam1 + lam2)/2, so that
 *   a lam1 + b lam2 = L^2 lam_m + (b - a) Delta/2 and
 *   r2^2 lam2 - r1^2 lam1 = (b - a) lam_m + (r1^2 + r2^2) Delta/2:
 *
 *     I0 = int ln(1/r) ds                      = L - (L^2 lam_m + (b - a) Delta/2)/(2L)
 *                                                  - (c/L) Theta
 *     I1 = int ln(1/r) (s - a/L) ds            = -((b - a)(lam_m - 1)
 *                                                  + (r1^2 + r2^2) Delta/2)/4
 *     G1 = int ln(1/r) (1 - s/L) ds            = (b I0 - L I1)/L^2
 *     G2 = int ln(1/r) s/L ds                  = (a I0 + L I1)/L^2
 *     H1 = int d/dn ln(1/r) (1 - s/L) ds       = -(b/L^2) Theta + (c/(2L^2)) Delta
 *     H2 = int d/dn ln(1/r) s/L ds             = -(a/L^2) Theta - (c/(2L^2)) Delta
 *
 *   so that G1 + G2 = I0 and H1 + H2 = -Theta.  Every term is small with
 *   the element: Delta ~ L/R, Theta ~ L h/R^2, b - a ~ L R.
 */
template <class V>
static KAVOR_INLINE void WeightsFrom(const ElementConst *e, const NodeView<V> *n1, const NodeView<V> *n2,
                                     const ElementView<V> *w, V *G1, V *G2, V *H1, V *H2)
{
    V a = w->a, b = w->b, c = w->c, Th = w->Theta, D = w->Delta;
    V ba = b - a, lm = (n1->lam + n2->lam) * 0.5;
    /* integral of ln(1/r) over the element */
    V I0 = e->L - ((e->L2 * lm + ba * D * 0.5) * 0.5 + c * Th) * e->iL;
    /* first moment of ln(1/r) about the foot of the perpendicular */
    V I1 = -(ba * (lm - 1.0) + (n1->r2 + n2->r2) * D * 0.5) * 0.25;
    /* c times the log ratio vanishes with c, whatever the distance */
    V q = (c * 0.5 * e->iL2) * D;
    *G1 = (b * I0 - e->L * I1) * e->iL2;
    *G2 = (a * I0 + e->L * I1) * e->iL2;
    *H1 = -(b * e->iL2) * Th + q;
    *H2 = -(a * e->iL2) * Th - q;
}

/* The x- and y-derivatives of G1, G2, H1, H2. */
template <class V> struct Gradients {
    V G1x, G1y, G2x, G2y, H1x, H1y, H2x, H2y;
};

/* the derivatives of the weights of element e with respect to the point;
 * n1 and n2 from ViewNodeGrad.
 *
 *   With p_i = d_i/r_i^2, the gradient of ln r_i, and Delta/2 = ln(r2/r1):
 *
 *     grad Theta = (p1 - p2) turned a quarter turn   (Thx, Thy)
 *     dG1/dx     = (k1 Delta/2 + m1 Theta - ex L^2)/L^3,   k1 = b ex - c ey
 *     dG1/dy     = (m1 Delta/2 - k1 Theta - ey L^2)/L^3,   m1 = b ey + c ex
 *     dG2/dx     = (k2 Delta/2 + m2 Theta + ex L^2)/L^3,   k2 = a ex + c ey
 *     dG2/dy     = (m2 Delta/2 - k2 Theta + ey L^2)/L^3,   m2 = a ey - c ex
 *     dH1/dx     = (ex Theta - b Thx - ey Delta/2)/L^2 + Kx,   K = (c/L^2)(p2 - p1)
 *     dH1/dy     = (ey Theta - b Thy + ex Delta/2)/L^2 + Ky
 *     dH2/dx     = (-ex Theta - a Thx + ey Delta/2)/L^2 - Kx
 *     dH2/dy     = (-ey Theta - a Thy - ex Delta/2)/L^2 - Ky
 */
template <class V>
static KAVOR_INLINE void GradientsFrom(const ElementConst *e, const NodeView<V> *n1, const NodeView<V> *n2,
                                       const ElementView<V> *w, Gradients<V> *d)
{
    double ex = e->ex, ey = e->ey, L2 = e->L2;
    V a = w->a, b = w->b, c = w->c, Th = w->Theta;
    V hDl = w->Delta * 0.5; /* ln(r2/r1) */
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
    /* the logarithms' share in the gradient of c Delta/(2 L2); it vanishes
       with c on the element's line */
    V cL = c * e->iL2;
    V Kx = cL * (px2 - px1), Ky = cL * (py2 - py1);
    d->H1x = (ex * Th - b * Thx - ey * hDl) * e->iL2 + Kx;
    d->H1y = (ey * Th - b * Thy + ex * hDl) * e->iL2 + Ky;
    d->H2x = (-ex * Th - a * Thx + ey * hDl) * e->iL2 - Kx;
    d->H2y = (-ey * Th - a * Thy - ex * hDl) * e->iL2 - Ky;
}

#endif
