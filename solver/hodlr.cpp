/* hodlr.cpp: skeletons by proxy circles, the Sherman-Morrison-Woodbury
 * factorisation over the cluster tree, and the checks of the solution.
 *
 * Items: the unknowns and equations in tree order.  A node of class 0 or 1
 * is one item (its collocation row, its one unknown); a class 2 node is two
 * (collocation row and Q; tangential row and U).  Rows and columns share
 * the item numbers, so every diagonal block is square.
 */
#include "solver/hodlr.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <mutex>
#include <time.h>

#include "base/diag.h"
#include "base/threads.h"
#include "model/model.h"
#include "solver/isa.h"
#include "solver/rowkernels.h"

typedef Lanes<1>::D V1;

enum { RowPin = 3 };          /* the row that fixes U on a hole of class 2 all round */
enum { ArcNodes = 64, LeafItems = 128, Proxies = 128 };
const double ProxyRatio = 1.5; /* proxy circle over the cluster's radius */

/* codes of the counted blocks and of the failures */
enum { CodeTree = 222, CodeBlock = 223, CodeWork = 224, CodeLeaf = 225, CodeSmall = 226, CodeFinite = 227,
       CodeResidual = 228, CodeCond = 229 };

/* ---- storage: counted blocks, with the bytes held now and at most ---- */

struct Fast;
static void *Take(const Fast *f, int code, size_t n, size_t size);
static double *Reals(const Fast *f, int code, size_t n)
{
    return (double *)Take(f, code, n, sizeof(double));
}
static int *Ints(const Fast *f, int code, size_t n)
{
    return (int *)Take(f, code, n, sizeof(int));
}
static void Drop(const Fast *f, void *p);

/* ---- small dense kernels, in one fixed order ---- */

/* the dot product of u and v over n entries, summed in sixteen fixed
   partial sums (entry r into sum r mod 16), then those pairwise in a fixed
   tree: the same bits at every width and on every machine */
struct DotLanes {
    template <class V> static KAVOR_INLINE double Run(const double *u, const double *v, int n)
    {
        enum { W = sizeof(V) / sizeof(double), K = 16 / W };
        V acc[K];
        for (int q = 0; q < K; q++)
            acc[q] = V{};
        int r = 0;
        for (; r + 16 <= n; r += 16)
            #pragma GCC unroll 16
            for (int q = 0; q < K; q++) {
                V a, b;
                std::memcpy(&a, u + r + q * W, sizeof a);
                std::memcpy(&b, v + r + q * W, sizeof b);
                acc[q] += a * b;
            }
        double p[16];
        std::memcpy(p, acc, sizeof p);
        for (int q = 0; r < n; r++, q++)
            p[q] += u[r] * v[r];
        for (int w = 8; w >= 1; w /= 2)
            for (int q = 0; q < w; q++)
                p[q] += p[q + w];
        return p[0];
    }
};

static double Dot(const double *u, const double *v, int n)
{
    return OnLanes<DotLanes, double (*)(const double *, const double *, int)>::For(Isa())(u, v, n);
}

/* C (m x n) += s A (m x k) B (k x n), all row-major with their own leading
   dimensions (n <= ldb): each entry of C takes its products in the order of
   k, one product and one sum each, through the elimination's block kernel
   (c - (-(s a)) b is c + (s a) b to the bit), four rows of C at a time over
   a panel of at most BlockSteps rows of B; a product whose factor s a is
   below DBL_MIN is left out.  A single contiguous column, the solves' and
   products' vectors, takes a dot product a row instead */
static void Gemm(int m, int n, int k, double s, const double *A, int lda, const double *B, int ldb, double *C,
                 int ldc)
{
    assert(n <= ldb || k == 0);
    if (n <= 0)
        return;
    if (n == 1 && ldb == 1) {
        /* one column: a dot product a row */
        for (int i = 0; i < m; i++)
            C[(size_t)i * ldc] += s * Dot(A + (size_t)i * lda, B, k);
        return;
    }
    const RowKernels *K = Kernels();
    double F[4 * BlockSteps];
    for (int q0 = 0; q0 < k; q0 += BlockSteps) {
        int st = std::min((int)BlockSteps, k - q0);
        for (int i = 0; i < m; i += 4) {
            int nr = std::min(4, m - i);
            double *rows[4];
            for (int t = 0; t < nr; t++) {
                rows[t] = C + (size_t)(i + t) * ldc;
                for (int q = 0; q < st; q++)
                    F[t + q * nr] = -(s * A[(size_t)(i + t) * lda + q0 + q]);
            }
            K->block(rows, nr, F, nr, B + (size_t)q0 * ldb, ldb, st, 0, n);
        }
    }
}

/* LU of the n x n row-major A with partial pivoting (the first of equal
   magnitudes); false on a pivot at the noise floor of A: 4 n eps of its
   largest entry, or rel of it where that is more */
static bool Factor(double *A, int n, int *piv, double rel)
{
    double big = 0;
    for (size_t e = 0; e < (size_t)n * n; e++)
        big = std::max(big, std::fabs(A[e]));
    const double floor = std::max(4.0 * n * 2.220446049250313e-16, rel) * big;
    const RowKernels *K = Kernels();
    for (int k = 0; k < n; k++) {
        int p = k;
        for (int r = k + 1; r < n; r++)
            if (std::fabs(A[(size_t)r * n + k]) > std::fabs(A[(size_t)p * n + k]))
                p = r;
        piv[k] = p;
        if (!(std::fabs(A[(size_t)p * n + k]) > floor))
            return false;
        if (p != k)
            for (int c = 0; c < n; c++)
                std::swap(A[(size_t)k * n + c], A[(size_t)p * n + c]);
        double d = A[(size_t)k * n + k];
        for (int r = k + 1; r < n; r++) {
            double f = A[(size_t)r * n + k] / d;
            A[(size_t)r * n + k] = f;
            if (f != 0)
                K->update(A + (size_t)r * n + k + 1, A + (size_t)k * n + k + 1, f, n - k - 1);
        }
    }
    return true;
}

/* solves with the LU of Factor for the m right-hand sides in Y (n x m):
   each row of Y takes the rows above (below) it in order, through the
   elimination's block kernel; a multiplier below DBL_MIN is left out.  A
   single right-hand side takes a dot product a row instead */
static void LuSolve(const double *A, const int *piv, int n, double *Y, int m)
{
    const RowKernels *K = Kernels();
    for (int k = 0; k < n; k++)
        if (piv[k] != k)
            for (int j = 0; j < m; j++)
                std::swap(Y[(size_t)k * m + j], Y[(size_t)piv[k] * m + j]);
    if (m == 1) {
        /* one column: a dot product a row */
        for (int r = 1; r < n; r++)
            Y[r] -= Dot(A + (size_t)r * n, Y, r);
        for (int r = n - 1; r >= 0; r--)
            Y[r] = (Y[r] - Dot(A + (size_t)r * n + r + 1, Y + r + 1, n - r - 1)) / A[(size_t)r * n + r];
        return;
    }
    for (int r = 1; r < n; r++) {
        double *y = Y + (size_t)r * m;
        for (int k0 = 0; k0 < r; k0 += BlockSteps)
            K->block(&y, 1, A + (size_t)r * n + k0, 1, Y + (size_t)k0 * m, m, std::min((int)BlockSteps, r - k0), 0, m);
    }
    for (int r = n - 1; r >= 0; r--) {
        double *y = Y + (size_t)r * m;
        for (int k0 = r + 1; k0 < n; k0 += BlockSteps)
            K->block(&y, 1, A + (size_t)r * n + k0, 1, Y + (size_t)k0 * m, m, std::min((int)BlockSteps, n - k0), 0, m);
        double d = A[(size_t)r * n + r];
        for (int j = 0; j < m; j++)
            y[j] /= d;
    }
}

/* Interpolative decomposition of the n candidate vectors of length f in W
   (candidate c at W + c f), by Householder QR with column pivoting (ties to
   the first), stopped where the largest remaining norm falls to tol times
   the first.  Returns the rank k; perm lists the candidates, the skeleton
   first; T (k x (n - k), row-major) gives candidate perm[k + j] as
   sum_i T[i][j] candidate perm[i].  W is destroyed. */
static int Decompose(const Fast *fs, double *W, int f, int n, double tol, int *perm, double *T)
{
    /* the squared norms of what is left of each candidate, brought down by
       each step and computed anew when they have fallen by 10^8, and their
       value at that computation */
    double *norm = Reals(fs, CodeWork, n), *base = Reals(fs, CodeWork, n);
    for (int c = 0; c < n; c++) {
        const double *v = W + (size_t)c * f;
        norm[c] = base[c] = Dot(v, v, f);
        perm[c] = c;
    }
    const RowKernels *K = Kernels();
    int k = 0;
    double first = 0;
    for (; k < std::min(f, n); k++) {
        int p = k;
        for (int c = k + 1; c < n; c++)
            if (norm[c] > norm[p])
                p = c;
        double nk = std::sqrt(norm[p]);
        if (k == 0)
            first = nk;
        if (!(nk > tol * first) || nk == 0)
            break;
        if (p != k) {
            std::swap(perm[k], perm[p]);
            std::swap(norm[k], norm[p]);
            std::swap(base[k], base[p]);
            std::swap_ranges(W + (size_t)k * f, W + (size_t)(k + 1) * f, W + (size_t)p * f);
        }
        /* the reflection that takes v[k..f) to (alpha, 0, ...) */
        double *v = W + (size_t)k * f;
        double tail = Dot(v + k + 1, v + k + 1, f - k - 1);
        nk = std::sqrt(v[k] * v[k] + tail);
        double alpha = v[k] >= 0 ? -nk : nk;
        double u0 = v[k] - alpha, uu = u0 * u0 + tail;
        if (uu > 0)
            for (int c = k + 1; c < n; c++) {
                double *w = W + (size_t)c * f;
                double d = u0 * w[k] + Dot(v + k + 1, w + k + 1, f - k - 1);
                double t = 2 * d / uu;
                w[k] -= t * u0;
                K->update(w + k + 1, v + k + 1, t, f - k - 1);
                norm[c] -= w[k] * w[k];
                if (norm[c] < 1e-8 * base[c]) {
                    norm[c] = base[c] = Dot(w + k + 1, w + k + 1, f - k - 1);
                }
            }
        v[k] = alpha;
    }
    /* R11 T = R12, R's column c in W's candidate c, rows 0..k-1 */
    for (int j = 0; j < n - k; j++) {
        const double *w = W + (size_t)(k + j) * f;
        for (int i = k - 1; i >= 0; i--) {
            double s = w[i];
            for (int q = i + 1; q < k; q++)
                s -= W[(size_t)q * f + i] * T[(size_t)q * (n - k) + j];
            T[(size_t)i * (n - k) + j] = s / W[(size_t)i * f + i];
        }
    }
    Drop(fs, norm);
    Drop(fs, base);
    return k;
}

enum { Panel = 32 }; /* reflections applied to the rest of the vectors at once */

/* The reflection of the vector v (length m) that takes it to (alpha, 0,
   ...): v becomes u = v - alpha e1, and the return is 2 / (u . u), 0 for a
   vector of zeros */
static double Reflector(double *v, int m, double *alpha)
{
    double tail = Dot(v + 1, v + 1, m - 1), nk = std::sqrt(v[0] * v[0] + tail);
    *alpha = v[0] >= 0 ? -nk : nk;
    v[0] -= *alpha;
    double uu = v[0] * v[0] + tail;
    return uu > 0 ? 2 / uu : 0;
}

/* The n vectors of length f in W (vector c at W + c f) taken to their
   triangle by Householder reflections, R = Q^T W, into Rt (vector c at
   Rt + c r, r = min(f, n), zeros below the diagonal): the reflections of a
   panel of vectors are found one by one on the panel, then applied to the
   vectors after it at once as I - V T^T V^T, two products of the block
   kernel.  The norms, and so the decomposition of R, are those of W; only
   the vectors R has are fewer.  W is destroyed. */
static void Triangle(const Fast *fs, double *W, int f, int n, double *Rt)
{
    const int r = std::min(f, n);
    double *tau = Reals(fs, CodeWork, r), *alpha = Reals(fs, CodeWork, r);
    double *Vr = Reals(fs, CodeWork, (size_t)Panel * f), *Vt = Reals(fs, CodeWork, (size_t)f * Panel);
    double *Tm = Reals(fs, CodeWork, Panel * Panel), *X = Reals(fs, CodeWork, (size_t)n * Panel),
           *Y = Reals(fs, CodeWork, (size_t)n * Panel);
    const RowKernels *K = Kernels();
    for (int k0 = 0; k0 < r; k0 += Panel) {
        int nb = std::min((int)Panel, r - k0), fr = f - k0, rest = n - k0 - nb;
        for (int j = 0; j < nb; j++) {
            int k = k0 + j;
            double *v = W + (size_t)k * f + k;
            tau[k] = Reflector(v, f - k, &alpha[k]);
            for (int c = k + 1; c < k0 + nb; c++) {
                double *w = W + (size_t)c * f + k;
                double t = tau[k] * Dot(v, w, f - k);
                K->update(w, v, t, f - k);
            }
        }
        if (rest <= 0)
            continue;
        /* V by rows (nb x fr) and by columns (fr x nb), zeros above the
           reflections' first entries; T upper triangular, the panel's
           reflections H_0 ... H_nb-1 = I - V T V^T */
        std::fill(Vr, Vr + (size_t)nb * fr, 0.0);
        for (int j = 0; j < nb; j++)
            std::memcpy(Vr + (size_t)j * fr + j, W + (size_t)(k0 + j) * f + k0 + j, sizeof(double) * (fr - j));
        for (int q = 0; q < fr; q++)
            for (int j = 0; j < nb; j++)
                Vt[(size_t)q * nb + j] = Vr[(size_t)j * fr + q];
        std::fill(Tm, Tm + Panel * Panel, 0.0);
        for (int j = 0; j < nb; j++) {
            double z[Panel];
            for (int i = 0; i < j; i++)
                z[i] = Dot(Vr + (size_t)i * fr + j, Vr + (size_t)j * fr + j, fr - j);
            for (int i = 0; i < j; i++) {
                double sum = 0;
                for (int q = i; q < j; q++)
                    sum += Tm[i * Panel + q] * z[q];
                Tm[i * Panel + j] = -tau[k0 + j] * sum;
            }
            Tm[j * Panel + j] = tau[k0 + j];
        }
        /* the rest: W <- W - V (T^T (V^T W)), by rows of candidates:
           X = W^T V, Y = X T, W^T <- W^T - Y V^T */
        double *Wr = W + (size_t)(k0 + nb) * f + k0;
        std::fill(X, X + (size_t)rest * nb, 0.0);
        std::fill(Y, Y + (size_t)rest * nb, 0.0);
        Gemm(rest, nb, fr, 1.0, Wr, f, Vt, nb, X, nb);
        Gemm(rest, nb, nb, 1.0, X, nb, Tm, Panel, Y, nb);
        Gemm(rest, fr, nb, -1.0, Y, nb, Vr, fr, Wr, f);
    }
    for (int c = 0; c < n; c++) {
        double *o = Rt + (size_t)c * r;
        const double *w = W + (size_t)c * f;
        for (int i = 0; i < r; i++)
            o[i] = i < c ? w[i] : i == c ? alpha[c] : 0.0;
    }
    void *b[] = {tau, alpha, Vr, Vt, Tm, X, Y};
    for (void *p : b)
        Drop(fs, p);
}

/* ---- the tree of clusters over the items ---- */

struct Cluster {
    int i0, i1;            /* item range */
    int c1, c2, parent;    /* children (-1 for a leaf) and parent */
    int depth;
    double cx, cy, r;      /* centre and radius of what its columns reach */
    int kr, kc;            /* skeleton sizes */
    int *rs, *cs;          /* skeleton rows and columns, as items */
    double *Pt;            /* rows from the skeleton rows: at a leaf explicit,
                              (i1 - i0) x kr, else from the children's skeleton
                              rows, (kr of c1 + kr of c2) x kr */
    double *Q;             /* columns to the skeleton columns: at a leaf
                              explicit, kc x (i1 - i0), else from the
                              children's skeleton columns, kc x (kc of c1 +
                              kc of c2): Q = Q' blockdiag(Q1, Q2) */
    double *QZ;            /* kc x kr: Q Z, which the parent's coupling and
                              every solve through t take */
    double *Z;             /* the cluster's inverse times its P: at a leaf
                              explicit, (i1 - i0) x kr, else over the
                              children's Z, ns x kr: Z = blockdiag(Z1, Z2) Z' */
    double *D, *lu;        /* a leaf's block and its LU */
    int *piv;
    double *S12, *S21;     /* A(rs of c1, cs of c2), A(rs of c2, cs of c1) */
    double *S;             /* LU of I + V^T Z, ns x ns */
    int *Spiv, ns;
    size_t wo;             /* the place of its coupling's w in a sweep */
    int fault;             /* the code of a singular factor, or 0 */
    bool holes;            /* whether it holds nodes of more than one boundary */
};

struct Fast {
    const System *s;
    Run *run;           /* whose blocks and failures these are */
    std::mutex *lock;   /* held while a block is taken or given back: the
                           clusters of a depth are worked on by the threads */
    uint64_t *held;     /* what the kept blocks (skeletons, bases, factors)
                           hold, the same at every thread count */
    double tol;                     /* of the skeletons */
    double ux[Proxies], uy[Proxies]; /* directions of the proxy points */
    int nit;
    int *inode;        /* node of each item */
    int *irow, *icol;  /* kind of its row and of its column */
    int *first;        /* first item of each node */
    int *cof;          /* cluster of each item, at the leaves */
    int ncl;
    Cluster *cl;
    int *order;        /* clusters, the deepest first */
    size_t nw;         /* the couplings' rows together: a sweep's buffer */
    int nz;            /* holes with a pin row */
    int *zitem;        /* the pin row's item of each */
    double *Yz, *Fz;   /* A'^-1 at the pin rows (nit x nz), and the LU of I + F^T Yz */
    int *Fpiv;
};

static void *Take(const Fast *f, int code, size_t n, size_t size)
{
    std::lock_guard<std::mutex> g(*f->lock);
    if (code == CodeBlock || code == CodeTree)
        *f->held += n * size;
    return AllocArray(f->run, code, n ? n : 1, size);
}

static void Drop(const Fast *f, void *p)
{
    std::lock_guard<std::mutex> g(*f->lock);
    FreeArray(f->run, p);
}

/* the scaled entry of row item a and column item b */
static double Entry(const Fast *f, int a, int b)
{
    const System *s = f->s;
    int i = f->inode[a], l = f->inode[b];
    switch (f->irow[a]) {
    case RowColl: {
        double g, h;
        NodeWeights(s, i, l, &g, &h);
        return f->icol[b] == ColQ ? -g : h;
    }
    case RowTan:
        if (f->icol[b] != ColU)
            return 0;
        return l == i ? s->m.lb[i] : l == s->pred[i] ? -s->m.lb[i] : 0.0;
    default: /* pin */
        return f->icol[b] == ColU && l == i ? s->m.lb[i] : 0.0;
    }
}

/* the weights of element j (from node j to the next) at the points p, W at
   a time, one point a lane: g1, h1 of its first node and g2, h2 of its
   second, the operations of NodeWeights for one element in its order, so
   the same bits; the points must not lie on the element */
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
            NodeView<V> a, b;
            ViewNode(x, y, m->x[j], m->y[j], &a);
            ViewNode(x, y, m->x[k], m->y[k], &b);
            ElementView<V> w;
            V e1, e2, f1, f2;
            ViewElement(&s->E[j], &a, &b, &w);
            WeightsFrom(&s->E[j], &a, &b, &w, &e1, &e2, &f1, &f2);
            for (int q = 0; q < W && p0 + q < n; q++)
                g1[p0 + q] = e1[q], g2[p0 + q] = e2[q], h1[p0 + q] = f1[q], h2[p0 + q] = f2[q];
        }
    }
};

/* working rows for NodeColumn, n long: the points, the column, and the
   second node's weights of the element last computed, which the column of
   the node that follows it on its boundary takes again */
struct ColumnWork {
    double *px, *py, *g, *h;
    double *g2, *h2, *t2, *u2; /* of element last; scratch */
    const int *rows;           /* the rows they hold, n of them */
    int n, cap, last;
};

static void TakeWork(const Fast *f, ColumnWork *w, size_t n)
{
    size_t m = n ? n : 1;
    double **b[] = {&w->px, &w->py, &w->g, &w->h, &w->g2, &w->h2, &w->t2, &w->u2};
    for (double **p : b)
        *p = Reals(f, CodeWork, m);
    w->rows = NULL, w->n = 0, w->cap = (int)n, w->last = -1;
}

static void DropWork(const Fast *f, ColumnWork *w)
{
    for (double *p : {w->px, w->py, w->g, w->h, w->g2, w->h2, w->t2, w->u2})
        Drop(f, p);
}

/* G and H of node l at the nodes of the row items rows (0 for the rows that
   are not collocation), into w->g and w->h: the sums of its two elements'
   weights, the element before it taken from the last column where that
   was the node before it */
static void NodeColumn(const Fast *f, int l, const int *rows, int n, ColumnWork *w)
{
    const System *s = f->s;
    assert(n <= w->cap);
    if (rows != w->rows || n != w->n) {
        for (int a = 0; a < n; a++) {
            int i = f->inode[rows[a]];
            w->px[a] = s->m.x[i], w->py[a] = s->m.y[i];
        }
        w->rows = rows, w->n = n, w->last = -1;
    }
    const double *px = w->px, *py = w->py;
    int j0 = s->prev[l];
    if (w->last != j0)
        RunOnLanes<ElementLanes>(s, j0, px, py, n, w->g, w->g2, w->h, w->h2);
    RunOnLanes<ElementLanes>(s, l, px, py, n, w->g, w->t2, w->h, w->u2);
    for (int a = 0; a < n; a++)
        w->g[a] = (0.0 + w->g2[a]) + w->g[a], w->h[a] = (0.0 + w->h2[a]) + w->h[a];
    std::swap(w->g2, w->t2), std::swap(w->h2, w->u2);
    w->last = l;
    for (int a = 0; a < n; a++) {
        int i = f->inode[rows[a]];
        if (f->irow[rows[a]] != RowColl)
            w->g[a] = w->h[a] = 0;
        else if (i == l || i == s->prev[l] || i == s->next[l])
            NodeWeights(s, i, l, &w->g[a], &w->h[a]);
    }
}

/* the rows-by-columns block of entries into B at (a, b) = B[a * ra + b * cb] */
static void Block(const Fast *f, const int *rows, int nr, const int *cols, int nc, double *B, size_t ra, size_t cb)
{
    ColumnWork w;
    TakeWork(f, &w, nr);
    for (int b = 0; b < nc; b++) {
        int l = f->inode[cols[b]];
        /* the items of one node come together: its weights serve both */
        if (b == 0 || f->inode[cols[b - 1]] != l)
            NodeColumn(f, l, rows, nr, &w);
        bool q = f->icol[cols[b]] == ColQ;
        for (int a = 0; a < nr; a++)
            B[a * ra + b * cb] = f->irow[rows[a]] == RowColl ? (q ? -w.g[a] : w.h[a]) : Entry(f, rows[a], cols[b]);
    }
    DropWork(f, &w);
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
        n += f->s->cls[j] == 2 ? 2 : 1;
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
                f->first[j] = *nit;
                f->inode[*nit] = j, f->irow[*nit] = RowColl, f->icol[*nit] = s->cls[j] == 1 ? ColU : ColQ;
                ++*nit;
                if (s->cls[j] == 2) {
                    f->inode[*nit] = j, f->icol[*nit] = ColU;
                    f->irow[*nit] = s->rowKind[s->rowT[j]] == RowFlux ? (int)RowPin : (int)RowTan;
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

static void BuildTree(Fast *f)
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
    f->nit = s->neq;
    f->inode = Ints(f, CodeTree, f->nit), f->irow = Ints(f, CodeTree, f->nit), f->icol = Ints(f, CodeTree, f->nit);
    f->first = Ints(f, CodeTree, m->nb), f->cof = Ints(f, CodeTree, f->nit);
    f->cl = (Cluster *)Take(f, CodeTree, (size_t)(2 * na), sizeof(Cluster));
    f->ncl = 0;
    int nit = 0;
    Build(f, ar, 0, na, -1, 0, &nit);
    assert(nit == f->nit);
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

/* ---- the skeletons ---- */

/* the unit vectors of the proxy points, the same on every machine */
static void ProxyDirections(double *ux, double *uy)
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

static double Seconds(void)
{
    struct timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + 1e-9 * t.tv_nsec;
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
        double *pv = W + (size_t)c * nf;
        int a = cand[c], j = f->inode[a];
        if (rows) {
            if (f->irow[a] != RowColl)
                std::fill(pv, pv + 2 * Proxies, 0.0);
            else
                RunOnLanes<ProxyRowLanes>(m->x[j], m->y[j], (const double *)px, (const double *)py,
                                          (const double *)f->ux, (const double *)f->uy, wl, R, pv);
            continue;
        }
        /* node j's weights: the second node's of the element before it and
           the first node's of its own */
        RunOnLanes<ElementLanes>(s, s->prev[j], (const double *)px, (const double *)py, (int)Proxies, g1, g2, h1, h2);
        for (int k = 0; k < Proxies; k++)
            pv[2 * k] = 0.0 + g2[k], pv[2 * k + 1] = 0.0 + h2[k];
        RunOnLanes<ElementLanes>(s, j, (const double *)px, (const double *)py, (int)Proxies, g1, g2, h1, h2);
        bool q = f->icol[a] == ColQ;
        for (int k = 0; k < Proxies; k++) {
            double g = pv[2 * k] + g1[k], h = pv[2 * k + 1] + h1[k];
            pv[2 * k] = q ? -g : h;
            pv[2 * k + 1] = k > 0 || !q ? 0.0 : 0.5 * (s->E[s->prev[j]].L + s->E[j].L);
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
    const Boundaries *m = &s->m;
    ColumnWork cw;
    TakeWork(f, &cw, nc);
    int done = -1; /* the node whose column cw holds */
    for (int e = 0; e < nn; e++) {
        int b = near[e], l = f->inode[b];
        bool known = groups && b == f->first[l] && s->cls[l] != 2;
        if (pos[e] < 0 && !known)
            continue;
        if (l != done)
            NodeColumn(f, l, cand, nc, &cw), done = l;
        if (pos[e] >= 0) {
            bool q = f->icol[b] == ColQ;
            for (int c = 0; c < nc; c++)
                W[(size_t)c * nf + pos[e]] =
                    f->irow[cand[c]] == RowColl ? (q ? -cw.g[c] : cw.h[c]) : Entry(f, cand[c], b);
        }
        if (known) {
            /* the ancestor u of t whose sibling holds b */
            int u = t - f->cl;
            while (!(b >= f->cl[f->cl[u].parent].i0 && b < f->cl[f->cl[u].parent].i1))
                u = f->cl[u].parent;
            int g = nx + f->cl[u].depth - 1;
            for (int c = 0; c < nc; c++)
                W[(size_t)c * nf + g] += s->cls[l] == 0 ? -cw.h[c] * m->val[l] : cw.g[c] * m->val[l];
        }
    }
    DropWork(f, &cw);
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

/* the skeleton of one side of t: the decomposition of its candidates'
   vectors, exact entries of the near items and the proxies */
static void Skeleton(Fast *f, Cluster *t, bool rows)
{
    const System *s = f->s;
    const Boundaries *m = &s->m;
    int nmax = t->c1 < 0 ? t->i1 - t->i0 : (rows ? f->cl[t->c1].kr + f->cl[t->c2].kr : f->cl[t->c1].kc + f->cl[t->c2].kc);
    int *cand = Ints(f, CodeWork, nmax);
    int nc = Candidates(f, t, rows, cand);
    /* the near items outside t, and the groups of near known nodes by the
       ancestor whose sibling holds them */
    int *near = Ints(f, CodeWork, f->nit);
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
    /* the exact features: the near items, but where a cluster one depth
       below t that holds nodes of several boundaries holds more than twice
       as many of them as its skeleton has, that skeleton in their stead
       (the cluster lies wholly outside t, so its skeleton gives their
       entries at t's candidates to the tolerance).  On perforated regions
       that cuts the near fields of the upper levels from half the boundary
       to a few skeletons; along a single curve, whose near fields are small
       anyway, the tolerances compounding would show on ill-conditioned
       systems */
    int *up = Ints(f, CodeWork, nn), *cnt = Ints(f, CodeWork, f->ncl), *fe = Ints(f, CodeWork, nn);
    for (int e = 0; e < nn; e++) {
        int c = f->cof[near[e]];
        while (f->cl[c].depth > t->depth + 1)
            c = f->cl[c].parent;
        up[e] = f->cl[c].depth == t->depth + 1 && f->cl[c].holes ? c : -1;
        if (up[e] >= 0)
            cnt[c]++;
    }
    /* fe: the exact features, each near item kept at pos[e] of them, or -1
       where a skeleton stands in */
    int nx = 0, *pos = up;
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
    assert(nx <= nn);
    Drop(f, cnt);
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
    Drop(f, up);
    ProxyFeatures(f, t, rows, cand, nc, wl, W + nx + groups, nf);
    /* each kind of feature in the scale of the largest exact entry, so that
       neither the given values' sums nor the proxies set the tolerance: each
       sum alone, the proxies' logarithms together, their dipoles together */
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
    int *perm = Ints(f, CodeWork, nc);
    double *T = Reals(f, CodeWork, (size_t)nc * nc);
    int rr = std::min(nf, nc);
    double *Rt = Reals(f, CodeWork, (size_t)rr * nc);
    Triangle(f, W, nf, nc, Rt);
    int k = Decompose(f, Rt, rr, nc, f->tol, perm, T);
    Drop(f, Rt);
    /* the candidates' rows from the skeleton: identity on it, T off it */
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
    Drop(f, W);
    Drop(f, fe);
    Drop(f, near);
    Drop(f, cand);
}

/* ---- progress on standard error, a line a phase ---- */

struct Progress {
    FILE *err; /* the run's standard error, NULL for none */
    const char *label;
    long shown;
};

static void Show(Progress *p, double done, double total)
{
    long pc = (long)(100.0 * done / total);
    if (pc != p->shown)
        Fprint(p->err, "\r%s %li%%", p->label, pc), p->shown = pc;
}

static void EndProgress(const Progress *p)
{
    if (p->shown < 0)
        return;
    char blank[40];
    size_t n = std::strlen(p->label) + 5;
    assert(n < sizeof blank);
    std::memset(blank, ' ', n);
    blank[n] = 0;
    Fprint(p->err, "\r%s\r", blank);
}

/* ---- factorisation and solve ---- */

/* QY (kc x m, zero) = Q_t Y from the children's, u1 = Q1 Y1 and u2 = Q2 Y2 */
static void UpQ(const Cluster *t, const Cluster *p, const Cluster *q, const double *u1, const double *u2, int m,
                double *QY)
{
    int nc = p->kc + q->kc;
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
   are spent on the way down */
static void Down(const Fast *f, int ti, double *y, int m, const double *c, double *wb, bool z)
{
    const Cluster *t = &f->cl[ti];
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
    Down(f, t->c1, y, m, w, wb, z);
    Down(f, t->c2, y + (size_t)(p->i1 - p->i0) * m, m, w + (size_t)p->kr * m, wb, z);
}

/* up for the solve: Y (items of t x m) = the leaves' solves, the couplings'
   w into wb, and QY (kc x m, zero) = Q_t A_t^-1 Y unless it is NULL: each
   child's Q Y comes up from its own solve, and the skeleton's share of the
   coupling, Q Z w, is taken off it */
static void SolveUp(const Fast *f, int ti, double *Y, int m, double *QY, double *wb)
{
    const Cluster *t = &f->cl[ti];
    if (t->c1 < 0) {
        LuSolve(t->lu, t->piv, t->i1 - t->i0, Y, m);
        if (QY)
            Gemm(t->kc, m, t->i1 - t->i0, 1.0, t->Q, t->i1 - t->i0, Y, m, QY, m);
        return;
    }
    const Cluster *p = &f->cl[t->c1], *q = &f->cl[t->c2];
    int n1 = p->i1 - p->i0;
    double *u = Reals(f, CodeWork, (size_t)(q->kc + p->kc) * m), *u1 = u + (size_t)q->kc * m;
    SolveUp(f, t->c1, Y, m, u1, wb);                   /* Q1 A1^-1 Y1 */
    SolveUp(f, t->c2, Y + (size_t)n1 * m, m, u, wb);   /* Q2 A2^-1 Y2 */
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

/* Y (all items x m) = A~^-1 Y: A_t^-1 = D^-1 - blockdiag(Z1, Z2) S^-1 V^T D^-1
   at every cluster */
static void SolveTree(const Fast *f, double *Y, int m)
{
    double *wb = TakeSweep(f, m);
    SolveUp(f, 0, Y, m, NULL, wb);
    Down(f, 0, Y, m, NULL, wb, true);
    Drop(f, wb);
}

/* up for the product: y (items of t) += the leaves' blocks times x, the
   couplings' S12 Q2 x2 and S21 Q1 x1 into wb, and Qx (kc, zero) = Q_t x
   unless it is NULL */
static void ApplyUp(const Fast *f, int ti, const double *x, double *y, double *Qx, double *wb)
{
    const Cluster *t = &f->cl[ti];
    int n = t->i1 - t->i0;
    if (t->c1 < 0) {
        Gemm(n, 1, n, 1.0, t->D, n, x, 1, y, 1);
        if (Qx)
            Gemm(t->kc, 1, n, 1.0, t->Q, n, x, 1, Qx, 1);
        return;
    }
    const Cluster *p = &f->cl[t->c1], *q = &f->cl[t->c2];
    int n1 = p->i1 - p->i0;
    double *u = Reals(f, CodeWork, q->kc + p->kc), *w = wb + t->wo;
    ApplyUp(f, t->c1, x, y, u + q->kc, wb);          /* Q1 x1 */
    ApplyUp(f, t->c2, x + n1, y + n1, u, wb);        /* Q2 x2 */
    if (Qx)
        UpQ(t, p, q, u + q->kc, u, 1, Qx);
    std::fill(w, w + t->ns, 0.0);
    Gemm(p->kr, 1, q->kc, 1.0, t->S12, q->kc, u, 1, w, 1);
    Gemm(q->kr, 1, p->kc, 1.0, t->S21, p->kc, u + q->kc, 1, w + p->kr, 1);
    Drop(f, u);
}

/* y (all items) += A~ x */
static void ApplyTree(const Fast *f, const double *x, double *y)
{
    double *wb = TakeSweep(f, 1);
    ApplyUp(f, 0, x, y, NULL, wb);
    Down(f, 0, y, 1, NULL, wb, false);
    Drop(f, wb);
}

/* Z of t, a cluster below the root whose factors are done: its inverse
   times its P.  At a leaf by its LU, explicit; above, since P =
   blockdiag(P1, P2) P' and A_t^-1 blockdiag(P1, P2) = blockdiag(Z1, Z2) S^-1
   (the coupling's correction is S - I), Z = blockdiag(Z1, Z2) Z' with
   Z' = S^-1 P' (ns x kr), kept as that, and Q Z = Q' blockdiag(Q1 Z1, Q2 Z2)
   Z': nothing of the size of the cluster's items.  The children's rounding
   comes up multiplied by Z' at each level, where a solve through the
   cluster would start afresh: the sampled residual of the star of 64000
   nodes is 2.7e-11 so, 1.8e-12 by the solves, at seven times the factors'
   time and nearly three times the memory */
static void ClusterZ(Fast *f, int ti)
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

static void FactorCluster(Fast *f, int ti)
{
    Cluster *t = &f->cl[ti];
    int n = t->i1 - t->i0;
    if (t->c1 < 0) {
        int *it = Ints(f, CodeWork, n);
        for (int a = 0; a < n; a++)
            it[a] = t->i0 + a;
        t->D = Reals(f, CodeBlock, (size_t)n * n), t->lu = Reals(f, CodeBlock, (size_t)n * n);
        t->piv = Ints(f, CodeBlock, n);
        Block(f, it, n, it, n, t->D, n, 1);
        std::memcpy(t->lu, t->D, sizeof(double) * n * n);
        if (!Factor(t->lu, n, t->piv, 0))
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
    assert(ns == p->kr + q->kr);
    t->S = Reals(f, CodeBlock, (size_t)ns * ns);
    t->Spiv = Ints(f, CodeBlock, ns);
    for (int i = 0; i < ns; i++)
        t->S[(size_t)i * ns + i] = 1;
    Gemm(p->kr, q->kr, q->kc, 1.0, t->S12, q->kc, q->QZ, q->kr, t->S + p->kr, ns);
    Gemm(q->kr, p->kr, p->kc, 1.0, t->S21, p->kc, p->QZ, p->kr, t->S + (size_t)p->kr * ns, ns);
    if (!Factor(t->S, ns, t->Spiv, 0))
        t->fault = CodeSmall;
}

/* each coupling's place in a sweep's buffer, its rows those of its
   children's skeleton rows */
static void SweepPlaces(Fast *f)
{
    f->nw = 0;
    for (int c = 0; c < f->ncl; c++) {
        Cluster *t = &f->cl[c];
        if (t->c1 >= 0) {
            t->wo = f->nw;
            t->ns = f->cl[t->c1].kr + f->cl[t->c2].kr;
            f->nw += t->ns;
        }
    }
}

/* the scaled right-hand side in item order */
static void RightSide(const Fast *f, double *b)
{
    const System *s = f->s;
    const Boundaries *m = &s->m;
    for (int a = 0; a < f->nit; a++) {
        int i = f->inode[a];
        b[a] = 0;
        if (f->irow[a] == RowTan) {
            int n = s->pred[i];
            double L = m->lb[i];
            b[a] = L * L * m->val[i] + (s->cls[n] == 0 ? L * m->val[n] : 0.0);
        }
    }
    /* the sum over the known nodes of the items e0..e1 at the rows, into w */
    auto add = [f, s, m](const int *rows, int nr, int e0, int e1, double *w, ColumnWork *cw) {
        for (int e = e0; e < e1; e++) {
            int l = f->inode[e];
            if (e != f->first[l] || s->cls[l] == 2)
                continue;
            NodeColumn(f, l, rows, nr, cw);
            for (int a = 0; a < nr; a++)
                w[a] += s->cls[l] == 0 ? -cw->h[a] * m->val[l] : cw->g[a] * m->val[l];
        }
    };
    /* a leaf's own known nodes exactly; from the sibling of each cluster,
       at its skeleton rows, into its share of the parent's w, which the
       sweep down takes to the items through the bases */
    double *wb = TakeSweep(f, 1);
    for (int c = 0; c < f->ncl; c++) {
        const Cluster *t = &f->cl[c];
        if (t->c1 < 0) {
            int n = t->i1 - t->i0;
            int *it = Ints(f, CodeWork, n);
            for (int a = 0; a < n; a++)
                it[a] = t->i0 + a;
            ColumnWork cw;
            TakeWork(f, &cw, n);
            add(it, n, t->i0, t->i1, b + t->i0, &cw);
            DropWork(f, &cw);
            Drop(f, it);
            continue;
        }
        const Cluster *ch[2] = {&f->cl[t->c1], &f->cl[t->c2]};
        double *w = wb + t->wo;
        std::fill(w, w + t->ns, 0.0);
        for (int side = 0; side < 2; side++) {
            const Cluster *u = ch[side], *o = ch[1 - side];
            ColumnWork cw;
            TakeWork(f, &cw, u->kr);
            add(u->rs, u->kr, o->i0, o->i1, w + (side ? ch[0]->kr : 0), &cw);
            DropWork(f, &cw);
        }
    }
    Down(f, 0, b, 1, NULL, wb, false);
    Drop(f, wb);
}

/* A'^-1 y in place, then the zero-net-flux rows put back */
static void SolveAll(const Fast *f, double *y)
{
    SolveTree(f, y, 1);
    if (!f->nz)
        return;
    const System *s = f->s;
    double *w = Reals(f, CodeWork, f->nz);
    for (int z = 0; z < f->nz; z++) {
        /* F_z^T y: the hole's net flux minus the pinned U */
        int a = f->zitem[z], bo = s->m.bou[f->inode[a]];
        double v = 0;
        for (int p = s->m.ibnd[bo]; p < s->m.ibnd[bo + 1]; p++)
            v += FluxWeight(s, p) * y[f->first[p]];
        w[z] = v - y[a] * s->m.lb[f->inode[a]];
    }
    LuSolve(f->Fz, f->Fpiv, f->nz, w, 1);
    Gemm(f->nit, 1, f->nz, -1.0, f->Yz, f->nz, w, 1, y, 1);
    Drop(f, w);
}

/* the pin rows and the correction that puts the zero-net-flux rows back */
static void FluxRows(Fast *f)
{
    const System *s = f->s;
    f->nz = 0;
    for (int a = 0; a < f->nit; a++)
        f->nz += f->irow[a] == RowPin;
    if (!f->nz)
        return;
    f->zitem = Ints(f, CodeBlock, f->nz);
    int z = 0;
    for (int a = 0; a < f->nit; a++)
        if (f->irow[a] == RowPin)
            f->zitem[z++] = a;
    /* Yz = A'^-1 E, E the unit columns at the pin rows */
    f->Yz = Reals(f, CodeBlock, (size_t)f->nit * f->nz);
    for (z = 0; z < f->nz; z++)
        f->Yz[(size_t)f->zitem[z] * f->nz + z] = 1;
    SolveTree(f, f->Yz, f->nz);
    /* I + F^T Yz, F_z the flux row (in the scale of the pin) minus the pin */
    f->Fz = Reals(f, CodeBlock, (size_t)f->nz * f->nz);
    f->Fpiv = Ints(f, CodeBlock, f->nz);
    for (z = 0; z < f->nz; z++) {
        int a = f->zitem[z], bo = s->m.bou[f->inode[a]];
        for (int c = 0; c < f->nz; c++) {
            double v = 0;
            for (int p = s->m.ibnd[bo]; p < s->m.ibnd[bo + 1]; p++)
                v += FluxWeight(s, p) * f->Yz[(size_t)f->first[p] * f->nz + c];
            f->Fz[(size_t)z * f->nz + c] = (z == c) + v - f->Yz[(size_t)a * f->nz + c] * s->m.lb[f->inode[a]];
        }
    }
    /* its entries are sums over the hole of Yz, which is good to the
       skeletons' tolerance, and so is the floor of its pivots */
    if (!Factor(f->Fz, f->nz, f->Fpiv, f->tol))
        Fail(f->run, CodeSmall, "simultaneous equations are singular (no solution)");
}

/* ---- refinement against the exact rows ---- */

/* the nodes of a chunk of the exact residual, a multiple of every lane width */
enum { RefineNodes = 16 };
struct Refine {
    const Fast *f;
    const double *x; /* the solution, in the system's column order */
    double *r;       /* b - A x, in the system's row order */
    Progress *pr;
    long chunks;
};

/* b - A x on the collocation rows of the nodes of chunk k, each row computed
   in full, the lanes' rows at once, and summed as Dot sums */
static void RefineChunk(void *ctx, long k, int)
{
    const Refine *q = (const Refine *)ctx;
    const System *s = q->f->s;
    const int nb = s->m.nb, W = LaneWidth();
    assert(RefineNodes % W == 0);
    double *a = Reals(q->f, CodeWork, s->neq), *gh = Reals(q->f, CodeWork, (size_t)2 * W * nb);
    double *g[8], *h[8];
    for (int l = 0; l < W; l++)
        g[l] = gh + (size_t)l * nb, h[l] = gh + (size_t)(W + l) * nb;
    int i1 = (int)std::min<long>((k + 1) * RefineNodes, nb);
    for (int i0 = (int)k * RefineNodes; i0 < i1; i0 += W) {
        std::fill(gh, gh + (size_t)2 * W * nb, 0.0);
        InfluenceRows(s, i0, g, h);
        for (int l = 0; l < W && i0 + l < i1; l++) {
            double b;
            CollocationRow(s, g[l], h[l], a, &b);
            q->r[s->rowC[i0 + l]] = b - Dot(a, q->x, s->neq);
        }
    }
    Drop(q->f, a);
    Drop(q->f, gh);
}

/* one step of refinement: x += A~^-1 (b - A x), the residual from the
   exact rows, so that x is the solution of the exactly computed system to
   well within what the skeletons' tolerance allows */
/* shows the progress after chunk k, on the caller's thread */
static void RefineDone(void *ctx, long k)
{
    const Refine *q = (const Refine *)ctx;
    Show(q->pr, (double)(k + 1), (double)q->chunks);
    CheckStop(q->f->run);
}

static void RefineOnce(const Fast *f, double *x)
{
    const System *s = f->s;
    double *r = Reals(f, CodeWork, s->neq), *y = Reals(f, CodeWork, f->nit);
    Progress pr = {f->run->Err, "refining", -1};
    Refine q = {f, x, r, &pr, (s->m.nb + RefineNodes - 1) / RefineNodes};
    RunWaves(q.chunks, WaveChunks(), RefineChunk, RefineDone, &q);
    EndProgress(&pr);
    /* the tangential and zero-net-flux rows, a few entries each */
    double *a = Reals(f, CodeWork, s->neq);
    for (int row = s->m.nb; row < s->neq; row++) {
        double b;
        SystemRow(s, row, a, &b, NULL, NULL);
        r[row] = b - Dot(a, x, s->neq);
    }
    Drop(f, a);
    for (int a2 = 0; a2 < f->nit; a2++) {
        int i = f->inode[a2];
        double L = s->m.lb[i];
        y[a2] = f->irow[a2] == RowColl ? r[s->rowC[i]] : f->irow[a2] == RowTan ? L * L * r[s->rowT[i]] : r[s->rowT[i]];
    }
    SolveAll(f, y);
    for (int a2 = 0; a2 < f->nit; a2++) {
        int j = f->inode[a2];
        x[f->icol[a2] == ColQ ? s->colQ[j] : s->colU[j]] += y[a2];
    }
    Drop(f, r);
    Drop(f, y);
}

/* ---- the checks ---- */

/* the largest componentwise residual of x on 32 rows of the system, each
   computed in full */
static double SampledResidual(const Fast *f, const System *s, const double *x)
{
    double *a = Reals(f, CodeWork, s->neq), *gi = Reals(f, CodeWork, s->m.nb), *hi = Reals(f, CodeWork, s->m.nb);
    double worst = 0;
    int last = -1;
    for (int q = 0; q < 32; q++) {
        int r = (int)(((long)(2 * q + 1) * s->neq) / 64);
        if (r == last)
            continue;
        last = r;
        double b, d = 0, mag = 0;
        SystemRow(s, r, a, &b, gi, hi);
        for (int c = 0; c < s->neq; c++)
            d += a[c] * x[c], mag += std::fabs(a[c] * x[c]);
        mag += std::fabs(b);
        double e = mag > 0 ? std::fabs(b - d) / mag : 0;
        if (!(e <= worst))
            worst = e;
    }
    Drop(f, a);
    Drop(f, gi);
    Drop(f, hi);
    return worst;
}

static double Norm(const double *v, int n)
{
    double s = 0;
    for (int i = 0; i < n; i++)
        s += v[i] * v[i];
    return std::sqrt(s);
}

/* the condition estimate: a few steps of the power method on A and on
   its inverse, from the same start */
static double Condition(const Fast *f)
{
    int n = f->nit;
    double *v = Reals(f, CodeWork, n), *w = Reals(f, CodeWork, n);
    double big = 0, inv = 0;
    for (int pass = 0; pass < 2; pass++) {
        for (int i = 0; i < n; i++)
            v[i] = (i % 3 == 0 ? 1.0 : i % 3 == 1 ? -0.5 : 0.25);
        double nv = Norm(v, n);
        for (int step = 0; step < 4; step++) {
            for (int i = 0; i < n; i++)
                v[i] /= nv;
            if (pass == 0) {
                std::fill(w, w + n, 0.0);
                ApplyTree(f, v, w);
            } else {
                std::memcpy(w, v, sizeof(double) * n);
                SolveAll(f, w);
            }
            nv = Norm(w, n);
            std::swap(v, w);
        }
        (pass == 0 ? big : inv) = nv;
    }
    Drop(f, v);
    Drop(f, w);
    return big * inv;
}

const FastLimits FastDefaults = {1e-12, 1e-10, 1e10, 20000};

void CheckFast(const Run *R, const FastReport *rep, const FastLimits *lim)
{
    if (!(rep->residual <= lim->residual))
        Fail(R, CodeResidual, "hierarchical solution inaccurate (residual %.2lE)", rep->residual);
    if (!(rep->cond <= lim->cond))
        Fail(R, CodeCond, "simultaneous equations are ill-conditioned (condition estimate %.2lE)", rep->cond);
}

/* the clusters of a depth, for the threads */
struct Depth {
    Fast *f;
    const int *c;
    bool factor;
};

static void DepthChunk(void *ctx, long k, int)
{
    const Depth *d = (const Depth *)ctx;
    if (d->factor) {
        /* a cluster's factors, then, unless it is the root, its Z, which
           its parent's coupling takes */
        int c = d->c[k];
        Cluster *t = &d->f->cl[c];
        FactorCluster(d->f, c);
        if (c != 0 && !t->fault)
            ClusterZ(d->f, c);
    } else if (d->c[k / 2] != 0) {
        /* the row skeleton of a cluster, or its column skeleton: apart */
        Skeleton(d->f, &d->f->cl[d->c[k / 2]], k % 2 == 0);
    }
}

/* the skeletons or the factors of every cluster, the deepest first, with
   the progress shown after each depth by the items done */
static void Levels(Fast *f, Progress *pr, bool factor)
{
    double total = 0, done = 0;
    for (int c = factor ? 0 : 1; c < f->ncl; c++)
        total += f->cl[c].i1 - f->cl[c].i0;
    for (int o = 0; o < f->ncl;) {
        int e = o;
        while (e < f->ncl && f->cl[f->order[e]].depth == f->cl[f->order[o]].depth)
            e++;
        Depth d = {f, f->order + o, factor};
        RunChunks(factor ? e - o : 2 * (e - o), DepthChunk, &d);
        /* a singular factor, the first in the clusters' order, ends the run
           here, on the caller's thread */
        for (int q = o; q < e; q++)
            if (f->cl[f->order[q]].fault)
                Fail(f->run, f->cl[f->order[q]].fault, "simultaneous equations are singular (no solution)");
        for (int q = o; q < e; q++)
            if (factor || f->order[q] != 0)
                done += f->cl[f->order[q]].i1 - f->cl[f->order[q]].i0;
        Show(pr, done, total);
        CheckStop(f->run);
        o = e;
    }
}

/* gives back every block of the solver */
static void FreeFast(Fast *f)
{
    for (int c = 0; c < f->ncl; c++) {
        Cluster *t = &f->cl[c];
        void *b[] = {t->rs, t->cs, t->Pt, t->Q, t->QZ, t->Z, t->D, t->lu, t->piv, t->S12, t->S21, t->S, t->Spiv};
        for (void *p : b)
            if (p)
                Drop(f, p);
    }
    void *b[] = {f->inode, f->irow, f->icol, f->first, f->cof, f->cl, f->order, f->zitem, f->Yz, f->Fz, f->Fpiv};
    for (void *p : b)
        if (p)
            Drop(f, p);
}


void FastSolve(const System *s, const FastLimits *lim, double *x, FastReport *rep)
{
    double t0 = Seconds();
    Fast F;
    std::memset(&F, 0, sizeof F);
    std::mutex lock;
    uint64_t held = 0;
    F.held = &held;
    F.s = s;
    F.run = s->run;
    F.lock = &lock;
    F.tol = lim->tol;
    ProxyDirections(F.ux, F.uy);
    BuildTree(&F);
    /* the skeletons, from the leaves up, a depth at a time: the clusters of
       one depth apart on the threads, each alone */
    Isa();
    Progress pr = {F.run->Err, "compressing", -1}, pf = {F.run->Err, "factorising", -1};
    Levels(&F, &pr, false);
    EndProgress(&pr);
    SweepPlaces(&F);
    rep->seconds[0] = Seconds() - t0, t0 = Seconds();
    Levels(&F, &pf, true);
    EndProgress(&pf);
    FluxRows(&F);
    rep->seconds[1] = Seconds() - t0, t0 = Seconds();
    double *y = Reals(&F, CodeWork, F.nit);
    RightSide(&F, y);
    SolveAll(&F, y);
    for (int a = 0; a < F.nit; a++) {
        int j = F.inode[a];
        x[F.icol[a] == ColQ ? s->colQ[j] : s->colU[j]] = y[a];
    }
    rep->refined = s->neq <= lim->refine;
    if (rep->refined)
        RefineOnce(&F, x);
    for (int c = 0; c < s->neq; c++)
        if (!std::isfinite(x[c]))
            Fail(F.run, CodeFinite, "hierarchical solution is not finite");
    int rank = 0;
    for (int c = 1; c < F.ncl; c++)
        rank = std::max(rank, std::max(F.cl[c].kr, F.cl[c].kc));
    rep->rank = rank;
    rep->bytes = held;
    rep->residual = SampledResidual(&F, s, x);
    rep->cond = Condition(&F);
    rep->seconds[2] = Seconds() - t0;
    Drop(&F, y);
    FreeFast(&F);
}
