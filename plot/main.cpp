/* main.cpp: kavor-plot, run on the directory of a finished KAVOR run.
 *
 * Reads the outline, the full-precision results table, the velocity rows
 * and the two command files of the run, prints the length, net flux and
 * range of U of every boundary, and of every boundary group that the input
 * file names, then writes the vector picture KAVOR.SVG, after a grid run
 * the contour picture KAV0R.SVG over the region's own triangulation (or
 * both as PNG or PDF, or under names of the user's), and on request the
 * VTK files KAVOR.VTK (legacy) and KAVOR.VTU (XML, which meshio reads)
 * and the field's table KAVORV2D.CSV.  Every file is
 * read before one is written, so a bad file leaves none.
 */
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "plot/plot.h"

static const char *Usage =
    "usage: kavor-plot [--arrows gradient|flux|velocity] [--arrow-scale S] [--levels N|A:STEP:B]\n"
    "                  [--labels] [--lines] [--all-arrows] [--window X0:X1:Y0:Y1] [--title TEXT]\n"
    "                  [--format svg|png|pdf] [-o NAME] [--input FILE] [--vtk] [--vtu] [--csv]\n"
    "                  [--dir DIRECTORY | DIRECTORY]\n"
    "       kavor-plot --help | --version\n"
    "Reads the result files of the KAVOR run in DIRECTORY (the current one by\n"
    "default; kavor --dir DIRECTORY writes them there): KAVOR.P2D, KAVOR.CSV,\n"
    "KAVOR.QM4 and, when they are there, KAVOR.V2D and KAV0R.QM4. Prints the\n"
    "length, net flux and range of U of every boundary, and writes there the\n"
    "vector picture KAVOR.SVG and, after a grid run, the contour picture\n"
    "KAV0R.SVG (both .PNG or .PDF with --format).\n"
    "  --arrows A    the arrows show grad U (gradient, the default), the flux\n"
    "                -grad U (flux) or the velocity (dU/dy, -dU/dx) of the flow\n"
    "                whose stream function is U (velocity)\n"
    "  --arrow-scale S  a vector of length 1 is an arrow S units of x and y long\n"
    "                (by default the longest fills 0.9 of the arrows' spacing, but\n"
    "                1.5 times the 95th percentile at most); longer arrows are cut\n"
    "                to 0.9 of the spacing and drawn in orange\n"
    "  --levels N    about N contour levels at multiples of a round step (1, 2, 2.5\n"
    "                or 5 times a power of ten) over the whole range of U; 12 by\n"
    "                default\n"
    "  --levels A:STEP:B  the levels A, A+STEP, ... up to B (at most 1001)\n"
    "  --labels      the value of each contour line written on it\n"
    "  --lines       contours without colour fill, each line coloured by its level\n"
    "  --all-arrows  an arrow at every point, not at most 30 across\n"
    "  --window X0:X1:Y0:Y1  the pictures show that part of the region only,\n"
    "                its arrows and levels chosen for it\n"
    "  --title TEXT  the title above both pictures (UTF-8)\n"
    "  --format F    the pictures as svg (the default), png or pdf\n"
    "  -o NAME       the pictures NAME-vectors.SVG and NAME-contours.SVG (or\n"
    "                .PNG, .PDF) in DIRECTORY\n"
    "  --input FILE  the run's input file: prints the length, net flux and\n"
    "                range of U of each boundary group kavor-mesh names in it\n"
    "  --vtk         also write KAVOR.VTK (legacy VTK) for ParaView or VisIt\n"
    "  --vtu         also write KAVOR.VTU (VTK XML), which meshio reads as well,\n"
    "                the boundaries as line cells\n"
    "  --csv         also write KAVORV2D.CSV, the field x,y,U,dU/dx,dU/dy\n"    "  --dir DIRECTORY  the run's directory, as the argument DIRECTORY\n"
    "  --help        print this and exit\n"
    "  --version     print the version and exit\n";

/* the settings of the command line */
struct Opts {
    int fill, all, vtk, vtu, kind, labels, fmt, csv, zoom;
    LevelAsk ask;
    const char *dir, *title, *name, *input;
    double scale;
    Win w;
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

/* the window that a asks for: "X0:X1:Y0:Y1" with X0 < X1 and Y0 < Y1 */
static Win WindowOf(const char *a)
{
    const char *bad = "--window takes X0:X1:Y0:Y1 with X0 < X1 and Y0 < Y1, not '%s'";
    if (!a)
        Misuse(bad, "");
    std::string s = a;
    for (char &c : s)
        if (c == ':')
            c = ' ';
    double v[4];
    if (std::count(s.begin(), s.end(), ' ') != 3 || s.find("  ") != std::string::npos || s[0] == ' ' ||
        Numbers(s, v, 4) != 4 || !(v[0] < v[1] && v[2] < v[3]) || std::fabs(v[0]) > 1e100 ||
        std::fabs(v[1]) > 1e100 || std::fabs(v[2]) > 1e100 || std::fabs(v[3]) > 1e100)
        Misuse(bad, a);
    return Win{v[0], v[1], v[2], v[3]};
}

/* the settings from the arguments, each given at most once; ends the run
   on a bad one */
static Opts Options(int argc, char **argv)
{
    Opts o{1, 0, 0, 0, Gradient, 0, FmtSvg, 0, 0, LevelAsk{12, 0, 0, 0}, ".", nullptr, nullptr, nullptr, 0, Win{}};
    int lines = 0, arrows = 0, dir = 0, levels = 0, title = 0, format = 0, scale = 0, name = 0, input = 0;
    int dirs = 0; /* the directory given as --dir DIR or as the argument: once */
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
                 : !std::strcmp(a, "--vtu")        ? &o.vtu
                 : !std::strcmp(a, "--arrows")     ? &arrows
                 : !std::strcmp(a, "--levels")     ? &levels
                 : !std::strcmp(a, "--labels")     ? &o.labels
                 : !std::strcmp(a, "--title")      ? &title
                 : !std::strcmp(a, "--format")     ? &format
                 : !std::strcmp(a, "--arrow-scale") ? &scale
                 : !std::strcmp(a, "--window")     ? &o.zoom
                 : !std::strcmp(a, "-o")           ? &name
                 : !std::strcmp(a, "--input")      ? &input
                 : !std::strcmp(a, "--csv")        ? &o.csv
                 : !std::strcmp(a, "--dir")        ? &dirs
                 : a[0] != '-'                     ? &dir
                                                   : nullptr;
        if (!f)
            Misuse("unknown option %s", a);
        int takes = f == &arrows || f == &levels || f == &title || f == &format || f == &scale || f == &o.zoom ||
                    f == &name || f == &input || f == &dirs;
        const char *val = takes ? (i + 1 < argc ? argv[i + 1] : nullptr) : nullptr;
        if (f == &dirs || f == &dir) {
            const char *d = f == &dir ? a : val;
            if (!d || !*d)
                Misuse("--dir takes a directory%s", "");
            if (dir || dirs)
                Misuse("more than one directory: %s", d);
            o.dir = d;
        } else if (*f)
            Misuse("%s given twice", a);
        *f = 1;
        i += takes;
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
        if (f == &o.zoom)
            o.w = WindowOf(val);
        if (f == &scale) {
            double s;
            if (!val || Numbers(val, &s, 1) != 1 || !(s > 0) || s > 1e100)
                Misuse("--arrow-scale takes a number above 0, not '%s'", val ? val : "");
            o.scale = s;
        }
        if ((f == &name || f == &input) && (!val || !*val))
            Misuse("%s takes a name", a);
        if (f == &name)
            o.name = val;
        if (f == &input)
            o.input = val;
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

/* the line of a VTK file written: its name, points and cells */
static void PrintVtkCounts(const char *name, VtkCounts c)
{
    std::printf("%s: ", name);
    Count(c.points, "point", "points");
    std::printf(", ");
    Count(c.cells, "cell", "cells");
    std::printf("\n");
}

/* the line of a boundary's or a group's sums, after its name; a flux
   beyond the doubles' range is said so, not printed as INF or NAN */
static void Sums(const char *what, const Flux &f)
{
    char fl[40] = "beyond 1.8E+308";
    if (std::isfinite(f.flux))
        std::snprintf(fl, sizeof fl, "%.9G", f.flux);
    std::printf("%s: length %.9G, net flux %s, U from %.9G to %.9G\n", what, f.len, fl, f.umin, f.umax);
}

/* the sources' line: their count and total, the density's, and the sum
   of the boundaries' net fluxes and the totals, zero to rounding */
static void Balance(const std::vector<Flux> &f, const std::vector<Src> &s)
{
    double out = 0, q = 0, d = 0;
    long n = 0;
    for (const Flux &b : f)
        out += b.flux;
    for (const Src &k : s)
        k.density ? d += k.total : (q += k.total, n++);
    std::printf("sources: %ld point%s, total %.9G; density total %.9G; boundaries' net flux %.9G; sum %.2E\n", n,
                n == 1 ? "" : "s", q, d, out, out + q + d);
}

int main(int argc, char **argv)
{
    /* a file beyond ulimit -f fails its write, which is reported, rather
       than the signal ending the program with a temporary file left */
    std::signal(SIGXFSZ, SIG_IGN);
    Opts op = Options(argc, argv);
    /* the input file where the command was given, the run's files in its
       directory */
    Lines in;
    if (op.input)
        LoadText(in, op.input, 1);
    if (chdir(op.dir) != 0)
        Fail("can't enter %s: %s", op.dir, std::strerror(errno));
    /* kavor writes the vector command file last, and a run that fails or
       is stopped leaves none of its own and none of an earlier run's */
    struct stat st;
    if (stat("KAVOR.QM4", &st) != 0 && errno == ENOENT && stat("KAVOR.OUT", &st) == 0)
        Fail("no KAVOR.QM4 beside KAVOR.OUT: the run in %s did not complete", op.dir);
    std::vector<Ring> r = ReadOutline("KAVOR.P2D");
    int nb = (int)r.size();
    /* the vector command file must belong to the same run; the pictures
       show the boundaries' extent rather than its window */
    ReadVectorCommand("KAVOR.QM4", nb);
    std::vector<Node> a = ReadTable("KAVOR.CSV");
    MatchTable("KAVOR.CSV", a, r);
    std::vector<Group> gr;
    if (op.input)
        gr = ReadGroups(in, a);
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
        pl = PlanContours(r, l, t, op.ask, op.zoom ? &op.w : nullptr);
    for (const Flux &f : NetFlux(a))
        Sums(("boundary " + std::to_string(f.b)).c_str(), f);
    std::vector<Flux> gf = GroupFlux(a, gr);
    for (size_t i = 0; i < gf.size(); i++)
        Sums(("group \"" + gr[i].name + "\"").c_str(), gf[i]);
    std::vector<Src> src;
    if (ReadSources("KAVORSRC.CSV", src)) {
        Stale("KAVORSRC.CSV");
        Balance(NetFlux(a), src);
    }
    Win e = op.zoom ? op.w : Bounds(r);
    std::string vn = PicName(op.name ? std::string(op.name) + "-vectors" : "KAVOR", op.fmt),
                cn = PicName(op.name ? std::string(op.name) + "-contours" : "KAV0R", op.fmt);
    int n = DrawVectors(vn.c_str(), e, r, v, hasv,
                        Pick{grid, op.all, op.kind, op.fmt, op.title, op.scale, op.zoom, src.empty() ? nullptr : &src});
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
        int m = DrawContours(cn.c_str(), e, r, pl, t,
                             Look{op.fill, op.labels, op.ask, op.fmt, op.title, op.zoom, src.empty() ? nullptr : &src});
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
    if (op.vtk)
        PrintVtkCounts("KAVOR.VTK", WriteVtk("KAVOR.VTK", r, v, t));
    if (op.vtu)
        PrintVtkCounts("KAVOR.VTU", WriteVtu("KAVOR.VTU", r, v, t));
    if (op.csv && !hasv)
        std::printf("KAVORV2D.CSV: not written, no velocity file KAVOR.V2D\n");
    else if (op.csv) {
        WriteFieldCsv("KAVORV2D.CSV", v);
        std::printf("KAVORV2D.CSV: ");
        Count((long)v.size(), "row", "rows");
        std::printf("\n");
    }
    return 0;
}
