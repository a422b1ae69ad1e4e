/* output.h: the result files written after the boundary solution */
#ifndef KAVOR_OUTPUT_H
#define KAVOR_OUTPUT_H

struct Run;

/* the results table: U, dU/dN and dU/dT of every boundary point in input order */
void WriteResults(Run *R, const char *name);

/* the same values in full ("%.17G") as comma-separated rows with a header
   line, one per boundary point in input order; the file is written without
   a console label */
void WriteTable(Run *R, const char *name);

/* with sources or a density (an extended run), their table in full: a row
   "point,x,y,Q,Q" per source and "density,xc,yc,f,f times the net area",
   (xc, yc) the centroid; nothing is written without them */
void WriteSourceTable(Run *R, const char *name);

/* the boundary outline: one closed polygon per boundary, in stored order */
void WriteBoundaries(Run *R, const char *name);

#endif
