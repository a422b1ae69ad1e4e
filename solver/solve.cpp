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

#include <cassert>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "base/check.h"
#include "base/diag.h"
#include "base/threads.h"
#include "model/model.h"
#include "solver/rowkernels.h"

static const char *const Singular = "simultaneous equations are singular (no solution)";

/* the most tracked entries per row; rows of a group of the block update;
   rows whose pivot-column entries are replayed together */
enum {
    TrackMax = 16, /* the largest shape the tests set; it sizes the lists of Floor and Track */
    Group = 16,    /* 16 rows of n entries (1 MB at n = 8000) stay in L2 from exchanges to tracking */
    Chunk = 256    /* its 2 KB stay in L1 through the steps, its work hides the next chunk's fetch */
};
/* at a block's end a row is tracked anew when its bound is 1/Near of the
   last pivot's magnitude or more (one that far below seldom nears a pivot within a block) */
static const double Near = 8;

/* the shape the next solve takes: steps per block, tracked entries per row,
   rows left for the eager steps */
static struct {
    int D, Kt, Tail;
} Shape = {SolveSteps, SolveTracked, SolveTail};

/* the state of one solve.  A row's quantities are kept by row position and
   move with the row, and a routine over a stretch of rows touches those
   rows' quantities alone, so stretches can go to different workers; the
   block's quantities are written by the step, between such stretches. */
struct Elim {
    Run *R;                 /* the run: its blocks, its console, its stop */
    int N, D, Kt, Tail;     /* order of the system; its shape */
    int K0;                 /* first step of the block */
    double **A, *B;         /* the system, rows by position */
    int *Q;                 /* Q[k] of a step done: its column exchange */
    const RowKernels *Kr;
    /* by row position, moved with the row: */
    double *Fm;             /* multipliers of the block's steps: of step i and the
                               row at position r in Fm[i*N + r]; 0 once a
                               refresh has applied the step */
    double *Tv;             /* tracked values, Kt per row */
    int *Tc;                /* their columns in the block's layout, -1 when none */
    double *Tm, *Rb;        /* largest tracked magnitude; bound on the others */
    int *Ts;                /* the step the row's storage is current at; of a
                               finished row, the step whose column layout it has;
                               NULL without deferred steps */
    /* by step or column of the block: */
    double *Up;             /* the pivot rows of the block, D rows of N */
    int *Cur, *Inv;         /* block layout column at each position, and back */
    double Pv;              /* the magnitude of the last pivot */
};

/* the scratch of one worker */
struct ElimWork {
    double *Sv;             /* D entries kept aside for a moment */
    double *Ac;             /* pivot-column entries of a chunk of rows */
};

void SetSolveBlocks(int d, int k, int tail)
{
    Shape.D = d < 1 ? 1 : d > BlockSteps ? BlockSteps : d;
    Shape.Kt = k < 1 ? 1 : k > TrackMax ? TrackMax : k;
    Shape.Tail = tail < 1 ? 1 : tail;
}

/* doubles of working storage of the deferred steps for n equations */
static size_t WorkCount(int n)
{
    size_t m = (size_t)n;
    size_t ints = m * Shape.Kt + 3 * m;
    return 2 * m * Shape.D + m * Shape.Kt + 2 * m + Shape.D + Chunk + (ints + 1) / 2;
}

size_t SolveWorkBytes(int n)
{
    return n > Shape.Tail ? WorkCount(n) * sizeof(double) : 0;
}

/* carves the working storage out of one counted block; returns the block */
static double *AllocWork(Elim &S, ElimWork &W)
{
    double *w0 = (double *)AllocArray(S.R, 149, WorkCount(S.N), sizeof(double)), *w = w0;
    size_t m = (size_t)S.N;
    S.Fm = w, w += m * S.D;
    S.Up = w, w += m * S.D;
    S.Tv = w, w += m * S.Kt;
    S.Tm = w, w += m;
    S.Rb = w, w += m;
    W.Sv = w, w += S.D;
    W.Ac = w, w += Chunk;
    int *i = (int *)w;
    S.Tc = i, i += m * S.Kt;
    S.Ts = i, i += m;
    S.Cur = i, i += m;
    S.Inv = i, i += m;
    KAVOR_CHECK((char *)i <= (char *)(w0 + WorkCount(S.N)), "the working storage holds its ints in whole doubles");
    return w0;
}

/* the magnitude that the largest Kt + 1 entries of a[lo..hi) reach at least,
   or -1: the (Kt+1)-th largest of the maxima of stretches of the row, as Kt +
   1 stretches hold Kt + 1 entries of that magnitude or more */
static double Floor(const Elim &S, const double *a, int lo, int hi)
{
    const int Kt = S.Kt;
    assert(Kt <= TrackMax);
    double m[TrackMax + 1];
    int cnt = 0, w = 32 * (1 + (hi - lo) / 2048); /* 32 to 63 stretches from 1024 entries on, fewer below */
    for (int j = lo; j + w <= hi; j += w) {
        double v = S.Kr->max(a + j, w);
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
static void Track(Elim &S, int r, const double *a, int lo, int hi)
{
    const int Kt = S.Kt;
    double m[TrackMax + 1];
    int c[TrackMax + 1], cnt = 0;
    /* an entry must beat th to enter the list: below the floor none can */
    double fl = Floor(S, a, lo, hi);
    double th = fl > 0 ? std::nextafter(fl, 0.0) : -1;
    for (int t = lo; (t += S.Kr->above(a + t, hi - t, th)) < hi; t++) {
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
    double *tv = S.Tv + (size_t)r * Kt;
    int *tc = S.Tc + (size_t)r * Kt;
    for (int t = 0; t < Kt; t++) {
        tc[t] = t < cnt ? c[t] : -1;
        tv[t] = t < cnt ? a[c[t]] : 0;
    }
    S.Tm[r] = cnt > 0 ? m[0] : -1;
    S.Rb[r] = cnt == Kt + 1 ? m[Kt] : -1;
    assert(S.Rb[r] <= S.Tm[r]); /* so a row just tracked never needs a refresh for the pivot */
}

#ifndef NDEBUG
/* the same bits, or NaN in both */
static bool SameBits(double p, double q)
{
    return (std::isnan(p) && std::isnan(q)) || std::memcmp(&p, &q, sizeof p) == 0;
}

/* whether row r, its entries a up to date, agrees with its tracking: each
   tracked entry (its column c stored at at[c], or at c when at is NULL)
   holds the bits of the stored one, and the bound reaches every other entry
   of the columns lo..hi-1 that is not NaN */
static bool Agrees(const Elim &S, int r, const double *a, int lo, int hi, const int *at)
{
    const double *tv = S.Tv + (size_t)r * S.Kt;
    const int *tc = S.Tc + (size_t)r * S.Kt;
    for (int c = lo; c < hi; c++) {
        int t = 0;
        while (t < S.Kt && !(tc[t] >= 0 && (at ? at[tc[t]] : tc[t]) == c))
            t++;
        if (t < S.Kt ? !SameBits(tv[t], a[c]) : std::fabs(a[c]) > S.Rb[r])
            return false;
    }
    return true;
}

/* whether (v, p) is the pivot of step k: no row from k on has a tracked
   magnitude or a bound above v, nor v itself before row p, nor a NaN bound */
static bool Settled(const Elim &S, int k, double v, int p)
{
    for (int r = k; r < S.N; r++) {
        double R = S.Rb[r], T = S.Tm[r];
        if (std::isnan(R) || T > v || (T == v && r < p) || (R >= DBL_MIN && (R > v || (R == v && r < p))))
            return false;
    }
    return true;
}

/* whether x[r] is the largest magnitude of row r over the columns k..n-1
   (NaN left out, -1 when none) for every row from k on */
static bool RowMaxima(const Elim &S, int k, const double *x)
{
    for (int r = k; r < S.N; r++)
        if (!SameBits(x[r], S.Kr->max(S.A[r] + k, S.N - k)))
            return false;
    return true;
}
#endif

/* the value at step k of row r's entry in block column s: tracked, or the
   stored value through the row's pending steps */
static double Exact(const Elim &S, int r, int s, int k)
{
    const int *tc = S.Tc + (size_t)r * S.Kt;
    for (int t = 0; t < S.Kt; t++)
        if (tc[t] == s)
            return S.Tv[(size_t)r * S.Kt + t];
    assert(S.K0 <= S.Ts[r] && S.Ts[r] <= k && k - S.K0 <= S.D);
    double a = S.A[r][s];
    for (int i = S.Ts[r] - S.K0; i < k - S.K0; i++) {
        double f = S.Fm[(size_t)i * S.N + r];
        if (!(std::fabs(f) < DBL_MIN)) {
            double t = f * S.Up[(size_t)i * S.N + s];
            a = a - t;
        }
    }
    return a;
}

/* brings row r up to step k inside the block and tracks its largest entries
   anew; the entries of the columns eliminated so far keep their values, and
   the multipliers of the steps applied become 0, so that the block update
   leaves them out */
static void Refresh(Elim &S, ElimWork &W, int r, int k)
{
    const int N = S.N, K0 = S.K0, *Cur = S.Cur;
    double *a = S.A[r], *sv = W.Sv;
    assert(K0 <= S.Ts[r] && S.Ts[r] <= k && k - K0 <= S.D); /* sv holds D entries */
    for (int i = K0; i < k; i++)
        sv[i - K0] = a[Cur[i]];
    if (S.Ts[r] < k)
        S.Kr->block(&a, 1, S.Fm + (size_t)(S.Ts[r] - K0) * N + r, N, S.Up + (size_t)(S.Ts[r] - K0) * N, N,
                    k - S.Ts[r], K0, N);
    for (int i = S.Ts[r] - K0; i < k - K0; i++)
        S.Fm[(size_t)i * N + r] = 0;
    for (int i = K0; i < k; i++)
        a[Cur[i]] = NAN; /* out of the tracking */
    assert(Agrees(S, r, a, K0, N, NULL));
    Track(S, r, a, K0, N);
    for (int i = K0; i < k; i++)
        a[Cur[i]] = sv[i - K0];
    S.Ts[r] = k;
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
static int Pivot(Elim &S, ElimWork &W, int k, int *p, int *q)
{
    const int N = S.N;
    const double *Tm = S.Tm, *Rb = S.Rb;
    double d = Exact(S, k, S.Cur[k], k);
    *p = k, *q = k;
    if (std::isnan(d)) { /* the diagonal stays: nothing compares greater */
        if (S.Ts[k] < k)
            Refresh(S, W, k, k);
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
        Refresh(S, W, r, k);
        nref++;
        if (Tm[r] > v || (Tm[r] == v && r < *p))
            v = Tm[r], *p = r;
    }
    assert(Settled(S, k, v, *p));
    if (v < DBL_MIN)
        Fail(S.R, 175, "%s", Singular);
    if (S.Ts[*p] < k)
        Refresh(S, W, *p, k);
    if (*p != k || v != std::fabs(d)) {
        const double *a = S.A[*p];
        int c = k;
        assert(S.Ts[*p] == k); /* row p is exact and holds v at a live column */
        while (!(std::fabs(a[S.Cur[c]]) == v)) {
            c++;
            assert(c < N);
        }
        *q = c;
    }
    return nref;
}

/* whether the bounds of more than half the rows from k on reach the
   largest tracked magnitude: then most of them would be refreshed for the
   pivot, and one pass per step costs less.  (Asked in the first block
   only: later, such bursts pass, and the strikes judge them.) */
static bool Crowded(const Elim &S, int k)
{
    const int N = S.N;
    const double *Tm = S.Tm, *Rb = S.Rb;
    double v = -1;
    for (int r = k; r < N; r++)
        v = Tm[r] > v ? Tm[r] : v;
    int c = 0;
    for (int r = k; r < N; r++)
        c += std::isnan(Rb[r]) || (Rb[r] >= DBL_MIN && Rb[r] >= v);
    return 2 * c > N - k;
}

/* exchanges every per-row quantity of row positions i and j */
static void SwapRows(Elim &S, int i, int j)
{
    const int N = S.N, Kt = S.Kt;
    double *B = S.B, *Tm = S.Tm, *Rb = S.Rb, *Tv = S.Tv, *Fm = S.Fm;
    int *Ts = S.Ts, *Tc = S.Tc;
    double t = B[i];
    B[i] = B[j], B[j] = t;
    double *a = S.A[i];
    S.A[i] = S.A[j], S.A[j] = a;
    t = Tm[i], Tm[i] = Tm[j], Tm[j] = t;
    t = Rb[i], Rb[i] = Rb[j], Rb[j] = t;
    int s = Ts[i];
    Ts[i] = Ts[j], Ts[j] = s;
    for (int e = 0; e < Kt; e++) {
        t = Tv[(size_t)i * Kt + e], Tv[(size_t)i * Kt + e] = Tv[(size_t)j * Kt + e], Tv[(size_t)j * Kt + e] = t;
        s = Tc[(size_t)i * Kt + e], Tc[(size_t)i * Kt + e] = Tc[(size_t)j * Kt + e], Tc[(size_t)j * Kt + e] = s;
    }
    for (int e = 0; e < S.D; e++)
        t = Fm[(size_t)e * N + i], Fm[(size_t)e * N + i] = Fm[(size_t)e * N + j], Fm[(size_t)e * N + j] = t;
}

/* a[r - r0], the entry in block column s of each row r0..r1-1 after the
   block's steps 0..j-1: the stored value through the steps the row has not
   received (a refresh has set the multipliers of the others to 0), a step
   at a time over all the rows.  Tracked entries need no lookup: they
   received the same operations in the same order. */
static void PivotColumn(const Elim &S, int r0, int r1, int s, int j, double *a)
{
    const int N = S.N;
    double *const *A = S.A;
    assert(0 < r1 - r0 && r1 - r0 <= Chunk && j < S.D); /* a holds a chunk */
    for (int r = r0; r < r1; r++) {
        a[r - r0] = A[r][s];
        if (r + 16 < N) /* the first chunk's entries 16 rows ahead: about the misses a core keeps in flight */
            __builtin_prefetch(A[r + 16] + s, 1);
    }
    for (int i = 0; i < j; i++)
        S.Kr->column(a, S.Fm + (size_t)i * N + r0, S.Up[(size_t)i * N + s], r1 - r0);
}

/* row r at block step j, its pivot-column entry a now exact: the entry in
   place, its multiplier, its right-hand side, its tracked entries and its
   bound */
static void DeferRow(Elim &S, int r, int j, double a, double piv, const double *u, double um)
{
    const int s = S.Cur[S.K0 + j], Kt = S.Kt;
    S.A[r][s] = a;
    double f = a / piv;
    S.Fm[(size_t)j * S.N + r] = f;
    double *tv = S.Tv + (size_t)r * Kt;
    int *tc = S.Tc + (size_t)r * Kt;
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
    S.Tm[r] = mx;
    if (skip)
        return;
    S.B[r] -= f * S.B[S.K0 + j];
    if (std::isnan(f))
        S.Rb[r] = -1; /* every other entry is NaN now, and stays so */
    else if (S.Rb[r] >= 0) {
        double R = S.Rb[r];
        S.Rb[r] = Grow(R, std::fabs(f), um);
        assert(S.Rb[r] >= R && S.Rb[r] >= std::fabs(f) * um);
    }
}

/* step k with pivot (p, q), deferred: the exchanges, the pivot row kept for
   the block, and for each row below its multiplier, its right-hand side,
   its tracked entries and its bound; the pivot-column entry stays in the
   row as the plain algorithm leaves it */
static void Defer(Elim &S, ElimWork &W, int k, int p, int q)
{
    const int N = S.N, K0 = S.K0;
    int *Cur = S.Cur, *Inv = S.Inv;
    if (p != k)
        SwapRows(S, k, p);
    S.Q[k] = q;
    if (q != k) {
        int t = Cur[k];
        Cur[k] = Cur[q], Cur[q] = t;
        Inv[Cur[k]] = k, Inv[Cur[q]] = q;
    }
    const int s = Cur[k], j = k - K0;
    assert(k <= q && q < N && Inv[s] == k && 0 <= j && j < S.D); /* the block holds D steps */
    const double *ak = S.A[k];
    const double piv = ak[s];
    S.Pv = std::fabs(piv);
    double *u = S.Up + (size_t)j * N;
    for (int c = K0; c < N; c++)
        u[c] = ak[c];
    for (int i = K0; i <= k; i++)
        u[Cur[i]] = 0; /* eliminated: read by no later step */
    double um = S.Kr->max(u + K0, N - K0);
    if (um < 0)
        um = 0;
    S.Ts[k] = K0; /* finished, in the block's column layout */

    for (int r0 = k + 1; r0 < N; r0 += Chunk) {
        int r1 = r0 + Chunk < N ? r0 + Chunk : N;
        PivotColumn(S, r0, r1, s, j, W.Ac);
        for (int r = r0; r < r1; r++) {
            if (r + Chunk < N) /* the next chunk's pivot-column entries */
                __builtin_prefetch(S.A[r + Chunk] + s, 1);
            DeferRow(S, r, j, W.Ac[r - r0], piv, u, um);
        }
    }
}

/* the block's column exchanges on the entries of one row, in step order:
   from the block's layout to the final one */
static void Exchange(const Elim &S, double *a, int k1)
{
    for (int i = S.K0; i < k1; i++) {
        int q = S.Q[i];
        double t = a[i];
        a[i] = a[q], a[q] = t;
    }
}

/* row r's tracked entries and bound kept through the block's end, their
   columns moved to the final layout: they received every step, and the
   bound holds whatever the layout */
static void Keep(Elim &S, int r)
{
    int *tc = S.Tc + (size_t)r * S.Kt;
    for (int t = 0; t < S.Kt; t++)
        if (tc[t] >= 0)
            tc[t] = S.Inv[tc[t]];
}

/* the block update of the rows g0..g1-1 at the block's end k1, a group of
   rows at a time that stays in cache: the block's column exchanges, the
   block's steps on the columns that stay (the pivot rows in column panels),
   then the rows tracked anew (when track is false, only their largest
   magnitude is taken, to Tm).  A row whose bound lies far below the pivots
   keeps its tracked entries instead. */
static void UpdateRows(Elim &S, int k1, int g0, int g1, bool track)
{
    /* panels of P columns: the D pivot rows' 4 KB each stay in L2, four rows' 16 KB in L1 */
    const int N = S.N, m = k1 - S.K0, P = 512;
    double **A = S.A;
    assert(0 <= m && m <= S.D && S.D <= BlockSteps && k1 <= g0 && g1 <= N);
    for (int g = g0; g < g1; g += Group) {
        int ge = g + Group < g1 ? g + Group : g1;
        for (int r = g; r < ge; r++)
            Exchange(S, A[r], k1);
        /* every row from the block's first step: a refresh has set the
           multipliers of the steps it applied to 0 */
        for (int c0 = k1; c0 < N; c0 += P) {
            int c1 = c0 + P < N ? c0 + P : N;
            for (int r = g; r < ge; r += 4)
                S.Kr->block(A + r, ge - r < 4 ? ge - r : 4, S.Fm + r, N, S.Up, N, m, c0, c1);
        }
        for (int r = g; r < ge; r++) {
            assert(Agrees(S, r, A[r], k1, N, S.Inv));
            if (!track)
                S.Tm[r] = S.Kr->max(A[r] + k1, N - k1);
            else if (S.Rb[r] * Near < S.Pv)
                Keep(S, r);
            else
                Track(S, r, A[r], k1, N);
            S.Ts[r] = k1;
        }
    }
}

/* the block update shared by the threads: rows k1.. in chunks of Stretch */
struct Update {
    Elim *S;
    int k1;
    bool track;
};

enum { Stretch = Group }; /* rows of a chunk of the block update: a few hundred microseconds of work at n = 4000 */

static void UpdateChunk(void *ctx, long k, int)
{
    const Update *U = (const Update *)ctx;
    int g0 = U->k1 + (int)k * Stretch, N = U->S->N;
    UpdateRows(*U->S, U->k1, g0, g0 + Stretch < N ? g0 + Stretch : N, U->track);
}

/* ends the block at step k1: the block's column exchanges on its pivot
   rows, which put the eliminated columns K0..k1-1 apart, then the block
   update of every remaining row, stretches of rows on all threads.  An
   exchange moves an entry with its column, so before or after the steps is
   the same. */
static void EndBlock(Elim &S, int k1, bool track)
{
    const int N = S.N;
    for (int i = 0; i < k1 - S.K0; i++)
        Exchange(S, S.Up + (size_t)i * N, k1);
    Update U = {&S, k1, track};
    RunChunks((N - k1 + Stretch - 1) / Stretch, UpdateChunk, &U);
    for (int c = 0; c < N; c++)
        S.Cur[c] = S.Inv[c] = c;
    S.K0 = k1;
}

/* steps from k0 on, deferred, while they pay; returns the first step left
   for the eager pass (n - 1 when none) */
static int DeferredSteps(Elim &S, ElimWork &W)
{
    const int n = S.N;
    int k = 0, nref = 0, strikes = 0;
    S.K0 = 0;
    for (int c = 0; c < n; c++) {
        S.Cur[c] = S.Inv[c] = c;
        S.Ts[c] = 0;
        Track(S, c, S.A[c], 0, n);
    }
    while (k < n - 1) {
        if (S.K0 == 0 && Crowded(S, k)) { /* a matrix like a random one */
            EndBlock(S, k, false);
            break;
        }
        CheckStop(S.R);
        Fprint(S.R->Err, "\rsolving simultaneous equation %li", (long)(k + 1));
        int p, q;
        nref += Pivot(S, W, k, &p, &q);
        Defer(S, W, k, p, q);
        k++;
        /* a block that refreshes on demand more than one row in four per
           step counts against deferring, one that refreshes more than one
           in two counts twice; two counts end it.  (A refresh costs about
           one pass over its row, and the bursts of refreshes where the
           largest entries run out pass.) */
        double load = (double)(n - S.K0) * (k - S.K0);
        int bad = (double)nref * 2 > load ? 2 : (double)nref * 4 > load;
        if (k - S.K0 == S.D || k == n - 1 || n - k <= S.Tail || bad) {
            strikes += bad;
            bool last = n - k <= S.Tail || strikes >= 2;
            EndBlock(S, k, !last);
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
   current at k0 in its layout; x[r] holds each row's largest magnitude over
   the columns k0..n-1 (NaN left out, -1 when none) */
static void EagerSteps(Elim &S, int k0, double *x)
{
    const int n = S.N;
    const RowKernels *Kr = S.Kr;
    double **a_ = S.A, *b = S.B;
    for (int k = k0; k < n - 1; k++) {
        CheckStop(S.R);
        Fprint(S.R->Err, "\rsolving simultaneous equation %li", (long)(k + 1));

        /* the row-major scan's winner: the first row whose maximum beats all
           before it and the diagonal, at its first entry of that magnitude */
        assert(RowMaxima(S, k, x));
        double best = std::fabs(a_[k][k]);
        int p = k, q = k;
        bool moved = false;
        for (int r = k; r < n; r++)
            if (x[r] > best) {
                best = x[r];
                p = r;
                moved = true;
            }
        if (moved) {
            q = FirstAt(a_[p], k, n, best);
            assert(std::fabs(a_[p][q]) == best);
        }
        if (best < DBL_MIN)
            Fail(S.R, 175, "%s", Singular);

        if (p != k) { /* rows move by pointer; b and the row maximum follow */
            double t = b[k];
            b[k] = b[p];
            b[p] = t;
            double *a = a_[k];
            a_[k] = a_[p];
            a_[p] = a;
            x[p] = x[k];
        }
        S.Q[k] = q;
        double *ak = a_[k];
        if (q != k) { /* the rows from k down now; the rows above later */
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
            if (r + 2 < n) { /* a row ahead's entries read alone: rows go in pairs, a pair outlasts a miss */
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
   they missed, then back substitution; b keeps the solution by column, and
   the exchanges undone in reverse order put x in the caller's order */
static void BackSubstitute(const Elim &S, int ke, double *x)
{
    const int n = S.N;
    const int *Q = S.Q;
    double *b = S.B;
    for (int r = 0; r < n - 1; r++) {
        double *a = S.A[r];
        for (int k = r < ke && S.Ts ? S.Ts[r] : r + 1; k < n - 1; k++) {
            int q = Q[k];
            assert(k <= q && q < n);
            if (q != k) {
                double v = a[k];
                a[k] = a[q];
                a[q] = v;
            }
        }
    }

    /* bench/yardstick.h writes this out again on purpose: the reference shares no code with what it checks */
    x[n - 1] = b[n - 1] / S.A[n - 1][n - 1];
    for (int r = n - 2; r >= 0; r--) {
        const double *a = S.A[r];
        double s = 0.0;
        for (int c = r + 1; c < n; c++)
            s += a[c] * x[c];
        x[r] = (b[r] - s) / a[r];
    }

    for (int c = 0; c < n; c++)
        b[c] = x[c];
    for (int k = n - 2; k >= 0; k--) {
        double t = x[k];
        x[k] = x[Q[k]], x[Q[k]] = t;
    }
}

/* solves A x = b; A and b are destroyed */
void SolveLinear(Run *R, double **a, double *b, double *x, int n)
{
    KAVOR_CHECK(n < 1 || (a && b && x && x != b), "rows, a right side and a solution apart from it");
    if (n < 1)
        Fail(R, 137, "no simultaneous equations");
    if (n == 1) { /* no pivoting to do: nothing allocated, nothing printed */
        if (std::fabs(a[0][0]) < DBL_MIN)
            Fail(R, 143, "%s", Singular);
        x[0] = b[0] / a[0][0];
        return;
    }

    Elim S = Elim();
    ElimWork W = ElimWork();
    S.R = R, S.N = n, S.D = Shape.D, S.Kt = Shape.Kt, S.Tail = Shape.Tail;
    S.A = a, S.B = b;
    S.Q = (int *)AllocArray(R, 148, (size_t)n, sizeof(int));
    S.Kr = Kernels();

    int ke = 0; /* the first eager step */
    double *work = NULL;
    if (n > S.Tail) {
        work = AllocWork(S, W);
        ke = DeferredSteps(S, W);
        for (int r = ke; r < n; r++)
            x[r] = S.Tm[r];
    } else
        for (int r = 0; r < n; r++)
            x[r] = S.Kr->max(a[r], n);
    EagerSteps(S, ke, x);

    /* the step loop never tests the last diagonal entry */
    if (std::fabs(a[n - 1][n - 1]) < DBL_MIN)
        Fail(R, 218, "%s", Singular);
    BackSubstitute(S, ke, x);

    FreeArray(R, S.Q);
    FreeArray(R, work);
    Fprint(R->Err, "\r");
    PrintLabel(R->Out, "simultaneous equations");
    Fprint(R->Out, "%li\n", (long)n);
}
