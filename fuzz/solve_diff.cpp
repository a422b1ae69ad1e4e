/* solve_diff.cpp: libFuzzer target that solves fuzzed small systems with
 * SolveLinear and with the plain algorithm of bench/yardstick.h and aborts
 * on the first difference: solution, right-hand side, row order, every
 * reduced entry, console output, fatal error code and bytes counted (beyond
 * the deferred steps' working storage).
 *
 * The input gives n (2 to 40), the block shape (mostly shrunk, so that
 * these small systems take deferred steps, refreshes, block updates and the
 * eager tail), the instruction set, the thread count (1 to 7), and the
 * entries: small integers, powers
 * of two, signed zeros, DBL_MIN, subnormals, huge values, infinities, NaN
 * and raw doubles, with a share of zeros.  The run's fatal errors and
 * allocations are this file's own: Fail jumps back here, so that a
 * singular system is compared like any other.
 */
#include <cfloat>
#include <cmath>
#include <csetjmp>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "bench/yardstick.h"
#include "base/diag.h"
#include "base/threads.h"
#include "model/model.h"
#include "solver/rowkernels.h"
#include "tests/uselanes.h"
#include "solver/solve.h"

/* ---- the diagnostics of a run, kept in memory ---- */

static uint64_t Nbytes = 0;
static std::string Out, Err; /* the console */
static std::jmp_buf Back;
static int Code; /* the fatal error, 0 when none */
static std::vector<void *> Blocks;

static void Append(std::string &s, const char *fmt, va_list ap)
{
    char buf[512];
    vsnprintf(buf, sizeof buf, fmt, ap);
    s += buf;
}

void Fprint(FILE *f, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    Append(f == stdout ? Out : Err, fmt, ap);
    va_end(ap);
}

void PrintLabel(FILE *f, const char *fmt, ...)
{
    std::string s;
    va_list ap;
    va_start(ap, fmt);
    Append(s, fmt, ap);
    va_end(ap);
    size_t L = s.size();
    s += ' ';
    if (L < 49)
        s.append(49 - L, '.');
    s += ' ';
    (f == stdout ? Out : Err) += s;
}

void Fail(const Run *, int code, const char *fmt, ...)
{
    Err += "\nFatal Error Code: " + std::to_string(code) + "\n";
    va_list ap;
    va_start(ap, fmt);
    Append(Err, fmt, ap);
    va_end(ap);
    Err += "\n";
    Code = code;
    std::longjmp(Back, 1);
}

void *AllocArray(Run *, int, size_t count, size_t size)
{
    void *p = std::calloc(count ? count : 1, size ? size : 1);
    if (!p)
        std::abort();
    Nbytes += count * size;
    Blocks.push_back(p);
    return p;
}

void FreeArray(Run *, void *p)
{
    for (size_t i = 0; i < Blocks.size(); i++)
        if (Blocks[i] == p) {
            Blocks.erase(Blocks.begin() + (long)i);
            break;
        }
    std::free(p);
}

void FreeScratch(Run *R, void *p, size_t count, size_t size)
{
    Nbytes -= count * size;
    FreeArray(R, p);
}

void CheckStop(const Run *) {}

/* the run of the solves: its console the standard streams, which Fprint
   above keeps */
Run::Run()
{
}
Run::~Run() {}
static Run TheRun;

/* ---- one solve and what it leaves ---- */

struct Outcome {
    std::vector<double> rows; /* the reduced rows in row-pointer order */
    std::vector<int> perm;    /* original row behind each row pointer */
    std::vector<double> b, x;
    std::string out, err;
    int code;
    uint64_t bytes;
};

typedef void Solver(Run *, double **, double *, double *, int);

static void Plain(Run *R, double **A, double *b, double *x, int n) { SolveLinearPlain(R, A, b, x, n); }

static Outcome Solved(Solver *solve, const std::vector<double> &A0, const std::vector<double> &b0, int n)
{
    static std::vector<double> a;
    static std::vector<double *> p;
    a = A0;
    p.assign(n, NULL);
    for (int r = 0; r < n; r++)
        p[r] = a.data() + (size_t)r * n;
    static Outcome o;
    o.b = b0;
    o.x.assign(n, 0.0);
    Out.clear(), Err.clear(), Code = 0;
    uint64_t before = Nbytes;
    size_t keep = Blocks.size(); /* the pool's, from before the solve */
    if (!setjmp(Back))
        solve(&TheRun, p.data(), o.b.data(), o.x.data(), n);
    for (size_t i = keep; i < Blocks.size(); i++) /* left behind by a fatal error */
        std::free(Blocks[i]);
    Blocks.resize(keep);
    o.out = Out, o.err = Err, o.code = Code, o.bytes = Nbytes - before;
    o.perm.assign(n, 0);
    o.rows.assign((size_t)n * n, 0);
    for (int r = 0; r < n; r++) {
        o.perm[r] = (int)((p[r] - a.data()) / n);
        std::memcpy(&o.rows[(size_t)r * n], p[r], n * sizeof(double));
    }
    return o;
}

static bool Same(double p, double q)
{
    return (std::isnan(p) && std::isnan(q)) || std::memcmp(&p, &q, sizeof p) == 0;
}

[[noreturn]] static void Differ(const char *what, int n, int i)
{
    fprintf(stderr, "solvers differ: %s, n = %d, index %d\n", what, n, i);
    std::abort();
}

/* ---- the fuzzed system ---- */

static double Entry(FuzzedDataProvider &in)
{
    static const double Palette[] = {0.0,     -0.0,     1.0,      -1.0,      2.0,       -2.0,     0.5,      3.0,
                                     -3.0,    7.0,      DBL_MIN,  -DBL_MIN,  DBL_MIN / 4, 1e300, -1e300,  INFINITY,
                                     -INFINITY, NAN,    0x1p-600, 0x1p600,   1.5,       -0.75,    0x1p-1000, 4.0};
    unsigned char k = in.ConsumeIntegral<unsigned char>();
    if (k < 96)
        return 0.0;
    if (k < 96 + 3 * 24)
        return Palette[(k - 96) % 24];
    if (k < 240)
        return (double)((int)(k % 13) - 6) * (k & 1 ? 1 : 0.25);
    double v;
    uint64_t bits = in.ConsumeIntegral<uint64_t>();
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    int n = 2 + in.ConsumeIntegralInRange<int>(0, 38);
    int d = in.ConsumeIntegralInRange<int>(1, 8), k = in.ConsumeIntegralInRange<int>(1, 4);
    int tail = in.ConsumeIntegralInRange<int>(1, 6);
    if (in.ConsumeIntegralInRange<int>(0, 15) == 0)
        d = SolveSteps, k = SolveTracked, tail = SolveTail; /* the program's own shape */
    int isa = in.ConsumeIntegralInRange<int>(0, IsaCount - 1);
    if (!UseKernels(isa))
        UseKernels(IsaPlain);
    SetSolveBlocks(d, k, tail);
    /* the pool's workers start before the solve, so that it counts only
       its own bytes */
    StartPool(1 + in.ConsumeIntegralInRange<int>(0, 6));
    RunChunks(2, [](void *, long, int) {}, nullptr);
    std::vector<double> A((size_t)n * n), b(n);
    for (double &v : A)
        v = Entry(in);
    for (double &v : b)
        v = Entry(in);

    Outcome want = Solved(Plain, A, b, n);
    Outcome got = Solved(SolveLinear, A, b, n);
    StopPool();
    if (got.code != want.code)
        Differ("fatal error", n, got.code);
    if (got.out != want.out || got.err != want.err)
        Differ("console", n, 0);
    if (got.code)
        return 0; /* a run that failed leaves nothing the caller reads */
    if (got.bytes != want.bytes + SolveWorkBytes(n))
        Differ("bytes", n, 0);
    if (got.perm != want.perm)
        Differ("row order", n, 0);
    for (int i = 0; i < n; i++) {
        if (!Same(got.x[i], want.x[i]))
            Differ("x", n, i);
        if (!Same(got.b[i], want.b[i]))
            Differ("b", n, i);
    }
    for (size_t i = 0; i < got.rows.size(); i++)
        if (!Same(got.rows[i], want.rows[i]))
            Differ("reduced entry", n, (int)i);
    return 0;
}
