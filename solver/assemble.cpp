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
#include "solver/isa.h"
#include "solver/elements.h"
#include "solver/solve.h"
#include "solver/solvers.h"
#include "solver/system.h"

void AllocSystem(Run *R, bool dense)
{
    R->Neq = R->Nb + R->Ntan;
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

void DistributeSolution(Run *R, const System *s)
{
    PrintLabel(R->Out, "reordering solution set");
    for (int m = 0; m < R->Nb; m++) {
        const KindInfo *k = &Kinds[R->Kind[m]];
        if (k->column == 1)
            R->dUdN[m] = R->Ub[m];
        else if (k->column == 2)
            R->dUdT[m] = R->Ub[m];
        if (k->unknownQ)
            R->dUdN[m] = R->Svec[s->colQ[m]];
        if (k->unknownU)
            R->Ub[m] = R->Svec[s->colU[m]];
    }
    Fprint(R->Out, "OK\n");
    PrintLabel(R->Out, "calculating tangentials");
    for (int m = 0; m < R->Nb; m++)
        if (!Kinds[R->Kind[m]].tangential) {
            int n = s->pred[m];
            R->dUdT[m] = (R->Ub[m] - R->Ub[n]) / R->Lb[m];
        }
    Fprint(R->Out, "OK\n");
}

void RunBoundaries(Run *R, Boundaries *m)
{
    if (!R->Kind) {
        R->Kind = (int *)AllocArray(R, 221, (size_t)R->Nb, sizeof(int));
        for (int j = 0; j < R->Nb; j++)
            R->Kind[j] = KindOfType(R->Bc[j]);
    }
    m->nb = R->Nb, m->nbnd = R->Nbnd;
    m->x = R->Xb, m->y = R->Yb, m->lb = R->Lb, m->val = R->Ub;
    m->kind = R->Kind, m->ibnd = R->Ibnd, m->bou = R->Bou, m->pnt = R->Pnt;
    m->E = RunElements(R);
}

void OpenSystem(Run *R, System *s)
{
    Boundaries m;
    RunBoundaries(R, &m);
    BuildSystem(s, &m, NULL, 0, R, 221);
    KAVOR_CHECK(s->neq == R->Nb + R->Ntan, "the run's count of equations");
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
