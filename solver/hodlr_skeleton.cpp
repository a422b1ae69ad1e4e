/* hodlr_skeleton.cpp: the skeletons of the clusters.
 *
 * The rows (columns) of a cluster that stand for all of them in its blocks
 * with everything outside it: an interpolative decomposition of its
 * candidates' vectors of features, the exact entries with its near items and
 * the potentials of 128 proxy sources (targets) on a circle around it, which
 * stand for everything farther away.
 */
#include "solver/hodlr_parts.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#include "base/diag.h"
#include "model/model.h"
#include "solver/isa.h"

namespace hodlr {

/* the unit vectors of the proxy points, the same on every machine */
void ProxyDirections(double *ux, double *uy)
{
    const double c = 0.99879545620517239271, s = 0.049067674327418014255; /* cos, sin of 2 pi/128 */
    ux[0] = 1, uy[0] = 0;
    for (int k = 1; k <= Proxies / 4; k++)
        ux[k] = ux[k - 1] * c - uy[k - 1] * s, uy[k] = ux[k - 1] * s + uy[k - 1] * c;
    ux[Proxies / 4] = 0, uy[Proxies / 4] = 1;
    for (int k = 0; k < Proxies / 4; k++) {
        int q = Proxies / 4 + k;
        ux[q] = -uy[k], uy[q] = ux[k];
        ux[q + Proxies / 4] = -ux[k], uy[q + Proxies / 4] = -uy[k];
        ux[q + Proxies / 2] = uy[k], uy[q + Proxies / 2] = -ux[k];
    }
}


/* the squared distance from (px, py) to the segment from node j to node k */
static double SegmentDistance2(const Boundaries *m, int j, int k, double px, double py)
{
    double ex = m->x[k] - m->x[j], ey = m->y[k] - m->y[j];
    double dx = px - m->x[j], dy = py - m->y[j];
    double L2 = ex * ex + ey * ey, t = L2 > 0 ? (dx * ex + dy * ey) / L2 : 0;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    double qx = dx - t * ex, qy = dy - t * ey;
    return qx * qx + qy * qy;
}

/* whether the elements of node l reach into the proxy circle of t */
static bool ColumnNear(const Fast *f, const Cluster *t, int l)
{
    const System *s = f->s;
    double R = ProxyRatio * t->r, R2 = R * R;
    return SegmentDistance2(&s->m, s->prev[l], l, t->cx, t->cy) < R2 ||
           SegmentDistance2(&s->m, l, s->next[l], t->cx, t->cy) < R2;
}

/* the items of cluster t's candidates: all its items at a leaf, else the
   skeletons of its children */
static int Candidates(const Fast *f, const Cluster *t, bool rows, int *out)
{
    if (t->c1 < 0) {
        for (int a = t->i0; a < t->i1; a++)
            out[a - t->i0] = a;
        return t->i1 - t->i0;
    }
    const Cluster *p = &f->cl[t->c1], *q = &f->cl[t->c2];
    int n = 0;
    for (int i = 0; i < (rows ? p->kr : p->kc); i++)
        out[n++] = rows ? p->rs[i] : p->cs[i];
    for (int i = 0; i < (rows ? q->kr : q->kc); i++)
        out[n++] = rows ? q->rs[i] : q->cs[i];
    return n;
}

/* the bases of t from the decomposition over its candidates, Pc (nc x k,
   the candidates' rows from the skeleton's), kept as they come: explicit
   at a leaf, else over the children's skeletons (the explicit bases of
   every level at once would hold the items times the skeleton at each
   level): the rows' as Pc, the
   columns' as its transpose.  Both are only ever applied, through the
   children's */
static void ExpandBasis(const Fast *f, Cluster *t, bool rows, const double *Pc, int nc, int k)
{
    double *B = Reals(f, CodeBlock, (size_t)nc * k);
    if (rows)
        std::memcpy(B, Pc, sizeof(double) * nc * k);
    else
        for (int c = 0; c < nc; c++)
            for (int i = 0; i < k; i++)
                B[(size_t)i * nc + c] = Pc[(size_t)c * k + i];
    if (rows)
        t->Pt = B;
    else
        t->Q = B;
}

/* the two features of each proxy k of the candidate at node (x, y), one
   proxy a lane: the potential of a source at the proxy, wl log r^2, and of
   a dipole, wl R (d . u) / r^2, into pv[2 k], pv[2 k + 1] */
struct ProxyRowLanes {
    template <class V>
    static KAVOR_INLINE void Run(double x, double y, const double *px, const double *py, const double *ux,
                                 const double *uy, double wl, double R, double *pv)
    {
        enum { W = sizeof(V) / sizeof(double) };
        static_assert(Proxies % 8 == 0, "proxies fill the lanes");
        for (int k0 = 0; k0 < Proxies; k0 += W) {
            V dx, dy, vx, vy;
            for (int q = 0; q < W; q++)
                dx[q] = x - px[k0 + q], dy[q] = y - py[k0 + q], vx[q] = ux[k0 + q], vy[q] = uy[k0 + q];
            V r2 = dx * dx + dy * dy, lg = Log(r2), dp = (dx * vx + dy * vy) / r2;
            for (int q = 0; q < W; q++)
                pv[2 * (k0 + q)] = wl * lg[q], pv[2 * (k0 + q) + 1] = wl * R * dp[q];
        }
    }
};

/* the proxy features of t's candidates cand into W + c nf: for the rows,
   sources and dipoles at the proxies, in the scale of the elements' mean
   length wl; for the columns, the potential at the proxies and the source's
   net charge, which with them fixes its field outside the circle (a double
   layer has none; the normal derivatives there would lose to rounding a
   factor of the circle's radius over the element's length) */
static void ProxyFeatures(const Fast *f, const Cluster *t, bool rows, const int *cand, int nc, double wl, double *W,
                          int nf)
{
    const System *s = f->s;
    const Boundaries *m = &s->m;
    double R = ProxyRatio * t->r;
    double px[Proxies], py[Proxies], g1[Proxies], g2[Proxies], h1[Proxies], h2[Proxies];
    for (int k = 0; k < Proxies; k++)
        px[k] = t->cx + R * f->ux[k], py[k] = t->cy + R * f->uy[k];
    for (int c = 0; c < nc; c++) {
        StopPoint(f->run);
        double *pv = W + (size_t)c * nf;
        int a = cand[c], j = f->inode[a];
        if (rows) {
            if (s->rowKind[f->row[a]] != RowColl)
                std::fill(pv, pv + 2 * Proxies, 0.0);
            else
                RunOnLanes<ProxyRowLanes>(m->x[j], m->y[j], (const double *)px, (const double *)py,
                                          (const double *)f->ux, (const double *)f->uy, wl, R, pv);
            continue;
        }
        /* node j's weights: the second node's of the element before it and
           the first node's of its own */
        ElementAtPoints(s, s->prev[j], px, py, Proxies, g1, g2, h1, h2);
        for (int k = 0; k < Proxies; k++)
            pv[2 * k] = 0.0 + g2[k], pv[2 * k + 1] = 0.0 + h2[k];
        ElementAtPoints(s, j, px, py, Proxies, g1, g2, h1, h2);
        /* its net charge: the single layer's, -w, in the column's
           coefficient of G (a dU/dN column's w, a convective U column's -h w) */
        double charge = CollocationCoef(s, f->col[a], -0.5 * (m->E[s->prev[j]].L + m->E[j].L), 0.0);
        for (int k = 0; k < Proxies; k++) {
            double g = pv[2 * k] + g1[k], h = pv[2 * k + 1] + h1[k];
            pv[2 * k] = CollocationCoef(s, f->col[a], g, h);
            pv[2 * k + 1] = k > 0 ? 0.0 : charge;
        }
    }
}

/* the exact features of t's candidate rows cand into W + c nf: the near
   items kept (near[e] at pos[e] >= 0 of the features fe), and after the nx
   features, for each depth the sum over the known near nodes in the sibling
   of the ancestor of t there of their given values times their columns; a
   node's column serves both.  Then the skeletons that stand in for the
   other near items, a run of features each */
static void RowFeatures(const Fast *f, const Cluster *t, const int *cand, int nc, const int *near, const int *pos,
                        int nn, const int *fe, int nx, int groups, double *W, int nf)
{
    const System *s = f->s;
    int *sr = SystemRows(f, cand, nc);
    ColumnWork cw;
    TakeWork(f, &cw, nc);
    int done = -1; /* the node whose column cw holds */
    for (int e = 0; e < nn; e++) {
        StopPoint(f->run);
        int b = near[e], l = f->inode[b];
        bool known = groups && b == f->first[l] && KnownInRows(s, l);
        if (pos[e] < 0 && !known)
            continue;
        if (l != done)
            NodeColumn(s, l, sr, nc, &cw), done = l;
        if (pos[e] >= 0)
            ColumnEntries(s, FormTree, f->col[b], sr, nc, &cw, W + pos[e], nf);
        if (known) {
            /* the ancestor u of t whose sibling holds b */
            int u = t - f->cl;
            while (!(b >= f->cl[f->cl[u].parent].i0 && b < f->cl[f->cl[u].parent].i1))
                u = f->cl[u].parent;
            int g = nx + f->cl[u].depth - 1;
            for (int c = 0; c < nc; c++)
                W[(size_t)c * nf + g] += KnownShare(s, l, cw.g[c], cw.h[c]);
        }
    }
    DropWork(f, &cw);
    Drop(f, sr);
    /* the features that no near item holds are the skeletons' */
    bool *kept = (bool *)Take(f, CodeWork, (size_t)nx, sizeof(bool));
    for (int e = 0; e < nn; e++)
        if (pos[e] >= 0)
            kept[pos[e]] = true;
    for (int e0 = 0; e0 < nx;) {
        if (kept[e0]) {
            e0++;
            continue;
        }
        int e1 = e0;
        while (e1 < nx && !kept[e1])
            e1++;
        Block(f, cand, nc, fe + e0, e1 - e0, W + e0, nf, 1);
        e0 = e1;
    }
    Drop(f, kept);
}

/* the near items of t outside it, into near: for its rows, the items
   whose node's elements reach into its proxy circle; for its columns, the
   items whose node lies inside it.  Returns their count */
static int NearItems(const Fast *f, const Cluster *t, bool rows, int *near)
{
    const Boundaries *m = &f->s->m;
    int nn = 0;
    for (int a = 0; a < f->nit; a++) {
        if (a >= t->i0 && a < t->i1)
            continue;
        int j = f->inode[a];
        if (rows ? ColumnNear(f, t, j)
                 : (m->x[j] - t->cx) * (m->x[j] - t->cx) + (m->y[j] - t->cy) * (m->y[j] - t->cy) <
                       ProxyRatio * t->r * ProxyRatio * t->r)
            near[nn++] = a;
    }
    return nn;
}

/* The exact features of t from its nn near items: the near items, but
   where a cluster one depth below t that holds nodes of several boundaries
   holds more than twice as many of them as its skeleton has, that skeleton
   in their stead (the cluster lies wholly outside t, so its skeleton gives
   their entries at t's candidates to the tolerance).  On perforated regions
   that cuts the near fields of the upper levels from half the boundary to a
   few skeletons; along a single curve, whose near fields are small anyway,
   the tolerances compounding would show on ill-conditioned systems.  The
   features' items into fe, each near item's place among them into pos (-1
   where a skeleton stands in); returns their count */
static int ExactFeatures(const Fast *f, const Cluster *t, bool rows, const int *near, int nn, int *fe, int *pos)
{
    int *up = pos, *cnt = Ints(f, CodeWork, f->ncl);
    for (int e = 0; e < nn; e++) {
        int c = f->cof[near[e]];
        while (f->cl[c].depth > t->depth + 1)
            c = f->cl[c].parent;
        up[e] = f->cl[c].depth == t->depth + 1 && f->cl[c].holes ? c : -1;
        if (up[e] >= 0)
            cnt[c]++;
    }
    int nx = 0;
    for (int e = 0; e < nn; e++) {
        int c = up[e];
        if (c < 0 || (cnt[c] >= 0 && 2 * (rows ? f->cl[c].kc : f->cl[c].kr) >= cnt[c])) {
            pos[e] = nx;
            fe[nx++] = near[e];
        } else {
            pos[e] = -1;
            if (cnt[c] >= 0) {
                const Cluster *u = &f->cl[c];
                for (int i = 0; i < (rows ? u->kc : u->kr); i++)
                    fe[nx++] = rows ? u->cs[i] : u->rs[i];
                cnt[c] = -1;
            }
        }
    }
    Drop(f, cnt);
    KAVOR_CHECK(nx <= nn, "no more features than near items");
    return nx;
}

/* each kind of feature in W (nc vectors of nf: nx exact, groups sums, then
   the proxies' pairs) in the scale of the largest exact entry, so that
   neither the given values' sums nor the proxies set the tolerance: each
   sum alone, the proxies' logarithms together, their dipoles together */
static void ScaleFeatures(double *W, int nc, int nf, int nx, int groups)
{
    double amax = 0;
    for (int c = 0; c < nc; c++)
        for (int e = 0; e < nx; e++)
            amax = std::max(amax, std::fabs(W[(size_t)c * nf + e]));
    for (int kind = 0; kind < groups + 2; kind++) {
        int e0 = kind < groups ? nx + kind : nx + groups + (kind - groups), step = kind < groups ? nf : 2;
        double fm = 0;
        for (int c = 0; c < nc; c++)
            for (int e = e0; e < nf && (kind >= groups || e == e0); e += step)
                fm = std::max(fm, std::fabs(W[(size_t)c * nf + e]));
        if (fm > 0 && amax > 0)
            for (int c = 0; c < nc; c++)
                for (int e = e0; e < nf && (kind >= groups || e == e0); e += step)
                    W[(size_t)c * nf + e] *= amax / fm;
    }
}

/* t's skeleton on one side from its candidates' feature vectors W (nc of
   nf, destroyed): W = [skeleton, rest] with rest = skeleton T to the
   tolerance, and the candidates' rows from the skeleton's, identity on it
   and T off it, as t's basis */
static void TakeSkeleton(Fast *f, Cluster *t, bool rows, const int *cand, int nc, double *W, int nf)
{
    int *perm = Ints(f, CodeWork, nc);
    double *T = Reals(f, CodeWork, (size_t)nc * nc);
    int rr = std::min(nf, nc);
    double *Rt = Reals(f, CodeWork, (size_t)rr * nc);
    Triangle(f, W, nf, nc, Rt);
    int k = Decompose(f, Rt, rr, nc, f->tol, perm, T);
    Drop(f, Rt);
    double *Pc = Reals(f, CodeWork, (size_t)nc * (k ? k : 1));
    for (int i = 0; i < k; i++)
        Pc[(size_t)perm[i] * k + i] = 1;
    for (int j2 = 0; j2 < nc - k; j2++)
        for (int i = 0; i < k; i++)
            Pc[(size_t)perm[k + j2] * k + i] = T[(size_t)i * (nc - k) + j2];
    int *sk = Ints(f, CodeBlock, k);
    for (int i = 0; i < k; i++)
        sk[i] = cand[perm[i]];
    if (rows)
        t->rs = sk, t->kr = k;
    else
        t->cs = sk, t->kc = k;
    ExpandBasis(f, t, rows, Pc, nc, k);
    Drop(f, Pc);
    Drop(f, T);
    Drop(f, perm);
}

/* the skeleton of one side of t: its candidates (all its items at a leaf,
   its children's skeletons above), their near items, the exact features
   and the proxies' features, and the decomposition of those */
void Skeleton(Fast *f, Cluster *t, bool rows)
{
    const Boundaries *m = &f->s->m;
    int nmax = t->c1 < 0 ? t->i1 - t->i0 : (rows ? f->cl[t->c1].kr + f->cl[t->c2].kr : f->cl[t->c1].kc + f->cl[t->c2].kc);
    int *cand = Ints(f, CodeWork, nmax);
    int nc = Candidates(f, t, rows, cand);
    int *near = Ints(f, CodeWork, f->nit);
    int nn = NearItems(f, t, rows, near);
    int *pos = Ints(f, CodeWork, nn), *fe = Ints(f, CodeWork, nn);
    int nx = ExactFeatures(f, t, rows, near, nn, fe, pos);
    /* the rows also take, for each depth, the given values' sums of the
       near known nodes grouped by the ancestor whose sibling holds them */
    int groups = rows ? t->depth : 0;
    int nf = nx + groups + 2 * Proxies;
    double *W = Reals(f, CodeWork, (size_t)nf * nc);
    /* the mean element length of t, the weight of the proxy sources */
    double wl = 0;
    for (int a = t->i0; a < t->i1; a++)
        wl += m->lb[f->inode[a]];
    wl /= t->i1 - t->i0;
    if (!rows)
        Block(f, fe, nx, cand, nc, W, 1, nf);
    else
        RowFeatures(f, t, cand, nc, near, pos, nn, fe, nx, groups, W, nf);
    ProxyFeatures(f, t, rows, cand, nc, wl, W + nx + groups, nf);
    ScaleFeatures(W, nc, nf, nx, groups);
    TakeSkeleton(f, t, rows, cand, nc, W, nf);
    Drop(f, W);
    Drop(f, fe);
    Drop(f, pos);
    Drop(f, near);
    Drop(f, cand);
}

} // namespace hodlr
