/* plots.h: the potential triangles and the two command files of the
 * plotting program
 */
#ifndef KAVOR_PLOTS_H
#define KAVOR_PLOTS_H

#include <cstdio>

struct Run;

/* cuts the grid into triangles, writes them and the contour command file */
void WriteContours(Run *R, const char *trifile, const char *cmdfile);

/* the triangle lines of a stretch of cells being written at p, and their
   extents: lowest and highest potential, x and y */
struct Tris {
    char *p;
    double e[6];
};

/* writes one triangle line at t->p and widens t's extents */
void WriteTriangle(Tris *t, double x1, double y1, double s1, double x2, double y2, double s2, double x3, double y3,
                   double s3);

/* writes the vector command file with a window fitted to the boundaries */
void WriteVectorPlot(Run *R, const char *name);

#endif
