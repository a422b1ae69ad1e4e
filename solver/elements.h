/* elements.h: the constants of every boundary element, and the width of the
 * vector lanes in which the loops over all elements (the assembly rows and
 * the interior field) take several points at once.
 *
 * Such a loop views each node once from all the points of its lanes (one
 * logarithm per lane), carries that view over to the next element, whose
 * first node it is, and takes each element's constants from the table.
 * The width is chosen at run time, the widest the processor runs: 8 with
 * AVX-512, 4 with AVX2, 2 with SSE2, else 1.  Every width gives the same
 * bits.
 */
#ifndef KAVOR_ELEMENTS_H
#define KAVOR_ELEMENTS_H

#include "solver/terms.h"

/* a table of element constants and its room */
struct ElementTable {
    ElementConst *E; /* E[j]: the element from node j to NextNode(j) */
    int size;
};

/* fills t with the constants of every element of the current model; when
   it has room for fewer than Nb, a new block is taken through AllocArray
   under code (ErrorExit when it cannot be had) */
const ElementConst *PrepareElements(ElementTable *t, int code);

/* the lane width in use, 0 until LaneWidth chooses it; the tests and the
   measurements, which compare the widths, set it themselves */
extern int LaneWidthInUse;

/* the lane width in use: the widest this processor runs, chosen at the
   first call */
int LaneWidth(void);

/* 1 when this processor and build run lanes of width W (1, 2, 4 or 8) */
int HasLaneWidth(int W);

/* the target attribute of the functions that run lanes of width W */
#if defined(__x86_64__) || defined(__i386__)
#define KAVOR_LANES_2 __attribute__((target("sse2")))
#define KAVOR_LANES_4 __attribute__((target("avx2")))
#define KAVOR_LANES_8 __attribute__((target("avx512f")))
#else
#define KAVOR_LANES_2
#define KAVOR_LANES_4
#define KAVOR_LANES_8
#endif

#endif
