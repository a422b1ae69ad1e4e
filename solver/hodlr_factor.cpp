/* hodlr_factor.cpp: the factors of the hierarchical solver and its sweeps.
 *
 * The tree is factorised by the Sherman-Morrison-Woodbury formula cluster by
 * cluster from the leaves up; its products and solves go up the tree and
 * down it again; the rows and columns it holds by stand-ins come back as a
 * correction of low rank.  Products into y ADD to it; solves overwrite.
 */
#include "solver/hodlr_parts.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#include "base/diag.h"
#include "base/threads.h"

namespace hodlr {

/* whether the n reals at v are all zero */
static bool AllZero(const double *v, size_t n)
{
    for (size_t i = 0; i < n; i++)
        if (v[i] != 0)
            return false;
    return true;
}

/* QY (kc x m, zero) = Q_t Y from the children's, u1 = Q1 Y1 and u2 = Q2 Y2 */
static void UpQ(const Cluster *t, const Cluster *p, const Cluster *q, const double *u1, const double *u2, int m,
                double *QY)
{
    int nc = p->kc + q->kc;
    KAVOR_CHECK(AllZero(QY, (size_t)t->kc * m), "QY zero, as its sums assume");
    Gemm(t->kc, m, p->kc, 1.0, t->Q, nc, u1, m, QY, m);
    Gemm(t->kc, m, q->kc, 1.0, t->Q + p->kc, nc, u2, m, QY, m);
}

/* The products and solves go up the tree and down it again.  Up, each
   cluster's Q applied to what its children bring, and at each parent the
   coefficients of the coupling, w (ns x m: its first child's kr rows, then
   its second's), kept in the sweep's buffer at the parent's place.  Down,
   each cluster's coefficients c are its share of its parent's w plus the
   parent's transfer (P' or Z') times the parent's own c, and at a leaf its
   explicit basis takes them to its items: every level costs of the order of
   its skeletons, not of its items. */

/* the sweep's buffer for m columns, and each cluster's place in it */
static double *TakeSweep(const Fast *f, int m)
{
    return Reals(f, CodeWork, f->nw * (size_t)m);
}

/* y (items of t x m) += sign B_t c, B the bases P (z false) or the Z, where
   c (kr x m) is t's coefficients, NULL at the root; the parents' w in wb
   are spent on the way down.  With at, the sweep stops at the clusters
   where the threads' subtrees start and leaves each one's c in at */
static void Down(const Fast *f, int ti, double *y, int m, const double *c, double *wb, bool z,
                 const double **at = NULL)
{
    StopPoint(f->run);
    const Cluster *t = &f->cl[ti];
    if (at && SplitHere(t)) {
        at[ti] = c;
        return;
    }
    const double *B = z ? t->Z : t->Pt;
    if (t->c1 < 0) {
        if (c)
            Gemm(t->i1 - t->i0, m, t->kr, z ? -1.0 : 1.0, B, t->kr, c, m, y, m);
        return;
    }
    const Cluster *p = &f->cl[t->c1];
    double *w = wb + t->wo * (size_t)m;
    if (c)
        Gemm(t->ns, m, t->kr, 1.0, B, t->kr, c, m, w, m);
    Down(f, t->c1, y, m, w, wb, z, at);
    Down(f, t->c2, y + (size_t)(p->i1 - p->i0) * m, m, w + (size_t)p->kr * m, wb, z, at);
}

/* up for the solve: Y (items of t x m) = the leaves' solves, the couplings'
   w into wb, and QY (kc x m, zero) = Q_t A_t^-1 Y unless it is NULL: each
   child's Q Y comes up from its own solve, and the skeleton's share of the
   coupling, Q Z w, is taken off it */
static void SolveUp(const Fast *f, int ti, double *Y, int m, double *QY, double *wb,
                    double *const *done = NULL)
{
    StopPoint(f->run);
    const Cluster *t = &f->cl[ti];
    if (done && SplitHere(t)) {
        /* its subtree solved on a thread: its Q Y is ready */
        if (QY)
            std::memcpy(QY, done[ti], sizeof(double) * t->kc * m);
        return;
    }
    if (t->c1 < 0) {
        LuSolve(t->lu, t->piv, t->i1 - t->i0, Y, m);
        if (QY)
            Gemm(t->kc, m, t->i1 - t->i0, 1.0, t->Q, t->i1 - t->i0, Y, m, QY, m);
        return;
    }
    const Cluster *p = &f->cl[t->c1], *q = &f->cl[t->c2];
    int n1 = p->i1 - p->i0;
    double *u = Reals(f, CodeWork, (size_t)(q->kc + p->kc) * m), *u1 = u + (size_t)q->kc * m;
    SolveUp(f, t->c1, Y, m, u1, wb, done);                 /* Q1 A1^-1 Y1 */
    SolveUp(f, t->c2, Y + (size_t)n1 * m, m, u, wb, done); /* Q2 A2^-1 Y2 */
    double *w = wb + t->wo * (size_t)m, *w2 = w + (size_t)p->kr * m;
    std::fill(w, w + (size_t)t->ns * m, 0.0);
    Gemm(p->kr, m, q->kc, 1.0, t->S12, q->kc, u, m, w, m);   /* S12 Q2 A2^-1 Y2 */
    Gemm(q->kr, m, p->kc, 1.0, t->S21, p->kc, u1, m, w2, m); /* S21 Q1 A1^-1 Y1 */
    LuSolve(t->S, t->Spiv, t->ns, w, m);
    if (QY) {
        Gemm(p->kc, m, p->kr, -1.0, p->QZ, p->kr, w, m, u1, m);
        Gemm(q->kc, m, q->kr, -1.0, q->QZ, q->kr, w2, m, u, m);
        UpQ(t, p, q, u1, u, m, QY);
    }
    Drop(f, u);
}

/* a sweep's subtrees on the threads, each alone: the same operations in
   the same order as one sweep over the whole tree, so the same bits */
struct Subtrees {
    const Fast *f;
    const double *X;   /* a product's x */
    double *Y, *wb;    /* the solve's Y or the product's y; the sweep's buffer */
    int m;
    bool z;            /* down through the Z (a solve) or the P (a product) */
    double **qy;       /* up: each subtree's Q Y, by cluster */
    const double **c;  /* down: each subtree's coefficients, by cluster */
};

/* the subtrees' buffers for a sweep of m columns */
static void OpenSubtrees(Subtrees *s, const Fast *f, const double *X, double *Y, int m, bool z)
{
    s->f = f, s->X = X, s->Y = Y, s->m = m, s->z = z;
    s->wb = TakeSweep(f, m);
    s->qy = (double **)Take(f, CodeWork, (size_t)f->ncl, sizeof(double *));
    s->c = (const double **)Take(f, CodeWork, (size_t)f->ncl, sizeof(double *));
    for (int k = 0; k < f->nsplit; k++) {
        const Cluster *t = &f->cl[f->split[k]];
        double *q = t->parent < 0 ? NULL : Reals(f, CodeWork, (size_t)t->kc * m);
        if (q)
            std::fill(q, q + (size_t)t->kc * m, 0.0);
        s->qy[f->split[k]] = q;
    }
}

static void CloseSubtrees(Subtrees *s)
{
    const Fast *f = s->f;
    for (int k = 0; k < f->nsplit; k++)
        if (s->qy[f->split[k]])
            Drop(f, s->qy[f->split[k]]);
    Drop(f, s->qy), Drop(f, (void *)s->c), Drop(f, s->wb);
}

static void UpChunk(void *ctx, long k, int)
{
    const Subtrees *s = (const Subtrees *)ctx;
    int ti = s->f->split[k];
    SolveUp(s->f, ti, s->Y + (size_t)s->f->cl[ti].i0 * s->m, s->m, s->qy[ti], s->wb);
}

static void DownChunk(void *ctx, long k, int)
{
    const Subtrees *s = (const Subtrees *)ctx;
    int ti = s->f->split[k];
    Down(s->f, ti, s->Y + (size_t)s->f->cl[ti].i0 * s->m, s->m, s->c[ti], s->wb, s->z);
}

/* Y (all items x m) = A~^-1 Y: A_t^-1 = D^-1 - blockdiag(Z1, Z2) S^-1 V^T D^-1
   at every cluster */
static void SolveTree(const Fast *f, double *Y, int m)
{
    Subtrees s;
    OpenSubtrees(&s, f, NULL, Y, m, true);
    RunChunks(f->nsplit, UpChunk, &s);
    SolveUp(f, 0, Y, m, NULL, s.wb, s.qy);
    Down(f, 0, Y, m, NULL, s.wb, true, s.c);
    RunChunks(f->nsplit, DownChunk, &s);
    CloseSubtrees(&s);
}

/* up for the product: y (items of t) += the leaves' blocks times x, the
   couplings' S12 Q2 x2 and S21 Q1 x1 into wb, and Qx (kc, zero) = Q_t x
   unless it is NULL */
static void ApplyUp(const Fast *f, int ti, const double *x, double *y, double *Qx, double *wb,
                    double *const *done = NULL)
{
    StopPoint(f->run);
    const Cluster *t = &f->cl[ti];
    int n = t->i1 - t->i0;
    if (done && SplitHere(t)) {
        /* its subtree's product made on a thread: its Q x is ready */
        if (Qx)
            std::memcpy(Qx, done[ti], sizeof(double) * t->kc);
        return;
    }
    if (t->c1 < 0) {
        LuProduct(f, t->lu, t->piv, n, x, y);
        if (Qx)
            Gemm(t->kc, 1, n, 1.0, t->Q, n, x, 1, Qx, 1);
        return;
    }
    const Cluster *p = &f->cl[t->c1], *q = &f->cl[t->c2];
    int n1 = p->i1 - p->i0;
    double *u = Reals(f, CodeWork, q->kc + p->kc), *w = wb + t->wo;
    ApplyUp(f, t->c1, x, y, u + q->kc, wb, done);     /* Q1 x1 */
    ApplyUp(f, t->c2, x + n1, y + n1, u, wb, done);   /* Q2 x2 */
    if (Qx)
        UpQ(t, p, q, u + q->kc, u, 1, Qx);
    std::fill(w, w + t->ns, 0.0);
    Gemm(p->kr, 1, q->kc, 1.0, t->S12, q->kc, u, 1, w, 1);
    Gemm(q->kr, 1, p->kc, 1.0, t->S21, p->kc, u + q->kc, 1, w + p->kr, 1);
    Drop(f, u);
}

static void ApplyChunk(void *ctx, long k, int)
{
    const Subtrees *s = (const Subtrees *)ctx;
    int ti = s->f->split[k], i0 = s->f->cl[ti].i0;
    ApplyUp(s->f, ti, s->X + i0, s->Y + i0, s->qy[ti], s->wb);
}

/* y (all items) += A~ x */
void ApplyTree(const Fast *f, const double *x, double *y)
{
    Subtrees s;
    OpenSubtrees(&s, f, x, y, 1, false);
    RunChunks(f->nsplit, ApplyChunk, &s);
    ApplyUp(f, 0, x, y, NULL, s.wb, s.qy);
    Down(f, 0, y, 1, NULL, s.wb, false, s.c);
    RunChunks(f->nsplit, DownChunk, &s);
    CloseSubtrees(&s);
}

/* Z_t = A_t^-1 P_t and Q_t Z_t, for t below the root whose factors are
   done.  At a leaf by its LU, explicit; above, since P = blockdiag(P1, P2) P'
   and A_t^-1 blockdiag(P1, P2) = blockdiag(Z1, Z2) S^-1 (the coupling's
   correction is S - I), Z = blockdiag(Z1, Z2) Z' with Z' = S^-1 P' (ns x
   kr), kept as that, and Q Z = Q' blockdiag(Q1 Z1, Q2 Z2) Z': nothing of
   the size of the cluster's items */
void ClusterZ(Fast *f, int ti)
{
    Cluster *u = &f->cl[ti];
    int nu = u->i1 - u->i0, k = u->kr;
    u->QZ = Reals(f, CodeBlock, (size_t)u->kc * k);
    if (u->c1 < 0) {
        u->Z = Reals(f, CodeBlock, (size_t)nu * k);
        std::memcpy(u->Z, u->Pt, sizeof(double) * nu * k);
        LuSolve(u->lu, u->piv, nu, u->Z, k);
        Gemm(u->kc, k, nu, 1.0, u->Q, nu, u->Z, k, u->QZ, k);
        return;
    }
    const Cluster *p = &f->cl[u->c1], *q = &f->cl[u->c2];
    u->Z = Reals(f, CodeBlock, (size_t)u->ns * k);
    double *X = Reals(f, CodeWork, (size_t)(p->kc + q->kc) * k);
    double *X2 = X + (size_t)p->kc * k, *M = u->Z, *M2 = M + (size_t)p->kr * k;
    std::memcpy(M, u->Pt, sizeof(double) * u->ns * k);
    LuSolve(u->S, u->Spiv, u->ns, M, k);
    Gemm(p->kc, k, p->kr, 1.0, p->QZ, p->kr, M, k, X, k);
    Gemm(q->kc, k, q->kr, 1.0, q->QZ, q->kr, M2, k, X2, k);
    UpQ(u, p, q, X, X2, k, u->QZ);
    Drop(f, X);
}

void FactorCluster(Fast *f, int ti)
{
    Cluster *t = &f->cl[ti];
    int n = t->i1 - t->i0;
    if (t->c1 < 0) {
        int *it = Ints(f, CodeWork, n);
        for (int a = 0; a < n; a++)
            it[a] = t->i0 + a;
        t->lu = Reals(f, CodeBlock, (size_t)n * n);
        t->piv = Ints(f, CodeBlock, n);
        Block(f, it, n, it, n, t->lu, n, 1);
        if (!Factor(f, t->lu, n, t->piv, 0))
            t->fault = CodeLeaf;
        Drop(f, it);
        return;
    }
    Cluster *p = &f->cl[t->c1], *q = &f->cl[t->c2];
    t->S12 = Reals(f, CodeBlock, (size_t)p->kr * q->kc);
    t->S21 = Reals(f, CodeBlock, (size_t)q->kr * p->kc);
    Block(f, p->rs, p->kr, q->cs, q->kc, t->S12, q->kc, 1);
    Block(f, q->rs, q->kr, p->cs, p->kc, t->S21, p->kc, 1);
    /* S = I + [0, S12 Q2 Z2; S21 Q1 Z1, 0] */
    int ns = t->ns; /* set with the sweeps' places */
    KAVOR_CHECK(ns == p->kr + q->kr, "the coupling's size, the children's skeleton rows");
    t->S = Reals(f, CodeBlock, (size_t)ns * ns);
    t->Spiv = Ints(f, CodeBlock, ns);
    for (int i = 0; i < ns; i++)
        t->S[(size_t)i * ns + i] = 1;
    Gemm(p->kr, q->kr, q->kc, 1.0, t->S12, q->kc, q->QZ, q->kr, t->S + p->kr, ns);
    Gemm(q->kr, p->kr, p->kc, 1.0, t->S21, p->kc, p->QZ, p->kr, t->S + (size_t)p->kr * ns, ns);
    /* its entries are as good as the skeletons' tolerance: a pivot below
       that of its column is the compression's noise, a singular system (a
       Neumann circle's free constant leaves 2e-13 of its column, a plate's
       pinned holes 3e-14, where a regular star's least is 3e-5) */
    if (!Factor(f, t->S, ns, t->Spiv, f->tol))
        t->fault = CodeSmall;
}

/* each coupling's place in a sweep's buffer, its rows those of its
   children's skeleton rows */
void SweepPlaces(Fast *f)
{
    f->nw = 0;
    f->nsplit = 0;
    for (int c = 0; c < f->ncl; c++) {
        Cluster *t = &f->cl[c];
        f->nsplit += SplitHere(t);
        if (t->c1 >= 0) {
            t->wo = f->nw;
            t->ns = f->cl[t->c1].kr + f->cl[t->c2].kr;
            f->nw += t->ns;
        }
    }
    f->split = Ints(f, CodeTree, f->nsplit);
    for (int c = 0, k = 0; c < f->ncl; c++)
        if (SplitHere(&f->cl[c]))
            f->split[k++] = c;
}

/* the shares of the known nodes of the items e0..e1 at the rows, added
   into w */
static void KnownShares(const Fast *f, const int *rows, int nr, int e0, int e1, double *w)
{
    const System *s = f->s;
    int *sr = SystemRows(f, rows, nr);
    ColumnWork cw;
    TakeWork(f, &cw, nr);
    for (int e = e0; e < e1; e++) {
        int l = f->inode[e];
        if (e != f->first[l] || !KnownInRows(s, l))
            continue;
        StopPoint(f->run);
        NodeColumn(s, l, sr, nr, &cw);
        for (int a = 0; a < nr; a++)
            w[a] += KnownShare(s, l, cw.g[a], cw.h[a]);
    }
    DropWork(f, &cw);
    Drop(f, sr);
}

/* the right-hand side's parts, a cluster a chunk: each writes its own */
struct Shares {
    const Fast *f;
    double *b, *wb;
};

/* cluster c's part: at a leaf the known nodes' shares at its own rows, in
   b; above, each child's skeleton rows' shares of the known nodes of the
   other child, in the coupling's w */
static void SharesChunk(void *ctx, long c, int)
{
    const Shares *h = (const Shares *)ctx;
    const Fast *f = h->f;
    const Cluster *t = &f->cl[c];
    if (t->c1 < 0) {
        int n = t->i1 - t->i0;
        int *it = Ints(f, CodeWork, n);
        for (int a = 0; a < n; a++)
            it[a] = t->i0 + a;
        KnownShares(f, it, n, t->i0, t->i1, h->b + t->i0);
        Drop(f, it);
        return;
    }
    const Cluster *ch[2] = {&f->cl[t->c1], &f->cl[t->c2]};
    double *w = h->wb + t->wo;
    std::fill(w, w + t->ns, 0.0);
    for (int side = 0; side < 2; side++) {
        const Cluster *u = ch[side], *o = ch[1 - side];
        KnownShares(f, u->rs, u->kr, o->i0, o->i1, w + (side ? ch[0]->kr : 0));
    }
}

/* the right-hand side of the tree form in item order, then those of the
   global equations: a leaf's own known nodes' shares exactly; those from
   the sibling of each cluster at its skeleton rows, into its share of the
   parent's w, which the sweep down takes to the items through the bases */
void RightSide(const Fast *f, double *b)
{
    const System *s = f->s;
    for (int a = 0; a < f->nit; a++)
        b[a] = s->rowKind[f->row[a]] == RowColl ? 0.0 : RowRhs(s, FormTree, f->row[a]);
    for (int g = 0; g < s->ng; g++)
        b[f->nit + g] = RowRhs(s, FormPlain, s->nnode + g);
    Shares h = {f, b, TakeSweep(f, 1)};
    RunChunks(f->ncl, SharesChunk, &h);
    Down(f, 0, b, 1, NULL, h.wb, false);
    Drop(f, h.wb);
}

/* d + v_k . y for term t of the correction, y column c of ld: the row's
   entries and the stand-in's each summed in order, (d + row) - stand-in */
static double TermDot(const Correction *k, int t, double d, const double *y, int ld, int c)
{
    double v = 0, w = 0;
    for (int e = k->p0[t]; e < k->p1[t]; e++)
        v += k->coef[e] * y[(size_t)k->at[e] * ld + c];
    for (int e = k->p1[t]; e < k->p2[t]; e++)
        w += k->coef[e] * y[(size_t)k->at[e] * ld + c];
    return d + v - w;
}

/* M^-1 y in place, M = T + U V^T: y = T^-1 y, then y -= Y (I + V^T Y)^-1 V^T y */
void SolveAll(const Fast *f, double *y)
{
    const Correction *k = &f->cor;
    SolveTree(f, y, 1); /* the identity at the global unknowns */
    if (!k->nk)
        return;
    double *w = Reals(f, CodeWork, k->nk);
    for (int t = 0; t < k->nk; t++)
        w[t] = k->item[t] >= 0 ? TermDot(k, t, 0.0, y, 1, 0) : y[f->nit - 1 - k->item[t]];
    LuSolve(k->K, k->piv, k->nk, w, 1);
    Gemm(f->nx, 1, k->nk, -1.0, k->Y, k->nk, w, 1, y, 1);
    Drop(f, w);
}

/* the entries of row r of the system in the form fm, as a list of (item,
   coefficient), appended at e (counted only, when count); cols and a hold
   neq each; itemOf the item of each column */
static int RowList(Fast *f, SystemForm fm, int r, int *cols, double *a, const int *itemOf, int e, bool count)
{
    double b;
    int n = OtherEntries(f->s, fm, r, cols, a, &b);
    Correction *k = &f->cor;
    for (int q = 0; q < n; q++, e++)
        if (!count)
            k->at[e] = itemOf[cols[q]], k->coef[e] = a[q];
    return e;
}

/* the correction of the rows the tree holds by stand-ins and of the
   global unknowns: its terms, Y = T^-1 U and the LU of I + V^T Y */
void OpenCorrection(Fast *f)
{
    const System *s = f->s;
    Correction *k = &f->cor;
    k->nk = s->ng;
    for (int a = 0; a < f->nit; a++)
        k->nk += s->rowKind[f->row[a]] == RowFlux;
    k->nk += s->ng;
    if (!k->nk)
        return;
    k->item = Ints(f, CodeBlock, k->nk);
    k->p0 = Ints(f, CodeWork, k->nk), k->p1 = Ints(f, CodeWork, k->nk), k->p2 = Ints(f, CodeWork, k->nk);
    int t = 0;
    for (int a = 0; a < f->nit; a++)
        if (s->rowKind[f->row[a]] == RowFlux)
            k->item[t++] = a;
    for (int g = 0; g < s->ng; g++)
        k->item[t++] = f->nit + g;
    for (int g = 0; g < s->ng; g++)
        k->item[t++] = -1 - g;
    /* the rows' and the stand-ins' entries: counted, then listed */
    double *a = Reals(f, CodeWork, s->neq);
    int *cols = Ints(f, CodeWork, s->neq), *itemOf = Ints(f, CodeWork, s->neq);
    for (int b = 0; b < f->nit; b++)
        itemOf[f->col[b]] = b;
    for (int g = 0; g < s->ng; g++)
        itemOf[s->nnode + g] = f->nit + g;
    for (int pass = 0; pass < 2; pass++) {
        int e = 0;
        for (t = 0; t < k->nk; t++) {
            int r = k->item[t] < 0 ? -1 : k->item[t] < f->nit ? f->row[k->item[t]] : s->nnode + k->item[t] - f->nit;
            k->p0[t] = e;
            if (r >= 0)
                e = RowList(f, FormPlain, r, cols, a, itemOf, e, pass == 0);
            k->p1[t] = e;
            if (r >= 0)
                e = RowList(f, FormTree, r, cols, a, itemOf, e, pass == 0);
            k->p2[t] = e;
        }
        if (pass == 0)
            k->at = Ints(f, CodeWork, e), k->coef = Reals(f, CodeWork, e);
    }
    Drop(f, a);
    Drop(f, cols);
    Drop(f, itemOf);
    /* U: e_a at a stand-in row, the global unknown's column at the tree's
       rows; Y = T^-1 U */
    k->Y = Reals(f, CodeBlock, (size_t)f->nx * k->nk);
    for (t = 0; t < k->nk; t++) {
        if (k->item[t] >= 0) {
            k->Y[(size_t)k->item[t] * k->nk + t] = 1;
            continue;
        }
        int c = s->nnode - 1 - k->item[t];
        for (int b = 0; b < f->nit; b++)
            if (s->rowKind[f->row[b]] != RowFlux)
                k->Y[(size_t)b * k->nk + t] = SystemEntry(s, FormTree, f->row[b], c);
    }
    SolveTree(f, k->Y, k->nk);
    /* I + V^T Y */
    k->K = Reals(f, CodeBlock, (size_t)k->nk * k->nk);
    k->piv = Ints(f, CodeBlock, k->nk);
    for (t = 0; t < k->nk; t++) {
        StopPoint(f->run);
        for (int c = 0; c < k->nk; c++) {
            k->K[(size_t)t * k->nk + c] = k->item[t] >= 0 ? TermDot(k, t, t == c, k->Y, k->nk, c)
                                                          : (t == c) + k->Y[(size_t)(f->nit - 1 - k->item[t]) * k->nk + c];
        }
    }
    /* its entries are sums over whole rows of Y, which is good to the
       skeletons' tolerance, and so is the floor of its pivots */
    if (!Factor(f, k->K, k->nk, k->piv, f->tol))
        Fail(f->run, CodeSmall, "simultaneous equations are singular (no solution)");
}

} // namespace hodlr
