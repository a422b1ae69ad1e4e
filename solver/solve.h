/* solve.h: the dense linear solver.
 *
 * SolveLinear solves one square system A x = b by Gaussian elimination with
 * full pivoting.  It knows nothing about boundaries; the boundary element
 * system is only its one caller.
 */
#ifndef KAVOR_SOLVE_H
#define KAVOR_SOLVE_H

#include <cstddef>

struct Run;

/* solves A x = b for the n unknowns x, in the caller's order of the unknowns.
 * A is a table of n separately allocated rows of n doubles.  A and b are
 * destroyed: the row table is left permuted, the rows hold the reduced
 * triangle with columns permuted, b holds the permuted solution.  A singular
 * or empty system ends the run R through Fail (codes 137, 143, 175, 218),
 * whose blocks hold the working storage.  Between blocks of steps it asks
 * the run whether to stop. */
void SolveLinear(Run *R, double **A, double *b, double *x, int n);

/* the bytes of working storage SolveLinear obtains for n equations, beyond
   its column exchanges (code 149; none for systems of a few hundred
   equations or fewer) */
size_t SolveWorkBytes(int n);

/* the shape of the deferred elimination: steps per block (1 to 64), tracked
   entries per row (1 to 16) and the rows left to the eager pass at the end
   (at least 1).  Tests shrink it so that small systems take every path. */
void SetSolveBlocks(int steps, int tracked, int tail);

/* the program's own shape */
enum { SolveSteps = 32, SolveTracked = 4, SolveTail = 256 };

#endif
