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

/* b - a x of every row that is not a collocation row (tangential, zero
   net flux, global: a few entries each), in full, into r (in the system's
   row order) unless it is NULL; returns the largest componentwise residual
   |b - a x| / (|a| |x| + |b|) among them */
static double OtherResidual(const Fast *f, const double *x, double *r)
{
    const System *s = f->s;
    int *cols = Ints(f, CodeWork, s->neq);
    double *a = Reals(f, CodeWork, s->neq), worst = 0;
    for (int row = s->m.nb; row < s->neq; row++) {
        double b, d = 0, mag = 0;
        int k = OtherEntries(s, FormPlain, row, cols, a, &b);
        for (int q = 0; q < k; q++)
            d += a[q] * x[cols[q]], mag += std::fabs(a[q] * x[cols[q]]);
        if (r)
            r[row] = b - d;
        mag += std::fabs(b);
        double e = mag > 0 ? std::fabs(b - d) / mag : 0;
        if (!(e <= worst))
            worst = e;
    }
    Drop(f, cols);
    Drop(f, a);
    return worst;
}

/* r = b - A x on every row of the system as it stands, in its row order,
   and the whole residual: the collocation rows' by the fast sums at the
   nodes (FastCollocationResidual, relative to the largest size of a row's
   parts), the other rows' componentwise from their entries; H is H(i,i) */
static double WholeResidual(const Fast *f, const double *H, const double *x, double *r)
{
    const System *s = f->s;
    double w = FastCollocationResidual(s, x, H, ResidualTolerance, CodeWork, r), o = OtherResidual(f, x, r);
    return !(o <= w) ? o : w; /* a NaN wins */
}

/* x += M~^-1 r: the residual r (in the system's row order) taken to the
   tree's form, a stand-in row's as its plain row's */
static void Correct(const Fast *f, const double *r, double *x)
{
    const System *s = f->s;
    double *y = Reals(f, CodeWork, f->nx);
    for (int a = 0; a < f->nit; a++) {
        int row = f->row[a];
        y[a] = s->rowKind[row] == RowFlux ? r[row] : RowScale(s, FormTree, row) * r[row];
    }
    for (int g = 0; g < s->ng; g++)
        y[f->nit + g] = r[s->nnode + g];
    SolveAll(f, y);
    for (int a = 0; a < f->nit; a++)
        x[f->col[a]] += y[a];
    for (int g = 0; g < s->ng; g++)
        x[s->nnode + g] += y[f->nit + g];
    Drop(f, y);
}

int Refine(const Fast *f, double *x, int steps, double *whole)
{
    const System *s = f->s;
    double *r = Reals(f, CodeWork, s->neq), *H = Reals(f, CodeWork, s->m.nb), *keep = Reals(f, CodeWork, s->neq);
    Progress pr = {f->run->Err, "refining", -1};
    FastDiagonalOfH(s, ResidualTolerance, CodeWork, H);
    double last = WholeResidual(f, H, x, r);
    int k = 0;
    /* while a step gains at least half of the residual, and it is above
       the rounding of its parts */
    for (; k < steps && last > RefineGoal; k++) {
        Show(&pr, k, steps);
        CheckStop(f->run);
        std::copy(x, x + s->neq, keep);
        Correct(f, r, x);
        double e = WholeResidual(f, H, x, r);
        if (!(e <= 0.5 * last)) {
            if (!(e <= last)) /* a step that loses is undone */
                std::copy(keep, keep + s->neq, x);
            else
                last = e;
            k++;
            break;
        }
        last = e;
    }
    Show(&pr, 1, 1);
    EndProgress(&pr);
    Drop(f, r);
    Drop(f, H);
    Drop(f, keep);
    *whole = last;
    return k;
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
        StopPoint(f->run);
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
    double other = OtherResidual(f, x, NULL);
    if (!(other <= worst))
        worst = other;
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
            StopPoint(f->run);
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

const FastLimits FastDefaults = {1e-11, 1e-10, 1e10, 4};

void FastCheck(const Run *R, const FastReport *rep, const FastLimits *lim)
{
    if (!(rep->residual <= lim->residual))
        Fail(R, CodeResidual, "hierarchical solution inaccurate (residual %.2lE)", rep->residual);
    if (!(rep->whole <= lim->residual))
        Fail(R, CodeResidual, "hierarchical solution inaccurate (whole residual %.2lE)", rep->whole);
    if (!(rep->cond <= lim->cond))
        Fail(R, CodeCond, "simultaneous equations are ill-conditioned (condition estimate %.2lE)", rep->cond);
}

