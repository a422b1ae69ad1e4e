/* region.h: which field points the evaluation takes, found through a grid
 * of cells over the boundary instead of every node and element.
 *
 * A point is taken when InsideRegion says it is inside and AtNode does not
 * say it is at a node (field/field.h): the same decisions, from the same
 * rounded tests on the same edges and nodes, so whichever way they are
 * found the field file keeps its rows.  The ray test of a point looks only
 * at the edges that reach the point's row of cells (no other edge can have
 * one end above the point and one not), the node test only at the nodes of
 * the point's cell and the eight around it (the cells are far wider than
 * the resolution).
 */
#ifndef KAVOR_REGION_H
#define KAVOR_REGION_H

struct Run;

/* the cells of a run's model */
struct RegionIndex {
    const Run *R;
    double x0, y0, ix, iy; /* origin and cells per unit length */
    int nx, ny;            /* columns and rows of cells */
    int *rowAt, *rowEdge;  /* row r's edges: rowEdge[rowAt[r] .. rowAt[r + 1] - 1],
                              each the node where it ends, ascending */
    long nedge;
    int most;               /* the most edges of a row */
    int *cellAt, *cellNode; /* the nodes of cell k = r nx + c, ascending */
    double r2;              /* the squared resolution */
};

/* builds the index of the run's boundaries (counted blocks of the run) */
void BuildRegionIndex(Run *R, RegionIndex *I);

/* gives its blocks back */
void FreeRegionIndex(Run *R, RegionIndex *I);

/* the edges that one horizontal line crosses, kept for the points along
   it (a grid's row): those of its row of cells with one end above the line
   and one not */
struct RegionLine {
    double y;
    int n, *edge; /* room for R->most */
    int set;
};

/* a line with no edges yet, its room a counted block of the run */
void StartLine(Run *R, const RegionIndex *I, RegionLine *L);

/* gives the line's room back */
void EndLine(Run *R, const RegionIndex *I, RegionLine *L);

/* 1 if the field is evaluated at (x, y): InsideRegion(x, y) && !AtNode(x, y);
   the line L is made anew when y is not its own */
int TakesPoint(const RegionIndex *I, RegionLine *L, double x, double y);

#endif
