/* integrals.h: closed-form influence weights of one straight boundary element.
 *
 * Along an element U and dU/dN vary linearly, so an element acts on a
 * collocation node through two single-layer weights (kernel ln(1/r)) and two
 * double-layer weights (kernel d/dn ln(1/r), normal at the element point),
 * one per end node.  The kernels carry no factor 1/(2*pi).  This file
 * offers those of the element that holds the collocation node; the others
 * come from solver/terms.h.
 */
#ifndef KAVOR_INTEGRALS_H
#define KAVOR_INTEGRALS_H

struct Run;

/* single-layer weights of the element (x1,y1)-(x2,y2) at its own end node:
   Gnear for the node where the collocation node sits, Gfar for the other;
   ends the run R (code 285) for an element shorter than 2^-52 */
void SelfIntegrals(const Run *R, double x1, double y1, double x2, double y2, double *Gnear,
                   double *Gfar);

#endif
