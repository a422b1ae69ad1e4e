/* hodlr_tree.cpp: the counted blocks of the hierarchical solver, its
 * items, their entries by blocks, and the tree of clusters over them by
 * recursive coordinate bisection of arcs of at most ArcNodes nodes.
 */
#include "solver/hodlr_parts.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#include "base/diag.h"
#include "model/model.h"

namespace hodlr {

void *Take(const Fast *f, int code, size_t n, size_t size)
{
    std::lock_guard<std::mutex> g(*f->lock);
    if (code == CodeBlock || code == CodeTree)
        *f->held += n * size;
    return AllocArray(f->run, code, n ? n : 1, size);
}

void Drop(const Fast *f, void *p)
{
    std::lock_guard<std::mutex> g(*f->lock);
    FreeArray(f->run, p);
}

/* the system's rows of the n items, a block the caller drops */
int *SystemRows(const Fast *f, const int *items, int n)
{
    int *r = Ints(f, CodeWork, n);
    for (int a = 0; a < n; a++)
        r[a] = f->row[items[a]];
    return r;
}

/* the door's working rows for columns at up to n rows */
void TakeWork(const Fast *f, ColumnWork *w, size_t n)
{
    OpenColumnWork(w, Reals(f, CodeWork, ColumnWorkRows * (n ? n : 1)), (int)n);
}

void DropWork(const Fast *f, ColumnWork *w)
{
    Drop(f, w->px); /* the first of its rows, where its block begins */
}

/* the tree form's rows-by-columns block of entries of the items into B at
   (a, b) = B[a * ra + b * cb]: the items of one node come together, and its
   column of G and H serves both */
void Block(const Fast *f, const int *rows, int nr, const int *cols, int nc, double *B, size_t ra, size_t cb)
{
    const System *s = f->s;
    int *sr = SystemRows(f, rows, nr);
    ColumnWork w;
    TakeWork(f, &w, nr);
    for (int b = 0; b < nc; b++) {
        StopPoint(f->run);
        int l = f->inode[cols[b]];
        if (b == 0 || f->inode[cols[b - 1]] != l)
            NodeColumn(s, l, sr, nr, &w);
        ColumnEntries(s, FormTree, f->col[cols[b]], sr, nr, &w, B + b * cb, ra);
    }
    DropWork(f, &w);
    Drop(f, sr);
}

struct Arc {
    int s, e;   /* nodes s..e-1 */
    double x, y; /* centroid */
    int id;
};

static int NewCluster(Fast *f, int parent, int depth)
{
    Cluster *c = &f->cl[f->ncl];
    std::memset(c, 0, sizeof *c);
    c->c1 = c->c2 = -1, c->parent = parent, c->depth = depth;
    return f->ncl++;
}

static int ArcItems(const Fast *f, const Arc &a)
{
    int n = 0;
    for (int j = a.s; j < a.e; j++)
        n += f->s->rowT[j] >= 0 ? 2 : 1;
    return n;
}

/* the clusters over arcs lo..hi-1, by recursive coordinate bisection */
static int Build(Fast *f, Arc *ar, int lo, int hi, int parent, int depth, int *nit)
{
    int t = NewCluster(f, parent, depth), items = 0;
    for (int a = lo; a < hi; a++)
        items += ArcItems(f, ar[a]);
    if (hi - lo == 1 || items <= LeafItems) {
        Cluster *c = &f->cl[t];
        c->i0 = *nit;
        const System *s = f->s;
        for (int a = lo; a < hi; a++)
            for (int j = ar[a].s; j < ar[a].e; j++) {
                /* its collocation row and its unknown of that row (Q where
                   it has one), then its tangential row and U */
                f->first[j] = *nit;
                f->inode[*nit] = j, f->row[*nit] = s->rowC[j], f->col[*nit] = s->colQ[j] >= 0 ? s->colQ[j] : s->colU[j];
                ++*nit;
                if (s->rowT[j] >= 0) {
                    f->inode[*nit] = j, f->row[*nit] = s->rowT[j], f->col[*nit] = s->colU[j];
                    ++*nit;
                }
            }
        c->i1 = *nit;
        return t;
    }
    double x0 = ar[lo].x, x1 = x0, y0 = ar[lo].y, y1 = y0;
    for (int a = lo; a < hi; a++)
        x0 = std::min(x0, ar[a].x), x1 = std::max(x1, ar[a].x), y0 = std::min(y0, ar[a].y),
        y1 = std::max(y1, ar[a].y);
    bool alongx = x1 - x0 >= y1 - y0;
    std::sort(ar + lo, ar + hi, [alongx](const Arc &p, const Arc &q) {
        double u = alongx ? p.x : p.y, v = alongx ? q.x : q.y;
        return u < v || (u == v && p.id < q.id);
    });
    int m = lo + 1, acc = ArcItems(f, ar[lo]);
    while (m < hi - 1 && 2 * acc < items)
        acc += ArcItems(f, ar[m++]);
    int c1 = Build(f, ar, lo, m, t, depth + 1, nit);
    int c2 = Build(f, ar, m, hi, t, depth + 1, nit);
    Cluster *c = &f->cl[t];
    c->c1 = c1, c->c2 = c2, c->i0 = f->cl[c1].i0, c->i1 = f->cl[c2].i1;
    return t;
}

void BuildTree(Fast *f)
{
    const System *s = f->s;
    const Boundaries *m = &s->m;
    int na = 0;
    for (int b = 0; b < m->nbnd; b++) {
        int n = m->ibnd[b + 1] - m->ibnd[b];
        na += (n + ArcNodes - 1) / ArcNodes;
    }
    Arc *ar = (Arc *)Take(f, CodeWork, (size_t)na, sizeof(Arc));
    int k = 0;
    for (int b = 0; b < m->nbnd; b++) {
        int s0 = m->ibnd[b], n = m->ibnd[b + 1] - s0, pieces = (n + ArcNodes - 1) / ArcNodes;
        for (int p = 0; p < pieces; p++) {
            Arc &a = ar[k];
            a.s = s0 + (int)((long)p * n / pieces), a.e = s0 + (int)((long)(p + 1) * n / pieces), a.id = k;
            double sx = 0, sy = 0;
            for (int j = a.s; j < a.e; j++)
                sx += m->x[j], sy += m->y[j];
            a.x = sx / (a.e - a.s), a.y = sy / (a.e - a.s);
            k++;
        }
    }
    f->nit = s->nnode, f->nx = s->neq;
    f->inode = Ints(f, CodeTree, f->nit), f->row = Ints(f, CodeTree, f->nit), f->col = Ints(f, CodeTree, f->nit);
    f->first = Ints(f, CodeTree, m->nb), f->cof = Ints(f, CodeTree, f->nit);
    f->cl = (Cluster *)Take(f, CodeTree, (size_t)(2 * na), sizeof(Cluster));
    f->ncl = 0;
    int nit = 0;
    Build(f, ar, 0, na, -1, 0, &nit);
    KAVOR_CHECK(nit == f->nit, "every equation of a node an item");
    Drop(f, ar);
    /* the clusters, deepest first */
    f->order = Ints(f, CodeTree, f->ncl);
    for (int c = 0; c < f->ncl; c++)
        f->order[c] = c;
    std::sort(f->order, f->order + f->ncl, [f](int p, int q) {
        return f->cl[p].depth > f->cl[q].depth || (f->cl[p].depth == f->cl[q].depth && p < q);
    });
    for (int c = 0; c < f->ncl; c++) {
        Cluster *t = &f->cl[c];
        if (t->c1 < 0)
            for (int a = t->i0; a < t->i1; a++)
                f->cof[a] = c;
        /* the circle around every node its columns reach */
        double x0 = 1e308, x1 = -1e308, y0 = 1e308, y1 = -1e308;
        for (int a = t->i0; a < t->i1; a++) {
            int j = f->inode[a];
            int nb3[3] = {s->prev[j], j, s->next[j]};
            for (int q : nb3)
                x0 = std::min(x0, m->x[q]), x1 = std::max(x1, m->x[q]), y0 = std::min(y0, m->y[q]),
                y1 = std::max(y1, m->y[q]);
        }
        t->cx = 0.5 * (x0 + x1), t->cy = 0.5 * (y0 + y1);
        t->holes = false;
        for (int a = t->i0; a < t->i1; a++)
            t->holes |= m->bou[f->inode[a]] != m->bou[f->inode[t->i0]];
        double r2 = 0;
        for (int a = t->i0; a < t->i1; a++) {
            int j = f->inode[a];
            int nb3[3] = {s->prev[j], j, s->next[j]};
            for (int q : nb3) {
                double dx = m->x[q] - t->cx, dy = m->y[q] - t->cy;
                r2 = std::max(r2, dx * dx + dy * dy);
            }
        }
        t->r = std::sqrt(r2);
    }
}

/* gives back every block of the solver */
void FreeFast(Fast *f)
{
    for (int c = 0; c < f->ncl; c++) {
        Cluster *t = &f->cl[c];
        void *b[] = {t->rs, t->cs, t->Pt, t->Q, t->QZ, t->Z, t->lu, t->piv, t->S12, t->S21, t->S, t->Spiv};
        for (void *p : b)
            if (p)
                Drop(f, p);
    }
    const Correction *k = &f->cor;
    void *b[] = {f->inode, f->row, f->col, f->first, f->cof, f->cl, f->order, f->split,
                 k->item, k->p0, k->p1, k->p2, k->at, k->coef, k->Y, k->K, k->piv};
    for (void *p : b)
        if (p)
            Drop(f, p);
}

} // namespace hodlr
