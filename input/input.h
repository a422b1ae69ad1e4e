/* input.h: the input reader, the boundary preparation and the
 * point-in-polygon test.
 */
#ifndef KAVOR_INPUT_H
#define KAVOR_INPUT_H

#include <cstdio>

struct Run;

/* The extended input file.  Its first line is the marker "*KAVOR 2" (a
   comment to a file without it, which is read as it always was).  It may
   then also hold
     convective (Robin) nodes: x, y, 6, h, Uref, meaning dU/dN = h (Uref -
       U), h >= 0; type 9 the same, closing its boundary;
     after the last point line, each at most once, in either order:
       SOURCES n, then n lines x, y, Q: point sources, the Laplacian of U
         -Q delta there (a well pumping Q out is -Q);
       DENSITY f: the Laplacian of U is -f over the region. */
#define Marker "*KAVOR 2"

/* reads, validates and prepares the whole input file */
void ReadInput(Run *R, const char *path);

/* a problem given as values, as an input file would give it: the title
   (at most 60 characters are kept), nb boundary points (x, y, type,
   value), ni internal points (xi, yi) when ni > 0, a grid of about -ni
   points when ni < 0; extended as a file with the marker is, with the
   convective nodes' Uref in u2 (their h in u), ns point sources (xs, ys,
   qs) and a density f when density */
struct Problem {
    const char *title;
    int nb, ni;
    const double *x, *y, *u;
    const long *type;
    const double *xi, *yi;
    bool extended;
    const double *u2;
    int ns;
    const double *xs, *ys, *qs;
    bool density;
    double f;
};

/* reads the problem's values as ReadInput reads the file's lines, with the
   same checks, numbered errors and console; an error names the line the
   value has in the file kavor.write makes (the marker of an extended file,
   title, counts, one line a point, then SOURCES n and its lines and
   DENSITY f) */
void LoadProblem(Run *R, const Problem &P);

/* 1 for zero or a magnitude from 1E-100 to 1E+100: the reals an input may
   hold */
bool RealInWindow(double x);

/* next line that is neither empty nor a comment, without its line end;
   the file's first line, when it is the marker, makes the run an extended
   one */
void ReadLine(Run *R, char *buf, int size, FILE *f);

/* the same, false at the end of the file */
bool NextLine(Run *R, char *buf, int size, FILE *f);

/* the arrays of n point sources (codes 1094 to 1096) */
void AllocSources(Run *R, int n);

/* checks that every source lies inside the region, clear of its
   boundaries, finds the region's centroid when there is a density, and
   shows the counts (codes 1264, 1265) */
void PrepareSources(Run *R);

/* field scanners of the data lines; each returns the text after the field,
   or NULL when the field is not there */
const char *ScanLong(const char *s, long *v, bool *range);
const char *ScanReal(const char *s, double *v);
const char *ScanSep(const char *s);

/* splits, counts, orients and validates the boundaries read */
void PrepareBoundaries(Run *R);

/* reverses the nodes at positions s..e and makes their Pnt negative */
void ReverseBoundary(Run *R, int s, int e);

/* rejects boundaries that share a node, cross, lie inside a hole or outside
   the exterior (codes 1230 to 1242) */
void CheckGeometry(Run *R);

/* the smallest distance two distinct nodes may have: 2^-52 or 2^-40 times
   the model's extent, whichever is larger; below it, the element integrals
   at one of them lose every digit */
double NodeResolution(const Run *R);

/* sign of the turn a -> b -> c, exactly: 1 left, -1 right, 0 in line */
int Orient(double ax, double ay, double bx, double by, double cx, double cy);

/* where (x, y) lies against the polygon of boundary b, exactly: 1 strictly
   inside, 0 on an element, -1 outside */
int LocatePoint(Run *R, int b, double x, double y);

/* where the midpoint of (ax, ay) and (bx, by) lies against the polygon of
   boundary b, exactly: 1 strictly inside, 0 on an element, -1 outside */
int LocateMidpoint(Run *R, int b, double ax, double ay, double bx, double by);

/* 1 if (x, y) is inside the polygon of n vertices X, Y, else 0, in rounded
   arithmetic.  It stands beside the exact LocatePoint on purpose: it decides
   whether a hole's node lies inside the exterior (error 1175) and which
   field points lie in the region, and a point within a rounding of an
   element may fall on the other side of it than the exact test says.  Those
   decisions are the program's own results, kept as they stand; the exact
   tests serve the checks of the geometry (codes 1230 to 1242), which
   rounding must not fool. */
int PointInPolygon(const double *X, const double *Y, int n, double x, double y);

/* the edges of a polygon by rows of height, for PointInPolygon's test of
   many points: row r lists, from item[start[r]] to before item[start[r +
   1]], the edges (by the node they end at) whose heights meet it */
struct PolygonRows {
    const double *X, *Y;
    int n, nrow;
    double y0, y1, sy; /* the polygon's lowest and highest y, rows per unit */
    int *start, *item;
    long nitem;
};

/* the rows of the polygon X, Y of n vertices, its blocks counted to the run
   (code: the error should one not be had) */
void BuildPolygonRows(Run *R, PolygonRows *P, const double *X, const double *Y, int n, int code);

/* gives back the blocks of the rows */
void FreePolygonRows(Run *R, PolygonRows *P);

/* PointInPolygon(X, Y, n, x, y) of the indexed polygon, the same answer */
int PointInRows(const PolygonRows *P, double x, double y);

/* 1 if the edge from (xj, yj) to (xi, yi) crosses the ray from (x, y)
   towards +x in PointInPolygon's rounded test: exactly one end lies
   strictly above the point and the edge meets the ray's line strictly right
   of it (no division) */
static inline int RayCrosses(double xj, double yj, double xi, double yi, double x, double y)
{
    if ((y < yj) == (y < yi))
        return 0;
    if (x < xj && x < xi)
        return 1;
    double L = (xi - xj) * (y - yj);
    double R = (yi - yj) * (x - xj);
    return yj < yi ? L > R : L < R;
}

#endif
