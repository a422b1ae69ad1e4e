/* bench.cpp: kavor_bench, the hot loops of a run against their plain forms.
 *
 *   solve     SolveLinear against the solver it replaced (one pass per step
 *             throughout: SolveLinear with no deferred steps), the plain full-pivoting algorithm of yardstick.h
 *             (up to n = 4000), LAPACK's complete-pivoting dgetc2 and dgesc2
 *             (up to n = 4000) and, for scale, LAPACK's partial-pivoting
 *             dgesv (a different result), on random matrices and on
 *             arranged boundary systems; first it checks that the solution,
 *             the right-hand side, every pivot row and column and every
 *             reduced entry are the plain algorithm's bits (above n = 4000
 *             those of the replaced solver, which the tests hold to them),
 *             and stops at the first difference.
 *   runsolve  whole runs without a grid, each in a fresh process: the
 *             program against the program with the replaced solver.
 *   assemble  AssembleInfluence at each lane width the processor has against
 *             the literal element integrals per (node, element).
 *   field     EvaluateField at each lane width against the literal element
 *             integrals per (point, element).
 *   fmm       the field by the fast multipole evaluation against the direct
 *             sums on stars of Nb nodes (default 1000 to 128000) with M
 *             points of a grid (default 10^4 to 10^6): seconds, pairs per
 *             second, and the difference of U and of the gradient.
 *   nodesums  the sums at every node over the elements that do not touch
 *             it (FastNodeSums) on stars of Nb nodes (default 4000 to
 *             128000) at tolerances 1e-10, 1e-12 and 1e-14: seconds against
 *             FastField at Nb points next to the elements, and the
 *             difference from the direct sums on a sample of 512 nodes,
 *             with the star's U and dU/dN and with U = 1, dU/dN = 0.
 *   print     rows of the velocity file through printf-style Fprint and
 *             through WriteRow, the bytes compared.
 *   geometry  the geometry checks on valid boundaries of Nb nodes (circles,
 *             holes, a square with its nodes in line) against the checks over
 *             every pair up to --plainmax nodes.
 *   threads   whole runs in fresh processes at one thread and at --threads
 *             (default 2), alternating: Nb = 1000 with a grid of 10^5
 *             points and Nb = 4000 without a grid (or --sizes with
 *             --grids), wall time per phase, and the result files compared
 *             byte for byte.
 *   fast      the hierarchical solver on circles (U and dU/dN halves),
 *             stars (U, dU/dT and dU/dN thirds) and plates with 100 and
 *             1000 holes (a third each of dU/dN, dU/dT all round and U),
 *             each run in a fresh process on one thread, from --sizes
 *             (default 2000 to 128000 nodes): CPU time of the skeletons,
 *             the factors and the solve with its checks, the largest rank,
 *             the storage, the sampled residual, the condition estimate,
 *             the peak memory of the process and the error against the
 *             harmonic function given; and the dense path's run up to
 *             --densemax nodes (default 8000), its time and the largest
 *             difference of the two solutions.  Then the exponents fitted
 *             to time and storage over the sizes.
 *   run       whole runs on a circle with grids of about 10^4 points (or those
 *             of --grids), each
 *             in a fresh process: time per phase and peak memory, the plain
 *             routines against the program's, and their result files side by
 *             side.
 *
 * Runs of the compared routines alternate, and every figure is the median of
 * its runs with its ratio to the plain routine's median.  The plain solver
 * and LAPACK take about 50 s at n = 4000, so the whole benchmark takes some
 * 30 minutes; --sizes 1000,2000 shortens it.
 *
 * kavor_bench [--sizes 1000,2000,4000] [--reps 5] [--slowreps N] [--plainmax N]
 *             [--parts solve,assemble,field,fmm,nodesums,print,run,runsolve,geometry,threads,fast]
 *             [--kinds random,channel,circle] [--grids 10000,100000] [--width 1|2|4|8]
 *             [--threads N]
 *
 * --plainmax N runs the plain solver and dgetc2 only up to n = N (default
 * 4000; above it the check is against the replaced solver).
 * --slowreps N runs the plain solver and dgetc2 N times only (at n = 4000
 * they take a minute or more a run).  --width puts lanes of that width in
 * use for the solve and the whole runs (the assembly and field parts measure
 * every width anyway).
 */
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "bench/yardstick.h"
#include "base/diag.h"
#include "base/files.h"
#include "base/format.h"
#include "field/field.h"
#include "solver/fmm.h"
#include "field/region.h"
#include "input/input.h"
#include "model/model.h"
#include "output/output.h"
#include "output/plots.h"
#include "base/rows.h"
#include "base/threads.h"
#include "solver/hodlr.h"
#include "solver/solvers.h"
#include "solver/system.h"
#include "solver/assemble.h"
#include "solver/elements.h"

/* the run the benchmark works on: each problem loaded starts a new one */
static Run *TheRun = new Run;
#include "solver/rowkernels.h"
#include "solver/solve.h"
#include "tests/uselanes.h"

extern "C" {
void dgetc2_(const int *n, double *a, const int *lda, int *ipiv, int *jpiv, int *info);
void dgesc2_(const int *n, const double *a, const int *lda, double *rhs, const int *ipiv, const int *jpiv,
             double *scale);
void dgesv_(const int *n, const int *nrhs, double *a, const int *lda, int *ipiv, double *b, const int *ldb,
            int *info);
}

static FILE *Out; /* the report; the program's own console goes to /dev/null */
static int Width;  /* the lane width asked for, 0: the program's choice */
static int Threads = 1; /* the threads of a whole run */
static std::string Dir; /* scratch directory of this run */

static clockid_t Clock = CLOCK_PROCESS_CPUTIME_ID; /* the process's own time: the machine is shared */

static double Now(void)
{
    struct timespec t;
    clock_gettime(Clock, &t);
    return t.tv_sec + 1e-9 * t.tv_nsec;
}

static double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n == 0 ? NAN : n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

[[noreturn]] static void Fail(const char *fmt, ...) KAVOR_PRINTF(1, 2);
static void Fail(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    fprintf(Out, "\n*** FAILED: ");
    vfprintf(Out, fmt, ap);
    fprintf(Out, "\n");
    va_end(ap);
    fflush(Out);
    exit(2);
}

/* printf's text of the arguments: the inputs and the report's lines */
static std::string Format(const char *fmt, ...) KAVOR_PRINTF(1, 2);
static std::string Format(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    std::string s((size_t)n, '\0');
    va_start(ap, fmt);
    vsnprintf(&s[0], (size_t)n + 1, fmt, ap);
    va_end(ap);
    return s;
}

/* the program's console to /dev/null while one of its routines runs */
struct Quiet {
    int out, err;
    Quiet()
    {
        fflush(stdout);
        out = dup(1);
        err = dup(2);
        int z = open("/dev/null", O_WRONLY);
        dup2(z, 1);
        dup2(z, 2);
        close(z);
    }
    ~Quiet()
    {
        fflush(stdout);
        dup2(out, 1);
        dup2(err, 2);
        close(out);
        close(err);
    }
};

/* ---- inputs ---- */

/* the circles' radius: clear of 1, the size at which the single layer of
   ln(1/r) on a circle is singular and the systems nearly so */
static const double Radius = 0.5;

/* a circle of radius Radius with n nodes, U = x^2 - y^2 + xy + 0.3x given
   on one half and its normal derivative on the other, and a grid of ni
   points */
static std::string Circle(int n, int ni)
{
    std::string s = Format("circle of %d nodes\n%d %d\n", n, n, ni);
    for (int i = 0; i < n; i++) {
        double t = 2 * M_PI * i / n, x = Radius * std::cos(t), y = Radius * std::sin(t);
        double u = x * x - y * y + x * y + 0.3 * x;
        double q = ((2 * x + y + 0.3) * x + (x - 2 * y) * y) / Radius;
        int type = i < n / 2 ? 0 : 1;
        s += Format("%.17g %.17g %d %.17g\n", x, y, type + (i == n - 1 ? 3 : 0), type ? q : u);
    }
    return s;
}

/* the channel 0..4 x 0..1 with a circular obstacle, U given on the ends,
   dU/dN = 0 on the bottom, dU/dT = 0 on most of the top and all around the
   obstacle (whose last node carries the zero-net-flux row): a system of
   exactly neq equations with tangential rows of two entries */
static std::string Channel(int neq)
{
    /* nodes: 4m bottom, m right, 4m top, m left, h on the obstacle;
       equations: 10m + h + t + h with t tangential nodes on the top */
    int m = std::max(2, neq / 20), h = (neq - 14 * m + 2) / 2, t = neq - 10 * m - 2 * h;
    if (h < 3 || t < 0 || t > 4 * m - 1)
        Fail("no channel of %d equations", neq);
    std::string s = Format("channel of %d equations\n%d 0\n", neq, 10 * m + h);
    for (int k = 0; k < 4 * m; k++)
        s += Format("%.17g 0 1 0\n", 4.0 * k / (4 * m));
    for (int k = 0; k < m; k++)
        s += Format("4 %.17g 0 1\n", (double)k / m);
    for (int k = 0; k < 4 * m; k++)
        s += Format("%.17g 1 %d 0\n", 4 - 4.0 * k / (4 * m), k >= 1 && k <= t ? 2 : 1);
    for (int k = 0; k < m; k++)
        s += Format("0 %.17g %d 0\n", 1 - (double)k / m, k == m - 1 ? 3 : 0);
    for (int k = 0; k < h; k++) {
        double a = -2 * M_PI * k / h;
        s += Format("%.17g %.17g %d 0\n", 2 + 0.2 * std::cos(a), 0.5 + 0.2 * std::sin(a), k == h - 1 ? 5 : 2);
    }
    return s;
}

/* writes the input and reads it into the model */
static void Load(const std::string &text, const char *name)
{
    std::string path = Dir + "/" + name;
    FILE *f = fopen(path.c_str(), "wb");
    if (!f || fwrite(text.data(), 1, text.size(), f) != text.size() || fclose(f) != 0)
        Fail("cannot write %s", path.c_str());
    Quiet q;
    delete TheRun;
    TheRun = new Run;
    ReadInput(TheRun, path.c_str());
}

/* ---- the solver ---- */

typedef std::vector<std::vector<double>> Mat;

struct Equations {
    Mat A;
    std::vector<double> b;
};

static Equations RandomSystem(int n, unsigned seed)
{
    std::mt19937_64 g(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Equations s;
    s.A.assign(n, std::vector<double>(n));
    for (auto &r : s.A)
        for (double &v : r)
            v = u(g);
    s.b.resize(n);
    for (double &v : s.b)
        v = u(g);
    return s;
}

/* the arranged matrix of a boundary model; its right-hand side is the
   matrix times distinct values, so that every unknown, and with it every
   pivot column, can be told by its bits (the arranged right-hand side of a
   symmetric problem gives equal unknowns) */
static Equations BoundarySystem(const std::string &input)
{
    Load(input, "system.dat");
    {
        Quiet q;
        AllocSystem(TheRun, true);
        System sys;
        OpenSystem(TheRun, &sys);
        AssembleInfluence(TheRun, &sys);
        ArrangeSystem(TheRun, &sys);
        FreeSystem(&sys);
    }
    Equations s;
    for (int r = 0; r < TheRun->Neq; r++)
        s.A.emplace_back(TheRun->Amat[r], TheRun->Amat[r] + TheRun->Neq);
    s.b.assign(TheRun->Neq, 0.0);
    for (int r = 0; r < TheRun->Neq; r++)
        for (int c = 0; c < TheRun->Neq; c++)
            s.b[r] += s.A[r][c] * (1.0 + (double)c / TheRun->Neq);
    return s;
}

/* a system as the solver takes it: a table of separately allocated rows */
struct Rows {
    std::vector<double *> p;
    std::vector<double *> own;
    explicit Rows(const Mat &A)
    {
        for (const auto &r : A) {
            double *q = (double *)malloc(r.size() * sizeof(double));
            memcpy(q, r.data(), r.size() * sizeof(double));
            p.push_back(q);
            own.push_back(q);
        }
    }
    ~Rows()
    {
        for (double *q : own)
            free(q);
    }
    /* the original row behind each row pointer */
    std::vector<int> Order() const
    {
        std::vector<int> o;
        for (double *q : p)
            o.push_back((int)(std::find(own.begin(), own.end(), q) - own.begin()));
        return o;
    }
};

/* what one solve left behind */
struct Solved {
    std::vector<double> x, b;
    std::vector<int> rows, cols; /* final row order; caller's unknown of each column */
    std::vector<int> piv;        /* pivot row and column of every step */
    Mat R;                       /* the reduced rows, in row-pointer order */
    double t;
};

/* the exchanges (k, p_k), p_k >= k, k = 0..n-2, that turn the identity into
   the final order o: unique, so equal orders mean equal pivots */
static std::vector<int> Exchanges(const std::vector<int> &o)
{
    int n = (int)o.size();
    std::vector<int> cur(n), at(n), ex;
    for (int i = 0; i < n; i++)
        cur[i] = at[i] = i;
    for (int k = 0; k + 1 < n; k++) {
        int p = at[o[k]];
        ex.push_back(p);
        std::swap(cur[k], cur[p]);
        at[cur[k]] = k;
        at[cur[p]] = p;
    }
    return ex;
}

enum { Plain, Fused, Now_ }; /* the plain solver, the replaced one, SolveLinear */

/* the solver SolveLinear replaced: its eager pass from the first step on */
static void SolveLinearFused(Run *TheRun, double **A, double *b, double *x, int n)
{
    SetSolveBlocks(SolveSteps, SolveTracked, INT_MAX);
    SolveLinear(TheRun, A, b, x, n);
    SetSolveBlocks(SolveSteps, SolveTracked, SolveTail);
}

static Solved RunSolver(const Equations &s, int which, bool keep)
{
    int n = (int)s.b.size();
    Rows m(s.A);
    Solved r;
    r.b = s.b;
    r.x.assign(n, 0.0);
    if (which == Plain)
        r.piv.resize(2 * (n - 1));
    double t0;
    {
        Quiet q;
        t0 = Now();
        if (which == Plain)
            SolveLinearPlain(TheRun, m.p.data(), r.b.data(), r.x.data(), n, r.piv.data());
        else if (which == Fused)
            SolveLinearFused(TheRun, m.p.data(), r.b.data(), r.x.data(), n);
        else
            SolveLinear(TheRun, m.p.data(), r.b.data(), r.x.data(), n);
        r.t = Now() - t0;
    }
    if (keep) {
        r.rows = m.Order();
        for (double *q : m.p)
            r.R.emplace_back(q, q + n);
        /* b holds the solution in column order: with distinct unknowns the
           column of each unknown follows from the bits */
        std::vector<std::pair<uint64_t, int>> key;
        for (int i = 0; i < n; i++) {
            uint64_t k;
            memcpy(&k, &r.x[i], 8);
            key.push_back({k, i});
        }
        std::sort(key.begin(), key.end());
        for (int i = 1; i < n; i++)
            if (key[i].first == key[i - 1].first)
                Fail("two unknowns with the same bits: columns cannot be told apart");
        for (int c = 0; c < n; c++) {
            uint64_t k;
            memcpy(&k, &r.b[c], 8);
            auto it = std::lower_bound(key.begin(), key.end(), std::make_pair(k, -1));
            if (it == key.end() || it->first != k)
                Fail("entry %d of b is no unknown", c);
            r.cols.push_back(it->second);
        }
    }
    return r;
}

/* LAPACK's complete pivoting: LU by dgetc2, then dgesc2; x = rhs / scale */
static double RunLapack(const Equations &s, std::vector<double> &x)
{
    int n = (int)s.b.size(), info = 0;
    std::vector<double> a((size_t)n * n);
    for (int r = 0; r < n; r++)
        for (int c = 0; c < n; c++)
            a[(size_t)c * n + r] = s.A[r][c];
    std::vector<int> ip(n), jp(n);
    x = s.b;
    double scale = 1, t0 = Now();
    dgetc2_(&n, a.data(), &n, ip.data(), jp.data(), &info);
    dgesc2_(&n, a.data(), &n, x.data(), ip.data(), jp.data(), &scale);
    double t = Now() - t0;
    if (info != 0)
        Fail("dgetc2 perturbed a pivot (info %d)", info);
    for (double &v : x)
        v /= scale;
    return t;
}

/* LAPACK's partial pivoting, for scale: LU and solve by dgesv */
static double RunGesv(const Equations &s, std::vector<double> &x)
{
    int n = (int)s.b.size(), one = 1, info = 0;
    std::vector<double> a((size_t)n * n);
    for (int r = 0; r < n; r++)
        for (int c = 0; c < n; c++)
            a[(size_t)c * n + r] = s.A[r][c];
    std::vector<int> ip(n);
    x = s.b;
    double t0 = Now();
    dgesv_(&n, &one, a.data(), &n, ip.data(), x.data(), &n, &info);
    double t = Now() - t0;
    if (info != 0)
        Fail("dgesv found a zero pivot (info %d)", info);
    return t;
}

static bool SameBits(double p, double q)
{
    return memcmp(&p, &q, sizeof p) == 0;
}

/* the new solver against the plain one, everything compared */
static void Verify(const Solved &got, const Solved &want, const char *what, int n)
{
    for (int i = 0; i < n; i++) {
        if (!SameBits(got.x[i], want.x[i]))
            Fail("%s n=%d: x[%d] = %.17g, plain %.17g", what, n, i, got.x[i], want.x[i]);
        if (!SameBits(got.b[i], want.b[i]))
            Fail("%s n=%d: b[%d] = %.17g, plain %.17g", what, n, i, got.b[i], want.b[i]);
    }
    std::vector<int> er = Exchanges(got.rows), ec = Exchanges(got.cols);
    std::vector<int> wr = Exchanges(want.rows), wc = Exchanges(want.cols);
    for (int k = 0; k + 1 < n; k++) {
        if (want.piv.empty()) {
            if (er[k] != wr[k] || ec[k] != wc[k])
                Fail("%s n=%d: pivot of step %d at (%d,%d), replaced solver (%d,%d)", what, n, k + 1, er[k],
                     ec[k], wr[k], wc[k]);
            continue;
        }
        if (wr[k] != want.piv[2 * k] || wc[k] != want.piv[2 * k + 1])
            Fail("%s n=%d: the plain solver's own record disagrees at step %d", what, n, k + 1);
        if (er[k] != want.piv[2 * k] || ec[k] != want.piv[2 * k + 1])
            Fail("%s n=%d: pivot of step %d at (%d,%d), plain (%d,%d)", what, n, k + 1, er[k], ec[k],
                 want.piv[2 * k], want.piv[2 * k + 1]);
    }
    for (int r = 0; r < n; r++)
        for (int c = 0; c < n; c++)
            if (!SameBits(got.R[r][c], want.R[r][c]))
                Fail("%s n=%d: reduced entry (%d,%d) = %.17g, plain %.17g", what, n, r, c, got.R[r][c],
                     want.R[r][c]);
}

static double MaxRel(const std::vector<double> &x, const std::vector<double> &y)
{
    double d = 0, s = 0;
    for (size_t i = 0; i < x.size(); i++) {
        d = std::max(d, std::fabs(x[i] - y[i]));
        s = std::max(s, std::fabs(y[i]));
    }
    return d / s;
}

/* the median of v, or a dash when v is empty */
static std::string Med(const std::vector<double> &v, double base = 0)
{
    if (v.empty())
        return "-";
    return base > 0 ? Format("%.3f (%.2f)", Median(v), Median(v) / base) : Format("%.3f", Median(v));
}

static void BenchSolve(const std::vector<int> &sizes, const std::vector<std::string> &kinds, int reps, int slow,
                       int PlainMax)
{
    fprintf(Out, "\n== solve: SolveLinear (%s kernels) against the replaced solver, the plain algorithm and LAPACK ==\n",
            Kernels()->name);
    fprintf(Out, "   seconds, medians of interleaved runs; in brackets the ratio to the replaced solver\n");
    fprintf(Out, "%-8s %5s %4s %16s %10s %16s %16s %16s  %s\n", "matrix", "n", "runs", "SolveLinear", "replaced",
            "plain", "dgetc2+dgesc2", "dgesv", "check");
    for (int n : sizes)
        for (const std::string &kind : kinds) {
            Equations s = kind == "random" ? RandomSystem(n, 1000u + n)
                       : kind == "channel" ? BoundarySystem(Channel(n))
                                           : BoundarySystem(Circle(n, 0));
            if ((int)s.b.size() != n)
                Fail("%s system of %zu equations, not %d", kind.c_str(), s.b.size(), n);
            bool small = n <= PlainMax;
            /* the first runs are the check, and count as samples too */
            Solved want = RunSolver(s, small ? Plain : Fused, true);
            Solved got = RunSolver(s, Now_, true);
            Verify(got, want, kind.c_str(), n);
            std::vector<double> tn{got.t}, tf, tp, tl, tg, xl, xg;
            (small ? tp : tf).push_back(want.t);
            double dl = -1, dg;
            for (int i = 0; i < reps; i++) {
                if (i > 0)
                    tn.push_back(RunSolver(s, Now_, false).t);
                if (small || i > 0)
                    tf.push_back(RunSolver(s, Fused, false).t);
                if (small && i > 0 && i < slow)
                    tp.push_back(RunSolver(s, Plain, false).t);
                if (small && i < slow)
                    tl.push_back(RunLapack(s, xl));
                tg.push_back(RunGesv(s, xg));
            }
            if (small)
                dl = MaxRel(xl, want.x);
            dg = MaxRel(xg, want.x);
            double mf = Median(tf);
            fprintf(Out, "%-8s %5d %4zu %16s %10.3f %16s %16s %16s  same bits as the %s: x, b, %d row and column "
                         "pivots, %d entries; x of dgetc2 within %.1e, of dgesv within %.1e\n",
                    kind.c_str(), n, tn.size(), Med(tn, mf).c_str(), mf, Med(tp, mf).c_str(), Med(tl, mf).c_str(),
                    Med(tg, mf).c_str(), small ? "plain solver" : "replaced solver", n - 1, n * n, dl, dg);
            fflush(Out);
        }
}

/* ---- assembly and field ---- */

static void ZeroInfluence(void)
{
    for (int i = 0; i < TheRun->Nb; i++) {
        memset(TheRun->G[i], 0, TheRun->Nb * sizeof(double));
        memset(TheRun->H[i], 0, TheRun->Nb * sizeof(double));
    }
}

/* largest difference of two row tables, each row relative to its own scale */
static double RowDiff(const Mat &a, double **b)
{
    double w = 0;
    for (size_t i = 0; i < a.size(); i++) {
        double s = 0, d = 0;
        for (size_t j = 0; j < a[i].size(); j++) {
            s = std::max(s, std::fabs(a[i][j]));
            d = std::max(d, std::fabs(a[i][j] - b[i][j]));
        }
        w = std::max(w, d / s);
    }
    return w;
}

static double TimeAssembly(bool plain)
{
    ZeroInfluence();
    Quiet q;
    System s;
    OpenSystem(TheRun, &s);
    double t0 = Now();
    if (plain)
        AssembleInfluencePlain(TheRun);
    else
        AssembleInfluence(TheRun, &s);
    double t = Now() - t0;
    FreeSystem(&s);
    return t;
}

static void BenchAssemble(const std::vector<int> &sizes, int reps)
{
    fprintf(Out, "\n== assemble: AssembleInfluence at each lane width against the literal element integrals per "
                 "(node, element), circle ==\n");
    fprintf(Out, "%5s %5s %5s %10s %12s %7s %10s  %s\n", "Nb", "width", "runs", "plain [s]", "fast [s]", "ratio",
            "ns/pair", "largest difference, relative to the row; bits against the widest");
    int keep = LaneWidth();
    for (int n : sizes) {
        Load(Circle(n, 0), "assemble.dat");
        std::vector<double> tp;
        tp.push_back(TimeAssembly(true));
        Mat g, h, wg, wh;
        for (int i = 0; i < TheRun->Nb; i++) {
            g.emplace_back(TheRun->G[i], TheRun->G[i] + TheRun->Nb);
            h.emplace_back(TheRun->H[i], TheRun->H[i] + TheRun->Nb);
        }
        for (int i = 1; i < reps; i++)
            tp.push_back(TimeAssembly(true));
        double mp = Median(tp);
        for (int W = 8; W >= 1; W /= 2) {
            if (!UseLaneWidth(W))
                continue;
            std::vector<double> tf{TimeAssembly(false)};
            double dg = RowDiff(g, TheRun->G), dh = RowDiff(h, TheRun->H);
            bool same = true;
            if (wg.empty()) {
                for (int i = 0; i < TheRun->Nb; i++) {
                    wg.emplace_back(TheRun->G[i], TheRun->G[i] + TheRun->Nb);
                    wh.emplace_back(TheRun->H[i], TheRun->H[i] + TheRun->Nb);
                }
            } else {
                for (int i = 0; i < TheRun->Nb; i++)
                    same = same && !memcmp(wg[i].data(), TheRun->G[i], TheRun->Nb * sizeof(double)) &&
                           !memcmp(wh[i].data(), TheRun->H[i], TheRun->Nb * sizeof(double));
            }
            if (!same)
                Fail("assembly at width %d differs from the widest", W);
            for (int i = 1; i < reps; i++)
                tf.push_back(TimeAssembly(false));
            double mf = Median(tf);
            fprintf(Out, "%5d %5d %5zu %10.3f %12.3f %7.3f %10.2f  G %.1e, H %.1e; same bits\n", n, W, tf.size(), mp,
                    mf, mf / mp, 1e9 * mf / ((double)n * n), dg, dh);
            fflush(Out);
        }
    }
    UseLaneWidth(keep);
}

/* harmonic boundary values, so that the field has a known answer */
static void SetHarmonic(void)
{
    for (int m = 0; m < TheRun->Nb; m++) {
        double x = TheRun->Xb[m], y = TheRun->Yb[m];
        TheRun->Ub[m] = x * x - y * y + x * y + 0.3 * x;
        TheRun->dUdN[m] = ((2 * x + y + 0.3) * x + (x - 2 * y) * y) / Radius;
    }
}

/* EvaluateField's list mode with the plain field sum */
static void EvaluatePointsPlain(const char *name)
{
    FILE *f = CreateOutput(TheRun, "velocity output file", name, 779);
    for (int i = 0; i < TheRun->Ni; i++) {
        double x = TheRun->Xi[i], y = TheRun->Yi[i];
        if (!InsideRegion(TheRun, x, y) || AtNode(TheRun, x, y))
            continue;
        double U, ux, uy;
        FieldAtPlain(TheRun, x, y, &U, &ux, &uy);
        Fprint(f, "%.9lG %.9lG %.9lG %.9lG %.9lG\n", x, y, uy, -ux, U);
    }
    CloseOutput(TheRun, f, 779);
}

static std::string CompareFiles(const std::string &a, const std::string &b, const char *name);
static std::string Slurp(const std::string &path);

static double TimeField(bool plain, const char *name)
{
    Quiet q;
    double t0 = Now();
    if (plain)
        EvaluatePointsPlain(name);
    else
        EvaluateField(TheRun, name);
    return Now() - t0;
}

static void BenchField(const std::vector<int> &sizes, int reps)
{
    const int P = 2000;
    fprintf(Out, "\n== field: EvaluateField at each lane width against the literal element integrals per (point, "
                 "element), %d points in a circle ==\n",
            P);
    fprintf(Out, "%5s %5s %5s %10s %12s %7s %10s  %s\n", "Nb", "width", "runs", "plain [s]", "fast [s]", "ratio",
            "ns/pair", "velocity files; largest error of U");
    int keep = LaneWidth();
    for (int n : sizes) {
        Load(Circle(n, 0), "field.dat");
        SetHarmonic();
        std::mt19937 g(n);
        std::uniform_real_distribution<double> u(-0.95, 0.95);
        TheRun->Ni = P;
        TheRun->Xi = (double *)AllocArray(TheRun, 1092, P, sizeof(double));
        TheRun->Yi = (double *)AllocArray(TheRun, 1093, P, sizeof(double));
        for (int k = 0; k < P;) {
            double x = Radius * u(g), y = Radius * u(g);
            if (x * x + y * y < 0.9 * Radius * Radius)
                TheRun->Xi[k] = x, TheRun->Yi[k] = y, k++;
        }
        std::string dp = Dir + "/plain", df = Dir + "/fast";
        mkdir(dp.c_str(), 0777);
        mkdir(df.c_str(), 0777);
        std::vector<double> tp;
        for (int i = 0; i < reps; i++)
            tp.push_back(TimeField(true, (dp + "/KAVOR.V2D").c_str()));
        double mp = Median(tp);
        std::string widest;
        for (int W = 8; W >= 1; W /= 2) {
            if (!UseLaneWidth(W))
                continue;
            std::vector<double> tf;
            for (int i = 0; i < reps; i++)
                tf.push_back(TimeField(false, (df + "/KAVOR.V2D").c_str()));
            std::string v2d = Slurp(df + "/KAVOR.V2D");
            if (widest.empty())
                widest = v2d;
            else if (v2d != widest)
                Fail("velocity file at width %d differs from the widest", W);
            double eu = 0;
            for (int k = 0; k < P; k++) {
                double U, ux, uy, x = TheRun->Xi[k], y = TheRun->Yi[k];
                FieldAt(TheRun, x, y, &U, &ux, &uy);
                eu = std::max(eu, std::fabs(U - (x * x - y * y + x * y + 0.3 * x)));
            }
            double mf = Median(tf);
            fprintf(Out, "%5d %5d %5zu %10.3f %12.3f %7.3f %10.2f  %s; %.1e\n", n, W, tf.size(), mp, mf, mf / mp,
                    1e9 * mf / ((double)n * P), CompareFiles(dp, df, "KAVOR.V2D").c_str(), eu);
            fflush(Out);
        }
    }
    UseLaneWidth(keep);
}

/* ---- the fast field ---- */

/* a star of n nodes with arms of unequal reach, U = x^2 - y^2 + xy + 0.3x
   and its normal derivative given at every node (no solve: the field of
   any boundary data is what is measured), set straight into the model:
   the reader's influence matrices do not fit beyond some 30,000 nodes */
static void SetStar(int n)
{
    delete TheRun;
    TheRun = new Run;
    Run *R = TheRun;
    R->Out = R->Err = nullptr; /* the console of the evaluations: nowhere */
    R->Nb = n, R->Nbnd = 1, R->Ni = 0, R->Nx = R->Ny = 0;
    R->Ibnd = (int *)AllocArray(R, 1, 2, sizeof(int));
    R->Ibnd[1] = n;
    R->Abnd = (double *)AllocArray(R, 1, 1, sizeof(double));
    double **a[] = {&R->Xb, &R->Yb, &R->Ub, &R->dUdN, &R->dUdT, &R->Lb};
    for (double **p : a)
        *p = (double *)AllocArray(R, 1, (size_t)n, sizeof(double));
    R->Bc = (int *)AllocArray(R, 1, (size_t)n, sizeof(int));
    R->Bou = (int *)AllocArray(R, 1, (size_t)n, sizeof(int));
    R->Pnt = (int *)AllocArray(R, 1, (size_t)n, sizeof(int));
    for (int i = 0; i < n; i++) {
        double t = 2 * M_PI * i / n, r = 1.3 * (1 + 0.35 * std::cos(7 * t) + 0.05 * std::cos(31 * t));
        R->Xb[i] = 0.37 + r * std::cos(t), R->Yb[i] = -0.21 + r * std::sin(t), R->Pnt[i] = i + 1;
    }
    R->Xmin = R->Xmax = R->Xb[0], R->Ymin = R->Ymax = R->Yb[0];
    double A = 0;
    for (int i = 0; i < n; i++) {
        int j = i ? i - 1 : n - 1;
        R->Xmin = std::min(R->Xmin, R->Xb[i]), R->Xmax = std::max(R->Xmax, R->Xb[i]);
        R->Ymin = std::min(R->Ymin, R->Yb[i]), R->Ymax = std::max(R->Ymax, R->Yb[i]);
        A += R->Xb[j] * R->Yb[i] - R->Xb[i] * R->Yb[j];
        R->Lb[i] = std::hypot(R->Xb[i] - R->Xb[j], R->Yb[i] - R->Yb[j]);
    }
    R->Abnd[0] = R->Anet = A / 2;
    for (int m = 0; m < R->Nb; m++) {
        int a = NextNode(R, m), b = InputPredecessor(R, m);
        double x = R->Xb[m], y = R->Yb[m], nx = R->Yb[a] - R->Yb[b], ny = -(R->Xb[a] - R->Xb[b]), l = std::hypot(nx, ny);
        R->Ub[m] = x * x - y * y + x * y + 0.3 * x;
        R->dUdN[m] = ((2 * x + y + 0.3) * nx + (x - 2 * y) * ny) / l;
    }
}

/* FieldPoints, fast, against the direct sums on stars of Nb nodes with M points of
   a grid: the direct sums timed through EvaluateField on an even sample of
   the points (their cost is the same for every point), the fast evaluation
   on all of them; pairs per second = R->Nb M over the time; the difference of
   U and of the gradient against their largest values on 256 of the sample */
static void BenchFmm(const std::vector<int> &sizes, const std::vector<int> &grids, int reps)
{
    fprintf(Out, "\n== fmm: the field by FieldPoints against the direct sums (EvaluateField, FieldDirect) on a star, "
                 "M points of a grid, one thread ==\n");
    fprintf(Out, "%7s %8s %11s %10s %12s %12s %8s %9s %9s\n", "R->Nb", "M", "direct [s]", "fast [s]", "direct p/s",
            "fast p/s", "speedup", "dU", "dgrad");
    for (int n : sizes) {
        SetStar(n);
        Run *R = TheRun;
        for (int M : grids) {
            std::vector<double> x, y;
            RegionIndex I;
            BuildRegionIndex(TheRun, &I);
            RegionLine L;
            StartLine(TheRun, &I, &L);
            for (double f = 1.0; (int)x.size() < M; f *= 1.05) {
                x.clear(), y.clear();
                double h = std::sqrt(R->Anet / (M * f));
                for (double py = R->Ymin + 0.31 * h; py <= R->Ymax && (int)x.size() < M; py += h)
                    for (double px = R->Xmin + 0.17 * h; px <= R->Xmax && (int)x.size() < M; px += h)
                        if (TakesPoint(&I, &L, px, py))
                            x.push_back(px), y.push_back(py);
            }
            EndLine(TheRun, &I, &L);
            FreeRegionIndex(TheRun, &I);
            std::vector<double> U(M), Ux(M), Uy(M);
            std::vector<double> tf;
            for (int i = 0; i < reps; i++) {
                double t0 = Now();
                FieldPoints(R, M, x.data(), y.data(), U.data(), Ux.data(), Uy.data(), FieldFast);
                tf.push_back(Now() - t0);
            }
            /* the direct sums on a sample of some 4e7 pairs */
            int S = (int)std::min<double>(M, std::max(256.0, 4e7 / n));
            R->Ni = S;
            R->Xi = (double *)AllocArray(R, 1092, S, sizeof(double));
            R->Yi = (double *)AllocArray(R, 1093, S, sizeof(double));
            for (int k = 0; k < S; k++)
                R->Xi[k] = x[(size_t)k * M / S], R->Yi[k] = y[(size_t)k * M / S];
            std::vector<double> td;
            for (int i = 0; i < reps; i++) {
                Quiet q;
                double t0 = Now();
                EvaluateField(R, (Dir + "/direct.v2d").c_str(), FieldDirect);
                td.push_back(Now() - t0);
            }
            double umax = 0, gmax = 0, du = 0, dg = 0;
            for (int i = 0; i < M; i++)
                umax = std::max(umax, std::fabs(U[i])), gmax = std::max(gmax, std::hypot(Ux[i], Uy[i]));
            int C = std::min(S, 256);
            std::vector<double> cx(C), cy(C), u(C), ux(C), uy(C);
            for (int k = 0; k < C; k++)
                cx[k] = x[(size_t)k * M / C], cy[k] = y[(size_t)k * M / C];
            FieldPoints(R, C, cx.data(), cy.data(), u.data(), ux.data(), uy.data(), FieldDirect);
            for (int k = 0; k < C; k++) {
                size_t i = (size_t)k * M / C;
                du = std::max(du, std::fabs(u[k] - U[i])), dg = std::max(dg, std::hypot(ux[k] - Ux[i], uy[k] - Uy[i]));
            }
            double mf = Median(tf), md = Median(td) * M / S, pairs = (double)n * M;
            fprintf(Out, "%7d %8d %11.2f %10.3f %12.3e %12.3e %8.1f %9.1e %9.1e\n", n, M, md, mf, pairs / md,
                    pairs / mf, md / mf, du / umax, dg / gmax);
            fflush(Out);
        }
    }
    TheRun->Ni = 0;
}

/* FastNodeSums on stars of Nb nodes at three tolerances, against FastField
   at Nb points (each element's midpoint moved a tenth of its length into
   the region: as many points, as near the boundary) and against the direct
   sums over the elements that do not touch the node (the program's closed
   form, one pair at a time) on 512 nodes spread over the boundary, the
   difference against the largest direct sum of the sample; one thread */
static void BenchNodeSums(const std::vector<int> &sizes, int reps)
{
    fprintf(Out, "\n== nodesums: FastNodeSums at the Nb nodes against FastField at Nb points next to the "
                 "elements, and against the direct sums on 512 nodes, on a star, one thread ==\n");
    fprintf(Out, "%7s %7s %5s %10s %10s %7s %9s %9s\n", "R->Nb", "tol", "order", "sums [s]", "field [s]", "ratio",
            "dS", "dS u=1");
    for (int n : sizes) {
        SetStar(n);
        Run *R = TheRun;
        const ElementConst *E = RunElements(R);
        std::vector<int> next(n);
        std::vector<double> px(n), py(n), one(n, 1.0), zero(n, 0.0);
        for (int j = 0; j < n; j++) {
            int k = next[j] = NextNode(R, j);
            px[j] = (R->Xb[j] + R->Xb[k]) * 0.5 - 0.1 * E[j].ey, py[j] = (R->Yb[j] + R->Yb[k]) * 0.5 + 0.1 * E[j].ex;
        }
        FmmBoundary B = {R, n, R->Xb, R->Yb, R->Ub, R->dUdN, next.data(), E, CodeFieldWork};
        FmmBoundary B1 = {R, n, R->Xb, R->Yb, one.data(), zero.data(), next.data(), E};
        int C = std::min(n, 512);
        std::vector<double> ds(C), da(C);
        for (int c = 0; c < C; c++) {
            int i = (int)((long)c * n / C);
            double su = 0, sa = 0;
            for (int p = 0; p < n; p++) {
                int m = next[p];
                if (p == i || m == i)
                    continue;
                double g1, g2, h1, h2;
                ElementIntegrals(R->Xb[i], R->Yb[i], R->Xb[p], R->Yb[p], R->Xb[m], R->Yb[m], &g1, &g2, &h1, &h2);
                su += g1 * R->dUdN[p] + g2 * R->dUdN[m] - h1 * R->Ub[p] - h2 * R->Ub[m];
                sa += -h1 - h2;
            }
            ds[c] = su, da[c] = sa;
        }
        for (double tol : {1e-10, 1e-12, 1e-14}) {
            std::vector<double> S(n), S1(n), U(n), Ux(n), Uy(n), ts, tf;
            for (int r = 0; r < reps; r++) {
                double t0 = Now();
                FastNodeSums(&B, tol, S.data());
                ts.push_back(Now() - t0);
                t0 = Now();
                FastField(&B, n, px.data(), py.data(), tol, U.data(), Ux.data(), Uy.data());
                tf.push_back(Now() - t0);
            }
            FastNodeSums(&B1, tol, S1.data());
            double e = 0, m = 0, e1 = 0, m1 = 0;
            for (int c = 0; c < C; c++) {
                int i = (int)((long)c * n / C);
                e = std::max(e, std::fabs(S[i] - ds[c])), m = std::max(m, std::fabs(ds[c]));
                e1 = std::max(e1, std::fabs(S1[i] - da[c])), m1 = std::max(m1, std::fabs(da[c]));
            }
            double ms = Median(ts), mf = Median(tf);
            fprintf(Out, "%7d %7.0e %5d %10.4f %10.4f %7.2f %9.1e %9.1e\n", n, tol, FmmOrder(tol), ms, mf, ms / mf,
                    e / m, e1 / m1);
            fflush(Out);
        }
    }
}

/* ---- printing ---- */

/* writes the rows of values v, five a row, through printf-style Fprint or
   through WriteRow */
static double TimeRows(const std::vector<double> &v, bool fast, const std::string &path)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        Fail("cannot write %s", path.c_str());
    double t0 = Now();
    for (size_t i = 0; i + 5 <= v.size(); i += 5) {
        if (fast)
            WriteRow(f, &v[i], 5);
        else
            Fprint(f, "%.9lG %.9lG %.9lG %.9lG %.9lG\n", v[i], v[i + 1], v[i + 2], v[i + 3], v[i + 4]);
    }
    fclose(f);
    return Now() - t0;
}

static void BenchPrint(int reps)
{
    const int R = 200000; /* rows of a velocity file */
    std::mt19937_64 g(5);
    std::uniform_real_distribution<double> u(-1, 1);
    std::vector<double> v;
    for (int r = 0; r < R; r++) {
        double x = 0.5 * u(g), y = 0.5 * u(g);
        v.insert(v.end(), {x, y, 1.3 * u(g), 0.7 * u(g) * 1e-3, x * x - y * y + x * y + 0.3 * x});
    }
    std::string pa = Dir + "/rows-printf", pb = Dir + "/rows-own";
    std::vector<double> ta, tb;
    for (int i = 0; i < reps; i++) {
        ta.push_back(TimeRows(v, false, pa));
        tb.push_back(TimeRows(v, true, pb));
    }
    if (Slurp(pa) != Slurp(pb))
        Fail("the rows written by WriteRow differ from printf's");
    double ma = Median(ta), mb = Median(tb);
    fprintf(Out, "\n== print: %d velocity rows through printf-style Fprint and through WriteRow ==\n", R);
    fprintf(Out, "%5s %12s %12s %7s %10s  %s\n", "runs", "Fprint [s]", "WriteRow [s]", "ratio", "ns/value", "files");
    fprintf(Out, "%5d %12.3f %12.3f %7.3f %10.1f  same bytes\n", reps, ma, mb, mb / ma, 1e9 * mb / (5.0 * R));
    fflush(Out);
}

/* ---- whole runs ---- */

/* EvaluateField's grid mode with the plain field sum */
static void EvaluateGridPlain(const char *name)
{
    FILE *f = CreateOutput(TheRun, "velocity output file", name, 779);
    double h = std::sqrt(TheRun->Anet / -(double)TheRun->Ni);
    TheRun->Nx = GridCount(TheRun, TheRun->Xmin, TheRun->Xmax, h);
    TheRun->Ny = GridCount(TheRun, TheRun->Ymin, TheRun->Ymax, h);
    size_t n = (size_t)TheRun->Nx * (size_t)TheRun->Ny;
    TheRun->Ing = (int *)AllocArray(TheRun, 824, n, sizeof(int));
    TheRun->Ug = (double *)AllocArray(TheRun, 825, n, sizeof(double));
    TheRun->Xg = (double *)AllocArray(TheRun, 826, (size_t)TheRun->Nx, sizeof(double));
    TheRun->Yg = (double *)AllocArray(TheRun, 827, (size_t)TheRun->Ny, sizeof(double));
    long k = 0, shown = 0;
    double y = TheRun->Ymin;
    for (int r = 0; r < TheRun->Ny; r++, y += h) {
        double x = TheRun->Xmin;
        for (int c = 0; c < TheRun->Nx; c++, k++, x += h) {
            long P = (long)(k * 100.0 / (double)n);
            if (P > shown) {
                Fprint(TheRun->Err, "\r%li%% complete", P);
                shown = P;
            }
            if (!InsideRegion(TheRun, x, y) || AtNode(TheRun, x, y))
                continue;
            double U, ux, uy;
            FieldAtPlain(TheRun, x, y, &U, &ux, &uy);
            Fprint(f, "%.9lG %.9lG %.9lG %.9lG %.9lG\n", x, y, uy, -ux, U);
            TheRun->Ing[k] = 1;
            TheRun->Ug[k] = U;
            TheRun->Xg[c] = x;
            TheRun->Yg[r] = y;
        }
    }
    Fprint(TheRun->Err, "\r             \r");
    CloseOutput(TheRun, f, 779);
}

enum { Read, Assemble, Solve, Results, Field, Plots, Phases };
static const char *const PhaseName[Phases] = {"read", "assemble", "solve", "results", "field", "plots"};

struct RunTimes {
    double t[Phases];
    long kb; /* peak resident memory */
};

/* one whole run in the directory dir, its phase times written to fd; the
   mode is "plain" (the plain routines), "fast" (the program's), "wall" (the
   program's, timed by the wall clock, as threads share the work) or "fused"
   (the program's, with the replaced solver) */
static int RunChild(const char *dir, const char *mode, int fd)
{
    bool plain = !strcmp(mode, "plain"), fused = !strcmp(mode, "fused");
    if (!strcmp(mode, "wall"))
        Clock = CLOCK_MONOTONIC;
    if (chdir(dir) != 0)
        return 3;
    int z = open("/dev/null", O_WRONLY);
    dup2(z, 1);
    dup2(z, 2);
    double t[Phases], t0 = Now();
    StartPool(Threads);
    ReadInput(TheRun, "run.dat");
    t[Read] = Now() - t0, t0 = Now();
    AllocSystem(TheRun, true);
    System sys;
    OpenSystem(TheRun, &sys);
    if (plain)
        AssembleInfluencePlain(TheRun);
    else
        AssembleInfluence(TheRun, &sys);
    ArrangeSystem(TheRun, &sys);
    t[Assemble] = Now() - t0, t0 = Now();
    if (plain)
        SolveLinearPlain(TheRun, TheRun->Amat, TheRun->Bvec, TheRun->Svec, TheRun->Neq);
    else if (fused)
        SolveLinearFused(TheRun, TheRun->Amat, TheRun->Bvec, TheRun->Svec, TheRun->Neq);
    else
        SolveLinear(TheRun, TheRun->Amat, TheRun->Bvec, TheRun->Svec, TheRun->Neq);
    t[Solve] = Now() - t0, t0 = Now();
    DistributeSolution(TheRun, &sys);
    FreeSystem(&sys);
    WriteResults(TheRun, "KAVOR.OUT");
    WriteBoundaries(TheRun, "KAVOR.P2D");
    t[Results] = Now() - t0, t0 = Now();
    if (plain)
        EvaluateGridPlain("KAVOR.V2D");
    else
        EvaluateField(TheRun, "KAVOR.V2D");
    t[Field] = Now() - t0, t0 = Now();
    if (TheRun->Nx)
        WriteContours(TheRun, "KAVOR.TRI", "KAV0R.QM4");
    WriteVectorPlot(TheRun, "KAVOR.QM4");
    t[Plots] = Now() - t0;
    fflush(stdout);
    /* the peak of this process's own memory: the high-water mark of its
       resident set since the exec (the rusage of a child counts the pages
       it shared with its parent before it) */
    double kb = -1;
    if (FILE *f = fopen("/proc/self/status", "r")) {
        char line[256];
        while (fgets(line, sizeof line, f))
            if (!strncmp(line, "VmHWM:", 6))
                kb = atof(line + 6);
        fclose(f);
    }
    double msg[Phases + 1];
    memcpy(msg, t, sizeof t);
    msg[Phases] = kb;
    return write(fd, msg, sizeof msg) == (ssize_t)sizeof msg ? 0 : 4;
}

/* the harmonic function that the fast part's inputs give, and its gradient */
static double Harmonic(double x, double y)
{
    return x * x * x - 3 * x * y * y + 0.5 * x * y + 0.3 * y;
}

/* the boundary lines of the closed polygon x, y: class kind(i) of Harmonic
   (dU/dN from the normal at the node, dU/dT the difference quotient from
   the predecessor, so that U is exact at its nodes) */
static std::string Polygon(const std::vector<double> &x, const std::vector<double> &y, int (*kind)(int, int, int),
                           int arg)
{
    std::string s;
    int n = (int)x.size();
    for (int i = 0; i < n; i++) {
        int p = (i + n - 1) % n, q = (i + 1) % n, k = kind(i, n, arg);
        double tx = x[q] - x[p], ty = y[q] - y[p], L = std::hypot(tx, ty);
        double gx = 3 * x[i] * x[i] - 3 * y[i] * y[i] + 0.5 * y[i], gy = -6 * x[i] * y[i] + 0.5 * x[i] + 0.3;
        double v = k == 0   ? Harmonic(x[i], y[i])
                   : k == 1 ? (gx * ty - gy * tx) / L
                            : (Harmonic(x[i], y[i]) - Harmonic(x[p], y[p])) / std::hypot(x[i] - x[p], y[i] - y[p]);
        s += Format("%.17g %.17g %d %.17g\n", x[i], y[i], k + (i == n - 1 ? 3 : 0), v);
    }
    return s;
}

/* n nodes on r = R (1 + a cos 5t) about (cx, cy), clockwise when cw */
static std::string Loop(double cx, double cy, double R, double a, int n, bool cw, int (*kind)(int, int, int), int arg)
{
    std::vector<double> x(n), y(n);
    for (int i = 0; i < n; i++) {
        double t = 2 * M_PI * i / n * (cw ? -1 : 1), r = R * (1 + a * std::cos(5 * t));
        x[i] = cx + r * std::cos(t), y[i] = cy + r * std::sin(t);
    }
    return Polygon(x, y, kind, arg);
}

/* the input of the fast part: "circle", "star", "plate100" or "plate1000"
   of about n nodes */
static std::string FastInput(const std::string &kind, int n)
{
    if (kind == "circle")
        return Format("circle\n%d 0\n", n) +
               Loop(0, 0, 1.5, 0, n, false, [](int i, int m, int) { return i < m / 2 ? 0 : 1; }, 0);
    if (kind == "star")
        return Format("star\n%d 0\n", n) +
               Loop(0, 0, 1.5, 0.2, n, false, [](int i, int m, int) { return 3 * i / m == 0 ? 0 : 3 * i / m == 1 ? 2 : 1; }, 0);
    int h = atoi(kind.c_str() + 5), side = (int)std::ceil(std::sqrt((double)h));
    int nh = std::max(8, n / (2 * h)), per = (n - nh * h) / 4;
    std::vector<double> x, y;
    const double cx[] = {0, 1, 1, 0, 0}, cy[] = {0, 0, 1, 1, 0};
    for (int s = 0; s < 4; s++)
        for (int i = 0; i < per; i++) {
            double t = (double)i / per;
            x.push_back(side * (cx[s] + t * (cx[s + 1] - cx[s]))), y.push_back(side * (cy[s] + t * (cy[s + 1] - cy[s])));
        }
    std::string body = Polygon(x, y, [](int i, int m, int) { return i < m / 2 ? 0 : 1; }, 0);
    for (int k = 0; k < h; k++)
        body += Loop(0.5 + k % side, 0.5 + k / side, 0.3, 0, nh, true, [](int, int, int c) { return c; },
                     k % 3 == 0 ? 1 : k % 3 == 1 ? 2 : 0);
    return Format("%s\n%d 0\n", kind.c_str(), 4 * per + nh * h) + body;
}

/* one solve of the fast part in the directory dir, dense or hierarchical,
   with KAVOR.CSV written; its figures written to fd */
enum { FastFigures = 10 };
static int FastChild(const char *dir, bool dense, int fd)
{
    if (chdir(dir) != 0)
        return 3;
    int z = open("/dev/null", O_WRONLY);
    dup2(z, 1);
    dup2(z, 2);
    StartPool(1);
    Run *R = TheRun;
    R->SolverAsked = dense ? SolverDense : SolverFast;
    double t0 = Now();
    ReadInput(R, "run.dat");
    double msg[FastFigures] = {0};
    msg[0] = Now() - t0, t0 = Now();
    AllocSystem(R, dense);
    System s;
    OpenSystem(R, &s);
    if (dense) {
        AssembleInfluence(R, &s);
        ArrangeSystem(R, &s);
        SolveLinear(R, R->Amat, R->Bvec, R->Svec, R->Neq);
        msg[1] = Now() - t0;
    } else {
        FastReport r;
        FastSolve(&s, &FastDefaults, R->Svec, &r);
        msg[1] = r.seconds[0], msg[2] = r.seconds[1], msg[3] = r.seconds[2];
        msg[4] = r.rank, msg[5] = (double)r.bytes, msg[6] = r.residual, msg[7] = r.cond;
    }
    DistributeSolution(R, &s);
    FreeSystem(&s);
    WriteTable(R, "KAVOR.CSV");
    if (FILE *f = fopen("/proc/self/status", "r")) {
        char line[256];
        while (fgets(line, sizeof line, f))
            if (!strncmp(line, "VmHWM:", 6))
                msg[8] = atof(line + 6);
        fclose(f);
    }
    return write(fd, msg, sizeof msg) == (ssize_t)sizeof msg ? 0 : 4;
}

/* the fast part's run in a fresh process */
static void FastRun(const std::string &dir, bool dense, double *msg)
{
    int fd[2];
    if (pipe(fd) != 0)
        Fail("pipe: %s", strerror(errno));
    fflush(Out);
    pid_t pid = fork();
    if (pid == 0) {
        close(fd[0]);
        std::string f = std::to_string(fd[1]);
        execl("/proc/self/exe", "kavor_bench", "--fastchild", dir.c_str(), dense ? "dense" : "fast", f.c_str(),
              (char *)NULL);
        _exit(5);
    }
    close(fd[1]);
    ssize_t got = read(fd[0], msg, sizeof(double) * FastFigures);
    close(fd[0]);
    int st;
    if (waitpid(pid, &st, 0) != pid || !WIFEXITED(st) || WEXITSTATUS(st) != 0 ||
        got != (ssize_t)(sizeof(double) * FastFigures))
        Fail("the run in %s ended badly", dir.c_str());
}

/* U, dU/dN, dU/dT, x, y and the given kind of KAVOR.CSV in dir */
static std::vector<std::vector<double>> CsvColumns(const std::string &dir)
{
    std::string s = Slurp(dir + "/KAVOR.CSV");
    std::vector<std::vector<double>> c(6);
    size_t p = s.find('\n') + 1;
    while (p < s.size()) {
        size_t e = s.find('\n', p);
        std::string line = s.substr(p, e - p);
        std::vector<std::string> f;
        size_t a = 0;
        for (size_t b; (b = line.find(',', a)) != std::string::npos; a = b + 1)
            f.push_back(line.substr(a, b - a));
        f.push_back(line.substr(a));
        if (f.size() >= 8) {
            c[0].push_back(atof(f[4].c_str())), c[1].push_back(atof(f[5].c_str()));
            c[2].push_back(atof(f[6].c_str())), c[3].push_back(atof(f[2].c_str()));
            c[4].push_back(atof(f[3].c_str())), c[5].push_back(f[7][0] == 'U' ? 0 : 1);
        }
        p = e + 1;
    }
    return c;
}

/* the largest difference of U, dU/dN and dU/dT, each over its largest value */
static double SolutionDifference(const std::vector<std::vector<double>> &a, const std::vector<std::vector<double>> &b)
{
    double worst = 0;
    for (int k = 0; k < 3; k++) {
        double d = 0, m = 0;
        for (size_t i = 0; i < a[k].size(); i++)
            d = std::max(d, std::fabs(a[k][i] - b[k][i])), m = std::max(m, std::fabs(a[k][i]));
        worst = std::max(worst, m > 0 ? d / m : 0);
    }
    return worst;
}

/* the largest error of U where it was solved for, over the largest |U| */
static double ExactError(const std::vector<std::vector<double>> &c)
{
    double d = 0, m = 0;
    for (size_t i = 0; i < c[0].size(); i++) {
        m = std::max(m, std::fabs(c[0][i]));
        if (c[5][i])
            d = std::max(d, std::fabs(c[0][i] - Harmonic(c[3][i], c[4][i])));
    }
    return d / m;
}

/* the least-squares slope of log y over log x */
static double Slope(const std::vector<double> &x, const std::vector<double> &y)
{
    double n = (double)x.size(), sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < x.size(); i++) {
        double a = std::log(x[i]), b = std::log(y[i]);
        sx += a, sy += b, sxx += a * a, sxy += a * b;
    }
    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

static void BenchFast(const std::vector<int> &sizes, const std::vector<std::string> &kinds, int densemax)
{
    fprintf(Out, "\nfast: the hierarchical solver, one thread, CPU seconds; dense = the dense path's solve\n");
    fprintf(Out, "%-10s %7s %8s %8s %8s %8s %5s %9s %9s %9s %9s %9s %8s %9s %7s\n", "case", "Nb", "skeleton",
            "factor", "solve", "total", "rank", "store MB", "peak MB", "residual", "condition", "vs exact", "dense",
            "vs dense", "ratio");
    for (const std::string &kind : kinds) {
        std::vector<double> ns, ts, ms;
        for (int n : sizes) {
            if (kind.compare(0, 5, "plate") == 0 && n < 16 * atoi(kind.c_str() + 5))
                continue; /* at least 8 nodes a hole and as many outside */
            std::string dir = Dir + "/fast-" + kind + "-" + std::to_string(n);
            mkdir(dir.c_str(), 0700);
            std::string in = FastInput(kind, n);
            FILE *f = fopen((dir + "/run.dat").c_str(), "w");
            if (!f || fputs(in.c_str(), f) < 0 || fclose(f) != 0)
                Fail("cannot write %s", dir.c_str());
            double m[FastFigures];
            FastRun(dir, false, m);
            auto cf = CsvColumns(dir);
            double total = m[1] + m[2] + m[3];
            int nb = (int)cf[0].size();
            fprintf(Out, "%-10s %7d %8.2f %8.2f %8.2f %8.2f %5.0f %9.1f %9.1f %9.2e %9.2e %9.2e", kind.c_str(), nb, m[1],
                    m[2], m[3], total, m[4], m[5] / 1048576, m[8] / 1024, m[6], m[7], ExactError(cf));
            ns.push_back(nb), ts.push_back(total), ms.push_back(m[5]);
            if (nb <= densemax) {
                std::string dd = dir + "-dense";
                mkdir(dd.c_str(), 0700);
                if (system(("cp " + dir + "/run.dat " + dd + "/run.dat").c_str()) != 0)
                    Fail("cp");
                double d[FastFigures];
                FastRun(dd, true, d);
                fprintf(Out, " %8.2f %9.2e %7.3f", d[1], SolutionDifference(CsvColumns(dd), cf), total / d[1]);
            }
            fprintf(Out, "\n");
            fflush(Out);
        }
        if (ns.size() >= 2)
            fprintf(Out, "%-10s exponents: time N^%.2f, storage N^%.2f\n", kind.c_str(), Slope(ns, ts), Slope(ns, ms));
    }
}

/* one whole run in a fresh process (this program started anew, so that its
   peak memory is the run's own), in the directory dir */
static RunTimes WholeRun(const std::string &dir, const char *mode)
{
    int fd[2];
    if (pipe(fd) != 0)
        Fail("pipe: %s", strerror(errno));
    fflush(Out);
    pid_t pid = fork();
    if (pid == 0) {
        close(fd[0]);
        std::string f = std::to_string(fd[1]);
        std::string w = std::to_string(Width), t = std::to_string(Threads);
        execl("/proc/self/exe", "kavor_bench", "--child", dir.c_str(), mode, f.c_str(), w.c_str(), t.c_str(),
              (char *)NULL);
        _exit(5);
    }
    close(fd[1]);
    double msg[Phases + 1];
    ssize_t got = read(fd[0], msg, sizeof msg);
    close(fd[0]);
    int st;
    if (waitpid(pid, &st, 0) != pid || !WIFEXITED(st) || WEXITSTATUS(st) != 0 || got != (ssize_t)sizeof msg)
        Fail("the run in %s ended badly", dir.c_str());
    RunTimes r;
    memcpy(r.t, msg, sizeof r.t);
    r.kb = (long)msg[Phases];
    return r;
}

static std::string Slurp(const std::string &path)
{
    std::string s;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        Fail("no %s", path.c_str());
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, n);
    fclose(f);
    return s;
}

/* compares two result files number by number: the count of printed numbers
   that differ and the largest difference relative to its column's scale */
static std::string CompareFiles(const std::string &a, const std::string &b, const char *name)
{
    std::string sa = Slurp(a + "/" + name), sb = Slurp(b + "/" + name);
    if (sa == sb)
        return Format("%s same", name);
    std::vector<std::vector<double>> ra, rb;
    std::vector<std::vector<std::string>> ta, tb;
    for (int w = 0; w < 2; w++) {
        const std::string &s = w ? sb : sa;
        auto &rows = w ? rb : ra;
        auto &toks = w ? tb : ta;
        size_t p = 0;
        while (p < s.size()) {
            size_t e = s.find('\n', p);
            if (e == std::string::npos)
                e = s.size();
            std::vector<double> v;
            std::vector<std::string> t;
            const char *c = s.c_str() + p, *end = s.c_str() + e;
            while (c < end) {
                char *q;
                double x = strtod(c, &q);
                if (q == c) {
                    c++;
                    continue;
                }
                v.push_back(x);
                t.emplace_back(c, (size_t)(q - c));
                c = q;
            }
            rows.push_back(v);
            toks.push_back(t);
            p = e + 1;
        }
    }
    if (ra.size() != rb.size())
        return Format("%s: %zu lines against %zu", name, ra.size(), rb.size());
    std::vector<double> scale;
    for (auto &r : ra)
        for (size_t i = 0; i < r.size(); i++) {
            if (scale.size() <= i)
                scale.resize(i + 1, 0.0);
            scale[i] = std::max(scale[i], std::fabs(r[i]));
        }
    long nd = 0;
    double worst = 0;
    for (size_t l = 0; l < ra.size(); l++) {
        if (ra[l].size() != rb[l].size())
            return Format("%s: line %zu differs in shape", name, l + 1);
        for (size_t i = 0; i < ra[l].size(); i++)
            if (ta[l][i] != tb[l][i]) {
                nd++;
                worst = std::max(worst, std::fabs(ra[l][i] - rb[l][i]) / scale[i]);
            }
    }
    return Format("%s %ld numbers differ, by %.1e of their column", name, nd, worst);
}

/* writes the circle of n nodes with a grid of about ng points into dir/run.dat */
static void RunInput(const std::string &d, int n, int ng)
{
    mkdir(d.c_str(), 0777);
    FILE *f = fopen((d + "/run.dat").c_str(), "wb");
    std::string s = Circle(n, -ng);
    if (!f || fwrite(s.data(), 1, s.size(), f) != s.size() || fclose(f) != 0)
        Fail("cannot write %s/run.dat", d.c_str());
}

static void BenchRun(const std::vector<int> &sizes, const std::vector<int> &grids, int reps)
{
    fprintf(Out, "\n== run: whole runs, circle with a grid; the plain routines against the program's (lanes of %d) ==\n",
            LaneWidth());
    fprintf(Out, "%5s %8s %-5s %5s", "Nb", "grid", "", "runs");
    for (int p = 0; p < Phases; p++)
        fprintf(Out, " %9s", PhaseName[p]);
    fprintf(Out, " %9s %10s\n", "total [s]", "peak [MB]");
    for (int n : sizes)
        for (int ng : grids) {
            std::string dp = Dir + Format("/run%d-%d-plain", n, ng), df = Dir + Format("/run%d-%d-fast", n, ng);
            RunInput(dp, n, ng);
            RunInput(df, n, ng);
            std::vector<RunTimes> rp, rf;
            for (int i = 0; i < reps; i++) {
                rp.push_back(WholeRun(dp, "plain"));
                rf.push_back(WholeRun(df, "fast"));
            }
            double tot[2] = {0, 0};
            std::vector<double> med[2];
            for (int w = 0; w < 2; w++) {
                auto &rs = w ? rf : rp;
                std::vector<double> all, kb;
                for (auto &r : rs) {
                    double s = 0;
                    for (double t : r.t)
                        s += t;
                    all.push_back(s);
                    kb.push_back(r.kb / 1024.0);
                }
                for (int p = 0; p < Phases; p++) {
                    std::vector<double> v;
                    for (auto &r : rs)
                        v.push_back(r.t[p]);
                    med[w].push_back(Median(v));
                }
                tot[w] = Median(all);
                fprintf(Out, "%5d %8d %-5s %5zu", n, ng, w ? "fast" : "plain", rs.size());
                for (int p = 0; p < Phases; p++)
                    fprintf(Out, " %9.3f", med[w][p]);
                fprintf(Out, " %9.3f %10.1f\n", tot[w], Median(kb));
            }
            fprintf(Out, "%5d %8d %-5s %5s", n, ng, "ratio", "");
            for (int p = 0; p < Phases; p++)
                fprintf(Out, " %9.3f", med[1][p] / med[0][p]);
            fprintf(Out, " %9.3f\n", tot[1] / tot[0]);
            fprintf(Out, "      the program's whole run against the plain solve alone: %.3f\n", tot[1] / med[0][Solve]);
            fprintf(Out, "      files: %s; %s; %s\n", CompareFiles(dp, df, "KAVOR.OUT").c_str(),
                    CompareFiles(dp, df, "KAVOR.V2D").c_str(), CompareFiles(dp, df, "KAVOR.TRI").c_str());
            fflush(Out);
        }
}

/* whole runs without a grid: the program against itself with the replaced
   solver */
static void BenchRunSolve(const std::vector<int> &sizes, int reps)
{
    fprintf(Out, "\n== runsolve: whole runs, circle without a grid; the program with the replaced solver against now ==\n");
    fprintf(Out, "%5s %4s %12s %12s %12s %12s %7s  %s\n", "Nb", "runs", "solve before", "solve now", "run before",
            "run now", "ratio", "results");
    for (int n : sizes) {
        std::string db = Dir + Format("/runsolve%d-before", n), dn = Dir + Format("/runsolve%d-now", n);
        RunInput(db, n, 0);
        RunInput(dn, n, 0);
        std::vector<double> sb, sn, tb, tn;
        for (int i = 0; i < reps; i++)
            for (int w = 0; w < 2; w++) {
                RunTimes r = WholeRun(w ? dn : db, w ? "fast" : "fused");
                double t = 0;
                for (double v : r.t)
                    t += v;
                (w ? sn : sb).push_back(r.t[Solve]);
                (w ? tn : tb).push_back(t);
            }
        fprintf(Out, "%5d %4d %12.3f %12.3f %12.3f %12.3f %7.3f  %s\n", n, reps, Median(sb), Median(sn), Median(tb),
                Median(tn), Median(tn) / Median(tb), CompareFiles(db, dn, "KAVOR.OUT").c_str());
        fflush(Out);
    }
}

/* whole runs at one thread and at t threads, alternating */
static void BenchThreads(const std::vector<int> &sizes, const std::vector<int> &grids, int reps, int t)
{
    fprintf(Out, "\n== threads: whole runs at 1 thread and at %d, wall time; ratio = %d threads over 1 ==\n", t, t);
    fprintf(Out, "%5s %8s %-7s %5s", "Nb", "grid", "threads", "runs");
    for (int p = 0; p < Phases; p++)
        fprintf(Out, " %9s", PhaseName[p]);
    fprintf(Out, " %9s\n", "total [s]");
    for (size_t c = 0; c < sizes.size(); c++) {
        int n = sizes[c], ng = grids[c < grids.size() ? c : grids.size() - 1];
        std::string d1 = Dir + Format("/threads%d-%d-1", n, ng), dt = Dir + Format("/threads%d-%d-%d", n, ng, t);
        RunInput(d1, n, ng);
        RunInput(dt, n, ng);
        std::vector<double> ph[2][Phases], tot[2];
        for (int i = 0; i < reps; i++)
            for (int w = 0; w < 2; w++) {
                Threads = w ? t : 1;
                RunTimes r = WholeRun(w ? dt : d1, "wall");
                double s = 0;
                for (int p = 0; p < Phases; p++)
                    ph[w][p].push_back(r.t[p]), s += r.t[p];
                tot[w].push_back(s);
            }
        Threads = 1;
        for (int w = 0; w < 3; w++) {
            fprintf(Out, "%5d %8d %-7s %5s", n, ng, w == 0 ? "1" : w == 1 ? std::to_string(t).c_str() : "ratio",
                    w < 2 ? std::to_string(reps).c_str() : "");
            for (int p = 0; p <= Phases; p++) {
                double a = Median(p < Phases ? ph[0][p] : tot[0]), b = Median(p < Phases ? ph[1][p] : tot[1]);
                fprintf(Out, " %9.3f", w == 0 ? a : w == 1 ? b : b / a);
            }
            fprintf(Out, "\n");
        }
        fprintf(Out, "      files: %s; %s; %s\n", CompareFiles(d1, dt, "KAVOR.OUT").c_str(),
                ng ? CompareFiles(d1, dt, "KAVOR.V2D").c_str() : "no grid",
                ng ? CompareFiles(d1, dt, "KAVOR.TRI").c_str() : "");
        fflush(Out);
    }
}

/* ---- command line ---- */

static std::vector<std::string> Split(const char *s)
{
    std::vector<std::string> v;
    std::string cur;
    for (const char *p = s;; p++) {
        if (*p == ',' || *p == 0) {
            if (!cur.empty())
                v.push_back(cur);
            cur.clear();
            if (!*p)
                break;
        } else
            cur += *p;
    }
    return v;
}

/* the boundaries of the geometry benchmark, n nodes in all: "circle" one
   circle; "hole" a circle with a concentric hole of half the nodes; "holes"
   a circle around 100 round holes of n/200 nodes; "square" a square with
   n/4 nodes on each side, every side's nodes in one line */
static std::vector<std::vector<double>> GeometryRings(const std::string &kind, int n)
{
    std::vector<std::vector<double>> r;
    auto ring = [&](double cx, double cy, double R, int m, int dir) {
        std::vector<double> v;
        for (int i = 0; i < m; i++)
            v.push_back(cx + R * cos(dir * 2 * M_PI * i / m)), v.push_back(cy + R * sin(dir * 2 * M_PI * i / m));
        r.push_back(v);
    };
    if (kind == "circle")
        ring(0, 0, 1, n, 1);
    else if (kind == "hole")
        ring(0, 0, 1, n - n / 2, 1), ring(0, 0, 0.5, n / 2, -1);
    else if (kind == "holes") {
        ring(0, 0, 20, n - 100 * (n / 200), 1);
        for (int h = 0; h < 100; h++)
            ring(-9 + 2 * (h % 10), -9 + 2 * (h / 10), 0.7, n / 200, -1);
    } else {
        r.resize(1);
        for (int side = 0; side < 4; side++)
            for (int i = 0; i < n / 4; i++) {
                double t = (double)i / (n / 4), x[] = {t, 1, 1 - t, 0}, y[] = {0, t, 1, 1 - t};
                r[0].push_back(x[side]), r[0].push_back(y[side]);
            }
    }
    return r;
}

/* the prepared model of the boundaries, as the reader leaves it before its
   checks (every boundary already oriented); the arrays stay in v */
static void SetGeometry(const std::vector<std::vector<double>> &rings, std::vector<std::vector<double>> &v,
                        std::vector<std::vector<int>> &w)
{
    v.assign(3, {}), w.assign(4, {});
    w[2].push_back(0);
    for (size_t b = 0; b < rings.size(); b++) {
        for (size_t i = 0; i + 1 < rings[b].size(); i += 2) {
            v[0].push_back(rings[b][i]), v[1].push_back(rings[b][i + 1]);
            w[0].push_back((int)v[0].size()), w[1].push_back((int)b), w[3].push_back(0);
        }
        w[2].push_back((int)v[0].size());
    }
    v[2].assign(v[0].size(), 0);
    TheRun->Nb = (int)v[0].size(), TheRun->Nbnd = (int)rings.size();
    TheRun->Xb = v[0].data(), TheRun->Yb = v[1].data(), TheRun->Ub = v[2].data();
    TheRun->Pnt = w[0].data(), TheRun->Bou = w[1].data(), TheRun->Ibnd = w[2].data(), TheRun->Bc = w[3].data();
    TheRun->Xmin = *std::min_element(v[0].begin(), v[0].end()),
    TheRun->Xmax = *std::max_element(v[0].begin(), v[0].end());
    TheRun->Ymin = *std::min_element(v[1].begin(), v[1].end()),
    TheRun->Ymax = *std::max_element(v[1].begin(), v[1].end());
}

/* the geometry checks on valid boundaries, and the checks over every pair
   up to plainmax nodes */
static void BenchGeometry(const std::vector<int> &sizes, int reps, int plainmax)
{
    fprintf(Out, "\ngeometry checks, CPU seconds; in brackets the ratio to the checks over every pair\n");
    fprintf(Out, "%-8s %7s %16s %12s\n", "kind", "Nb", "CheckGeometry", "every pair");
    for (const char *kind : {"circle", "hole", "holes", "square"})
        for (int n : sizes) {
            std::vector<std::vector<double>> v;
            std::vector<std::vector<int>> w;
            SetGeometry(GeometryRings(kind, n), v, w);
            std::vector<double> tf, tp;
            for (int r = 0; r < reps; r++) {
                double t = Now();
                CheckGeometry(TheRun);
                tf.push_back(Now() - t);
                if (n > plainmax)
                    continue;
                PlainFault f;
                t = Now();
                if (PlainGeometryFault(TheRun, &f))
                    Fail("geometry %s %d: %s", kind, n, f.msg.c_str());
                tp.push_back(Now() - t);
            }
            double mp = tp.empty() ? 0 : Median(tp);
            fprintf(Out, "%-8s %7d %16s %12s\n", kind, n, Med(tf, mp).c_str(), tp.empty() ? "-" : Med(tp).c_str());
            fflush(Out);
        }
}

static bool Has(const std::vector<std::string> &v, const char *s)
{
    return std::find(v.begin(), v.end(), s) != v.end();
}

int main(int argc, char **argv)
{
    if (argc == 5 && !strcmp(argv[1], "--fastchild"))
        return FastChild(argv[2], !strcmp(argv[3], "dense"), atoi(argv[4]));
    if (argc == 7 && !strcmp(argv[1], "--child")) {
        if (atoi(argv[5]) && !UseLaneWidth(atoi(argv[5])))
            return 6;
        Threads = atoi(argv[6]);
        return RunChild(argv[2], argv[3], atoi(argv[4]));
    }
    Out = fdopen(dup(1), "w");
    std::vector<int> sizes{1000, 2000, 4000};
    std::vector<int> grids{10000};
    std::vector<std::string> parts{"solve", "assemble", "field", "print", "run"}, kinds{"random", "channel"};
    int reps = 5, slow = 0, threads = 2, densemax = 8000;
    bool kinded = false;
    bool sized = false, gridded = false; /* --sizes, --grids given */
    int plainmax = 4000; /* the plain solver and dgetc2 take minutes beyond */
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (i + 1 < argc && a == "--sizes") {
            sizes.clear(), sized = true;
            for (auto &s : Split(argv[++i]))
                sizes.push_back(atoi(s.c_str()));
        } else if (i + 1 < argc && a == "--reps")
            reps = std::max(1, atoi(argv[++i]));
        else if (i + 1 < argc && a == "--slowreps")
            slow = std::max(1, atoi(argv[++i]));
        else if (i + 1 < argc && a == "--plainmax")
            plainmax = atoi(argv[++i]);
        else if (i + 1 < argc && a == "--parts")
            parts = Split(argv[++i]);
        else if (i + 1 < argc && a == "--kinds")
            kinds = Split(argv[++i]), kinded = true;
        else if (i + 1 < argc && a == "--densemax")
            densemax = atoi(argv[++i]);
        else if (i + 1 < argc && a == "--grids") {
            grids.clear(), gridded = true;
            for (auto &s : Split(argv[++i]))
                grids.push_back(atoi(s.c_str()));
        } else if (i + 1 < argc && a == "--threads")
            threads = std::max(1, atoi(argv[++i]));
        else if (i + 1 < argc && a == "--width") {
            Width = atoi(argv[++i]);
            if (!UseLaneWidth(Width)) {
                fprintf(stderr, "kavor_bench: this processor has no lanes of width %d\n", Width);
                return 1;
            }
        }
        else {
            fprintf(stderr, "usage: kavor_bench [--sizes 1000,2000,4000] [--reps 3] [--slowreps N] [--plainmax N] "
                            "[--parts solve,assemble,field,fmm,nodesums,print,run,runsolve,geometry,threads,fast] "
                            "[--kinds random,channel,circle | circle,star,plate100,plate1000] "
                            "[--grids 10000,100000] [--width 1|2|4|8] [--threads N] [--densemax N]\n");
            return 1;
        }
    }
    char tmpl[] = "/tmp/kavor-bench-XXXXXX";
    if (!mkdtemp(tmpl))
        Fail("no scratch directory");
    Dir = tmpl;
    fprintf(Out, "kavor_bench: sizes");
    for (int n : sizes)
        fprintf(Out, " %d", n);
    fprintf(Out, ", %d runs each, medians in seconds; "
                 "ratio = the figure over the plain routine's; scratch in %s\n",
            reps, tmpl);
    double t0 = Now();
    if (Has(parts, "solve"))
        BenchSolve(sizes, kinds, reps, slow ? std::min(slow, reps) : reps, plainmax);
    if (Has(parts, "assemble"))
        BenchAssemble(sizes, reps);
    if (Has(parts, "field"))
        BenchField(sizes, reps);
    if (Has(parts, "print"))
        BenchPrint(reps);
    if (Has(parts, "fmm"))
        BenchFmm(sized ? sizes : std::vector<int>{1000, 4000, 16000, 32000, 128000},
                 gridded ? grids : std::vector<int>{10000, 100000, 1000000}, reps);
    if (Has(parts, "nodesums"))
        BenchNodeSums(sized ? sizes : std::vector<int>{4000, 16000, 64000, 128000}, reps);
    if (Has(parts, "fast"))
        BenchFast(sized ? sizes : std::vector<int>{2000, 4000, 8000, 16000, 32000, 64000, 128000},
                  kinded ? kinds : std::vector<std::string>{"circle", "star", "plate100", "plate1000"}, densemax);
    if (Has(parts, "run"))
        BenchRun(sizes, grids, reps);
    if (Has(parts, "runsolve"))
        BenchRunSolve(sizes, reps);
    if (Has(parts, "geometry"))
        BenchGeometry(sizes, reps, plainmax);
    if (Has(parts, "threads"))
        BenchThreads(sized ? sizes : std::vector<int>{1000, 4000},
                     gridded ? grids : std::vector<int>{100000, 0}, reps, threads);
    fprintf(Out, "\nkavor_bench: %.0f s in all\n", Now() - t0);
    std::string rm = "rm -rf " + Dir;
    if (system(rm.c_str()) != 0)
        return 1;
    return 0;
}
