/* solvers.h: the solvers of the arranged system, as one table.
 *
 * Each row names a solver as the command line (--solver), the environment
 * (KAVOR_SOLVER), the usage text and the Python module name it, says
 * whether it needs the dense influence matrices and the arranged matrix
 * (allocated while the input is read, so that the memory report and its
 * limits take them), and gives its solve of the arranged system.  A new
 * solver is a row of this table.
 */
#ifndef KAVOR_SOLVERS_H
#define KAVOR_SOLVERS_H

struct Run;
struct System;

enum SolverKind { SolverDense, SolverFast, SolverKinds };

struct SolverInfo {
    const char *name; /* as it is asked for */
    bool dense;       /* whether it needs G, H and the arranged matrix */
    /* solves the arranged system s of the run R into R->Svec, in the
       system's column order */
    void (*solve)(Run *R, const System *s);
};

extern const SolverInfo Solvers[SolverKinds];

/* the solver named name, or -1 for a name of none (or NULL) */
int SolverOf(const char *name);

/* the names of the solvers, "dense|fast", as the usage text shows them */
const char *SolverNames(void);

/* the boundary solution phase: the arranged system of the run built once
   and solved by the run's solver; U, dU/dN and dU/dT of every node in Ub,
   dUdN and dUdT */
void AssembleAndSolve(Run *R);

/* the line that follows a failure to allocate the dense solver's squares
   of n x n reals: the whole need, and the hierarchical solver's, against
   the address-space limit; set before they are allocated, cleared after */
void NoteDenseNeed(Run *R, int n);

/* sets R->Solver: the one asked, else the dense solver up to DenseNodes
   nodes where its three squares of reals fit the address-space limit, the
   hierarchical one beyond or where they would not fit */
void ChooseSolver(Run *R);

#endif
