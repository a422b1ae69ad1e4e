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
double NodeResolution(void)
{
    return NodeResolutionOf(std::max(Xmax - Xmin, Ymax - Ymin));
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
static int Crossing(int i, int j, double sx, double tx, double sy, double ty)
{
    double xi = Xb[i], yi = Yb[i], xj = Xb[j], yj = Yb[j];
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

int LocateMidpoint(int b, double ax, double ay, double bx, double by)
{
    double sx, tx, sy, ty; /* twice the midpoint, exactly */
    TwoSum(ax, bx, &sx, &tx);
    TwoSum(ay, by, &sy, &ty);
    int s = Ibnd[b], e = Ibnd[b + 1] - 1, in = 0;
    for (int i = s, j = e; i <= e; j = i++) {
        int k = Crossing(i, j, sx, tx, sy, ty);
        if (k < 0)
            return 0;
        in ^= k;
    }
    return in ? 1 : -1;
}

int LocatePoint(int b, double x, double y)
{
    return LocateMidpoint(b, x, y, x, y);
}

/* 1-based place of node p within its boundary, in input order */
static long Place(int p)
{
    return std::abs(Pnt[p]) - Ibnd[Bou[p]];
}

/* the node of element p-NextNode(p) that comes first in input order */
static int First(int p)
{
    return Pnt[p] > 0 ? p : NextNode(p);
}

/* the input number of the element p-NextNode(p): that of its node that comes
   first in input order */
static int Number(int p)
{
    return std::abs(Pnt[First(p)]);
}

/* the node of element p-NextNode(p) that comes second in input order */
static int Second(int p)
{
    return First(p) == p ? NextNode(p) : p;
}

/* the node read as number k + 1 of boundary b, k counted cyclically */
static int InputNode(int b, int k)
{
    int s = Ibnd[b], e = Ibnd[b + 1] - 1;
    k %= e - s + 1;
    return Pnt[s] > 0 ? s + k : e - k;
}

/* the element whose first node in input order is node k + 1 of boundary b */
static int InputElement(int b, int k)
{
    return Pnt[Ibnd[b]] > 0 ? InputNode(b, k) : InputNode(b, k + 1);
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
};

/* the column of x, 0..nx-1 */
static int Column(const Grid *g, double x)
{
    double c = (x - Xmin) * g->sx;
    return c < 1 ? 0 : c >= g->nx ? g->nx - 1 : (int)c;
}

/* the row of y, 0..ny-1 */
static int Row(const Grid *g, double y)
{
    double r = (y - Ymin) * g->sy;
    return r < 1 ? 0 : r >= g->ny ? g->ny - 1 : (int)r;
}

/* the cells from column c0 to c1 and row r0 to r1 */
struct Span {
    int c0, c1, r0, r1;
};

/* the cells of the box x0..x1, y0..y1 */
static Span CellsOf(const Grid *g, double x0, double x1, double y0, double y1)
{
    return {Column(g, x0), Column(g, x1), Row(g, y0), Row(g, y1)};
}

/* the cells of the box of element p-NextNode(p) */
static Span ElementCells(const Grid *g, int p)
{
    int q = NextNode(p);
    return CellsOf(g, std::min(Xb[p], Xb[q]), std::max(Xb[p], Xb[q]), std::min(Yb[p], Yb[q]),
                   std::max(Yb[p], Yb[q]));
}

/* the number of cell entries of all elements */
static long CountItems(const Grid *g)
{
    long n = 0;
    for (int p = 0; p < Nb; p++) {
        Span s = ElementCells(g, p);
        n += (long)(s.c1 - s.c0 + 1) * (s.r1 - s.r0 + 1);
    }
    return n;
}

static Grid Cells;    /* the grid, and the scratch below, held here: */
static double *Size;  /* a fatal error leaves nothing unreachable */
static double *Box;   /* per boundary, the box of its nodes: x0, x1, y0, y1 */

/* sets the cell counts and sizes to n by m cells */
static void SetCells(Grid *g, double n, double m)
{
    g->nx = (int)n, g->ny = (int)m;
    g->sx = g->nx / (Xmax - Xmin);
    g->sy = g->ny / (Ymax - Ymin);
}

/* Chooses the cells: about as wide as the median element, no narrower than
   four resolutions (a node's close neighbours lie in its own cell or the
   next), at most 2 Nb + 16 of them, and halved in each direction until the
   elements make at most 8 Nb cell entries. */
static void ChooseCells(Grid *g)
{
    Size = (double *)AllocArray(1230, (size_t)Nb, sizeof(double));
    for (int p = 0; p < Nb; p++) {
        int q = NextNode(p);
        Size[p] = std::max(std::fabs(Xb[q] - Xb[p]), std::fabs(Yb[q] - Yb[p]));
    }
    std::nth_element(Size, Size + Nb / 2, Size + Nb);
    double m = Size[Nb / 2], cap = 2.0 * Nb + 16, tau4 = 4 * NodeResolution();
    FreeScratch(Size, (size_t)Nb, sizeof(double));
    Size = NULL;
    double w = Xmax - Xmin, h = Ymax - Ymin;
    double n = std::min({m > 0 ? w / m : cap, w / tau4, cap}), k = std::min({m > 0 ? h / m : cap, h / tau4, cap});
    n = std::max(n, 1.0), k = std::max(k, 1.0);
    while (std::floor(n) * std::floor(k) > cap)
        n = std::max(n / 2, 1.0), k = std::max(k / 2, 1.0);
    for (SetCells(g, n, k); (g->nx > 1 || g->ny > 1) && CountItems(g) > 8L * Nb; SetCells(g, n, k))
        n = std::max(n / 2, 1.0), k = std::max(k / 2, 1.0);
}

/* lists every element in the cells its box meets */
static void FillCells(Grid *g)
{
    long nc = (long)g->nx * g->ny;
    g->nitem = CountItems(g);
    g->start = (int *)AllocArray(1230, (size_t)nc + 1, sizeof(int));
    g->item = (int *)AllocArray(1230, (size_t)g->nitem, sizeof(int));
    for (int pass = 0; pass < 2; pass++) /* count, then place */
        for (int p = 0; p < Nb; p++) {
            Span s = ElementCells(g, p);
            for (int r = s.r0; r <= s.r1; r++)
                for (int c = s.c0; c <= s.c1; c++) {
                    long k = (long)r * g->nx + c;
                    if (pass == 0)
                        g->start[k + 1]++;
                    else
                        g->item[g->start[k]++] = p;
                }
            if (pass == 0 && p == Nb - 1)
                for (long k = 0; k < nc; k++)
                    g->start[k + 1] += g->start[k];
        }
    for (long k = nc; k > 0; k--) /* each start moved to the next cell's */
        g->start[k] = g->start[k - 1];
    g->start[0] = 0;
}

/* the box of the nodes of each boundary */
static void BoundaryBoxes(void)
{
    Box = (double *)AllocArray(1230, (size_t)Nbnd * 4, sizeof(double));
    for (int b = 0; b < Nbnd; b++) {
        double *x = Box + 4 * b;
        x[0] = x[1] = Xb[Ibnd[b]], x[2] = x[3] = Yb[Ibnd[b]];
        for (int p = Ibnd[b]; p < Ibnd[b + 1]; p++) {
            x[0] = std::min(x[0], Xb[p]), x[1] = std::max(x[1], Xb[p]);
            x[2] = std::min(x[2], Yb[p]), x[3] = std::max(x[3], Yb[p]);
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
static int FirstMeeting(const Grid *g, int p, const Span &s, int c, int r)
{
    Span e = ElementCells(g, p);
    return c == std::max(e.c0, s.c0) && r == std::max(e.r0, s.r0);
}

/* LocateMidpoint over the elements of boundary b on the row of the
   midpoint, from its cell rightwards to the end of the boundary's box:
   the only elements that can meet the ray or hold the midpoint */
static int LocateOnGrid(const Grid *g, int b, double ax, double ay, double bx, double by)
{
    double sx, tx, sy, ty; /* twice the midpoint, exactly */
    TwoSum(ax, bx, &sx, &tx);
    TwoSum(ay, by, &sy, &ty);
    int r = Row(g, (ay + by) * 0.5), in = 0;
    Span s = {Column(g, (ax + bx) * 0.5), Column(g, Box[4 * b + 1]), r, r};
    for (int c = s.c0; c <= s.c1; c++)
        for (const int *e = CellBegin(g, c, r); e < CellEnd(g, c, r); e++) {
            if (Bou[*e] != b || !FirstMeeting(g, *e, s, c, r))
                continue;
            int k = Crossing(NextNode(*e), *e, sx, tx, sy, ty);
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
static void CheckCoincident(const Grid *g)
{
    double tau = NodeResolution();
    for (int b = 0; b < Nbnd; b++)
        for (int k = 0; k < Ibnd[b + 1] - Ibnd[b]; k++) {
            int q = InputNode(b, k), best = -1;
            Span s = CellsOf(g, Xb[q] - 2 * tau, Xb[q] + 2 * tau, Yb[q] - 2 * tau, Yb[q] + 2 * tau);
            for (int r = s.r0; r <= s.r1; r++)
                for (int c = s.c0; c <= s.c1; c++)
                    for (const int *e = CellBegin(g, c, r); e < CellEnd(g, c, r); e++) {
                        int p = *e;
                        if (std::abs(Pnt[p]) >= std::abs(Pnt[q]) || (best >= 0 && std::abs(Pnt[p]) >= std::abs(Pnt[best])))
                            continue;
                        double d = Hypot(Xb[p] - Xb[q], Yb[p] - Yb[q]);
                        if (d < tau && !(d < Eps && Bou[p] == Bou[q] && (NextNode(p) == q || NextNode(q) == p)))
                            best = p;
                    }
            if (best >= 0)
                ErrorExit(1232, "boundary %li point %li and boundary %li point %li are coincident",
                          (long)(Bou[best] + 1), Place(best), (long)(b + 1), Place(q));
        }
}

/* 1 when the elements p-NextNode(p) and q-NextNode(q) have a single common point
   that lies inside both */
static int ProperCross(int p, int q)
{
    int a = p, b = NextNode(p), c = q, d = NextNode(q);
    int o1 = Orient(Xb[a], Yb[a], Xb[b], Yb[b], Xb[c], Yb[c]);
    int o2 = Orient(Xb[a], Yb[a], Xb[b], Yb[b], Xb[d], Yb[d]);
    if (o1 == 0 || o2 == 0 || o1 == o2)
        return 0;
    int o3 = Orient(Xb[c], Yb[c], Xb[d], Yb[d], Xb[a], Yb[a]);
    int o4 = Orient(Xb[c], Yb[c], Xb[d], Yb[d], Xb[b], Yb[b]);
    return o3 != 0 && o4 != 0 && o3 != o4;
}

/* 1 when the boxes of the elements p and q meet */
static int BoxesMeet(int p, int q)
{
    int p2 = NextNode(p), q2 = NextNode(q);
    return std::max(Xb[p], Xb[p2]) >= std::min(Xb[q], Xb[q2]) && std::max(Xb[q], Xb[q2]) >= std::min(Xb[p], Xb[p2]) &&
           std::max(Yb[p], Yb[p2]) >= std::min(Yb[q], Yb[q2]) && std::max(Yb[q], Yb[q2]) >= std::min(Yb[p], Yb[p2]);
}

/* two elements that cross: the elements in input order, each against the
   earlier ones in the cells of its box; the first element that crosses
   one, with the first it crosses */
static void CheckCrossings(const Grid *g)
{
    for (int b = 0; b < Nbnd; b++)
        for (int k = 0; k < Ibnd[b + 1] - Ibnd[b]; k++) {
            int q = InputElement(b, k), best = -1;
            Span s = ElementCells(g, q);
            for (int r = s.r0; r <= s.r1; r++)
                for (int c = s.c0; c <= s.c1; c++)
                    for (const int *e = CellBegin(g, c, r); e < CellEnd(g, c, r); e++) {
                        int p = *e;
                        if (Number(p) >= Number(q) || (best >= 0 && Number(p) >= Number(best)) || !BoxesMeet(p, q) ||
                            !ProperCross(p, q))
                            continue;
                        best = p;
                    }
            if (best >= 0)
                ErrorExit(1236, "boundary %li element %li-%li crosses boundary %li element %li-%li",
                          (long)(Bou[best] + 1), Place(First(best)), Place(Second(best)), (long)(b + 1),
                          Place(First(q)), Place(Second(q)));
        }
}

/* the cells of the box of boundary h */
static Span BoundaryCells(const Grid *g, int h)
{
    const double *x = Box + 4 * h;
    return CellsOf(g, x[0], x[1], x[2], x[3]);
}

/* a node strictly inside a hole it does not belong to: a hole inside a
   hole, or boundaries that overlap without crossing at an element.  Each
   hole in turn against the nodes in its box; the first node in input
   order inside the first such hole. */
static void CheckNesting(const Grid *g)
{
    for (int h = 1; h < Nbnd; h++) {
        const double *x = Box + 4 * h;
        Span s = BoundaryCells(g, h);
        int best = -1;
        for (int r = s.r0; r <= s.r1; r++)
            for (int c = s.c0; c <= s.c1; c++)
                for (const int *e = CellBegin(g, c, r); e < CellEnd(g, c, r); e++) {
                    int p = *e; /* a node, taken in the cell that holds it */
                    if (Bou[p] == h || Column(g, Xb[p]) != c || Row(g, Yb[p]) != r || Xb[p] < x[0] || Xb[p] > x[1] ||
                        Yb[p] < x[2] || Yb[p] > x[3] || (best >= 0 && std::abs(Pnt[p]) >= std::abs(Pnt[best])))
                        continue;
                    if (LocateOnGrid(g, h, Xb[p], Yb[p], Xb[p], Yb[p]) == 1)
                        best = p;
                }
        if (best >= 0)
            ErrorExit(1238, "boundary %li point %li at X=%lG,Y=%lG\nis inside internal boundary %li",
                      (long)(Bou[best] + 1), Place(best), Xb[best], Yb[best], (long)(h + 1));
    }
}

/* the first node of boundary g that lies on the element from a to c beyond
   (t0 along it), in the order of the coordinate t that changes more along
   it (T, U: that coordinate and the other); -1 when there is none */
static int NextCut(const Grid *gr, int a, int c, int g, const double *T, const double *U, double t0)
{
    double ax = Xb[a], ay = Yb[a], cx = Xb[c], cy = Yb[c], t1 = T[c];
    double ulo = std::min(U[a], U[c]), uhi = std::max(U[a], U[c]);
    Span s = ElementCells(gr, a == NextNode(c) ? c : a);
    int cut = -1;
    for (int r = s.r0; r <= s.r1; r++)
        for (int k = s.c0; k <= s.c1; k++)
            for (const int *e = CellBegin(gr, k, r); e < CellEnd(gr, k, r); e++) {
                int v = *e;
                double t = T[v];
                bool ahead = t0 < t1 ? t > t0 && t < t1 : t < t0 && t > t1;
                if (Bou[v] != g || !ahead || U[v] < ulo || U[v] > uhi || Orient(ax, ay, cx, cy, Xb[v], Yb[v]) != 0)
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
static int BadPiece(const Grid *gr, int a, int c, int g, int bad, double *mx, double *my)
{
    /* along the element the coordinate that changes more is strictly
       monotone: a cut is ordered by it (t) and checked by the other (u) */
    bool byx = std::fabs(Xb[c] - Xb[a]) >= std::fabs(Yb[c] - Yb[a]);
    const double *T = byx ? Xb : Yb, *U = byx ? Yb : Xb;
    double px = Xb[a], py = Yb[a]; /* where the current piece begins */
    for (;;) {
        int cut = NextCut(gr, a, c, g, T, U, byx ? px : py);
        double qx = cut < 0 ? Xb[c] : Xb[cut], qy = cut < 0 ? Yb[c] : Yb[cut];
        if (LocateOnGrid(gr, g, px, py, qx, qy) == bad) {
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
static void CheckOutside(const Grid *g)
{
    double mx, my;
    for (int h = 1; h < Nbnd; h++) {
        long n = Ibnd[h + 1] - Ibnd[h];
        for (int k = 0; k < n; k++)
            if (BadPiece(g, InputNode(h, k), InputNode(h, k + 1), 0, -1, &mx, &my))
                ErrorExit(1240, "internal boundary %li element %li-%li at X=%lG,Y=%lG\nis not inside external boundary",
                          (long)(h + 1), (long)(k + 1), (k + 1) % n + 1, mx, my);
    }
}

/* an element of a hole with a piece strictly inside another hole: each hole
   in turn against the elements of other holes in its box; the first element
   in input order that has one, in the first such hole */
static void CheckInside(const Grid *g)
{
    for (int h = 1; h < Nbnd; h++) {
        const double *x = Box + 4 * h;
        Span s = BoundaryCells(g, h);
        int best = -1;
        double bx = 0, by = 0, mx, my;
        for (int r = s.r0; r <= s.r1; r++)
            for (int c = s.c0; c <= s.c1; c++)
                for (const int *e = CellBegin(g, c, r); e < CellEnd(g, c, r); e++) {
                    int p = *e, a = First(p), q = Second(p);
                    if (Bou[p] == 0 || Bou[p] == h || !FirstMeeting(g, p, s, c, r) ||
                        (best >= 0 && Number(p) >= Number(best)) || std::max(Xb[a], Xb[q]) < x[0] ||
                        std::min(Xb[a], Xb[q]) > x[1] || std::max(Yb[a], Yb[q]) < x[2] || std::min(Yb[a], Yb[q]) > x[3] ||
                        !BadPiece(g, a, q, h, 1, &mx, &my))
                        continue;
                    best = p, bx = mx, by = my;
                }
        if (best >= 0)
            ErrorExit(1242, "boundary %li element %li-%li at X=%lG,Y=%lG\nis inside internal boundary %li",
                      (long)(Bou[best] + 1), Place(First(best)), Place(Second(best)), bx, by, (long)(h + 1));
    }
}

/* gives back the grid and the boxes */
static void FreeCells(Grid *g)
{
    FreeScratch(g->item, (size_t)g->nitem, sizeof(int));
    FreeScratch(g->start, (size_t)g->nx * g->ny + 1, sizeof(int));
    FreeScratch(Box, (size_t)Nbnd * 4, sizeof(double));
    g->item = g->start = NULL;
    Box = NULL;
}

void CheckGeometry(void)
{
    BoundaryBoxes();
    ChooseCells(&Cells);
    FillCells(&Cells);
    CheckCoincident(&Cells);
    CheckCrossings(&Cells);
    CheckNesting(&Cells);
    CheckOutside(&Cells);
    CheckInside(&Cells);
    FreeCells(&Cells);
}
