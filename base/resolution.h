/* resolution.h: the model's node resolution, the smallest distance at which
 * kavor tells two nodes apart, shared by kavor's geometry checks and by
 * kavor-mesh, which must write only nodes kavor tells apart.
 *
 * It is 2^-52, or 2^-40 times the model's extent (the larger of its width
 * and height), whichever is larger.  A node closer than that to a node of an
 * element is, in rounded arithmetic, at that node: the element integrals
 * lose every digit there (a and c, or b and c, round to zero together and
 * give NaN).  Their projections and cross products err by a few roundings of
 * quantities of the size of the extent; the factor 2^12 above one rounding
 * covers them.
 */
#ifndef KAVOR_RESOLUTION_H
#define KAVOR_RESOLUTION_H

#include <algorithm>

/* the resolution of a model whose nodes span the given extent */
inline double NodeResolutionOf(double extent)
{
    const double floor = 2.220446049250313e-16; /* 2^-52, the least element length */
    const double grain = 9.094947017729282e-13; /* 2^-40, the resolution relative to the extent */
    return std::max(floor, grain * extent);
}

#endif
