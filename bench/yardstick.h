/* yardstick.h: the plain routines the fast ones are measured and checked
 * against: the full-pivoting solver that searches and then updates the
 * remaining submatrix at every step, the element integrals written out
 * literally as one closed form per (node, element) pair, the program's own
 * form on one pair, the assembly that calls either for every pair, the
 * field sum that does the same at a point, and the geometry checks over
 * every pair.  Header only, so that the tests can use them as they are.
 */
#ifndef KAVOR_BENCH_YARDSTICK_H
#define KAVOR_BENCH_YARDSTICK_H

#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <string>

#include "base/diag.h"
#include "base/hypot.h"
#include "input/input.h"
#include "model/model.h"
#include "solver/integrals.h"
#include "solver/terms.h"

/* the entry of largest magnitude in the submatrix k..n-1 x k..n-1; row-major
   scan, strictly greater wins, so A[k][k] wins every tie and a NaN never
   wins; the pivot's row and column go to *p and *q */
static inline double PlainPivot(double **A, int n, int k, int *p, int *q)
{
    double best = std::fabs(A[k][k]);
    *p = k;
    *q = k;
    for (int r = k; r < n; r++) {
        const double *a = A[r];
        for (int c = k; c < n; c++) {
            double v = std::fabs(a[c]);
            if (v > best) {
                best = v;
                *p = r;
                *q = c;
            }
        }
    }
    return best;
}

/* solves A x = b as SolveLinear does, step by step as written; when piv is
   not NULL it receives the pivot row and column of every step, 2(n-1) ints */
static inline void SolveLinearPlain(Run *R, double **A, double *b, double *x, int n, int *piv = 0)
{
    static const char *const Singular = "simultaneous equations are singular (no solution)";
    if (n < 1)
        Fail(R, 137, "no simultaneous equations");
    if (n == 1) {
        if (std::fabs(A[0][0]) < DBL_MIN)
            Fail(R, 143, "%s", Singular);
        x[0] = b[0] / A[0][0];
        return;
    }
    int *Pc = (int *)AllocArray(R, 148, (size_t)n, sizeof(int));
    for (int c = 0; c < n; c++)
        Pc[c] = c;
    for (int k = 0; k < n - 1; k++) {
        Fprint(R->Err, "\rsolving simultaneous equation %li", (long)(k + 1));
        int p, q;
        double best = PlainPivot(A, n, k, &p, &q);
        if (piv) {
            piv[2 * k] = p;
            piv[2 * k + 1] = q;
        }
        if (best < DBL_MIN)
            Fail(R, 175, "%s", Singular);
        if (p != k) {
            double t = b[k];
            b[k] = b[p];
            b[p] = t;
            double *a = A[k];
            A[k] = A[p];
            A[p] = a;
        }
        if (q != k) {
            int t = Pc[k];
            Pc[k] = Pc[q];
            Pc[q] = t;
            for (int r = 0; r < n; r++) {
                double v = A[r][k];
                A[r][k] = A[r][q];
                A[r][q] = v;
            }
        }
        const double *ak = A[k];
        for (int r = k + 1; r < n; r++) {
            double *ar = A[r];
            double f = ar[k] / ak[k];
            if (std::fabs(f) < DBL_MIN)
                continue;
            b[r] -= f * b[k];
            for (int c = k + 1; c < n; c++)
                ar[c] -= f * ak[c];
        }
    }
    if (std::fabs(A[n - 1][n - 1]) < DBL_MIN)
        Fail(R, 218, "%s", Singular);
    x[n - 1] = b[n - 1] / A[n - 1][n - 1];
    for (int r = n - 2; r >= 0; r--) {
        const double *a = A[r];
        double s = 0.0;
        for (int c = r + 1; c < n; c++)
            s += a[c] * x[c];
        x[r] = (b[r] - s) / a[r];
    }
    for (int c = 0; c < n; c++)
        b[c] = x[c];
    for (int c = 0; c < n; c++)
        x[Pc[c]] = b[c];
    FreeArray(R, Pc);
    Fprint(R->Err, "\r");
    PrintLabel(R->Out, "simultaneous equations");
    Fprint(R->Out, "%li\n", (long)n);
}

/* the element integrals as one literal closed form, every quantity of the
   element and of both its nodes computed afresh: G1, G2, H1, H2 of the
   element (x1,y1)-(x2,y2) at (x,y) in W and, when D is not NULL, their x- and
   y-derivatives in the same order.  a is taken from the offset d1 of the
   point from the first node, b from its offset d2 from the second and c as
   d1 x d2 (+0 for -0), as the program does: close to a node b = L^2 - a and
   e x d1 would lose the digits that matter there.  In double for the
   benchmark and the loops it checks, in long double for the tests that
   measure rounding. */
template <class T>
static inline void LiteralIntegrals(T x, T y, T x1, T y1, T x2, T y2, T W[4], T *D = 0)
{
    T ex = x2 - x1, ey = y2 - y1, dx = x - x1, dy = y - y1, fx = x - x2, fy = y - y2;
    T L2 = ex * ex + ey * ey, L = std::sqrt(L2);
    T a = ex * dx + ey * dy, b = -(ex * fx + ey * fy), c = (dx * fy - dy * fx) + T(0);
    T r1s = dx * dx + dy * dy, r2s = fx * fx + fy * fy;
    T lam1 = std::log(r1s), lam2 = std::log(r2s);
    T Th = std::atan(a / c) + std::atan(b / c);
    T I0 = L - (a * lam1 + b * lam2) / (T(2) * L) - (c / L) * Th;
    T I1 = -(r2s * lam2 - r1s * lam1 - (b - a)) / T(4);
    T q = (c / (T(2) * L2)) * (lam2 - lam1);
    W[0] = (b * I0 - L * I1) / L2;
    W[1] = (a * I0 + L * I1) / L2;
    W[2] = -(b / L2) * Th + q;
    W[3] = -(a / L2) * Th - q;
    if (!D)
        return;
    T L3 = L2 * L, hDl = (lam2 - lam1) / T(2);
    T px1 = dx / r1s, py1 = dy / r1s, px2 = fx / r2s, py2 = fy / r2s;
    T Thx = py1 - py2, Thy = px2 - px1;
    T k1 = b * ex - c * ey, m1 = b * ey + c * ex, k2 = a * ex + c * ey, m2 = a * ey - c * ex;
    D[0] = (k1 * hDl + m1 * Th - ex * L2) / L3;
    D[1] = (m1 * hDl - k1 * Th - ey * L2) / L3;
    D[2] = (k2 * hDl + m2 * Th + ex * L2) / L3;
    D[3] = (m2 * hDl - k2 * Th + ey * L2) / L3;
    T Kx = (c / L2) * (px2 - px1), Ky = (c / L2) * (py2 - py1);
    D[4] = (ex * Th - b * Thx - ey * hDl) / L2 + Kx;
    D[5] = (ey * Th - b * Thy + ex * hDl) / L2 + Ky;
    D[6] = (-ex * Th - a * Thx + ey * hDl) / L2 - Kx;
    D[7] = (-ey * Th - a * Thy - ex * hDl) / L2 - Ky;
}

/* LiteralIntegrals with the arguments of ElementIntegrals */
static inline void LiteralElementIntegrals(double x, double y, double x1, double y1, double x2, double y2,
                                           double *G1, double *G2, double *H1, double *H2)
{
    double w[4];
    LiteralIntegrals(x, y, x1, y1, x2, y2, w);
    *G1 = w[0], *G2 = w[1], *H1 = w[2], *H2 = w[3];
}

/* LiteralIntegrals with the arguments of FieldIntegrals */
static inline void LiteralFieldIntegrals(double x, double y, double x1, double y1, double x2, double y2,
                                         double *G1, double *G1x, double *G1y, double *G2, double *G2x,
                                         double *G2y, double *H1, double *H1x, double *H1y, double *H2,
                                         double *H2x, double *H2y)
{
    double w[4], d[8];
    LiteralIntegrals(x, y, x1, y1, x2, y2, w, d);
    *G1 = w[0], *G2 = w[1], *H1 = w[2], *H2 = w[3];
    *G1x = d[0], *G1y = d[1], *G2x = d[2], *G2y = d[3];
    *H1x = d[4], *H1y = d[5], *H2x = d[6], *H2y = d[7];
}

/* The program's own closed form (solver/terms.h) on one pair, the one-lane
   form of its loops, which gives their bits: G1, G2, H1, H2 of the element
   (x1,y1)-(x2,y2) at (x,y), each followed by its x- and y-derivative; NaN
   at an end node of the element. */
static inline void FieldIntegrals(double x, double y, double x1, double y1, double x2, double y2, double *G1,
                                  double *G1x, double *G1y, double *G2, double *G2x, double *G2y, double *H1,
                                  double *H1x, double *H1y, double *H2, double *H2x, double *H2y)
{
    typedef Lanes<1>::D V;
    ElementConst e;
    NodeView<V> n1, n2;
    ElementView<V> w;
    Gradients<V> d;
    V px = {x}, py = {y}, g1, g2, h1, h2;
    ComputeElement(x1, y1, x2, y2, &e);
    ViewNodeGrad(px, py, x1, y1, &n1);
    ViewNodeGrad(px, py, x2, y2, &n2);
    ViewElement(&e, &n1, &n2, &w);
    WeightsFrom(&e, &n1, &n2, &w, &g1, &g2, &h1, &h2);
    GradientsFrom(&e, &n1, &n2, &w, &d);
    *G1 = g1[0], *G2 = g2[0], *H1 = h1[0], *H2 = h2[0];
    *G1x = d.G1x[0], *G1y = d.G1y[0], *G2x = d.G2x[0], *G2y = d.G2y[0];
    *H1x = d.H1x[0], *H1y = d.H1y[0], *H2x = d.H2x[0], *H2y = d.H2y[0];
}

/* the weights alone (the derivatives do not touch them) */
static inline void ElementIntegrals(double x, double y, double x1, double y1, double x2, double y2, double *G1,
                                    double *G2, double *H1, double *H2)
{
    double d[8];
    FieldIntegrals(x, y, x1, y1, x2, y2, G1, &d[0], &d[1], G2, &d[2], &d[3], H1, &d[4], &d[5], H2, &d[6], &d[7]);
}

typedef void ElementFn(double, double, double, double, double, double, double *, double *, double *, double *);
typedef void FieldFn(double, double, double, double, double, double, double *, double *, double *, double *,
                     double *, double *, double *, double *, double *, double *, double *, double *);

/* G and H from f (the literal closed form unless told otherwise) and
   SelfIntegrals, one call per pair */
static inline void AssembleInfluencePlain(Run *R, ElementFn *f = LiteralElementIntegrals)
{
    for (int i = 0; i < R->Nb; i++) {
        Fprint(R->Err, "\rdetermining equation for node %li", (long)(i + 1));
        double x = R->Xb[i], y = R->Yb[i], *Gi = R->G[i], *Hi = R->H[i];
        for (int j = 0; j < R->Nb; j++) {
            int k = j + 1 < R->Ibnd[R->Bou[j] + 1] ? j + 1 : R->Ibnd[R->Bou[j]];
            if (j == i || k == i) {
                double gn, gf;
                SelfIntegrals(R, R->Xb[j], R->Yb[j], R->Xb[k], R->Yb[k], &gn, &gf);
                Gi[j] += j == i ? gn : gf;
                Gi[k] += j == i ? gf : gn;
                continue;
            }
            double g1, g2, h1, h2;
            f(x, y, R->Xb[j], R->Yb[j], R->Xb[k], R->Yb[k], &g1, &g2, &h1, &h2);
            Hi[i] -= h1 + h2;
            Hi[j] += h1;
            Gi[j] += g1;
            Hi[k] += h2;
            Gi[k] += g2;
        }
    }
    Fprint(R->Err, "\r");
    PrintLabel(R->Out, "nodal point equations");
    Fprint(R->Out, "%li\n", (long)R->Nb);
}

/* U and its gradient at (x, y), one call of f per element */
static inline void FieldAtPlain(Run *R, double x, double y, double *U, double *Ux, double *Uy,
                                FieldFn *f = LiteralFieldIntegrals)
{
    double su = 0, sx = 0, sy = 0;
    for (int b = 0; b < R->Nbnd; b++) {
        int s = R->Ibnd[b], e = R->Ibnd[b + 1] - 1;
        for (int m = s, p = e; m <= e; p = m++) {
            double g1, g1x, g1y, g2, g2x, g2y, h1, h1x, h1y, h2, h2x, h2y;
            f(x, y, R->Xb[p], R->Yb[p], R->Xb[m], R->Yb[m], &g1, &g1x, &g1y, &g2, &g2x, &g2y, &h1, &h1x, &h1y, &h2,
              &h2x, &h2y);
            double qp = R->dUdN[p], qm = R->dUdN[m], up = R->Ub[p], um = R->Ub[m];
            su += g1 * qp + g2 * qm - h1 * up - h2 * um;
            sx += g1x * qp + g2x * qm - h1x * up - h2x * um;
            sy += g1y * qp + g2y * qm - h1y * up - h2y * um;
        }
    }
    *U = su / 6.283185307179586;
    *Ux = sx / 6.283185307179586;
    *Uy = sy / 6.283185307179586;
}

/* U, dU/dx and dU/dy at (x, y) in f from the boundary values u and q of
   every node, by the literal closed form evaluated in T */
template <class T>
static inline void LiteralFieldAt(Run *R, double x, double y, const T *u, const T *q, T f[3])
{
    T su = 0, sx = 0, sy = 0;
    for (int b = 0; b < R->Nbnd; b++) {
        int s = R->Ibnd[b], e = R->Ibnd[b + 1] - 1;
        for (int m = s, p = e; m <= e; p = m++) {
            T W[4], D[8];
            LiteralIntegrals<T>(x, y, R->Xb[p], R->Yb[p], R->Xb[m], R->Yb[m], W, D);
            su += W[0] * q[p] + W[1] * q[m] - W[2] * u[p] - W[3] * u[m];
            sx += D[0] * q[p] + D[2] * q[m] - D[4] * u[p] - D[6] * u[m];
            sy += D[1] * q[p] + D[3] * q[m] - D[5] * u[p] - D[7] * u[m];
        }
    }
    const T TwoPi = (T)6.283185307179586476925286766559L;
    f[0] = su / TwoPi, f[1] = sx / TwoPi, f[2] = sy / TwoPi;
}

/* the message of a geometry fault: code and text as ErrorExit prints them */
struct PlainFault {
    int code = 0;
    std::string msg;
};

/* appends formatted text to a string */
static inline void PlainPut(void *ctx, const char *s, size_t n)
{
    ((std::string *)ctx)->append(s, n);
}

/* records the fault with its message, formatted as the program formats it */
static inline int PlainReport(PlainFault *f, int code, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    f->code = code;
    Vformat(PlainPut, &f->msg, fmt, ap);
    va_end(ap);
    return code;
}

/* the node read as number k + 1 of boundary b, k counted cyclically */
static inline int PlainInputNode(Run *R, int b, int k)
{
    int s = R->Ibnd[b], e = R->Ibnd[b + 1] - 1;
    k %= e - s + 1;
    return R->Pnt[s] > 0 ? s + k : e - k;
}

/* the node at input number n (1-based, over the whole input) */
static inline int PlainNodeOfNumber(Run *R, int n)
{
    int b = 0;
    while (R->Ibnd[b + 1] < n)
        b++;
    return PlainInputNode(R, b, n - 1 - R->Ibnd[b]);
}

/* 1 when elements p-NextNode(R, p) and q-NextNode(R, q) have a single common point
   inside both */
static inline int PlainProperCross(Run *R, int p, int q)
{
    int a = p, b = NextNode(R, p), c = q, d = NextNode(R, q);
    int o1 = Orient(R->Xb[a], R->Yb[a], R->Xb[b], R->Yb[b], R->Xb[c], R->Yb[c]);
    int o2 = Orient(R->Xb[a], R->Yb[a], R->Xb[b], R->Yb[b], R->Xb[d], R->Yb[d]);
    int o3 = Orient(R->Xb[c], R->Yb[c], R->Xb[d], R->Yb[d], R->Xb[a], R->Yb[a]);
    int o4 = Orient(R->Xb[c], R->Yb[c], R->Xb[d], R->Yb[d], R->Xb[b], R->Yb[b]);
    return o1 != 0 && o2 != 0 && o1 != o2 && o3 != 0 && o4 != 0 && o3 != o4;
}

/* the element from node a to node c cut at every node of boundary g on it,
   each piece's midpoint located against g, node after node */
static inline int PlainBadPiece(Run *R, int a, int c, int g, int bad, double *mx, double *my)
{
    double ax = R->Xb[a], ay = R->Yb[a], cx = R->Xb[c], cy = R->Yb[c];
    bool byx = std::fabs(cx - ax) >= std::fabs(cy - ay);
    const double *T = byx ? R->Xb : R->Yb, *U = byx ? R->Yb : R->Xb;
    double t1 = byx ? cx : cy, ulo = std::min(U[a], U[c]), uhi = std::max(U[a], U[c]);
    double px = ax, py = ay;
    for (;;) {
        double t0 = byx ? px : py;
        int cut = -1;
        for (int v = R->Ibnd[g]; v < R->Ibnd[g + 1]; v++) {
            double t = T[v];
            bool ahead = t0 < t1 ? t > t0 && t < t1 : t < t0 && t > t1;
            if (!ahead || U[v] < ulo || U[v] > uhi || Orient(ax, ay, cx, cy, R->Xb[v], R->Yb[v]) != 0)
                continue;
            if (cut < 0 || (t0 < t1 ? t < T[cut] : t > T[cut]))
                cut = v;
        }
        double qx = cut < 0 ? cx : R->Xb[cut], qy = cut < 0 ? cy : R->Yb[cut];
        if (LocateMidpoint(R, g, px, py, qx, qy) == bad) {
            *mx = (px + qx) * 0.5;
            *my = (py + qy) * 0.5;
            return 1;
        }
        if (cut < 0)
            return 0;
        px = qx, py = qy;
    }
}

/* the first fault of the prepared boundaries as the geometry checks report
   it, every pair of nodes, of elements, every node against every hole and
   every element against every boundary in turn: the later member of a pair
   first in input order, then the earlier; holes, boundaries and places in
   order.  0 when there is none. */
static inline int PlainGeometryFault(Run *R, PlainFault *f)
{
    double tau = NodeResolution(R);
    auto place = [R](int p) { return (long)(std::abs(R->Pnt[p]) - R->Ibnd[R->Bou[p]]); };
    for (int m = 2; m <= R->Nb; m++) /* coincident nodes */
        for (int n = 1; n < m; n++) {
            int p = PlainNodeOfNumber(R, n), q = PlainNodeOfNumber(R, m);
            double d = Hypot(R->Xb[p] - R->Xb[q], R->Yb[p] - R->Yb[q]);
            if (!(d < tau) || (d < Eps && R->Bou[p] == R->Bou[q] && (NextNode(R, p) == q || NextNode(R, q) == p)))
                continue;
            return PlainReport(f, 1232, "boundary %li point %li and boundary %li point %li are coincident",
                               (long)(R->Bou[p] + 1), place(p), (long)(R->Bou[q] + 1), place(q));
        }
    /* the element numbered n starts at node n and goes on in input order */
    auto element = [R](int n) {
        int a = PlainNodeOfNumber(R, n), b = R->Bou[a];
        return R->Pnt[R->Ibnd[b]] > 0 ? a : PlainInputNode(R, b, (int)(std::abs(R->Pnt[a]) - R->Ibnd[b]));
    };
    auto other = [R](int n) {
        int a = PlainNodeOfNumber(R, n), b = R->Bou[a];
        return PlainInputNode(R, b, (int)(std::abs(R->Pnt[a]) - R->Ibnd[b]));
    };
    for (int m = 2; m <= R->Nb; m++) /* crossing elements */
        for (int n = 1; n < m; n++) {
            if (!PlainProperCross(R, element(n), element(m)))
                continue;
            int p = PlainNodeOfNumber(R, n), q = PlainNodeOfNumber(R, m);
            return PlainReport(f, 1236, "boundary %li element %li-%li crosses boundary %li element %li-%li",
                               (long)(R->Bou[p] + 1), place(p), place(other(n)), (long)(R->Bou[q] + 1), place(q),
                               place(other(m)));
        }
    for (int h = 1; h < R->Nbnd; h++) /* nodes inside holes */
        for (int b = 0; b < R->Nbnd; b++)
            for (int k = 0; b != h && k < R->Ibnd[b + 1] - R->Ibnd[b]; k++) {
                int p = PlainInputNode(R, b, k);
                if (LocatePoint(R, h, R->Xb[p], R->Yb[p]) == 1)
                    return PlainReport(f, 1238, "boundary %li point %li at X=%lG,Y=%lG\nis inside internal boundary %li",
                                       (long)(b + 1), (long)(k + 1), R->Xb[p], R->Yb[p], (long)(h + 1));
            }
    double mx, my;
    for (int h = 1; h < R->Nbnd; h++) { /* pieces of holes outside the exterior */
        long n = R->Ibnd[h + 1] - R->Ibnd[h];
        for (int k = 0; k < n; k++)
            if (PlainBadPiece(R, PlainInputNode(R, h, k), PlainInputNode(R, h, k + 1), 0, -1, &mx, &my))
                return PlainReport(f, 1240,
                                   "internal boundary %li element %li-%li at X=%lG,Y=%lG\nis not inside external boundary",
                                   (long)(h + 1), (long)(k + 1), (k + 1) % n + 1, mx, my);
    }
    for (int g = 1; g < R->Nbnd; g++) /* pieces of holes inside other holes */
        for (int b = 1; b < R->Nbnd; b++) {
            long n = R->Ibnd[b + 1] - R->Ibnd[b];
            for (int k = 0; b != g && k < n; k++)
                if (PlainBadPiece(R, PlainInputNode(R, b, k), PlainInputNode(R, b, k + 1), g, 1, &mx, &my))
                    return PlainReport(f, 1242, "boundary %li element %li-%li at X=%lG,Y=%lG\nis inside internal boundary %li",
                                       (long)(b + 1), (long)(k + 1), (k + 1) % n + 1, mx, my, (long)(g + 1));
        }
    return 0;
}

#endif
