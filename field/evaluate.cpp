/* evaluate.cpp: potential and velocity at the listed internal points or on
 * a grid over the region.
 *
 * U at a point is the sum over all elements of q1 G1 + q2 G2 - u1 H1 - u2 H2,
 * divided by 2 pi; its gradient is the same sum of the derivative weights
 * (solver/kernelsum.h).
 * Each row of the velocity file holds x, y, dU/dy, -dU/dx and U.  The
 * points inside the region are evaluated several at a time, one per vector
 * lane, in chunks that the threads share; the rows are written in the order
 * the points are visited.
 * The element constants come from the run's table (solver/elements.h).
 * Beyond FastPairs, or when asked, the same sums go through the fast
 * multipole evaluation of solver/fmm.h.  Either way the points taken are
 * found through the cells of field/region.h.
 */
#include "field/field.h"

#include <cassert>
#include <climits>
#include <cmath>
#include <cstring>

#include "base/check.h"
#include "base/diag.h"
#include "base/files.h"
#include "solver/fmm.h"
#include "solver/kernelsum.h"
#include "field/region.h"
#include "input/input.h"
#include "model/model.h"
#include "base/rows.h"
#include "base/threads.h"
#include "solver/elements.h"
#include "solver/particular.h"

/* the codes of the evaluation's blocks, of the grid's failure and of the
   velocity file */
enum { CodeGrid = 820, CodeGridIn = 824, CodeGridU = 825, CodeGridX = 826, CodeGridY = 827, CodeRows = 829,
       CodeVelocity = 779 };

/* prints the percentage of points handled when it grows */
static void Progress(Run *R, long n, double N)
{
    long P = (long)(n * 100.0 / N);
    if (P > R->Shown) {
        Fprint(R->Err, "\r%li%% complete", P);
        R->Shown = P;
    }
}

int InsideRegion(Run *R, double x, double y)
{
    if (!PointInPolygon(R->Xb, R->Yb, R->Ibnd[1], x, y))
        return 0;
    for (int b = 1; b < R->Nbnd; b++)
        if (PointInPolygon(R->Xb + R->Ibnd[b], R->Yb + R->Ibnd[b], R->Ibnd[b + 1] - R->Ibnd[b], x, y))
            return 0;
    return 1;
}

int AtNode(Run *R, double x, double y)
{
    /* closer than the model's resolution the integrals of the node's two
       elements have no value either, only rounding noise and NaN */
    double r = NodeResolution(R), r2 = r * r;
    int near = 0; /* without an early exit: the loop runs in vector lanes */
    for (int m = 0; m < R->Nb; m++) {
        double dx = R->Xb[m] - x, dy = R->Yb[m] - y;
        near |= dx * dx + dy * dy < r2;
    }
    return near;
}

/* The three sums of W points at once, one point per lane, going round
   each boundary from the element that ends at its first node: each lane
   performs the operations of the one-lane form in the same order, so every
   width gives the same bits. */
template <class V>
static KAVOR_INLINE void FieldLanes(Run *R, const ElementConst *E, const double *px, const double *py, double *U,
                                    double *Ux, double *Uy)
{
    V x, y;
    FieldSums<V> sum = {};
    std::memcpy(&x, px, sizeof x);
    std::memcpy(&y, py, sizeof y);
    const double *q = HarmonicQ(R), *u = HarmonicU(R);
    for (int b = 0; b < R->Nbnd; b++) {
        int s = R->Ibnd[b], e = R->Ibnd[b + 1] - 1;
        ForEachElement<true>(E, R->Xb, R->Yb, s, e, e, x, y,
                             [&](int j, int k, const NodeView<V> &n1, const NodeView<V> &n2,
                                 const ElementView<V> &w) __attribute__((always_inline)) {
                                 FieldAddElement(&E[j], &n1, &n2, &w, q[j], q[k], u[j], u[k], &sum);
                             });
    }
    V su = sum.u / TwoPi, sx = sum.x / TwoPi, sy = sum.y / TwoPi;
    std::memcpy(U, &su, sizeof su);
    std::memcpy(Ux, &sx, sizeof sx);
    std::memcpy(Uy, &sy, sizeof sy);
}

/* U and its gradient at the points of one group of lanes */
struct Field {
    template <class V>
    static KAVOR_INLINE void Run(::Run *R, const ElementConst *E, const double *x, const double *y, double *U,
                                 double *Ux, double *Uy)
    {
        FieldLanes<V>(R, E, x, y, U, Ux, Uy);
    }
};

/* U and its gradient at the LaneWidth() points x, y: the boundary's sums,
   and the particular part of the sources and the density */
static void FieldBatch(Run *R, const ElementConst *E, const double *x, const double *y, double *U, double *Ux,
                       double *Uy)
{
    assert(LaneWidth() <= MaxLanes);
    RunOnLanes<Field>(R, E, x, y, U, Ux, Uy);
    if (HasParticular(R))
        AddParticular(R, LaneWidth(), x, y, U, Ux, Uy);
}

void FieldAt(Run *R, double x, double y, double *U, double *Ux, double *Uy)
{
    const ElementConst *E = RunElements(R);
    double px[MaxLanes], py[MaxLanes], u[MaxLanes], ux[MaxLanes], uy[MaxLanes];
    for (int i = 0; i < MaxLanes; i++)
        px[i] = x, py[i] = y;
    FieldBatch(R, E, px, py, u, ux, uy);
    *U = u[0], *Ux = ux[0], *Uy = uy[0];
}

/* The points of a run in visiting order, cut into fixed chunks that the
   threads evaluate apart; each chunk's rows go to a buffer of its own, and
   the caller writes the buffers in chunk order after each wave, so the file
   is the same bytes at every thread count.  In grid mode visit v is column
   v % Nx of row v / Nx, and its results go to Ing and Ug at v.  A job of
   given points (px, py) leaves U and its gradient at visit v in U, Ux and
   Uy, NaN where the field has no value, and writes no rows. */
struct FieldJob {
    Run *R;
    const RegionIndex *cells; /* which points are taken */
    RegionLine *lines;        /* a line of edges for each chunk of a wave */
    const ElementConst *E;
    int W;               /* lanes */
    long n, chunk, wave; /* points; points per chunk; chunks per wave */
    char *text;          /* wave buffers of cap bytes */
    size_t cap, *len;
    FILE *f;
    const double *px, *py; /* the given points, or NULL */
    double *U, *Ux, *Uy;   /* their results */
};

/* the inside points of a chunk waiting for their lanes */
struct Waiting {
    int n;
    double x[MaxLanes], y[MaxLanes];
    long v[MaxLanes];
};

/* evaluates the waiting points, padded with copies of the last, and formats
   their rows at *p in visiting order */
static void Flush(Run *R, const FieldJob *J, Waiting *L, char **p)
{
    int n = L->n;
    assert(n >= 0 && n <= J->W);
    if (n == 0)
        return;
    for (int i = n; i < MaxLanes; i++)
        L->x[i] = L->x[n - 1], L->y[i] = L->y[n - 1];
    double U[MaxLanes], Ux[MaxLanes], Uy[MaxLanes];
    FieldBatch(R, J->E, L->x, L->y, U, Ux, Uy);
    for (int i = 0; i < n && J->px; i++) {
        long v = L->v[i];
        J->U[v] = U[i], J->Ux[v] = Ux[i], J->Uy[v] = Uy[i];
    }
    for (int i = 0; i < n && !J->px; i++) {
        double row[5] = {L->x[i], L->y[i], Uy[i], -Ux[i], U[i]};
        *p += FormatRow(*p, row, 5);
        if (R->Ni < 0)
            R->Ing[L->v[i]] = 1, R->Ug[L->v[i]] = U[i];
    }
    L->n = 0;
}

/* the points of chunk k: those inside the region go through the lanes */
static void FieldChunk(void *ctx, long k, int)
{
    const FieldJob *J = (const FieldJob *)ctx;
    Run *R = J->R;
    long v0 = k * J->chunk, v1 = v0 + J->chunk < J->n ? v0 + J->chunk : J->n;
    char *p0 = J->text + (size_t)(k % J->wave) * J->cap, *p = p0;
    Waiting L;
    L.n = 0;
    RegionLine *line = &J->lines[k % J->wave];
    line->set = 0;
    for (long v = v0; v < v1; v++) {
        double x, y;
        if (J->px)
            x = J->px[v], y = J->py[v];
        else
            x = R->Ni > 0 ? R->Xi[v] : R->Xg[v % R->Nx], y = R->Ni > 0 ? R->Yi[v] : R->Yg[v / R->Nx];
        if (!TakesPoint(J->cells, line, x, y)) {
            if (J->px)
                J->U[v] = J->Ux[v] = J->Uy[v] = NAN;
            continue;
        }
        L.x[L.n] = x, L.y[L.n] = y, L.v[L.n] = v;
        if (++L.n == J->W)
            Flush(R, J, &L, &p);
    }
    Flush(R, J, &L, &p);
    J->len[k % J->wave] = (size_t)(p - p0);
    KAVOR_CHECK(J->len[k % J->wave] <= J->cap, "a chunk's rows within its share of the wave's buffer");
}

/* writes chunk k's rows and shows the progress over its points */
static void FieldDone(void *ctx, long k)
{
    const FieldJob *J = (const FieldJob *)ctx;
    Run *R = J->R;
    CheckStop(R);
    if (J->f) {
        std::fwrite(J->text + (size_t)(k % J->wave) * J->cap, 1, J->len[k % J->wave], J->f);
        CheckOutput(R, J->f, CodeVelocity);
    }
    long v1 = (k + 1) * J->chunk < J->n ? (k + 1) * J->chunk : J->n;
    for (long v = k * J->chunk; v < v1; v++)
        Progress(R, v, (double)J->n);
}

/* evaluates the n points of J by the direct sums and writes their rows to
   J->f, in visiting order */
static void EvaluateDirect(Run *R, FieldJob &J, long n)
{
    J.R = R;
    J.E = RunElements(R);
    J.W = LaneWidth(); /* chosen here, before the threads ask */
    /* some 2^18 element views a chunk: long enough to hide the handing out,
       short enough to share a few hundred points among many threads */
    J.chunk = (262144 / (R->Nb + 1) + MaxLanes) / MaxLanes * MaxLanes;
    J.chunk = J.chunk > 1024 ? 1024 : J.chunk;
    J.n = n, J.wave = WaveChunks();
    J.cap = J.px ? 0 : (size_t)J.chunk * RowBytes(5);
    J.text = (char *)AllocArray(R, CodeRows, (size_t)J.wave, J.cap);
    J.len = (size_t *)AllocArray(R, CodeRows, (size_t)J.wave, sizeof(size_t));
    J.lines = (RegionLine *)AllocArray(R, CodeRows, (size_t)J.wave, sizeof(RegionLine));
    for (long k = 0; k < J.wave; k++)
        StartLine(R, J.cells, &J.lines[k]);
    RunWaves((n + J.chunk - 1) / J.chunk, J.wave, FieldChunk, FieldDone, &J);
    for (long k = 0; k < J.wave; k++)
        EndLine(R, J.cells, &J.lines[k]);
    FreeArray(R, J.lines);
    FreeArray(R, J.text);
    FreeArray(R, J.len);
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

/* visit v of J: a given point, a listed one or the grid's */
static void Visit(const Run *R, const FieldJob &J, long v, double *x, double *y)
{
    if (J.px)
        *x = J.px[v], *y = J.py[v];
    else
        *x = R->Ni > 0 ? R->Xi[v] : R->Xg[v % R->Nx], *y = R->Ni > 0 ? R->Yi[v] : R->Yg[v / R->Nx];
}

/* the points of the n visits of J that the evaluation takes */
static long Taken(Run *R, const FieldJob &J, long n)
{
    long m = 0;
    RegionLine line;
    StartLine(R, J.cells, &line);
    for (long v = 0; v < n; v++) {
        double x, y;
        Visit(R, J, v, &x, &y);
        m += TakesPoint(J.cells, &line, x, y);
    }
    EndLine(R, J.cells, &line);
    return m;
}

enum { Checked = 64 }; /* points of the fast evaluation summed directly too */

/* the fast evaluation's largest difference from the direct sums at Checked
   points spread over the m taken, against the largest U and gradient, on
   R->Out */
static void CheckFastField(Run *R, long m, const double *x, const double *y, const double *U, const double *Ux,
                      const double *Uy)
{
    double umax = 0, gmax = 0, du = 0, dg = 0;
    for (long i = 0; i < m; i++) {
        double g = std::sqrt(Ux[i] * Ux[i] + Uy[i] * Uy[i]);
        umax = std::fabs(U[i]) > umax ? std::fabs(U[i]) : umax;
        gmax = g > gmax ? g : gmax;
    }
    const ElementConst *E = RunElements(R);
    long k = m < (long)Checked ? m : (long)Checked;
    int W = LaneWidth();
    for (long c0 = 0; c0 < k; c0 += W) {
        StopPoint(R);
        double px[MaxLanes], py[MaxLanes], u[MaxLanes], ux[MaxLanes], uy[MaxLanes];
        for (long l = 0; l < MaxLanes; l++) { /* padded with copies of the last */
            long i = (c0 + l < k ? c0 + l : k - 1) * m / k;
            px[l] = x[i], py[l] = y[i];
        }
        FieldBatch(R, E, px, py, u, ux, uy);
        for (long l = 0; l < W && c0 + l < k; l++) {
            long i = (c0 + l) * m / k;
            double eu = std::fabs(u[l] - U[i]), ex = ux[l] - Ux[i], ey = uy[l] - Uy[i];
            double eg = std::sqrt(ex * ex + ey * ey);
            du = eu > du ? eu : du, dg = eg > dg ? eg : dg;
        }
    }
    Fprint(R->Out,
           "fast field: %li points checked against the direct sums, largest difference %.1E of the largest U, "
           "%.1E of the largest gradient\n",
           k, umax > 0 ? du / umax : du, gmax > 0 ? dg / gmax : dg);
}

/* the n visits of J by the fast multipole evaluation: the points taken
   first, then their field at once; then given points get their values
   (NaN where not taken), or the rows are written in visiting order with
   the progress over every visit */
static void EvaluateFast(Run *R, FieldJob &J, long n)
{
    long m = Taken(R, J, n);
    size_t cm = (size_t)(m ? m : 1);
    double *x = (double *)AllocArray(R, CodeFieldWork, cm, sizeof(double));
    double *y = (double *)AllocArray(R, CodeFieldWork, cm, sizeof(double));
    double *U = (double *)AllocArray(R, CodeFieldWork, cm, sizeof(double));
    double *Ux = (double *)AllocArray(R, CodeFieldWork, cm, sizeof(double));
    double *Uy = (double *)AllocArray(R, CodeFieldWork, cm, sizeof(double));
    long *at = (long *)AllocArray(R, CodeFieldWork, cm, sizeof(long));
    long i = 0;
    RegionLine line;
    StartLine(R, J.cells, &line);
    for (long v = 0; v < n; v++) {
        double px, py;
        Visit(R, J, v, &px, &py);
        if (TakesPoint(J.cells, &line, px, py))
            x[i] = px, y[i] = py, at[i++] = v;
    }
    EndLine(R, J.cells, &line);
    const ElementConst *E = RunElements(R);
    int *next = (int *)AllocArray(R, CodeFieldWork, (size_t)R->Nb, sizeof(int));
    for (int j = 0; j < R->Nb; j++)
        next[j] = NextNode(R, j);
    FmmBoundary B = {R, R->Nb, R->Xb, R->Yb, HarmonicU(R), HarmonicQ(R), next, E, CodeFieldWork};
    FastField(&B, m, x, y, FastTolerance, U, Ux, Uy);
    if (HasParticular(R))
        AddParticular(R, m, x, y, U, Ux, Uy);
    FreeScratch(R, next, (size_t)R->Nb, sizeof(int));
    CheckStop(R);
    if (J.px) {
        for (long v = 0; v < n; v++)
            J.U[v] = J.Ux[v] = J.Uy[v] = NAN;
        for (i = 0; i < m; i++)
            J.U[at[i]] = U[i], J.Ux[at[i]] = Ux[i], J.Uy[at[i]] = Uy[i];
    } else {
        char *text = (char *)AllocArray(R, CodeRows, 1024, RowBytes(5)), *p = text;
        i = 0;
        for (long v = 0; v < n; v++) {
            if (i < m && at[i] == v) {
                double row[5] = {x[i], y[i], Uy[i], -Ux[i], U[i]};
                p += FormatRow(p, row, 5);
                if (R->Ni < 0)
                    R->Ing[v] = 1, R->Ug[v] = U[i];
                if (++i % 1024 == 0) {
                    CheckStop(R);
                    std::fwrite(text, 1, (size_t)(p - text), J.f), p = text;
                    CheckOutput(R, J.f, CodeVelocity);
                }
            }
            Progress(R, v, (double)n);
        }
        std::fwrite(text, 1, (size_t)(p - text), J.f);
        FreeArray(R, text);
    }
    CheckFastField(R, m, x, y, U, Ux, Uy);
    FreeScratch(R, x, cm, sizeof(double)), FreeScratch(R, y, cm, sizeof(double));
    FreeScratch(R, U, cm, sizeof(double)), FreeScratch(R, Ux, cm, sizeof(double));
    FreeScratch(R, Uy, cm, sizeof(double)), FreeScratch(R, at, cm, sizeof(long));
}

/* the n visits of J by the method asked, FieldAuto choosing by the pairs
   of points taken and nodes */
static void EvaluateAll(Run *R, FieldJob &J, long n, int method)
{
    RegionIndex cells;
    BuildRegionIndex(R, &cells);
    J.cells = &cells;
    if (method == FieldFast || (method == FieldAuto && (double)R->Nb * Taken(R, J, n) > FastPairs))
        EvaluateFast(R, J, n);
    else
        EvaluateDirect(R, J, n);
    FreeRegionIndex(R, &cells);
}

/* evaluates the listed points or the grid's into f */
static void EvaluateInto(Run *R, FILE *f, long n, int method)
{
    FieldJob J = {};
    J.f = f;
    EvaluateAll(R, J, n, method);
}

void FieldPoints(Run *R, long n, const double *x, const double *y, double *U, double *Ux, double *Uy, int method)
{
    KAVOR_CHECK(n >= 0 && (n == 0 || (x && y && U && Ux && Uy)), "n points and room for their results");
    KAVOR_CHECK(method == FieldAuto || method == FieldDirect || method == FieldFast, "a field method");
    FieldJob J = {};
    J.px = x, J.py = y, J.U = U, J.Ux = Ux, J.Uy = Uy;
    EvaluateAll(R, J, n, method);
}

int GridCount(Run *R, double lo, double hi, double h)
{
    if ((hi - lo) / h >= 2.0 * INT_MAX) /* far too many: don't count them */
        Fail(R, CodeGrid, "grid too fine (spacing does not advance or too many grid points)");
    long n = 0;
    for (double x = lo; x <= hi; n++) {
        double next = x + h;
        if (next == x || n == INT_MAX)
            Fail(R, CodeGrid, "grid too fine (spacing does not advance or too many grid points)");
        x = next;
    }
    return (int)n;
}

/* sets to 0 the coordinate of every grid column and row that holds no
   inside point, as the grid leaves them */
static void ClearUnused(Run *R)
{
    char *col = (char *)AllocArray(R, CodeRows, (size_t)R->Nx, 1);
    for (int r = 0; r < R->Ny; r++) {
        const int *in = R->Ing + (size_t)r * R->Nx;
        int any = 0;
        for (int c = 0; c < R->Nx; c++)
            any |= in[c], col[c] |= (char)in[c];
        if (!any)
            R->Yg[r] = 0;
    }
    for (int c = 0; c < R->Nx; c++)
        if (!col[c])
            R->Xg[c] = 0;
    FreeArray(R, col);
}

void MakeGrid(Run *R, int n)
{
    KAVOR_CHECK(n >= 1, "a grid of one point or more");
    double h = std::sqrt(R->Anet / (double)n);
    R->Nx = GridCount(R, R->Xmin, R->Xmax, h);
    R->Ny = GridCount(R, R->Ymin, R->Ymax, h);
    if ((long long)R->Nx * R->Ny > INT_MAX)
        Fail(R, CodeGrid, "grid too fine (spacing does not advance or too many grid points)");
    size_t np = (size_t)R->Nx * (size_t)R->Ny;
    R->Ing = (int *)AllocArray(R, CodeGridIn, np, sizeof(int));
    R->Ug = (double *)AllocArray(R, CodeGridU, np, sizeof(double));
    R->Xg = (double *)AllocArray(R, CodeGridX, (size_t)R->Nx, sizeof(double));
    R->Yg = (double *)AllocArray(R, CodeGridY, (size_t)R->Ny, sizeof(double));
    /* coordinates by repeated addition, exactly as they were counted */
    double x = R->Xmin, y = R->Ymin;
    for (int c = 0; c < R->Nx; c++, x += h)
        R->Xg[c] = x;
    for (int r = 0; r < R->Ny; r++, y += h)
        R->Yg[r] = y;
}

/* the grid of about -Ni points, row by row; a column or row without an
   inside point keeps the coordinate 0 */
static void EvaluateGrid(Run *R, FILE *f, int method)
{
    MakeGrid(R, -R->Ni);
    EvaluateInto(R, f, (long)R->Nx * R->Ny, method);
    ClearUnused(R);
}

void EvaluateField(Run *R, const char *name, int method)
{
    if (R->Ni == 0)
        return;
    FILE *f = CreateOutput(R, "velocity output file", name, CodeVelocity);
    R->Shown = 0;
    if (R->Ni > 0)
        EvaluateInto(R, f, R->Ni, method);
    else
        EvaluateGrid(R, f, method);
    Fprint(R->Err, "\r             \r");
    CloseOutput(R, f, CodeVelocity);
}
