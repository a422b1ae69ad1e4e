/* rows.h: the rows of reals of the velocity and triangle files, each value
 * as "%.9lG" with an exponent of at least three digits, separated by blanks,
 * the line ended by "\r\n"
 */
#ifndef KAVOR_ROWS_H
#define KAVOR_ROWS_H

#include <cstdio>

/* the most characters of a row of n values, its line end included */
constexpr int RowBytes(int n)
{
    return 17 * n + 1;
}

/* formats the n values of v (at most 16) as one row at p; returns its
   length */
int FormatRow(char *p, const double *v, int n);

/* writes the n values of v as one row */
void WriteRow(FILE *f, const double *v, int n);

/* the row x, y, u, v, U of the velocity file */
static inline void WriteRow5(FILE *f, double a, double b, double c, double d, double e)
{
    double v[5] = {a, b, c, d, e};
    WriteRow(f, v, 5);
}

#endif
