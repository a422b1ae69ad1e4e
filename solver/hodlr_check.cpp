/* hodlr_check.cpp: the refinement of the hierarchical solution against the
 * rows computed in full, and its checks: the componentwise residual on
 * sampled rows and a condition estimate.
 */
#include "solver/hodlr.h"
#include "solver/hodlr_parts.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/diag.h"
#include "model/model.h"
#include "base/threads.h"
#include "solver/isa.h"

namespace hodlr {

/* the nodes of a chunk of the exact residual, a multiple of every lane width */
enum { RefineNodes = 16 };
struct Refine {
    const Fast *f;
    const double *x; /* the solution, in the system's column order */
    double *r;       /* b - A x, in the system's row order */
    Progress *pr;
    long chunks;
};

/* b - A x on the collocation rows of the nodes of chunk k, each row computed
   in full, the lanes' rows at once, and summed as Dot sums */
static void RefineChunk(void *ctx, long k, int)
{
    const Refine *q = (const Refine *)ctx;
    const System *s = q->f->s;
    const int nb = s->m.nb, W = LaneWidth();
    KAVOR_CHECK(RefineNodes % W == 0, "a chunk a whole number of lane groups");
    double *a = Reals(q->f, CodeWork, s->neq), *gh = Reals(q->f, CodeWork, (size_t)2 * W * nb);
    double *g[8], *h[8];
    for (int l = 0; l < W; l++)
        g[l] = gh + (size_t)l * nb, h[l] = gh + (size_t)(W + l) * nb;
    int i1 = (int)std::min<long>((k + 1) * RefineNodes, nb);
    for (int i0 = (int)k * RefineNodes; i0 < i1; i0 += W) {
        std::fill(gh, gh + (size_t)2 * W * nb, 0.0);
        InfluenceRows(s, i0, g, h);
        for (int l = 0; l < W && i0 + l < i1; l++) {
            double b;
            CollocationRow(s, i0 + l, g[l], h[l], a, &b);
            q->r[s->rowC[i0 + l]] = b - Dot(a, q->x, s->neq);
        }
    }
    Drop(q->f, a);
    Drop(q->f, gh);
}

/* shows the progress after chunk k, on the caller's thread */
static void RefineDone(void *ctx, long k)
{
    const Refine *q = (const Refine *)ctx;
    Show(q->pr, (double)(k + 1), (double)q->chunks);
    CheckStop(q->f->run);
}

/* one step of refinement: x += M~^-1 (b - A x), the residual from the
   exact rows, so that x is the solution of the exactly computed system to
   well within what the skeletons' tolerance allows */
void RefineOnce(const Fast *f, double *x)
{
    const System *s = f->s;
    double *r = Reals(f, CodeWork, s->neq), *y = Reals(f, CodeWork, f->nx);
    Progress pr = {f->run->Err, "refining", -1};
    Refine q = {f, x, r, &pr, (s->m.nb + RefineNodes - 1) / RefineNodes};
    RunWaves(q.chunks, WaveChunks(), RefineChunk, RefineDone, &q);
    EndProgress(&pr);
    /* the tangential, zero-net-flux and global rows, a few entries each */
    double *a = Reals(f, CodeWork, s->neq);
    for (int row = s->m.nb; row < s->neq; row++) {
        double b;
        SystemRow(s, row, a, &b, NULL, NULL);
        r[row] = b - Dot(a, x, s->neq);
    }
    Drop(f, a);
    /* the residual in the tree's form: a stand-in row's is its plain row's */
    for (int a2 = 0; a2 < f->nit; a2++) {
        int row = f->row[a2];
        y[a2] = s->rowKind[row] == RowFlux ? r[row] : RowScale(s, FormTree, row) * r[row];
    }
    for (int g = 0; g < s->ng; g++)
        y[f->nit + g] = r[s->nnode + g];
    SolveAll(f, y);
    for (int a2 = 0; a2 < f->nit; a2++)
        x[f->col[a2]] += y[a2];
    for (int g = 0; g < s->ng; g++)
        x[s->nnode + g] += y[f->nit + g];
    Drop(f, r);
    Drop(f, y);
}

/* the largest componentwise residual |b - a x| / (|a| |x| + |b|) of x on 32
   rows of the system spread over it and on every row that is not a
   collocation row (tangential, zero net flux, global: a few entries each),
   each computed in full */
double SampledResidual(const Fast *f, const System *s, const double *x)
{
    double *a = Reals(f, CodeWork, s->neq), *gi = Reals(f, CodeWork, s->m.nb), *hi = Reals(f, CodeWork, s->m.nb);
    double worst = 0;
    int last = -1;
    for (int q = 0; q < 32; q++) {
        int r = (int)(((long)(2 * q + 1) * s->neq) / 64);
        if (r == last)
            continue;
        last = r;
        double b, d = 0, mag = 0;
        SystemRow(s, r, a, &b, gi, hi);
        for (int c = 0; c < s->neq; c++)
            d += a[c] * x[c], mag += std::fabs(a[c] * x[c]);
        mag += std::fabs(b);
        double e = mag > 0 ? std::fabs(b - d) / mag : 0;
        if (!(e <= worst))
            worst = e;
    }
    /* every row that is not a collocation row, a few entries each, in full */
    int *cols = Ints(f, CodeWork, s->neq);
    for (int r = s->m.nb; r < s->neq; r++) {
        double b, d = 0, mag = 0;
        int n = OtherEntries(s, FormPlain, r, cols, a, &b);
        for (int q = 0; q < n; q++)
            d += a[q] * x[cols[q]], mag += std::fabs(a[q] * x[cols[q]]);
        mag += std::fabs(b);
        double e = mag > 0 ? std::fabs(b - d) / mag : 0;
        if (!(e <= worst))
            worst = e;
    }
    Drop(f, cols);
    Drop(f, a);
    Drop(f, gi);
    Drop(f, hi);
    return worst;
}

static double Norm(const double *v, int n)
{
    double s = 0;
    for (int i = 0; i < n; i++)
        s += v[i] * v[i];
    return std::sqrt(s);
}

/* the condition estimate: a few steps of the power method on the tree
   (the identity at the global unknowns) and on the inverse of the whole,
   from the same start */
double Condition(const Fast *f)
{
    int n = f->nx;
    double *v = Reals(f, CodeWork, n), *w = Reals(f, CodeWork, n);
    double big = 0, inv = 0;
    for (int pass = 0; pass < 2; pass++) {
        for (int i = 0; i < n; i++)
            v[i] = (i % 3 == 0 ? 1.0 : i % 3 == 1 ? -0.5 : 0.25);
        double nv = Norm(v, n);
        for (int step = 0; step < 4; step++) {
            for (int i = 0; i < n; i++)
                v[i] /= nv;
            if (pass == 0) {
                std::fill(w, w + n, 0.0);
                ApplyTree(f, v, w);
                std::copy(v + f->nit, v + n, w + f->nit);
            } else {
                std::memcpy(w, v, sizeof(double) * n);
                SolveAll(f, w);
            }
            nv = Norm(w, n);
            std::swap(v, w);
        }
        (pass == 0 ? big : inv) = nv;
    }
    Drop(f, v);
    Drop(f, w);
    return big * inv;
}

} // namespace hodlr

using namespace hodlr;

const FastLimits FastDefaults = {1e-12, 1e-10, 1e10, 20000};

void FastCheck(const Run *R, const FastReport *rep, const FastLimits *lim)
{
    if (!(rep->residual <= lim->residual))
        Fail(R, CodeResidual, "hierarchical solution inaccurate (residual %.2lE)", rep->residual);
    if (!(rep->cond <= lim->cond))
        Fail(R, CodeCond, "simultaneous equations are ill-conditioned (condition estimate %.2lE)", rep->cond);
}

