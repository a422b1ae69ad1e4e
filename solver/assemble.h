/* assemble.h: the boundary solution phase.
 *
 * AssembleAndSolve builds the arranged system of the run's boundaries once
 * (solver/system.h) and chooses how it is solved: the dense path fills the
 * influence matrices G and H, arranges the square system from them by the
 * system's maps and eliminates; the hierarchical one never forms them.
 * Either leaves U, dU/dN and dU/dT of every boundary node in Ub, dUdN and
 * dUdT.
 */
#ifndef KAVOR_ASSEMBLE_H
#define KAVOR_ASSEMBLE_H

struct Run;
struct System;

/* the stages of AssembleAndSolve (solver/solvers.h), in the order it runs
   them: Neq, the solution's arrays and, for a solver that needs it (dense),
   the arranged matrix */
void AllocSystem(Run *R, bool dense);

/* the boundaries of the run, as the arranged system sees them: the kind of
   each node (made once, kept for the later phases) and the run's element
   constants (blocks under code 221) */
struct Boundaries;
void RunBoundaries(Run *R, Boundaries *m);

/* the arranged system s of the run's boundaries (its blocks under code
   221); FreeSystem gives it back */
void OpenSystem(Run *R, System *s);

/* the global unknowns of the run's system: 1 with a particular part (the
   conservation of the harmonic part's flux), else 0 */
int GlobalTerms(const Run *R);

/* G and H from every element at every collocation node, added into the
   rows of G and H (zero as allocated) */
void AssembleInfluence(Run *R, const System *s);

/* the arranged system s of the run solved into Svec: by the dense path (G
   and H, the system arranged from them, full pivoting), or hierarchically,
   its entries made as they are needed, with the console line of what the
   solve measured and its checks (the rows of the solvers' table) */
void SolveDense(Run *R, const System *s);
void SolveHierarchical(Run *R, const System *s);

/* Amat and Bvec: the collocation rows from G and H, the tangential and
   zero-net-flux rows below them; Col the column of each node's U */
void ArrangeSystem(Run *R, const System *s);

/* Ub, dUdN and dUdT of every node from the given values and the solution
   Svec; the given values in Ub are gone after it, and with them those of s */
void DistributeSolution(Run *R, const System *s);

/* gives back the influence matrices and the system once the solution is
   distributed: what the field and the results need stays */
void ReleaseSystem(Run *R);

/* the net flux out of the region through boundary b (0 the exterior): the
   integral of dU/dN along its elements, linear on each, summed in stored
   order */
double NetFlux(const Run *R, int b);

#endif
