/* hodlr_units.cpp: the system in the tree's own units.
 *
 * x' = (x - c) / 2^k, with c the boundaries' centre when they lie far from
 * the origin (else 0) and 2^k the power of two that brings the larger side
 * of their box into [0.5, 1).  Both steps are exact: a difference of two
 * doubles within a factor of two of each other is exact, and so is a power
 * of two.  The tree, its proxy circles, its tolerances and its floors then
 * see the same numbers whatever the units of the input, and the single
 * layer never comes near the logarithmic kernel's degenerate scale (a
 * boundary of capacity 1: here every capacity is below 0.71).
 *
 * Laplace's equation keeps its form; only the kernel ln(1/r) does not:
 * ln(1/r) = ln(1/r') - k ln 2, so that
 *   G(i,l) = 2^k (G'(i,l) - k ln2 w'(l)),   w'(l) = the integral of node l's
 *   shape function, half of each of its two elements,
 * and with Q' = 2^k Q a collocation row  sum H U - sum G Q = b  becomes
 *   sum H U - sum G' Q' + k ln2 mu = b,     mu = sum over all nodes w'(l) Q'(l),
 * mu the discrete net flux out of the region.  mu is one more global
 * unknown, its equation mu - sum over the unknown Q' of w' Q' = the sum over
 * the given ones; the tree takes it as a term of its low-rank correction.
 * The system in these units is the system as given, exactly: the same
 * solution, and singular only where that is.  Tangential rows and given
 * derivatives scale by 2^k, U by nothing, a zero net flux by nothing; each
 * kind's given value and coefficient by the units the kinds' table gives
 * them (model/kinds.h): a convective node's dU/dN = a - h U keeps its form
 * with a' = 2^k a, h' = 2^k h, its -h U entering mu's equation.  The
 * global terms of the system as given are taken over as they stand: their
 * unknowns are of the units of U or of a total flux, which the change
 * leaves.
 */
#include "solver/hodlr_parts.h"

#include <cmath>
#include <cstring>

#include "base/diag.h"
#include "model/model.h"

namespace hodlr {

const double Ln2 = 0.69314718055994530942;

/* the log term's column: k ln 2 in every collocation row */
static double LogColumn(const System *s, int g, int r)
{
    return s->rowKind[r] == RowColl ? s->glob[g].param : 0.0;
}

/* its equation: mu less the net flux of the unknown dU/dN, of which a
   convective node's U column brings -h U */
static double LogRow(const System *s, int g, int c)
{
    if (c == s->nnode + g)
        return 1.0;
    if (s->colKind[c] == ColQ)
        return -FluxWeight(s, s->colNode[c]);
    if (s->colKind[c] == ColU && s->m.kind[s->colNode[c]] == KindR)
        return FluxWeight(s, s->colNode[c]) * RobinCoef(s, s->colNode[c]);
    return 0.0;
}

/* the centre of the values v[0..n-1] when moving them there is exact and
   worth it: when they lie farther from the origin than twice their spread
   (then every value is within a factor of two of the centre) */
static double Centre(const double *v, int n, double spread)
{
    double lo = v[0], hi = v[0];
    for (int j = 1; j < n; j++)
        lo = std::fmin(lo, v[j]), hi = std::fmax(hi, v[j]);
    double c = 0.5 * lo + 0.5 * hi;
    return std::fabs(c) > 2 * spread ? c : 0.0;
}

/* the larger side of the boundaries' box */
static double Spread(const Boundaries *m)
{
    double x0 = m->x[0], x1 = m->x[0], y0 = m->y[0], y1 = m->y[0];
    for (int j = 1; j < m->nb; j++) {
        x0 = std::fmin(x0, m->x[j]), x1 = std::fmax(x1, m->x[j]);
        y0 = std::fmin(y0, m->y[j]), y1 = std::fmax(y1, m->y[j]);
    }
    return std::fmax(x1 - x0, y1 - y0);
}

void OpenUnits(const System *s, Units *u)
{
    Run *R = s->run;
    const Boundaries *m = &s->m;
    const int nb = m->nb;
    std::memset(u, 0, sizeof *u);
    double spread = Spread(m);
    KAVOR_CHECK(spread > 0 && std::isfinite(spread), "boundaries of a finite, nonzero size");
    std::frexp(spread, &u->k);
    double cx = Centre(m->x, nb, spread), cy = Centre(m->y, nb, spread);
    u->x = (double *)AllocArray(R, CodeWork, (size_t)nb, sizeof(double));
    u->y = (double *)AllocArray(R, CodeWork, (size_t)nb, sizeof(double));
    u->lb = (double *)AllocArray(R, CodeWork, (size_t)nb, sizeof(double));
    u->val = (double *)AllocArray(R, CodeWork, (size_t)nb, sizeof(double));
    if (m->coef)
        u->coef = (double *)AllocArray(R, CodeWork, (size_t)nb, sizeof(double));
    u->E = (ElementConst *)AllocArray(R, CodeWork, (size_t)nb, sizeof(ElementConst));
    u->glob = (GlobalTerm *)AllocArray(R, CodeWork, (size_t)s->ng + 1, sizeof(GlobalTerm));
    for (int j = 0; j < nb; j++) {
        u->x[j] = std::ldexp(m->x[j] - cx, -u->k);
        u->y[j] = std::ldexp(m->y[j] - cy, -u->k);
        u->lb[j] = std::ldexp(m->lb[j], -u->k);
        /* each value by its units (model/kinds.h): a given U stays, a given
           derivative and a convective node's h are per unit of length */
        const KindInfo *kd = &Kinds[m->kind[j]];
        u->val[j] = std::ldexp(m->val[j], -kd->valueUnits * u->k);
        if (m->coef)
            u->coef[j] = std::ldexp(m->coef[j], -kd->coefUnits * u->k);
    }
    for (int j = 0; j < nb; j++) {
        int n = s->next[j];
        ComputeElement(u->x[j], u->y[j], u->x[n], u->y[n], &u->E[j]);
    }
    Boundaries mu = *m;
    mu.x = u->x, mu.y = u->y, mu.lb = u->lb, mu.val = u->val, mu.coef = u->coef, mu.E = u->E;
    for (int g = 0; g < s->ng; g++)
        u->glob[g] = s->glob[g];
    GlobalTerm *lg = &u->glob[s->ng];
    lg->column = LogColumn, lg->row = LogRow;
    lg->param = u->k * Ln2;
    BuildSystem(&u->s, &mu, u->glob, s->ng + 1, R, CodeWork);
    /* the given dU/dN's share of the net flux, a convective node's a among
       them (its -h U is in the row) */
    lg->rhs = 0;
    for (int l = 0; l < nb; l++)
        if (u->s.colQ[l] < 0)
            lg->rhs += FluxWeight(&u->s, l) * u->val[l];
}

void FromUnits(const Units *u, const System *s, const double *xu, double *x)
{
    KAVOR_CHECK(u->s.neq == s->neq + 1, "the system and the same in the tree's units");
    for (int c = 0; c < s->neq; c++)
        x[c] = s->colKind[c] == ColQ ? std::ldexp(xu[c], -u->k) : xu[c];
}

void CloseUnits(Units *u)
{
    Run *R = u->s.run;
    FreeSystem(&u->s);
    FreeArray(R, u->x), FreeArray(R, u->y), FreeArray(R, u->lb), FreeArray(R, u->val), FreeArray(R, u->coef);
    FreeArray(R, u->E), FreeArray(R, u->glob);
    std::memset(u, 0, sizeof *u);
}

} // namespace hodlr
