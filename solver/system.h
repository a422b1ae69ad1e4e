/* system.h: the arranged boundary system as an object of its own, the one
 * door through which both solvers see the equations.
 *
 * Collocation at node i gives sum_l H(i,l) U(l) - sum_l G(i,l) Q(l) = 0 with
 * Q = dU/dN.  The unknowns, in column order: Q of every node of class 0 or
 * 2, then U of every class 1 node, then U of every class 2 node.  The rows:
 * collocation at the class 0 and 2 nodes, at the class 1 nodes, then one
 * tangential row per class 2 node, in node order (the last node of a hole
 * whose every node is of class 2 gives instead the hole's zero-net-flux row).
 *
 * BuildSystem works out these maps once, from the boundaries' arrays: the
 * class of a node, the column of each unknown and the row of each equation
 * are nowhere else.  The rows of G and H at collocation nodes come from
 * InfluenceLanes, several nodes at once in vector lanes (the dense path's
 * assembly) or one (SystemRow); CollocationRow arranges such a row, and
 * TangentialRow gives the other kinds.  The dense path forms every row so;
 * SystemRow forms one row, the dense path's bits.  A single entry
 * (SystemEntry) gives H(i,i) as the angle of the region at node i (the same
 * value to a few units of the last place), so that a block of the
 * hierarchical solver costs its own entries only.
 */
#ifndef KAVOR_SYSTEM_H
#define KAVOR_SYSTEM_H

#include <cassert>

#include "solver/elements.h"
#include "solver/integrals.h"
#include "solver/terms.h"

/* what the system is made of: the boundary nodes, in stored order, each
   boundary running with the region on its left */
struct Boundaries {
    int nb, nbnd;
    const double *x, *y; /* coordinates */
    const double *lb;    /* length of the element from the input predecessor */
    const double *val;   /* the given value of each node */
    const int *bc;       /* boundary-condition type; class bc % 3 */
    const int *ibnd;     /* first node of each boundary; ibnd[nbnd] = nb */
    const int *bou;      /* boundary of each node */
    const int *pnt;      /* input number, negative on a reversed boundary */
};

/* the kinds of equations and unknowns */
enum { RowColl, RowTan, RowFlux }; /* collocation, tangential, zero net flux */
enum { ColQ, ColU };               /* dU/dN or U of a node */

struct Run;

struct System {
    Run *run;          /* whose blocks these are, and whose failures */
    Boundaries m;
    int neq;           /* equations: nb + ntan */
    int n02, ntan;     /* nodes of class 0 or 2; of class 2 */
    int *cls;          /* class of each node */
    int *next, *prev;  /* neighbours in stored order */
    int *pred;         /* the input predecessor */
    int *colQ, *colU;  /* column of a node's Q and U, -1 where given */
    int *rowC, *rowT;  /* row of a node's collocation and tangential equation, -1 none */
    int *rowNode, *rowKind; /* node and kind of each row */
    int *colNode, *colKind; /* node and kind of each column */
    ElementConst *E;   /* E[j]: the element from node j to next[j] */
};

/* the maps and element constants of the boundaries m; its blocks are
   counted by the run R under code */
void BuildSystem(System *s, const Boundaries *m, Run *R, int code);

/* releases what BuildSystem took */
void FreeSystem(System *s);

/* G(i,l) and H(i,l) of nodes i and l; H(i,i) is the region's angle at i */
void NodeWeights(const System *s, int i, int l, double *g, double *h);

/* the weight of node p's dU/dN in the zero-net-flux row of its hole: half
   of each of its two elements, the one from its input predecessor and the
   one to its input successor */
double FluxWeight(const System *s, int p);

/* the arranged matrix's entry in row r, column c, with H(i,i) as the angle */
double SystemEntry(const System *s, int r, int c);

/* the given values' share of collocation row i from node l, the entry of
   the right-hand side that node l adds (0 for a class 2 node) */
double KnownEntry(const System *s, int i, int l);

/* the whole row r of the arranged matrix (neq entries) and its right-hand
   side, the dense path's bits; gi and hi are working rows of nb reals
   (a row that is not a collocation row needs none: NULL will do) */
void SystemRow(const System *s, int r, double *a, double *b, double *gi, double *hi);

/* the arranged collocation row of node i from rows gi and hi of G and H
   there: its neq entries into a, its right-hand side (what the given values
   add) into b */
void CollocationRow(const System *s, const double *gi, const double *hi, double *a, double *b);

/* the entries of row r, tangential or zero net flux, into a, whose other
   entries it leaves as they are, and its right-hand side into b */
void TangentialRow(const System *s, int r, double *a, double *b);

/* the element j-k holds the collocation node i: its single-layer weights
   into row g of G; it has no double layer there */
static inline void AddSelf(const System *s, double *g, int i, int j, int k)
{
    double gn, gf;
    SelfIntegrals(s->run, s->m.x[j], s->m.y[j], s->m.x[k], s->m.y[k], &gn, &gf);
    g[j] += j == i ? gn : gf;
    g[k] += j == i ? gf : gn;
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
    assert(i0 >= 0 && i0 < m->nb && i0 % W == 0);
    int rows[W], nr = 0;
    V x, y;
    for (int l = 0; l < W; l++) {
        int i = i0 + l < m->nb ? i0 + l : m->nb - 1;
        nr += i0 + l < m->nb;
        rows[l] = i;
        x[l] = m->x[i];
        y[l] = m->y[i];
    }
    assert(nr >= 1 && nr <= W && (nr == W || i0 + nr == m->nb));
    for (int b = 0; b < m->nbnd; b++) {
        int first = m->ibnd[b], e = m->ibnd[b + 1] - 1;
        ForEachElement<false>(s->E, m->x, m->y, first, e, first, x, y,
                              [&](int j, int k, const NodeView<V> &n1, const NodeView<V> &n2,
                                  const ElementView<V> &w) __attribute__((always_inline)) {
                                  V g1, g2, h1, h2;
                                  WeightsFrom(&s->E[j], &n1, &n2, &w, &g1, &g2, &h1, &h2);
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
