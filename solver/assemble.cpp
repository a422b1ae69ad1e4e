/* assemble.cpp: the run's arranged system, the dense path (the influence
 * matrices, the system arranged from them), the hierarchical one, and the
 * distribution of the solution.
 *
 * The class of a node, the order of the unknowns and of the rows and the
 * computation of every row are the arranged system's (solver/system.h);
 * here the dense path runs them over all rows, in threads.
 */
#include "solver/assemble.h"

#include <cassert>

#include "base/diag.h"
#include "base/threads.h"
#include "model/kinds.h"
#include "model/model.h"
#include "solver/hodlr.h"
#include "solver/particular.h"
#include "solver/isa.h"
#include "solver/elements.h"
#include "solver/solve.h"
#include "solver/solvers.h"
#include "solver/system.h"

void AllocSystem(Run *R, bool dense)
{
    R->Neq = R->Nb + R->Ntan + GlobalTerms(R);
    PrintLabel(R->Out, "number of simultaneous equations");
    Fprint(R->Out, "%li\n", (long)R->Neq);
    PrintLabel(R->Out, "allocating memory");
    size_t n = (size_t)R->Neq;
    R->Col = (int *)AllocArray(R, 356, n, sizeof(int));
    R->Bvec = (double *)AllocArray(R, 357, n, sizeof(double));
    R->Svec = (double *)AllocArray(R, 358, n, sizeof(double));
    if (dense) {
        NoteDenseNeed(R, R->Nb);
        R->Amat = AllocSquare(R, 359, 361, n);
        ClearErrorNote(R);
    }
    PrintMemory(R);
}

/* the collocation rows in chunks of lane groups, which the threads fill
   apart: each group writes its own rows of G and H alone */
struct Rows {
    Run *R;
    const System *s;
    int W, per; /* lanes; rows a chunk, a multiple of W */
};

/* the rows of chunk k */
static void InfluenceChunk(void *ctx, long k, int)
{
    const Rows *J = (const Rows *)ctx;
    Run *R = J->R;
    int i1 = (int)(k + 1) * J->per < R->Nb ? (int)(k + 1) * J->per : R->Nb;
    for (int i = (int)k * J->per; i < i1; i += J->W)
        InfluenceRows(J->s, i, R->G + i, R->H + i);
}

/* shows the progress over the rows of chunk k */
static void InfluenceDone(void *ctx, long k)
{
    const Rows *J = (const Rows *)ctx;
    const Run *R = J->R;
    CheckStop(R);
    int i1 = (int)(k + 1) * J->per < R->Nb ? (int)(k + 1) * J->per : R->Nb;
    for (int l = (int)k * J->per; l < i1; l++)
        Fprint(R->Err, "\rdetermining equation for node %li", (long)(l + 1));
}

void AssembleInfluence(Run *R, const System *s)
{
    Rows J;
    J.R = R;
    J.s = s;
    J.W = LaneWidth(), J.per = 16; /* a multiple of every lane width */
    assert(J.per % J.W == 0);
    RunWaves((R->Nb + J.per - 1) / J.per, WaveChunks(), InfluenceChunk, InfluenceDone, &J);
    Fprint(R->Err, "\r");
    PrintLabel(R->Out, "nodal point equations");
    Fprint(R->Out, "%li\n", (long)R->Nb);
}

enum { ArrangeRows = 64 }; /* collocation rows a chunk */

/* the collocation rows of chunk k, each from the rows of G and H at its node */
static void ArrangeChunk(void *ctx, long k, int)
{
    const System *s = (const System *)ctx;
    Run *R = s->run;
    int r1 = (int)(k + 1) * ArrangeRows < R->Nb ? (int)(k + 1) * ArrangeRows : R->Nb;
    for (int r = (int)k * ArrangeRows; r < r1; r++) {
        int i = s->rowNode[r];
        CollocationRow(s, i, R->G[i], R->H[i], R->Amat[r], &R->Bvec[r]);
    }
}

void ArrangeSystem(Run *R, const System *s)
{
    KAVOR_CHECK(s->run == R && s->neq == R->Neq && R->Amat, "the run's own system and its matrix");
    PrintLabel(R->Out, "resorting boundary conditions");
    RunChunks((R->Nb + ArrangeRows - 1) / ArrangeRows, ArrangeChunk, (void *)s);
    for (int r = R->Nb; r < R->Neq; r++)
        OtherRow(s, FormPlain, r, R->Amat[r], &R->Bvec[r]);
    for (int l = 0; l < R->Nb; l++)
        R->Col[l] = s->colU[l];
    Fprint(R->Out, "OK\n");
}

/* the balance of the fluxes of a run with sources or a density: the net
   flux out through the boundaries, the strengths and the density times the
   net area, which sum to zero */
static void Balance(Run *R)
{
    double out = 0, src = 0;
    for (int b = 0; b < R->Nbnd; b++)
        out += NetFlux(R, b);
    for (int k = 0; k < R->Ns; k++)
        src += R->Qs[k];
    R->FluxOut = out, R->FluxSources = src, R->FluxDensity = R->Fd * R->Anet;
    PrintLabel(R->Out, "net flux out, sources, f*area, sum");
    Fprint(R->Out, "%.9lE, %.9lE, %.9lE, %.2lE\n", out, src, R->FluxDensity, out + src + R->FluxDensity);
}

void DistributeSolution(Run *R, const System *s)
{
    PrintLabel(R->Out, "reordering solution set");
    if (HasParticular(R)) {
        R->Uh = (double *)AllocArray(R, 221, (size_t)R->Nb, sizeof(double));
        R->Qh = (double *)AllocArray(R, 221, (size_t)R->Nb, sizeof(double));
    }
    for (int m = 0; m < R->Nb; m++) {
        /* the harmonic part's, then the particular part added: a given
           value stays as given */
        double u, q;
        NodeValue(s, R->Svec, m, &u, &q);
        if (R->Uh) {
            R->Uh[m] = u, R->Qh[m] = q;
            u += R->Up[m], q += R->Qp[m];
        }
        switch (R->Kind[m]) {
        case KindU: R->dUdN[m] = q; break;
        case KindQ: R->dUdN[m] = R->Ub[m], R->Ub[m] = u; break;
        case KindT: R->dUdT[m] = R->Ub[m], R->dUdN[m] = q, R->Ub[m] = u; break;
        default: /* convective */
            R->dUdN[m] = R->Hb[m] * (R->Ur[m] - u), R->Ub[m] = u;
        }
    }
    Fprint(R->Out, "OK\n");
    PrintLabel(R->Out, "calculating tangentials");
    for (int m = 0; m < R->Nb; m++)
        if (!Kinds[R->Kind[m]].tangential) {
            int n = s->pred[m];
            R->dUdT[m] = (R->Ub[m] - R->Ub[n]) / R->Lb[m];
        }
    Fprint(R->Out, "OK\n");
    if (HasParticular(R))
        Balance(R);
}

void RunBoundaries(Run *R, Boundaries *m)
{
    if (!R->Kind) {
        R->Kind = (int *)AllocArray(R, 221, (size_t)R->Nb, sizeof(int));
        for (int j = 0; j < R->Nb; j++)
            R->Kind[j] = KindOfType(R->Bc[j]);
        if (R->Extended)
            ParticularGivenValues(R);
    }
    m->nb = R->Nb, m->nbnd = R->Nbnd;
    m->x = R->Xb, m->y = R->Yb, m->lb = R->Lb, m->val = R->Vh ? R->Vh : R->Ub;
    m->coef = R->Hb, m->flux = R->Fbnd;
    m->kind = R->Kind, m->ibnd = R->Ibnd, m->bou = R->Bou, m->pnt = R->Pnt;
    m->E = RunElements(R);
}

/* with a particular part, the net flux of the harmonic part out through
   each hole whose zero-net-flux row is the system's: the particular part's
   net flux there, as the row sums it, with the sign changed, so that the
   whole dU/dN has none */
static void HoleFluxes(Run *R, System *s)
{
    if (!R->Qp || R->Fbnd)
        return;
    R->Fbnd = (double *)AllocArray(R, 221, (size_t)R->Nbnd, sizeof(double));
    for (int r = 0; r < s->neq; r++)
        if (s->rowKind[r] == RowFlux) {
            int b = R->Bou[s->rowNode[r]];
            double f = 0;
            for (int p = R->Ibnd[b]; p < R->Ibnd[b + 1]; p++)
                f += FluxWeight(s, p) * R->Qp[p];
            R->Fbnd[b] = -f;
        }
    s->m.flux = R->Fbnd;
}

/* The conservation of the harmonic part's flux, with a particular part: a
   constant C added to every collocation equation, fixed by the equation
   that the net flux of U_h out through all boundaries, summed over the
   linear elements as NetFlux sums it, is zero.  The exact solution has C =
   0 and a zero net flux; the discrete one, without it, a net flux of the
   order of the discretisation's error.  With it the net flux of dU/dN plus
   the strengths and the density times the area is zero to rounding, as the
   particular part's own flux is exact (solver/particular.h).  Its column:
   1 in every collocation row; its row: each node's flux weight at its
   dU/dN, -h times it at a convective node's U; its right-hand side the
   given dU/dN's share, with the sign changed.  C is of U's units and a net
   flux of none, so the tree's units take the term as it stands. */
static double ConservationColumn(const System *s, int, int r)
{
    return s->rowKind[r] == RowColl ? 1.0 : 0.0;
}

static double ConservationRow(const System *s, int, int c)
{
    int l = s->colNode[c];
    if (s->colKind[c] == ColQ)
        return FluxWeight(s, l);
    if (s->colKind[c] == ColU && s->m.kind[l] == KindR)
        return -FluxWeight(s, l) * RobinCoef(s, l);
    return 0.0;
}

int GlobalTerms(const Run *R)
{
    return HasParticular(R) ? 1 : 0;
}

void OpenSystem(Run *R, System *s)
{
    Boundaries m;
    RunBoundaries(R, &m);
    int ng = GlobalTerms(R);
    GlobalTerm *g = NULL;
    if (ng) {
        g = (GlobalTerm *)AllocArray(R, 221, 1, sizeof(GlobalTerm));
        g->column = ConservationColumn, g->row = ConservationRow;
    }
    BuildSystem(s, &m, g, ng, R, 221);
    HoleFluxes(R, s);
    if (g) {
        g->rhs = 0;
        for (int l = 0; l < R->Nb; l++)
            if (s->colQ[l] < 0 && KnownInRows(s, l))
                g->rhs -= FluxWeight(s, l) * s->m.val[l];
    }
    KAVOR_CHECK(s->neq == R->Nb + R->Ntan + ng, "the run's count of equations");
}

void SolveDense(Run *R, const System *s)
{
    AssembleInfluence(R, s);
    ArrangeSystem(R, s);
    SolveLinear(R, R->Amat, R->Bvec, R->Svec, R->Neq);
}

void SolveHierarchical(Run *R, const System *s)
{
    PrintLabel(R->Out, "resorting boundary conditions");
    Fprint(R->Out, "OK\n");
    FastReport r;
    FastSolve(s, &FastDefaults, R->Svec, &r);
    PrintLabel(R->Out, "hierarchical rank, memory, residuals, condition");
    Fprint(R->Out, "%li, %li KB, %.2lE, %.2lE, %.2lE\n", (long)r.rank, (long)KBytes(r.bytes), r.residual, r.whole,
           r.cond);
    FastCheck(R, &r, &FastDefaults);
    PrintLabel(R->Out, "simultaneous equations");
    Fprint(R->Out, "%li\n", (long)R->Neq);
}

void ReleaseSystem(Run *R)
{
    for (int i = 0; R->G && i < R->Nb; i++) {
        FreeArray(R, R->G[i]);
        FreeArray(R, R->H[i]);
    }
    for (int i = 0; R->Amat && i < R->Neq; i++)
        FreeArray(R, R->Amat[i]);
    FreeArray(R, R->G), FreeArray(R, R->H), FreeArray(R, R->Amat);
    FreeArray(R, R->Bvec), FreeArray(R, R->Svec), FreeArray(R, R->Col);
    R->G = R->H = R->Amat = NULL;
    R->Bvec = R->Svec = NULL;
    R->Col = NULL;
}

double NetFlux(const Run *R, int b)
{
    assert(b >= 0 && b < R->Nbnd);
    double f = 0;
    for (int m = R->Ibnd[b]; m < R->Ibnd[b + 1]; m++) {
        int n = InputPredecessor(R, m);
        f += R->Lb[m] * (R->dUdN[n] + R->dUdN[m]) * 0.5;
    }
    return f;
}
