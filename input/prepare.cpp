/* prepare.cpp: splitting, orientation and validation of the boundaries.
 *
 * Afterwards the exterior boundary runs counter-clockwise and every hole
 * clockwise, so that the region lies to the left of every element.
 */
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "base/diag.h"
#include "base/hypot.h"
#include "input/input.h"
#include "model/kinds.h"
#include "model/model.h"

/* splits the nodes into boundaries, counts the classes, finds the extents */
static void SplitBoundaries(Run *R)
{
    PrintLabel(R->Out, "total number of boundaries");
    R->Nbnd = 1;
    R->Ibnd[0] = 0;
    R->Ness = R->Nnor = R->Ntan = 0;
    R->Xmin = R->Ymin = DBL_MAX;
    R->Xmax = R->Ymax = -DBL_MAX;
    for (int p = 0; p < R->Nb; p++) {
        switch (KindOfType(R->Bc[p])) {
        case KindU: R->Ness++; break;
        case KindQ: R->Nnor++; break;
        case KindR: R->Nrob++; break;
        default: R->Ntan++; break;
        }
        if (TypeCloses(R->Bc[p]) || p == R->Nb - 1) {
            R->Ibnd[R->Nbnd] = p + 1;
            if (R->Ibnd[R->Nbnd] - R->Ibnd[R->Nbnd - 1] < 3)
                Fail(R, 1129, "less than 3 boundary points");
            if (p != R->Nb - 1)
                R->Nbnd++;
        }
        if (!(R->Xb[p] > R->Xmin)) R->Xmin = R->Xb[p];
        if (!(R->Xb[p] < R->Xmax)) R->Xmax = R->Xb[p];
        if (!(R->Yb[p] > R->Ymin)) R->Ymin = R->Yb[p];
        if (!(R->Yb[p] < R->Ymax)) R->Ymax = R->Yb[p];
    }
    Fprint(R->Out, "%li\n", (long)R->Nbnd);
    PrintLabel(R->Out, "number of internal regions");
    Fprint(R->Out, "%li\n", (long)(R->Nbnd - 1));
    PrintLabel(R->Out, "number of essential BCs");
    Fprint(R->Out, "%li\n", (long)R->Ness);
    PrintLabel(R->Out, "number of normal BCs");
    Fprint(R->Out, "%li\n", (long)R->Nnor);
    PrintLabel(R->Out, "number of tangent BCs");
    Fprint(R->Out, "%li\n", (long)R->Ntan);
    if (R->Extended) {
        PrintLabel(R->Out, "number of convective (Robin) BCs");
        Fprint(R->Out, "%li\n", (long)R->Nrob);
    }
}

void ReverseBoundary(Run *R, int s, int e)
{
    for (int i = s, j = e; i < j; i++, j--) {
        double x = R->Xb[i], y = R->Yb[i], u = R->Ub[i];
        int c = R->Bc[i], k = R->Pnt[i];
        R->Xb[i] = R->Xb[j], R->Yb[i] = R->Yb[j], R->Ub[i] = R->Ub[j], R->Bc[i] = R->Bc[j], R->Pnt[i] = R->Pnt[j];
        R->Xb[j] = x, R->Yb[j] = y, R->Ub[j] = u, R->Bc[j] = c, R->Pnt[j] = k;
        if (R->Hb) {
            double h = R->Hb[i], r = R->Ur[i];
            R->Hb[i] = R->Hb[j], R->Hb[j] = h;
            R->Ur[i] = R->Ur[j], R->Ur[j] = r;
        }
    }
    for (int p = s; p <= e; p++)
        R->Pnt[p] = -std::abs(R->Pnt[p]);
}

/* orients each boundary and checks containment, area and net area.  A
   hole's node is tested against the exterior as oriented, over the
   exterior's edges by rows of height (the same count of crossings as over
   every edge, in a row's worth of them). */
static void OrientBoundaries(Run *R)
{
    PrintLabel(R->Out, "sorting boundaries");
    PolygonRows Exterior = {}; /* its blocks belong to the run: an error leaves none behind */
    for (int b = 0; b < R->Nbnd; b++) {
        int s = R->Ibnd[b], e = R->Ibnd[b + 1] - 1;
        double T = 0;
        if (b == 1)
            BuildPolygonRows(R, &Exterior, R->Xb, R->Yb, R->Ibnd[1], 1149);
        for (int p = s, q = e; p <= e; q = p++) {
            R->Bou[p] = b;
            T += (R->Yb[q] + R->Yb[p]) * (R->Xb[p] - R->Xb[q]) * 0.5;
            if (b != 0 && !PointInRows(&Exterior, R->Xb[p], R->Yb[p]))
                Fail(R, 1175, "internal boundary %li point %li at X=%lG,Y=%lG\nis not inside external boundary",
                     (long)(b + 1), (long)(p - s + 1), R->Xb[p], R->Yb[p]);
        }
        R->Abnd[b] = std::fabs(T);
        if (R->Abnd[b] < Eps)
            Fail(R, 1179,
                 "boundary is degenerate (area\xF7"
                 "0)");
        if (b == 0) {
            R->Anet = R->Abnd[0];
            if (!(T < 0))
                ReverseBoundary(R, s, e);
        } else {
            R->Anet -= R->Abnd[b];
            if (!(T > 0))
                ReverseBoundary(R, s, e);
        }
    }
    if (R->Nbnd > 1)
        FreePolygonRows(R, &Exterior);
    if (R->Nbnd > 1 && R->Abnd[0] / 100 > R->Anet)
        Fail(R, 1219, "net area is less than 1%% of the outer boundary");
    Fprint(R->Out, "OK\n");
}

/* counts the essential conditions of the exterior boundary, which fix the
   level of U; so does a convective node with h > 0 there, one with h = 0
   (an insulated wall) does not */
static void CheckEssential(Run *R)
{
    R->Ness = 0;
    int cooled = 0, robin = -1; /* convective nodes with h > 0; the first one */
    for (int p = 0; p < R->Ibnd[1]; p++) {
        int k = KindOfType(R->Bc[p]);
        if (k == KindU)
            R->Ness++;
        if (k == KindR) {
            cooled += R->Hb[p] > 0;
            if (robin < 0 || std::abs(R->Pnt[p]) < std::abs(R->Pnt[robin]))
                robin = p;
        }
    }
    if (R->Ness == 0 && cooled == 0 && robin >= 0)
        Fail(R, 1229,
             "no unique solution: U is given nowhere on the exterior boundary and its Robin nodes (the first "
             "point %li) all have h=0, which fixes no level of U",
             (long)std::abs(R->Pnt[robin]));
    if (R->Ness == 0 && cooled == 0)
        Fail(R, 1228, "no essential boundary conditions (viz. U=const.) on exterior boundary");
    PrintLabel(R->Out, "essential boundary conditions");
    Fprint(R->Out, "%li\n", (long)R->Ness);
    if (R->Extended) {
        PrintLabel(R->Out, "convective BCs with h > 0 outside");
        Fprint(R->Out, "%li\n", (long)cooled);
    }
}

/* length of the element from each node's input predecessor to the node */
static void ElementLengths(Run *R)
{
    for (int b = 0; b < R->Nbnd; b++) {
        int s = R->Ibnd[b], e = R->Ibnd[b + 1] - 1;
        for (int p = s; p <= e; p++) {
            int q = InputPredecessor(R, p);
            R->Lb[p] = Hypot(R->Xb[p] - R->Xb[q], R->Yb[p] - R->Yb[q]);
            if (R->Lb[p] < Eps)
                Fail(R, 1248, "boundary nodes %li and %li are coincident", (long)(p + 1), (long)(q + 1));
        }
    }
}

void PrepareBoundaries(Run *R)
{
    SplitBoundaries(R);
    R->Abnd = (double *)AllocArray(R, 1149, (size_t)R->Nbnd, sizeof(double));
    OrientBoundaries(R);
    CheckEssential(R);
    CheckGeometry(R);
    ElementLengths(R);
}

/* the centroid of the region, over its boundaries as oriented (the
   exterior counter-clockwise, the holes clockwise), about the box's centre */
static void Centroid(Run *R)
{
    double x0 = 0.5 * R->Xmin + 0.5 * R->Xmax, y0 = 0.5 * R->Ymin + 0.5 * R->Ymax;
    double a = 0, sx = 0, sy = 0;
    for (int b = 0; b < R->Nbnd; b++)
        for (int p = R->Ibnd[b]; p < R->Ibnd[b + 1]; p++) {
            int q = NextNode(R, p);
            double xp = R->Xb[p] - x0, yp = R->Yb[p] - y0, xq = R->Xb[q] - x0, yq = R->Yb[q] - y0;
            double c = xp * yq - xq * yp;
            a += c, sx += (xp + xq) * c, sy += (yp + yq) * c;
        }
    R->Xc = x0 + sx / (3 * a), R->Yc = y0 + sy / (3 * a);
}

/* 1 if (x, y) lies closer to a node of boundary b than the model's
   resolution */
static int NearNodeOf(Run *R, int b, double x, double y)
{
    double r = NodeResolution(R), r2 = r * r;
    int near = 0;
    for (int m = R->Ibnd[b]; m < R->Ibnd[b + 1]; m++) {
        double dx = R->Xb[m] - x, dy = R->Yb[m] - y;
        near |= dx * dx + dy * dy < r2;
    }
    return near;
}

void PrepareSources(Run *R)
{
    for (int k = 0; k < R->Ns; k++) {
        double x = R->Xs[k], y = R->Ys[k];
        if (LocatePoint(R, 0, x, y) != 1 || NearNodeOf(R, 0, x, y))
            Fail(R, 1264, "source %li at X=%lG,Y=%lG is not inside external boundary", (long)(k + 1), x, y);
        for (int b = 1; b < R->Nbnd; b++)
            if (LocatePoint(R, b, x, y) != -1 || NearNodeOf(R, b, x, y))
                Fail(R, 1265, "source %li at X=%lG,Y=%lG is on or inside internal boundary %li", (long)(k + 1), x, y,
                     (long)(b + 1));
    }
    if (R->Density)
        Centroid(R);
    PrintLabel(R->Out, "number of point sources");
    Fprint(R->Out, "%li\n", (long)R->Ns);
    PrintLabel(R->Out, "source density");
    Fprint(R->Out, "%lG\n", R->Fd);
}
