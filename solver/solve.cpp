/* solve.cpp: Gaussian elimination with full pivoting on a table of rows
 *
 * The pivot of every step is the entry of largest magnitude in the remaining
 * submatrix, found as a row-major scan finds it (strictly greater wins, so
 * the diagonal wins every tie and a NaN never wins).  Every entry receives
 * the products and differences of the plain algorithm in step order, each
 * rounded on its own, and a step whose multiplier is below DBL_MIN never
 * touches a row; so the solution, the pivots and every reduced entry are the
 * same bits whichever way the work is arranged.  It is arranged in two ways.
 *
 * Deferred steps (large systems).  Only the pivot search needs whole rows,
 * and only rows that could hold the pivot.  Each row keeps a few tracked
 * entries (its largest at its last refresh), which receive every step at
 * once and so stay exact, Tm, the largest tracked magnitude, and Rb, a bound
 * on the magnitude of every other entry that grows with each step the row
 * has not received.  The pivot search refreshes (brings up to date) only the
 * rows whose bound could beat or tie the best exact candidate.  A row's
 * multiplier needs only its pivot-column entry, replayed through the steps
 * it has pending (a step at a time over many rows).  Every D steps
 * a block update brings all rows up to date at once, from cache, with the
 * block's column exchanges; a row is thus read once per block instead of
 * once per step.
 *
 * Eager steps (a few hundred rows left, or a matrix whose bounds hold no row
 * back).  One pass per step over the remaining submatrix: while it updates
 * a row it takes the row's largest magnitude over the columns that stay, so
 * that the next pivot is known when the pass ends; rows go through it two
 * at a time, with the pivot row shared.
 *
 * Column exchanges reach a finished row only before the back substitution,
 * in step order, which leaves it exactly as an exchange at every step would;
 * nothing reads it earlier.
 */
#include "solver/solve.h"

#include <cfloat>
#include <cmath>

#include "base/diag.h"
#include "solver/rowkernels.h"

static const char *const Singular = "simultaneous equations are singular (no solution)";

/* the most tracked entries per row; rows of a group of the block update;
   rows whose pivot-column entries are replayed together */
enum { TrackMax = 16, Group = 16, Chunk = 256 };
/* at a block's end a row is tracked anew when its bound is 1/Near of the
   last pivot's magnitude or more */
static const double Near = 8;
/* steps per block, tracked entries per row, rows left for the eager steps */
static int D = SolveSteps, Kt = SolveTracked, Tail = SolveTail;

static int N, K0;           /* order of the system; first step of the block */
static double **A, *B, *X;  /* the system; X[k] of a step done: its column exchange */
static const RowKernels *Kr;
/* by row position, moved with the row: */
static double *Fm;          /* multipliers of the block's steps: of step i and the
                               row at position r in Fm[i*N + r]; 0 once a
                               refresh has applied the step */
static double *Tv;          /* tracked values, Kt per row */
static int *Tc;             /* their columns in the block's layout, -1 when none */
static double *Tm, *Rb;     /* largest tracked magnitude; bound on the others */
static int *Ts;             /* the step the row's storage is current at; of a
                               finished row, the step whose column layout it has */
/* by step or column of the block: */
static double *Up;          /* the pivot rows of the block, D rows of N */
static int *Cur, *Inv;      /* block layout column at each position, and back */
static double Pv;           /* the magnitude of the last pivot */
static double *Sv;          /* D entries kept aside for a moment */
static double *Ac;          /* pivot-column entries of a chunk of rows */

void SetSolveBlocks(int d, int k, int tail)
{
    D = d < 1 ? 1 : d > BlockSteps ? BlockSteps : d;
    Kt = k < 1 ? 1 : k > TrackMax ? TrackMax : k;
    Tail = tail < 1 ? 1 : tail;
}

/* doubles of working storage of the deferred steps for n equations */
static size_t WorkCount(int n)
{
    size_t m = (size_t)n;
    size_t ints = m * Kt + 3 * m;
    return 2 * m * D + m * Kt + 2 * m + D + Chunk + (ints + 1) / 2;
}

size_t SolveWorkBytes(int n)
{
    return n > Tail ? WorkCount(n) * sizeof(double) : 0;
}

/* carves the working storage out of one counted block */
static void AllocWork(int n)
{
    double *w = (double *)AllocArray(149, WorkCount(n), sizeof(double));
    size_t m = (size_t)n;
    Fm = w, w += m * D;
    Up = w, w += m * D;
    Tv = w, w += m * Kt;
    Tm = w, w += m;
    Rb = w, w += m;
    Sv = w, w += D;
    Ac = w, w += Chunk;
    int *i = (int *)w;
    Tc = i, i += m * Kt;
    Ts = i, i += m;
    Cur = i, i += m;
    Inv = i;
}

/* the magnitude that the largest Kt + 1 entries of a[lo..hi) reach at least,
   or -1: the (Kt+1)-th largest of the maxima of stretches of the row, as Kt +
   1 stretches hold Kt + 1 entries of that magnitude or more */
static double Floor(const double *a, int lo, int hi)
{
    double m[TrackMax + 1];
    int cnt = 0, w = 32 * (1 + (hi - lo) / 2048); /* 32 to 64 stretches */
    for (int j = lo; j + w <= hi; j += w) {
        double v = Kr->max(a + j, w);
        if (cnt == Kt + 1 && !(v > m[Kt]))
            continue;
        int s = cnt < Kt + 1 ? cnt++ : Kt;
        while (s > 0 && v > m[s - 1]) {
            m[s] = m[s - 1];
            s--;
        }
        m[s] = v;
    }
    return cnt == Kt + 1 ? m[Kt] : -1;
}

/* sets row r's tracked entries to the Kt largest magnitudes of a[lo..hi)
   (NaN left out, the earlier entry first among equals), Tm to the largest
   and Rb to the next one, which bounds all the others (-1: none) */
static void Track(int r, const double *a, int lo, int hi)
{
    double m[TrackMax + 1];
    int c[TrackMax + 1], cnt = 0;
    /* an entry must beat th to enter the list: below the floor none can */
    double fl = Floor(a, lo, hi);
    double th = fl > 0 ? std::nextafter(fl, 0.0) : -1;
    for (int t = lo; (t += Kr->above(a + t, hi - t, th)) < hi; t++) {
        double v = std::fabs(a[t]);
        int s = cnt < Kt + 1 ? cnt++ : Kt;
        while (s > 0 && v > m[s - 1]) {
            m[s] = m[s - 1], c[s] = c[s - 1];
            s--;
        }
        m[s] = v, c[s] = t;
        if (cnt == Kt + 1)
            th = m[Kt];
    }
    double *tv = Tv + (size_t)r * Kt;
    int *tc = Tc + (size_t)r * Kt;
    for (int t = 0; t < Kt; t++) {
        tc[t] = t < cnt ? c[t] : -1;
        tv[t] = t < cnt ? a[c[t]] : 0;
    }
    Tm[r] = cnt > 0 ? m[0] : -1;
    Rb[r] = cnt == Kt + 1 ? m[Kt] : -1;
}

/* the value at step k of row r's entry in block column s: tracked, or the
   stored value through the row's pending steps */
static double Exact(int r, int s, int k)
{
    const int *tc = Tc + (size_t)r * Kt;
    for (int t = 0; t < Kt; t++)
        if (tc[t] == s)
            return Tv[(size_t)r * Kt + t];
    double a = A[r][s];
    for (int i = Ts[r] - K0; i < k - K0; i++) {
        double f = Fm[(size_t)i * N + r];
        if (!(std::fabs(f) < DBL_MIN)) {
            double t = f * Up[(size_t)i * N + s];
            a = a - t;
        }
    }
    return a;
}

/* brings row r up to step k inside the block and tracks its largest entries
   anew; the entries of the columns eliminated so far keep their values, and
   the multipliers of the steps applied become 0, so that the block update
   leaves them out */
static void Refresh(int r, int k)
{
    double *a = A[r], *sv = Sv;
    for (int i = K0; i < k; i++)
        sv[i - K0] = a[Cur[i]];
    if (Ts[r] < k)
        Kr->block(&a, 1, Fm + (size_t)(Ts[r] - K0) * N + r, N, Up + (size_t)(Ts[r] - K0) * N, N, k - Ts[r], K0, N);
    for (int i = Ts[r] - K0; i < k - K0; i++)
        Fm[(size_t)i * N + r] = 0;
    for (int i = K0; i < k; i++)
        a[Cur[i]] = NAN; /* out of the tracking */
    Track(r, a, K0, N);
    for (int i = K0; i < k; i++)
        a[Cur[i]] = sv[i - K0];
    Ts[r] = k;
}

/* the grown bound of a row's untracked entries after a step with
   multiplier magnitude g on a pivot row whose live entries have magnitudes
   at most um.  Each entry a becomes fl(a - fl(f*u)) with |a| <= r and
   |u| <= um.  Rounding to nearest is monotone and symmetric, so
   |fl(a - fl(f*u))| = fl(|a - fl(f*u)|) <= fl(|a| + fl(|f|*|u|))
   <= fl(r + fl(g*um)): the same operations on the bounds bound the result,
   overflow to +inf included.  The factors 1 + 2^-50 and the term 2^-1060
   only raise that (x*(1 + 2^-50) and x + 2^-1060 round to x or more), a
   margin that exceeds the rounding of all four operations (a relative
   2^-53 or an absolute 2^-1075 each) and so does not rest on the order in
   which the bound is evaluated. */
static double Grow(double r, double g, double um)
{
    const double up = 1 + 0x1p-50;
    return (r + g * um * up + 0x1p-1060) * up;
}

/* the pivot of step k: its row to *p and position to *q; ends the run when
   the remaining submatrix holds no magnitude of DBL_MIN or more.  Returns
   the number of rows refreshed for it. */
static int Pivot(int k, int *p, int *q)
{
    double d = Exact(k, Cur[k], k);
    *p = k, *q = k;
    if (std::isnan(d)) { /* the diagonal stays: nothing compares greater */
        if (Ts[k] < k)
            Refresh(k, k);
        return 0;
    }
    double v = std::fabs(d);
    for (int r = k; r < N; r++)
        if (Tm[r] > v)
            v = Tm[r], *p = r;
    /* every row that may hold a larger magnitude, or an equal one before the
       candidate, is made exact; one pass in row order suffices, since v only
       grows and the candidate only moves to a row already passed.  (A row
       just tracked never qualifies: its bound is at most its Tm, so at most
       v, and equal to v only at or after the candidate.) */
    int nref = 0;
    for (int r = k; r < N; r++) {
        double R = Rb[r];
        if (!(std::isnan(R) || (R >= DBL_MIN && (R > v || (R == v && r < *p)))))
            continue;
        Refresh(r, k);
        nref++;
        if (Tm[r] > v || (Tm[r] == v && r < *p))
            v = Tm[r], *p = r;
    }
    if (v < DBL_MIN)
        ErrorExit(175, "%s", Singular);
    if (Ts[*p] < k)
        Refresh(*p, k);
    if (*p != k || v != std::fabs(d)) {
        const double *a = A[*p];
        int c = k;
        while (!(std::fabs(a[Cur[c]]) == v))
            c++;
        *q = c;
    }
    return nref;
}

/* whether the bounds of more than half the rows from k on reach the
   largest tracked magnitude: then most of them would be refreshed for the
   pivot, and one pass per step costs less.  (Asked in the first block
   only: later, such bursts pass, and the strikes judge them.) */
static bool Crowded(int k)
{
    double v = -1;
    for (int r = k; r < N; r++)
        v = Tm[r] > v ? Tm[r] : v;
    int c = 0;
    for (int r = k; r < N; r++)
        c += std::isnan(Rb[r]) || (Rb[r] >= DBL_MIN && Rb[r] >= v);
    return 2 * c > N - k;
}

/* exchanges every per-row quantity of row positions i and j */
static void SwapRows(int i, int j)
{
    double t = B[i];
    B[i] = B[j], B[j] = t;
    double *a = A[i];
    A[i] = A[j], A[j] = a;
    t = Tm[i], Tm[i] = Tm[j], Tm[j] = t;
    t = Rb[i], Rb[i] = Rb[j], Rb[j] = t;
    int s = Ts[i];
    Ts[i] = Ts[j], Ts[j] = s;
    for (int e = 0; e < Kt; e++) {
        t = Tv[(size_t)i * Kt + e], Tv[(size_t)i * Kt + e] = Tv[(size_t)j * Kt + e], Tv[(size_t)j * Kt + e] = t;
        s = Tc[(size_t)i * Kt + e], Tc[(size_t)i * Kt + e] = Tc[(size_t)j * Kt + e], Tc[(size_t)j * Kt + e] = s;
    }
    for (int e = 0; e < D; e++)
        t = Fm[(size_t)e * N + i], Fm[(size_t)e * N + i] = Fm[(size_t)e * N + j], Fm[(size_t)e * N + j] = t;
}

/* a[r - r0], the entry in block column s of each row r0..r1-1 after the
   block's steps 0..j-1: the stored value through the steps the row has not
   received (a refresh has set the multipliers of the others to 0), a step
   at a time over all the rows.  Tracked entries need no lookup: they
   received the same operations in the same order. */
static void PivotColumn(int r0, int r1, int s, int j, double *a)
{
    for (int r = r0; r < r1; r++) {
        a[r - r0] = A[r][s];
        if (r + 16 < N) /* the first chunk's entries a few rows ahead */
            __builtin_prefetch(A[r + 16] + s, 1);
    }
    for (int i = 0; i < j; i++)
        Kr->column(a, Fm + (size_t)i * N + r0, Up[(size_t)i * N + s], r1 - r0);
}

/* row r at block step j, its pivot-column entry a now exact: the entry in
   place, its multiplier, its right-hand side, its tracked entries and its
   bound */
static void DeferRow(int r, int j, double a, double piv, const double *u, double um)
{
    const int s = Cur[K0 + j];
    A[r][s] = a;
    double f = a / piv;
    Fm[(size_t)j * N + r] = f;
    double *tv = Tv + (size_t)r * Kt;
    int *tc = Tc + (size_t)r * Kt;
    const bool skip = std::fabs(f) < DBL_MIN;
    double mx = -1;
    for (int t = 0; t < Kt; t++) {
        if (tc[t] == s)
            tc[t] = -1; /* eliminated: out of the tracking */
        if (tc[t] < 0)
            continue;
        if (!skip) {
            double w = f * u[tc[t]];
            tv[t] = tv[t] - w;
        }
        if (std::fabs(tv[t]) > mx)
            mx = std::fabs(tv[t]);
    }
    Tm[r] = mx;
    if (skip)
        return;
    B[r] -= f * B[K0 + j];
    if (std::isnan(f))
        Rb[r] = -1; /* every other entry is NaN now, and stays so */
    else if (Rb[r] >= 0)
        Rb[r] = Grow(Rb[r], std::fabs(f), um);
}

/* step k with pivot (p, q), deferred: the exchanges, the pivot row kept for
   the block, and for each row below its multiplier, its right-hand side,
   its tracked entries and its bound; the pivot-column entry stays in the
   row as the plain algorithm leaves it */
static void Defer(int k, int p, int q, int *Pc)
{
    if (p != k)
        SwapRows(k, p);
    X[k] = q;
    if (q != k) {
        int t = Pc[k];
        Pc[k] = Pc[q], Pc[q] = t;
        t = Cur[k];
        Cur[k] = Cur[q], Cur[q] = t;
        Inv[Cur[k]] = k, Inv[Cur[q]] = q;
    }
    const int s = Cur[k], j = k - K0;
    const double *ak = A[k];
    const double piv = ak[s];
    Pv = std::fabs(piv);
    double *u = Up + (size_t)j * N;
    for (int c = K0; c < N; c++)
        u[c] = ak[c];
    for (int i = K0; i <= k; i++)
        u[Cur[i]] = 0; /* eliminated: read by no later step */
    double um = Kr->max(u + K0, N - K0);
    if (um < 0)
        um = 0;
    Ts[k] = K0; /* finished, in the block's column layout */

    for (int r0 = k + 1; r0 < N; r0 += Chunk) {
        int r1 = r0 + Chunk < N ? r0 + Chunk : N;
        PivotColumn(r0, r1, s, j, Ac);
        for (int r = r0; r < r1; r++) {
            if (r + Chunk < N) /* the next chunk's pivot-column entries */
                __builtin_prefetch(A[r + Chunk] + s, 1);
            DeferRow(r, j, Ac[r - r0], piv, u, um);
        }
    }
}

/* the block's column exchanges on the entries of one row, in step order:
   from the block's layout to the final one */
static void Exchange(double *a, int k1)
{
    for (int i = K0; i < k1; i++) {
        int q = (int)X[i];
        double t = a[i];
        a[i] = a[q], a[q] = t;
    }
}

/* row r's tracked entries and bound kept through the block's end, their
   columns moved to the final layout: they received every step, and the
   bound holds whatever the layout */
static void Keep(int r)
{
    int *tc = Tc + (size_t)r * Kt;
    for (int t = 0; t < Kt; t++)
        if (tc[t] >= 0)
            tc[t] = Inv[tc[t]];
}

/* ends the block at step k1: the block's column exchanges, which put the
   eliminated columns K0..k1-1 apart, then every remaining row receives the
   block's steps on the columns that stay (rows in groups that stay in
   cache, the pivot rows in column panels) and is tracked anew (when track
   is false, only its largest magnitude is taken, to Tm).  A row whose
   bound lies far below the pivots keeps its tracked entries instead.  An exchange
   moves an entry with its column, so before or after the steps is the
   same. */
static void EndBlock(int k1, bool track)
{
    const int m = k1 - K0, P = 512;
    for (int i = 0; i < m; i++)
        Exchange(Up + (size_t)i * N, k1);
    for (int g = k1; g < N; g += Group) {
        int ge = g + Group < N ? g + Group : N;
        for (int r = g; r < ge; r++)
            Exchange(A[r], k1);
        /* every row from the block's first step: a refresh has set the
           multipliers of the steps it applied to 0 */
        for (int c0 = k1; c0 < N; c0 += P) {
            int c1 = c0 + P < N ? c0 + P : N;
            for (int r = g; r < ge; r += 4)
                Kr->block(A + r, ge - r < 4 ? ge - r : 4, Fm + r, N, Up, N, m, c0, c1);
        }
        for (int r = g; r < ge; r++) {
            if (!track)
                Tm[r] = Kr->max(A[r] + k1, N - k1);
            else if (Rb[r] * Near < Pv)
                Keep(r);
            else
                Track(r, A[r], k1, N);
            Ts[r] = k1;
        }
    }
    for (int c = 0; c < N; c++)
        Cur[c] = Inv[c] = c;
    K0 = k1;
}

/* steps from k0 on, deferred, while they pay; returns the first step left
   for the eager pass (n - 1 when none) */
static int DeferredSteps(int *Pc)
{
    const int n = N;
    int k = 0, nref = 0, strikes = 0;
    K0 = 0;
    for (int c = 0; c < n; c++) {
        Cur[c] = Inv[c] = c;
        Ts[c] = 0;
        Track(c, A[c], 0, n);
    }
    while (k < n - 1) {
        if (K0 == 0 && Crowded(k)) { /* a matrix like a random one */
            EndBlock(k, false);
            break;
        }
        Fprint(stderr, "\rsolving simultaneous equation %li", (long)(k + 1));
        int p, q;
        nref += Pivot(k, &p, &q);
        Defer(k, p, q, Pc);
        k++;
        /* a block that refreshes on demand more than one row in four per
           step counts against deferring, one that refreshes more than one
           in two counts twice; two counts end it.  (A refresh costs about
           one pass over its row, and the bursts of refreshes where the
           largest entries run out pass.) */
        double load = (double)(n - K0) * (k - K0);
        int bad = (double)nref * 2 > load ? 2 : (double)nref * 4 > load;
        if (k - K0 == D || k == n - 1 || n - k <= Tail || bad) {
            strikes += bad;
            bool last = n - k <= Tail || strikes >= 2;
            EndBlock(k, !last);
            nref = 0;
            if (last)
                break;
        }
    }
    return k;
}

/* the first column c in k..n-1 of row a with |a[c]| equal to the row's
   largest magnitude v */
static int FirstAt(const double *a, int k, int n, double v)
{
    int c = k;
    while (c < n - 1 && !(std::fabs(a[c]) == v))
        c++;
    return c;
}

/* steps k0..n-2 as one pass each over the remaining submatrix, every row
   current at k0 in its layout; X[r] holds each row's largest magnitude over
   the columns k0..n-1 (NaN left out, -1 when none) */
static void EagerSteps(int k0, int *Pc)
{
    const int n = N;
    double **a_ = A, *b = B, *x = X;
    for (int k = k0; k < n - 1; k++) {
        Fprint(stderr, "\rsolving simultaneous equation %li", (long)(k + 1));

        /* the row-major scan's winner: the first row whose maximum beats all
           before it and the diagonal, at its first entry of that magnitude */
        double best = std::fabs(a_[k][k]);
        int p = k, q = k;
        bool moved = false;
        for (int r = k; r < n; r++)
            if (x[r] > best) {
                best = x[r];
                p = r;
                moved = true;
            }
        if (moved)
            q = FirstAt(a_[p], k, n, best);
        if (best < DBL_MIN)
            ErrorExit(175, "%s", Singular);

        if (p != k) { /* rows move by pointer; b and the row maximum follow */
            double t = b[k];
            b[k] = b[p];
            b[p] = t;
            double *a = a_[k];
            a_[k] = a_[p];
            a_[p] = a;
            x[p] = x[k];
        }
        x[k] = q;
        double *ak = a_[k];
        if (q != k) { /* the rows from k down now; the rows above later */
            int t = Pc[k];
            Pc[k] = Pc[q];
            Pc[q] = t;
            double v = ak[k];
            ak[k] = ak[q];
            ak[q] = v;
        }

        const double piv = ak[k];
        const int m = n - k - 1; /* the columns that stay: k+1..n-1 */
        double *wait = NULL;     /* a row to update with the next one */
        double fw = 0;
        int rw = 0;
        for (int r = k + 1; r < n; r++) {
            double *ar = a_[r];
            if (r + 2 < n) { /* the entries of a row ahead that are read alone */
                __builtin_prefetch(a_[r + 2] + k, 1);
                __builtin_prefetch(a_[r + 2] + q, 1);
            }
            if (q != k) {
                double v = ar[k];
                ar[k] = ar[q];
                ar[q] = v;
            }
            double f = ar[k] / piv;
            if (std::fabs(f) < DBL_MIN) {
                /* negligible: the row, b[r] too, stays.  Its maximum over
                   k..n-1 still holds for k+1..n-1 unless the entry that left
                   the range, now in column k, may have held it. */
                if (!(std::fabs(ar[k]) < x[r]))
                    x[r] = Kr->max(ar + k + 1, m);
                continue;
            }
            b[r] -= f * b[k];
            if (!wait) {
                wait = ar, fw = f, rw = r;
                continue;
            }
            Kr->update2(wait + k + 1, ar + k + 1, ak + k + 1, fw, f, m, &x[rw], &x[r]);
            wait = NULL;
        }
        if (wait)
            x[rw] = Kr->update(wait + k + 1, ak + k + 1, fw, m);
    }
}

/* x from the reduced system: the finished rows receive the column exchanges
   they missed, then back substitution and the caller's order */
static void BackSubstitute(int ke, const int *Pc)
{
    const int n = N;
    double *b = B, *x = X;
    for (int r = 0; r < n - 1; r++) {
        double *a = A[r];
        for (int k = r < ke && Ts ? Ts[r] : r + 1; k < n - 1; k++) {
            int q = (int)x[k];
            if (q != k) {
                double v = a[k];
                a[k] = a[q];
                a[q] = v;
            }
        }
    }

    x[n - 1] = b[n - 1] / A[n - 1][n - 1];
    for (int r = n - 2; r >= 0; r--) {
        const double *a = A[r];
        double s = 0.0;
        for (int c = r + 1; c < n; c++)
            s += a[c] * x[c];
        x[r] = (b[r] - s) / a[r];
    }

    /* back to the caller's order, through b as scratch */
    for (int c = 0; c < n; c++)
        b[c] = x[c];
    for (int c = 0; c < n; c++)
        x[Pc[c]] = b[c];
}

/* solves A x = b; A and b are destroyed */
void SolveLinear(double **a, double *b, double *x, int n)
{
    if (n < 1)
        ErrorExit(137, "no simultaneous equations");
    if (n == 1) { /* no pivoting to do: nothing allocated, nothing printed */
        if (std::fabs(a[0][0]) < DBL_MIN)
            ErrorExit(143, "%s", Singular);
        x[0] = b[0] / a[0][0];
        return;
    }

    /* Pc[c]: the caller's index of the unknown that column c now holds */
    int *Pc = (int *)AllocArray(148, (size_t)n, sizeof(int));
    for (int c = 0; c < n; c++)
        Pc[c] = c;
    N = n, A = a, B = b, X = x;
    Kr = Kernels();
    Ts = NULL;

    int ke = 0; /* the first eager step */
    double *work = NULL;
    if (n > Tail) {
        AllocWork(n);
        work = Fm;
        ke = DeferredSteps(Pc);
        for (int r = ke; r < n; r++)
            x[r] = Tm[r];
    } else
        for (int r = 0; r < n; r++)
            x[r] = Kr->max(a[r], n);
    EagerSteps(ke, Pc);

    /* the step loop never tests the last diagonal entry */
    if (std::fabs(a[n - 1][n - 1]) < DBL_MIN)
        ErrorExit(218, "%s", Singular);
    BackSubstitute(ke, Pc);

    FreeArray(Pc);
    FreeArray(work);
    Ts = NULL;
    Fprint(stderr, "\r");
    PrintLabel(stdout, "simultaneous equations");
    Fprint(stdout, "%li\n", (long)n);
}
