/* evaluate.cpp: potential and velocity at the listed internal points or on
 * a grid over the region.
 *
 * U at a point is the sum over all elements of q1 G1 + q2 G2 - u1 H1 - u2 H2,
 * divided by 2 pi; its gradient is the same sum of the derivative weights.
 * Each row of the velocity file holds x, y, dU/dy, -dU/dx and U.  The
 * points inside the region are evaluated several at a time, one per vector
 * lane, in the order they are visited; the rows are written in that order.
 * The element constants come from a table made once per evaluation.
 */
#include "field/field.h"

#include <cassert>
#include <climits>
#include <cmath>
#include <cstring>

#include "base/diag.h"
#include "input/input.h"
#include "model/model.h"
#include "base/rows.h"
#include "solver/elements.h"

static const double TwoPi = 6.283185307179586;

enum { MaxLanes = 8 }; /* the widest lanes */

static long Shown; /* last percentage printed */

/* prints the percentage of points handled when it grows */
static void Progress(long n, double N)
{
    long P = (long)(n * 100.0 / N);
    if (P > Shown) {
        Fprint(stderr, "\r%li%% complete", P);
        Shown = P;
    }
}

int InsideRegion(double x, double y)
{
    if (!PointInPolygon(Xb, Yb, Ibnd[1], x, y))
        return 0;
    for (int b = 1; b < Nbnd; b++)
        if (PointInPolygon(Xb + Ibnd[b], Yb + Ibnd[b], Ibnd[b + 1] - Ibnd[b], x, y))
            return 0;
    return 1;
}

int AtNode(double x, double y)
{
    /* closer than the model's resolution the integrals of the node's two
       elements have no value either, only rounding noise and NaN */
    double r = NodeResolution(), r2 = r * r;
    int near = 0; /* without an early exit: the loop runs in vector lanes */
    for (int m = 0; m < Nb; m++) {
        double dx = Xb[m] - x, dy = Yb[m] - y;
        near |= dx * dx + dy * dy < r2;
    }
    return near;
}

/* The three sums of W points at once, one point per lane: each lane
   performs the operations of the one-lane form in the same order, so every
   width gives the same bits.  Each node is viewed once and serves the
   element that ends there and the one that starts there. */
template <class V>
static KAVOR_INLINE void FieldLanes(const ElementConst *E, const double *px, const double *py, double *U,
                                    double *Ux, double *Uy)
{
    V x, y, su = {}, sx = {}, sy = {};
    std::memcpy(&x, px, sizeof x);
    std::memcpy(&y, py, sizeof y);
    for (int b = 0; b < Nbnd; b++) {
        int s = Ibnd[b], e = Ibnd[b + 1] - 1;
        NodeView<V> n1, n2;
        ViewNodeGrad(x, y, Xb[e], Yb[e], &n1);
        for (int m = s, p = e; m <= e; p = m++) { /* elements (e,s), (s,s+1) .. */
            ViewNodeGrad(x, y, Xb[m], Yb[m], &n2);
            ElementView<V> w;
            Gradients<V> d;
            V g1, g2, h1, h2;
            ViewElement(&E[p], &n1, &n2, &w);
            WeightsFrom(&E[p], &n1, &n2, &w, &g1, &g2, &h1, &h2);
            GradientsFrom(&E[p], &n1, &n2, &w, &d);
            double qp = dUdN[p], qm = dUdN[m], up = Ub[p], um = Ub[m];
            su += g1 * qp + g2 * qm - h1 * up - h2 * um;
            sx += d.G1x * qp + d.G2x * qm - d.H1x * up - d.H2x * um;
            sy += d.G1y * qp + d.G2y * qm - d.H1y * up - d.H2y * um;
            n1 = n2;
        }
    }
    su = su / TwoPi, sx = sx / TwoPi, sy = sy / TwoPi;
    std::memcpy(U, &su, sizeof su);
    std::memcpy(Ux, &sx, sizeof sx);
    std::memcpy(Uy, &sy, sizeof sy);
}

/* U and its gradient at the points of one group of lanes */
struct Field {
    template <class V>
    static KAVOR_INLINE void Run(const ElementConst *E, const double *x, const double *y, double *U, double *Ux,
                                 double *Uy)
    {
        FieldLanes<V>(E, x, y, U, Ux, Uy);
    }
};

/* U and its gradient at the LaneWidth() points x, y */
static void FieldBatch(const ElementConst *E, const double *x, const double *y, double *U, double *Ux, double *Uy)
{
    assert(LaneWidth() <= MaxLanes);
    RunOnLanes<Field>(E, x, y, U, Ux, Uy);
}

static ElementTable Table;      /* working storage of the field */
static const ElementConst *Els; /* the table while EvaluateField runs */

void FieldAt(double x, double y, double *U, double *Ux, double *Uy)
{
    /* called outside EvaluateField: the table is made for this one point */
    const ElementConst *E = PrepareElements(&Table, 828);
    double px[MaxLanes], py[MaxLanes], u[MaxLanes], ux[MaxLanes], uy[MaxLanes];
    for (int i = 0; i < MaxLanes; i++)
        px[i] = x, py[i] = y;
    FieldBatch(E, px, py, u, ux, uy);
    *U = u[0], *Ux = ux[0], *Uy = uy[0];
}

/* The inside points waiting for their evaluation, in visiting order, with
   where their results go in the grid (k < 0 in list mode). */
static struct {
    int n;
    double x[MaxLanes], y[MaxLanes];
    long k[MaxLanes];
    int c[MaxLanes], r[MaxLanes];
} Batch;

/* evaluates the waiting points, padded with copies of the last, and writes
   their rows and grid entries in visiting order */
static void Flush(FILE *f)
{
    int n = Batch.n;
    assert(n >= 0 && n <= LaneWidth());
    if (n == 0)
        return;
    for (int i = n; i < MaxLanes; i++)
        Batch.x[i] = Batch.x[n - 1], Batch.y[i] = Batch.y[n - 1];
    double U[MaxLanes], Ux[MaxLanes], Uy[MaxLanes];
    FieldBatch(Els, Batch.x, Batch.y, U, Ux, Uy);
    for (int i = 0; i < n; i++) {
        WriteRow5(f, Batch.x[i], Batch.y[i], Uy[i], -Ux[i], U[i]);
        long k = Batch.k[i];
        if (k >= 0) {
            Ing[k] = 1;
            Ug[k] = U[i];
            Xg[Batch.c[i]] = Batch.x[i];
            Yg[Batch.r[i]] = Batch.y[i];
        }
    }
    Batch.n = 0;
}

/* takes one point if it is in the region; k, c, r: its place in the grid */
static void EvaluatePoint(FILE *f, double x, double y, long k, int c, int r)
{
    if (!InsideRegion(x, y) || AtNode(x, y))
        return;
    assert(Batch.n < LaneWidth());
    int i = Batch.n++;
    Batch.x[i] = x, Batch.y[i] = y, Batch.k[i] = k, Batch.c[i] = c, Batch.r[i] = r;
    if (Batch.n == LaneWidth())
        Flush(f);
}

/* the internal points of the input, in input order */
static void EvaluatePoints(FILE *f)
{
    for (int i = 0; i < Ni; i++) {
        Progress(i, Ni);
        EvaluatePoint(f, Xi[i], Yi[i], -1, 0, 0);
    }
}

int GridCount(double lo, double hi, double h)
{
    if ((hi - lo) / h >= 2.0 * INT_MAX) /* far too many: don't count them */
        ErrorExit(820, "grid too fine (spacing does not advance or too many grid points)");
    long n = 0;
    for (double x = lo; x <= hi; n++) {
        double next = x + h;
        if (next == x || n == INT_MAX)
            ErrorExit(820, "grid too fine (spacing does not advance or too many grid points)");
        x = next;
    }
    return (int)n;
}

/* a grid of spacing h over the boundaries' extents, row by row */
static void EvaluateGrid(FILE *f)
{
    double h = std::sqrt(Anet / -(double)Ni);
    Nx = GridCount(Xmin, Xmax, h);
    Ny = GridCount(Ymin, Ymax, h);
    if ((long long)Nx * Ny > INT_MAX)
        ErrorExit(820, "grid too fine (spacing does not advance or too many grid points)");
    size_t n = (size_t)Nx * (size_t)Ny;
    Ing = (int *)AllocArray(824, n, sizeof(int));
    Ug = (double *)AllocArray(825, n, sizeof(double));
    Xg = (double *)AllocArray(826, (size_t)Nx, sizeof(double));
    Yg = (double *)AllocArray(827, (size_t)Ny, sizeof(double));
    Els = PrepareElements(&Table, 828);
    /* coordinates by repeated addition, exactly as they were counted */
    long k = 0;
    double y = Ymin;
    for (int r = 0; r < Ny; r++, y += h) {
        double x = Xmin;
        for (int c = 0; c < Nx; c++, k++, x += h) {
            Progress(k, (double)n);
            EvaluatePoint(f, x, y, k, c, r);
        }
    }
}

void EvaluateField(const char *name)
{
    if (Ni == 0)
        return;
    FILE *f = CreateOutput("velocity output file", name, 779);
    Shown = 0;
    Batch.n = 0;
    if (Ni > 0) {
        Els = PrepareElements(&Table, 828);
        EvaluatePoints(f);
    } else {
        EvaluateGrid(f);
    }
    Flush(f);
    Els = NULL;
    Fprint(stderr, "\r             \r");
    CloseOutput(f, 779);
}
