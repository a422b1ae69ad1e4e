/* particular.h: the particular part of U, of the point sources and of the
 * uniform source density of an extended input file.
 *
 * U = U_h + U_p, with U_p the sum over the sources of -(Q / 2 pi) ln r and
 * -f |x - c|^2 / 4 about the region's centroid c: the Laplacian of U_p is
 * -Q delta at each source and -f everywhere, so that U_h is harmonic and
 * the boundary system stays Laplace's.  The particular part only changes
 * the given values the system takes (ParticularGivenValues) and is added
 * back to the solution at the nodes (solver/assemble.cpp) and to the field
 * at every point (AddParticular): exact at every node and point.
 *
 * dU_p/dN at a node is taken along the normal of the chord from the node
 * before it to the node after it, which at a corner split into two nodes
 * (one a tiny step along the next side) is each node's own side.
 *
 * Closer to a source than the model's resolution rho (the distance at which
 * nodes are told apart) the source stands as a uniform disc of radius rho:
 * U = -(Q / 4 pi) (ln rho^2 - 1 + r^2 / rho^2), continuous with its
 * gradient at rho, so a field point at a source has a finite value.
 */
#ifndef KAVOR_PARTICULAR_H
#define KAVOR_PARTICULAR_H

struct Run;

/* U_p and its gradient at (x, y) */
void ParticularAt(const Run *R, double x, double y, double *U, double *Ux, double *Uy);

/* adds U_p and its gradient to U, Ux and Uy at the n points x, y */
void AddParticular(const Run *R, long n, const double *x, const double *y, double *U, double *Ux, double *Uy);

/* The given values as the boundary system takes them, into R->Vh (code
   221), for an extended run with convective nodes or a particular part;
   with the latter also U_p and dU_p/dN at the nodes into R->Up and R->Qp:
   a given U less U_p, a given dU/dN less dU_p/dN, a given dU/dT less the
   difference quotient of U_p over the same element, and at a convective
   node the given part of its dU/dN, a = h (Uref - U_p) - dU_p/dN.  R->Kind
   must be set. */
void ParticularGivenValues(Run *R);

#endif
