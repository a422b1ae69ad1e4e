/* region.cpp: the cells that tell which field points the evaluation takes */
#include "field/region.h"

#include <algorithm>
#include <cmath>

#include "base/check.h"
#include "base/diag.h"
#include "field/field.h"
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
static int EdgeStart(const Run *R, int i)
{
    int b = R->Bou[i];
    return i == R->Ibnd[b] ? R->Ibnd[b + 1] - 1 : i - 1;
}

void BuildRegionIndex(Run *R, RegionIndex *I)
{
    double w = R->Xmax - R->Xmin, h = R->Ymax - R->Ymin, res = NodeResolution(R);
    KAVOR_CHECK(R->Nb >= 3 && R->Bou && R->Ibnd, "boundaries prepared");
    KAVOR_CHECK(std::isfinite(w) && std::isfinite(h) && w >= 0 && h >= 0, "finite extents, the least first");
    /* about one cell a node, each cell at least 4 resolutions wide */
    double s = std::sqrt(w * h / R->Nb);
    s = s > 4 * res ? s : 4 * res;
    double nx = std::floor(w / s) + 1, ny = std::floor(h / s) + 1;
    I->R = R;
    I->nx = nx > 4096 ? 4096 : (int)nx;
    I->ny = ny > 4096 ? 4096 : (int)ny;
    I->x0 = R->Xmin, I->y0 = R->Ymin;
    I->ix = I->nx / (w > 0 ? w : 1.0), I->iy = I->ny / (h > 0 ? h : 1.0);
    I->r2 = res * res;
    /* every edge in each row of cells its ends span */
    I->rowAt = (int *)AllocArray(R, CodeFieldWork, (size_t)I->ny + 1, sizeof(int));
    long total = 0;
    for (int pass = 0; pass < 2; pass++) {
        int *fill = pass ? (int *)AllocArray(R, CodeFieldWork, (size_t)I->ny, sizeof(int)) : NULL;
        if (pass) {
            for (int r = 0; r < I->ny; r++)
                I->rowAt[r + 1] += I->rowAt[r];
            for (int r = 0; r < I->ny; r++)
                fill[r] = I->rowAt[r];
            I->rowEdge = (int *)AllocArray(R, CodeFieldWork, (size_t)(total ? total : 1), sizeof(int));
            I->nedge = total;
        }
        for (int i = 0; i < R->Nb; i++) {
            int j = EdgeStart(R, i);
            int r0 = CellOf(std::min(R->Yb[i], R->Yb[j]), I->y0, I->iy, I->ny);
            int r1 = CellOf(std::max(R->Yb[i], R->Yb[j]), I->y0, I->iy, I->ny);
            for (int r = r0; r <= r1; r++) {
                if (pass)
                    I->rowEdge[fill[r]++] = i;
                else
                    I->rowAt[r + 1]++, total++;
            }
        }
        if (pass)
            FreeScratch(R, fill, (size_t)I->ny, sizeof(int));
    }
    I->most = 1;
    for (int r = 0; r < I->ny; r++)
        I->most = I->rowAt[r + 1] - I->rowAt[r] > I->most ? I->rowAt[r + 1] - I->rowAt[r] : I->most;
    /* every node in its cell */
    size_t nc = (size_t)I->nx * I->ny;
    I->cellAt = (int *)AllocArray(R, CodeFieldWork, nc + 1, sizeof(int));
    I->cellNode = (int *)AllocArray(R, CodeFieldWork, (size_t)R->Nb, sizeof(int));
    int *cell = (int *)AllocArray(R, CodeFieldWork, (size_t)R->Nb, sizeof(int));
    for (int i = 0; i < R->Nb; i++) {
        cell[i] = CellOf(R->Yb[i], I->y0, I->iy, I->ny) * I->nx + CellOf(R->Xb[i], I->x0, I->ix, I->nx);
        I->cellAt[cell[i] + 1]++;
    }
    for (size_t k = 0; k < nc; k++)
        I->cellAt[k + 1] += I->cellAt[k];
    int *fill = (int *)AllocArray(R, CodeFieldWork, nc, sizeof(int));
    for (size_t k = 0; k < nc; k++)
        fill[k] = I->cellAt[k];
    for (int i = 0; i < R->Nb; i++)
        I->cellNode[fill[cell[i]]++] = i;
    FreeScratch(R, fill, nc, sizeof(int));
    FreeScratch(R, cell, (size_t)R->Nb, sizeof(int));
}

void FreeRegionIndex(Run *R, RegionIndex *I)
{
    FreeScratch(R, I->rowAt, (size_t)I->ny + 1, sizeof(int));
    FreeScratch(R, I->rowEdge, (size_t)(I->nedge ? I->nedge : 1), sizeof(int));
    FreeScratch(R, I->cellAt, (size_t)I->nx * I->ny + 1, sizeof(int));
    FreeScratch(R, I->cellNode, (size_t)R->Nb, sizeof(int));
}

void StartLine(Run *R, const RegionIndex *I, RegionLine *L)
{
    KAVOR_CHECK(I->most >= 1 && I->rowAt && I->cellAt, "an index built");
    L->edge = (int *)AllocArray(R, CodeFieldWork, (size_t)I->most, sizeof(int));
    L->n = 0, L->set = 0, L->y = 0;
}

void EndLine(Run *R, const RegionIndex *I, RegionLine *L)
{
    FreeScratch(R, L->edge, (size_t)I->most, sizeof(int));
}

/* the edges of y's row of cells that cross the line at y, in node order */
static void MakeLine(const RegionIndex *I, RegionLine *L, double y)
{
    const Run *R = I->R;
    int r = CellOf(y, I->y0, I->iy, I->ny);
    L->n = 0, L->y = y, L->set = 1;
    for (int k = I->rowAt[r]; k < I->rowAt[r + 1]; k++) {
        int i = I->rowEdge[k], j = EdgeStart(R, i);
        if ((y < R->Yb[j]) != (y < R->Yb[i]))
            L->edge[L->n++] = i;
    }
}

/* the ray test of InsideRegion over the edges the point's line crosses:
   the exterior boundary's crossings odd, and no hole's */
static int Inside(const Run *R, const RegionLine *L, double x, double y)
{
    int b = -1, count = 0, in = 0;
    for (int k = 0; k < L->n; k++) {
        int i = L->edge[k], j = EdgeStart(R, i);
        if (R->Bou[i] != b) {
            if (b == 0)
                in = count % 2;
            else if (b > 0 && count % 2)
                return 0;
            b = R->Bou[i], count = 0;
        }
        count += RayCrosses(R->Xb[j], R->Yb[j], R->Xb[i], R->Yb[i], x, y);
    }
    if (b == 0)
        in = count % 2;
    else if (b > 0 && count % 2)
        return 0;
    return in;
}

/* the node test of AtNode over the nodes of the nine cells about the point */
static int NearNode(const RegionIndex *I, double x, double y)
{
    const Run *R = I->R;
    int c = CellOf(x, I->x0, I->ix, I->nx), r = CellOf(y, I->y0, I->iy, I->ny);
    for (int rr = r > 0 ? r - 1 : 0; rr <= r + 1 && rr < I->ny; rr++)
        for (int cc = c > 0 ? c - 1 : 0; cc <= c + 1 && cc < I->nx; cc++) {
            int k = rr * I->nx + cc;
            for (int m = I->cellAt[k]; m < I->cellAt[k + 1]; m++) {
                double dx = R->Xb[I->cellNode[m]] - x, dy = R->Yb[I->cellNode[m]] - y;
                if (dx * dx + dy * dy < I->r2)
                    return 1;
            }
        }
    return 0;
}

int TakesPoint(const RegionIndex *I, RegionLine *L, double x, double y)
{
    if (!L->set || !(L->y == y))
        MakeLine(I, L, y);
    return Inside(I->R, L, x, y) && !NearNode(I, x, y);
}
