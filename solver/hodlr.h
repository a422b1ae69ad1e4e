/* hodlr.h: the hierarchical fast direct solver of the arranged system.
 *
 * The boundaries are cut into arcs of at most 64 nodes, the arcs ordered by
 * recursive coordinate bisection of their centres, and a binary tree of
 * clusters laid over that order.  Every block between two sibling clusters
 * is kept as P A(rows, columns) Q: a few of its rows and columns, the
 * skeletons, chosen by an interpolative decomposition against the exact
 * entries near the cluster and a ring of 128 proxy sources (or targets)
 * on a circle around it, which stand for everything farther away; the
 * skeletons of a cluster are chosen among those of its two children.  The
 * system is then factorised by the Sherman-Morrison-Woodbury formula,
 * cluster by cluster from the leaves up.  The right-hand side comes through
 * the same row skeletons.  No matrix of the size of the system is formed.
 *
 * The tree works in units of its own: the boundaries moved to their centre
 * and scaled by a power of two to a fixed size, both exactly, with the
 * kernel's logarithm of the scale as one more global unknown (the net
 * flux), so that the units and the origin of the input change none of its
 * numbers.
 *
 * The tree holds the system in its tree form (solver/system.h): a kind T
 * node brings its tangential row with it, scaled by the square of its
 * element's length; the rows that no node's neighbourhood holds (a hole's
 * zero net flux, a global equation) stand in it as stand-ins, and they and
 * the global unknowns' columns come back as one correction of low rank.
 *
 * The solution is refined, x += M~^-1 (b - A x), against the whole
 * residual of the exact system: every collocation row by the fast sums of
 * the boundary layers at the nodes (solver/fmm.h, O(N log N)), every other
 * row from its entries; while a step gains at least half of it, at most
 * FastLimits' refine steps.
 *
 * The solution is checked: it must be finite, its componentwise residual on
 * 32 rows spread over the system and on every tangential, zero-net-flux and
 * global row, each computed in full, must lie within what the tolerance
 * promises, and
 * a condition estimate from a few steps of inverse iteration must be below
 * its limit; otherwise the run ends with a numbered error.  The clusters of
 * one depth are shared out to the threads, each computed alone in a fixed
 * order, so every run gives the same bits at every thread count.
 */
#ifndef KAVOR_HODLR_H
#define KAVOR_HODLR_H

#include <cstdint>

#include "solver/system.h"

/* what the solve measured */
struct FastReport {
    int rank;          /* the largest skeleton */
    uint64_t bytes;    /* what the skeletons, bases and factors hold */
    double residual;   /* largest componentwise residual on the sampled rows */
    double cond;       /* the condition estimate */
    double seconds[3]; /* CPU time of the skeletons, the factors, the solve with its checks */
    int refined;       /* the steps of refinement taken */
    double whole;      /* the whole residual after them: the largest of every
                          row's residual over the size of its parts */
};

/* the relative tolerance of the skeletons, the largest componentwise
   residual accepted on the checked rows, the largest condition estimate
   accepted, and the most steps of refinement against the whole residual */
struct FastLimits {
    double tol, residual, cond;
    int refine;
};
extern const FastLimits FastDefaults; /* 1e-11, 1e-10, 1e10, 4 */

/* x = A^-1 b, A x = b the arranged system s: solved into x (s->neq reals, in the system's
   column order) with the tolerance of lim, and reports what it measured;
   ends the run with a numbered error when the system is singular or the
   solution not finite */
void FastSolve(const System *s, const FastLimits *lim, double *x, FastReport *rep);

/* ends the run R with a numbered error when the report breaks the limits */
void FastCheck(const Run *R, const FastReport *rep, const FastLimits *lim);

#endif
