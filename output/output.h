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

/* the boundary outline: one closed polygon per boundary, in stored order */
void WriteBoundaries(Run *R, const char *name);

#endif
