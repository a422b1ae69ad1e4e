/* region.cpp: the cells that tell which field points the evaluation takes */
#include "field/region.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "base/diag.h"
#include "input/input.h"
#include "model/model.h"

/* the column of x: monotone in x, clamped to the grid (NaN to 0) */
static int CellOf(double x, double x0, double ix, int n)
{
    double t = (x - x0) * ix;
    if (!(t >= 0))
        return 0;
    return t >= n ? n - 1 : (int)t;
}

/* the node where the edge before node i of its boundary starts */
static int EdgeStart(int i)
{
    int b = Bou[i];
    return i == Ibnd[b] ? Ibnd[b + 1] - 1 : i - 1;
}

void BuildRegionIndex(RegionIndex *R)
{
    double w = Xmax - Xmin, h = Ymax - Ymin, res = NodeResolution();
    /* about one cell a node, each cell at least 4 resolutions wide */
    double s = std::sqrt(w * h / Nb);
    s = s > 4 * res ? s : 4 * res;
    double nx = std::floor(w / s) + 1, ny = std::floor(h / s) + 1;
    R->nx = nx > 4096 ? 4096 : (int)nx;
    R->ny = ny > 4096 ? 4096 : (int)ny;
    R->x0 = Xmin, R->y0 = Ymin;
    R->ix = R->nx / (w > 0 ? w : 1.0), R->iy = R->ny / (h > 0 ? h : 1.0);
    R->r2 = res * res;
    /* every edge in each row of cells its ends span */
    R->rowAt = (int *)AllocArray(830, (size_t)R->ny + 1, sizeof(int));
    long total = 0;
    for (int pass = 0; pass < 2; pass++) {
        int *fill = pass ? (int *)AllocArray(830, (size_t)R->ny, sizeof(int)) : NULL;
        if (pass) {
            for (int r = 0; r < R->ny; r++)
                R->rowAt[r + 1] += R->rowAt[r];
            for (int r = 0; r < R->ny; r++)
                fill[r] = R->rowAt[r];
            R->rowEdge = (int *)AllocArray(830, (size_t)(total ? total : 1), sizeof(int));
            R->nedge = total;
        }
        for (int i = 0; i < Nb; i++) {
            int j = EdgeStart(i);
            int r0 = CellOf(std::min(Yb[i], Yb[j]), R->y0, R->iy, R->ny);
            int r1 = CellOf(std::max(Yb[i], Yb[j]), R->y0, R->iy, R->ny);
            for (int r = r0; r <= r1; r++) {
                if (pass)
                    R->rowEdge[fill[r]++] = i;
                else
                    R->rowAt[r + 1]++, total++;
            }
        }
        if (pass)
            FreeScratch(fill, (size_t)R->ny, sizeof(int));
    }
    R->most = 1;
    for (int r = 0; r < R->ny; r++)
        R->most = R->rowAt[r + 1] - R->rowAt[r] > R->most ? R->rowAt[r + 1] - R->rowAt[r] : R->most;
    /* every node in its cell */
    size_t nc = (size_t)R->nx * R->ny;
    R->cellAt = (int *)AllocArray(830, nc + 1, sizeof(int));
    R->cellNode = (int *)AllocArray(830, (size_t)Nb, sizeof(int));
    int *cell = (int *)AllocArray(830, (size_t)Nb, sizeof(int));
    for (int i = 0; i < Nb; i++) {
        cell[i] = CellOf(Yb[i], R->y0, R->iy, R->ny) * R->nx + CellOf(Xb[i], R->x0, R->ix, R->nx);
        R->cellAt[cell[i] + 1]++;
    }
    for (size_t k = 0; k < nc; k++)
        R->cellAt[k + 1] += R->cellAt[k];
    int *fill = (int *)AllocArray(830, nc, sizeof(int));
    for (size_t k = 0; k < nc; k++)
        fill[k] = R->cellAt[k];
    for (int i = 0; i < Nb; i++)
        R->cellNode[fill[cell[i]]++] = i;
    FreeScratch(fill, nc, sizeof(int));
    FreeScratch(cell, (size_t)Nb, sizeof(int));
}

void FreeRegionIndex(RegionIndex *R)
{
    FreeScratch(R->rowAt, (size_t)R->ny + 1, sizeof(int));
    FreeScratch(R->rowEdge, (size_t)(R->nedge ? R->nedge : 1), sizeof(int));
    FreeScratch(R->cellAt, (size_t)R->nx * R->ny + 1, sizeof(int));
    FreeScratch(R->cellNode, (size_t)Nb, sizeof(int));
}

void StartLine(const RegionIndex *R, RegionLine *L)
{
    L->edge = (int *)AllocArray(830, (size_t)R->most, sizeof(int));
    L->n = 0, L->set = 0, L->y = 0;
}

void EndLine(const RegionIndex *R, RegionLine *L)
{
    FreeScratch(L->edge, (size_t)R->most, sizeof(int));
}

/* the edges of y's row of cells that cross the line at y, in node order */
static void MakeLine(const RegionIndex *R, RegionLine *L, double y)
{
    int r = CellOf(y, R->y0, R->iy, R->ny);
    L->n = 0, L->y = y, L->set = 1;
    for (int k = R->rowAt[r]; k < R->rowAt[r + 1]; k++) {
        int i = R->rowEdge[k], j = EdgeStart(i);
        if ((y < Yb[j]) != (y < Yb[i]))
            L->edge[L->n++] = i;
    }
}

/* the ray test of InsideRegion over the edges the point's line crosses:
   the exterior boundary's crossings odd, and no hole's */
static int Inside(const RegionLine *L, double x, double y)
{
    int b = -1, count = 0, in = 0;
    for (int k = 0; k < L->n; k++) {
        int i = L->edge[k], j = EdgeStart(i);
        if (Bou[i] != b) {
            if (b == 0)
                in = count % 2;
            else if (b > 0 && count % 2)
                return 0;
            b = Bou[i], count = 0;
        }
        count += RayCrosses(Xb[j], Yb[j], Xb[i], Yb[i], x, y);
    }
    if (b == 0)
        in = count % 2;
    else if (b > 0 && count % 2)
        return 0;
    return in;
}

/* the node test of AtNode over the nodes of the nine cells about the point */
static int NearNode(const RegionIndex *R, double x, double y)
{
    int c = CellOf(x, R->x0, R->ix, R->nx), r = CellOf(y, R->y0, R->iy, R->ny);
    for (int rr = r > 0 ? r - 1 : 0; rr <= r + 1 && rr < R->ny; rr++)
        for (int cc = c > 0 ? c - 1 : 0; cc <= c + 1 && cc < R->nx; cc++) {
            int k = rr * R->nx + cc;
            for (int m = R->cellAt[k]; m < R->cellAt[k + 1]; m++) {
                double dx = Xb[R->cellNode[m]] - x, dy = Yb[R->cellNode[m]] - y;
                if (dx * dx + dy * dy < R->r2)
                    return 1;
            }
        }
    return 0;
}

int TakesPoint(const RegionIndex *R, RegionLine *L, double x, double y)
{
    if (!L->set || !(L->y == y))
        MakeLine(R, L, y);
    return Inside(L, x, y) && !NearNode(R, x, y);
}
