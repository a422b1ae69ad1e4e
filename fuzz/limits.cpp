/* limits.cpp: the hooks of base/fuzz.h in the fuzzing build.
 *
 * That build runs small problems only, so that a long computation is never
 * taken for a hang: at most 300 boundary points, and at most two hundred
 * thousand element evaluations at the internal or grid points.
 */
#include "base/fuzz.h"

#include <climits>
#include <cmath>
#include <cstdlib>

#include "base/diag.h"
#include "model/model.h"

static const double FuzzWork = 2e5;

/* 1 when the field evaluation will refuse the grid of spacing h as too fine
   (error 820) at once, before it evaluates a point: a range of too many
   steps or a first step that does not advance, the x range counted first;
   or two counts quick to make whose product is too large */
static bool FuzzTooFine(const Run *R, double h)
{
    double sx = (R->Xmax - R->Xmin) / h, sy = (R->Ymax - R->Ymin) / h;
    if (sx >= 2.0 * INT_MAX || R->Xmin + h == R->Xmin)
        return true;
    if (sx >= 1e7)
        return false;
    return sy >= 2.0 * INT_MAX || R->Ymin + h == R->Ymin || (sy < 1e7 && sx * sy > 1.01 * INT_MAX);
}

void FuzzLimit(const Run *R, int prepared)
{
    bool big = false;
    if (!prepared) {
        big = R->Nb > 300 || (double)R->Ni * R->Nb > FuzzWork;
    } else if (R->Ni < 0) { /* the grid's points, counted as the field evaluation will */
        double h = std::sqrt(R->Anet / -(double)R->Ni);
        double nx = (R->Xmax - R->Xmin) / h + 1, ny = (R->Ymax - R->Ymin) / h + 1;
        big = !(nx * ny * R->Nb <= FuzzWork) && !FuzzTooFine(R, h);
    }
    if (big)
        Fail(R, 99, "problem too large for the fuzzing build");
}

void FuzzNumber(double v)
{
    if (!std::isfinite(v)) /* the fuzzer's oracle: a run prints finite numbers only */
        std::abort();
}
