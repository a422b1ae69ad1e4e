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

void AllocSystem(void)
{
    Neq = Nb + Ntan;
    PrintLabel(stdout, "number of simultaneous equations");
    Fprint(stdout, "%li\n", (long)Neq);
    PrintLabel(stdout, "allocating memory");
    size_t n = (size_t)Neq;
    Col = (int *)AllocArray(356, n, sizeof(int));
    Bvec = (double *)AllocArray(357, n, sizeof(double));
    Svec = (double *)AllocArray(358, n, sizeof(double));
    if (!Fast)
        Amat = AllocSquare(359, 361, n);
    PrintMemory();
}

/* the element j-k holds the collocation node i: its single-layer weights
   into row i of G; it has no double layer there */
static void AddSelf(double *Gi, int i, int j, int k)
{
    double gn, gf;
    SelfIntegrals(Xb[j], Yb[j], Xb[k], Yb[k], &gn, &gf);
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
template <class V> static KAVOR_INLINE void InfluenceLanes(const ElementConst *E, int i0)
{
    enum { W = sizeof(V) / sizeof(double) };
    assert(i0 >= 0 && i0 < Nb && i0 % W == 0);
    int rows[W], nr = 0;
    V x, y;
    for (int l = 0; l < W; l++) {
        int i = i0 + l < Nb ? i0 + l : Nb - 1;
        nr += i0 + l < Nb;
        rows[l] = i;
        x[l] = Xb[i];
        y[l] = Yb[i];
    }
    assert(nr >= 1 && nr <= W && (nr == W || i0 + nr == Nb));
    for (int b = 0; b < Nbnd; b++) {
        int s = Ibnd[b], e = Ibnd[b + 1] - 1;
        NodeView<V> n1, n2, first;
        ViewNode(x, y, Xb[s], Yb[s], &first);
        n1 = first;
        for (int j = s; j <= e; j++) {
            int k = j < e ? j + 1 : s;
            if (j < e)
                ViewNode(x, y, Xb[k], Yb[k], &n2);
            else
                n2 = first;
            ElementView<V> w;
            V g1, g2, h1, h2;
            ViewElement(&E[j], &n1, &n2, &w);
            WeightsFrom(&E[j], &n1, &n2, &w, &g1, &g2, &h1, &h2);
            for (int l = 0; l < nr; l++) {
                int i = rows[l];
                if (j == i || k == i)
                    AddSelf(G[i], i, j, k);
                else
                    AddElement(G[i], H[i], i, j, k, g1[l], g2[l], h1[l], h2[l]);
            }
            n1 = n2;
        }
    }
}

/* the rows of one group of lanes */
struct Influence {
    template <class V> static KAVOR_INLINE void Run(const ElementConst *E, int i0) { InfluenceLanes<V>(E, i0); }
};

static ElementTable Table; /* working storage of the assembly */

/* the collocation rows in chunks of lane groups, which the threads fill
   apart: each group writes its own rows of G and H alone */
struct Rows {
    const ElementConst *E;
    int W, per; /* lanes; rows a chunk, a multiple of W */
};

/* the rows of chunk k */
static void InfluenceChunk(void *ctx, long k, int)
{
    const Rows *R = (const Rows *)ctx;
    int i1 = (int)(k + 1) * R->per < Nb ? (int)(k + 1) * R->per : Nb;
    for (int i = (int)k * R->per; i < i1; i += R->W)
        RunOnLanes<Influence>(R->E, i);
}

/* shows the progress over the rows of chunk k */
static void InfluenceDone(void *ctx, long k)
{
    const Rows *R = (const Rows *)ctx;
    int i1 = (int)(k + 1) * R->per < Nb ? (int)(k + 1) * R->per : Nb;
    for (int l = (int)k * R->per; l < i1; l++)
        Fprint(stderr, "\rdetermining equation for node %li", (long)(l + 1));
}

/* G and H from every element at every collocation node */
void AssembleInfluence(void)
{
    Rows R;
    R.E = PrepareElements(&Table, 362);
    R.W = LaneWidth(), R.per = 16; /* a multiple of every lane width */
    assert(R.per % R.W == 0);
    RunWaves((Nb + R.per - 1) / R.per, WaveChunks(), InfluenceChunk, InfluenceDone, &R);
    Fprint(stderr, "\r");
    PrintLabel(stdout, "nodal point equations");
    Fprint(stdout, "%li\n", (long)Nb);
}

/* Col: the column of each node's unknown U, the class 1 nodes' first,
   after the Q of every node of class 0 or 2; returns the count of those */
static int UColumns(void)
{
    int c = 0;
    for (int l = 0; l < Nb; l++)
        c += Bc[l] % 3 != 1;
    const int n02 = c;
    for (int l = 0; l < Nb; l++)
        if (Bc[l] % 3 == 1)
            Col[l] = c++;
    for (int l = 0; l < Nb; l++)
        if (Bc[l] % 3 == 2)
            Col[l] = c++;
    return n02;
}

/* one collocation row r from row j of G and H */
static void CollocationRow(int r, int j)
{
    double *A = Amat[r], *Gj = G[j], *Hj = H[j];
    double b = 0;
    int c = 0;
    for (int l = 0; l < Nb; l++)
        if (Bc[l] % 3 != 1) {
            A[c++] = -Gj[l];
            if (Bc[l] % 3 == 0)
                b -= Hj[l] * Ub[l];
        }
    for (int l = 0; l < Nb; l++)
        if (Bc[l] % 3 == 1) {
            A[c++] = Hj[l];
            b += Gj[l] * Ub[l];
        }
    for (int l = 0; l < Nb; l++)
        if (Bc[l] % 3 == 2)
            A[c++] = Hj[l];
    Bvec[r] = b;
}

/* the first node from j on whose class is 1 (u = true) or 0 or 2 */
static int NextOfKind(int j, bool u)
{
    while (j < Nb && (Bc[j] % 3 == 1) != u)
        j++;
    return j;
}

enum { ArrangeRows = 64 }; /* collocation rows a chunk */

/* the collocation rows of chunk k: those of the nodes of class 0 or 2 in
   node order, then those of class 1; n02 the count of the first kind */
static void ArrangeChunk(void *ctx, long k, int)
{
    const int n02 = *(const int *)ctx;
    int r = (int)k * ArrangeRows, r1 = r + ArrangeRows < Nb ? r + ArrangeRows : Nb;
    int i = r < n02 ? r : r - n02, j = NextOfKind(0, r >= n02);
    while (i-- > 0)
        j = NextOfKind(j + 1, r >= n02);
    for (; r < r1; r++) {
        if (r == n02)
            j = NextOfKind(0, true);
        assert(j < Nb);
        CollocationRow(r, j);
        j = NextOfKind(j + 1, r + 1 >= n02);
    }
}

/* the rows below Nb: a tangential row per class 2 node, or the zero-net-flux
   row of a hole whose every node has dU/dT given */
static void TangentialRows(void)
{
    int r = Nb, u = 0; /* u: nodes of class 0 or 2 before the boundary */
    for (int b = 0; b < Nbnd; b++) {
        int s = Ibnd[b], e = Ibnd[b + 1] - 1, count = 0;
        for (int m = s; m <= e; m++) {
            if (Bc[m] % 3 != 2)
                continue;
            count++;
            if (b > 0 && m == e && count == e - s + 1) {
                Bvec[r] = 0;
                for (int p = s; p <= e; p++)
                    Amat[r][u + (p - s)] = Lb[p];
            } else {
                int n = InputPredecessor(m);
                Bvec[r] = Ub[m];
                if (Bc[n] % 3 == 0)
                    Bvec[r] += Ub[n] / Lb[m];
                else
                    Amat[r][Col[n]] = -1.0 / Lb[m];
                Amat[r][Col[m]] = 1.0 / Lb[m];
            }
            r++;
        }
        for (int p = s; p <= e; p++)
            if (Bc[p] % 3 != 1)
                u++;
    }
}

void ArrangeSystem(void)
{
    PrintLabel(stdout, "resorting boundary conditions");
    int n02 = UColumns();
    RunChunks((Nb + ArrangeRows - 1) / ArrangeRows, ArrangeChunk, &n02);
    TangentialRows();
    Fprint(stdout, "OK\n");
}

/* Ub, dUdN and dUdT of every node from the given values and the solution */
void DistributeSolution(void)
{
    PrintLabel(stdout, "reordering solution set");
    for (int m = 0; m < Nb; m++) {
        if (Bc[m] % 3 == 1)
            dUdN[m] = Ub[m];
        else if (Bc[m] % 3 == 2)
            dUdT[m] = Ub[m];
    }
    int q = 0;
    for (int m = 0; m < Nb; m++)
        if (Bc[m] % 3 != 1)
            dUdN[m] = Svec[q++];
    for (int m = 0; m < Nb; m++)
        if (Bc[m] % 3 == 1)
            Ub[m] = Svec[q++];
    for (int m = 0; m < Nb; m++)
        if (Bc[m] % 3 == 2)
            Ub[m] = Svec[q++];
    Fprint(stdout, "OK\n");
    PrintLabel(stdout, "calculating tangentials");
    for (int m = 0; m < Nb; m++)
        if (Bc[m] % 3 != 2) {
            int n = InputPredecessor(m);
            dUdT[m] = (Ub[m] - Ub[n]) / Lb[m];
        }
    Fprint(stdout, "OK\n");
}

/* the boundaries of the model, as the arranged system sees them */
static Boundaries ModelBoundaries(void)
{
    Boundaries m;
    m.nb = Nb, m.nbnd = Nbnd;
    m.x = Xb, m.y = Yb, m.lb = Lb, m.val = Ub;
    m.bc = Bc, m.ibnd = Ibnd, m.bou = Bou, m.pnt = Pnt;
    return m;
}

/* the arranged system solved hierarchically into Svec, its entries made as
   they are needed; the console line of what the solve measured, then its
   checks */
static void SolveHierarchical(void)
{
    Boundaries m = ModelBoundaries();
    System s;
    PrintLabel(stdout, "resorting boundary conditions");
    BuildSystem(&s, &m, 221);
    assert(s.neq == Neq);
    Fprint(stdout, "OK\n");
    FastReport r;
    FastSolve(&s, &FastDefaults, Svec, &r);
    PrintLabel(stdout, "hierarchical rank, memory, residual, condition");
    Fprint(stdout, "%li, %li KB, %.2lE, %.2lE\n", (long)r.rank, (long)KBytes(r.bytes), r.residual, r.cond);
    CheckFast(&r, &FastDefaults);
    PrintLabel(stdout, "simultaneous equations");
    Fprint(stdout, "%li\n", (long)Neq);
    FreeSystem(&s);
}

/* the one choice of how the system is solved */
void AssembleAndSolve(void)
{
    AllocSystem();
    if (Fast) {
        SolveHierarchical();
    } else {
        AssembleInfluence();
        ArrangeSystem();
        SolveLinear(Amat, Bvec, Svec, Neq);
    }
    DistributeSolution();
}
