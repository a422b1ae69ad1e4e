/* geometry.cpp: exact orientation of three points, exact location of a point
 * or of the midpoint of two nodes against a boundary, and the checks that no
 * two nodes coincide, no two elements cross and no boundary lies inside a
 * hole or outside the exterior.
 *
 * An orientation is the sign of a 2x2 determinant.  Its rounded value is
 * trusted when it exceeds its error bound; otherwise the determinant is
 * summed without any rounding error, as an expansion of its exact products.
 * This is exact as long as no product overflows or underflows, which the
 * reader's window for numbers (zero, or a magnitude from 1E-100 to 1E+100)
 * guarantees.
 *
 * Touching is accepted: a node on an element of another boundary (or on a
 * non-adjacent element of its own), and two elements overlapping along a
 * common line.  Rejected: two nodes closer than the model's resolution (the
 * element integrals have no value at a node of an element), a proper
 * crossing of two elements (a single common point inside both), a node
 * strictly inside a hole it does not belong to, and a piece of an element
 * of a hole that lies strictly outside the exterior boundary or strictly
 * inside another hole.  The pieces are needed because a hole
 * whose nodes all lie on other boundaries passes the node checks: its
 * elements are cut at the nodes of the other boundary that lie on them,
 * and between two cuts an element meets that boundary nowhere (it would
 * cross it) or runs along one of its elements, so the midpoint of the piece
 * tells where the whole piece lies.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/diag.h"
#include "base/hypot.h"
#include "base/resolution.h"
#include "input/input.h"
#include "model/model.h"

/* the resolution of this model's extent: below it two nodes are one */
double NodeResolution(const Run *R)
{
    return NodeResolutionOf(std::max(R->Xmax - R->Xmin, R->Ymax - R->Ymin));
}

/* s + t = a + b exactly, s the rounded sum */
static void TwoSum(double a, double b, double *s, double *t)
{
    double x = a + b, bv = x - a, av = x - bv;
    *s = x;
    *t = (a - av) + (b - bv);
}

/* adds q to the nonoverlapping expansion e of n components, exactly */
static int Grow(double *e, int n, double q)
{
    for (int i = 0; i < n; i++)
        TwoSum(q, e[i], &q, &e[i]);
    e[n] = q;
    return n + 1;
}

/* sign of the sum of the n products f[i][0]*f[i][1], summed exactly */
static int SignOfProducts(const double (*f)[2], int n)
{
    double e[40];
    int m = 0;
    for (int i = 0; i < n; i++) {
        double x = f[i][0] * f[i][1];
        m = Grow(e, m, x);
        m = Grow(e, m, std::fma(f[i][0], f[i][1], -x)); /* the product's rounding error */
    }
    for (int i = m - 1; i >= 0; i--) /* the largest component gives the sign */
        if (e[i] != 0)
            return e[i] > 0 ? 1 : -1;
    return 0;
}

/* sign of bx*cy - bx*ay - ax*cy - by*cx + by*ax + ay*cx, summed exactly */
static int ExactOrient(double ax, double ay, double bx, double by, double cx, double cy)
{
    const double f[6][2] = {{bx, cy}, {-bx, ay}, {-ax, cy}, {-by, cx}, {by, ax}, {ay, cx}};
    return SignOfProducts(f, 6);
}

int Orient(double ax, double ay, double bx, double by, double cx, double cy)
{
    double l = (bx - ax) * (cy - ay), r = (by - ay) * (cx - ax), d = l - r;
    /* (3 + 16 eps) eps (|l| + |r|), eps = 2^-53, bounds the rounding error */
    double bound = 3.3306690738754716e-16 * (std::fabs(l) + std::fabs(r));
    if (d > bound)
        return 1;
    if (-d > bound)
        return -1;
    return ExactOrient(ax, ay, bx, by, cx, cy);
}

/* sign of S - 2v, where S = s + t exactly and s is S rounded: rounding is
   monotone and 2v a double, so s lies on the same side of 2v as S unless
   S rounds to 2v, and then t tells */
static int Side(double s, double t, double v)
{
    double w = 2 * v;
    if (s != w)
        return s > w ? 1 : -1;
    return (t > 0) - (t < 0);
}

/* sign of the turn p -> c -> m, m the midpoint (Sx, Sy) / 2 with Sx = sx +
   tx and Sy = sy + ty exactly: the sign of (xc - xp)(Sy - 2yp) - (yc -
   yp)(Sx - 2xp), expanded into exact products */
static int OrientMid(double xp, double yp, double xc, double yc, double sx, double tx, double sy, double ty)
{
    if (tx == 0 && ty == 0) /* the midpoint is a double itself */
        return Orient(xp, yp, xc, yc, sx * 0.5, sy * 0.5);
    const double f[10][2] = {{xc, sy}, {xc, ty}, {-xp, sy}, {-xp, ty}, {-yc, sx},
                             {-yc, tx}, {yp, sx}, {yp, tx}, {-2 * xc, yp}, {2 * yc, xp}};
    return SignOfProducts(f, 10);
}

/* what the element from node j to node i does to the ray from the midpoint
   S / 2 towards +x (S = (sx + tx, sy + ty) exactly): 1 it crosses the ray,
   0 it does not, -1 the midpoint lies on the element */
static int Crossing(Run *R, int i, int j, double sx, double tx, double sy, double ty)
{
    double xi = R->Xb[i], yi = R->Yb[i], xj = R->Xb[j], yj = R->Yb[j];
    int ci = Side(sx, tx, xi), cj = Side(sx, tx, xj);
    int di = Side(sy, ty, yi), dj = Side(sy, ty, yj);
    /* the edge j-i meets the ray towards +x when one end is above */
    bool straddle = (di < 0) != (dj < 0);
    if ((ci < 0 && cj < 0) || (ci > 0 && cj > 0) || (di < 0 && dj < 0) || (di > 0 && dj > 0))
        return straddle && ci < 0 && cj < 0;
    int o = OrientMid(xj, yj, xi, yi, sx, tx, sy, ty);
    if (o == 0)
        return -1; /* in the edge's box and on its line */
    return straddle && (yi > yj) == (o > 0);
}

int LocateMidpoint(Run *R, int b, double ax, double ay, double bx, double by)
{
    double sx, tx, sy, ty; /* twice the midpoint, exactly */
    TwoSum(ax, bx, &sx, &tx);
    TwoSum(ay, by, &sy, &ty);
    int s = R->Ibnd[b], e = R->Ibnd[b + 1] - 1, in = 0;
    for (int i = s, j = e; i <= e; j = i++) {
        int k = Crossing(R, i, j, sx, tx, sy, ty);
        if (k < 0)
            return 0;
        in ^= k;
    }
    return in ? 1 : -1;
}

int LocatePoint(Run *R, int b, double x, double y)
{
    return LocateMidpoint(R, b, x, y, x, y);
}

/* 1-based place of node p within its boundary, in input order */
static long Place(Run *R, int p)
{
    return std::abs(R->Pnt[p]) - R->Ibnd[R->Bou[p]];
}

/* the node of element p-NextNode(R, p) that comes first in input order */
static int First(Run *R, int p)
{
    return R->Pnt[p] > 0 ? p : NextNode(R, p);
}

/* the input number of the element p-NextNode(R, p): that of its node that comes
   first in input order */
static int Number(Run *R, int p)
{
    return std::abs(R->Pnt[First(R, p)]);
}

/* the node of element p-NextNode(R, p) that comes second in input order */
static int Second(Run *R, int p)
{
    return First(R, p) == p ? NextNode(R, p) : p;
}

/* the node read as number k + 1 of boundary b, k counted cyclically */
static int InputNode(Run *R, int b, int k)
{
    int s = R->Ibnd[b], e = R->Ibnd[b + 1] - 1;
    k %= e - s + 1;
    return R->Pnt[s] > 0 ? s + k : e - k;
}

/* the element whose first node in input order is node k + 1 of boundary b */
static int InputElement(Run *R, int b, int k)
{
    return R->Pnt[R->Ibnd[b]] > 0 ? InputNode(R, b, k) : InputNode(R, b, k + 1);
}

/* A grid of nx by ny cells over the model's extent.  Cell c of row r lists,
   from item[start[r nx + c]] to before item[start[r nx + c + 1]], every
   element whose box meets it (by its first node in stored order), in
   stored order.  A cell is found from a coordinate by a rounded product
   that never decreases as the coordinate grows, so an element whose box
   holds a point is listed in the cell of that point. */
struct Grid {
    int nx, ny;
    double sx, sy; /* cells per unit of x and of y */
    int *start, *item;
    long nitem;
    double *box; /* per boundary, the box of its nodes: x0, x1, y0, y1 */
    /* The exterior boundary's elements alone, by rows of height: row r
       lists, from ext[estart[r]] to before ext[estart[r + 1]], every
       element whose heights meet it, in the order of its right end
       (eright, the larger x of its nodes).  The exterior spans the model,
       and its row of cells holds every hole's elements besides. */
    int nrow;
    double ey0, esy; /* the exterior's lowest y, rows per unit of y */
    int *estart, *ext;
    double *eright;
    long next;
};

/* the column of x, 0..nx-1 */
static int Column(Run *R, const Grid *g, double x)
{
    double c = (x - R->Xmin) * g->sx;
    return c < 1 ? 0 : c >= g->nx ? g->nx - 1 : (int)c;
}

/* the row of y, 0..ny-1 */
static int Row(Run *R, const Grid *g, double y)
{
    double r = (y - R->Ymin) * g->sy;
    return r < 1 ? 0 : r >= g->ny ? g->ny - 1 : (int)r;
}

/* the cells from column c0 to c1 and row r0 to r1 */
struct Span {
    int c0, c1, r0, r1;
};

/* the cells of the box x0..x1, y0..y1 */
static Span CellsOf(Run *R, const Grid *g, double x0, double x1, double y0, double y1)
{
    return {Column(R, g, x0), Column(R, g, x1), Row(R, g, y0), Row(R, g, y1)};
}

/* the cells of the box of element p-NextNode(R, p) */
static Span ElementCells(Run *R, const Grid *g, int p)
{
    int q = NextNode(R, p);
    return CellsOf(R, g, std::min(R->Xb[p], R->Xb[q]), std::max(R->Xb[p], R->Xb[q]), std::min(R->Yb[p], R->Yb[q]),
                   std::max(R->Yb[p], R->Yb[q]));
}

/* the number of cell entries of all elements */
static long CountItems(Run *R, const Grid *g)
{
    long n = 0;
    for (int p = 0; p < R->Nb; p++) {
        Span s = ElementCells(R, g, p);
        n += (long)(s.c1 - s.c0 + 1) * (s.r1 - s.r0 + 1);
    }
    return n;
}


/* sets the cell counts and sizes to n by m cells */
static void SetCells(Run *R, Grid *g, double n, double m)
{
    g->nx = (int)n, g->ny = (int)m;
    g->sx = g->nx / (R->Xmax - R->Xmin);
    g->sy = g->ny / (R->Ymax - R->Ymin);
}

/* Chooses the cells: about as wide as the median element, no narrower than
   four resolutions (a node's close neighbours lie in its own cell or the
   next), at most 2 Nb + 16 of them, and halved in each direction until the
   elements make at most 8 Nb cell entries. */
static void ChooseCells(Run *R, Grid *g)
{
    double *Size = (double *)AllocArray(R, 1230, (size_t)R->Nb, sizeof(double));
    for (int p = 0; p < R->Nb; p++) {
        int q = NextNode(R, p);
        Size[p] = std::max(std::fabs(R->Xb[q] - R->Xb[p]), std::fabs(R->Yb[q] - R->Yb[p]));
    }
    std::nth_element(Size, Size + R->Nb / 2, Size + R->Nb);
    double m = Size[R->Nb / 2], cap = 2.0 * R->Nb + 16, tau4 = 4 * NodeResolution(R);
    FreeScratch(R, Size, (size_t)R->Nb, sizeof(double));
    double w = R->Xmax - R->Xmin, h = R->Ymax - R->Ymin;
    double n = std::min({m > 0 ? w / m : cap, w / tau4, cap}), k = std::min({m > 0 ? h / m : cap, h / tau4, cap});
    n = std::max(n, 1.0), k = std::max(k, 1.0);
    while (std::floor(n) * std::floor(k) > cap)
        n = std::max(n / 2, 1.0), k = std::max(k / 2, 1.0);
    for (SetCells(R, g, n, k); (g->nx > 1 || g->ny > 1) && CountItems(R, g) > 8L * R->Nb; SetCells(R, g, n, k))
        n = std::max(n / 2, 1.0), k = std::max(k / 2, 1.0);
}

/* lists every element in the cells its box meets */
static void FillCells(Run *R, Grid *g)
{
    long nc = (long)g->nx * g->ny;
    g->nitem = CountItems(R, g);
    g->start = (int *)AllocArray(R, 1230, (size_t)nc + 1, sizeof(int));
    g->item = (int *)AllocArray(R, 1230, (size_t)g->nitem, sizeof(int));
    for (int pass = 0; pass < 2; pass++) /* count, then place */
        for (int p = 0; p < R->Nb; p++) {
            Span s = ElementCells(R, g, p);
            for (int r = s.r0; r <= s.r1; r++)
                for (int c = s.c0; c <= s.c1; c++) {
                    long k = (long)r * g->nx + c;
                    if (pass == 0)
                        g->start[k + 1]++;
                    else
                        g->item[g->start[k]++] = p;
                }
            if (pass == 0 && p == R->Nb - 1)
                for (long k = 0; k < nc; k++)
                    g->start[k + 1] += g->start[k];
        }
    for (long k = nc; k > 0; k--) /* each start moved to the next cell's */
        g->start[k] = g->start[k - 1];
    g->start[0] = 0;
}

/* the box of the nodes of each boundary */
static void BoundaryBoxes(Run *R, Grid *g)
{
    double *Box = g->box = (double *)AllocArray(R, 1230, (size_t)R->Nbnd * 4, sizeof(double));
    for (int b = 0; b < R->Nbnd; b++) {
        double *x = Box + 4 * b;
        x[0] = x[1] = R->Xb[R->Ibnd[b]], x[2] = x[3] = R->Yb[R->Ibnd[b]];
        for (int p = R->Ibnd[b]; p < R->Ibnd[b + 1]; p++) {
            x[0] = std::min(x[0], R->Xb[p]), x[1] = std::max(x[1], R->Xb[p]);
            x[2] = std::min(x[2], R->Yb[p]), x[3] = std::max(x[3], R->Yb[p]);
        }
    }
}

/* the entries of the cell in column c, row r */
static const int *CellBegin(const Grid *g, int c, int r)
{
    return g->item + g->start[(long)r * g->nx + c];
}
static const int *CellEnd(const Grid *g, int c, int r)
{
    return g->item + g->start[(long)r * g->nx + c + 1];
}

/* 1 when the cell (c, r) is the first of s that element p meets, so that a
   search over s takes each element once */
static int FirstMeeting(Run *R, const Grid *g, int p, const Span &s, int c, int r)
{
    Span e = ElementCells(R, g, p);
    return c == std::max(e.c0, s.c0) && r == std::max(e.r0, s.r0);
}

/* the exterior's row of y, 0..nrow-1, by a rounded product that never
   decreases as y grows */
static int ExteriorRow(const Grid *g, double y)
{
    double r = (y - g->ey0) * g->esy;
    return r < 1 ? 0 : r >= g->nrow ? g->nrow - 1 : (int)r;
}

/* the rows of the element p-NextNode(R, p) of the exterior */
static void ExteriorSpan(Run *R, const Grid *g, int p, int *r0, int *r1)
{
    int q = NextNode(R, p);
    *r0 = ExteriorRow(g, std::min(R->Yb[p], R->Yb[q]));
    *r1 = ExteriorRow(g, std::max(R->Yb[p], R->Yb[q]));
}

/* the row entries of the exterior's elements for n rows */
static long ExteriorEntries(Run *R, Grid *g, int n)
{
    g->nrow = n;
    g->esy = g->box[3] > g->box[2] ? n / (g->box[3] - g->box[2]) : 0;
    long total = 0;
    for (int p = 0; p < R->Ibnd[1]; p++) {
        int r0, r1;
        ExteriorSpan(R, g, p, &r0, &r1);
        total += r1 - r0 + 1;
    }
    return total;
}

/* lists the exterior's elements by rows: about a row an element, halved
   until they make at most 8 entries an element */
static void FillExteriorRows(Run *R, Grid *g)
{
    int n = R->Ibnd[1], r0, r1;
    g->ey0 = g->box[2];
    int nrow = n;
    long total = ExteriorEntries(R, g, nrow);
    while (nrow > 1 && total > 8L * n)
        total = ExteriorEntries(R, g, nrow = (nrow + 1) / 2);
    g->next = total;
    g->estart = (int *)AllocArray(R, 1230, (size_t)nrow + 1, sizeof(int));
    g->ext = (int *)AllocArray(R, 1230, (size_t)total, sizeof(int));
    g->eright = (double *)AllocArray(R, 1230, (size_t)total, sizeof(double));
    for (int p = 0; p < n; p++) { /* count */
        ExteriorSpan(R, g, p, &r0, &r1);
        for (int r = r0; r <= r1; r++)
            g->estart[r + 1]++;
    }
    for (int r = 0; r < nrow; r++)
        g->estart[r + 1] += g->estart[r];
    for (int p = 0; p < n; p++) { /* place, each start moving to the next row's */
        ExteriorSpan(R, g, p, &r0, &r1);
        for (int r = r0; r <= r1; r++)
            g->ext[g->estart[r]++] = p;
    }
    for (int r = nrow; r > 0; r--)
        g->estart[r] = g->estart[r - 1];
    g->estart[0] = 0;
    for (int r = 0; r < nrow; r++) {
        int *a = g->ext + g->estart[r], *e = g->ext + g->estart[r + 1];
        auto right = [R](int p) { return std::max(R->Xb[p], R->Xb[NextNode(R, p)]); };
        std::sort(a, e, [&](int p, int q) { return right(p) < right(q) || (right(p) == right(q) && p < q); });
        for (int *k = a; k < e; k++)
            g->eright[k - g->ext] = right(*k);
    }
}

/* LocateMidpoint against the exterior over the elements of the midpoint's
   row whose right end is not left of it.  An element that holds the
   midpoint or meets the ray from it has its heights about the midpoint's
   and its right end at or right of it (the exact midpoint, and so the
   rounded one, which rounding keeps between the same doubles); the others
   count nothing, so that the answer is LocateMidpoint's. */
static int LocateOnExterior(Run *R, const Grid *g, double ax, double ay, double bx, double by)
{
    double sx, tx, sy, ty; /* twice the midpoint, exactly */
    TwoSum(ax, bx, &sx, &tx);
    TwoSum(ay, by, &sy, &ty);
    int r = ExteriorRow(g, (ay + by) * 0.5), in = 0;
    const double *lo = g->eright + g->estart[r], *hi = g->eright + g->estart[r + 1];
    for (const double *k = std::lower_bound(lo, hi, (ax + bx) * 0.5); k < hi; k++) {
        int p = g->ext[k - g->eright];
        int c = Crossing(R, NextNode(R, p), p, sx, tx, sy, ty);
        if (c < 0)
            return 0;
        in ^= c;
    }
    return in ? 1 : -1;
}

/* LocateMidpoint over the elements of boundary b on the row of the
   midpoint, from its cell rightwards to the end of the boundary's box:
   the only elements that can meet the ray or hold the midpoint */
static int LocateOnGrid(Run *R, const Grid *g, int b, double ax, double ay, double bx, double by)
{
    if (b == 0)
        return LocateOnExterior(R, g, ax, ay, bx, by);
    double sx, tx, sy, ty; /* twice the midpoint, exactly */
    TwoSum(ax, bx, &sx, &tx);
    TwoSum(ay, by, &sy, &ty);
    int r = Row(R, g, (ay + by) * 0.5), in = 0;
    Span s = {Column(R, g, (ax + bx) * 0.5), Column(R, g, g->box[4 * b + 1]), r, r};
    for (int c = s.c0; c <= s.c1; c++)
        for (const int *e = CellBegin(g, c, r); e < CellEnd(g, c, r); e++) {
            if (R->Bou[*e] != b || !FirstMeeting(R, g, *e, s, c, r))
                continue;
            int k = Crossing(R, NextNode(R, *e), *e, sx, tx, sy, ty);
            if (k < 0)
                return 0;
            in ^= k;
        }
    return in ? 1 : -1;
}

/* two nodes closer than the resolution, unless they are the two ends of one
   element closer than 2^-52, which error 1248 reports: the nodes in input
   order, each against the earlier ones in the cells within twice the
   resolution; the first node that has such a partner, with its first */
static void CheckCoincident(Run *R, const Grid *g)
{
    double tau = NodeResolution(R);
    for (int b = 0; b < R->Nbnd; b++)
        for (int k = 0; k < R->Ibnd[b + 1] - R->Ibnd[b]; k++) {
            int q = InputNode(R, b, k), best = -1;
            Span s = CellsOf(R, g, R->Xb[q] - 2 * tau, R->Xb[q] + 2 * tau, R->Yb[q] - 2 * tau, R->Yb[q] + 2 * tau);
            for (int r = s.r0; r <= s.r1; r++)
                for (int c = s.c0; c <= s.c1; c++)
                    for (const int *e = CellBegin(g, c, r); e < CellEnd(g, c, r); e++) {
                        int p = *e;
                        if (std::abs(R->Pnt[p]) >= std::abs(R->Pnt[q]) ||
                            (best >= 0 && std::abs(R->Pnt[p]) >= std::abs(R->Pnt[best])))
                            continue;
                        /* the length is at least the larger of |dx| and
                           |dy|: the exact root is, and rounding it to the
                           nearest cannot fall below a double it reaches.
                           Only a pair within tau in both is measured. */
                        double dx = R->Xb[p] - R->Xb[q], dy = R->Yb[p] - R->Yb[q];
                        if (!(std::fabs(dx) < tau && std::fabs(dy) < tau))
                            continue;
                        double d = Hypot(dx, dy);
                        if (d < tau &&
                            !(d < Eps && R->Bou[p] == R->Bou[q] && (NextNode(R, p) == q || NextNode(R, q) == p)))
                            best = p;
                    }
            if (best >= 0)
                Fail(R, 1232, "boundary %li point %li and boundary %li point %li are coincident",
                     (long)(R->Bou[best] + 1), Place(R, best), (long)(b + 1), Place(R, q));
        }
}

/* 1 when the elements p-NextNode(R, p) and q-NextNode(R, q) have a single common point
   that lies inside both */
static int ProperCross(Run *R, int p, int q)
{
    int a = p, b = NextNode(R, p), c = q, d = NextNode(R, q);
    int o1 = Orient(R->Xb[a], R->Yb[a], R->Xb[b], R->Yb[b], R->Xb[c], R->Yb[c]);
    int o2 = Orient(R->Xb[a], R->Yb[a], R->Xb[b], R->Yb[b], R->Xb[d], R->Yb[d]);
    if (o1 == 0 || o2 == 0 || o1 == o2)
        return 0;
    int o3 = Orient(R->Xb[c], R->Yb[c], R->Xb[d], R->Yb[d], R->Xb[a], R->Yb[a]);
    int o4 = Orient(R->Xb[c], R->Yb[c], R->Xb[d], R->Yb[d], R->Xb[b], R->Yb[b]);
    return o3 != 0 && o4 != 0 && o3 != o4;
}

/* 1 when the boxes of the elements p and q meet */
static int BoxesMeet(Run *R, int p, int q)
{
    int p2 = NextNode(R, p), q2 = NextNode(R, q);
    return std::max(R->Xb[p], R->Xb[p2]) >= std::min(R->Xb[q], R->Xb[q2]) &&
           std::max(R->Xb[q], R->Xb[q2]) >= std::min(R->Xb[p], R->Xb[p2]) &&
           std::max(R->Yb[p], R->Yb[p2]) >= std::min(R->Yb[q], R->Yb[q2]) &&
           std::max(R->Yb[q], R->Yb[q2]) >= std::min(R->Yb[p], R->Yb[p2]);
}

/* two elements that cross: the elements in input order, each against the
   earlier ones in the cells of its box; the first element that crosses
   one, with the first it crosses */
static void CheckCrossings(Run *R, const Grid *g)
{
    for (int b = 0; b < R->Nbnd; b++)
        for (int k = 0; k < R->Ibnd[b + 1] - R->Ibnd[b]; k++) {
            int q = InputElement(R, b, k), best = -1;
            Span s = ElementCells(R, g, q);
            for (int r = s.r0; r <= s.r1; r++)
                for (int c = s.c0; c <= s.c1; c++)
                    for (const int *e = CellBegin(g, c, r); e < CellEnd(g, c, r); e++) {
                        int p = *e;
                        if (Number(R, p) >= Number(R, q) || (best >= 0 && Number(R, p) >= Number(R, best)) ||
                            !BoxesMeet(R, p, q) || !ProperCross(R, p, q))
                            continue;
                        best = p;
                    }
            if (best >= 0)
                Fail(R, 1236, "boundary %li element %li-%li crosses boundary %li element %li-%li",
                     (long)(R->Bou[best] + 1), Place(R, First(R, best)), Place(R, Second(R, best)), (long)(b + 1),
                     Place(R, First(R, q)), Place(R, Second(R, q)));
        }
}

/* the cells of the box of boundary h */
static Span BoundaryCells(Run *R, const Grid *g, int h)
{
    const double *x = g->box + 4 * h;
    return CellsOf(R, g, x[0], x[1], x[2], x[3]);
}

/* a node strictly inside a hole it does not belong to: a hole inside a
   hole, or boundaries that overlap without crossing at an element.  Each
   hole in turn against the nodes in its box; the first node in input
   order inside the first such hole. */
static void CheckNesting(Run *R, const Grid *g)
{
    for (int h = 1; h < R->Nbnd; h++) {
        const double *x = g->box + 4 * h;
        Span s = BoundaryCells(R, g, h);
        int best = -1;
        for (int r = s.r0; r <= s.r1; r++)
            for (int c = s.c0; c <= s.c1; c++)
                for (const int *e = CellBegin(g, c, r); e < CellEnd(g, c, r); e++) {
                    int p = *e; /* a node, taken in the cell that holds it */
                    if (R->Bou[p] == h || Column(R, g, R->Xb[p]) != c || Row(R, g, R->Yb[p]) != r || R->Xb[p] < x[0] ||
                        R->Xb[p] > x[1] || R->Yb[p] < x[2] || R->Yb[p] > x[3] ||
                        (best >= 0 && std::abs(R->Pnt[p]) >= std::abs(R->Pnt[best])))
                        continue;
                    if (LocateOnGrid(R, g, h, R->Xb[p], R->Yb[p], R->Xb[p], R->Yb[p]) == 1)
                        best = p;
                }
        if (best >= 0)
            Fail(R, 1238, "boundary %li point %li at X=%lG,Y=%lG\nis inside internal boundary %li",
                 (long)(R->Bou[best] + 1), Place(R, best), R->Xb[best], R->Yb[best], (long)(h + 1));
    }
}

/* the first node of boundary g that lies on the element from a to c beyond
   (t0 along it), in the order of the coordinate t that changes more along
   it (T, U: that coordinate and the other); -1 when there is none */
static int NextCut(Run *R, const Grid *gr, int a, int c, int g, const double *T, const double *U, double t0)
{
    double ax = R->Xb[a], ay = R->Yb[a], cx = R->Xb[c], cy = R->Yb[c], t1 = T[c];
    double ulo = std::min(U[a], U[c]), uhi = std::max(U[a], U[c]);
    Span s = ElementCells(R, gr, a == NextNode(R, c) ? c : a);
    int cut = -1;
    for (int r = s.r0; r <= s.r1; r++)
        for (int k = s.c0; k <= s.c1; k++)
            for (const int *e = CellBegin(gr, k, r); e < CellEnd(gr, k, r); e++) {
                int v = *e;
                double t = T[v];
                bool ahead = t0 < t1 ? t > t0 && t < t1 : t < t0 && t > t1;
                if (R->Bou[v] != g || !ahead || U[v] < ulo || U[v] > uhi ||
                    Orient(ax, ay, cx, cy, R->Xb[v], R->Yb[v]) != 0)
                    continue;
                if (cut < 0 || (t0 < t1 ? t < T[cut] : t > T[cut]) || (t == T[cut] && v < cut))
                    cut = v;
            }
    return cut;
}

/* Cuts the element from node a to node c at the nodes of boundary g that
   lie on it and locates the midpoint of each piece against g.  1, with the
   midpoint in (mx, my), when a piece lies where bad says (1 strictly inside
   g, -1 strictly outside); else 0. */
static int BadPiece(Run *R, const Grid *gr, int a, int c, int g, int bad, double *mx, double *my)
{
    /* along the element the coordinate that changes more is strictly
       monotone: a cut is ordered by it (t) and checked by the other (u) */
    bool byx = std::fabs(R->Xb[c] - R->Xb[a]) >= std::fabs(R->Yb[c] - R->Yb[a]);
    const double *T = byx ? R->Xb : R->Yb, *U = byx ? R->Yb : R->Xb;
    double px = R->Xb[a], py = R->Yb[a]; /* where the current piece begins */
    for (;;) {
        int cut = NextCut(R, gr, a, c, g, T, U, byx ? px : py);
        double qx = cut < 0 ? R->Xb[c] : R->Xb[cut], qy = cut < 0 ? R->Yb[c] : R->Yb[cut];
        if (LocateOnGrid(R, gr, g, px, py, qx, qy) == bad) {
            *mx = (px + qx) * 0.5;
            *my = (py + qy) * 0.5;
            return 1;
        }
        if (cut < 0)
            return 0;
        px = qx, py = qy;
    }
}

/* an element of a hole with a piece strictly outside the exterior boundary,
   elements in input order.  (A piece of the exterior boundary inside a hole
   needs a hole that reaches outside the exterior, which this test finds.) */
static void CheckOutside(Run *R, const Grid *g)
{
    double mx, my;
    for (int h = 1; h < R->Nbnd; h++) {
        long n = R->Ibnd[h + 1] - R->Ibnd[h];
        for (int k = 0; k < n; k++)
            if (BadPiece(R, g, InputNode(R, h, k), InputNode(R, h, k + 1), 0, -1, &mx, &my))
                Fail(R, 1240, "internal boundary %li element %li-%li at X=%lG,Y=%lG\nis not inside external boundary",
                     (long)(h + 1), (long)(k + 1), (k + 1) % n + 1, mx, my);
    }
}

/* an element of a hole with a piece strictly inside another hole: each hole
   in turn against the elements of other holes in its box; the first element
   in input order that has one, in the first such hole */
static void CheckInside(Run *R, const Grid *g)
{
    for (int h = 1; h < R->Nbnd; h++) {
        const double *x = g->box + 4 * h;
        Span s = BoundaryCells(R, g, h);
        int best = -1;
        double bx = 0, by = 0, mx, my;
        for (int r = s.r0; r <= s.r1; r++)
            for (int c = s.c0; c <= s.c1; c++)
                for (const int *e = CellBegin(g, c, r); e < CellEnd(g, c, r); e++) {
                    int p = *e, a = First(R, p), q = Second(R, p);
                    if (R->Bou[p] == 0 || R->Bou[p] == h || !FirstMeeting(R, g, p, s, c, r) ||
                        (best >= 0 && Number(R, p) >= Number(R, best)) || std::max(R->Xb[a], R->Xb[q]) < x[0] ||
                        std::min(R->Xb[a], R->Xb[q]) > x[1] || std::max(R->Yb[a], R->Yb[q]) < x[2] ||
                        std::min(R->Yb[a], R->Yb[q]) > x[3] || !BadPiece(R, g, a, q, h, 1, &mx, &my))
                        continue;
                    best = p, bx = mx, by = my;
                }
        if (best >= 0)
            Fail(R, 1242, "boundary %li element %li-%li at X=%lG,Y=%lG\nis inside internal boundary %li",
                 (long)(R->Bou[best] + 1), Place(R, First(R, best)), Place(R, Second(R, best)), bx, by, (long)(h + 1));
    }
}

/* gives back the grid and the boxes */
static void FreeCells(Run *R, Grid *g)
{
    FreeScratch(R, g->item, (size_t)g->nitem, sizeof(int));
    FreeScratch(R, g->start, (size_t)g->nx * g->ny + 1, sizeof(int));
    FreeScratch(R, g->eright, (size_t)g->next, sizeof(double));
    FreeScratch(R, g->ext, (size_t)g->next, sizeof(int));
    FreeScratch(R, g->estart, (size_t)g->nrow + 1, sizeof(int));
    FreeScratch(R, g->box, (size_t)R->Nbnd * 4, sizeof(double));
    g->item = g->start = NULL;
    g->box = NULL;
}

void CheckGeometry(Run *R)
{
    Grid Cells = {}; /* its blocks belong to the run: an error leaves none behind */
    BoundaryBoxes(R, &Cells);
    ChooseCells(R, &Cells);
    FillCells(R, &Cells);
    FillExteriorRows(R, &Cells);
    CheckCoincident(R, &Cells);
    CheckCrossings(R, &Cells);
    CheckNesting(R, &Cells);
    CheckOutside(R, &Cells);
    CheckInside(R, &Cells);
    FreeCells(R, &Cells);
}
