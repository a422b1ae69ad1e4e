/* main.cpp: kavor-plot, run on the directory of a finished KAVOR run.
 *
 * Reads the outline, the full-precision results table, the velocity rows
 * and the two command files of the run, prints the length, net flux and
 * range of U of every boundary, then writes the vector picture KAVOR.SVG,
 * after a grid run the contour picture KAV0R.SVG over the region's own
 * triangulation (or both as PNG or PDF), and on request the VTK file
 * KAVOR.VTK.  Every file is read
 * before one is written, so a bad file leaves none.
 */
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "plot/plot.h"

static const char *Usage =
    "usage: kavor-plot [--arrows gradient|flux|velocity] [--levels N|A:STEP:B] [--labels] [--lines]\n"
    "                  [--all-arrows] [--title TEXT] [--format svg|png|pdf] [--vtk] [DIRECTORY]\n"
    "       kavor-plot --help | --version\n"
    "Reads the result files of the KAVOR run in DIRECTORY (the current one by\n"
    "default): KAVOR.P2D, KAVOR.CSV, KAVOR.QM4 and, when they are there,\n"
    "KAVOR.V2D and KAV0R.QM4. Prints the length, net flux and range\n"
    "of U of every boundary, and writes there the vector picture KAVOR.SVG and,\n"
    "after a grid run, the contour picture KAV0R.SVG (both .PNG or .PDF with\n"
    "--format).\n"
    "  --arrows A    the arrows show grad U (gradient, the default), the flux\n"
    "                -grad U (flux) or the velocity (dU/dy, -dU/dx) of the flow\n"
    "                whose stream function is U (velocity)\n"
    "  --levels N    about N contour levels at multiples of a round step (1, 2, 2.5\n"
    "                or 5 times a power of ten) over the whole range of U; 12 by\n"
    "                default\n"
    "  --levels A:STEP:B  the levels A, A+STEP, ... up to B (at most 1001)\n"
    "  --labels      the value of each contour line written on it\n"
    "  --lines       contours without colour fill, each line coloured by its level\n"
    "  --all-arrows  an arrow at every point, not at most 30 across\n"
    "  --title TEXT  the title above both pictures (UTF-8)\n"
    "  --format F    the pictures as svg (the default), png or pdf\n"
    "  --vtk         also write KAVOR.VTK (legacy VTK) for ParaView or VisIt\n"
    "  --help        print this and exit\n"
    "  --version     print the version and exit\n";

/* the settings of the command line */
struct Opts {
    int fill, all, vtk, kind, labels, fmt;
    LevelAsk ask;
    const char *dir, *title;
};

/* ends the run with the message and the usage on standard error */
[[noreturn]] static void Misuse(const char *fmt, const char *a)
{
    std::fputs("kavor-plot: ", stderr);
    std::fprintf(stderr, fmt, a);
    std::fputs("\n", stderr);
    std::fputs(Usage, stderr);
    std::exit(1);
}

/* the place of a among the three names n; a bad or missing a ends the
   run, its message naming the option o and the names */
static int OneOf(const char *a, const char *o, const char *const n[3])
{
    for (int k = 0; k < 3; k++)
        if (a && !std::strcmp(a, n[k]))
            return k;
    std::string m = std::string(o) + " takes " + n[0] + ", " + n[1] + " or " + n[2] + ", not '%s'";
    Misuse(m.c_str(), a ? a : "");
}

static const char *const ArrowName[] = {"gradient", "flux", "velocity"};
static const char *const FormatName[] = {"svg", "png", "pdf"};

/* whether s is UTF-8 text: each character the shortest form of a code
   point up to U+10FFFF that is no surrogate */
static int Utf8(const char *s)
{
    const unsigned char *p = (const unsigned char *)s;
    while (*p) {
        int n = *p < 0x80 ? 0 : *p >= 0xc2 && *p < 0xe0 ? 1 : *p >= 0xe0 && *p < 0xf0 ? 2 : *p >= 0xf0 && *p < 0xf5 ? 3 : -1;
        if (n < 0)
            return 0;
        unsigned long c = n ? *p & (0x3f >> n) : *p;
        for (int i = 1; i <= n; i++) {
            if ((p[i] & 0xc0) != 0x80)
                return 0;
            c = c << 6 | (p[i] & 0x3f);
        }
        if ((n == 2 && (c < 0x800 || (c >= 0xd800 && c < 0xe000))) || (n == 3 && (c < 0x10000 || c > 0x10ffff)))
            return 0;
        p += n + 1;
    }
    return 1;
}

/* the levels that a asks for: "N" or "A:STEP:B" */
static LevelAsk LevelsOf(const char *a)
{
    LevelAsk k{0, 0, 0, 0};
    char *e;
    const char *bad = "--levels takes N (1 to 1000) or A:STEP:B (STEP > 0, A <= B, at most 1001 levels), not '%s'";
    if (!a)
        Misuse(bad, "");
    long n = std::strtol(a, &e, 10);
    if (e != a && !*e) {
        if (n < 1 || n > 1000)
            Misuse(bad, a);
        k.n = (int)n;
        return k;
    }
    std::string s = a;
    for (char &c : s)
        if (c == ':')
            c = ' ';
    double v[3];
    if (std::count(s.begin(), s.end(), ' ') != 2 || s.find("  ") != std::string::npos || s[0] == ' ' ||
        Numbers(s, v, 3) != 3 || !(v[1] > 0) || !(v[0] <= v[2]) || (v[2] - v[0]) / v[1] > 1000)
        Misuse(bad, a);
    k.a = v[0], k.step = v[1], k.b = v[2];
    return k;
}

/* the settings from the arguments, each given at most once; ends the run
   on a bad one */
static Opts Options(int argc, char **argv)
{
    Opts o{1, 0, 0, Gradient, 0, FmtSvg, LevelAsk{12, 0, 0, 0}, ".", nullptr};
    int lines = 0, arrows = 0, dir = 0, levels = 0, title = 0, format = 0;
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        if (!std::strcmp(a, "--help")) {
            std::fputs(Usage, stdout);
            std::exit(0);
        }
        if (!std::strcmp(a, "--version")) {
            std::printf("kavor-plot %s\n", KAVOR_VERSION);
            std::exit(0);
        }
    }
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        int *f = !std::strcmp(a, "--lines")        ? &lines
                 : !std::strcmp(a, "--all-arrows") ? &o.all
                 : !std::strcmp(a, "--vtk")        ? &o.vtk
                 : !std::strcmp(a, "--arrows")     ? &arrows
                 : !std::strcmp(a, "--levels")     ? &levels
                 : !std::strcmp(a, "--labels")     ? &o.labels
                 : !std::strcmp(a, "--title")      ? &title
                 : !std::strcmp(a, "--format")     ? &format
                 : a[0] != '-'                     ? &dir
                                                   : nullptr;
        if (!f)
            Misuse("unknown option %s", a);
        if (*f)
            Misuse(f == &dir ? "more than one directory: %s" : "%s given twice", a);
        *f = 1;
        const char *val =
            f == &arrows || f == &levels || f == &title || f == &format ? (++i < argc ? argv[i] : nullptr) : nullptr;
        if (f == &arrows)
            o.kind = OneOf(val, a, ArrowName);
        if (f == &format)
            o.fmt = OneOf(val, a, FormatName);
        if (f == &levels)
            o.ask = LevelsOf(val);
        if (f == &title && !val)
            Misuse("%s takes a text", a);
        if (f == &title && !Utf8(val))
            Misuse("%s takes UTF-8 text", a);
        if (f == &title)
            o.title = val;
        if (f == &dir)
            o.dir = a;
    }
    o.fill = !lines;
    return o;
}

/* warns when a file of the run is older than the results table: left by
   an earlier run that a later one did not replace */
static void Stale(const char *name)
{
    struct stat a, b;
    if (stat(name, &a) != 0 || stat("KAVOR.OUT", &b) != 0)
        return;
    if (a.st_mtim.tv_sec < b.st_mtim.tv_sec ||
        (a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec < b.st_mtim.tv_nsec))
        std::fprintf(stderr, "kavor-plot: warning: %s is older than KAVOR.OUT, left by an earlier run?\n", name);
}

/* n and the singular or plural word */
static void Count(long n, const char *one, const char *many)
{
    std::printf("%ld %s", n, n == 1 ? one : many);
}

int main(int argc, char **argv)
{
    Opts op = Options(argc, argv);
    if (chdir(op.dir) != 0)
        Fail("can't enter %s: %s", op.dir, std::strerror(errno));
    std::vector<Ring> r = ReadOutline("KAVOR.P2D");
    int nb = (int)r.size();
    /* the vector command file must belong to the same run; the pictures
       show the boundaries' extent rather than its window */
    ReadVectorCommand("KAVOR.QM4", nb);
    std::vector<Node> a = ReadTable("KAVOR.CSV");
    MatchTable("KAVOR.CSV", a, r);
    std::vector<Vel> v;
    int hasv = ReadVelocity("KAVOR.V2D", v);
    Levels l;
    int grid = ReadContourCommand("KAV0R.QM4", l);
    CheckRows("KAVOR.V2D", v, r);
    Stale("KAVOR.V2D");
    Stale("KAV0R.QM4");
    Stale("KAVOR.TRI");

    /* after a grid run, the region's own triangles over the grid points
       and the boundary nodes */
    std::vector<Tri> t;
    if (grid)
        t = Triangulate(r, v);
    Plan pl;
    if (grid)
        pl = PlanContours(r, l, t, op.ask);
    for (const Flux &f : NetFlux(a)) {
        /* a sum beyond the doubles' range is said so, not printed as INF
           or NAN */
        char fl[40] = "beyond 1.8E+308";
        if (std::isfinite(f.flux))
            std::snprintf(fl, sizeof fl, "%.9G", f.flux);
        std::printf("boundary %d: length %.9G, net flux %s, U from %.9G to %.9G\n", f.b, f.len, fl, f.umin, f.umax);
    }
    Win e = Bounds(r);
    std::string vn = PicName("KAVOR", op.fmt), cn = PicName("KAV0R", op.fmt);
    int n = DrawVectors(vn.c_str(), e, r, v, hasv, Pick{grid, op.all, op.kind, op.fmt, op.title});
    std::printf("%s: ", vn.c_str());
    Count(nb, "boundary", "boundaries");
    std::printf(", ");
    if (!hasv)
        std::printf("no velocity file KAVOR.V2D");
    else
        Count(n, "arrow", "arrows");
    if (hasv && (size_t)n != v.size()) {
        std::printf(" of ");
        Count((long)v.size(), "velocity row", "velocity rows");
    }
    std::printf("\n");
    if (!grid)
        std::printf("%s: not written, no contour command file KAV0R.QM4 (no grid in this run)\n", cn.c_str());
    else {
        int m = DrawContours(cn.c_str(), e, r, pl, t, Look{op.fill, op.labels, op.ask, op.fmt, op.title});
        std::printf("%s: ", cn.c_str());
        Count((long)t.size(), "triangle", "triangles");
        if (pl.flat)
            std::printf(", U %sconstant\n", pl.lo == pl.hi ? "" : "nearly ");
        else {
            std::printf(", ");
            Count(m, "level", "levels");
            std::printf("\n");
        }
    }
    if (op.vtk) {
        VtkCounts c = WriteVtk("KAVOR.VTK", r, v, t);
        std::printf("KAVOR.VTK: ");
        Count(c.points, "point", "points");
        std::printf(", ");
        Count(c.cells, "cell", "cells");
        std::printf("\n");
    }
    return 0;
}
