/* test_robin.cpp: the extended input file's marker and its convective
 * (Robin) nodes, dU/dN = h (Uref - U): what a file without the marker
 * reads as before, the numbered errors, the results table's kind column,
 * and the accuracy against exact solutions in both solvers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

/* a condition at a node: its input type (0 to 2, or 6 convective) and its
   one or two values */
struct Cond {
    int type;
    double v1, v2;
};

/* the lines of n nodes on the circle of radius R about (cx, cy),
   counter-clockwise from angle 0, clockwise when cw; the last node's type
   closes the boundary (+3) */
std::string Circle(double cx, double cy, double R, int n, bool cw,
                   const std::function<Cond(int i, double x, double y, double nx, double ny)> &bc)
{
    std::string s;
    for (int i = 0; i < n; i++) {
        double t = 2 * M_PI * i / n * (cw ? -1 : 1), x = cx + R * std::cos(t), y = cy + R * std::sin(t);
        /* the normal out of the region: outwards on the exterior, to the
           centre on a hole */
        double nx = (cw ? -1 : 1) * std::cos(t), ny = (cw ? -1 : 1) * std::sin(t);
        Cond c = bc(i, x, y, nx, ny);
        int type = c.type + (i == n - 1 ? 3 : 0);
        if (c.type == 6)
            s += Format("%.17g %.17g %d %.17g %.17g\n", x, y, type, c.v1, c.v2);
        else
            s += Format("%.17g %.17g %d %.17g\n", x, y, type, c.v1);
    }
    return s;
}

/* U = exp(x) cos y and its gradient */
double ExpCos(double x, double y)
{
    return std::exp(x) * std::cos(y);
}
void ExpCosGrad(double x, double y, double *gx, double *gy)
{
    *gx = std::exp(x) * std::cos(y), *gy = -std::exp(x) * std::sin(y);
}

/* the convective condition of coefficient h that exp(x) cos y meets at a
   node of normal (nx, ny): Uref = U + (dU/dN) / h */
Cond RobinOfExpCos(double h, double x, double y, double nx, double ny)
{
    double gx, gy;
    ExpCosGrad(x, y, &gx, &gy);
    return {6, h, ExpCos(x, y) + (gx * nx + gy * ny) / h};
}

/* the run of the program on the input with the solver asked, in d */
Outcome RunWith(const Scratch &d, const std::string &input, const std::string &solver)
{
    d.Write("in.dat", input);
    return d.Kavor({"--solver", solver, "in.dat"});
}

/* the lines of a text ended by CR LF */
std::vector<std::string> CrLfLines(const std::string &text)
{
    std::vector<std::string> v;
    size_t a = 0;
    for (size_t i; (i = text.find("\r\n", a)) != std::string::npos; a = i + 2)
        v.push_back(text.substr(a, i - a));
    EXPECT_EQ(a, text.size());
    return v;
}

const char *Solvers[] = {"dense", "fast"};

/* a square with a square hole, U, dU/dN and dU/dT given, listed both ways,
   with listed points: every condition of a file without the marker */
const std::string Mixed = "0 0 0 0\n2 0 1 -0.5\n4 0 1 0.25\n4 2 2 0.1\n4 4 0 1\n2 4 1 0\n0 4 1 0.2\n0 2 3 0.5\n"
                          "1 1 2 0\n1 3 2 0\n3 3 2 0\n3 1 5 0\n";

} // namespace

/* The marker is the file's first line, "*KAVOR 2" and blanks at most.
   Anywhere else, or written otherwise, it is a comment, and the file is
   read as one without it: the same files, byte for byte, as the file
   without that line.  A convective type in such a file is error 1104 as
   before. */
TEST(ExtendedInput, OnlyTheMarkerOnTheFirstLineMakesAFileExtended)
{
    const std::string body = "mixed\n12 2\n" + Mixed + "0.5 3.5\n2.5 0.4\n";
    Scratch plain;
    ASSERT_EQ(plain.KavorOn(body).rc, 0);
    for (std::string first : {"* comment\n*KAVOR 2\n", "*KAVOR 2x\n", "*kavor 2\n", "* KAVOR 2\n", "*KAVOR 3\n",
                              "*KAVOR  2\n", "*KAVOR 2.0\n", "\n*KAVOR 2\n"}) {
        Scratch d;
        Outcome r = d.KavorOn(first + body);
        ASSERT_EQ(r.rc, 0) << first << r.err;
        EXPECT_EQ(r.out.find("convective"), std::string::npos) << first;
        for (const char *f : {"KAVOR.OUT", "KAVOR.CSV", "KAVOR.P2D", "KAVOR.V2D", "KAVOR.QM4"})
            EXPECT_EQ(d.Read(f), plain.Read(f)) << first << f;
    }
    ExpectRejected("convective type, marker on line 2", "*\n*KAVOR 2\nt\n4 0\n0 0 6 1 0\n", 1104,
                   "unexpected boundary condition type (expected 0-5)");
    /* the marker with blanks or a tab after it, and CR LF, is the marker */
    for (std::string m : {"*KAVOR 2", "*KAVOR 2   ", "*KAVOR 2\t"}) {
        Scratch d;
        Outcome r = d.KavorOn(m + "\r\nt\r\n4 0\r\n0 0 0 0\r\n1 0 6 1 0\r\n1 1 6 1 0\r\n0 1 9 1 0\r\n");
        EXPECT_EQ(r.rc, 0) << r.err;
        EXPECT_NE(r.out.find(Lbl("number of convective (Robin) BCs") + "3\n"), std::string::npos) << r.out;
    }
}

/* With the marker and none of the new conditions the numbers are those of
   the file without it, in both solvers: KAVOR.CSV, KAVOR.P2D and
   KAVOR.V2D the same bytes, KAVOR.OUT the same but for its kind column */
TEST(ExtendedInput, WithoutNewConditionsTheSameNumbers)
{
    const std::string body = "mixed\n12 -60\n" + Mixed;
    for (const char *solver : Solvers) {
        Scratch plain, ext;
        ASSERT_EQ(RunWith(plain, body, solver).rc, 0);
        Outcome r = RunWith(ext, "*KAVOR 2\n" + body, solver);
        ASSERT_EQ(r.rc, 0) << r.err;
        /* a tree of one cluster has nothing to compress: 100%, not the
           percentage of 0 / 0 */
        EXPECT_EQ(r.err.find("compressing -"), std::string::npos) << r.err;
        for (const char *f : {"KAVOR.CSV", "KAVOR.P2D", "KAVOR.V2D", "KAVOR.TRI", "KAV0R.QM4"})
            EXPECT_EQ(ext.Read(f), plain.Read(f)) << solver << f;
        auto a = CrLfLines(plain.Read("KAVOR.OUT")), b = CrLfLines(ext.Read("KAVOR.OUT"));
        ASSERT_EQ(a.size(), b.size());
        EXPECT_EQ(b[1], a[1] + "    kind");
        const char *kind[] = {"U", "dU/dN", "dU/dN", "dU/dT", "U", "dU/dN", "dU/dN", "U",
                              "dU/dT", "dU/dT", "dU/dT", "dU/dT"};
        for (size_t i = 2; i < a.size(); i++)
            EXPECT_EQ(b[i], a[i] + " " + kind[i - 2]) << i;
    }
}

/* The numbered errors of the convective nodes, each at the first line at
   fault */
TEST(ExtendedInput, ConvectiveNodesRefused)
{
    const std::string head = "*KAVOR 2\nt\n4 0\n0 0 0 0\n";
    const Rejection cases[] = {
        {"no Uref", head + "1 0 6 1\n", 1103, "scan error on Xb,Yb,Bc,h,Uref at line 5"},
        {"Uref not a number", head + "1 0 6 1 x\n", 1103, "scan error on Xb,Yb,Bc,h,Uref at line 5"},
        {"tab before Uref", head + "1 0 6 1\t0\n", 1103, "scan error on Xb,Yb,Bc,h,Uref at line 5"},
        {"no h", head + "1 0 6\n", 1102, "scan error on Xb,Yb,Bc,Ub at line 5"},
        {"h negative", head + "1 0 6 -0.5 1\n", 1105,
         "Robin coefficient h=-0.5 at line 5 is negative (dU/dN = h*(Uref-U) needs h >= 0)"},
        {"h a negative zero's neighbour", head + "1 0 6 -1e-100 1\n", 1105,
         "Robin coefficient h=-1E-100 at line 5 is negative (dU/dN = h*(Uref-U) needs h >= 0)"},
        {"type 7", head + "1 0 7 1 1\n", 1106, "unexpected boundary condition type (expected 0-6 or 9)"},
        {"type 8", head + "1 0 8 1 1\n", 1106, "unexpected boundary condition type (expected 0-6 or 9)"},
        {"type 10", head + "1 0 10 1 1\n", 1106, "unexpected boundary condition type (expected 0-6 or 9)"},
        {"type -1", head + "1 0 -1 1 1\n", 1106, "unexpected boundary condition type (expected 0-6 or 9)"},
        /* a convective node does not close its boundary, 9 does */
        {"two nodes closed by 9", "*KAVOR 2\nt\n5 0\n0 0 0 0\n1 0 9 1 1\n1 1 6 1 1\n0 1 6 1 1\n0.5 0.5 1 0\n", 1129,
         "less than 3 boundary points"},
        /* insulated all round outside, no U: no level */
        {"h = 0 all round", "*KAVOR 2\nt\n4 0\n0 0 1 0\n1 0 6 0 1\n1 1 6 0 2\n0 1 9 0 3\n", 1229,
         "no unique solution: U is given nowhere on the exterior boundary and its Robin nodes (the first point 2) "
         "all have h=0, which fixes no level of U"},
        {"h = 0 outside, h > 0 on a hole", "*KAVOR 2\nt\n8 0\n0 0 6 0 1\n4 0 6 0 1\n4 4 6 0 1\n0 4 9 0 1\n"
                                          "1 1 6 1 0\n1 2 6 1 0\n2 2 6 1 0\n2 1 9 1 0\n",
         1229, "no unique solution: U is given nowhere on the exterior boundary and its Robin nodes (the first point 1) "
               "all have h=0, which fixes no level of U"},
        {"no U and no convective node outside", "*KAVOR 2\nt\n4 0\n0 0 1 0\n1 0 1 0\n1 1 2 0\n0 1 4 0\n", 1228,
         "no essential boundary conditions (viz. U=const.) on exterior boundary"},
    };
    for (const Rejection &c : cases)
        ExpectRejected(c.name, c.input, c.code, c.msg);
}

/* A convective node with h = 0 is an insulated wall: the same bits as a
   node of dU/dN = 0, in both solvers (its column H + 0 G is H, its share
   G times 0 h Uref is G times 0) */
TEST(Robin, HZeroIsAnInsulatedWall)
{
    auto body = [](bool robin) {
        std::string s = Circle(0, 0, 1.5, 60, false, [robin](int i, double x, double y, double, double) {
            if (i < 20)
                return Cond{0, ExpCos(x, y), 0};
            return robin ? Cond{6, 0.0, 7.5} : Cond{1, 0.0, 0};
        });
        return Format("*KAVOR 2\ninsulated\n%d 3\n", 60) + s + "0.1 0.2\n-0.5 0.5\n0.3 -1\n";
    };
    for (const char *solver : Solvers) {
        Scratch a, b;
        ASSERT_EQ(RunWith(a, body(true), solver).rc, 0);
        ASSERT_EQ(RunWith(b, body(false), solver).rc, 0);
        ResultTable ta = ReadResultTable(a.Read("KAVOR.CSV")), tb = ReadResultTable(b.Read("KAVOR.CSV"));
        for (const char *k : {"U", "dU/dN", "dU/dT"})
            EXPECT_EQ(ta.v[k], tb.v[k]) << solver << k;
        EXPECT_EQ(ta.given[30], "Robin");
        EXPECT_EQ(tb.given[30], "dU/dN");
        EXPECT_EQ(a.Read("KAVOR.V2D"), b.Read("KAVOR.V2D")) << solver;
    }
}

/* The results table of an extended run: every row is the values of
   KAVOR.CSV in the table's format, the kind after the third mark, and h
   and Uref after a convective node's; no mark on a convective row, since
   none of U, dU/dN and dU/dT was given */
TEST(Robin, ResultsTableSaysTheKind)
{
    std::string in = "*KAVOR 2\nkinds\n8 0\n0 0 0 1\n2 0 6 0.5 3\n2 1 1 0\n1 2 2 0.25\n0 1 9 2 -1\n"
         "0.5 0.5 6 1.25 0.5\n0.5 0.8 6 0 4\n1 0.5 9 1e-3 2\n";
    Scratch d;
    Outcome r = d.KavorOn(in);
    ASSERT_EQ(r.rc, 0) << r.err;
    auto L = CrLfLines(d.Read("KAVOR.OUT"));
    ASSERT_EQ(L.size(), 10u);
    EXPECT_EQ(L[0], "        BOUNDARY POINTS (* indicates boundary condition)");
    EXPECT_EQ(L[1], "pnt bou      X          Y           U        dU/dN       dU/dT    kind");
    ResultTable t = ReadResultTable(d.Read("KAVOR.CSV"));
    const char *given[] = {"U", "Robin", "dU/dN", "dU/dT", "Robin", "Robin", "Robin", "Robin"};
    const char *marks[] = {"* ", "  ", " *", "  ", "  ", "  ", "  ", "  "};
    const char *tail[] = {"", " h=5.00E-001 Uref=3.00E+000", "", "", " h=2.00E+000 Uref=-1.00E+000",
                          " h=1.25E+000 Uref=5.00E-001", " h=0.00E+000 Uref=4.00E+000",
                          " h=1.00E-003 Uref=2.00E+000"};
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(t.given[i], given[i]);
        char m3 = i == 3 ? '*' : ' ';
        std::string want = Format("%3li %3li %10.2lE %10.2lE %10.2lE%c %10.2lE%c %10.2lE%c %s", (long)(i + 1),
                                  (long)(i < 5 ? 0 : 1), t.v["x"][i], t.v["y"][i], t.v["U"][i], marks[i][0],
                                  t.v["dU/dN"][i], marks[i][1], t.v["dU/dT"][i], m3, given[i]) +
                           tail[i];
        EXPECT_EQ(L[i + 2], want) << i;
    }
    /* the condition holds at every convective node, to its last bit */
    const double h[] = {0, 0.5, 0, 0, 2, 1.25, 0, 1e-3}, uref[] = {0, 3, 0, 0, -1, 0.5, 4, 2};
    for (int i : {1, 4, 5, 6, 7})
        EXPECT_EQ(t.v["dU/dN"][i], h[i] * (uref[i] - t.v["U"][i])) << i;
    EXPECT_NE(r.out.find(Lbl("number of convective (Robin) BCs") + "5\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(Lbl("essential boundary conditions") + "1\n" + Lbl("convective BCs with h > 0 outside") +
                         "2\n"),
              std::string::npos)
        << r.out;
}

/* exp(x) cos y on a disc of radius 1.6 with two round holes, convective
   all round at three coefficients with its data from it, the exterior
   listed clockwise (reversed on input) and a stretch of dU/dT after a
   convective one (the tangential row takes the convective node's U):
   second order in both solvers as the nodes double, the two solvers
   within 1e-11 of each other */
TEST(Robin, ExpCosWithHolesAtSecondOrder)
{
    const double pts[][2] = {{0.3, 0.1}, {-0.8, 0.6}, {0.9, -0.9}, {-0.2, -1.1}, {1.2, 0.5}};
    double err[2][3];
    std::vector<double> U[2];
    for (int k = 0; k < 3; k++) {
        const int n = 64 << k;
        std::string s = Circle(0, 0, 1.6, n, true, [n](int i, double x, double y, double nx, double ny) {
            /* listed clockwise: the outward normal is the negative of the
               hole's rule above */
            if (i >= n / 2 && i < n / 2 + n / 8) {
                double t = -2 * M_PI * (i - 1) / n, xp = 1.6 * std::cos(t), yp = 1.6 * std::sin(t);
                return Cond{2, (ExpCos(x, y) - ExpCos(xp, yp)) / std::hypot(x - xp, y - yp), 0};
            }
            return RobinOfExpCos(2.0, x, y, -nx, -ny);
        });
        s += Circle(-0.5, 0.3, 0.35, n / 4, true, [](int, double x, double y, double nx, double ny) {
            return RobinOfExpCos(0.5, x, y, nx, ny);
        });
        s += Circle(0.55, -0.35, 0.3, n / 4, true, [](int, double x, double y, double nx, double ny) {
            return RobinOfExpCos(50.0, x, y, nx, ny);
        });
        std::string in = Format("*KAVOR 2\nexp(x) cos y\n%d 5\n", n + n / 2) + s;
        for (auto &p : pts)
            in += Format("%.17g %.17g\n", p[0], p[1]);
        for (int v = 0; v < 2; v++) {
            Scratch d;
            Outcome r = RunWith(d, in, Solvers[v]);
            ASSERT_EQ(r.rc, 0) << r.err;
            auto rows = ReadV2d(d.Read("KAVOR.V2D"));
            ASSERT_EQ(rows.size(), 5u);
            err[v][k] = 0;
            for (auto &row : rows)
                err[v][k] = std::max(err[v][k], std::fabs(row[4] - ExpCos(row[0], row[1])));
            ResultTable t = ReadResultTable(d.Read("KAVOR.CSV"));
            if (k == 2)
                U[v] = t.v["U"];
            /* U at the nodes, to the discretisation's error */
            for (size_t i = 0; i < t.given.size() && k == 2; i += 7)
                EXPECT_NEAR(t.v["U"][i], ExpCos(t.v["x"][i], t.v["y"][i]), 5e-4) << i;
        }
    }
    for (int v = 0; v < 2; v++)
        for (int k = 0; k < 2; k++)
            EXPECT_NEAR(err[v][k] / err[v][k + 1], 4.0, 0.4) << Solvers[v] << " " << err[v][k] << " " << err[v][k + 1];
    EXPECT_LT(err[0][2], 2e-4);
    double d = 0, m = 0;
    for (size_t i = 0; i < U[0].size(); i++)
        d = std::max(d, std::fabs(U[0][i] - U[1][i])), m = std::max(m, std::fabs(U[0][i]));
    EXPECT_LT(d / m, 1e-11);
}

/* An annulus held at U = 1 on its hole (r = 1) and cooled through its
   outer wall (r = 2) by air at Uref = 0: U = 1 + B ln r with B = h (Uref -
   1) / (1/2 + h ln 2), at Biot numbers h r from 0.01 to 100, second order
   in both solvers (errors of 1e-6 to 1e-3 at 128 nodes) */
TEST(Robin, CooledAnnulusAtEveryBiotNumber)
{
    const double pts[][2] = {{1.2, 0}, {0, 1.5}, {-1.8, 0.1}, {1.3, -1.3}};
    for (double Bi : {0.01, 0.1, 1.0, 10.0, 100.0}) {
        const double h = Bi / 2, B = h * (0.0 - 1) / (0.5 + h * std::log(2.0));
        for (const char *solver : Solvers) {
            double err[3];
            for (int k = 0; k < 3; k++) {
                const int n = 64 << k;
                std::string in = Format("*KAVOR 2\nannulus\n%d 4\n", n + n / 2) +
                                 Circle(0, 0, 2, n, false, [h](int, double, double, double, double) {
                                     return Cond{6, h, 0.0};
                                 }) +
                                 Circle(0, 0, 1, n / 2, true, [](int, double, double, double, double) {
                                     return Cond{0, 1.0, 0};
                                 });
                for (auto &p : pts)
                    in += Format("%.17g %.17g\n", p[0], p[1]);
                Scratch d;
                Outcome r = RunWith(d, in, solver);
                ASSERT_EQ(r.rc, 0) << r.err;
                err[k] = 0;
                for (auto &row : ReadV2d(d.Read("KAVOR.V2D")))
                    err[k] = std::max(err[k], std::fabs(row[4] - (1 + B * std::log(std::hypot(row[0], row[1])))));
                ResultTable t = ReadResultTable(d.Read("KAVOR.CSV"));
                for (int i = 0; i < n; i += 9)
                    EXPECT_NEAR(t.v["U"][i], 1 + B * std::log(2.0), 50 * err[k]) << Bi << " " << i;
            }
            EXPECT_NEAR(err[0] / err[1], 4.0, 0.3) << Bi << solver << " " << err[0] << " " << err[1];
            EXPECT_NEAR(err[1] / err[2], 4.0, 0.3) << Bi << solver << " " << err[1] << " " << err[2];
            EXPECT_LT(err[1], 1e-3) << Bi << solver;
        }
    }
}

/* The same convective problem at lengths scaled by powers of ten and moved
   far from the origin, h scaled against them: the hierarchical solver,
   whose units move and scale the geometry by a power of two and every
   given value and coefficient by its units, agrees with the dense one */
TEST(Robin, FastSolverInAnyUnits)
{
    for (double scale : {1e-6, 1e-2, 1.0, 1e3, 1e7}) {
        const double ox = 3 * scale, oy = -2 * scale;
        std::string s = Circle(ox, oy, 1.6 * scale, 300, false, [&](int i, double x, double y, double nx, double ny) {
            Cond c = RobinOfExpCos(2.0, (x - ox) / scale, (y - oy) / scale, nx, ny);
            if (i < 40)
                return Cond{0, ExpCos((x - ox) / scale, (y - oy) / scale), 0};
            return Cond{6, c.v1 / scale, c.v2}; /* h per unit length */
        });
        s += Circle(ox - 0.5 * scale, oy + 0.3 * scale, 0.35 * scale, 80, true,
                    [&](int, double x, double y, double nx, double ny) {
                        Cond c = RobinOfExpCos(0.5, (x - ox) / scale, (y - oy) / scale, nx, ny);
                        return Cond{6, c.v1 / scale, c.v2};
                    });
        std::string in = Format("*KAVOR 2\nunits\n%d 0\n", 380) + s;
        Scratch a, b;
        ASSERT_EQ(RunWith(a, in, "dense").rc, 0);
        Outcome r = RunWith(b, in, "fast");
        ASSERT_EQ(r.rc, 0) << r.err;
        ResultTable ta = ReadResultTable(a.Read("KAVOR.CSV")), tb = ReadResultTable(b.Read("KAVOR.CSV"));
        for (const char *k : {"U", "dU/dN"}) {
            double d = 0, m = 0;
            for (size_t i = 0; i < ta.v[k].size(); i++)
                d = std::max(d, std::fabs(ta.v[k][i] - tb.v[k][i])), m = std::max(m, std::fabs(ta.v[k][i]));
            EXPECT_LT(d / m, 1e-11) << scale << " " << k;
        }
        /* U at the nodes is the exact one's to the discretisation's error */
        for (size_t i = 0; i < 300; i += 11)
            EXPECT_NEAR(tb.v["U"][i], ExpCos((tb.v["x"][i] - ox) / scale, (tb.v["y"][i] - oy) / scale), 2e-3)
                << scale << " " << i;
    }
}
