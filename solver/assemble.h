/* assemble.h: the boundary solution phase.
 *
 * AssembleAndSolve fills the influence matrices G and H, arranges one square
 * system by boundary-condition class, solves it and leaves U, dU/dN and dU/dT
 * of every boundary node in Ub, dUdN and dUdT.
 */
#ifndef KAVOR_ASSEMBLE_H
#define KAVOR_ASSEMBLE_H

struct Run;

void AssembleAndSolve(Run *R);

/* the stages of AssembleAndSolve, in the order it runs them */
void AllocSystem(Run *R);
void AssembleInfluence(Run *R);
void ArrangeSystem(Run *R);
void DistributeSolution(Run *R);

/* gives back the influence matrices and the system once the solution is
   distributed: what the field and the results need stays */
void ReleaseSystem(Run *R);

/* the net flux out of the region through boundary b (0 the exterior): the
   integral of dU/dN along its elements, linear on each, summed in stored
   order */
double NetFlux(const Run *R, int b);

#endif
