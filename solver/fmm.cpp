/* fmm.cpp: the fast multipole evaluation of the boundary layers' field.
 *
 * With z the field point and w a point of the boundary, both as complex
 * numbers, and nu the element's outward normal (its vector turned a quarter
 * turn clockwise), 2 pi U = Re Phi(z) where
 *
 *   Phi(z) = sum over elements of int [ -q(w) log(z - w) - u(w) nu/(z - w) ] ds
 *
 * and Phi'(z) = 2 pi (dU/dx - i dU/dy).  About the centre c of a box of
 * elements, with R its half side and s = (w - c)/R,
 *
 *   Phi(z) = -Q log(z - c) + sum_k A_k (R/(z - c))^k,
 *   Q = int q ds,  A_k = int [ q s^k/k - u (nu/R) s^(k-1) ] ds,
 *
 * and about the centre c of a box of points Phi(z) = sum_l B_l ((z - c)/R)^l.
 * Scaled so, every coefficient is of the size of the sources whatever the
 * box's level.  On an element of length L from w1 to w2, with midpoint m,
 * half vector h = (w2 - w1)/2 and w = m + h tau for tau in [-1, 1], the
 * values are linear in tau (q = qm + qd tau) and s^k is a polynomial in tau
 * whose moments are exact: the mean of tau^j is 1/(j + 1) for even j and 0
 * for odd j; and L nu/R = -2i h/R.
 *
 * The element and point trees share one root square; the traversal of the
 * pairs of boxes, the lists of pairs and every sum over a list run in a
 * fixed order; each box's expansion is the work of one thread.
 */
#include "solver/fmm.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "base/check.h"
#include "base/diag.h"
#include "base/threads.h"
#include "solver/kernelsum.h"
#include "solver/isa.h"
#include "solver/mathfn.h"

enum { MaxOrder = 60, MaxDepth = 48, LeafElements = 32, LeafPoints = 64 };

/* well separated: the two radii together at most Theta times the distance */
static const double Theta = 0.5;

/* and the half sides at most Reach times the distance (Reach^P stays far
   inside the range of the reals), and an element at most Reach times as
   long as the half side of its leaf */
static const double Reach = 8;

/* complex numbers with each product written out, rounded as it stands */
struct Cx {
    double re, im;
};
static inline Cx Add(Cx a, Cx b) { return {a.re + b.re, a.im + b.im}; }
static inline Cx Mul(Cx a, Cx b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
static inline Cx Scale(Cx a, double s) { return {a.re * s, a.im * s}; }
static inline Cx Div(Cx a, Cx b)
{
    double d = b.re * b.re + b.im * b.im;
    return {(a.re * b.re + a.im * b.im) / d, (a.im * b.re - a.re * b.im) / d};
}

/* a square of the tree and the disc that holds what it holds */
struct Box {
    double cx, cy, h;  /* centre and half side */
    double rho;        /* radius about the centre */
    int first, count;  /* its items, in the tree's order */
    int child[4], nchild;
    int parent, level;
};

/* a quadtree, built level by level: the boxes of level l are lev[l] to
   lev[l + 1] - 1 */
struct Tree {
    Box *box;
    int nbox, cap;
    int *item; /* the items in the tree's order */
    int lev[MaxDepth + 2], nlev;
};

/* pairs of boxes (point box, element box) in the traversal's order */
struct Pairs {
    int *t, *s;
    long n, cap;
};

/* the state of one evaluation */
struct Fmm {
    const FmmBoundary *B;
    const double *px, *py;
    int P; /* order */
    Tree S, T; /* elements, points */
    Pairs far, near;
    long *farAt, *nearAt; /* a point box's pairs: farAt[t] .. farAt[t + 1] - 1 of far sorted */
    int *farS, *nearS;    /* the element boxes of those pairs */
    Cx *M, *L;            /* P + 1 coefficients a box: Q (real) or B_0 first */
    double C[2 * MaxOrder + 1][MaxOrder + 1]; /* binomial coefficients */
    double *U, *Ux, *Uy;
    bool atNodes; /* the points are the nodes, point i node i: U takes the
                     raw sums without the elements that touch each node */
};

int FmmOrder(double tol)
{
    /* the error of a pair falls as Theta^P: measured, the order where
       Theta^P reaches tol (40 for 1e-12) leaves the fast sums within some
       1e-13 of the direct ones, where the rounding of the near sums is as
       large already (order 47 gave the same); Theta^P = 100 tol (34) let
       the gradient's difference grow to 1.4e-13 (kavor_bench --parts fmm) */
    int P = 1;
    for (double e = Theta; e > tol && P < MaxOrder; e *= Theta)
        P++;
    return P;
}

/* a counted array of n items of size bytes, grown to hold at least need */
static void *Grow(const FmmBoundary *Fb, void *p, long n, long *cap, long need, size_t size)
{
    Run *R = Fb->R;
    if (need <= *cap)
        return p;
    long c = *cap ? *cap : 64;
    while (c < need)
        c *= 2;
    void *q = AllocArray(R, Fb->code, (size_t)c, size);
    if (n)
        std::memcpy(q, p, (size_t)n * size);
    if (p)
        FreeScratch(R, p, (size_t)*cap, size);
    *cap = c;
    return q;
}

static int AddBox(const FmmBoundary *Fb, Tree *t, double cx, double cy, double h, int first, int count, int parent)
{
    long cap = t->cap;
    t->box = (Box *)Grow(Fb, t->box, t->nbox, &cap, t->nbox + 1, sizeof(Box));
    t->cap = (int)cap;
    Box *b = &t->box[t->nbox];
    b->cx = cx, b->cy = cy, b->h = h, b->rho = 0;
    b->first = first, b->count = count, b->nchild = 0, b->parent = parent;
    b->level = parent < 0 ? 0 : t->box[parent].level + 1;
    return t->nbox++;
}

/* the tree of the n items at (kx, ky) in the root square, each leaf holding
   at most cap items, or at the deepest level, or holding an item whose size
   (when there are sizes) is beyond Reach times its children's half side */
static void BuildBoxes(const FmmBoundary *Fb, Tree *t, int n, const double *kx, const double *ky, const double *size,
                       double cx, double cy, double h, int cap)
{
    Run *R = Fb->R;
    std::memset(t, 0, sizeof *t);
    t->item = (int *)AllocArray(R, Fb->code, (size_t)n, sizeof(int));
    int *tmp = (int *)AllocArray(R, Fb->code, (size_t)n, sizeof(int));
    for (int i = 0; i < n; i++)
        t->item[i] = i;
    AddBox(Fb, t, cx, cy, h, 0, n, -1);
    for (int b = 0; b < t->nbox; b++) {
        Box B = t->box[b];
        if (B.count <= cap || B.level >= MaxDepth)
            continue;
        double big = 0;
        for (int i = B.first; size && i < B.first + B.count; i++)
            big = size[t->item[i]] > big ? size[t->item[i]] : big;
        if (big > Reach * 0.5 * B.h)
            continue;
        /* a stable split into the four quadrants, in the order
           (-,-), (+,-), (-,+), (+,+) */
        int cnt[4] = {0, 0, 0, 0};
        for (int i = B.first; i < B.first + B.count; i++) {
            int j = t->item[i];
            cnt[(kx[j] >= B.cx) + 2 * (ky[j] >= B.cy)]++;
        }
        int at[4], o = B.first;
        for (int k = 0; k < 4; k++)
            at[k] = o, o += cnt[k];
        for (int i = B.first; i < B.first + B.count; i++) {
            int j = t->item[i];
            tmp[at[(kx[j] >= B.cx) + 2 * (ky[j] >= B.cy)]++] = j;
        }
        std::memcpy(t->item + B.first, tmp + B.first, (size_t)B.count * sizeof(int));
        double hh = B.h * 0.5;
        for (int k = 0, f = B.first; k < 4; f += cnt[k], k++) {
            if (!cnt[k])
                continue;
            int c = AddBox(Fb, t, B.cx + (k & 1 ? hh : -hh), B.cy + (k & 2 ? hh : -hh), hh, f, cnt[k], b);
            Box *pb = &t->box[b];
            pb->child[pb->nchild++] = c;
        }
    }
    FreeScratch(R, tmp, (size_t)n, sizeof(int));
    /* the boxes come level by level: a box's children follow every box of
       its own level */
    t->nlev = 0;
    for (int b = 0; b < t->nbox; b++)
        if (t->box[b].level == t->nlev)
            t->lev[t->nlev++] = b;
    t->lev[t->nlev] = t->nbox;
}

/* the radius of each box: the farthest point about its centre */
static void PointRadii(Tree *t, const double *x, const double *y)
{
    for (int b = 0; b < t->nbox; b++) {
        Box *B = &t->box[b];
        double r2 = 0;
        for (int i = B->first; i < B->first + B->count; i++) {
            double dx = x[t->item[i]] - B->cx, dy = y[t->item[i]] - B->cy, d = dx * dx + dy * dy;
            r2 = d > r2 ? d : r2;
        }
        B->rho = std::sqrt(r2);
    }
}

/* the same for a box of elements: the farthest end of its elements */
static void ElementRadii(Tree *t, const FmmBoundary *E)
{
    for (int b = 0; b < t->nbox; b++) {
        Box *B = &t->box[b];
        double r2 = 0;
        for (int i = B->first; i < B->first + B->count; i++) {
            int j = t->item[i], k = E->next[j];
            double dx = E->x[j] - B->cx, dy = E->y[j] - B->cy, d = dx * dx + dy * dy;
            r2 = d > r2 ? d : r2;
            dx = E->x[k] - B->cx, dy = E->y[k] - B->cy, d = dx * dx + dy * dy;
            r2 = d > r2 ? d : r2;
        }
        B->rho = std::sqrt(r2);
    }
}

static void AddPair(const FmmBoundary *Fb, Pairs *p, int t, int s)
{
    long cap = p->cap;
    p->t = (int *)Grow(Fb, p->t, p->n, &cap, p->n + 1, sizeof(int));
    long cap2 = p->cap;
    p->s = (int *)Grow(Fb, p->s, p->n, &cap2, p->n + 1, sizeof(int));
    p->cap = cap;
    p->t[p->n] = t, p->s[p->n] = s, p->n++;
}

/* sorts the pairs of box pair (t, s) downwards: well separated pairs go to
   the far list, pairs of leaves close together to the near list, and
   otherwise the larger box (the point box on a tie) is split */
static void Traverse(Fmm *F, int t, int s)
{
    const Box *T = &F->T.box[t], *S = &F->S.box[s];
    double dx = T->cx - S->cx, dy = T->cy - S->cy;
    double d = std::sqrt(dx * dx + dy * dy);
    /* the expansions are scaled by the boxes' half sides: a box whose
       contents crowd its centre (a leaf of a few points, a tiny hole) is
       taken so only from a distance of its half side, or the scaled
       coefficients would leave the range of the reals */
    if (T->rho + S->rho <= Theta * d && T->h <= Reach * d && S->h <= Reach * d) {
        AddPair(F->B, &F->far, t, s);
        return;
    }
    int tl = T->nchild == 0, sl = S->nchild == 0;
    if (tl && sl) {
        AddPair(F->B, &F->near, t, s);
        return;
    }
    if (sl || (!tl && T->h >= S->h)) {
        int nc = T->nchild, c[4];
        std::memcpy(c, T->child, sizeof c);
        for (int k = 0; k < nc; k++)
            Traverse(F, c[k], s);
    } else {
        int nc = S->nchild, c[4];
        std::memcpy(c, S->child, sizeof c);
        for (int k = 0; k < nc; k++)
            Traverse(F, t, c[k]);
    }
}

/* the pairs of each point box in the traversal's order: *at[t] to
   *at[t + 1] - 1 of *list */
static void ListByBox(const FmmBoundary *Fb, const Pairs *p, int nbox, long **at, int **list)
{
    Run *R = Fb->R;
    *at = (long *)AllocArray(R, Fb->code, (size_t)nbox + 1, sizeof(long));
    *list = (int *)AllocArray(R, Fb->code, (size_t)(p->n ? p->n : 1), sizeof(int));
    long *a = *at;
    for (long i = 0; i < p->n; i++)
        a[p->t[i] + 1]++;
    for (int b = 0; b < nbox; b++)
        a[b + 1] += a[b];
    long *fill = (long *)AllocArray(R, Fb->code, (size_t)nbox, sizeof(long));
    std::memcpy(fill, a, (size_t)nbox * sizeof(long));
    for (long i = 0; i < p->n; i++)
        (*list)[fill[p->t[i]]++] = p->s[i];
    FreeScratch(R, fill, (size_t)nbox, sizeof(long));
}

/* ---- the expansions ---- */

/* adds the multipole expansion of element j to that of the box about
   (cx, cy) of half side R */
static void ElementToMultipole(const Fmm *F, int j, const Box *b, Cx *A)
{
    const FmmBoundary *B = F->B;
    int P = F->P, k2 = B->next[j];
    double L = B->E[j].L, iR = 1.0 / b->h;
    Cx d = {((B->x[j] + B->x[k2]) * 0.5 - b->cx) * iR, ((B->y[j] + B->y[k2]) * 0.5 - b->cy) * iR};
    Cx h = {(B->x[k2] - B->x[j]) * 0.5 * iR, (B->y[k2] - B->y[j]) * 0.5 * iR};
    double qm = (B->q[j] + B->q[k2]) * 0.5, qd = (B->q[k2] - B->q[j]) * 0.5;
    double um = (B->u[j] + B->u[k2]) * 0.5, ud = (B->u[k2] - B->u[j]) * 0.5;
    Cx c[MaxOrder + 2]; /* s^k as a polynomial in tau */
    c[0] = {1, 0};
    A[0].re += L * qm;
    Cx ih2 = {-2.0 * h.im, 2.0 * h.re}; /* 2i h/R */
    for (int k = 1; k <= P; k++) {
        /* the mean of u s^(k-1) */
        Cx mu = {0, 0};
        for (int i = 0; i < k; i++)
            mu = Add(mu, Scale(c[i], i % 2 ? ud / (i + 2) : um / (i + 1)));
        /* s^k from s^(k-1) */
        c[k] = Mul(h, c[k - 1]);
        for (int i = k - 1; i > 0; i--)
            c[i] = Add(Mul(d, c[i]), Mul(h, c[i - 1]));
        c[0] = Mul(d, c[0]);
        /* the mean of q s^k */
        Cx mq = {0, 0};
        for (int i = 0; i <= k; i++)
            mq = Add(mq, Scale(c[i], i % 2 ? qd / (i + 2) : qm / (i + 1)));
        A[k] = Add(A[k], Add(Scale(mq, L / k), Mul(ih2, mu)));
    }
}

/* adds the multipole expansion of child box c to that of its parent p */
static void ShiftMultipole(const Fmm *F, const Box *c, const Cx *Ac, const Box *p, Cx *Ap)
{
    int P = F->P;
    double iR = 1.0 / p->h, r = c->h * iR, Q = Ac[0].re;
    Cx z = {(c->cx - p->cx) * iR, (c->cy - p->cy) * iR};
    Cx zp[MaxOrder + 1], a[MaxOrder + 1];
    zp[0] = {1, 0};
    double rk = 1;
    for (int k = 1; k <= P; k++) {
        zp[k] = Mul(zp[k - 1], z);
        rk *= r;
        a[k] = Scale(Ac[k], rk);
    }
    Ap[0].re += Q;
    for (int l = 1; l <= P; l++) {
        Cx b = Scale(zp[l], Q / l);
        for (int k = 1; k <= l; k++)
            b = Add(b, Scale(Mul(a[k], zp[l - k]), F->C[l - 1][k - 1]));
        Ap[l] = Add(Ap[l], b);
    }
}

/* adds the local expansion about point box t of element box s's multipole */
static void MultipoleToLocal(const Fmm *F, const Box *s, const Cx *A, const Box *t, Cx *Bl)
{
    int P = F->P;
    double Q = A[0].re;
    Cx z0 = {s->cx - t->cx, s->cy - t->cy};
    Cx one = {1, 0};
    Cx sg = Div({s->h, 0}, z0), tg = Div({t->h, 0}, z0);
    Cx al[MaxOrder + 1], sk = one;
    for (int k = 1; k <= P; k++) {
        sk = Mul(sk, sg);
        Cx v = Mul(A[k], sk);
        al[k] = k % 2 ? Cx{-v.re, -v.im} : v;
    }
    Cx b0 = {-Q * 0.5 * Log1(z0.re * z0.re + z0.im * z0.im), 0};
    for (int k = 1; k <= P; k++)
        b0 = Add(b0, al[k]);
    Bl[0] = Add(Bl[0], b0);
    Cx tl = one;
    for (int l = 1; l <= P; l++) {
        tl = Mul(tl, tg);
        Cx b = {Q / l, 0};
        for (int k = 1; k <= P; k++)
            b = Add(b, Scale(al[k], F->C[l + k - 1][k - 1]));
        Bl[l] = Add(Bl[l], Mul(tl, b));
    }
}

/* adds the local expansion of parent box p, shifted, to that of its child c */
static void ShiftLocal(const Fmm *F, const Box *p, const Cx *Bp, const Box *c, Cx *Bc)
{
    int P = F->P;
    double iR = 1.0 / p->h, r = c->h * iR;
    Cx z = {(c->cx - p->cx) * iR, (c->cy - p->cy) * iR};
    Cx a[MaxOrder + 1];
    std::memcpy(a, Bp, (size_t)(P + 1) * sizeof(Cx));
    /* the Taylor shift by z, then the child's scale */
    for (int k = 0; k < P; k++)
        for (int j = P - 1; j >= k; j--)
            a[j] = Add(a[j], Mul(z, a[j + 1]));
    double rl = 1;
    for (int l = 0; l <= P; l++, rl *= r)
        Bc[l] = Add(Bc[l], Scale(a[l], rl));
}

/* Phi and Phi' at (x, y) from the local expansion of box t */
static void EvaluateLocal(const Fmm *F, const Box *t, const Cx *Bl, double x, double y, Cx *phi, Cx *dphi)
{
    int P = F->P;
    double iR = 1.0 / t->h;
    Cx u = {(x - t->cx) * iR, (y - t->cy) * iR};
    Cx f = Bl[P], g = Scale(Bl[P], P);
    for (int l = P - 1; l >= 1; l--) {
        f = Add(Mul(f, u), Bl[l]);
        g = Add(Mul(g, u), Scale(Bl[l], l));
    }
    *phi = Add(Mul(f, u), Bl[0]);
    *dphi = Scale(g, iR);
}

/* ---- the near field: the closed forms of the direct sums ---- */

/* the three sums of the elements of the element boxes list[0..n-1] at W
   points, one per lane, each element's share as the direct sums add it;
   each lane's operations are those of one lane.
   AtNodes: the points are the nodes node[0..W-1], and the sum of U alone
   (Ux and Uy are left as they are).  An element that touches a lane's
   node has infinite or NaN weights there and is no part of that node's
   sum: the lane's sum before the element is put back, so that the lane
   has added exactly the elements its one-lane form adds. */
template <bool AtNodes> struct Near {
    template <class V>
    static KAVOR_INLINE void Run(const Fmm *F, const int *list, long n, const double *px, const double *py,
                                 const int *node, double *U, double *Ux, double *Uy)
    {
        enum { W = sizeof(V) / sizeof(double) };
        const FmmBoundary *B = F->B;
        V x, y;
        FieldSums<V> sum = {};
        std::memcpy(&x, px, sizeof x);
        std::memcpy(&y, py, sizeof y);
        NodeView<V> n1 = {}, n2 = {};
        int last = -1; /* the node whose view n2 holds */
        for (long i = 0; i < n; i++) {
            const Box *S = &F->S.box[list[i]];
            for (int e = S->first; e < S->first + S->count; e++) {
                int p = F->S.item[e], m = B->next[p];
                if (p == last)
                    n1 = n2;
                else if (AtNodes)
                    ViewNode(x, y, B->x[p], B->y[p], &n1);
                else
                    ViewNodeGrad(x, y, B->x[p], B->y[p], &n1);
                if (AtNodes)
                    ViewNode(x, y, B->x[m], B->y[m], &n2);
                else
                    ViewNodeGrad(x, y, B->x[m], B->y[m], &n2);
                last = m;
                ElementView<V> w;
                ViewElement(&B->E[p], &n1, &n2, &w);
                if (AtNodes) {
                    V keep = sum.u;
                    FieldAddValue(&B->E[p], &n1, &n2, &w, B->q[p], B->q[m], B->u[p], B->u[m], &sum.u);
                    for (int l = 0; l < W; l++)
                        if (node[l] == p || node[l] == m)
                            sum.u[l] = keep[l];
                } else
                    FieldAddElement(&B->E[p], &n1, &n2, &w, B->q[p], B->q[m], B->u[p], B->u[m], &sum);
            }
        }
        std::memcpy(U, &sum.u, sizeof sum.u);
        if (!AtNodes) {
            std::memcpy(Ux, &sum.x, sizeof sum.x);
            std::memcpy(Uy, &sum.y, sizeof sum.y);
        }
    }
};

/* the field at the points of leaf t: near sums plus the local expansion */
static void EvaluateLeaf(const Fmm *F, int t, int W)
{
    const Box *T = &F->T.box[t];
    const Cx *Bl = F->L + (size_t)t * (F->P + 1);
    const int *list = F->nearS + F->nearAt[t];
    long nl = F->nearAt[t + 1] - F->nearAt[t];
    for (int g = 0; g < T->count; g += W) {
        int m = T->count - g < W ? T->count - g : W;
        double x[MaxLanes], y[MaxLanes], su[MaxLanes], sx[MaxLanes], sy[MaxLanes];
        int idx[MaxLanes];
        for (int i = 0; i < MaxLanes; i++) {
            idx[i] = F->T.item[T->first + g + (i < m ? i : m - 1)];
            x[i] = F->px[idx[i]], y[i] = F->py[idx[i]];
        }
        if (F->atNodes) {
            RunOnLanes<Near<true>>((const Fmm *)F, list, nl, (const double *)x, (const double *)y, (const int *)idx,
                                   (double *)su, (double *)sx, (double *)sy);
            for (int i = 0; i < m; i++) {
                Cx phi, dphi;
                EvaluateLocal(F, T, Bl, x[i], y[i], &phi, &dphi);
                F->U[idx[i]] = su[i] + phi.re;
            }
            continue;
        }
        RunOnLanes<Near<false>>((const Fmm *)F, list, nl, (const double *)x, (const double *)y, (const int *)idx,
                                (double *)su, (double *)sx, (double *)sy);
        for (int i = 0; i < m; i++) {
            Cx phi, dphi;
            EvaluateLocal(F, T, Bl, x[i], y[i], &phi, &dphi);
            F->U[idx[i]] = (su[i] + phi.re) / TwoPi;
            F->Ux[idx[i]] = (sx[i] + dphi.re) / TwoPi;
            F->Uy[idx[i]] = (sy[i] - dphi.im) / TwoPi;
        }
    }
}

/* ---- the passes, each over boxes the threads share ---- */

enum { BoxesPerChunk = 8 };

struct Pass {
    Fmm *F;
    int b0, b1; /* the boxes */
    int W;
    void (*op)(Fmm *F, int b, int W);
};

static void PassChunk(void *ctx, long k, int)
{
    const Pass *p = (const Pass *)ctx;
    int b0 = p->b0 + (int)k * BoxesPerChunk, b1 = b0 + BoxesPerChunk < p->b1 ? b0 + BoxesPerChunk : p->b1;
    for (int b = b0; b < b1; b++) {
        StopPoint(p->F->B->R);
        p->op(p->F, b, p->W);
    }
}

static void RunPass(Fmm *F, int b0, int b1, int W, void (*op)(Fmm *, int, int))
{
    Pass p = {F, b0, b1, W, op};
    if (b1 > b0)
        RunChunks((b1 - b0 + BoxesPerChunk - 1) / BoxesPerChunk, PassChunk, &p);
}

/* the multipole of element box b: from its elements or its children */
static void Upward(Fmm *F, int b, int)
{
    const Box *B = &F->S.box[b];
    Cx *A = F->M + (size_t)b * (F->P + 1);
    if (B->nchild == 0)
        for (int i = B->first; i < B->first + B->count; i++)
            ElementToMultipole(F, F->S.item[i], B, A);
    for (int k = 0; k < B->nchild; k++)
        ShiftMultipole(F, &F->S.box[B->child[k]], F->M + (size_t)B->child[k] * (F->P + 1), B, A);
}

/* the local expansion of point box b: its parent's, then its far pairs */
static void Downward(Fmm *F, int b, int)
{
    const Box *B = &F->T.box[b];
    Cx *Bl = F->L + (size_t)b * (F->P + 1);
    if (B->parent >= 0)
        ShiftLocal(F, &F->T.box[B->parent], F->L + (size_t)B->parent * (F->P + 1), B, Bl);
    for (long i = F->farAt[b]; i < F->farAt[b + 1]; i++) {
        int s = F->farS[i];
        MultipoleToLocal(F, &F->S.box[s], F->M + (size_t)s * (F->P + 1), B, Bl);
    }
}

static void Leaves(Fmm *F, int b, int W)
{
    if (F->T.box[b].nchild == 0)
        EvaluateLeaf(F, b, W);
}

/* the evaluation at the n points (px, py), or at the nodes (atNodes, then
   px and py are the nodes' coordinates and Ux, Uy are not written) */
static void Evaluate(const FmmBoundary *B, long n, const double *px, const double *py, double tol, bool atNodes,
                     double *U, double *Ux, double *Uy)
{
    Run *R = B->R;
    Fmm *F = (Fmm *)AllocArray(R, B->code, 1, sizeof(Fmm));
    F->B = B, F->px = px, F->py = py, F->U = U, F->Ux = Ux, F->Uy = Uy, F->atNodes = atNodes;
    F->P = FmmOrder(tol);
    for (int i = 0; i <= 2 * MaxOrder; i++)
        for (int k = 0; k <= MaxOrder; k++)
            F->C[i][k] = k == 0 ? 1 : i == 0 ? 0 : F->C[i - 1][k - 1] + F->C[i - 1][k];
    /* the root square over the nodes and the points */
    double x0 = B->x[0], x1 = x0, y0 = B->y[0], y1 = y0;
    for (int j = 0; j < B->nb; j++) {
        x0 = B->x[j] < x0 ? B->x[j] : x0, x1 = B->x[j] > x1 ? B->x[j] : x1;
        y0 = B->y[j] < y0 ? B->y[j] : y0, y1 = B->y[j] > y1 ? B->y[j] : y1;
    }
    for (long i = 0; i < n; i++) {
        x0 = px[i] < x0 ? px[i] : x0, x1 = px[i] > x1 ? px[i] : x1;
        y0 = py[i] < y0 ? py[i] : y0, y1 = py[i] > y1 ? py[i] : y1;
    }
    double cx = (x0 + x1) * 0.5, cy = (y0 + y1) * 0.5;
    double h = ((x1 - x0 > y1 - y0 ? x1 - x0 : y1 - y0) * 0.5) * 1.0000001 + 1e-300;
    KAVOR_CHECK(std::isfinite(cx) && std::isfinite(cy) && std::isfinite(h), "finite nodes and points");
    /* the elements by their midpoints */
    double *mx = (double *)AllocArray(R, B->code, (size_t)B->nb, sizeof(double));
    double *my = (double *)AllocArray(R, B->code, (size_t)B->nb, sizeof(double));
    double *len = (double *)AllocArray(R, B->code, (size_t)B->nb, sizeof(double));
    for (int j = 0; j < B->nb; j++) {
        mx[j] = (B->x[j] + B->x[B->next[j]]) * 0.5, my[j] = (B->y[j] + B->y[B->next[j]]) * 0.5;
        len[j] = B->E[j].L;
    }
    BuildBoxes(B, &F->S, B->nb, mx, my, len, cx, cy, h, LeafElements);
    ElementRadii(&F->S, B);
    BuildBoxes(B, &F->T, (int)n, px, py, NULL, cx, cy, h, LeafPoints);
    PointRadii(&F->T, px, py);
    Traverse(F, 0, 0);
    ListByBox(B, &F->far, F->T.nbox, &F->farAt, &F->farS);
    ListByBox(B, &F->near, F->T.nbox, &F->nearAt, &F->nearS);
    int P1 = F->P + 1;
    F->M = (Cx *)AllocArray(R, B->code, (size_t)F->S.nbox * P1, sizeof(Cx));
    F->L = (Cx *)AllocArray(R, B->code, (size_t)F->T.nbox * P1, sizeof(Cx));
    int W = LaneWidth();
    for (int l = F->S.nlev - 1; l >= 0; l--)
        RunPass(F, F->S.lev[l], F->S.lev[l + 1], W, Upward);
    for (int l = 0; l < F->T.nlev; l++)
        RunPass(F, F->T.lev[l], F->T.lev[l + 1], W, Downward);
    RunPass(F, 0, F->T.nbox, W, Leaves);
    /* give the scratch back */
    FreeScratch(R, F->M, (size_t)F->S.nbox * P1, sizeof(Cx));
    FreeScratch(R, F->L, (size_t)F->T.nbox * P1, sizeof(Cx));
    FreeScratch(R, F->farAt, (size_t)F->T.nbox + 1, sizeof(long));
    FreeScratch(R, F->nearAt, (size_t)F->T.nbox + 1, sizeof(long));
    FreeScratch(R, F->farS, (size_t)(F->far.n ? F->far.n : 1), sizeof(int));
    FreeScratch(R, F->nearS, (size_t)(F->near.n ? F->near.n : 1), sizeof(int));
    FreeScratch(R, F->far.t, (size_t)F->far.cap, sizeof(int));
    FreeScratch(R, F->far.s, (size_t)F->far.cap, sizeof(int));
    FreeScratch(R, F->near.t, (size_t)F->near.cap, sizeof(int));
    FreeScratch(R, F->near.s, (size_t)F->near.cap, sizeof(int));
    FreeScratch(R, F->S.item, (size_t)B->nb, sizeof(int));
    FreeScratch(R, F->T.item, (size_t)n, sizeof(int));
    FreeScratch(R, F->S.box, (size_t)F->S.cap, sizeof(Box));
    FreeScratch(R, F->T.box, (size_t)F->T.cap, sizeof(Box));
    FreeScratch(R, mx, (size_t)B->nb, sizeof(double));
    FreeScratch(R, my, (size_t)B->nb, sizeof(double));
    FreeScratch(R, len, (size_t)B->nb, sizeof(double));
    FreeScratch(R, F, 1, sizeof(Fmm));
}

void FastField(const FmmBoundary *B, long n, const double *px, const double *py, double tol, double *U, double *Ux,
               double *Uy)
{
    KAVOR_CHECK(LaneWidth() <= MaxLanes, "lanes no wider than the batches");
    KAVOR_CHECK(n >= 0 && n <= INT_MAX, "a count of points the point tree can number");
    if (n == 0)
        return;
    KAVOR_CHECK(B->nb >= 1 && B->x && B->y && B->u && B->q && B->next && B->E, "a boundary of nodes and elements");
    KAVOR_CHECK(px && py && U && Ux && Uy, "the points and room for their results");
    KAVOR_CHECK(tol > 0, "a positive tolerance");
    Evaluate(B, n, px, py, tol, false, U, Ux, Uy);
}

/* The points are the nodes themselves, point i node i.  An element that
   touches node i is never in a far pair with a box that holds node i: the
   element box's radius reaches both ends of each of its elements and the
   point box's reaches node i, so the two radii together are at least the
   distance of the centres, and a far pair has them at most half of it (with
   the half sides within Reach times it, so the distance is not 0).  Every
   such element is therefore in the near field of node i's leaf, where it is
   left out for that node alone. */
void FastNodeSums(const FmmBoundary *B, double tol, double *S)
{
    KAVOR_CHECK(LaneWidth() <= MaxLanes, "lanes no wider than the batches");
    KAVOR_CHECK(B->nb >= 1 && B->x && B->y && B->u && B->q && B->next && B->E, "a boundary of nodes and elements");
    KAVOR_CHECK(S, "room for the sums");
    KAVOR_CHECK(tol > 0, "a positive tolerance");
    Evaluate(B, B->nb, B->x, B->y, tol, true, S, NULL, NULL);
}
