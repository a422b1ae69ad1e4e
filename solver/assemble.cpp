/* assemble.cpp: influence matrices, the system by boundary-condition class,
 * and the distribution of its solution.
 *
 * Collocation at node i gives sum_l H[i][l] U(l) - sum_l G[i][l] Q(l) = 0
 * with Q = dU/dN.  The unknowns, in column order: Q of every node of class
 * 0 or 2, then U of every class 1 node, then U of every class 2 node.  The
 * rows: collocation at the class 0 and 2 nodes, at the class 1 nodes, then
 * one tangential row per class 2 node.
 */
#include "solver/assemble.h"

#include <cassert>

#include "base/diag.h"
#include "base/threads.h"
#include "model/model.h"
#include "solver/elements.h"
#include "solver/hodlr.h"
#include "solver/integrals.h"
#include "solver/solve.h"
#include "solver/system.h"

void AllocSystem(Run *R)
{
    R->Neq = R->Nb + R->Ntan;
    PrintLabel(R->Out, "number of simultaneous equations");
    Fprint(R->Out, "%li\n", (long)R->Neq);
    PrintLabel(R->Out, "allocating memory");
    size_t n = (size_t)R->Neq;
    R->Col = (int *)AllocArray(R, 356, n, sizeof(int));
    R->Bvec = (double *)AllocArray(R, 357, n, sizeof(double));
    R->Svec = (double *)AllocArray(R, 358, n, sizeof(double));
    if (!R->Fast)
        R->Amat = AllocSquare(R, 359, 361, n);
    PrintMemory(R);
}

/* the element j-k holds the collocation node i: its single-layer weights
   into row i of G; it has no double layer there */
static void AddSelf(Run *R, double *Gi, int i, int j, int k)
{
    double gn, gf;
    SelfIntegrals(R, R->Xb[j], R->Yb[j], R->Xb[k], R->Yb[k], &gn, &gf);
    Gi[j] += j == i ? gn : gf;
    Gi[k] += j == i ? gf : gn;
}

/* the weights of the element j-k at the collocation node i into row i of G
   and H; the double layer also goes to the diagonal, so that the rows of H
   sum to zero */
static inline void AddElement(double *Gi, double *Hi, int i, int j, int k, double g1, double g2, double h1,
                              double h2)
{
    Hi[i] -= h1 + h2;
    Hi[j] += h1;
    Gi[j] += g1;
    Hi[k] += h2;
    Gi[k] += g2;
}

/* Rows i0 .. i0+W-1 of G and H, one collocation node per lane (rows past
   the last node repeat it and are not stored): each node is viewed once
   from all lanes and serves the element that ends there and the one that
   starts there.  An element that holds a lane's own node gives that row its
   self weights instead; every lane performs the operations of the one-lane
   form in the same order, so every width gives the same bits. */
template <class V> static KAVOR_INLINE void InfluenceLanes(Run *R, const ElementConst *E, int i0)
{
    enum { W = sizeof(V) / sizeof(double) };
    assert(i0 >= 0 && i0 < R->Nb && i0 % W == 0);
    int rows[W], nr = 0;
    V x, y;
    for (int l = 0; l < W; l++) {
        int i = i0 + l < R->Nb ? i0 + l : R->Nb - 1;
        nr += i0 + l < R->Nb;
        rows[l] = i;
        x[l] = R->Xb[i];
        y[l] = R->Yb[i];
    }
    assert(nr >= 1 && nr <= W && (nr == W || i0 + nr == R->Nb));
    for (int b = 0; b < R->Nbnd; b++) {
        int s = R->Ibnd[b], e = R->Ibnd[b + 1] - 1;
        NodeView<V> n1, n2, first;
        ViewNode(x, y, R->Xb[s], R->Yb[s], &first);
        n1 = first;
        for (int j = s; j <= e; j++) {
            int k = j < e ? j + 1 : s;
            if (j < e)
                ViewNode(x, y, R->Xb[k], R->Yb[k], &n2);
            else
                n2 = first;
            ElementView<V> w;
            V g1, g2, h1, h2;
            ViewElement(&E[j], &n1, &n2, &w);
            WeightsFrom(&E[j], &n1, &n2, &w, &g1, &g2, &h1, &h2);
            for (int l = 0; l < nr; l++) {
                int i = rows[l];
                if (j == i || k == i)
                    AddSelf(R, R->G[i], i, j, k);
                else
                    AddElement(R->G[i], R->H[i], i, j, k, g1[l], g2[l], h1[l], h2[l]);
            }
            n1 = n2;
        }
    }
}

/* the rows of one group of lanes */
struct Influence {
    template <class V> static KAVOR_INLINE void Run(::Run *R, const ElementConst *E, int i0)
    {
        InfluenceLanes<V>(R, E, i0);
    }
};

/* the collocation rows in chunks of lane groups, which the threads fill
   apart: each group writes its own rows of G and H alone */
struct Rows {
    Run *R;
    const ElementConst *E;
    int W, per; /* lanes; rows a chunk, a multiple of W */
};

/* the rows of chunk k */
static void InfluenceChunk(void *ctx, long k, int)
{
    const Rows *J = (const Rows *)ctx;
    Run *R = J->R;
    int i1 = (int)(k + 1) * J->per < R->Nb ? (int)(k + 1) * J->per : R->Nb;
    for (int i = (int)k * J->per; i < i1; i += J->W)
        RunOnLanes<Influence>(R, J->E, i);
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

/* G and H from every element at every collocation node */
void AssembleInfluence(Run *R)
{
    Rows J;
    J.R = R;
    J.E = PrepareElements(R, &R->Assembly, 362);
    J.W = LaneWidth(), J.per = 16; /* a multiple of every lane width */
    assert(J.per % J.W == 0);
    RunWaves((R->Nb + J.per - 1) / J.per, WaveChunks(), InfluenceChunk, InfluenceDone, &J);
    Fprint(R->Err, "\r");
    PrintLabel(R->Out, "nodal point equations");
    Fprint(R->Out, "%li\n", (long)R->Nb);
}

/* Col: the column of each node's unknown U, the class 1 nodes' first,
   after the Q of every node of class 0 or 2; returns the count of those */
static int UColumns(Run *R)
{
    int c = 0;
    for (int l = 0; l < R->Nb; l++)
        c += R->Bc[l] % 3 != 1;
    const int n02 = c;
    for (int l = 0; l < R->Nb; l++)
        if (R->Bc[l] % 3 == 1)
            R->Col[l] = c++;
    for (int l = 0; l < R->Nb; l++)
        if (R->Bc[l] % 3 == 2)
            R->Col[l] = c++;
    return n02;
}

/* one collocation row r from row j of G and H */
static void CollocationRow(Run *R, int r, int j)
{
    double *A = R->Amat[r], *Gj = R->G[j], *Hj = R->H[j];
    double b = 0;
    int c = 0;
    for (int l = 0; l < R->Nb; l++)
        if (R->Bc[l] % 3 != 1) {
            A[c++] = -Gj[l];
            if (R->Bc[l] % 3 == 0)
                b -= Hj[l] * R->Ub[l];
        }
    for (int l = 0; l < R->Nb; l++)
        if (R->Bc[l] % 3 == 1) {
            A[c++] = Hj[l];
            b += Gj[l] * R->Ub[l];
        }
    for (int l = 0; l < R->Nb; l++)
        if (R->Bc[l] % 3 == 2)
            A[c++] = Hj[l];
    R->Bvec[r] = b;
}

/* the first node from j on whose class is 1 (u = true) or 0 or 2 */
static int NextOfKind(Run *R, int j, bool u)
{
    while (j < R->Nb && (R->Bc[j] % 3 == 1) != u)
        j++;
    return j;
}

enum { ArrangeRows = 64 }; /* collocation rows a chunk */

/* the collocation rows of chunk k: those of the nodes of class 0 or 2 in
   node order, then those of class 1; n02 the count of the first kind */
/* the run and the count of the collocation rows of the first kind */
struct Arrange {
    Run *R;
    int n02;
};

static void ArrangeChunk(void *ctx, long k, int)
{
    Run *R = ((const Arrange *)ctx)->R;
    const int n02 = ((const Arrange *)ctx)->n02;
    int r = (int)k * ArrangeRows, r1 = r + ArrangeRows < R->Nb ? r + ArrangeRows : R->Nb;
    int i = r < n02 ? r : r - n02, j = NextOfKind(R, 0, r >= n02);
    while (i-- > 0)
        j = NextOfKind(R, j + 1, r >= n02);
    for (; r < r1; r++) {
        if (r == n02)
            j = NextOfKind(R, 0, true);
        assert(j < R->Nb);
        CollocationRow(R, r, j);
        j = NextOfKind(R, j + 1, r + 1 >= n02);
    }
}

/* the rows below Nb: a tangential row per class 2 node, or the zero-net-flux
   row of a hole whose every node has dU/dT given */
static void TangentialRows(Run *R)
{
    int r = R->Nb, u = 0; /* u: nodes of class 0 or 2 before the boundary */
    for (int b = 0; b < R->Nbnd; b++) {
        int s = R->Ibnd[b], e = R->Ibnd[b + 1] - 1, count = 0;
        for (int m = s; m <= e; m++) {
            if (R->Bc[m] % 3 != 2)
                continue;
            count++;
            if (b > 0 && m == e && count == e - s + 1) {
                /* the net flux of dU/dN linear along each element: a node
                   weighs half of each of its two elements, the one from its
                   input predecessor (Lb[p]) and the one to its successor */
                R->Bvec[r] = 0;
                for (int p = s; p <= e; p++) {
                    int q = R->Pnt[p] >= 0 ? (p == e ? s : p + 1) : (p == s ? e : p - 1);
                    R->Amat[r][u + (p - s)] = 0.5 * (R->Lb[p] + R->Lb[q]);
                }
            } else {
                int n = InputPredecessor(R, m);
                R->Bvec[r] = R->Ub[m];
                if (R->Bc[n] % 3 == 0)
                    R->Bvec[r] += R->Ub[n] / R->Lb[m];
                else
                    R->Amat[r][R->Col[n]] = -1.0 / R->Lb[m];
                R->Amat[r][R->Col[m]] = 1.0 / R->Lb[m];
            }
            r++;
        }
        for (int p = s; p <= e; p++)
            if (R->Bc[p] % 3 != 1)
                u++;
    }
}

void ArrangeSystem(Run *R)
{
    PrintLabel(R->Out, "resorting boundary conditions");
    Arrange a = {R, UColumns(R)};
    RunChunks((R->Nb + ArrangeRows - 1) / ArrangeRows, ArrangeChunk, &a);
    TangentialRows(R);
    Fprint(R->Out, "OK\n");
}

/* Ub, dUdN and dUdT of every node from the given values and the solution */
void DistributeSolution(Run *R)
{
    PrintLabel(R->Out, "reordering solution set");
    for (int m = 0; m < R->Nb; m++) {
        if (R->Bc[m] % 3 == 1)
            R->dUdN[m] = R->Ub[m];
        else if (R->Bc[m] % 3 == 2)
            R->dUdT[m] = R->Ub[m];
    }
    int q = 0;
    for (int m = 0; m < R->Nb; m++)
        if (R->Bc[m] % 3 != 1)
            R->dUdN[m] = R->Svec[q++];
    for (int m = 0; m < R->Nb; m++)
        if (R->Bc[m] % 3 == 1)
            R->Ub[m] = R->Svec[q++];
    for (int m = 0; m < R->Nb; m++)
        if (R->Bc[m] % 3 == 2)
            R->Ub[m] = R->Svec[q++];
    Fprint(R->Out, "OK\n");
    PrintLabel(R->Out, "calculating tangentials");
    for (int m = 0; m < R->Nb; m++)
        if (R->Bc[m] % 3 != 2) {
            int n = InputPredecessor(R, m);
            R->dUdT[m] = (R->Ub[m] - R->Ub[n]) / R->Lb[m];
        }
    Fprint(R->Out, "OK\n");
}

/* the boundaries of the run, as the arranged system sees them */
static Boundaries ModelBoundaries(const Run *R)
{
    Boundaries m;
    m.nb = R->Nb, m.nbnd = R->Nbnd;
    m.x = R->Xb, m.y = R->Yb, m.lb = R->Lb, m.val = R->Ub;
    m.bc = R->Bc, m.ibnd = R->Ibnd, m.bou = R->Bou, m.pnt = R->Pnt;
    return m;
}

/* the arranged system solved hierarchically into Svec, its entries made as
   they are needed; the console line of what the solve measured, then its
   checks */
static void SolveHierarchical(Run *R)
{
    Boundaries m = ModelBoundaries(R);
    System s;
    PrintLabel(R->Out, "resorting boundary conditions");
    BuildSystem(&s, &m, R, 221);
    assert(s.neq == R->Neq);
    Fprint(R->Out, "OK\n");
    FastReport r;
    FastSolve(&s, &FastDefaults, R->Svec, &r);
    PrintLabel(R->Out, "hierarchical rank, memory, residual, condition");
    Fprint(R->Out, "%li, %li KB, %.2lE, %.2lE\n", (long)r.rank, (long)KBytes(r.bytes), r.residual, r.cond);
    FreeSystem(&s);
    CheckFast(R, &r, &FastDefaults);
    PrintLabel(R->Out, "simultaneous equations");
    Fprint(R->Out, "%li\n", (long)R->Neq);
}

/* the one choice of how the system is solved */
void AssembleAndSolve(Run *R)
{
    AllocSystem(R);
    if (R->Fast) {
        SolveHierarchical(R);
    } else {
        AssembleInfluence(R);
        ArrangeSystem(R);
        SolveLinear(R, R->Amat, R->Bvec, R->Svec, R->Neq);
    }
    DistributeSolution(R);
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
