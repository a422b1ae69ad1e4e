/* hodlr.cpp: the hierarchical solve, phase after phase: the tree, the
 * skeletons from the leaves up, the factors, the correction of the rows and
 * columns the tree holds by stand-ins, the solve, its refinement and its
 * checks.  The clusters of one depth are shared out to the threads, each
 * computed alone in a fixed order, so every run gives the same bits at
 * every thread count.
 */
#include "solver/hodlr.h"
#include "solver/hodlr_parts.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <time.h>

#include "base/diag.h"
#include "model/model.h"
#include "base/threads.h"
#include "solver/isa.h"

namespace hodlr {

void Show(Progress *p, double done, double total)
{
    long pc = total > 0 ? (long)(100.0 * done / total) : 100; /* nothing to do is done */
    if (pc != p->shown)
        Fprint(p->err, "\r%s %li%%", p->label, pc), p->shown = pc;
}

void EndProgress(const Progress *p)
{
    if (p->shown < 0)
        return;
    char blank[40];
    size_t n = std::strlen(p->label) + 5;
    assert(n < sizeof blank);
    std::memset(blank, ' ', n);
    blank[n] = 0;
    Fprint(p->err, "\r%s\r", blank);
}

static double Seconds(void)
{
    struct timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + 1e-9 * t.tv_nsec;
}

/* the clusters of a depth, for the threads */
struct Depth {
    Fast *f;
    const int *c;
    bool factor;
};

static void DepthChunk(void *ctx, long k, int)
{
    const Depth *d = (const Depth *)ctx;
    if (d->factor) {
        /* a cluster's factors, then, unless it is the root, its Z, which
           its parent's coupling takes */
        int c = d->c[k];
        Cluster *t = &d->f->cl[c];
        FactorCluster(d->f, c);
        if (c != 0 && !t->fault)
            ClusterZ(d->f, c);
    } else if (d->c[k / 2] != 0) {
        /* the row skeleton of a cluster, or its column skeleton: apart */
        Skeleton(d->f, &d->f->cl[d->c[k / 2]], k % 2 == 0);
    }
}

/* the skeletons or the factors of every cluster, the deepest first, with
   the progress shown after each depth by the items done */
static void Levels(Fast *f, Progress *pr, bool factor)
{
    double total = 0, done = 0;
    for (int c = factor ? 0 : 1; c < f->ncl; c++)
        total += f->cl[c].i1 - f->cl[c].i0;
    for (int o = 0; o < f->ncl;) {
        int e = o;
        while (e < f->ncl && f->cl[f->order[e]].depth == f->cl[f->order[o]].depth)
            e++;
        Depth d = {f, f->order + o, factor};
        RunChunks(factor ? e - o : 2 * (e - o), DepthChunk, &d);
        /* a singular factor, the first in the clusters' order, ends the run
           here, on the caller's thread */
        for (int q = o; q < e; q++)
            if (f->cl[f->order[q]].fault)
                Fail(f->run, f->cl[f->order[q]].fault, "simultaneous equations are singular (no solution)");
        for (int q = o; q < e; q++)
            if (factor || f->order[q] != 0)
                done += f->cl[f->order[q]].i1 - f->cl[f->order[q]].i0;
        Show(pr, done, total);
        CheckStop(f->run);
        o = e;
    }
}

} // namespace hodlr

using namespace hodlr;

/* the solve of the system s, in the tree's units, into x */
static void SolveInUnits(const System *s, const FastLimits *lim, double *x, FastReport *rep)
{
    double t0 = Seconds();
    Fast F;
    std::memset(&F, 0, sizeof F);
    std::mutex lock;
    uint64_t held = 0;
    F.held = &held;
    F.s = s;
    F.run = s->run;
    F.lock = &lock;
    F.tol = lim->tol;
    ProxyDirections(F.ux, F.uy);
    BuildTree(&F);
    /* the skeletons, from the leaves up, a depth at a time: the clusters of
       one depth apart on the threads, each alone */
    Isa();
    Progress pr = {F.run->Err, "compressing", -1}, pf = {F.run->Err, "factorising", -1};
    Levels(&F, &pr, false);
    EndProgress(&pr);
    SweepPlaces(&F);
    rep->seconds[0] = Seconds() - t0, t0 = Seconds();
    Levels(&F, &pf, true);
    EndProgress(&pf);
    OpenCorrection(&F);
    rep->seconds[1] = Seconds() - t0, t0 = Seconds();
    /* x = M~^-1 b, from the items to the system's columns */
    double *y = Reals(&F, CodeWork, F.nx);
    RightSide(&F, y);
    SolveAll(&F, y);
    for (int a = 0; a < F.nit; a++)
        x[F.col[a]] = y[a];
    for (int g = 0; g < s->ng; g++)
        x[s->nnode + g] = y[F.nit + g];
    rep->refined = Refine(&F, x, lim->refine, &rep->whole);
    for (int c = 0; c < s->neq; c++)
        if (!std::isfinite(x[c]))
            Fail(F.run, CodeFinite, "hierarchical solution is not finite");
    int rank = 0;
    for (int c = 1; c < F.ncl; c++)
        rank = std::max(rank, std::max(F.cl[c].kr, F.cl[c].kc));
    rep->rank = rank;
    rep->bytes = held;
    rep->residual = SampledResidual(&F, s, x);
    rep->cond = Condition(&F);
    rep->seconds[2] = Seconds() - t0;
    Drop(&F, y);
    FreeFast(&F);
}

void FastSolve(const System *s, const FastLimits *lim, double *x, FastReport *rep)
{
    KAVOR_CHECK(s->neq == s->nnode + s->ng && s->neq >= 1 && x && lim->tol > 0, "a system to solve into x");
    Units u;
    OpenUnits(s, &u);
    double *xu = (double *)AllocArray(s->run, CodeWork, (size_t)u.s.neq, sizeof(double));
    SolveInUnits(&u.s, lim, xu, rep);
    FromUnits(&u, s, xu, x);
    FreeArray(s->run, xu);
    CloseUnits(&u);
}
