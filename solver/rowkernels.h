/* rowkernels.h: the inner loops of the elimination, written once over a
 * vector of lanes and compiled for every instruction set; the set in use is
 * the one solver/isa.h chooses for the processor at hand.
 *
 * Every version computes each entry as one product followed by one
 * difference, each rounded on its own (never a fused multiply-add), so all of
 * them give the same bits; they differ only in how many entries they take at
 * once.  Magnitudes are compared as the plain scan does: a NaN never counts.
 */
#ifndef KAVOR_ROWKERNELS_H
#define KAVOR_ROWKERNELS_H

/* the most steps one call of block takes */
enum { BlockSteps = 64 };

struct RowKernels {
    /* a[c] = a[c] - f*p[c] for c < m; returns the largest |a[c]| after the
       update, NaN left out, or -1 when every entry is NaN */
    double (*update)(double *a, const double *p, double f, int m);
    /* update for two rows a and b with the same p, multipliers f and g;
       their results to *ma and *mb (two streams at once keep more of the
       memory busy) */
    void (*update2)(double *a, double *b, const double *p, double f, double g, int m, double *ma, double *mb);
    /* the largest |a[c]| for c < m, NaN left out, or -1 when there is none */
    double (*max)(const double *a, int m);
    /* the first c < m with |a[c]| > th (a NaN never is), or m when none */
    int (*above)(const double *a, int m, double th);
    /* m elimination steps on the entries c0..c1-1 of nr <= 4 rows a[t]: for
       i = 0..m-1 in order, a[t][c] = a[t][c] - f[t+i*ldf]*u[i*ldu+c], a step
       whose multiplier has magnitude below DBL_MIN left out entirely */
    void (*block)(double *const *a, int nr, const double *f, int ldf, const double *u, int ldu, int m, int c0,
                  int c1);
    /* one step on the pivot-column entries of m rows: a[r] = a[r] -
       f[r]*u, a multiplier of magnitude below DBL_MIN left out */
    void (*column)(double *a, const double *f, double u, int m);
    const char *name;
};

/* the kernels of the instruction set in use (Isa) */
const RowKernels *Kernels(void);

/* the kernels of the instruction set isa, or NULL when this processor or
   this build lacks it */
const RowKernels *KernelsFor(int isa);

#endif
