/* polygon.cpp: point-in-polygon test by crossings of a ray towards +x, over
 * every edge or over the edges of the point's row of an index by height */
#include <algorithm>

#include "base/diag.h"
#include "input/input.h"

/* 1 if (x, y) is inside the closed polygon X, Y of n vertices, else 0 */
int PointInPolygon(const double *X, const double *Y, int n, double x, double y)
{
    int count = 0;
    for (int i = 0, j = n - 1; i < n; j = i++)
        count += RayCrosses(X[j], Y[j], X[i], Y[i], x, y);
    return count % 2;
}

/* the row of y, 0..nrow-1: a rounded product that never decreases as y
   grows, so that an edge whose heights hold y is listed in y's row */
static int RowOf(const PolygonRows *P, double y)
{
    double r = (y - P->y0) * P->sy;
    return r < 1 ? 0 : r >= P->nrow ? P->nrow - 1 : (int)r;
}

/* the node where the edge ending at node i starts, as PointInPolygon
   pairs them */
static int EdgeStart(const PolygonRows *P, int i)
{
    return i == 0 ? P->n - 1 : i - 1;
}

/* the rows of the edge ending at node i: none for a level edge, which the
   ray test never counts (no end lies strictly above a point at its height
   while the other does not) */
static bool EdgeRows(const PolygonRows *P, int i, int *r0, int *r1)
{
    int j = EdgeStart(P, i);
    if (P->Y[i] == P->Y[j])
        return false;
    *r0 = RowOf(P, std::min(P->Y[i], P->Y[j]));
    *r1 = RowOf(P, std::max(P->Y[i], P->Y[j]));
    return true;
}

/* the row entries of all edges for nrow rows */
static long CountRows(PolygonRows *P, int nrow)
{
    P->nrow = nrow;
    P->sy = P->y1 > P->y0 ? nrow / (P->y1 - P->y0) : 0;
    long total = 0;
    int r0, r1;
    for (int i = 0; i < P->n; i++)
        if (EdgeRows(P, i, &r0, &r1))
            total += r1 - r0 + 1;
    return total;
}

void BuildPolygonRows(Run *R, PolygonRows *P, const double *X, const double *Y, int n, int code)
{
    P->X = X, P->Y = Y, P->n = n;
    P->y0 = P->y1 = Y[0];
    for (int i = 1; i < n; i++)
        P->y0 = std::min(P->y0, Y[i]), P->y1 = std::max(P->y1, Y[i]);
    /* about a row an edge, halved until the edges make at most 8 n entries */
    int nrow = n;
    long total = CountRows(P, nrow);
    while (nrow > 1 && total > 8L * n)
        total = CountRows(P, nrow = (nrow + 1) / 2);
    P->nitem = total;
    P->start = (int *)AllocArray(R, code, (size_t)nrow + 1, sizeof(int));
    P->item = (int *)AllocArray(R, code, (size_t)(total > 0 ? total : 1), sizeof(int));
    int r0, r1;
    for (int i = 0; i < n; i++) /* count */
        if (EdgeRows(P, i, &r0, &r1))
            for (int r = r0; r <= r1; r++)
                P->start[r + 1]++;
    for (int r = 0; r < nrow; r++)
        P->start[r + 1] += P->start[r];
    for (int i = 0; i < n; i++) /* place, each start moving to the next row's */
        if (EdgeRows(P, i, &r0, &r1))
            for (int r = r0; r <= r1; r++)
                P->item[P->start[r]++] = i;
    for (int r = nrow; r > 0; r--)
        P->start[r] = P->start[r - 1];
    P->start[0] = 0;
}

void FreePolygonRows(Run *R, PolygonRows *P)
{
    FreeScratch(R, P->item, (size_t)(P->nitem > 0 ? P->nitem : 1), sizeof(int));
    FreeScratch(R, P->start, (size_t)P->nrow + 1, sizeof(int));
    P->item = P->start = NULL;
}

/* PointInPolygon over the edges of y's row: every edge the ray test counts
   has one end at or below y and the other above, so it is listed there, and
   each is tested with its ends as PointInPolygon takes them */
int PointInRows(const PolygonRows *P, double x, double y)
{
    int count = 0, r = RowOf(P, y);
    for (int k = P->start[r]; k < P->start[r + 1]; k++) {
        int i = P->item[k], j = EdgeStart(P, i);
        count += RayCrosses(P->X[j], P->Y[j], P->X[i], P->Y[i], x, y);
    }
    return count % 2;
}
