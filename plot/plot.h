/* plot.h: kavor-plot, pictures (SVG, PNG or PDF, drawn through Cairo) of a
 * finished run's result files.
 *
 * The readers take the outline and velocity files, the two command files
 * and the full-precision results table of a run, and the group lines of
 * its input file; the region is cut into triangles that reach its
 * boundary; the writers draw the vector picture and the contour picture
 * and write the VTK file and the field's table.
 */
#ifndef KAVOR_PLOT_H
#define KAVOR_PLOT_H

#include <cairo.h>
#include <cstdio>
#include <string>
#include <vector>

#include "companion/files.h"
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

/* in the fuzzer's build (fuzz/plot.sh) Fail throws PlotFailure instead */
#ifdef KAVOR_FUZZ_PLOT
struct PlotFailure {};
#endif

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

/* warns of the rows of the velocity file that lie outside the region of
   the outline, where no run of kavor evaluates U: a file of another run */
void CheckRows(const char *name, const std::vector<Vel> &v, const std::vector<Ring> &r);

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

/* a source of an extended run (KAVORSRC.CSV): a point source of strength
   q at (x, y), or the uniform density q about the centroid (x, y); total
   is what it adds to the integral of -Laplacian(U) over the region (q, or
   q times the net area), so that the boundaries' net fluxes and the
   totals sum to zero */
struct Src {
    int density;
    double x, y, q, total;
};

/* the sources' table; 0 when there is none (a run without sources) */
int ReadSources(const char *name, std::vector<Src> &s);

/* --- groups.cpp: the boundary groups of the input file */

/* a group that kavor-mesh names in the input file: its name, its ranges
   of points (numbered from 1 in input order) and the lines that give
   them */
struct Group {
    std::string name;
    std::vector<std::pair<long, long>> range;
    std::vector<long> line;
};

/* the group lines of the input file t, loaded whole, whose boundary
   points must be the table's rows */
std::vector<Group> ReadGroups(Lines &t, const std::vector<Node> &a);

/* the sums of every group, as NetFlux gives them for a boundary (b is 0):
   its elements, each that which ends at one of its points, and U at their
   ends */
std::vector<Flux> GroupFlux(const std::vector<Node> &a, const std::vector<Group> &g);

/* --- draw.cpp: picture files through Cairo, the frame, text and the parts
   both pictures share */

/* the window drawn on a pixel area: the region's extent with a margin of
   0.04 of its longer side (0.15 of its shorter at most) all round, or a
   window asked for as it is, equal scales, y upward, the window's longer
   side 800 pixels (up to 1200 for a long narrow one); room for the axis
   labels left of and below it */
struct Frame {
    Win w;
    double k;      /* pixels per unit */
    double ox, oy; /* the window's upper left corner in pixels */
    double pw, ph; /* the window's width and height in pixels */
    double bottom; /* the lowest pixel row of the axis labels */
};

/* the formats of the picture files */
enum Format { FmtSvg, FmtPng, FmtPdf };

/* an open picture: Cairo's drawing context on the surface of its format,
   and the file it is written to */
struct Pic {
    cairo_surface_t *s;
    cairo_t *c;
    FILE *f;
    const char *name;
    int fmt;
    Out out; /* the file, put in place when complete */
};

/* a colour: red, green and blue from 0 to 255 */
struct Rgb {
    unsigned char r, g, b;
};

/* the extent of the rings' points */
Win Bounds(const std::vector<Ring> &r);

/* the frame that shows the extent e with its margin (without one when
   exact is set), with room above for a title when titled is set */
Frame MakeFrame(const Win &e, int titled, int exact);

/* pixel x and y of a point */
double Px(const Frame &fr, double x);
double Py(const Frame &fr, double y);

/* the name of picture base ("KAVOR" or "KAV0R", or the user's) in format
   fmt: base.SVG, base.PNG or base.PDF */
std::string PicName(const std::string &base, int fmt);

/* creates the picture file and a white page of w by h pixels on it, the
   title (or null) in the PDF's information; the font sans-serif at 12
   pixels, lines joined round */
void OpenPic(Pic &p, const char *name, int fmt, double w, double h, const char *title);

/* finishes the picture and puts its file in place, failing on an error of
   Cairo or of the writing, which leaves the previous file */
void ClosePic(Pic &p);

/* the colour k for what is drawn next */
void Use(cairo_t *c, Rgb k);

/* strokes the path w pixels wide, or fills it, in colour k */
void Stroke(cairo_t *c, Rgb k, double w);
void Fill(cairo_t *c, Rgb k);

/* the font sans-serif, size pixels high, upright or italic */
void Font(cairo_t *c, double size, int italic);

/* the number v printed by the printf format fmt (one conversion) */
std::string Value(const char *fmt, double v);

/* text t in colour k on the baseline at height y, anchored at x by its
   start (a = 0), middle (0.5) or end (1) */
void Text(cairo_t *c, double x, double y, const std::string &t, double a, Rgb k);

/* text t in black centred at x on a white halo w pixels wide */
void Halo(cairo_t *c, double x, double y, const std::string &t, double w);

/* starts a subpath at, or adds a line to, pixel (x, y); far points are
   held at a distance Cairo's numbers hold */
void MoveTo(cairo_t *c, double x, double y);
void LineTo(cairo_t *c, double x, double y);

/* the points of q as one subpath in pixels, closed when close is set */
void PolyPath(cairo_t *c, const Frame &fr, const std::vector<Pt> &q, int close);

/* the rings as closed subpaths, in pixels: which is 0 for the exterior
   boundary, 1 for the holes, 2 for all */
void RingPath(cairo_t *c, const Frame &fr, const std::vector<Ring> &r, int which);

/* a colour of the map from dark blue (0) to yellow (1) */
Rgb Colour(double t);

/* the axes along the window's left and bottom edges: ticks at multiples
   of 1, 2 or 5 times a power of ten, with their coordinates, the names x
   and y, and the title centred above the window when there is one */
void PutAxes(cairo_t *c, const Frame &fr, const char *title);

/* the region (white) on grey, and the outlines with the legend line for
   them at height y; the legend returns where the next entry starts */
void PutRegion(cairo_t *c, const Frame &fr, const std::vector<Ring> &r);

/* the point sources of s (none when s is null) inside the window: a ring
   with a dot for a source (Q > 0), a ring with a cross for a sink or well
   (Q < 0), each with its strength beside it */
void PutSources(cairo_t *c, const Frame &fr, const std::vector<Src> *s);
void PutOutlines(cairo_t *c, const Frame &fr, const std::vector<Ring> &r);
double PutOutlineLegend(cairo_t *c, const std::vector<Ring> &r, double y);

/* --- vectors.cpp, contours.cpp: the two pictures */

/* the vector the arrows show: grad U, the flux -grad U, or the velocity
   (dU/dy, -dU/dx) of the flow whose stream function is U */
enum Arrows { Gradient, FluxVec, Velocity };

/* the vector of kind k at row a */
void ArrowOf(const Vel &a, int k, double &dx, double &dy);

/* how the vector picture chooses and draws its rows: grid is set after a
   grid run, all draws every row, kind is one of Arrows; fmt is the
   picture's Format, title its title or null; scale the units of length of
   an arrow of speed 1, or 0 for the scale the speeds give; zoom set when
   the extent is a window asked for, which shows the rows inside it */
struct Pick {
    int grid, all, kind, fmt;
    const char *title;
    double scale;
    int zoom;
    const std::vector<Src> *src = nullptr; /* the point sources to mark, or none */
};

/* the contour levels asked for: about n round ones, or when step > 0
   those from a in steps of step up to b */
struct LevelAsk {
    int n;
    double a, step, b;
};

/* whether the potentials lo to hi are a flat field, constant or nearly
   so: their range is within a billionth of their magnitude, or below
   1E-280 */
int Flat(double lo, double hi);

/* the levels over the potentials lo to hi (within 1E+300 of 0):
   multiples of a round step (1, 2, 2.5 or 5 times a power of ten) giving
   about k.n levels, or those asked; increasing, at most 1001 and never
   none; the middle of the range alone for a flat field */
std::vector<double> ChooseLevels(double lo, double hi, const LevelAsk &k);

/* the contour picture's levels v over the potentials lo to hi of its
   triangles and nodes, and whether the field is flat (one colour, no
   lines) */
struct Plan {
    std::vector<double> v;
    double lo, hi;
    int flat;
};

/* the plan of the contour picture, over the window w when there is one;
   fails, before any picture is written, on potentials beyond 1E+300 */
Plan PlanContours(const std::vector<Ring> &r, const Levels &l, const std::vector<Tri> &t, const LevelAsk &k,
                  const Win *w);

/* how the contour picture is drawn: filled between the levels when fill
   is set, the values written on the lines when labels is set; fmt and
   title as the vector picture's */
struct Look {
    int fill, labels;
    LevelAsk ask;
    int fmt;
    const char *title;
    int zoom;
    const std::vector<Src> *src = nullptr; /* the point sources to mark, or none */
};

/* the vector picture of the region of extent e; returns the number of
   arrows drawn */
int DrawVectors(const char *name, const Win &e, const std::vector<Ring> &r, const std::vector<Vel> &v, int hasv,
                Pick pk);

/* the contour picture of plan p; returns the number of levels */
int DrawContours(const char *name, const Win &e, const std::vector<Ring> &r, const Plan &p, const std::vector<Tri> &t,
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

/* writes the same grid as a VTK XML unstructured grid (.vtu), each
   boundary element a line cell carrying its boundary's index, which
   meshio reads as well as ParaView */
VtkCounts WriteVtu(const char *name, const std::vector<Ring> &r, const std::vector<Vel> &v, const std::vector<Tri> &t);

/* writes the velocity rows as the table "x,y,U,dU/dx,dU/dy", each number
   with the fewest digits that give it back exactly */
void WriteFieldCsv(const char *name, const std::vector<Vel> &v);

#endif
