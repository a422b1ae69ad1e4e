/* main.cpp: kavor-plot, run in the directory of a finished KAVOR run.
 *
 * Reads the outline, the velocity rows, the potential triangles, the two
 * command files and, for the VTK file, the results table of the run, then
 * writes the vector picture KAVOR.SVG, after a grid run the contour
 * picture KAV0R.SVG, and on request the VTK file KAVOR.VTK.  Every file is
 * read before one is written, so a bad file leaves none.
 */
#include <cstring>

#include "plot/plot.h"

static const char *Usage =
    "usage: kavor-plot [--lines] [--all-arrows] [--vtk]\n"
    "Run it in the directory of a finished KAVOR run. It reads KAVOR.P2D,\n"
    "KAVOR.QM4 and, when they are there, KAVOR.V2D, KAV0R.QM4 and KAVOR.TRI,\n"
    "and writes the vector picture KAVOR.SVG and, after a grid run, the\n"
    "contour picture KAV0R.SVG; with --vtk it also reads KAVOR.OUT.\n"
    "  --lines       contours without colour fill, each line coloured by its level\n"
    "  --all-arrows  an arrow at every velocity point, not at most 30 across\n"
    "  --vtk         also write KAVOR.VTK (legacy VTK) for ParaView or VisIt\n";

/* the settings of the command line */
struct Opts {
    int fill, all, vtk;
};

/* the settings from the arguments, each given at most once; ends the run
   on a bad one */
static Opts Options(int argc, char **argv)
{
    Opts o{1, 0, 0};
    int lines = 0;
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        int *f = !std::strcmp(a, "--lines") ? &lines : !std::strcmp(a, "--all-arrows") ? &o.all
                                                    : !std::strcmp(a, "--vtk")          ? &o.vtk
                                                                                        : nullptr;
        if (argc == 2 && !std::strcmp(a, "--help")) {
            std::fputs(Usage, stdout);
            std::exit(0);
        }
        if (!f || *f) {
            std::fputs(Usage, stderr);
            std::exit(1);
        }
        *f = 1;
    }
    o.fill = !lines;
    return o;
}

/* n and the singular or plural word */
static void Count(long n, const char *one, const char *many)
{
    std::printf("%ld %s", n, n == 1 ? one : many);
}

int main(int argc, char **argv)
{
    Opts op = Options(argc, argv);
    std::vector<Ring> r = ReadOutline("KAVOR.P2D");
    int nb = (int)r.size();
    /* the vector command file must belong to the same run; the pictures
       show the boundaries' extent rather than its window */
    ReadVectorCommand("KAVOR.QM4", nb);
    std::vector<Vel> v;
    int hasv = ReadVelocity("KAVOR.V2D", v);
    Levels l;
    int grid = ReadContourCommand("KAV0R.QM4", l);
    std::vector<Tri> t;
    if (grid)
        t = ReadTriangles("KAVOR.TRI");
    /* every run writes the results table, and only the VTK file needs it */
    if (op.vtk)
        ReadResults("KAVOR.OUT", r);

    Win e = Bounds(r);
    int n = DrawVectors("KAVOR.SVG", e, r, v, hasv, Pick{grid, op.all});
    std::printf("KAVOR.SVG: ");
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
        std::printf("KAV0R.SVG: not written, no contour command file KAV0R.QM4 (no grid in this run)\n");
    else {
        int m = DrawContours("KAV0R.SVG", e, r, l, t, op.fill);
        std::printf("KAV0R.SVG: ");
        Count((long)t.size(), "triangle", "triangles");
        std::printf(", ");
        Count(m, "level", "levels");
        std::printf("\n");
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
