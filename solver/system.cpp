/* system.cpp: the maps of the arranged system, its entries and its blocks */
#include "solver/system.h"

#include <cassert>
#include <algorithm>
#include <cmath>

#include "base/diag.h"
#include "model/model.h"
#include "solver/fmm.h"
#include "solver/isa.h"

typedef Lanes<1>::D V1;

static int *SysInts(Run *R, int code, int n)
{
    return (int *)AllocArray(R, code, (size_t)(n > 0 ? n : 1), sizeof(int));
}

void BuildSystem(System *s, const Boundaries *m, const GlobalTerm *glob, int ng, Run *R, int code)
{
    KAVOR_CHECK(m->nb >= 3 && m->nbnd >= 1 && m->ibnd[m->nbnd] == m->nb, "boundaries of three nodes or more");
    KAVOR_CHECK(m->E && m->kind && ng >= 0 && (ng == 0 || glob), "element constants, kinds and the global terms");
    s->run = R;
    const int nb = m->nb;
    s->m = *m;
    s->ng = ng, s->glob = glob;
    s->next = SysInts(R, code, nb), s->prev = SysInts(R, code, nb), s->pred = SysInts(R, code, nb);
    s->colQ = SysInts(R, code, nb), s->colU = SysInts(R, code, nb);
    s->rowC = SysInts(R, code, nb), s->rowT = SysInts(R, code, nb);
    s->n02 = s->ntan = 0;
    for (int j = 0; j < nb; j++) {
        KAVOR_CHECK(m->kind[j] >= 0 && m->kind[j] < NodeKinds, "a kind of the table");
        KAVOR_CHECK(m->kind[j] != KindR || (m->coef && m->coef[j] >= 0), "a convective node's coefficient h >= 0");
        s->next[j] = NextOf(m->ibnd, m->bou, j);
        s->prev[j] = PrevOf(m->ibnd, m->bou, j);
        s->pred[j] = InputPredOf(m->ibnd, m->bou, m->pnt, j);
        s->n02 += Kinds[m->kind[j]].unknownQ;
        s->ntan += Kinds[m->kind[j]].tangential;
    }
    s->nnode = nb + s->ntan;
    s->neq = s->nnode + ng;
    s->rowNode = SysInts(R, code, s->neq), s->rowKind = SysInts(R, code, s->neq);
    s->colNode = SysInts(R, code, s->neq), s->colKind = SysInts(R, code, s->neq);
    /* columns: Q of kinds U and T, U of kind Q, U of kind T; the
       collocation rows: kinds U and T, then kind Q */
    int c = 0, r = 0;
    for (int l = 0; l < nb; l++) {
        s->colQ[l] = s->colU[l] = s->rowT[l] = -1;
        if (Kinds[m->kind[l]].unknownQ)
            s->colQ[l] = c, s->colNode[c] = l, s->colKind[c++] = ColQ, s->rowC[l] = r, s->rowNode[r++] = l;
    }
    for (int l = 0; l < nb; l++)
        if (!Kinds[m->kind[l]].unknownQ)
            s->colU[l] = c, s->colNode[c] = l, s->colKind[c++] = ColU, s->rowC[l] = r, s->rowNode[r++] = l;
    for (int l = 0; l < nb; l++)
        if (Kinds[m->kind[l]].unknownQ && Kinds[m->kind[l]].unknownU)
            s->colU[l] = c, s->colNode[c] = l, s->colKind[c++] = ColU;
    for (int q = 0; q < nb; q++)
        s->rowKind[q] = RowColl;
    /* a tangential row per kind T node, the last node of a hole that is of
       kind T all round giving the hole's zero-net-flux row */
    for (int b = 0; b < m->nbnd; b++) {
        int first = m->ibnd[b], last = m->ibnd[b + 1] - 1, count = 0;
        for (int j = first; j <= last; j++) {
            if (!Kinds[m->kind[j]].tangential)
                continue;
            count++;
            s->rowT[j] = r, s->rowNode[r] = j;
            s->rowKind[r++] = b > 0 && j == last && count == last - first + 1 ? RowFlux : RowTan;
        }
    }
    for (int g = 0; g < ng; g++) {
        s->colNode[c] = s->rowNode[r] = -1;
        s->colKind[c++] = ColGlobal, s->rowKind[r++] = RowGlobal;
    }
    assert(c == s->neq && r == s->neq);
}

void FreeSystem(System *s)
{
    int *a[] = {s->next, s->prev, s->pred, s->colQ, s->colU, s->rowC, s->rowT,
                s->rowNode, s->rowKind, s->colNode, s->colKind};
    for (int *p : a)
        FreeArray(s->run, p);
}

/* the weights of element j (from node j to the next) at W points, one a
   lane */
struct ElementLanes {
    template <class V>
    static KAVOR_INLINE void Run(const System *s, int j, const double *px, const double *py, int n, double *g1,
                                 double *g2, double *h1, double *h2)
    {
        enum { W = sizeof(V) / sizeof(double) };
        const Boundaries *m = &s->m;
        int k = s->next[j];
        for (int p0 = 0; p0 < n; p0 += W) {
            V x, y;
            for (int q = 0; q < W; q++) {
                int p = p0 + q < n ? p0 + q : n - 1;
                x[q] = px[p], y[q] = py[p];
            }
            V e1, e2, f1, f2;
            ElementWeights(&m->E[j], m->x[j], m->y[j], m->x[k], m->y[k], x, y, &e1, &e2, &f1, &f2);
            for (int q = 0; q < W && p0 + q < n; q++)
                g1[p0 + q] = e1[q], g2[p0 + q] = e2[q], h1[p0 + q] = f1[q], h2[p0 + q] = f2[q];
        }
    }
};

void ElementAtPoints(const System *s, int j, const double *px, const double *py, int n, double *g1, double *g2,
                     double *h1, double *h2)
{
    RunOnLanes<ElementLanes>(s, j, px, py, n, g1, g2, h1, h2);
}

/* the angle of the region at node i, between its two elements: what the
   double layer of the other elements sums to there */
static double RegionAngle(const System *s, int i)
{
    const double *x = s->m.x, *y = s->m.y;
    int n = s->next[i], p = s->prev[i];
    double ax = x[n] - x[i], ay = y[n] - y[i], bx = x[p] - x[i], by = y[p] - y[i];
    V1 cr = {ax * by - ay * bx}, dt = {ax * bx + ay * by};
    double t = Atan2(cr, dt)[0];
    return t < 0 ? t + 6.283185307179586 : t;
}

void NodeWeights(const System *s, int i, int l, double *g, double *h)
{
    const double *x = s->m.x, *y = s->m.y;
    double gs = 0, hs = 0;
    /* the element ending at l (l its second node), then the one starting there */
    for (int side = 0; side < 2; side++) {
        int j = side == 0 ? s->prev[l] : l, k = s->next[j];
        if (j == i || k == i) {
            double gn, gf;
            SelfIntegrals(s->run, x[j], y[j], x[k], y[k], &gn, &gf);
            gs += l == i ? gn : gf;
        } else {
            double g1, g2, h1, h2; /* one point: one lane */
            ElementLanes::Run<V1>(s, j, &x[i], &y[i], 1, &g1, &g2, &h1, &h2);
            gs += side == 0 ? g2 : g1;
            hs += side == 0 ? h2 : h1;
        }
    }
    *g = gs;
    *h = l == i ? RegionAngle(s, i) : hs;
}

double FluxWeight(const System *s, int p)
{
    const Boundaries *m = &s->m;
    int q = InputSuccOf(m->ibnd, m->bou, m->pnt, p);
    return 0.5 * (m->lb[p] + m->lb[q]);
}

/* the coefficient of the tangential row of node i at U of i, in the form f;
   at U of its input predecessor the coefficient is its negative */
static double TangentialCoef(const System *s, SystemForm f, int i)
{
    return f == FormTree ? s->m.lb[i] : 1.0 / s->m.lb[i];
}

/* (U(i) - U(n)) / L = the given dU/dT, n the input predecessor, times L^2
   in the tree's form: its right-hand side, a given U at n moved into it */
static double TangentialRhs(const System *s, SystemForm f, int i)
{
    const Boundaries *m = &s->m;
    int n = s->pred[i];
    double L = m->lb[i];
    if (f == FormTree)
        return L * L * m->val[i] + (m->kind[n] == KindU ? L * m->val[n] : 0.0);
    double v = m->val[i];
    if (m->kind[n] == KindU)
        v += m->val[n] / L;
    return v;
}

double RowRhs(const System *s, SystemForm f, int r)
{
    switch (s->rowKind[r]) {
    case RowTan: return TangentialRhs(s, f, s->rowNode[r]);
    case RowGlobal: return s->glob[r - s->nnode].rhs;
    case RowFlux: return s->m.flux ? s->m.flux[s->m.bou[s->rowNode[r]]] : 0;
    default: return 0;
    }
}

double RowScale(const System *s, SystemForm f, int r)
{
    if (f != FormTree || s->rowKind[r] != RowTan)
        return 1;
    double L = s->m.lb[s->rowNode[r]];
    return L * L;
}

double SystemEntry(const System *s, SystemForm f, int r, int c)
{
    int i = s->rowNode[r], l = s->colNode[c];
    if (s->colKind[c] == ColGlobal && s->rowKind[r] != RowGlobal) {
        if (f == FormTree && s->rowKind[r] == RowFlux)
            return 0; /* the stand-in's */
        return RowScale(s, f, r) * s->glob[c - s->nnode].column(s, c - s->nnode, r);
    }
    switch (s->rowKind[r]) {
    case RowColl: {
        double g, h;
        NodeWeights(s, i, l, &g, &h);
        return CollocationCoef(s, c, g, h);
    }
    case RowTan:
        if (s->colKind[c] != ColU)
            return 0;
        return l == i ? TangentialCoef(s, f, i) : l == s->pred[i] ? -TangentialCoef(s, f, i) : 0.0;
    case RowFlux: /* the zero net flux of the hole of node i */
        if (f == FormTree)
            return s->colKind[c] == ColU && l == i ? s->m.lb[i] : 0.0;
        return s->colKind[c] == ColQ && s->m.bou[l] == s->m.bou[i] ? FluxWeight(s, l) : 0.0;
    default: {
        int g = r - s->nnode;
        if (f == FormTree)
            return c == r ? 1.0 : 0.0;
        return s->glob[g].row(s, g, c);
    }
    }
}

void CollocationRow(const System *s, int i, const double *gi, const double *hi, double *a, double *b)
{
    const int nb = s->m.nb, *kind = s->m.kind, *colQ = s->colQ, *colU = s->colU;
    const double *val = s->m.val;
    for (int l = 0; l < nb; l++)
        if (colQ[l] >= 0)
            a[colQ[l]] = NodeCoef(s, l, ColQ, gi[l], hi[l]);
    for (int l = 0; l < nb; l++)
        if (colU[l] >= 0)
            a[colU[l]] = NodeCoef(s, l, ColU, gi[l], hi[l]);
    /* the shares of the given values: the given U first, then the given
       dU/dN, each in node order */
    double v = 0;
    for (int l = 0; l < nb; l++)
        if (colQ[l] >= 0 && KnownInRows(s, l))
            v += ShareOfKind(kind[l], gi[l], hi[l], val[l]);
    for (int l = 0; l < nb; l++)
        if (colQ[l] < 0)
            v += ShareOfKind(kind[l], gi[l], hi[l], val[l]);
    *b = v; /* before the global terms' calls, so that v stays in a register */
    for (int g = 0; g < s->ng; g++)
        a[s->nnode + g] = s->glob[g].column(s, g, s->rowC[i]);
}

/* the entries of row r, not a collocation row, in the form f, each as
   put(column, value), the nodes' columns first and the zeros left out */
template <class Put> static void ForOtherEntries(const System *s, SystemForm f, int r, Put put)
{
    const Boundaries *m = &s->m;
    const int i = s->rowNode[r];
    KAVOR_CHECK(s->rowKind[r] != RowColl, "a row that is not a collocation row");
    switch (s->rowKind[r]) {
    case RowGlobal:
        if (f == FormTree) {
            put(r, 1.0); /* the stand-in: its own unknown */
            return;
        }
        for (int c = 0; c < s->neq; c++) {
            double v = s->glob[r - s->nnode].row(s, r - s->nnode, c);
            if (v != 0)
                put(c, v);
        }
        return;
    case RowFlux:
        if (f == FormTree) {
            put(s->colU[i], m->lb[i]); /* the stand-in: L U of its node */
            return;
        }
        /* the net flux of dU/dN, linear along each element */
        for (int p = m->ibnd[m->bou[i]]; p < m->ibnd[m->bou[i] + 1]; p++)
            put(s->colQ[p], FluxWeight(s, p));
        break;
    default: {
        int n = s->pred[i];
        if (m->kind[n] != KindU)
            put(s->colU[n], -TangentialCoef(s, f, i));
        put(s->colU[i], TangentialCoef(s, f, i));
    }
    }
    for (int g = 0; g < s->ng; g++) {
        double v = SystemEntry(s, f, r, s->nnode + g);
        if (v != 0)
            put(s->nnode + g, v);
    }
}

void OtherRow(const System *s, SystemForm f, int r, double *a, double *b)
{
    ForOtherEntries(s, f, r, [a](int c, double v) { a[c] = v; });
    *b = RowRhs(s, f, r);
}

int OtherEntries(const System *s, SystemForm f, int r, int *cols, double *vals, double *b)
{
    int n = 0;
    ForOtherEntries(s, f, r, [&n, cols, vals](int c, double v) { cols[n] = c, vals[n++] = v; });
    *b = RowRhs(s, f, r);
    return n;
}

void SystemRow(const System *s, int r, double *a, double *b, double *gi, double *hi)
{
    for (int c = 0; c < s->neq; c++)
        a[c] = 0;
    if (s->rowKind[r] != RowColl) {
        OtherRow(s, FormPlain, r, a, b);
        return;
    }
    for (int l = 0; l < s->m.nb; l++)
        gi[l] = hi[l] = 0;
    InfluenceLanes<V1>(s, s->rowNode[r], &gi, &hi);
    CollocationRow(s, s->rowNode[r], gi, hi, a, b);
}

void NodeValue(const System *s, const double *x, int l, double *U, double *Q)
{
    double u = s->colU[l] >= 0 ? x[s->colU[l]] : s->m.val[l];
    double q = s->colQ[l] >= 0 ? x[s->colQ[l]] : s->m.val[l];
    if (s->m.kind[l] == KindR)
        q = s->m.val[l] - s->m.coef[l] * u;
    *U = u, *Q = q;
}

/* U and dU/dN of every node (nb each) */
static void NodeValues(const System *s, const double *x, double *U, double *Q)
{
    for (int l = 0; l < s->m.nb; l++)
        NodeValue(s, x, l, &U[l], &Q[l]);
}

/* the fast sums at the nodes of the values u, q over the elements that
   do not touch each node, into S */
static void SumsAtNodes(const System *s, const double *u, const double *q, double tol, int code, double *S)
{
    const Boundaries *m = &s->m;
    FmmBoundary B = {s->run, m->nb, m->x, m->y, u, q, s->next, m->E, code};
    FastNodeSums(&B, tol, S);
}

/* n counted reals of the run of s */
static double *SysReals(const System *s, int code, int n)
{
    return (double *)AllocArray(s->run, code, (size_t)(n > 0 ? n : 1), sizeof(double));
}

void FastDiagonalOfH(const System *s, double tol, int code, double *H)
{
    double *one = SysReals(s, code, s->m.nb), *zero = SysReals(s, code, s->m.nb);
    std::fill(one, one + s->m.nb, 1.0);
    SumsAtNodes(s, one, zero, tol, code, H);
    FreeArray(s->run, one);
    FreeArray(s->run, zero);
}

double FastCollocationResidual(const System *s, const double *x, const double *H, double tol, int code, double *r)
{
    const int nb = s->m.nb;
    double *U = SysReals(s, code, nb), *Q = SysReals(s, code, nb), *S = SysReals(s, code, nb);
    NodeValues(s, x, U, Q);
    SumsAtNodes(s, U, Q, tol, code, S);
    double worst = 0, big = 0;
    for (int i = 0; i < nb; i++) {
        /* the self weights of the element from node i and of the one to it */
        int n = s->next[i], p = s->prev[i];
        double wi, wn, wp, wi2;
        SelfWeights(s, i, i, n, &wi, &wn);
        SelfWeights(s, i, p, i, &wp, &wi2);
        double self = (wi * Q[i] + wn * Q[n]) + (wp * Q[p] + wi2 * Q[i]), diag = U[i] * H[i], glob = 0;
        for (int g = 0; g < s->ng; g++)
            glob += s->glob[g].column(s, g, s->rowC[i]) * x[s->nnode + g];
        double v = diag - S[i] - self + glob;
        r[s->rowC[i]] = -v;
        if (!(std::fabs(v) <= worst))
            worst = std::fabs(v);
        big = std::max(big, std::fabs(diag) + std::fabs(S[i]) + std::fabs(self) + std::fabs(glob));
    }
    FreeArray(s->run, U), FreeArray(s->run, Q), FreeArray(s->run, S);
    return big > 0 ? worst / big : worst;
}

void OpenColumnWork(ColumnWork *w, double *buf, int cap)
{
    size_t m = cap > 0 ? (size_t)cap : 1;
    double **b[] = {&w->px, &w->py, &w->g, &w->h, &w->g2, &w->h2, &w->t2, &w->u2};
    static_assert(sizeof b / sizeof b[0] == ColumnWorkRows, "the working rows");
    for (int k = 0; k < ColumnWorkRows; k++)
        *b[k] = buf + k * m;
    w->rows = NULL, w->n = 0, w->cap = cap, w->last = -1;
}

void NodeColumn(const System *s, int l, const int *rows, int n, ColumnWork *w)
{
    KAVOR_CHECK(n <= w->cap, "the working rows hold the column");
    if (rows != w->rows || n != w->n) {
        for (int a = 0; a < n; a++) {
            int i = s->rowNode[rows[a]] >= 0 ? s->rowNode[rows[a]] : 0;
            w->px[a] = s->m.x[i], w->py[a] = s->m.y[i];
        }
        w->rows = rows, w->n = n, w->last = -1;
    }
    const double *px = w->px, *py = w->py;
    int j0 = s->prev[l];
    if (w->last != j0)
        ElementAtPoints(s, j0, px, py, n, w->g, w->g2, w->h, w->h2);
    ElementAtPoints(s, l, px, py, n, w->g, w->t2, w->h, w->u2);
    for (int a = 0; a < n; a++)
        w->g[a] = (0.0 + w->g2[a]) + w->g[a], w->h[a] = (0.0 + w->h2[a]) + w->h[a];
    std::swap(w->g2, w->t2), std::swap(w->h2, w->u2);
    w->last = l;
    for (int a = 0; a < n; a++) {
        int i = s->rowNode[rows[a]];
        if (s->rowKind[rows[a]] != RowColl)
            w->g[a] = w->h[a] = 0;
        else if (i == l || i == s->prev[l] || i == s->next[l])
            NodeWeights(s, i, l, &w->g[a], &w->h[a]);
    }
}

void ColumnEntries(const System *s, SystemForm f, int c, const int *rows, int n, const ColumnWork *w, double *out,
                   size_t stride)
{
    const int l = s->colNode[c], k = s->colKind[c];
    for (int a = 0; a < n; a++)
        out[a * stride] = s->rowKind[rows[a]] == RowColl ? NodeCoef(s, l, k, w->g[a], w->h[a])
                                                         : SystemEntry(s, f, rows[a], c);
}

/* the rows of one group of lanes */
struct Influence {
    template <class V> static KAVOR_INLINE void Run(const System *s, int i0, double *const *g, double *const *h)
    {
        InfluenceLanes<V>(s, i0, g, h);
    }
};

void InfluenceRows(const System *s, int i0, double *const *g, double *const *h)
{
    KAVOR_CHECK(i0 >= 0 && i0 < s->m.nb && i0 % LaneWidth() == 0, "a first row on the lanes' width");
    RunOnLanes<Influence>(s, i0, g, h);
}
