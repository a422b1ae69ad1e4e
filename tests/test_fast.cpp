/* test_fast.cpp: the arranged system's entries against the dense path's
 * matrix, and the hierarchical solver against the dense path, against exact
 * solutions and on planted faults.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "base/threads.h"
#include "field/field.h"
#include "model/model.h"
#include "solver/assemble.h"
#include "solver/hodlr.h"
#include "solver/solve.h"
#include "solver/solvers.h"
#include "solver/system.h"
#include "uselanes.h"
#include "usethreads.h"

namespace {

/* a harmonic function and its gradient */
double Exact(double x, double y)
{
    return x * x * x - 3 * x * y * y + 0.5 * x * y + 0.3 * y;
}
void Grad(double x, double y, double *gx, double *gy)
{
    *gx = 3 * x * x - 3 * y * y + 0.5 * y;
    *gy = -6 * x * y + 0.5 * x + 0.3;
}

/* the lines of a closed boundary through the points, the region on the
   left when ccw; kind(i) the class of node i: U, dU/dN (from the normal at
   the node) or dU/dT (the difference quotient from the predecessor) of
   Exact, so that U on the class 2 parts is exact at the nodes */
std::string Lines(const std::vector<double> &x, const std::vector<double> &y, const std::function<int(int)> &kind)
{
    std::string s;
    int n = (int)x.size();
    for (int i = 0; i < n; i++) {
        int p = (i + n - 1) % n, q = (i + 1) % n, k = kind(i);
        double tx = x[q] - x[p], ty = y[q] - y[p], L = std::hypot(tx, ty), gx, gy;
        Grad(x[i], y[i], &gx, &gy);
        double v = k == 0   ? Exact(x[i], y[i])
                   : k == 1 ? (gx * ty - gy * tx) / L
                            : (Exact(x[i], y[i]) - Exact(x[p], y[p])) / std::hypot(x[i] - x[p], y[i] - y[p]);
        s += Format("%.17g %.17g %d %.17g\n", x[i], y[i], k + (i == n - 1 ? 3 : 0), v);
    }
    return s;
}

/* n nodes on the star r = R(1 + a cos 5t) about (cx, cy), clockwise when cw */
std::string Star(double cx, double cy, double R, double a, int n, bool cw, const std::function<int(int)> &kind)
{
    std::vector<double> x(n), y(n);
    for (int i = 0; i < n; i++) {
        double t = 2 * M_PI * i / n * (cw ? -1 : 1), r = R * (1 + a * std::cos(5 * t));
        x[i] = cx + r * std::cos(t), y[i] = cy + r * std::sin(t);
    }
    return Lines(x, y, kind);
}

/* a circle of radius 1.3 with U on its first half and dU/dN on the other */
std::string Circle(int n)
{
    return Format("circle\n%d 0\n", n) + Star(0, 0, 1.3, 0, n, false, [n](int i) { return i < n / 2 ? 0 : 1; });
}

/* a star with U, dU/dT and dU/dN on its thirds */
std::string Thirds(int n)
{
    return Format("star\n%d 0\n", n) + Star(0, 0, 1.5, 0.2, n, false, [n](int i) { return 3 * i / n == 0 ? 0 : 3 * i / n == 1 ? 2 : 1; });
}

/* the square 0..4 (U on two sides, dU/dN on the others) with 16 holes of
   radius 0.25 and h nodes each, the holes of class 1, 2 (all round) and 0
   in turn, and one hole with dU/dT on half of it */
std::string Plate(int side, int h)
{
    std::vector<double> x, y;
    const double cx[] = {0, 4, 4, 0, 0}, cy[] = {0, 0, 4, 4, 0};
    for (int s = 0; s < 4; s++)
        for (int i = 0; i < side; i++) {
            double t = (double)i / side;
            x.push_back(cx[s] + t * (cx[s + 1] - cx[s])), y.push_back(cy[s] + t * (cy[s + 1] - cy[s]));
        }
    std::string body = Lines(x, y, [side](int i) { return i < 2 * side ? 0 : 1; });
    int nb = 4 * side;
    for (int k = 0; k < 16; k++) {
        int kind = k % 3 == 0 ? 1 : k % 3 == 1 ? 2 : 0;
        body += Star(0.5 + k % 4, 0.5 + k / 4, 0.25, 0, h, true,
                     [kind, k, h](int i) { return k == 15 ? (i < h / 2 ? 2 : 0) : kind; });
        nb += h;
    }
    return Format("plate\n%d 0\n", nb) + body;
}

/* the plate of Plate as an extended file: U on its left side, convective
   walls elsewhere (h = 20 outside, 50 on the holes, air at Uref = 1 + x y),
   and four wells between the holes */
std::string ConvectivePlate(int side, int h)
{
    std::string body;
    const double cx[] = {0, 4, 4, 0, 0}, cy[] = {0, 0, 4, 4, 0};
    for (int s = 0; s < 4; s++)
        for (int i = 0; i < side; i++) {
            double t = (double)i / side, x = cx[s] + t * (cx[s + 1] - cx[s]), y = cy[s] + t * (cy[s + 1] - cy[s]);
            bool last = s == 3 && i == side - 1;
            body += s == 3 ? Format("%.17g %.17g %d %.17g\n", x, y, last ? 3 : 0, Exact(x, y))
                           : Format("%.17g %.17g 6 20 %.17g\n", x, y, 1 + x * y);
        }
    for (int k = 0; k < 16; k++)
        for (int i = 0; i < h; i++) {
            double t = -2 * M_PI * i / h, x = 0.5 + k % 4 + 0.25 * std::cos(t), y = 0.5 + k / 4 + 0.25 * std::sin(t);
            body += Format("%.17g %.17g %d 50 %.17g\n", x, y, i == h - 1 ? 9 : 6, 1 + x * y);
        }
    return Format("*KAVOR 2\nconvective plate\n%d 0\n", 4 * side + 16 * h) + body +
           "SOURCES 4\n1 1 -0.5\n2 3 0.25\n3 2 -1\n2 2 2\nDENSITY 0.1\n";
}

/* the values of KAVOR.CSV by column name */
std::map<std::string, std::vector<double>> Table(const std::string &csv)
{
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);
    std::vector<std::string> names;
    std::stringstream h(line);
    for (std::string c; std::getline(h, c, ',');)
        names.push_back(c.substr(0, c.find('\r')));
    std::map<std::string, std::vector<double>> t;
    while (std::getline(in, line)) {
        std::stringstream r(line);
        std::string c;
        for (size_t k = 0; k < names.size() && std::getline(r, c, ','); k++)
            if (names[k] == "U" || names[k] == "dU/dN" || names[k] == "dU/dT" || names[k] == "x" || names[k] == "y")
                t[names[k]].push_back(std::strtod(c.c_str(), nullptr));
    }
    return t;
}

/* the largest difference of a column over the largest magnitude in it */
double Relative(const std::vector<double> &a, const std::vector<double> &b)
{
    double d = 0, m = 0;
    for (size_t i = 0; i < a.size(); i++)
        d = std::max(d, std::fabs(a[i] - b[i])), m = std::max(m, std::fabs(a[i]));
    return d / m;
}

/* the run of the program on the input with the solver given, in d */
Outcome RunWith(const Scratch &d, const std::string &input, const std::string &solver, const std::string &env = "")
{
    d.Write("in.dat", input);
    return d.Kavor({"--solver", solver, "in.dat"}, env);
}

/* the solution of the system s by the dense path over the door's rows */
std::vector<double> DenseSolution(const System *s)
{
    const int neq = s->neq;
    std::vector<std::vector<double>> A(neq, std::vector<double>(neq));
    std::vector<double *> rows(neq);
    std::vector<double> b(neq), x(neq), gi(s->m.nb), hi(s->m.nb);
    for (int r = 0; r < neq; r++) {
        rows[r] = A[r].data();
        SystemRow(s, r, rows[r], &b[r], gi.data(), hi.data());
    }
    SolveLinear(s->run, rows.data(), b.data(), x.data(), neq);
    return x;
}

} // namespace

/* Every entry of the arranged system and every row from the system's maps
   against the dense path's matrix, on a model of every class: the rows bit
   for bit; single entries bit for bit but the diagonal of H, which is the
   region's angle and agrees with the dense row sum to rounding. */
TEST(ArrangedSystem, EntriesAreTheDensePaths)
{
    std::string holes = Star(0, 0, 0.4, 0.1, 37, true, [](int) { return 2; }) +
                        Star(0.9, 0.2, 0.15, 0, 23, true, [](int i) { return i % 5 == 0 ? 0 : 2; });
    LoadModel(Format("every class\n%d 0\n", 101 + 37 + 23) +
                  Star(0, 0, 1.5, 0.2, 101, false, [](int i) { return i < 40 ? 0 : i < 70 ? 2 : 1; }) + holes,
              SolverDense);
    ::Run *R = TheRun;
    R->Out = R->Err = NULL;
    AllocSystem(R, true);
    System s;
    OpenSystem(R, &s);
    AssembleInfluence(R, &s);
    ArrangeSystem(R, &s);
    const int Nb = R->Nb, Neq = R->Neq;
    ASSERT_EQ(s.neq, Neq);
    std::vector<double> a(Neq), gi(Nb), hi(Nb);
    int diag = 0;
    for (int r = 0; r < Neq; r++) {
        double b;
        SystemRow(&s, r, a.data(), &b, gi.data(), hi.data());
        ASSERT_EQ(std::memcmp(a.data(), R->Amat[r], sizeof(double) * Neq), 0) << "row " << r;
        ASSERT_EQ(std::memcmp(&b, &R->Bvec[r], sizeof b), 0) << "row " << r;
        for (int c = 0; c < Neq; c++) {
            double e = SystemEntry(&s, FormPlain, r, c);
            if (s.rowKind[r] == RowColl && s.colNode[c] == s.rowNode[r] && s.colKind[c] == ColU) {
                EXPECT_NEAR(e, R->Amat[r][c], 2e-14) << r << " " << c;
                diag++;
            } else
                ASSERT_EQ(e + 0.0, R->Amat[r][c] + 0.0) << r << " " << c;
        }
    }
    EXPECT_EQ(diag, Nb - s.n02 + s.ntan); /* every node whose U is unknown */
    for (int i = 0; i < Nb; i += 7)
        for (int l = 0; l < Nb; l++) {
            double g, h;
            NodeWeights(&s, i, l, &g, &h);
            ASSERT_EQ(g + 0.0, R->G[i][l] + 0.0) << i << " " << l;
            if (l != i) {
                ASSERT_EQ(h + 0.0, R->H[i][l] + 0.0) << i << " " << l;
            }
        }
    FreeSystem(&s);
}

/* The hierarchical solve against the dense one, every value within 1e-11
   of the largest of its kind (1e-10 at a condition of 1e6), on a curve, a star with all three classes, a
   perforated plate with holes of dU/dT all round, and one with convective
   walls, wells and a density; with the console line of what it measured. */
TEST(FastSolver, AgreesWithTheDensePath)
{
    struct Case {
        const char *name;
        std::string input;
        double tol;
    } cases[] = {
        {"circle", Circle(2000), 1e-11},
        {"star of thirds", Thirds(2400), 1e-11},
        {"plate of 16 holes", Plate(300, 96), 1e-11},
        /* condition 1.1e6: the dense solve's own balance of the fluxes is
           off by 3.8e-11 of the strengths, the hierarchical one's by 1.6e-12 */
        {"convective plate with wells", ConvectivePlate(300, 96), 1e-10},
    };
    for (const Case &c : cases) {
        Scratch d, f;
        Outcome rd = RunWith(d, c.input, "dense"), rf = RunWith(f, c.input, "fast");
        ASSERT_EQ(rd.rc, 0) << c.name << rd.err;
        ASSERT_EQ(rf.rc, 0) << c.name << rf.err;
        EXPECT_EQ(rd.out.find("hierarchical"), std::string::npos);
        EXPECT_TRUE(testing::internal::RE::PartialMatch(
            rf.out, "\nhierarchical rank, memory, residuals, condition \\.\\. [0-9]+, [0-9]+ KB, "
                    "[0-9]\\.[0-9][0-9]E-0[0-9][0-9], [0-9]\\.[0-9][0-9]E-0[0-9][0-9], "
                    "[0-9]\\.[0-9][0-9]E\\+00[0-9]\nsimultaneous equations"))
            << c.name << rf.out;
        auto td = Table(d.Read("KAVOR.CSV")), tf = Table(f.Read("KAVOR.CSV"));
        for (const char *k : {"U", "dU/dN", "dU/dT"})
            EXPECT_LT(Relative(td[k], tf[k]), c.tol) << c.name << " " << k;
        EXPECT_EQ(td["x"], tf["x"]);
    }
}

/* U on the dU/dN half of a circle converges to the exact values at the
   dense path's second order as the nodes double */
TEST(FastSolver, ConvergesAsTheDensePath)
{
    double err[3];
    int n[3] = {400, 800, 1600};
    for (int k = 0; k < 3; k++) {
        Scratch f;
        ASSERT_EQ(RunWith(f, Circle(n[k]), "fast").rc, 0);
        auto t = Table(f.Read("KAVOR.CSV"));
        err[k] = 0;
        for (size_t i = n[k] / 2; i < t["U"].size(); i++)
            err[k] = std::max(err[k], std::fabs(t["U"][i] - Exact(t["x"][i], t["y"][i])));
    }
    for (int k = 0; k < 2; k++)
        EXPECT_NEAR(err[k] / err[k + 1], 4.0, 0.6) << err[k] << " " << err[k + 1];
}

/* the same bytes on the console and in every file, run to run and at every
   thread count */
TEST(FastSolver, SameBytesAtEveryThreadCount)
{
    std::string input = Plate(120, 40);
    Scratch base;
    Outcome r0 = RunWith(base, input, "fast", "KAVOR_THREADS=1");
    ASSERT_EQ(r0.rc, 0) << r0.err;
    for (int t : {1, 2, 3}) {
        Scratch d;
        Outcome r = RunWith(d, input, "fast", Format("KAVOR_THREADS=%d", t));
        EXPECT_EQ(r.out, r0.out) << t;
        EXPECT_EQ(r.err, r0.err) << t;
        for (const std::string &name : base.Files())
            EXPECT_EQ(d.Read(name), base.Read(name)) << name << " " << t;
    }
    /* the progress: a line a phase on standard error, a percentage after
       each depth of the tree, cleared at its end */
    EXPECT_EQ(r0.err.find("\rcompressing "), 0u) << r0.err.substr(0, 40);
    EXPECT_NE(r0.err.find("\rcompressing 100%\r                \r\rfactorising"), std::string::npos);
    EXPECT_NE(r0.err.find("\rfactorising 100%\r                \r"), std::string::npos);
    EXPECT_NE(r0.err.find("\rfactorising 100%\r                \r\rrefining "), std::string::npos);
    EXPECT_NE(r0.err.find("\rrefining 100%\r             \r"), std::string::npos);
}

/* the same bits at every lane width: the entries, the decompositions, the
   products and the refinement each give the one-lane form's bits */
TEST(FastSolver, SameBitsAtEveryLaneWidth)
{
    LoadModel(Plate(120, 40), SolverDense);
    ::Run *R = TheRun;
    R->Out = R->Err = NULL;
    System s;
    OpenSystem(R, &s);
    const int old = Isa();
    std::vector<double> x0;
    for (int W : {1, 2, 4, 8}) {
        if (!UseLaneWidth(W))
            continue;
        std::vector<double> x(s.neq);
        FastReport r;
        FastSolve(&s, &FastDefaults, x.data(), &r);
        EXPECT_TRUE(r.refined);
        if (x0.empty())
            x0 = x;
        EXPECT_EQ(std::memcmp(x.data(), x0.data(), sizeof(double) * x.size()), 0) << W;
    }
    IsaInUse = old;
    FreeSystem(&s);
}

/* The solver asked by option or KAVOR_SOLVER; unset, small problems keep
   the dense path; an unknown name on the command line is refused. */
TEST(FastSolver, Choice)
{
    std::string input = Circle(300);
    struct Case {
        std::vector<std::string> args;
        std::string env;
        bool fast;
    } cases[] = {
        {{"in.dat"}, "", false},
        {{"in.dat"}, "KAVOR_SOLVER=fast", true},
        {{"in.dat"}, "KAVOR_SOLVER=Fast", false},
        {{"in.dat"}, "KAVOR_SOLVER=dense", false},
        {{"--solver", "fast", "in.dat"}, "KAVOR_SOLVER=dense", true},
        {{"--solver", "dense", "in.dat"}, "KAVOR_SOLVER=fast", false},
    };
    for (const Case &c : cases) {
        Scratch d;
        d.Write("in.dat", input);
        Outcome r = d.Kavor(c.args, "unset KAVOR_SOLVER; " + c.env);
        EXPECT_EQ(r.rc, 0) << c.env;
        EXPECT_EQ(r.out.find("hierarchical") != std::string::npos, c.fast) << c.env << " " << c.args[0];
    }
    Scratch d;
    d.Write("in.dat", input);
    Outcome r = d.Kavor({"--solver", "quick", "in.dat"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err, "wrong number of parameters... try\nKAVOR d:\\path\\file.ext\n");
    EXPECT_EQ(d.Files(), std::vector<std::string>{"in.dat"});
    /* with the field's option, in either order */
    for (auto args : {std::vector<std::string>{"--field", "direct", "--solver", "fast", "in.dat"},
                      std::vector<std::string>{"--solver", "fast", "--field", "direct", "in.dat"}}) {
        Scratch e;
        e.Write("in.dat", input);
        r = e.Kavor(args);
        EXPECT_EQ(r.rc, 0) << r.err;
        EXPECT_NE(r.out.find("hierarchical"), std::string::npos);
    }
}

/* The singular inputs the dense path refuses are refused before either
   solver runs. */
TEST(FastSolver, SingularInputsRefusedAlike)
{
    std::string noU = "no U\n4 0\n0 0 1 0\n1 0 1 0\n1 1 1 0\n0 1 4 0\n";
    for (const char *solver : {"dense", "fast"}) {
        Scratch d;
        Outcome r = RunWith(d, noU, solver);
        EXPECT_EQ(r.rc, 1) << solver;
        EXPECT_NE(r.err.find(Fatal(1228, "no essential boundary conditions (viz. U=const.) on exterior boundary")),
                  std::string::npos)
            << solver << r.err;
    }
}

/* Planted faults: a tolerance far too loose fails the residual check, a
   condition limit of 1 the condition check, a tangential row of zeros a
   leaf's pivot, a given value that is not a number the finite check. */
TEST(FastSolver, PlantedFaults)
{
    LoadModel(Thirds(600), SolverFast);
    ::Run *R = TheRun;
    R->Out = R->Err = NULL;
    const int Nb = R->Nb;
    std::vector<double> x(Nb + R->Ntan), lb(R->Lb, R->Lb + Nb), val(R->Ub, R->Ub + Nb);
    Boundaries m;
    RunBoundaries(R, &m);
    m.lb = lb.data(), m.val = val.data();
    System s;
    BuildSystem(&s, &m, NULL, 0, R, 221);
    FastReport r;
    const FastLimits loose = {1e-4, 1e-11, 1e10, 0}, cond = {1e-12, 1e-11, 1, 0};
    FastSolve(&s, &loose, x.data(), &r);
    Failure e = FailureOf([&] { FastCheck(R, &r, &FastDefaults); });
    EXPECT_EQ(e.code, 228);
    EXPECT_TRUE(testing::internal::RE::FullMatch(e.msg, "hierarchical solution inaccurate \\(residual [0-9.]+E-0[0-9][0-9]\\)"))
        << e.msg;
    FastSolve(&s, &FastDefaults, x.data(), &r);
    EXPECT_LT(r.residual, 1e-12);
    EXPECT_GT(r.rank, 10);
    EXPECT_EQ(FailureOf([&] { FastCheck(R, &r, &FastDefaults); }).code, 0);
    e = FailureOf([&] { FastCheck(R, &r, &cond); });
    EXPECT_EQ(e.code, 229);
    EXPECT_EQ(e.msg.find("simultaneous equations are ill-conditioned (condition estimate "), 0u) << e.msg;
    int t = Nb / 2; /* a class 2 node */
    ASSERT_EQ(R->Kind[t], (int)KindT);
    lb[t] = 0;
    e = FailureOf([&] { FastSolve(&s, &FastDefaults, x.data(), &r); });
    EXPECT_EQ(e.code, 225);
    EXPECT_EQ(e.msg, "simultaneous equations are singular (no solution)");
    lb[t] = R->Lb[t];
    val[0] = NAN;
    e = FailureOf([&] { FastSolve(&s, &FastDefaults, x.data(), &r); });
    EXPECT_EQ(e.code, 227);
    EXPECT_EQ(e.msg, "hierarchical solution is not finite");
    FreeSystem(&s);
}

/* Singular systems that no leaf shows, of classes the input checks refuse
   (nothing fixes U), built from a model's boundaries with other classes:
   dU/dN all round a circle leaves U free by a constant, which only the
   coupling of its arcs sees; a plate with dU/dN all round outside and dU/dT
   all round every hole is regular with each hole's U pinned, and singular
   once the zero-net-flux rows are put back. */
TEST(FastSolver, SingularBeyondTheLeaves)
{
    struct Case {
        const char *name;
        std::string input;
        int hole; /* the class of every hole's nodes */
    } cases[] = {
        {"circle, dU/dN all round", Circle(200), 1},
        {"plate, dU/dT round every hole", Plate(40, 24), 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoadModel(c.input, SolverFast);
        ::Run *R = TheRun;
        R->Out = R->Err = NULL;
        std::vector<int> kind(R->Nb, c.hole);
        std::fill(kind.begin(), kind.begin() + R->Ibnd[1], (int)KindQ);
        Boundaries m;
        RunBoundaries(R, &m);
        m.kind = kind.data();
        System s;
        BuildSystem(&s, &m, NULL, 0, R, 221);
        std::vector<double> x(s.neq);
        FastReport r;
        Failure e = FailureOf([&] { FastSolve(&s, &FastDefaults, x.data(), &r); });
        EXPECT_EQ(e.code, 226);
        EXPECT_EQ(e.msg, "simultaneous equations are singular (no solution)");
        FreeSystem(&s);
    }
}

namespace {
/* the shift of the given U in GlobalUnknowns: U at node p is known */
int ShiftNode;

/* the column of a constant added to every given U: in a collocation row
   the sum of H over the nodes of given U, in a tangential row from a given
   U -1/L */
double ShiftColumn(const System *s, int, int r)
{
    int i = s->rowNode[r];
    if (s->rowKind[r] == RowTan)
        return s->m.kind[s->pred[i]] == KindU ? -1.0 / s->m.lb[i] : 0.0;
    if (s->rowKind[r] != RowColl)
        return 0;
    double sum = 0;
    for (int l = 0; l < s->m.nb; l++)
        if (s->m.kind[l] == KindU) {
            double g, h;
            NodeWeights(s, i, l, &g, &h);
            sum += h;
        }
    return sum;
}

/* its equation: U at node p */
double ShiftRow(const System *s, int, int c)
{
    return c == s->colU[ShiftNode] ? 1.0 : 0.0;
}
} // namespace

/* A global unknown and its equation, through the door alone: the given U
   of a star of thirds is off by an unknown constant C, which U at one node
   of given dU/dN fixes.  Both solvers find C = 0.7 and U at the exact
   values' second order as the nodes double, and agree with each other as
   they do on the nodes' own unknowns; the hierarchical solver takes the
   constant's column and row as its low-rank correction. */
TEST(GlobalUnknowns, ConstantOfTheGivenPotential)
{
    const double C0 = 0.7;
    double errC[2], errU[2];
    for (int k = 0; k < 2; k++) {
        const int n = 450 << k;
        LoadModel(Thirds(n), SolverFast);
        ::Run *R = TheRun;
        R->Out = R->Err = NULL;
        Boundaries m;
        RunBoundaries(R, &m);
        std::vector<double> val(R->Ub, R->Ub + R->Nb);
        for (int j = 0; j < R->Nb; j++)
            if (R->Kind[j] == KindU)
                val[j] -= C0;
        m.val = val.data();
        ShiftNode = -1;
        for (int j = 0; j < R->Nb; j++)
            if (R->Kind[j] == KindQ && std::abs(R->Pnt[j]) == 5 * n / 6)
                ShiftNode = j;
        ASSERT_GE(ShiftNode, 0);
        GlobalTerm shift = {ShiftColumn, ShiftRow, Exact(R->Xb[ShiftNode], R->Yb[ShiftNode]), 0};
        System s;
        BuildSystem(&s, &m, &shift, 1, R, 221);
        ASSERT_EQ(s.neq, R->Nb + R->Ntan + 1);
        const int neq = s.neq, C = neq - 1;
        std::vector<double> xd = DenseSolution(&s), xf(neq);
        FastReport rep;
        FastSolve(&s, &FastDefaults, xf.data(), &rep);
        EXPECT_EQ(FailureOf([&] { FastCheck(R, &rep, &FastDefaults); }).code, 0) << rep.residual << " " << rep.cond;
        EXPECT_NEAR(xf[C], xd[C], 1e-11);
        double du = 0, um = 0;
        errC[k] = std::fabs(xd[C] - C0), errU[k] = 0;
        for (int j = 0; j < R->Nb; j++)
            if (s.colU[j] >= 0) {
                errU[k] = std::max(errU[k], std::fabs(xd[s.colU[j]] - Exact(R->Xb[j], R->Yb[j])));
                du = std::max(du, std::fabs(xf[s.colU[j]] - xd[s.colU[j]]));
                um = std::max(um, std::fabs(xd[s.colU[j]]));
            }
        EXPECT_LT(du / um, 1e-11);
        EXPECT_LT(errC[k], 1e-2);
        FreeSystem(&s);
    }
    EXPECT_NEAR(errC[0] / errC[1], 4.0, 0.8) << errC[0] << " " << errC[1];
    EXPECT_NEAR(errU[0] / errU[1], 4.0, 0.8) << errU[0] << " " << errU[1];
}

/* The compressed operator itself, unrefined: the solve with the skeletons'
   tolerance alone lies within the condition estimate times that tolerance
   of the dense solution, on every unknown of each kind, at two tolerances
   (held as H2Lib holds its compressed operators, without the refinement
   that would hide a fault: a tolerance 10^4 times looser than asked, or one
   tangential row's right-hand side wrong, fails it). */
TEST(FastSolver, UnrefinedWithinConditionTimesTolerance)
{
    struct Case {
        const char *name;
        std::string input;
    } cases[] = {
        {"star of thirds", Thirds(2400)},
        {"plate of 16 holes", Plate(300, 96)},
        {"convective plate with wells", ConvectivePlate(300, 96)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoadModel(c.input, SolverFast);
        ::Run *R = TheRun;
        R->Out = R->Err = NULL;
        System s;
        OpenSystem(R, &s);
        const int neq = s.neq;
        std::vector<double> xd = DenseSolution(&s), xf(neq);
        for (double tol : {1e-8, 1e-12}) {
            const FastLimits lim = {tol, 1, 1e10, 0};
            FastReport rep;
            FastSolve(&s, &lim, xf.data(), &rep);
            EXPECT_FALSE(rep.refined);
            double d[2] = {0, 0}, m[2] = {0, 0};
            for (int k = 0; k < neq; k++) {
                int q = s.colKind[k] == ColQ;
                d[q] = std::max(d[q], std::fabs(xf[k] - xd[k]));
                m[q] = std::max(m[q], std::fabs(xd[k]));
            }
            for (int q = 0; q < 2; q++) {
                EXPECT_LT(d[q] / m[q], rep.cond * tol) << (q ? "dU/dN" : "U") << " at tolerance " << tol;
                testing::Test::RecordProperty(Format("%s_%s_%.0e", c.name, q ? "Q" : "U", tol),
                                              Format("%.2e of %.2e", d[q] / m[q], rep.cond * tol));
            }
        }
        FreeSystem(&s);
    }
}

/* A perforated plate of 20000 nodes: the square 0..10, U on its left side
   and convective walls elsewhere (h = 1, air at 0), 100 convective holes
   of radius 0.25 (h = 5, air at 1), 100 wells pumping 1 or recharging 0.5
   between them.  The hierarchical solve against the dense one over the
   door's rows (20001 equations, the harmonic part's conservation among
   them), U and dU/dN at every node, each against the largest of its kind,
   within twice the dense solve's own drift: the dense solve of the same
   plate at twice its size (a power of two: the same problem exactly, h
   halved) differs from the first by its rounding at this condition (1.4e6):
   6.6e-11 in U and 6.0e-9 in dU/dN, where the hierarchical solve is 3.2e-11
   and 2.6e-9 from the dense one (at 8000 nodes 4.4e-11 and 1.2e-9, and
   3.7e-11 and 1.25e-9).  In the long run only (ctest -C Long -L long): each
   dense solve takes some minutes and 3.2 GB, the whole test some 8. */
TEST(FastSolver, DISABLED_ConvectivePlateWithWellsOfTwentyThousandNodesAgainstTheDense)
{
    auto plate = [](double s) {
        std::string body;
        const double cx[] = {0, 10, 10, 0, 0}, cy[] = {0, 0, 10, 10, 0};
        for (int k = 0; k < 4; k++)
            for (int i = 0; i < 1000; i++) {
                double t = i / 1000.0, x = s * (cx[k] + t * (cx[k + 1] - cx[k])), y = s * (cy[k] + t * (cy[k + 1] - cy[k]));
                body += k == 3 ? Format("%.17g %.17g %d 0\n", x, y, i == 999 ? 3 : 0)
                               : Format("%.17g %.17g 6 %.17g 0\n", x, y, 1 / s);
            }
        for (int k = 0; k < 100; k++)
            for (int i = 0; i < 160; i++) {
                double t = -2 * M_PI * i / 160, x = s * (0.5 + k / 10 + 0.25 * std::cos(t)),
                       y = s * (0.5 + k % 10 + 0.25 * std::sin(t));
                body += Format("%.17g %.17g %d %.17g 1\n", x, y, i == 159 ? 9 : 6, 5 / s);
            }
        std::string wells;
        for (int k = 0; k < 100; k++) {
            double x = k < 81 ? 1 + k / 9 : k < 90 ? 1 + (k - 81) : k < 99 ? 0.5 : 9.75;
            double y = k < 81 ? 1 + k % 9 : k < 90 ? 0.5 : k < 99 ? 1 + (k - 90) : 9.75;
            wells += Format("%.17g %.17g %g\n", s * x, s * y, k % 2 ? 0.5 : -1.0);
        }
        return "*KAVOR 2\nplate\n20000 0\n" + body + "SOURCES 100\n" + wells;
    };
    /* U and dU/dN (times the scale) of every node by the dense solve, and
       by the hierarchical one at scale 1 */
    std::vector<double> U[3], Q[3];
    double cond = 0;
    for (int v = 0; v < 3; v++) {
        double s = v == 2 ? 2 : 1;
        LoadModel(plate(s), SolverFast);
        ::Run *R = TheRun;
        R->Out = R->Err = NULL;
        System sys;
        OpenSystem(R, &sys);
        ASSERT_EQ(sys.neq, 20001);
        std::vector<double> x(sys.neq);
        if (v == 0) {
            FastReport rep;
            FastSolve(&sys, &FastDefaults, x.data(), &rep);
            EXPECT_EQ(FailureOf([&] { FastCheck(R, &rep, &FastDefaults); }).code, 0) << rep.residual << " " << rep.cond;
            cond = rep.cond;
        } else
            x = DenseSolution(&sys);
        /* the whole U and dU/dN: the harmonic part's and the wells' own */
        for (int l = 0; l < R->Nb; l++) {
            double u, q;
            NodeValue(&sys, x.data(), l, &u, &q);
            U[v].push_back(u + R->Up[l]), Q[v].push_back(s * (q + R->Qp[l]));
        }
        FreeSystem(&sys);
    }
    double fast[2] = {Relative(U[1], U[0]), Relative(Q[1], Q[0])};
    double drift[2] = {Relative(U[1], U[2]), Relative(Q[1], Q[2])};
    std::printf("fast against dense: U %.2e, dU/dN %.2e of the largest; the dense at twice the size: U %.2e, "
                "dU/dN %.2e; condition %.2e\n",
                fast[0], fast[1], drift[0], drift[1], cond);
    for (int k = 0; k < 2; k++) {
        testing::Test::RecordProperty(k ? "dUdN_fast" : "U_fast", Format("%.2e", fast[k]));
        testing::Test::RecordProperty(k ? "dUdN_dense_drift" : "U_dense_drift", Format("%.2e", drift[k]));
        EXPECT_LT(fast[k], 2 * drift[k] + 1e-12) << (k ? "dU/dN" : "U");
    }
    EXPECT_LT(fast[0], 1e-10);
    EXPECT_LT(fast[1], 1e-8);
}

/* Above 20000 unknowns, where the solve is not refined against the full
   rows: a star of thirds of 16000 and 32000 nodes (21333 and 42667
   unknowns) against the exact solution, U where it is unknown and dU/dN
   where U is given, at the discretisation's second order.  In the long run
   only (ctest -C Long -L long), as it takes some 20 s. */
TEST(FastSolver, DISABLED_AboveTwentyThousandUnknownsAgainstTheExactSolution)
{
    double eu[2], eq[2];
    for (int k = 0; k < 2; k++) {
        int n = 16000 << k;
        Scratch f;
        Outcome r = RunWith(f, Thirds(n), "fast");
        ASSERT_EQ(r.rc, 0) << r.err.substr(0, 2000);
        auto t = Table(f.Read("KAVOR.CSV"));
        auto &X = t["x"], &Y = t["y"];
        eu[k] = eq[k] = 0;
        for (int i = 0; i < n; i++) {
            double gx, gy;
            Grad(X[i], Y[i], &gx, &gy);
            if (3 * i / n != 0) {
                eu[k] = std::max(eu[k], std::fabs(t["U"][i] - Exact(X[i], Y[i])));
            } else if (i > 0) {
                /* the normal as the input's dU/dN takes it, from the neighbours */
                double tx = X[i + 1] - X[i - 1], ty = Y[i + 1] - Y[i - 1];
                eq[k] = std::max(eq[k], std::fabs(t["dU/dN"][i] - (gx * ty - gy * tx) / std::hypot(tx, ty)));
            }
        }
        testing::Test::RecordProperty(Format("n%d", n), Format("U %.2e dU/dN %.2e", eu[k], eq[k]));
    }
    EXPECT_LT(eu[1], 1e-6);
    EXPECT_GT(eu[0] / eu[1], 3.0) << eu[0] << " " << eu[1];
    EXPECT_GT(eq[0] / eq[1], 1.8) << eq[0] << " " << eq[1];
}

namespace {
/* the problem of input with its coordinates times s: U as given, dU/dN
   and dU/dT divided by s */
std::string Scaled(const std::string &input, double s, double shift = 0)
{
    std::istringstream in(input);
    std::string title, counts, line, out;
    std::getline(in, title), std::getline(in, counts);
    out = title + "\n" + counts + "\n";
    while (std::getline(in, line)) {
        double x, y, v;
        int t;
        if (std::sscanf(line.c_str(), "%lf %lf %d %lf", &x, &y, &t, &v) != 4) {
            out += line + "\n";
            continue;
        }
        out += Format("%.17g %.17g %d %.17g\n", x * s + shift, y * s + shift, t, t % 3 == 0 ? v : v / s);
    }
    return out;
}

/* a star of n nodes with U, dU/dT and dU/dN on its thirds, around a hole
   of dU/dN and a hole of U and dU/dT of n / 10 nodes each; with every
   node of given U when dirichlet */
std::string ThirdsAndHoles(int n, bool dirichlet)
{
    int h = n / 10;
    auto kind = [dirichlet](int k) { return dirichlet ? 0 : k; };
    return Format("thirds and holes\n%d 0\n", n + 2 * h) +
           Star(0, 0, 1.5, 0.2, n, false, [n, kind](int i) { return kind(3 * i / n == 0 ? 0 : 3 * i / n == 1 ? 2 : 1); }) +
           Star(-0.5, 0, 0.2, 0, h, true, [kind](int) { return kind(1); }) +
           Star(0.5, 0.1, 0.2, 0, h, true, [kind](int i) { return kind(i % 5 == 0 ? 0 : 2); });
}
} // namespace

/* The same problem in other units and about other origins: the
   hierarchical solve at each scale, its derivatives brought back to the
   first units, against the dense solve at scale 1 as closely as the
   input's own rounding at the other scale lets the dense solve come
   (8e-12 in U, 4e-11 in the derivatives; the dense solve itself drifts to
   3e-10 at 1e90).  Moved far from the origin the nodes round to other
   points, another problem: there against the dense solve of the same
   input.  Before the tree took its own units it refused scales
   1e-7, 1e-6 and 1e20 as singular, 1e10 as inaccurate, and lay 1.6e-9 off
   at 1e-2 on 5,000 nodes. */
TEST(FastSolver, AnyUnitsAndOriginTheSameAnswer)
{
    struct Case {
        int n;
        bool dirichlet;
        std::vector<std::pair<double, double>> scales; /* exponent, shift */
    };
    const Case cases[] = {
        {2000, false, {{-7, 0}, {-3, 0}, {-2, 0}, {2, 0}, {7, 0}, {7.5, 0}, {10, 0}, {20, 0}, {90, 0}, {0, 1e6}, {-2, 1e9}}},
        {2000, true, {{-7, 0}, {7, 0}, {99, 0}, {0, 1e12}}},
        {6000, false, {{-7, 0}, {-2, 0}, {10, 0}, {50, 0}}},
    };
    for (const Case &c : cases) {
        const std::string input = ThirdsAndHoles(c.n, c.dirichlet);
        Scratch ref;
        Outcome r0 = RunWith(ref, input, c.n > 4000 ? "fast" : "dense");
        ASSERT_EQ(r0.rc, 0) << r0.err;
        auto t0 = Table(ref.Read("KAVOR.CSV"));
        for (auto [e, shift] : c.scales) {
            SCOPED_TRACE(Format("%d nodes%s, scale 1e%g, origin %g", c.n, c.dirichlet ? " of U" : "", e, -shift));
            double s = std::pow(10.0, e);
            Scratch f, d;
            const std::string in = Scaled(input, s, shift);
            Outcome rf = RunWith(f, in, "fast");
            ASSERT_EQ(rf.rc, 0) << rf.err;
            auto tf = Table(f.Read("KAVOR.CSV")), tr = t0;
            if (shift != 0) {
                Outcome rd = RunWith(d, in, "dense");
                ASSERT_EQ(rd.rc, 0) << rd.err;
                tr = Table(d.Read("KAVOR.CSV")), s = 1;
            }
            for (const char *k : {"U", "dU/dN", "dU/dT"}) {
                if (std::strcmp(k, "U") != 0)
                    for (double &v : tf[k])
                        v *= s;
                EXPECT_LT(Relative(tr[k], tf[k]), std::strcmp(k, "U") == 0 ? 2e-11 : 1e-10) << k;
                testing::Test::RecordProperty(Format("%d 1e%g+%g %s", c.n, e, shift, k),
                                              Format("%.2e", Relative(tr[k], tf[k])));
            }
        }
    }
}

/* The stop hook's consultations through a whole hierarchical solve and a
   fast field: the process's CPU seconds at each, the longest stretch
   between two of them, and the progress line on standard error it ended
   after.  A stop takes effect within such a stretch, so it must be a small
   part of the run at any size: no phase may go long without a check. */
struct Consulted {
    std::mutex m;
    double last = 0, worst = 0;
    std::string where;
    FILE *err = nullptr;
    char *text = nullptr;
    size_t len = 0;
};

static double CpuSeconds()
{
    struct timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + 1e-9 * t.tv_nsec;
}

static bool Consult(void *ctx)
{
    Consulted *c = (Consulted *)ctx;
    std::lock_guard<std::mutex> g(c->m);
    double t = CpuSeconds();
    if (t - c->last > c->worst) {
        std::fflush(c->err);
        /* the last progress line shown that is not blanked out */
        std::string e(c->text, c->len), w;
        for (size_t end = e.size(); w.empty() && end > 0;) {
            size_t cr = e.rfind('\r', end - 1);
            size_t from = cr == std::string::npos ? 0 : cr + 1;
            if (e.find_first_not_of(" \r", from) < end)
                w = e.substr(from, end - from);
            end = cr == std::string::npos ? 0 : cr;
        }
        c->worst = t - c->last, c->where = w;
    }
    c->last = t;
    return false;
}

/* the longest stretch between checks, against the whole run's CPU time,
   on a plate of 8000 nodes with a grid by the fast field: asked on any
   thread, as the command line's flag is, at one thread; and asked on the
   run's own thread alone, as the interpreter's handlers are, while its
   workers run at two threads and the waiting caller polls */
TEST(FastSolver, EveryLongPhaseChecksForAStop)
{
    std::string input = Plate(1000, 250);
    input.replace(input.find(" 0\n"), 3, " -20000\n");
    for (bool anyThread : {true, false}) {
        SCOPED_TRACE(anyThread ? "any thread, one thread" : "the run's own thread, two threads");
        Pooled pool(anyThread ? 1 : 2);
        LoadModel(input, SolverFast);
        ::Run *R = TheRun;
        Consulted c;
        c.err = open_memstream(&c.text, &c.len);
        R->Err = c.err;
        R->Out = NULL;
        R->Stop = Consult, R->StopCtx = &c, R->StopAnyThread = anyThread;
        const void *owner = SetWorkOwner(R);
        WaitPoll poll = SetWaitPoll(anyThread ? WaitPoll{NULL, NULL}
                                              : WaitPoll{[](void *r) { PollStop((const ::Run *)r); }, R});
        Scratch d;
        double t0 = c.last = CpuSeconds();
        AssembleAndSolve(R);
        EvaluateField(R, d.Path("KAVOR.V2D").c_str(), FieldFast);
        Consult(&c);
        double total = CpuSeconds() - t0;
        SetWaitPoll(poll);
        SetWorkOwner(owner);
        R->Err = stderr;
        std::fclose(c.err);
        std::free(c.text);
        EXPECT_LT(c.worst, 0.02 * total) << "after \"" << c.where << "\" of a run of " << total << " s";
    }
}
