/* system.h: the arranged boundary system as an object of its own.
 *
 * Collocation at node i gives sum_l H(i,l) U(l) - sum_l G(i,l) Q(l) = 0 with
 * Q = dU/dN.  The unknowns, in column order: Q of every node of class 0 or
 * 2, then U of every class 1 node, then U of every class 2 node.  The rows:
 * collocation at the class 0 and 2 nodes, at the class 1 nodes, then one
 * tangential row per class 2 node, in node order (the last node of a hole
 * whose every node is of class 2 gives instead the hole's zero-net-flux row).
 *
 * BuildSystem works out these maps once, from the boundaries' arrays; the
 * entries come from the element integrals of solver/terms.h, one at a time
 * or a whole row, with no matrix formed.  A whole row (SystemRow) is the
 * dense path's row bit for bit, H(i,i) the sum of the other entries in the
 * assembly's order; a single entry gives H(i,i) as the angle of the region
 * at node i (the same value to a few units of the last place), so that a
 * block costs its own entries only.
 */
#ifndef KAVOR_SYSTEM_H
#define KAVOR_SYSTEM_H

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
   side, the dense path's bits; gi and hi are working rows of nb reals */
void SystemRow(const System *s, int r, double *a, double *b, double *gi, double *hi);

#endif
