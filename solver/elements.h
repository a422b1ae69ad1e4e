/* elements.h: the constants of every boundary element, and the width of the
 * vector lanes in which the loops over all elements (the assembly rows and
 * the interior field) take several points at once.
 *
 * Such a loop views each node once from all the points of its lanes (one
 * logarithm per lane), carries that view over to the next element, whose
 * first node it is, and takes each element's constants from the table.
 * The width is that of the instruction set in use (solver/isa.h): 8 with
 * AVX-512, 4 with AVX2, 2 with SSE2, else 1.  Every width gives the same
 * bits.
 */
#ifndef KAVOR_ELEMENTS_H
#define KAVOR_ELEMENTS_H

#include "solver/isa.h"
#include "solver/terms.h"

#include "model/model.h"

/* fills t with the constants of every element of the run's model; when it
   has room for fewer than Nb, a new block is taken through AllocArray
   under code (Fail when it cannot be had) */
const ElementConst *PrepareElements(Run *R, ElementTable *t, int code);

#endif
