/* geometry.cpp: exact orientation of three points, exact location of a point
 * or of the midpoint of two nodes against a boundary, and the checks that no
 * two nodes coincide, no two elements cross and no boundary lies inside a
 * hole or outside the exterior.
 *
 * An orientation is the sign of a 2x2 determinant.  Its rounded value is
 * trusted when it exceeds its error bound; otherwise the determinant is
 * summed without any rounding error, as an expansion of its exact products.
 * This is exact as long as no product overflows or underflows, which the
 * reader's window for numbers (zero, or a magnitude from 1E-100 to 1E+100)
 * guarantees.
 *
 * Touching is accepted: a node on an element of another boundary (or on a
 * non-adjacent element of its own), and two elements overlapping along a
 * common line.  Rejected: two nodes closer than the model's resolution (the
 * element integrals have no value at a node of an element), a proper
 * crossing of two elements (a single common point inside both), a node
 * strictly inside a hole it does not belong to, and a piece of an element
 * of a hole that lies strictly outside the exterior boundary or strictly
 * inside another hole.  The pieces are needed because a hole
 * whose nodes all lie on other boundaries passes the node checks: its
 * elements are cut at the nodes of the other boundary that lie on them,
 * and between two cuts an element meets that boundary nowhere (it would
 * cross it) or runs along one of its elements, so the midpoint of the piece
 * tells where the whole piece lies.
 */
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "base/diag.h"
#include "base/hypot.h"
#include "base/resolution.h"
#include "input/input.h"
#include "model/model.h"

/* the resolution of this model's extent: below it two nodes are one */
double NodeResolution(void)
{
    return NodeResolutionOf(std::max(Xmax - Xmin, Ymax - Ymin));
}

/* s + t = a + b exactly, s the rounded sum */
static void TwoSum(double a, double b, double *s, double *t)
{
    double x = a + b, bv = x - a, av = x - bv;
    *s = x;
    *t = (a - av) + (b - bv);
}

/* adds q to the nonoverlapping expansion e of n components, exactly */
static int Grow(double *e, int n, double q)
{
    for (int i = 0; i < n; i++)
        TwoSum(q, e[i], &q, &e[i]);
    e[n] = q;
    return n + 1;
}

/* sign of the sum of the n products f[i][0]*f[i][1], summed exactly */
static int SignOfProducts(const double (*f)[2], int n)
{
    double e[40];
    int m = 0;
    for (int i = 0; i < n; i++) {
        double x = f[i][0] * f[i][1];
        m = Grow(e, m, x);
        m = Grow(e, m, std::fma(f[i][0], f[i][1], -x)); /* the product's rounding error */
    }
    for (int i = m - 1; i >= 0; i--) /* the largest component gives the sign */
        if (e[i] != 0)
            return e[i] > 0 ? 1 : -1;
    return 0;
}

/* sign of bx*cy - bx*ay - ax*cy - by*cx + by*ax + ay*cx, summed exactly */
static int ExactOrient(double ax, double ay, double bx, double by, double cx, double cy)
{
    const double f[6][2] = {{bx, cy}, {-bx, ay}, {-ax, cy}, {-by, cx}, {by, ax}, {ay, cx}};
    return SignOfProducts(f, 6);
}

int Orient(double ax, double ay, double bx, double by, double cx, double cy)
{
    double l = (bx - ax) * (cy - ay), r = (by - ay) * (cx - ax), d = l - r;
    /* (3 + 16 eps) eps (|l| + |r|), eps = 2^-53, bounds the rounding error */
    double bound = 3.3306690738754716e-16 * (std::fabs(l) + std::fabs(r));
    if (d > bound)
        return 1;
    if (-d > bound)
        return -1;
    return ExactOrient(ax, ay, bx, by, cx, cy);
}

/* sign of S - 2v, where S = s + t exactly and s is S rounded: rounding is
   monotone and 2v a double, so s lies on the same side of 2v as S unless
   S rounds to 2v, and then t tells */
static int Side(double s, double t, double v)
{
    double w = 2 * v;
    if (s != w)
        return s > w ? 1 : -1;
    return (t > 0) - (t < 0);
}

/* sign of the turn p -> c -> m, m the midpoint (Sx, Sy) / 2 with Sx = sx +
   tx and Sy = sy + ty exactly: the sign of (xc - xp)(Sy - 2yp) - (yc -
   yp)(Sx - 2xp), expanded into exact products */
static int OrientMid(double xp, double yp, double xc, double yc, double sx, double tx, double sy, double ty)
{
    if (tx == 0 && ty == 0) /* the midpoint is a double itself */
        return Orient(xp, yp, xc, yc, sx * 0.5, sy * 0.5);
    const double f[10][2] = {{xc, sy}, {xc, ty}, {-xp, sy}, {-xp, ty}, {-yc, sx},
                             {-yc, tx}, {yp, sx}, {yp, tx}, {-2 * xc, yp}, {2 * yc, xp}};
    return SignOfProducts(f, 10);
}

int LocateMidpoint(int b, double ax, double ay, double bx, double by)
{
    double sx, tx, sy, ty; /* twice the midpoint, exactly */
    TwoSum(ax, bx, &sx, &tx);
    TwoSum(ay, by, &sy, &ty);
    int s = Ibnd[b], e = Ibnd[b + 1] - 1, in = 0;
    for (int i = s, j = e; i <= e; j = i++) {
        double xi = Xb[i], yi = Yb[i], xj = Xb[j], yj = Yb[j];
        int ci = Side(sx, tx, xi), cj = Side(sx, tx, xj);
        int di = Side(sy, ty, yi), dj = Side(sy, ty, yj);
        /* the edge j-i meets the ray towards +x when one end is above */
        bool straddle = (di < 0) != (dj < 0);
        if ((ci < 0 && cj < 0) || (ci > 0 && cj > 0) || (di < 0 && dj < 0) || (di > 0 && dj > 0)) {
            if (straddle && ci < 0 && cj < 0)
                in ^= 1;
            continue;
        }
        int o = OrientMid(xj, yj, xi, yi, sx, tx, sy, ty);
        if (o == 0)
            return 0; /* in the edge's box and on its line */
        if (straddle && (yi > yj) == (o > 0))
            in ^= 1;
    }
    return in ? 1 : -1;
}

int LocatePoint(int b, double x, double y)
{
    return LocateMidpoint(b, x, y, x, y);
}

/* 1-based place of node p within its boundary, in input order */
static long Place(int p)
{
    return std::abs(Pnt[p]) - Ibnd[Bou[p]];
}

/* the node of element p-NextNode(p) that comes first in input order */
static int First(int p)
{
    return Pnt[p] > 0 ? p : NextNode(p);
}

/* the faulty pair of positions first in input order so far: the pair whose
   later member comes first; its members p (earlier in the input) and q */
struct FirstPair {
    long hi = LONG_MAX, lo = 0;
    int p = -1, q = -1;
};

/* keeps the candidate pair p, q with input numbers a, c if it comes first */
static void Keep(FirstPair *f, int p, int q, long a, long c)
{
    long hi = std::max(a, c), lo = std::min(a, c);
    if (hi < f->hi || (hi == f->hi && lo < f->lo)) {
        f->hi = hi, f->lo = lo;
        f->p = a < c ? p : q;
        f->q = a < c ? q : p;
    }
}

/* two nodes closer than the resolution, unless they are the two ends of one
   element closer than 2^-52, which error 1248 reports */
static void CheckCoincident(int *ord)
{
    double tau = NodeResolution();
    for (int p = 0; p < Nb; p++)
        ord[p] = p;
    std::sort(ord, ord + Nb, [](int p, int q) { return Xb[p] < Xb[q] || (Xb[p] == Xb[q] && p < q); });
    FirstPair f;
    for (int i = 0; i < Nb; i++) {
        int p = ord[i];
        /* the window is wider than the test, so that no rounding hides a pair */
        for (int j = i + 1; j < Nb && Xb[ord[j]] - Xb[p] <= 2 * tau; j++) {
            int q = ord[j];
            double d = Hypot(Xb[p] - Xb[q], Yb[p] - Yb[q]);
            if (!(d < tau) || (d < Eps && Bou[p] == Bou[q] && (NextNode(p) == q || NextNode(q) == p)))
                continue;
            Keep(&f, p, q, std::abs(Pnt[p]), std::abs(Pnt[q]));
        }
    }
    if (f.p >= 0)
        ErrorExit(1232, "boundary %li point %li and boundary %li point %li are coincident", (long)(Bou[f.p] + 1),
                  Place(f.p), (long)(Bou[f.q] + 1), Place(f.q));
}

/* 1 when the elements p-NextNode(p) and q-NextNode(q) have a single common point
   that lies inside both */
static int ProperCross(int p, int q)
{
    int a = p, b = NextNode(p), c = q, d = NextNode(q);
    int o1 = Orient(Xb[a], Yb[a], Xb[b], Yb[b], Xb[c], Yb[c]);
    int o2 = Orient(Xb[a], Yb[a], Xb[b], Yb[b], Xb[d], Yb[d]);
    if (o1 == 0 || o2 == 0 || o1 == o2)
        return 0;
    int o3 = Orient(Xb[c], Yb[c], Xb[d], Yb[d], Xb[a], Yb[a]);
    int o4 = Orient(Xb[c], Yb[c], Xb[d], Yb[d], Xb[b], Yb[b]);
    return o3 != 0 && o4 != 0 && o3 != o4;
}

/* two elements that cross: a sweep over the elements sorted by their left
   end, each met only by those that begin before it ends */
static void CheckCrossings(int *ord)
{
    auto lo = [](int p) { return std::min(Xb[p], Xb[NextNode(p)]); };
    for (int p = 0; p < Nb; p++)
        ord[p] = p;
    std::sort(ord, ord + Nb, [&](int p, int q) { return lo(p) < lo(q) || (lo(p) == lo(q) && p < q); });
    FirstPair f;
    for (int i = 0; i < Nb; i++) {
        int p = ord[i], p2 = NextNode(p);
        double xhi = std::max(Xb[p], Xb[p2]);
        double ylo = std::min(Yb[p], Yb[p2]), yhi = std::max(Yb[p], Yb[p2]);
        for (int j = i + 1; j < Nb && lo(ord[j]) <= xhi; j++) {
            int q = ord[j], q2 = NextNode(q);
            if (std::max(Yb[q], Yb[q2]) < ylo || std::min(Yb[q], Yb[q2]) > yhi || !ProperCross(p, q))
                continue;
            Keep(&f, p, q, std::abs(Pnt[First(p)]), std::abs(Pnt[First(q)]));
        }
    }
    int bp = f.p, bq = f.q;
    if (bp >= 0)
        ErrorExit(1236, "boundary %li element %li-%li crosses boundary %li element %li-%li", (long)(Bou[bp] + 1),
                  Place(First(bp)), Place(First(bp) == bp ? NextNode(bp) : bp), (long)(Bou[bq] + 1), Place(First(bq)),
                  Place(First(bq) == bq ? NextNode(bq) : bq));
}

/* a node strictly inside a hole it does not belong to: a hole inside a
   hole, or boundaries that overlap without crossing at an element */
static void CheckNesting(void)
{
    for (int h = 1; h < Nbnd; h++) {
        int s = Ibnd[h], e = Ibnd[h + 1] - 1;
        double x0 = Xb[s], x1 = Xb[s], y0 = Yb[s], y1 = Yb[s];
        for (int p = s; p <= e; p++) {
            x0 = std::min(x0, Xb[p]), x1 = std::max(x1, Xb[p]);
            y0 = std::min(y0, Yb[p]), y1 = std::max(y1, Yb[p]);
        }
        for (int b = 0; b < Nbnd; b++) {
            if (b == h)
                continue;
            int bs = Ibnd[b], be = Ibnd[b + 1] - 1;
            for (int k = 0; k <= be - bs; k++) { /* in input order */
                int p = Pnt[bs] > 0 ? bs + k : be - k;
                double x = Xb[p], y = Yb[p];
                if (x < x0 || x > x1 || y < y0 || y > y1 || LocatePoint(h, x, y) != 1)
                    continue;
                ErrorExit(1238, "boundary %li point %li at X=%lG,Y=%lG\nis inside internal boundary %li",
                          (long)(b + 1), (long)(k + 1), x, y, (long)(h + 1));
            }
        }
    }
}

/* the node read as number k + 1 of boundary b, k counted cyclically */
static int InputNode(int b, int k)
{
    int s = Ibnd[b], e = Ibnd[b + 1] - 1;
    k %= e - s + 1;
    return Pnt[s] > 0 ? s + k : e - k;
}

/* Cuts the element from node a to node c at the nodes of boundary g that
   lie on it and locates the midpoint of each piece against g.  1, with the
   midpoint in (mx, my), when a piece lies where bad says (1 strictly inside
   g, -1 strictly outside); else 0. */
static int BadPiece(int a, int c, int g, int bad, double *mx, double *my)
{
    double ax = Xb[a], ay = Yb[a], cx = Xb[c], cy = Yb[c];
    /* along the element the coordinate that changes more is strictly
       monotone: a cut is ordered by it (t) and checked by the other (u) */
    bool byx = std::fabs(cx - ax) >= std::fabs(cy - ay);
    const double *T = byx ? Xb : Yb, *U = byx ? Yb : Xb;
    double t1 = byx ? cx : cy, ulo = std::min(U[a], U[c]), uhi = std::max(U[a], U[c]);
    double px = ax, py = ay; /* where the current piece begins */
    for (;;) {
        double t0 = byx ? px : py;
        int cut = -1; /* the first node of g beyond the piece's beginning */
        for (int v = Ibnd[g]; v < Ibnd[g + 1]; v++) {
            double t = T[v];
            bool ahead = t0 < t1 ? t > t0 && t < t1 : t < t0 && t > t1;
            if (!ahead || U[v] < ulo || U[v] > uhi || Orient(ax, ay, cx, cy, Xb[v], Yb[v]) != 0)
                continue;
            if (cut < 0 || (t0 < t1 ? t < T[cut] : t > T[cut]))
                cut = v;
        }
        double qx = cut < 0 ? cx : Xb[cut], qy = cut < 0 ? cy : Yb[cut];
        if (LocateMidpoint(g, px, py, qx, qy) == bad) {
            *mx = (px + qx) * 0.5;
            *my = (py + qy) * 0.5;
            return 1;
        }
        if (cut < 0)
            return 0;
        px = qx, py = qy;
    }
}

/* an element of a hole with a piece strictly outside the exterior boundary,
   or with a piece strictly inside another hole; elements in input order.
   (A piece of the exterior boundary inside a hole needs a hole that reaches
   outside the exterior, which the first test finds.) */
static void CheckPieces(void)
{
    double mx, my;
    for (int h = 1; h < Nbnd; h++) {
        long n = Ibnd[h + 1] - Ibnd[h];
        for (int k = 0; k < n; k++)
            if (BadPiece(InputNode(h, k), InputNode(h, k + 1), 0, -1, &mx, &my))
                ErrorExit(1240, "internal boundary %li element %li-%li at X=%lG,Y=%lG\nis not inside external boundary",
                          (long)(h + 1), (long)(k + 1), (k + 1) % n + 1, mx, my);
    }
    for (int g = 1; g < Nbnd; g++) {
        int s = Ibnd[g], e = Ibnd[g + 1] - 1;
        double x0 = Xb[s], x1 = Xb[s], y0 = Yb[s], y1 = Yb[s];
        for (int p = s; p <= e; p++) {
            x0 = std::min(x0, Xb[p]), x1 = std::max(x1, Xb[p]);
            y0 = std::min(y0, Yb[p]), y1 = std::max(y1, Yb[p]);
        }
        for (int b = 1; b < Nbnd; b++) {
            if (b == g)
                continue;
            long n = Ibnd[b + 1] - Ibnd[b];
            for (int k = 0; k < n; k++) {
                int a = InputNode(b, k), c = InputNode(b, k + 1);
                if (std::max(Xb[a], Xb[c]) < x0 || std::min(Xb[a], Xb[c]) > x1 || std::max(Yb[a], Yb[c]) < y0 ||
                    std::min(Yb[a], Yb[c]) > y1 || !BadPiece(a, c, g, 1, &mx, &my))
                    continue;
                ErrorExit(1242, "boundary %li element %li-%li at X=%lG,Y=%lG\nis inside internal boundary %li",
                          (long)(b + 1), (long)(k + 1), (k + 1) % n + 1, mx, my, (long)(g + 1));
            }
        }
    }
}

static int *Order; /* the sorting scratch; held here, so a fatal error leaves nothing unreachable */

void CheckGeometry(void)
{
    Order = (int *)AllocArray(1230, (size_t)Nb, sizeof(int));
    CheckCoincident(Order);
    CheckCrossings(Order);
    FreeScratch(Order, (size_t)Nb, sizeof(int));
    Order = NULL;
    CheckNesting();
    CheckPieces();
}
