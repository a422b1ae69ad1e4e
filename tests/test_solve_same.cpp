/* test_solve_same.cpp: SolveLinear against the plain algorithm, bit for
 * bit: solution, right-hand side, row order, every reduced entry, the console
 * and the bytes counted, for every instruction set the processor has and for
 * block shapes shrunk so that small systems go through deferred steps,
 * refreshes, block updates and the eager tail, at several thread counts; and the row kernels of every
 * instruction set against the plain loops.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/yardstick.h"
#include "base/diag.h"
#include "solver/rowkernels.h"
#include "solver/solve.h"
#include "tests/testname.h"
#include "tests/uselanes.h"
#include "tests/usethreads.h"
#include "harness.h"

namespace {

typedef std::vector<std::vector<double>> Mat;

/* the same bits, or NaN in both */
bool Same(double p, double q)
{
    return (std::isnan(p) && std::isnan(q)) || std::memcmp(&p, &q, sizeof p) == 0;
}

/* what a solve leaves behind */
struct Result {
    Mat rows;              /* the rows in the final row-pointer order */
    std::vector<int> perm; /* original row behind each row pointer */
    std::vector<double> b, x;
    std::string out, err;
    uint64_t bytes;
};

Result Solved(const Mat &A0, const std::vector<double> &b0,
            const std::function<void(double **, double *, double *, int)> &solve)
{
    Mat a = A0;
    std::vector<double *> p;
    for (auto &r : a)
        p.push_back(r.data());
    Result o;
    o.b = b0;
    o.x.assign(b0.size(), 0.0);
    uint64_t before = TheRun->Nbytes;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    solve(p.data(), o.b.data(), o.x.data(), (int)a.size());
    o.out = testing::internal::GetCapturedStdout();
    o.err = testing::internal::GetCapturedStderr();
    o.bytes = TheRun->Nbytes - before;
    for (double *r : p) {
        int i = 0;
        while (a[i].data() != r)
            i++;
        o.perm.push_back(i);
        o.rows.push_back(a[i]);
    }
    return o;
}

void ExpectSame(const Result &got, const Result &want)
{
    EXPECT_EQ(got.perm, want.perm);
    EXPECT_EQ(got.out, want.out);
    EXPECT_EQ(got.err, want.err);
    EXPECT_EQ(got.bytes, want.bytes + SolveWorkBytes((int)want.x.size()));
    int bad = 0;
    for (size_t i = 0; i < want.x.size() && bad < 5; i++) {
        if (!Same(got.x[i], want.x[i]))
            ADD_FAILURE() << "x[" << i << "] " << got.x[i] << " vs " << want.x[i], bad++;
        if (!Same(got.b[i], want.b[i]))
            ADD_FAILURE() << "b[" << i << "] " << got.b[i] << " vs " << want.b[i], bad++;
    }
    for (size_t r = 0; r < want.rows.size() && bad < 5; r++)
        for (size_t c = 0; c < want.rows[r].size() && bad < 5; c++)
            if (!Same(got.rows[r][c], want.rows[r][c]))
                ADD_FAILURE() << "A[" << r << "][" << c << "] " << got.rows[r][c] << " vs "
                              << want.rows[r][c],
                    bad++;
}

/* ---- the matrices ---- */

struct Maker {
    const char *what;
    int n;
    std::function<double(std::mt19937 &, int, int)> entry;
};

double Uniform(std::mt19937 &g) { return std::uniform_real_distribution<double>(-1.0, 1.0)(g); }
int Pick(std::mt19937 &g, int n) { return std::uniform_int_distribution<int>(0, n - 1)(g); }

/* n x n from the entry rule, plus a random permutation of weight spine when
   spine is not zero, to keep sparse matrices regular */
Mat Make(const Maker &m, unsigned seed, double spine = 0)
{
    std::mt19937 g(seed);
    Mat A(m.n, std::vector<double>(m.n));
    for (int r = 0; r < m.n; r++)
        for (int c = 0; c < m.n; c++)
            A[r][c] = m.entry(g, r, c);
    if (spine != 0) {
        std::vector<int> s(m.n);
        for (int i = 0; i < m.n; i++)
            s[i] = i;
        std::shuffle(s.begin(), s.end(), g);
        for (int r = 0; r < m.n; r++)
            A[r][s[r]] += spine;
    }
    return A;
}

const double Tiny = DBL_MIN / 4; /* a multiplier made of it is skipped */

const Maker Makers[] = {
    /* dense, of sizes around the vector widths and their tails */
    {"dense2", 2, [](std::mt19937 &g, int, int) { return Uniform(g); }},
    {"dense3", 3, [](std::mt19937 &g, int, int) { return Uniform(g); }},
    {"dense9", 9, [](std::mt19937 &g, int, int) { return Uniform(g); }},
    {"dense17", 17, [](std::mt19937 &g, int, int) { return Uniform(g); }},
    {"dense40", 40, [](std::mt19937 &g, int, int) { return Uniform(g); }},
    {"dense131", 131, [](std::mt19937 &g, int, int) { return Uniform(g); }},
    /* small integers: ties of magnitude everywhere, within rows and across */
    {"ties", 33, [](std::mt19937 &g, int, int) { return (double)(Pick(g, 7) - 3); }},
    {"signs", 24, [](std::mt19937 &g, int, int) { return Pick(g, 2) ? 1.0 : -1.0; }},
    /* powers of two: exact products, many exact zeros after a step */
    {"powers", 30, [](std::mt19937 &g, int, int) { return std::ldexp(Pick(g, 2) ? 1.0 : -1.0, Pick(g, 4)); }},
    /* mostly zeros: most multipliers are exactly zero and skipped */
    {"sparse", 60, [](std::mt19937 &g, int, int) { return Pick(g, 20) == 0 ? Uniform(g) : 0.0; }},
    /* rows of tiny entries, whose multipliers fall below the threshold */
    {"tinyrows", 25,
     [](std::mt19937 &g, int r, int) { return r % 3 == 1 ? Tiny * Uniform(g) : Uniform(g); }},
    /* exact small values of every scale, down to the smallest normal */
    {"scales", 28, [](std::mt19937 &g, int, int) { return std::ldexp(Uniform(g), -Pick(g, 1000)); }},
    /* the largest entry far down and to the right: exchanges at every step */
    {"graded", 37, [](std::mt19937 &g, int r, int c) { return (1 + r + c) * (1 + 0.25 * Uniform(g)); }},
    /* a boundary system's shape: dense rows, and rows with two entries */
    {"tangential", 48,
     [](std::mt19937 &g, int r, int c) {
         if (r < 32)
             return Uniform(g);
         return c == r || c == (r * 7) % 48 ? 1.0 + Uniform(g) : 0.0;
     }},
    /* NaN, infinities and huge values now and then: they enter deferred
       rows through multipliers and products that overflow */
    {"specials", 30,
     [](std::mt19937 &g, int, int) {
         int k = Pick(g, 300);
         return k == 0 ? std::nan("") : k == 1 ? (Pick(g, 2) ? INFINITY : -INFINITY)
                : k < 12                      ? std::ldexp(Uniform(g), 1000)
                : k < 20                      ? std::ldexp(Uniform(g), -1000)
                                              : Uniform(g);
     }},
    {"overflow", 20,
     [](std::mt19937 &g, int r, int) { return std::ldexp(Uniform(g), r % 4 == 0 ? 1020 : r % 4 == 1 ? 600 : 0); }},
    /* decaying away from the diagonal, as a boundary system's rows do: the
       bounds hold most rows back, also at the program's own block shape */
    {"decaying", 300,
     [](std::mt19937 &g, int r, int c) {
         double d = 1.0 + std::abs(r - c);
         return Uniform(g) / (d * d) + (r == c ? 2.0 : 0.0);
     }},
};

const double Spines[] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.5, 0.0, 0.0, 2.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};

std::vector<double> Rhs(int n, unsigned seed)
{
    std::mt19937 g(seed);
    std::vector<double> b(n);
    for (double &v : b)
        v = 10 * Uniform(g);
    return b;
}

/* the kernel sets this processor has */
std::vector<int> Isas()
{
    std::vector<int> v;
    for (int i = 0; i < IsaCount; i++)
        if (KernelsFor(i))
            v.push_back(i);
    return v;
}

/* puts a kernel set in use for one scope */
struct Using {
    int old;
    explicit Using(int isa) : old(Isa()) { UseKernels(isa); }
    ~Using() { IsaInUse = old; }
};

void Plain(double **A, double *b, double *x, int n) { SolveLinearPlain(TheRun, A, b, x, n); }

/* block steps, tracked entries per row, eager tail */
struct Shape {
    int d, k, tail;
};

/* the program's shape first, and the longest blocks; then blocks of one step
   and of a few, one tracked entry and many, a tail of one row (the last step
   deferred too) */
const Shape Shapes[] = {{SolveSteps, SolveTracked, SolveTail}, {64, 8, 256}, {16, 4, 40}, {3, 1, 2}, {1, 1, 1},
                        {2, 2, 1},  {5, 3, 4},  {4, 16, 3}, {7, 2, 1}};
const int LargeShapes = 3; /* the shapes for systems of more than 100 rows */

/* puts a block shape in use for one scope */
struct Shaped {
    explicit Shaped(const Shape &s) { SetSolveBlocks(s.d, s.k, s.tail); }
    ~Shaped() { SetSolveBlocks(SolveSteps, SolveTracked, SolveTail); }
};

/* SolveLinear as want, with every kernel set, the first nshapes shapes
   and every thread count */
void ExpectSameEverywhere(const Mat &A, const std::vector<double> &b, const Result &want, int nshapes,
                          const testing::Message &what)
{
    for (int isa : Isas())
        for (int i = 0; i < nshapes; i++)
            for (int t : ThreadCounts) {
                const Shape &h = Shapes[i];
                SCOPED_TRACE(testing::Message(what) << " " << KernelsFor(isa)->name << " shape " << h.d << "/" << h.k
                                                    << "/" << h.tail << ", " << t << " threads");
                Using u(isa);
                Shaped sh(h);
                Pooled p(t);
                ExpectSame(
                    Solved(A, b, [](double **a, double *c, double *x, int n) { SolveLinear(TheRun, a, c, x, n); }),
                    want);
            }
}

} // namespace

class SolveSame : public testing::TestWithParam<int> {};

TEST_P(SolveSame, AsThePlainAlgorithmBitForBit)
{
    const Maker &m = Makers[GetParam()];
    for (unsigned seed = 1; seed <= 4; seed++) {
        Mat A = Make(m, seed, Spines[GetParam()]);
        std::vector<double> b = Rhs(m.n, seed + 100);
        Result want = Solved(A, b, Plain);
        ExpectSameEverywhere(A, b, want, m.n > 100 ? LargeShapes : (int)(sizeof Shapes / sizeof Shapes[0]),
                             testing::Message() << m.what << " seed " << seed);
    }
}

INSTANTIATE_TEST_SUITE_P(Matrices, SolveSame, testing::Range(0, (int)(sizeof Makers / sizeof Makers[0])),
                         [](const testing::TestParamInfo<int> &i) { return std::string(Makers[i.param].what); });

/* hand-made cases where the rules of the search decide */
TEST(SolveSame, HandMadeTiesAndSkips)
{
    const double N = std::nan("");
    const Mat cases[] = {
        /* a tie between a later row and a later column of the same row */
        {{1, 2, 0}, {2, 0, 1}, {0, 1, 2}},
        /* the maximum twice in the pivot's row, and once more below */
        {{1, 3, 3}, {3, 1, 0}, {0, 3, 1}},
        /* equal entries after the update: 1 - 0.5*2 and ties with the diagonal */
        {{2, 1, 1, 0}, {1, 2, 1, 1}, {1, 1, 2, 1}, {0, 1, 1, 2}},
        /* multipliers exactly at and just below the threshold */
        {{1, 0, 0}, {DBL_MIN, 1, 0.5}, {Tiny, 0.5, 1}},
        /* the largest entry of a skipped row leaves the search with the
           pivot's column: the row's maximum must be taken anew */
        {{std::ldexp(1, 600), 0, 0},
         {std::ldexp(1, -500), std::ldexp(1, -510), std::ldexp(1, -520)},
         {0, std::ldexp(1, -505), std::ldexp(1, -502)}},
        /* the same through a column exchange of the step */
        {{0, std::ldexp(1, 600), 0},
         {std::ldexp(1, -510), std::ldexp(1, -500), std::ldexp(1, -520)},
         {std::ldexp(1, -505), 0, std::ldexp(1, -502)}},
        /* a skipped row whose maximum stays, and one whose maximum ties */
        {{4, 0, 5, 0}, {0, 1, 1, 0}, {0, 0, 1, 9}, {0, 1, 0, 1}},
        {{8, 0, 0, 0}, {0, 1, 3, 3}, {0, 3, 1, 0}, {0, 0, 2, 1}},
        /* NaN in the matrix: never the pivot, spreads by the update */
        {{1, 2, N}, {3, N, 1}, {2, 1, 4}},
        {{N, 1, 0}, {1, 2, 0}, {0, 0, 3}},
        /* infinities: the largest magnitude */
        {{1, INFINITY, 0}, {0, 1, 2}, {3, 0, 1}},
        /* step 1 eliminates the one tracked entry of a deferred row (one
           entry tracked) and skips its multiplier (2^-1030), so its bound
           stays exactly 2^-31; at step 2 it ties the candidate 2^-31 of a
           later row and must be refreshed: the earlier row holds the pivot */
        {{0, 0x1p1000, 0, 0}, {0, 0x1p-30, 0x1p-31, 0}, {0, 0, 0, 0x1p-31}, {0x1p-40, 0, 0, 0}},
        /* the same with the later row's candidate one unit larger: no tie */
        {{0, 0x1p1000, 0, 0}, {0, 0x1p-30, 0x1p-31, 0}, {0, 0, 0, 0x1.0000000000001p-31}, {0x1p-40, 0, 0, 0}},
        /* a NaN reaches a deferred row through its multiplier at step 2
           and an infinity through an overflowing product at step 3 */
        {{8, 1, 1, 1, 1},
         {1, std::nan(""), 2, 1, 1},
         {1, 0.5, 3, 1, 1},
         {0x1p1020, 1, 1, 0x1p1023, 1},
         {1, 1, 1, 1, 5}},
    };
    for (const Mat &A : cases) {
        std::vector<double> b = Rhs((int)A.size(), 7);
        Result want = Solved(A, b, Plain);
        ExpectSameEverywhere(A, b, want, (int)(sizeof Shapes / sizeof Shapes[0]),
                             testing::Message() << "case of " << A.size() << " rows");
    }
}

/* singular systems end the same way, at the same step */
struct Stop {
    const char *what;
    Mat A;
    std::string err;
};

static void PrintTo(const Stop &s, std::ostream *o)
{
    *o << s.what;
}

class SolveSameFailure : public testing::TestWithParam<Stop> {};

TEST_P(SolveSameFailure, SameErrorAtTheSameStep)
{
    Stop s = GetParam();
    /* each solve on a fresh copy of the system, which a solve destroys */
    auto run = [&](void (*solve)(::Run *, double **, double *, double *, int, int *)) {
        Mat a = s.A;
        std::vector<double *> p;
        for (auto &r : a)
            p.push_back(r.data());
        std::vector<double> b(a.size(), 1.0), x(a.size());
        return FatalOf([&] { solve(TheRun, p.data(), b.data(), x.data(), (int)a.size(), nullptr); });
    };
    EXPECT_THAT(
        run([](::Run *R, double **a, double *b, double *x, int n, int *piv) { SolveLinearPlain(R, a, b, x, n, piv); }),
        testing::ContainsRegex(s.err));
    for (int isa : Isas())
        for (const Shape &h : Shapes) {
            SCOPED_TRACE(testing::Message() << KernelsFor(isa)->name << " shape " << h.d << "/" << h.k << "/"
                                            << h.tail);
            Using u(isa);
            Shaped sh(h);
            EXPECT_THAT(
                run([](::Run *R, double **a, double *b, double *x, int n, int *) { SolveLinear(R, a, b, x, n); }),
                testing::ContainsRegex(s.err));
        }
}

static std::string Steps(int k)
{
    std::string s;
    for (int i = 1; i <= k; i++)
        s += "\rsolving simultaneous equation " + std::to_string(i);
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SolveSameFailure,
    testing::Values(
        /* rank two after two exchanges: the third step finds only zeros */
        Stop{"rank2", {{0, 1, 2, 3}, {1, 0, 1, 0}, {1, 1, 3, 3}, {2, 1, 4, 3}},
             "^" + Steps(3) + "\nFatal Error Code: 175\n"},
        /* what is left after the first step is below the threshold */
        Stop{"zero rest", {{4, 1, 1}, {1, 0.25, 0.25}, {1, 0.25, 0.25}}, "^" + Steps(2) + "\nFatal Error Code: 175\n"},
        /* skipped rows of subnormal entries leave nothing to pivot on */
        Stop{"subnormal rest", {{1, 0, 0}, {0, Tiny, 0}, {0, 0, -Tiny}}, "^" + Steps(2) + "\nFatal Error Code: 175\n"},
        /* the last diagonal cancels exactly */
        Stop{"last zero", {{4, 2, 1}, {2, 4, 2}, {6, 6, 3}}, "^" + Steps(2) + "\nFatal Error Code: 218\n"},
        /* four rows repeat four others: each pair receives the same steps
           until one of it is the pivot row, which leaves the other exactly
           zero; the seventh step, inside a block, finds nothing */
        Stop{"repeated rows",
             {{5, 1, 2, 0, 1, 3, 1, 2, 0, 1},
              {1, 6, 0, 2, 1, 1, 0, 1, 2, 1},
              {2, 0, 7, 1, 1, 0, 2, 1, 1, 0},
              {5, 1, 2, 0, 1, 3, 1, 2, 0, 1},
              {0, 2, 1, 8, 0, 1, 1, 0, 1, 2},
              {1, 6, 0, 2, 1, 1, 0, 1, 2, 1},
              {1, 1, 1, 0, 9, 2, 1, 1, 0, 1},
              {2, 0, 7, 1, 1, 0, 2, 1, 1, 0},
              {3, 1, 0, 1, 2, 4, 1, 0, 2, 1},
              {1, 1, 1, 0, 9, 2, 1, 1, 0, 1}},
             "^" + Steps(7) + "\nFatal Error Code: 175\n"},
        /* one row repeats another: the last diagonal entry cancels exactly */
        Stop{"last of a block",
             {{4, 1, 2, 0, 1, 3},
              {1, 5, 0, 2, 1, 1},
              {2, 0, 6, 1, 1, 0},
              {0, 2, 1, 7, 0, 1},
              {1, 5, 0, 2, 1, 1},
              {1, 1, 1, 0, 8, 2}},
             "^" + Steps(5) + "\nFatal Error Code: 218\n"}),
    [](const testing::TestParamInfo<Stop> &i) { return TestName(i.param.what); });

/* ---- the kernels themselves: every length, every alignment ---- */

namespace {

/* the kernels as plain loops, one entry at a time */
double LoopUpdate(double *a, const double *p, double f, int m)
{
    double mx = -1;
    for (int c = 0; c < m; c++) {
        double t = f * p[c];
        a[c] = a[c] - t;
        if (std::fabs(a[c]) > mx)
            mx = std::fabs(a[c]);
    }
    return mx;
}

void LoopUpdate2(double *a, double *b, const double *p, double f, double g, int m, double *ma, double *mb)
{
    *ma = LoopUpdate(a, p, f, m);
    *mb = LoopUpdate(b, p, g, m);
}

double LoopMax(const double *a, int m)
{
    double mx = -1;
    for (int c = 0; c < m; c++)
        if (std::fabs(a[c]) > mx)
            mx = std::fabs(a[c]);
    return mx;
}

int LoopAbove(const double *a, int m, double th)
{
    int c = 0;
    while (c < m && !(std::fabs(a[c]) > th))
        c++;
    return c;
}

void LoopBlock(double *const *a, int nr, const double *f, int ldf, const double *u, int ldu, int m, int c0, int c1)
{
    for (int t = 0; t < nr; t++)
        for (int i = 0; i < m; i++) {
            double g = f[t + i * ldf];
            if (!(std::fabs(g) < DBL_MIN))
                for (int c = c0; c < c1; c++) {
                    double w = g * u[(size_t)i * ldu + c];
                    a[t][c] = a[t][c] - w;
                }
        }
}

void LoopColumn(double *a, const double *f, double u, int m)
{
    for (int r = 0; r < m; r++)
        if (!(std::fabs(f[r]) < DBL_MIN)) {
            double w = f[r] * u;
            a[r] = a[r] - w;
        }
}

const RowKernels Loops = {LoopUpdate, LoopUpdate2, LoopMax, LoopAbove, LoopBlock, LoopColumn, "loops"};

} // namespace

TEST(RowKernels, EverySetAsThePlainLoop)
{
    const RowKernels *plain = &Loops;
    ASSERT_NE(KernelsFor(IsaPlain), nullptr);
    ASSERT_NE(Kernels(), nullptr);
    std::mt19937 g(5);
    const double specials[] = {0.0, -0.0, INFINITY, -INFINITY, std::nan(""), DBL_MIN, -Tiny, 1e308, -1e-300};
    for (int isa : Isas()) {
        const RowKernels *k = KernelsFor(isa);
        SCOPED_TRACE(k->name);
        for (int m = 0; m <= 70; m++)
            for (int off = 0; off < 8; off++)
                for (int kind = 0; kind < 4; kind++) {
                    /* kind 0: plain numbers; 1: some specials; 2: NaN only; 3: ties */
                    std::vector<double> a(m + 16), p(m + 16);
                    for (int c = 0; c < m + 16; c++) {
                        a[c] = Uniform(g);
                        p[c] = Uniform(g);
                        if (kind == 1 && Pick(g, 4) == 0)
                            a[c] = specials[Pick(g, 9)];
                        if (kind == 1 && Pick(g, 6) == 0)
                            p[c] = specials[Pick(g, 9)];
                        if (kind == 2)
                            a[c] = std::nan("");
                        if (kind == 3)
                            a[c] = Pick(g, 2) ? 1.5 : -1.5, p[c] = 0;
                    }
                    double f = kind == 1 && m % 5 == 0 ? -1e300 : Uniform(g);
                    std::vector<double> a1 = a, a2 = a;
                    double m1 = plain->update(a1.data() + off, p.data() + off, f, m);
                    double m2 = k->update(a2.data() + off, p.data() + off, f, m);
                    EXPECT_PRED2(Same, m2, m1) << "update, length " << m << " offset " << off << " kind " << kind;
                    for (int c = 0; c < m + 16; c++)
                        ASSERT_PRED2(Same, a2[c], a1[c]) << "entry " << c << " length " << m << " offset " << off;
                    /* two rows at once: as two single updates, the second
                       row misaligned against the first */
                    std::vector<double> b1 = p, b2 = p, c1 = a, c2 = a;
                    double g = -0.75 * f, ma, mb;
                    double w1 = plain->update(c1.data() + off, p.data() + off, f, m);
                    double w2 = plain->update(b1.data() + 1, p.data() + off, g, m);
                    k->update2(c2.data() + off, b2.data() + 1, p.data() + off, f, g, m, &ma, &mb);
                    EXPECT_PRED2(Same, ma, w1) << "update2, length " << m << " offset " << off;
                    EXPECT_PRED2(Same, mb, w2) << "update2, length " << m << " offset " << off;
                    for (int c = 0; c < m + 16; c++) {
                        ASSERT_PRED2(Same, c2[c], c1[c]) << "update2 entry " << c << " length " << m;
                        ASSERT_PRED2(Same, b2[c], b1[c]) << "update2 entry " << c << " length " << m;
                    }
                    EXPECT_PRED2(Same, k->max(a.data() + off, m), plain->max(a.data() + off, m))
                        << "max, length " << m << " offset " << off << " kind " << kind;
                    { /* one step on the pivot-column entries of m rows, some multipliers tiny */
                        std::mt19937 h(m * 8 + kind);
                        std::vector<double> f(m + 16), x1 = a, x2 = a;
                        for (double &v : f)
                            v = kind == 1 && Pick(h, 3) == 0 ? specials[Pick(h, 9)] : Pick(h, 5) == 0 ? Tiny : Uniform(h);
                        double u = kind == 1 && m % 3 == 0 ? specials[Pick(h, 9)] : Uniform(h);
                        plain->column(x1.data() + off, f.data() + 1, u, m);
                        k->column(x2.data() + off, f.data() + 1, u, m);
                        for (int c = 0; c < m + 16; c++)
                            ASSERT_PRED2(Same, x2[c], x1[c]) << "column, entry " << c << " length " << m << " kind " << kind;
                    }
                    { /* steps on the entries off..off+m-1 of nr rows: every ragged end, for 1 to 4 rows;
                         with plain numbers no step is left out */
                        const int nr = 1 + m % 4, steps = (m * 7 + kind) % (BlockSteps + 1), ld = nr + 3;
                        std::mt19937 h(m * 4 + kind + 1000);
                        std::vector<double> f(ld * steps + 4), u((size_t)steps * (m + 16) + 1);
                        for (double &v : f)
                            v = kind == 1 && Pick(h, 3) == 0      ? specials[Pick(h, 9)]
                                : Pick(h, 5) == 0 && kind != 0 ? Tiny
                                                               : Uniform(h);
                        for (double &v : u)
                            v = kind == 1 && Pick(h, 8) == 0 ? specials[Pick(h, 9)] : Uniform(h);
                        std::vector<std::vector<double>> r1(nr, a), r2(nr, a);
                        std::vector<double *> p1, p2;
                        for (int t = 0; t < nr; t++) {
                            std::rotate(r1[t].begin(), r1[t].begin() + t, r1[t].end());
                            r2[t] = r1[t];
                            p1.push_back(r1[t].data()), p2.push_back(r2[t].data());
                        }
                        plain->block(p1.data(), nr, f.data(), ld, u.data(), m + 16, steps, off, off + m);
                        k->block(p2.data(), nr, f.data(), ld, u.data(), m + 16, steps, off, off + m);
                        for (int t = 0; t < nr; t++)
                            for (int c = 0; c < m + 16; c++)
                                ASSERT_PRED2(Same, r2[t][c], r1[t][c]) << "block, row " << t << " of " << nr << " entry "
                                                                      << c << " length " << m << " steps " << steps;
                    }
                    for (double th : {-1.0, 0.5, 0.99, 1.5, 1e308})
                        EXPECT_EQ(k->above(a.data() + off, m, th), plain->above(a.data() + off, m, th))
                            << "above " << th << ", length " << m << " offset " << off << " kind " << kind;
                }
    }
    /* the plain loop's own answers: NaN left out, -1 with nothing else */
    double row[4] = {std::nan(""), -3, 3, std::nan("")}, none[2] = {std::nan(""), std::nan("")};
    EXPECT_EQ(plain->max(row, 4), 3.0);
    EXPECT_EQ(plain->max(none, 2), -1.0);
    EXPECT_EQ(plain->max(row, 0), -1.0);
    EXPECT_EQ(plain->above(row, 4, 2.5), 1);
    EXPECT_EQ(plain->above(row, 4, 3), 4);
    EXPECT_EQ(plain->above(none, 2, -1), 2);
}
