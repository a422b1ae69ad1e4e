/* plot.h: kavor-plot, SVG pictures of a finished run's result files.
 *
 * The readers take the outline and velocity files, the two command files
 * and the full-precision results table of a run; the region is cut into
 * triangles that reach its boundary; the writers draw the vector picture
 * and the contour picture and write the VTK file.
 */
#ifndef KAVOR_PLOT_H
#define KAVOR_PLOT_H

#include <cstdio>
#include <string>
#include <vector>

#include "companion/lines.h"

/* a point of the plane */
struct Pt {
    double x, y;
};

/* one closed boundary polygon of the outline; b is 0 for the exterior;
   U holds the potential of each point once the results table is read */
struct Ring {
    int b;
    std::vector<Pt> p;
    std::vector<double> U;
};

/* one velocity row: the point, its velocity (dU/dy, -dU/dx) and its
   potential */
struct Vel {
    double x, y, u, v, U;
};

/* one potential triangle: its corners and their potentials */
struct Tri {
    Pt p[3];
    double u[3];
};

/* a window of the plane: x from x0 to x1, y from y0 to y1 */
struct Win {
    double x0, x1, y0, y1;
};

/* the contour levels' range and step, and the extents of the triangles */
struct Levels {
    double umin, umax, step;
    Win ext;
};

/* --- read.cpp: kavor-plot's failures, with file and line in messages, and
   the numbers of a line (the lines themselves: companion/lines.h); Fail
   prints "kavor-plot: " and the message on standard error, exits with 1 */

/* fails naming the file and its current line */
[[noreturn]] void Bad(const Lines &t, const char *what);

/* reads the next line, which must be there */
void NeedLine(Lines &t);

/* the blank-separated finite numbers of a line into v (at most max);
   their count, or -1 when a field is not a finite number */
int Numbers(const std::string &s, double *v, int max);

/* --- runfiles.cpp: the files of a run */

/* the outline file: one ring per boundary, in boundary order */
std::vector<Ring> ReadOutline(const char *name);

/* the vector command file: the window, and the number of boundaries */
Win ReadVectorCommand(const char *name, int nbnd);

/* the velocity file; 0 when there is none */
int ReadVelocity(const char *name, std::vector<Vel> &v);

/* the contour command file; 0 when there is none */
int ReadContourCommand(const char *name, Levels &l);

/* one row of the full-precision results table: the point's boundary,
   place, U, dU/dN and dU/dT */
struct Node {
    int b;
    Pt p;
    double U, dN, dT;
};

/* the full-precision results table, which must be there, in input order */
std::vector<Node> ReadTable(const char *name);

/* gives each point of the rings its U from the table's rows, which must
   be the rings' nodes */
void MatchTable(const char *name, const std::vector<Node> &a, std::vector<Ring> &r);

/* one boundary's sums: its length, the integral of dU/dN along it, and
   the least and greatest U of its nodes */
struct Flux {
    int b;
    double len, flux, umin, umax;
};

/* the sums of every boundary from the table's rows */
std::vector<Flux> NetFlux(const std::vector<Node> &a);

/* --- svg.cpp: picture files and path data */

/* the window drawn on a pixel area: the region's extent with a margin of
   0.04 of its longer side all round, equal scales, y upward, the window's
   longer side 800 pixels; room for the axis labels left of and below it */
struct Frame {
    Win w;
    double k;      /* pixels per unit */
    double ox, oy; /* the window's upper left corner in pixels */
    double pw, ph; /* the window's width and height in pixels */
    double bottom; /* the lowest pixel row of the axis labels */
};

/* path data in tenths of a pixel, relative after the first point of each
   subpath; steps on in one direction are written as one */
struct Path {
    std::string d;
    long x, y;   /* the last point, tenths */
    long sx, sy; /* the step to it not yet written */
    int n;       /* steps written since the last move */
};

/* an open picture file */
struct Svg {
    FILE *f;
    const char *name;
};

/* the extent of the rings' points */
Win Bounds(const std::vector<Ring> &r);

/* the frame that shows the extent e with its margin, with room above
   for a title when titled is set */
Frame MakeFrame(const Win &e, int titled);

/* pixel x and y of a point */
double Px(const Frame &fr, double x);
double Py(const Frame &fr, double y);

void MoveTo(Path &p, double x, double y);
void LineTo(Path &p, double x, double y);
void ClosePath(Path &p);

/* the finished path data */
const char *PathData(Path &p);

/* the points of q as one subpath in pixels, closed when close is set */
void PolyPath(Path &p, const Frame &fr, const std::vector<Pt> &q, int close);

/* the rings as closed subpaths, in pixels: which is 0 for the exterior
   boundary, 1 for the holes, 2 for all */
void RingPath(Path &p, const Frame &fr, const std::vector<Ring> &r, int which);

/* creates the picture file and writes its opening of w by h pixels */
void OpenSvg(Svg &s, const char *name, double w, double h);

/* writes formatted text to the picture */
void Put(Svg &s, const char *fmt, ...);

/* writes a path element with these attributes, when it has data */
void PutPath(Svg &s, Path &p, const char *attr);

/* writes the closing tag and closes the file, failing on a write error */
void CloseSvg(Svg &s);

/* a colour of the map from dark blue (0) to yellow (1), as "#rrggbb" */
std::string Colour(double t);

/* the axes along the window's left and bottom edges: ticks at multiples
   of 1, 2 or 5 times a power of ten, with their coordinates, the names x
   and y, and the title centred above the window when there is one */
void PutAxes(Svg &s, const Frame &fr, const char *title);

/* the region (white) on grey, and the outlines with the legend line for
   them at height y */
void PutRegion(Svg &s, const Frame &fr, const std::vector<Ring> &r);
void PutOutlines(Svg &s, const Frame &fr, const std::vector<Ring> &r);
double PutOutlineLegend(Svg &s, const std::vector<Ring> &r, double y);

/* --- vectors.cpp, contours.cpp: the two pictures */

/* the vector the arrows show: grad U, the flux -grad U, or the velocity
   (dU/dy, -dU/dx) of the flow whose stream function is U */
enum Arrows { Gradient, FluxVec, Velocity };

/* the vector of kind k at row a */
void ArrowOf(const Vel &a, int k, double &dx, double &dy);

/* how the vector picture chooses and draws its rows: grid is set after a
   grid run, all draws every row, kind is one of Arrows; title is the
   picture's title, or null */
struct Pick {
    int grid, all, kind;
    const char *title;
};

/* the contour levels asked for: about n round ones, or when step > 0
   those from a in steps of step up to b */
struct LevelAsk {
    int n;
    double a, step, b;
};

/* the levels over the potentials lo to hi: multiples of a round step (1,
   2, 2.5 or 5 times a power of ten) giving about k.n levels, or those
   asked; one level when lo equals hi */
std::vector<double> ChooseLevels(double lo, double hi, const LevelAsk &k);

/* how the contour picture is drawn: filled between the levels when fill
   is set, the values written on the lines when labels is set */
struct Look {
    int fill, labels;
    LevelAsk ask;
    const char *title;
};

/* the vector picture of the region of extent e; returns the number of
   arrows drawn */
int DrawVectors(const char *name, const Win &e, const std::vector<Ring> &r, const std::vector<Vel> &v, int hasv,
                Pick pk);

/* the contour picture; returns the number of levels */
int DrawContours(const char *name, const Win &e, const std::vector<Ring> &r, const Levels &l, const std::vector<Tri> &t,
                 const Look &lk);

/* --- triangulate.cpp: the region's own triangles */

/* the triangles of the region (holes excluded) whose corners are the
   rows' points and the rings' nodes, each with its U; no triangle crosses
   a boundary element.  A point of the rows without U inside the region
   keeps the U of the rows. */
std::vector<Tri> Triangulate(const std::vector<Ring> &r, const std::vector<Vel> &v);

/* --- vtk.cpp: the results for other viewers */

/* the numbers of points and cells of the VTK file */
struct VtkCounts {
    long points, cells;
};

/* writes the triangles, the velocity rows and the outlines as one legacy
   VTK unstructured grid */
VtkCounts WriteVtk(const char *name, const std::vector<Ring> &r, const std::vector<Vel> &v, const std::vector<Tri> &t);

#endif
