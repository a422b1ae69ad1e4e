/* contours.cpp: the grid cut into potential triangles, and the contour
 * command file that names them.
 *
 * A cell with four usable corners A (lower left), B, C, D (upper right) is
 * split along its diagonal A-D; a cell with three gives the one triangle of
 * those three.  Every triangle is listed counter-clockwise.  The threads
 * cut the cells in chunks; the lines are written in cell order.
 */
#include <cfloat>

#include "base/check.h"
#include "base/diag.h"
#include "base/files.h"
#include "model/model.h"
#include "output/plots.h"
#include "base/rows.h"
#include "base/threads.h"



static double Min3(double a, double b, double c)
{
    double m = a < b ? a : b;
    return m < c ? m : c;
}

static double Max3(double a, double b, double c)
{
    double m = a > b ? a : b;
    return m > c ? m : c;
}

/* a triangle's lowest and highest of three values into the extent lo, hi */
static void Widen(double a, double b, double c, double *lo, double *hi)
{
    double m;
    if ((m = Min3(a, b, c)) < *lo) *lo = m;
    if ((m = Max3(a, b, c)) > *hi) *hi = m;
}

void WriteTriangle(Tris *t, double x1, double y1, double s1, double x2, double y2, double s2, double x3, double y3,
                   double s3)
{
    double v[9] = {x1, y1, s1, x2, y2, s2, x3, y3, s3};
    t->p += FormatRow(t->p, v, 9);
    Widen(s1, s2, s3, &t->e[0], &t->e[1]);
    Widen(x1, x2, x3, &t->e[2], &t->e[3]);
    Widen(y1, y2, y3, &t->e[4], &t->e[5]);
}

/* a corner of a cell: grid column c, row r */
struct Corner {
    int in;
    double x, y, u;
};

static Corner At(Run *R, int c, int r)
{
    int k = r * R->Nx + c;
    return Corner{R->Ing[k], R->Xg[c], R->Yg[r], R->Ug[k]};
}

static void Tri(Tris *t, const Corner &p, const Corner &q, const Corner &s)
{
    WriteTriangle(t, p.x, p.y, p.u, q.x, q.y, q.u, s.x, s.y, s.u);
}

/* the triangles of the cell between columns c-1, c and rows r-1, r */
static void WriteCell(Run *R, Tris *t, int c, int r)
{
    Corner A = At(R, c - 1, r - 1), B = At(R, c, r - 1), C = At(R, c - 1, r), D = At(R, c, r);
    int n = A.in + B.in + C.in + D.in;
    if (n == 4) {
        Tri(t, A, B, D);
        Tri(t, A, D, C);
    } else if (n == 3) {
        if (!A.in)
            Tri(t, C, B, D);
        else if (!B.in)
            Tri(t, A, D, C);
        else if (!C.in)
            Tri(t, A, B, D);
        else
            Tri(t, A, B, C);
    }
}

/* The cells, bottom row first and left to right, in chunks that the
   threads cut apart; each chunk's lines and extents go to its own place
   in the wave, and the caller writes the lines and widens the extents in
   chunk order: the same bytes and, as each extent keeps the first of equal
   values, the same extents at every thread count. */
enum { Cells = 512 }; /* cells a chunk */

struct TriJob {
    Run *R;
    long wave;    /* chunks a wave */
    char *text;   /* wave buffers of cap bytes */
    size_t cap;
    Tris *t;      /* the wave's chunks' places */
    FILE *f;
};

/* the cells of chunk k */
static void CellChunk(void *ctx, long k, int)
{
    const TriJob *J = (const TriJob *)ctx;
    Run *R = J->R;
    long n = (long)(R->Nx - 1) * (R->Ny - 1), v1 = (k + 1) * Cells < n ? (k + 1) * Cells : n;
    Tris *t = &J->t[k % J->wave];
    t->p = J->text + (size_t)(k % J->wave) * J->cap;
    t->e[0] = t->e[2] = t->e[4] = DBL_MAX;
    t->e[1] = t->e[3] = t->e[5] = -DBL_MAX;
    for (long v = k * Cells; v < v1; v++)
        WriteCell(R, t, (int)(v % (R->Nx - 1)) + 1, (int)(v / (R->Nx - 1)) + 1);
    KAVOR_CHECK((size_t)(t->p - (J->text + (size_t)(k % J->wave) * J->cap)) <= J->cap,
                "a chunk's lines within its share of the wave's buffer");
}

/* writes chunk k's lines and widens the extents by its own */
static void CellDone(void *ctx, long k)
{
    const TriJob *J = (const TriJob *)ctx;
    Run *R = J->R;
    CheckStop(R);
    const Tris *t = &J->t[k % J->wave];
    const char *p0 = J->text + (size_t)(k % J->wave) * J->cap;
    std::fwrite(p0, 1, (size_t)(t->p - p0), J->f);
    CheckOutput(R, J->f, 907);
    double *lo[3] = {&R->Umin, &R->Xpmin, &R->Ypmin}, *hi[3] = {&R->Umax, &R->Xpmax, &R->Ypmax};
    for (int i = 0; i < 3; i++) {
        if (t->e[2 * i] < *lo[i]) *lo[i] = t->e[2 * i];
        if (t->e[2 * i + 1] > *hi[i]) *hi[i] = t->e[2 * i + 1];
    }
}

/* the triangles of every cell, written to f */
static void WriteCells(Run *R, FILE *f)
{
    TriJob J;
    J.R = R;
    J.wave = WaveChunks();
    J.cap = (size_t)Cells * 2 * RowBytes(9);
    J.text = (char *)AllocArray(R, 908, (size_t)J.wave, J.cap);
    J.t = (Tris *)AllocArray(R, 908, (size_t)J.wave, sizeof(Tris));
    J.f = f;
    long n = (long)(R->Nx - 1) * (R->Ny - 1);
    RunWaves((n + Cells - 1) / Cells, J.wave, CellChunk, CellDone, &J);
    FreeArray(R, J.text);
    FreeArray(R, J.t);
}

void WriteContours(Run *R, const char *trifile, const char *cmdfile)
{
    KAVOR_CHECK(R->Nx >= 1 && R->Ny >= 1 && R->Xg && R->Yg && R->Ug && R->Ing, "a grid evaluated");
    FILE *f = CreateOutput(R, "potential file", trifile, 907);
    Fprint(f, "*TRIANGLES:  X1,Y1,S1  X2,Y2,S2  X3,Y3,S3\n");
    R->Umin = R->Xpmin = R->Ypmin = DBL_MAX;
    R->Umax = R->Xpmax = R->Ypmax = -DBL_MAX;
    WriteCells(R, f);
    CloseOutput(R, f, 907);
    if (R->Umin > R->Umax) /* no triangle at all: empty ranges */
        R->Umin = R->Umax = R->Xpmin = R->Xpmax = R->Ypmin = R->Ypmax = 0;

    FILE *g = CreateOutput(R, "plot file", cmdfile, 955);
    Fprint(g, "QM4\n!PLOT\nEQUAL\nNOAXES\nNOLEGEND\nCOLOR\n");
    Fprint(g, "%lG %lG %lG\n", R->Umin, R->Umax, (R->Umax - R->Umin) * 0.0625);
    Fprint(g, "NOTITLE\nX\n");
    Fprint(g, "%.9lG %.9lG\n", R->Xpmin, R->Xpmax);
    Fprint(g, "Y\n");
    Fprint(g, "%.9lG %.9lG\n", R->Ypmin, R->Ypmax);
    Fprint(g, "KAVOR.TRI\n!END\n");
    CloseOutput(R, g, 955);
}
