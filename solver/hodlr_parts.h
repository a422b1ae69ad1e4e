/* hodlr_parts.h: the parts of the hierarchical solver, shared by its files.
 *
 * Items: the nodes' unknowns and equations in tree order.  A node of kind U
 * or Q is one item (its collocation row, its one unknown); a kind T node is
 * two (collocation row and Q; tangential row and U).  Rows and columns share
 * the item numbers, so every diagonal block is square.  The tree holds the
 * system in its tree form (solver/system.h): the rows no node's
 * neighbourhood holds, and the global unknowns, stand outside it as a
 * correction of low rank, M = T + U V^T with T the tree (and the identity at
 * the global unknowns).
 *
 * The files, one concern each, every name in the namespace hodlr:
 *   hodlr_dense.cpp     small dense kernels in one fixed order
 *   hodlr_tree.cpp      the counted blocks, the items and the clusters
 *   hodlr_skeleton.cpp  the skeletons by proxy circles
 *   hodlr_factor.cpp    the factors, the sweeps and the correction
 *   hodlr_check.cpp     the refinement and the checks
 *   hodlr_units.cpp     the system in the tree's own units
 *   hodlr.cpp           the solve, phase after phase
 */
#ifndef KAVOR_HODLR_PARTS_H
#define KAVOR_HODLR_PARTS_H

#include <cstdint>
#include <cstdio>
#include <mutex>

#include "base/check.h"
#include "solver/system.h"

namespace hodlr {

enum { ArcNodes = 64, LeafItems = 128, Proxies = 128 };
/* the rounding of the features' entries, relative to the largest, an item:
   the skeletons' tolerance is at least this times the items */
const double EntryNoise = 4e-16;
const double ProxyRatio = 1.5; /* proxy circle over the cluster's radius */

/* codes of the counted blocks and of the failures */
enum { CodeTree = 222, CodeBlock = 223, CodeWork = 224, CodeLeaf = 225, CodeSmall = 226, CodeFinite = 227,
       CodeResidual = 228, CodeCond = 229 };

/* The correction M = T + U V^T, one term of rank one each:
   - a row the tree holds by a stand-in (a zero net flux, a global
     equation), at item a: u = e_a, v = its row as it stands less the
     stand-in's;
   - a global unknown, g: u = its column at the tree's rows, v = e_(nit+g).
   v is kept as lists of (item, coefficient): the row's, then the
   stand-in's, summed apart and in that order.  The lists copy rows of the
   system, as its maps do, and are not counted with the factors. */
struct Correction {
    int nk;            /* terms */
    int *item;         /* the stand-in row's item, or -1 - g for a global unknown g */
    int *p0, *p1, *p2; /* term k's row entries p0[k]..p1[k]-1, stand-in's p1[k]..p2[k]-1 */
    int *at;           /* items of the entries */
    double *coef;      /* their coefficients */
    double *Y;         /* T^-1 U, nx x nk */
    double *K;         /* the LU of I + V^T Y, nk x nk */
    int *piv;
};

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
    double *lu;            /* a leaf's block as its LU */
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
    int nit;           /* the items: the nodes' equations and unknowns */
    int nx;            /* the items, then the global unknowns: nit + s->ng */
    int *inode;        /* node of each item */
    int *row, *col;    /* its equation and its unknown in the system */
    int *first;        /* first item of each node */
    int *cof;          /* cluster of each item, at the leaves */
    int ncl;
    Cluster *cl;
    int *order;        /* clusters, the deepest first */
    size_t nw;         /* the couplings' rows together: a sweep's buffer */
    int *split, nsplit; /* the clusters where a solve's subtrees start, for
                           the threads (SplitHere) */
    Correction cor;    /* the rows and columns the tree holds by stand-ins */
};


/* where a solve's sweeps share the tree out to the threads: the subtrees
   under the clusters of depth SplitDepth, and the leaves above it */
enum { SplitDepth = 4 };
static inline bool SplitHere(const Cluster *t)
{
    return t->depth == SplitDepth || (t->c1 < 0 && t->depth < SplitDepth);
}

/* ---- the counted blocks (hodlr_tree.cpp): with the bytes the kept ones
   hold, the same at every thread count ---- */
void *Take(const Fast *f, int code, size_t n, size_t size);
void Drop(const Fast *f, void *p);
static inline double *Reals(const Fast *f, int code, size_t n)
{
    return (double *)Take(f, code, n, sizeof(double));
}
static inline int *Ints(const Fast *f, int code, size_t n)
{
    return (int *)Take(f, code, n, sizeof(int));
}

/* ---- small dense kernels (hodlr_dense.cpp) ---- */
double Dot(const double *u, const double *v, int n);
void Gemm(int m, int n, int k, double s, const double *A, int lda, const double *B, int ldb, double *C, int ldc);
bool Factor(const Fast *fs, double *A, int n, int *piv, double rel);
void LuSolve(const double *A, const int *piv, int n, double *Y, int m);
void LuProduct(const Fast *fs, const double *A, const int *piv, int n, const double *x, double *y);
int Decompose(const Fast *fs, double *W, int f, int n, double tol, int *perm, double *T);
void Triangle(const Fast *fs, double *W, int f, int n, double *Rt);

/* ---- the items and the clusters (hodlr_tree.cpp) ---- */
void BuildTree(Fast *f);
void Block(const Fast *f, const int *rows, int nr, const int *cols, int nc, double *B, size_t ra, size_t cb);
int *SystemRows(const Fast *f, const int *items, int n);
void TakeWork(const Fast *f, ColumnWork *w, size_t n);
void DropWork(const Fast *f, ColumnWork *w);
void FreeFast(Fast *f);

/* ---- the skeletons (hodlr_skeleton.cpp) ---- */
void ProxyDirections(double *ux, double *uy);
void Skeleton(Fast *f, Cluster *t, bool rows);

/* ---- the factors, the sweeps and the correction (hodlr_factor.cpp) ---- */
void SweepPlaces(Fast *f);
void FactorCluster(Fast *f, int ti);
void ClusterZ(Fast *f, int ti);
void ApplyTree(const Fast *f, const double *x, double *y);
void RightSide(const Fast *f, double *b);
void OpenCorrection(Fast *f);
void SolveAll(const Fast *f, double *y);

/* ---- progress on standard error, a line a phase (hodlr.cpp) ---- */
struct Progress {
    FILE *err; /* the run's standard error, NULL for none */
    const char *label;
    long shown;
};
void Show(Progress *p, double done, double total);
void EndProgress(const Progress *p);

/* ---- the system in the tree's units (hodlr_units.cpp): moved and scaled
   by a power of two to a fixed size, with the kernel's logarithm of the
   scale as one more global unknown, the net flux ---- */
struct Units {
    System s;                 /* the system in these units */
    int k;                    /* 2^k lengths of the input are one here */
    double *x, *y, *lb, *val; /* the nodes, lengths and given values here */
    double *coef;             /* the convective nodes' h here (NULL: none) */
    ElementConst *E;
    GlobalTerm *glob;         /* the system's global terms, then the net flux */
};
void OpenUnits(const System *s, Units *u);
void FromUnits(const Units *u, const System *s, const double *xu, double *x);
void CloseUnits(Units *u);

/* ---- the refinement and the checks (hodlr_check.cpp) ---- */
/* the relative tolerance of the fast sums of the whole residual, and the
   whole residual below which a step of refinement gains nothing: the
   rounding of the sums' parts */
const double ResidualTolerance = 1e-13, RefineGoal = 1e-15;

/* x refined by at most steps steps x += M~^-1 (b - A x), the residual
   of every row from the exact system (the collocation rows by the fast
   sums at the nodes, so O(N log N) a step): until a step gains less than
   half; the last whole residual into whole; returns the steps taken */
int Refine(const Fast *f, double *x, int steps, double *whole);
double SampledResidual(const Fast *f, const System *s, const double *x);
double Condition(const Fast *f);

} // namespace hodlr

#endif
