/* evaluate.cpp: potential and velocity at the listed internal points or on
 * a grid over the region.
 *
 * U at a point is the sum over all elements of q1 G1 + q2 G2 - u1 H1 - u2 H2,
 * divided by 2 pi; its gradient is the same sum of the derivative weights.
 * Each row of the velocity file holds x, y, dU/dy, -dU/dx and U.  The
 * points inside the region are evaluated several at a time, one per vector
 * lane, in chunks that the threads share; the rows are written in the order
 * the points are visited.
 * The element constants come from a table made once per evaluation.
 */
#include "field/field.h"

#include <cassert>
#include <climits>
#include <cmath>
#include <cstring>

#include "base/diag.h"
#include "field/fmm.h"
#include "field/region.h"
#include "input/input.h"
#include "model/model.h"
#include "base/rows.h"
#include "base/threads.h"
#include "solver/elements.h"

static const double TwoPi = 6.283185307179586;

enum { MaxLanes = 8 }; /* the widest lanes */

static long Shown; /* last percentage printed */
static RegionIndex Index; /* the cells that tell which points are taken */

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

static ElementTable Table; /* working storage of the field */

void DirectFieldAt(long n, const double *x, const double *y, double *U, double *Ux, double *Uy)
{
    /* called outside EvaluateField: the table is made for these points */
    const ElementConst *E = PrepareElements(&Table, 828);
    int W = LaneWidth();
    for (long i = 0; i < n; i += W) {
        double px[MaxLanes], py[MaxLanes], u[MaxLanes], ux[MaxLanes], uy[MaxLanes];
        for (long l = 0; l < MaxLanes; l++) /* padded with copies of the last */
            px[l] = x[i + l < n ? i + l : n - 1], py[l] = y[i + l < n ? i + l : n - 1];
        FieldBatch(E, px, py, u, ux, uy);
        for (long l = 0; l < W && i + l < n; l++)
            U[i + l] = u[l], Ux[i + l] = ux[l], Uy[i + l] = uy[l];
    }
}

void FieldAt(double x, double y, double *U, double *Ux, double *Uy)
{
    DirectFieldAt(1, &x, &y, U, Ux, Uy);
}

/* The points of a run in visiting order, cut into fixed chunks that the
   threads evaluate apart; each chunk's rows go to a buffer of its own, and
   the caller writes the buffers in chunk order after each wave, so the file
   is the same bytes at every thread count.  In grid mode visit v is column
   v % Nx of row v / Nx, and its results go to Ing and Ug at v. */
struct FieldJob {
    const ElementConst *E;
    int W;               /* lanes */
    long n, chunk, wave; /* points; points per chunk; chunks per wave */
    char *text;          /* wave buffers of cap bytes */
    size_t cap, *len;
    FILE *f;
};

/* the inside points of a chunk waiting for their lanes */
struct Waiting {
    int n;
    double x[MaxLanes], y[MaxLanes];
    long v[MaxLanes];
};

/* evaluates the waiting points, padded with copies of the last, and formats
   their rows at *p in visiting order */
static void Flush(const FieldJob *J, Waiting *L, char **p)
{
    int n = L->n;
    assert(n >= 0 && n <= J->W);
    if (n == 0)
        return;
    for (int i = n; i < MaxLanes; i++)
        L->x[i] = L->x[n - 1], L->y[i] = L->y[n - 1];
    double U[MaxLanes], Ux[MaxLanes], Uy[MaxLanes];
    FieldBatch(J->E, L->x, L->y, U, Ux, Uy);
    for (int i = 0; i < n; i++) {
        double row[5] = {L->x[i], L->y[i], Uy[i], -Ux[i], U[i]};
        *p += FormatRow(*p, row, 5);
        if (Ni < 0)
            Ing[L->v[i]] = 1, Ug[L->v[i]] = U[i];
    }
    L->n = 0;
}

/* the points of chunk k: those inside the region go through the lanes */
static void FieldChunk(void *ctx, long k, int)
{
    const FieldJob *J = (const FieldJob *)ctx;
    long v0 = k * J->chunk, v1 = v0 + J->chunk < J->n ? v0 + J->chunk : J->n;
    char *p0 = J->text + (size_t)(k % J->wave) * J->cap, *p = p0;
    Waiting L;
    L.n = 0;
    RegionLine line;
    StartLine(&Index, &line);
    for (long v = v0; v < v1; v++) {
        double x = Ni > 0 ? Xi[v] : Xg[v % Nx], y = Ni > 0 ? Yi[v] : Yg[v / Nx];
        if (!TakesPoint(&Index, &line, x, y))
            continue;
        L.x[L.n] = x, L.y[L.n] = y, L.v[L.n] = v;
        if (++L.n == J->W)
            Flush(J, &L, &p);
    }
    Flush(J, &L, &p);
    EndLine(&Index, &line);
    J->len[k % J->wave] = (size_t)(p - p0);
    assert(J->len[k % J->wave] <= J->cap);
}

/* writes chunk k's rows and shows the progress over its points */
static void FieldDone(void *ctx, long k)
{
    const FieldJob *J = (const FieldJob *)ctx;
    std::fwrite(J->text + (size_t)(k % J->wave) * J->cap, 1, J->len[k % J->wave], J->f);
    long v1 = (k + 1) * J->chunk < J->n ? (k + 1) * J->chunk : J->n;
    for (long v = k * J->chunk; v < v1; v++)
        Progress(v, (double)J->n);
}

/* evaluates the n points and writes their rows to f, in visiting order */
static void EvaluateDirect(FILE *f, long n)
{
    FieldJob J;
    J.E = PrepareElements(&Table, 828);
    J.W = LaneWidth(); /* chosen here, before the threads ask */
    /* some 2^18 element views a chunk: long enough to hide the handing out,
       short enough to share a few hundred points among many threads */
    J.chunk = (262144 / (Nb + 1) + MaxLanes) / MaxLanes * MaxLanes;
    J.chunk = J.chunk > 1024 ? 1024 : J.chunk;
    J.n = n, J.wave = WaveChunks(), J.f = f;
    J.cap = (size_t)J.chunk * RowBytes(5);
    J.text = (char *)AllocArray(829, (size_t)J.wave, J.cap);
    J.len = (size_t *)AllocArray(829, (size_t)J.wave, sizeof(size_t));
    RunWaves((n + J.chunk - 1) / J.chunk, J.wave, FieldChunk, FieldDone, &J);
    FreeArray(J.text);
    FreeArray(J.len);
}

int FieldMethodOf(const char *text)
{
    if (!text)
        return -1;
    if (!std::strcmp(text, "direct"))
        return FieldDirect;
    if (!std::strcmp(text, "fast"))
        return FieldFast;
    return -1;
}

enum { Checked = 64 }; /* points of the fast evaluation summed directly too */

/* the fast evaluation's largest difference from the direct sums at Checked
   points spread over the m taken, against the largest U and gradient */
static void CheckFast(long m, const double *x, const double *y, const double *U,
                      const double *Ux, const double *Uy)
{
    double umax = 0, gmax = 0, du = 0, dg = 0;
    for (long i = 0; i < m; i++) {
        double g = std::sqrt(Ux[i] * Ux[i] + Uy[i] * Uy[i]);
        umax = std::fabs(U[i]) > umax ? std::fabs(U[i]) : umax;
        gmax = g > gmax ? g : gmax;
    }
    long k = m < (long)Checked ? m : (long)Checked;
    double cx[Checked] = {}, cy[Checked] = {}, u[Checked], ux[Checked], uy[Checked];
    for (long c = 0; c < k; c++)
        cx[c] = x[c * m / k], cy[c] = y[c * m / k];
    DirectFieldAt(k, cx, cy, u, ux, uy);
    for (long c = 0; c < k; c++) {
        long i = c * m / k;
        double eu = std::fabs(u[c] - U[i]), ex = ux[c] - Ux[i], ey = uy[c] - Uy[i];
        double eg = std::sqrt(ex * ex + ey * ey);
        du = eu > du ? eu : du, dg = eg > dg ? eg : dg;
    }
    Fprint(stdout, "fast field: %li points checked against the direct sums, largest difference %.1E of the "
                   "largest U, %.1E of the largest gradient\n",
           k, umax > 0 ? du / umax : du, gmax > 0 ? dg / gmax : dg);
}

void FastFieldAt(long n, const double *x, const double *y, double *U, double *Ux, double *Uy)
{
    const ElementConst *E = PrepareElements(&Table, 828);
    int *next = (int *)AllocArray(830, (size_t)Nb, sizeof(int));
    for (int j = 0; j < Nb; j++)
        next[j] = NextNode(j);
    FmmBoundary B = {Nb, Xb, Yb, Ub, dUdN, next, E};
    FastField(&B, n, x, y, FastTolerance, U, Ux, Uy);
    FreeScratch(next, (size_t)Nb, sizeof(int));
}

/* the points of the n visited that the evaluation takes */
static long Taken(long n)
{
    long m = 0;
    RegionLine line;
    StartLine(&Index, &line);
    for (long v = 0; v < n; v++)
        m += TakesPoint(&Index, &line, Ni > 0 ? Xi[v] : Xg[v % Nx], Ni > 0 ? Yi[v] : Yg[v / Nx]);
    EndLine(&Index, &line);
    return m;
}

/* the n points by the fast multipole evaluation: the points taken first,
   then their field at once, then the rows in visiting order with the
   progress over every point */
static void EvaluateFast(FILE *f, long n)
{
    long m = Taken(n);
    size_t cm = (size_t)(m ? m : 1);
    double *x = (double *)AllocArray(830, cm, sizeof(double)), *y = (double *)AllocArray(830, cm, sizeof(double));
    double *U = (double *)AllocArray(830, cm, sizeof(double)), *Ux = (double *)AllocArray(830, cm, sizeof(double));
    double *Uy = (double *)AllocArray(830, cm, sizeof(double));
    long *at = (long *)AllocArray(830, cm, sizeof(long));
    long i = 0;
    RegionLine line;
    StartLine(&Index, &line);
    for (long v = 0; v < n; v++) {
        double px = Ni > 0 ? Xi[v] : Xg[v % Nx], py = Ni > 0 ? Yi[v] : Yg[v / Nx];
        if (TakesPoint(&Index, &line, px, py))
            x[i] = px, y[i] = py, at[i++] = v;
    }
    EndLine(&Index, &line);
    FastFieldAt(m, x, y, U, Ux, Uy);
    char *text = (char *)AllocArray(829, 1024, RowBytes(5));
    char *p = text;
    i = 0;
    for (long v = 0; v < n; v++) {
        if (i < m && at[i] == v) {
            double row[5] = {x[i], y[i], Uy[i], -Ux[i], U[i]};
            p += FormatRow(p, row, 5);
            if (Ni < 0)
                Ing[v] = 1, Ug[v] = U[i];
            if (++i % 1024 == 0)
                std::fwrite(text, 1, (size_t)(p - text), f), p = text;
        }
        Progress(v, (double)n);
    }
    std::fwrite(text, 1, (size_t)(p - text), f);
    CheckFast(m, x, y, U, Ux, Uy);
    FreeArray(text);
    FreeScratch(x, cm, sizeof(double)), FreeScratch(y, cm, sizeof(double));
    FreeScratch(U, cm, sizeof(double)), FreeScratch(Ux, cm, sizeof(double)), FreeScratch(Uy, cm, sizeof(double));
    FreeScratch(at, cm, sizeof(long));
}

static int Asked; /* the method the run asked for */

static void EvaluateAll(FILE *f, long n)
{
    int fast = Asked == FieldFast || (Asked == FieldAuto && (double)Nb * Taken(n) > FastPairs);
    if (fast)
        EvaluateFast(f, n);
    else
        EvaluateDirect(f, n);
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

/* sets to 0 the coordinate of every grid column and row that holds no
   inside point, as the grid leaves them */
static void ClearUnused(void)
{
    char *col = (char *)AllocArray(829, (size_t)Nx, 1);
    for (int r = 0; r < Ny; r++) {
        const int *in = Ing + (size_t)r * Nx;
        int any = 0;
        for (int c = 0; c < Nx; c++)
            any |= in[c], col[c] |= (char)in[c];
        if (!any)
            Yg[r] = 0;
    }
    for (int c = 0; c < Nx; c++)
        if (!col[c])
            Xg[c] = 0;
    FreeArray(col);
}

/* a grid of spacing h over the boundaries' extents, row by row; a column
   or row without an inside point keeps the coordinate 0 */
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
    /* coordinates by repeated addition, exactly as they were counted */
    double x = Xmin, y = Ymin;
    for (int c = 0; c < Nx; c++, x += h)
        Xg[c] = x;
    for (int r = 0; r < Ny; r++, y += h)
        Yg[r] = y;
    EvaluateAll(f, (long)n);
    ClearUnused();
}

void EvaluateField(const char *name, int method)
{
    if (Ni == 0)
        return;
    Asked = method;
    FILE *f = CreateOutput("velocity output file", name, 779);
    Shown = 0;
    BuildRegionIndex(&Index);
    if (Ni > 0)
        EvaluateAll(f, Ni);
    else
        EvaluateGrid(f);
    FreeRegionIndex(&Index);
    Fprint(stderr, "\r             \r");
    CloseOutput(f, 779);
}
