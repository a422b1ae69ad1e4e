/* system.h: the arranged boundary system, the one door between a problem
 * and its solvers: A x = b, what each unknown contributes to each equation.
 *
 * Collocation at node i gives sum_l H(i,l) U(l) - sum_l G(i,l) Q(l) = 0 with
 * Q = dU/dN.  The unknowns, in column order: Q of every node whose Q is
 * unknown and U known or tangential (kinds U and T), then U of every kind Q
 * node, then U of every kind T node, then the global unknowns.  The rows:
 * collocation at the kind U and T nodes, at the kind Q nodes, then one
 * tangential row per kind T node, in node order (the last node of a hole
 * whose every node is of kind T gives instead the hole's zero-net-flux row),
 * then the global equations.  A global unknown or equation is no node's: a
 * constant, a total flux; each comes with its column in the collocation rows
 * and its one equation (GlobalTerm).
 *
 * BuildSystem works out these maps once from the nodes' kinds
 * (model/kinds.h): the order of the unknowns and of the rows is nowhere else.
 * Every entry and every share of the right-hand side is this file's:
 *  - a collocation entry is the node's G or H by CollocationCoef, the given
 *    values' shares by KnownShare, from the rows of G and H at the node
 *    (InfluenceRows, the dense assembly's lanes), from one column of them
 *    (NodeColumn, the hierarchical solver's blocks), from one pair of
 *    nodes (NodeWeights, with H(i,i) the region's angle at i) or, for
 *    every row at once, from the fast sums at the nodes
 *    (FastCollocationResidual, the refinement's residual);
 *  - the other rows (tangential, zero net flux, global) by OtherRow and
 *    OtherEntries.
 * A solver asks for the system in one of two forms (SystemForm): as it
 * stands, or scaled for a tree of clusters, where each tangential row is
 * multiplied by the square of its element's length and each row that no
 * node's neighbourhood holds (a net flux, a global equation) is replaced by a
 * stand-in, to be put back as a low-rank correction.
 */
#ifndef KAVOR_SYSTEM_H
#define KAVOR_SYSTEM_H

#include "base/check.h"
#include "model/kinds.h"
#include "solver/elements.h"
#include "solver/integrals.h"
#include "solver/terms.h"

/* what the system is made of: the boundary nodes, in stored order, each
   boundary running with the region on its left */
struct Boundaries {
    int nb, nbnd;
    const double *x, *y; /* coordinates */
    const double *lb;    /* length of the element from the input predecessor */
    const double *val;   /* the given value of each node; at a convective
                            node a, the given part of its dU/dN = a - h U */
    const double *coef;  /* the coefficient h of each convective node (NULL
                            when there is none), read at those alone */
    const double *flux;  /* of each boundary, the net flux out of the region
                            that a zero-net-flux row asks (NULL: all zero) */
    const int *kind;     /* kind of boundary condition (model/kinds.h) */
    const int *ibnd;     /* first node of each boundary; ibnd[nbnd] = nb */
    const int *bou;      /* boundary of each node */
    const int *pnt;      /* input number, negative on a reversed boundary */
    const ElementConst *E; /* E[j]: the element from node j to the next */
};

/* the kinds of equations and unknowns */
enum { RowColl, RowTan, RowFlux, RowGlobal }; /* collocation, tangential, zero net flux, global */
enum { ColQ, ColU, ColGlobal };               /* dU/dN or U of a node, a global unknown */

/* The two forms of the system a solver asks for.
   FormPlain: as it stands; the dense solver's.
   FormTree: tangential rows times the square of their element's length L,
   so that their entries (L and -L) are of the size of the collocation rows'
   (the length's own rounding stays out of them: L, not L^2 / L); every row
   that no node's neighbourhood holds, a zero net flux or a global equation,
   replaced by a stand-in: L times U of its node for a flux row, its own
   unknown for a global equation.  The tree solves with the stand-ins; the
   plain rows come back as a correction of low rank. */
enum SystemForm { FormPlain, FormTree };

struct Run;
struct System;

/* A global unknown and its equation.  column gives the unknown's
   coefficient in row r of the nodes' equations, as the plain system has it
   (the tree's form scales it with its row); row the equation's coefficient
   of system column c (0 for most), rhs its right-hand side; param is the
   term's own constant, for column and row to read. */
struct GlobalTerm {
    double (*column)(const System *s, int g, int r);
    double (*row)(const System *s, int g, int c);
    double rhs;
    double param;
};

struct System {
    Run *run;          /* whose blocks these are, and whose failures */
    Boundaries m;
    int neq;           /* equations, as many as unknowns */
    int nnode;         /* the nodes' equations (and unknowns): neq - ng */
    int n02, ntan;     /* nodes of kind U or T; of kind T */
    int ng;            /* global unknowns and equations */
    const GlobalTerm *glob;
    int *next, *prev;  /* neighbours in stored order */
    int *pred;         /* the input predecessor */
    int *colQ, *colU;  /* column of a node's Q and U, -1 where given */
    int *rowC, *rowT;  /* row of a node's collocation and tangential equation, -1 none */
    int *rowNode, *rowKind; /* node and kind of each row (node -1: global) */
    int *colNode, *colKind; /* node and kind of each column (node -1: global) */
};

/* the maps of the boundaries m (their element constants made), with ng
   global terms (NULL, 0 for none); its blocks are counted by the run R
   under code */
void BuildSystem(System *s, const Boundaries *m, const GlobalTerm *glob, int ng, Run *R, int code);

/* releases what BuildSystem took */
void FreeSystem(System *s);

/* ---- the coefficients: every entry of the system comes from these ---- */

/* the coefficient of node l's column of kind k (ColQ, ColU) in a
   collocation row where that node's G and H are g and h: a dU/dN column is
   -G, a U column H, but that of a convective node H + h G, its dU/dN being
   a - h U */
static inline double NodeCoef(const System *s, int l, int k, double g, double h)
{
    if (k == ColQ)
        return -g;
    return s->m.kind[l] == KindR ? h + s->m.coef[l] * g : h;
}

/* the same of column c, a node's */
static inline double CollocationCoef(const System *s, int c, double g, double h)
{
    return NodeCoef(s, s->colNode[c], s->colKind[c], g, h);
}

/* what a given value v of a node of kind k adds to the right-hand side of a
   collocation row where the node's G and H are g and h: -H U for a given U,
   G Q for a given dU/dN and G a for the given part a of a convective node's
   (h Uref without sources), nothing for a given dU/dT (its row is the
   tangential one) */
static inline double ShareOfKind(int k, double g, double h, double v)
{
    return k == KindU ? -h * v : k == KindQ || k == KindR ? g * v : 0.0;
}

/* the same of node l */
static inline double KnownShare(const System *s, int l, double g, double h)
{
    return ShareOfKind(s->m.kind[l], g, h, s->m.val[l]);
}

/* whether node l's given value reaches the collocation rows */
static inline bool KnownInRows(const System *s, int l)
{
    return s->m.kind[l] != KindT;
}

/* the coefficient h of a convective node l in its dU/dN = a - h U; 0 at
   the other kinds */
static inline double RobinCoef(const System *s, int l)
{
    return s->m.kind[l] == KindR ? s->m.coef[l] : 0.0;
}

/* U and dU/dN of node l from the unknowns x in the system's column order
   and the given values: an unknown, a given value, or at a convective node
   a - h U */
void NodeValue(const System *s, const double *x, int l, double *U, double *Q);

/* G(i,l) and H(i,l) of nodes i and l; H(i,i) is the region's angle at i */
void NodeWeights(const System *s, int i, int l, double *g, double *h);

/* the weight of node p's dU/dN in the zero-net-flux row of its hole: half
   of each of its two elements, the one from its input predecessor and the
   one to its input successor */
double FluxWeight(const System *s, int p);

/* the entry of row r, column c in the form f, with H(i,i) as the angle */
double SystemEntry(const System *s, SystemForm f, int r, int c);

/* the entries of row r, not a collocation row, in the form f into a (neq
   entries, whose other entries it leaves as they are) and its right-hand
   side into b */
void OtherRow(const System *s, SystemForm f, int r, double *a, double *b);

/* the same row as a list: the columns of its entries into cols, their
   values into vals (room for neq each), the nodes' columns first and zeros
   left out; returns their count */
int OtherEntries(const System *s, SystemForm f, int r, int *cols, double *vals, double *b);

/* the right-hand side of row r, not a collocation row, in the form f */
double RowRhs(const System *s, SystemForm f, int r);

/* the factor by which the form f multiplies row r of the plain system:
   the square of the element's length at a tangential row of the tree form,
   1 elsewhere */
double RowScale(const System *s, SystemForm f, int r);

/* the arranged collocation row of node i from rows gi and hi of G and H
   there: its neq entries into a, its right-hand side (what the given values
   add) into b */
void CollocationRow(const System *s, int i, const double *gi, const double *hi, double *a, double *b);

/* the whole row r of the plain system (neq entries) and its right-hand
   side, the dense path's bits; gi and hi are working rows of nb reals (a row
   that is not a collocation row needs none: NULL will do) */
void SystemRow(const System *s, int r, double *a, double *b, double *gi, double *hi);

/* ---- the collocation rows of every node at once, by the fast sums ---- */

/* H(i,i) of every node, as the dense path sums its row, into H: the fast
   sums of u = 1, q = 0 over the elements that do not touch node i, to the
   relative tolerance tol; their working storage under code */
void FastDiagonalOfH(const System *s, double tol, int code, double *H);

/* r = b - A x on every collocation row (in the system's row order; the
   other rows left as they are), x the unknowns and H from
   FastDiagonalOfH: a row is U_i H(i,i) - S_i - the self weights' share plus
   the global unknowns', S_i the fast sums of q G - u H over the elements
   that do not touch node i.  Returns the largest |r| over the largest size
   of a row's parts (the fast sums err by a fraction of that) */
double FastCollocationResidual(const System *s, const double *x, const double *H, double tol, int code, double *r);

/* ---- the columns of G and H at many rows: the blocks ---- */

/* the working rows of NodeColumn: the points of the rows, the column, and
   the weights of the element last computed, which the column of the node
   that follows it on its boundary takes again */
struct ColumnWork {
    double *px, *py, *g, *h;
    double *g2, *h2, *t2, *u2; /* of element last; scratch */
    const int *rows;           /* the rows they hold, n of them */
    int n, cap, last;
};
enum { ColumnWorkRows = 8 }; /* ColumnWork takes this many rows of cap reals */

/* the working rows over buf (ColumnWorkRows * cap reals) for up to cap rows */
void OpenColumnWork(ColumnWork *w, double *buf, int cap);

/* G and H of node l at the nodes of the system rows rows (0 at the rows
   that are not collocation rows) into w->g and w->h: the sums of its two
   elements' weights, the element before it taken from the last column where
   that was the node before it */
void NodeColumn(const System *s, int l, const int *rows, int n, ColumnWork *w);

/* the entries of column c at the system rows rows in the form f, from the
   column of its node in w (NodeColumn) at the collocation rows, into
   out[a * stride] */
void ColumnEntries(const System *s, SystemForm f, int c, const int *rows, int n, const ColumnWork *w, double *out,
                   size_t stride);

/* the weights of element j (from node j to the next) at the n points p,
   one point a lane: g1, h1 of its first node and g2, h2 of its second, the
   operations of NodeWeights for one element in its order, so the same bits;
   the points must not lie on the element */
void ElementAtPoints(const System *s, int j, const double *px, const double *py, int n, double *g1, double *g2,
                     double *h1, double *h2);

/* ---- the rows of G and H: the dense assembly ---- */

/* the element j-k holds the collocation node i: its single-layer weights
   at its nodes j and k, the near one at node i and the far one at the
   other; it has no double layer there */
static inline void SelfWeights(const System *s, int i, int j, int k, double *wj, double *wk)
{
    double gn, gf;
    SelfIntegrals(s->run, s->m.x[j], s->m.y[j], s->m.x[k], s->m.y[k], &gn, &gf);
    *wj = j == i ? gn : gf;
    *wk = j == i ? gf : gn;
}

/* the same into row g of G */
static inline void AddSelf(const System *s, double *g, int i, int j, int k)
{
    double wj, wk;
    SelfWeights(s, i, j, k, &wj, &wk);
    g[j] += wj;
    g[k] += wk;
}

/* the weights of the element j-k at the collocation node i into rows g and
   h of G and H; the double layer also goes to the diagonal, so that the rows
   of H sum to zero */
static inline void AddElement(double *g, double *h, int i, int j, int k, double g1, double g2, double h1, double h2)
{
    h[i] -= h1 + h2;
    h[j] += h1;
    g[j] += g1;
    h[k] += h2;
    g[k] += g2;
}

/* Rows i0 .. i0+W-1 of G and H, one collocation node per lane, added into
   the rows g[l] and h[l] of lane l (rows past the last node repeat it and
   are not stored): each node is viewed once from all lanes and serves the
   element that ends there and the one that starts there.  An element that
   holds a lane's own node gives that row its self weights instead; every
   lane performs the operations of the one-lane form in the same order, so
   every width gives the same bits. */
template <class V>
static KAVOR_INLINE void InfluenceLanes(const System *s, int i0, double *const *g, double *const *h)
{
    enum { W = sizeof(V) / sizeof(double) };
    const Boundaries *m = &s->m;
    int rows[W], nr = 0;
    V x, y;
    for (int l = 0; l < W; l++) {
        int i = i0 + l < m->nb ? i0 + l : m->nb - 1;
        nr += i0 + l < m->nb;
        rows[l] = i;
        x[l] = m->x[i];
        y[l] = m->y[i];
    }
    for (int b = 0; b < m->nbnd; b++) {
        int first = m->ibnd[b], e = m->ibnd[b + 1] - 1;
        ForEachElement<false>(m->E, m->x, m->y, first, e, first, x, y,
                              [&](int j, int k, const NodeView<V> &n1, const NodeView<V> &n2,
                                  const ElementView<V> &w) __attribute__((always_inline)) {
                                  V g1, g2, h1, h2;
                                  WeightsFrom(&m->E[j], &n1, &n2, &w, &g1, &g2, &h1, &h2);
                                  for (int l = 0; l < nr; l++) {
                                      int i = rows[l];
                                      if (j == i || k == i)
                                          AddSelf(s, g[l], i, j, k);
                                      else
                                          AddElement(g[l], h[l], i, j, k, g1[l], g2[l], h1[l], h2[l]);
                                  }
                              });
    }
}

/* the rows of G and H at the nodes i0 .. i0 + LaneWidth() - 1, one a lane
   of the instruction set in use (i0 a multiple of the width), added into
   g[l] and h[l] as InfluenceLanes does */
void InfluenceRows(const System *s, int i0, double *const *g, double *const *h);

#endif
