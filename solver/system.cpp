/* system.cpp: the maps of the arranged system and its entries */
#include "solver/system.h"

#include <cassert>

#include "base/diag.h"
#include "solver/isa.h"

typedef Lanes<1>::D V1;

static int *Ints(Run *R, int code, int n)
{
    return (int *)AllocArray(R, code, (size_t)(n > 0 ? n : 1), sizeof(int));
}

/* the node that precedes node m in the input order of its boundary */
static int InputPred(const Boundaries *m, int j)
{
    int b = m->bou[j], s = m->ibnd[b], e = m->ibnd[b + 1] - 1;
    int n = m->pnt[j] >= 0 ? j - 1 : j + 1;
    return n < s ? e : n > e ? s : n;
}

void BuildSystem(System *s, const Boundaries *m, Run *R, int code)
{
    s->run = R;
    const int nb = m->nb;
    s->m = *m;
    s->cls = Ints(R, code, nb);
    s->next = Ints(R, code, nb), s->prev = Ints(R, code, nb), s->pred = Ints(R, code, nb);
    s->colQ = Ints(R, code, nb), s->colU = Ints(R, code, nb);
    s->rowC = Ints(R, code, nb), s->rowT = Ints(R, code, nb);
    s->n02 = s->ntan = 0;
    for (int b = 0; b < m->nbnd; b++)
        for (int j = m->ibnd[b]; j < m->ibnd[b + 1]; j++) {
            int first = m->ibnd[b], last = m->ibnd[b + 1] - 1;
            s->next[j] = j < last ? j + 1 : first;
            s->prev[j] = j > first ? j - 1 : last;
            s->pred[j] = InputPred(m, j);
            s->cls[j] = m->bc[j] % 3;
            s->n02 += s->cls[j] != 1;
            s->ntan += s->cls[j] == 2;
        }
    s->neq = nb + s->ntan;
    s->rowNode = Ints(R, code, s->neq), s->rowKind = Ints(R, code, s->neq);
    s->colNode = Ints(R, code, s->neq), s->colKind = Ints(R, code, s->neq);
    /* columns: Q of class 0 and 2, U of class 1, U of class 2; the
       collocation rows: class 0 and 2, then class 1 */
    int c = 0, r = 0;
    for (int l = 0; l < nb; l++) {
        s->colQ[l] = s->colU[l] = s->rowT[l] = -1;
        if (s->cls[l] != 1)
            s->colQ[l] = c, s->colNode[c] = l, s->colKind[c++] = ColQ, s->rowC[l] = r, s->rowNode[r++] = l;
    }
    for (int l = 0; l < nb; l++)
        if (s->cls[l] == 1)
            s->colU[l] = c, s->colNode[c] = l, s->colKind[c++] = ColU, s->rowC[l] = r, s->rowNode[r++] = l;
    for (int l = 0; l < nb; l++)
        if (s->cls[l] == 2)
            s->colU[l] = c, s->colNode[c] = l, s->colKind[c++] = ColU;
    for (int q = 0; q < nb; q++)
        s->rowKind[q] = RowColl;
    /* a tangential row per class 2 node, the last node of a hole that is of
       class 2 all round giving the hole's zero-net-flux row */
    for (int b = 0; b < m->nbnd; b++) {
        int first = m->ibnd[b], last = m->ibnd[b + 1] - 1, count = 0;
        for (int j = first; j <= last; j++) {
            if (s->cls[j] != 2)
                continue;
            count++;
            s->rowT[j] = r, s->rowNode[r] = j;
            s->rowKind[r++] = b > 0 && j == last && count == last - first + 1 ? RowFlux : RowTan;
        }
    }
    assert(c == s->neq && r == s->neq);
    s->E = (ElementConst *)AllocArray(R, code, (size_t)nb, sizeof(ElementConst));
    for (int j = 0; j < nb; j++) {
        int k = s->next[j];
        ComputeElement(m->x[j], m->y[j], m->x[k], m->y[k], &s->E[j]);
    }
}

void FreeSystem(System *s)
{
    int *a[] = {s->cls, s->next, s->prev, s->pred, s->colQ, s->colU, s->rowC, s->rowT,
                s->rowNode, s->rowKind, s->colNode, s->colKind};
    for (int *p : a)
        FreeArray(s->run, p);
    FreeArray(s->run, s->E);
}

/* the weights g1, g2, h1, h2 of element j at the point (x, y) */
static void Weights(const System *s, int j, double x, double y, double *g1, double *g2, double *h1, double *h2)
{
    int k = s->next[j];
    V1 px = {x}, py = {y};
    NodeView<V1> n1, n2;
    ViewNode(px, py, s->m.x[j], s->m.y[j], &n1);
    ViewNode(px, py, s->m.x[k], s->m.y[k], &n2);
    ElementView<V1> w;
    V1 a, b, c, d;
    ViewElement(&s->E[j], &n1, &n2, &w);
    WeightsFrom(&s->E[j], &n1, &n2, &w, &a, &b, &c, &d);
    *g1 = a[0], *g2 = b[0], *h1 = c[0], *h2 = d[0];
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
            double g1, g2, h1, h2;
            Weights(s, j, x[i], y[i], &g1, &g2, &h1, &h2);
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
    int b = m->bou[p], first = m->ibnd[b], e = m->ibnd[b + 1] - 1;
    int q = m->pnt[p] >= 0 ? (p == e ? first : p + 1) : (p == first ? e : p - 1);
    return 0.5 * (m->lb[p] + m->lb[q]);
}

double SystemEntry(const System *s, int r, int c)
{
    int i = s->rowNode[r], l = s->colNode[c];
    switch (s->rowKind[r]) {
    case RowColl: {
        double g, h;
        NodeWeights(s, i, l, &g, &h);
        return s->colKind[c] == ColQ ? -g : h;
    }
    case RowTan:
        if (s->colKind[c] != ColU)
            return 0;
        return l == i ? 1.0 / s->m.lb[i] : l == s->pred[i] ? -1.0 / s->m.lb[i] : 0.0;
    default: /* the zero net flux of the hole of node i */
        return s->colKind[c] == ColQ && s->m.bou[l] == s->m.bou[i] ? FluxWeight(s, l) : 0.0;
    }
}

double KnownEntry(const System *s, int i, int l)
{
    if (s->cls[l] == 2)
        return 0;
    double g, h;
    NodeWeights(s, i, l, &g, &h);
    return s->cls[l] == 0 ? -h * s->m.val[l] : g * s->m.val[l];
}

void CollocationRow(const System *s, const double *gi, const double *hi, double *a, double *b)
{
    const Boundaries *m = &s->m;
    double v = 0;
    for (int l = 0; l < m->nb; l++)
        if (s->cls[l] != 1) {
            a[s->colQ[l]] = -gi[l];
            if (s->cls[l] == 0)
                v -= hi[l] * m->val[l];
        }
    for (int l = 0; l < m->nb; l++)
        if (s->cls[l] == 1) {
            a[s->colU[l]] = hi[l];
            v += gi[l] * m->val[l];
        }
    for (int l = 0; l < m->nb; l++)
        if (s->cls[l] == 2)
            a[s->colU[l]] = hi[l];
    *b = v;
}

void TangentialRow(const System *s, int r, double *a, double *b)
{
    const Boundaries *m = &s->m;
    const int i = s->rowNode[r];
    assert(s->rowKind[r] != RowColl);
    if (s->rowKind[r] == RowFlux) {
        /* the net flux of dU/dN, linear along each element */
        int bo = m->bou[i];
        for (int p = m->ibnd[bo]; p < m->ibnd[bo + 1]; p++)
            a[s->colQ[p]] = FluxWeight(s, p);
        *b = 0;
        return;
    }
    /* (U(i) - U(n)) / L = the given dU/dT, n the input predecessor */
    int n = s->pred[i];
    double v = m->val[i];
    if (s->cls[n] == 0)
        v += m->val[n] / m->lb[i];
    else
        a[s->colU[n]] = -1.0 / m->lb[i];
    a[s->colU[i]] = 1.0 / m->lb[i];
    *b = v;
}

void SystemRow(const System *s, int r, double *a, double *b, double *gi, double *hi)
{
    for (int c = 0; c < s->neq; c++)
        a[c] = 0;
    if (s->rowKind[r] != RowColl) {
        TangentialRow(s, r, a, b);
        return;
    }
    for (int l = 0; l < s->m.nb; l++)
        gi[l] = hi[l] = 0;
    InfluenceLanes<V1>(s, s->rowNode[r], &gi, &hi);
    CollocationRow(s, gi, hi, a, b);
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
    RunOnLanes<Influence>(s, i0, g, h);
}
