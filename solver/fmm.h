/* fmm.h: the field of the boundary's single and double layers at many
 * points at once, by a fast multipole evaluation.
 *
 * The elements (by their midpoints) and the points each go into a quadtree
 * over one root square, leaves of a few dozen.  Every pair of a point box
 * and an element box is either well separated (the sum of their radii at
 * most half the distance of their centres, and neither half side more
 * than 8 times that distance), when the elements' complex
 * multipole expansion is turned into a local expansion about the points'
 * box, or is a pair of leaves close together, when the points take the
 * closed-form element weights of solver/terms.h, each element's share
 * added as the direct sums add it (solver/kernelsum.h).  The order of the
 * expansions follows from the relative tolerance.
 *
 * The trees, the lists of pairs and the expansions are built and summed in
 * a fixed order; the threads share boxes whose results do not depend on
 * one another, so the results are the same bits at every thread count and
 * lane width.
 */
#ifndef KAVOR_FMM_H
#define KAVOR_FMM_H

#include "solver/terms.h"

struct Run;

/* the boundary as the evaluation sees it, and the run whose counted
   blocks its working storage is */
struct FmmBoundary {
    Run *R;
    int nb;                /* nodes */
    const double *x, *y;   /* coordinates */
    const double *u, *q;   /* U and dU/dN */
    const int *next;       /* the node that follows node j on its boundary */
    const ElementConst *E; /* E[j]: the element from node j to next[j] */
    int code;              /* of the failure to have its working storage */
};

/* the expansion order that meets the relative tolerance tol */
int FmmOrder(double tol);

/* U and its gradient at the n points (px, py), none of them at a node:
   the sums of the direct evaluation, to the tolerance tol */
void FastField(const FmmBoundary *B, long n, const double *px, const double *py, double tol, double *U, double *Ux,
               double *Uy);

/* at every node i of B, into S[i], the sum over the elements that do not
   touch node i (neither end at i) of q1 G1 + q2 G2 - u1 H1 - u2 H2 at node
   i: 2 pi U there without the node's own two elements, as the direct
   closed forms sum it (no division by 2 pi), to the relative tolerance tol.
   The left side of node i's collocation equation is then U at node i
   times the region's angle there (this sum with u = 1, q = 0), minus this
   sum, minus the single layer of node i's two elements (their self weights
   times q).  Node i is
   point i: the sums come in node order, the same bits at every thread
   count and lane width. */
void FastNodeSums(const FmmBoundary *B, double tol, double *S);

#endif
