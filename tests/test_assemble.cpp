/* test_assemble.cpp: the boundary system, its arrangement by class, and the
 * accuracy of the boundary solution against exact solutions
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/format.h"
#include "harness.h"
#include "input/input.h"
#include "model/model.h"
#include "solver/assemble.h"
#include "solver/system.h"

/* reads an input and arranges its system without solving it */
static void Arrange(const std::string &input)
{
    LoadModel(input);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    AllocSystem(TheRun, true);
    System s;
    OpenSystem(TheRun, &s);
    AssembleInfluence(TheRun, &s);
    ArrangeSystem(TheRun, &s);
    FreeSystem(&s);
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
}

/* reads an input and solves it, quietly */
static void Solve(const std::string &input)
{
    LoadModel(input);
    SolveModel();
}

TEST(Arrange, FiveNodesOfMixedClasses)
{
    /* a counter-clockwise pentagon of classes 0, 2, 1, 2, 0 */
    Arrange("t\n5 0\n0 0 0 7\n2 0 2 0.5\n3 1 1 0.25\n1 2 2 -0.5\n-1 1 3 3\n");
    EXPECT_EQ(TheRun->Neq, 7);
    EXPECT_EQ(std::vector<int>(TheRun->Col, TheRun->Col + 5), (std::vector<int>{-1, 5, 4, 6, -1}));
    /* the tangential rows */
    std::vector<double> r5(TheRun->Amat[5], TheRun->Amat[5] + 7), r6(TheRun->Amat[6], TheRun->Amat[6] + 7);
    std::vector<double> w5(7, 0.0), w6(7, 0.0);
    w5[5] = 1 / TheRun->Lb[1];
    w6[4] = -1 / TheRun->Lb[3];
    w6[6] = 1 / TheRun->Lb[3];
    EXPECT_EQ(r5, w5);
    EXPECT_EQ(r6, w6);
    EXPECT_EQ(TheRun->Bvec[5], 0.5 + 7 / TheRun->Lb[1]);
    EXPECT_EQ(TheRun->Bvec[6], -0.5);
    EXPECT_EQ(TheRun->Lb[1], 2);
    /* collocation rows: row 4 is node 2's; its columns follow the classes */
    int rows[5] = {0, 1, 4, 2, 3}; /* row of each node */
    for (int j = 0; j < 5; j++) {
        double *A = TheRun->Amat[rows[j]];
        EXPECT_EQ(A[0], -TheRun->G[j][0]);
        EXPECT_EQ(A[1], -TheRun->G[j][1]);
        EXPECT_EQ(A[2], -TheRun->G[j][3]);
        EXPECT_EQ(A[3], -TheRun->G[j][4]);
        EXPECT_EQ(A[4], TheRun->H[j][2]);
        EXPECT_EQ(A[5], TheRun->H[j][1]);
        EXPECT_EQ(A[6], TheRun->H[j][3]);
        EXPECT_EQ(TheRun->Bvec[rows[j]], (0 - TheRun->H[j][0] * 7 - TheRun->H[j][4] * 3) + TheRun->G[j][2] * 0.25);
    }
}

TEST(Arrange, InfluenceRowsOfHSumToZero)
{
    Arrange("t\n5 0\n0 0 0 7\n2 0 2 0.5\n3 1 1 0.25\n1 2 2 -0.5\n-1 1 3 3\n");
    for (int i = 0; i < TheRun->Nb; i++) {
        double s = 0, m = 0;
        for (int j = 0; j < TheRun->Nb; j++)
            s += TheRun->H[i][j], m = std::fmax(m, std::fabs(TheRun->H[i][j]));
        EXPECT_LE(std::fabs(s), 1e-14 * m) << i;
        /* the two elements at node i give G but no H off the diagonal:
           an interior angle of a convex polygon makes H[i][i] positive */
        EXPECT_GT(TheRun->H[i][i], 0);
    }
}

TEST(Arrange, AllTangentialHoleCarriesZeroNetFlux)
{
    /* a square exterior with U given and a clockwise square hole whose four
       nodes all have dU/dT given: three tangential rows and, for the last
       stored node, the zero-net-flux row over the hole's dU/dN columns */
    Arrange("t\n8 0\n0 0 0 0\n4 0 0 1\n4 4 0 1\n0 4 3 0\n"
            "1 1 2 0.1\n1 2 2 0.2\n2 2 2 0.3\n2 1 5 0.4\n");
    EXPECT_EQ(TheRun->Neq, 12);
    EXPECT_EQ(std::vector<int>(TheRun->Col + 4, TheRun->Col + 8), (std::vector<int>{8, 9, 10, 11}));
    for (int r = 8; r < 11; r++) {
        int m = r - 4, n = m == 4 ? 7 : m - 1; /* kept order: predecessor m-1 */
        for (int c = 0; c < 12; c++) {
            double w = c == r ? 1 / TheRun->Lb[m] : c == TheRun->Col[n] ? -1 / TheRun->Lb[m] : 0;
            EXPECT_EQ(TheRun->Amat[r][c], w) << r << "," << c;
        }
        EXPECT_EQ(TheRun->Bvec[r], TheRun->Ub[m]);
    }
    std::vector<double> flux(TheRun->Amat[11], TheRun->Amat[11] + 12), want(12, 0.0);
    for (int p = 4; p < 8; p++)
        want[p] = TheRun->Lb[p]; /* dU/dN columns 4..7 follow the exterior's 4 */
    EXPECT_EQ(flux, want);
    EXPECT_EQ(TheRun->Bvec[11], 0);

    /* with one node of another class the hole has tangential rows only */
    Arrange("t\n8 0\n0 0 0 0\n4 0 0 1\n4 4 0 1\n0 4 3 0\n"
            "1 1 2 0.1\n1 2 2 0.2\n2 2 1 0\n2 1 5 0.4\n");
    EXPECT_EQ(TheRun->Neq, 11);
    EXPECT_EQ(TheRun->Amat[10][TheRun->Col[7]], 1 / TheRun->Lb[7]);
    EXPECT_EQ(TheRun->Amat[10][TheRun->Col[6]], -1 / TheRun->Lb[7]);
}

TEST(Arrange, ReversedBoundaryTakesTheNextStoredNode)
{
    /* clockwise input of the unit square: stored reversed, so the input
       predecessor of a stored node is the next stored node */
    Arrange("t\n4 0\n0 0 0 0\n0 1 2 0\n1 1 2 1\n1 0 3 1\n");
    /* stored: (1,0) (1,1) (0,1) (0,0); class 2 at stored 1 and 2 */
    EXPECT_EQ(TheRun->Pnt[1], -3);
    EXPECT_EQ(TheRun->Col[1], 4);
    EXPECT_EQ(TheRun->Col[2], 5);
    EXPECT_EQ(TheRun->Amat[4][4], 1 / TheRun->Lb[1]); /* (1,1) after (0,1): stored 2 */
    EXPECT_EQ(TheRun->Amat[4][5], -1 / TheRun->Lb[1]);
    EXPECT_EQ(TheRun->Bvec[4], 1);
    EXPECT_EQ(TheRun->Amat[5][5], 1 / TheRun->Lb[2]); /* (0,1) after (0,0): stored 3, U given */
    EXPECT_EQ(TheRun->Bvec[5], 0 + 0 / TheRun->Lb[2]);
}

/* largest error of dU/dN on the outer (b = 0) and inner (b = 1) circle */
static void RingErrors(double want0, double want1, double &e0, double &e1)
{
    e0 = e1 = 0;
    for (int p = 0; p < TheRun->Nb; p++) {
        double e = std::fabs(TheRun->dUdN[p] - (TheRun->Bou[p] == 0 ? want0 : want1));
        (TheRun->Bou[p] == 0 ? e0 : e1) = std::fmax(TheRun->Bou[p] == 0 ? e0 : e1, e);
    }
}

TEST(Accuracy, AnnulusConvergesAtSecondOrder)
{
    /* U = ln r between r = 1 and r = 2: dU/dN = 1/2 outside, -1 on the hole.
       The hole's error changes sign between 8 and 16 nodes, so its own rate
       is measured further out, where it has settled. */
    std::vector<double> e0, e1;
    for (int n = 16; n <= 512; n *= 2) {
        Solve("annulus\n" + std::to_string(n + n / 2) + " 0\n" + Ring(2, n, false, 0, std::log(2.0)) +
              Ring(1, n / 2, true, 0, 0));
        double a, b;
        RingErrors(0.5, -1, a, b);
        e0.push_back(a);
        e1.push_back(b);
    }
    for (int k = 1; k <= 3; k++) { /* 16/8 to 128/64 nodes */
        EXPECT_GT(e0[k - 1] / e0[k], 3.5) << k;
        EXPECT_GT(std::fmax(e0[k - 1], e1[k - 1]) / std::fmax(e0[k], e1[k]), 3.5) << k;
    }
    EXPECT_GT(std::log2(e1[3] / e1[5]) / 2, 1.8); /* 128/64 to 512/256 */
    EXPECT_LT(e0[3], 1e-4);
    EXPECT_LT(e1[3], 5e-5);
}

TEST(Accuracy, AnnulusWithFluxGivenOnTheHole)
{
    /* U = ln 2 given on r = 2, dU/dN = -1 given on the hole r = 1: U on the
       hole is 0 and dU/dN outside is 1/2 */
    std::vector<double> eu, eq;
    for (int n = 16; n <= 512; n *= 2) {
        Solve("mixed\n" + std::to_string(n + n / 2) + " 0\n" + Ring(2, n, false, 0, std::log(2.0)) +
              Ring(1, n / 2, false, 1, -1));
        double e = 0, en = 0;
        for (int p = 0; p < TheRun->Nb; p++) {
            if (TheRun->Bou[p] == 1)
                e = std::fmax(e, std::fabs(TheRun->Ub[p]));
            else
                en = std::fmax(en, std::fabs(TheRun->dUdN[p] - 0.5));
        }
        eu.push_back(e);
        eq.push_back(en);
    }
    for (int k = 1; k <= 3; k++)
        EXPECT_GT(eq[k - 1] / eq[k], 3.5) << k;
    EXPECT_GT(std::log2(eu[3] / eu[5]) / 2, 1.8);
    EXPECT_LT(eu[3], 5e-5);
}

TEST(Accuracy, TangentialConditionOnASquare)
{
    /* U = x on the unit square, counter-clockwise; dU/dT = 1 given on the
       inner nodes of the bottom side, U given elsewhere */
    for (int m : {4, 8}) {
        std::string s;
        int nb = 4 * m;
        for (int k = 0; k < m; k++) /* bottom, left to right */
            s += Format("%.17g 0 %d %.17g\n", (double)k / m, k == 0 ? 0 : 2, k == 0 ? 0.0 : 1.0);
        for (int k = 0; k < m; k++) /* right side */
            s += Format("1 %.17g 0 1\n", (double)k / m);
        for (int k = 0; k < m; k++) /* top, right to left */
            s += Format("%.17g 1 0 %.17g\n", 1 - (double)k / m, 1 - (double)k / m);
        for (int k = 0; k < m; k++) /* left side, downward */
            s += Format("0 %.17g %d 0\n", 1 - (double)k / m, k == m - 1 ? 3 : 0);
        Solve("tangential\n" + std::to_string(nb) + " 0\n" + s);
        for (int p = 1; p < m; p++) {
            EXPECT_NEAR(TheRun->Ub[p], TheRun->Xb[p], 2e-3) << m << " " << p;
            EXPECT_EQ(TheRun->dUdT[p], 1);
            /* away from the corners the flux through the bottom is zero */
            if (p > 1 && p < m - 1) {
                EXPECT_NEAR(TheRun->dUdN[p], 0, 0.05) << m << " " << p;
            }
        }
        /* on the right side U = 1 is given: dU/dT along it is zero */
        for (int p = m + 1; p < 2 * m; p++)
            EXPECT_EQ(TheRun->dUdT[p], 0);
        /* on the top, listed leftwards, U falls: dU/dT = -1 */
        for (int p = 2 * m + 1; p < 3 * m; p++)
            EXPECT_NEAR(TheRun->dUdT[p], -1, 1e-12);
    }
}

TEST(Assemble, SystemThatDoesNotFit)
{
    SKIP_IF_SANITIZED();
    /* G and H of 5000 nodes take 400 MB; under a 520 MB limit the rows of
       the dense system's matrix run out */
    std::string in = "big\n5000 0\n" + Ring(1, 5000, false, 0, 0);
    Scratch d;
    d.Write("in.dat", in);
    Outcome r = d.Kavor({"--solver", "dense", "in.dat"}, "ulimit -v 520000;");
    EXPECT_EQ(r.rc, 1);
    /* the row that did not fit, then the whole need and the other solver's */
    EXPECT_EQ(r.err, "\nFatal Error Code: 361\ncan't allocate memory [5000x8=40000]\n"
                     "the dense solver needs 24 Nb^2 bytes, 0.6 GB for 5000 nodes (the memory limit: 0.532 GB); the "
                     "hierarchical solver (--solver fast) needs some 0.2 GB, which fits\n");
    std::string tail = Lbl("number of simultaneous equations") + "5000\n" + Lbl("allocating memory");
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
    /* with no solver asked, a problem small enough for the dense path but
       whose matrices (216 MB for 3000 nodes) would not fit in 200 MB goes
       to the hierarchical one instead, which needs some 30 MB */
    Scratch e;
    r = e.KavorOn("small\n3000 0\n" + Ring(1, 3000, false, 0, 0), "unset KAVOR_SOLVER; ulimit -v 200000;");
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(r.out.find(Lbl("hierarchical rank, memory, residuals, condition")), std::string::npos);
    Scratch g;
    r = g.KavorOn("small\n3000 0\n" + Ring(1, 3000, false, 0, 0), "unset KAVOR_SOLVER;");
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out.find("hierarchical"), std::string::npos);
}

TEST(Accuracy, HoleWithTangentialDerivativeAllRound)
{
    /* A circular hole of radius 1 whose nodes all have dU/dT given, inside a
       circle of radius 2 with U given.  The hole's potential is fixed only up
       to a constant by its tangential rows; the zero-net-flux row, weighted
       by the element lengths, fixes the constant.  The hole's nodes crowd on
       one side (angles t + 0.6 (1 - cos t)), so that its elements are of
       unequal length, and the hole is listed clockwise (kept) and
       counter-clockwise (reversed).  Fields: the flow past the cylinder,
       U = y (1 - 1/r^2) + 0.25, constant on the hole, and U = y + x/2 + 0.25,
       whose dU/dT is given as the difference quotient over each element. */
    struct Case {
        const char *name;
        double (*u)(double x, double y);
        bool cw;
    } cases[] = {
        {"cylinder, hole clockwise", [](double x, double y) { return y * (1 - 1 / (x * x + y * y)) + 0.25; }, true},
        {"cylinder, hole counter-clockwise", [](double x, double y) { return y * (1 - 1 / (x * x + y * y)) + 0.25; },
         false},
        {"linear, hole clockwise", [](double x, double y) { return y + 0.5 * x + 0.25; }, true},
        {"linear, hole counter-clockwise", [](double x, double y) { return y + 0.5 * x + 0.25; }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> err;
        for (int n : {32, 64}) {
            std::vector<double> hx(n), hy(n);
            for (int k = 0; k < n; k++) {
                double t = 2 * M_PI * k / n, a = t + 0.6 * (1 - std::cos(t));
                hx[k] = std::cos(a);
                hy[k] = c.cw ? -std::sin(a) : std::sin(a);
            }
            std::string hole;
            for (int k = 0; k < n; k++) {
                int p = (k + n - 1) % n; /* the input predecessor */
                double l = std::hypot(hx[k] - hx[p], hy[k] - hy[p]);
                hole += Format("%.17g %.17g %d %.17g\n", hx[k], hy[k], k == n - 1 ? 5 : 2,
                               (c.u(hx[k], hy[k]) - c.u(hx[p], hy[p])) / l);
            }
            Solve("hole\n" + std::to_string(2 * n + n) + " 0\n" +
                  Ring(2, 2 * n, false, [&](int, double x, double y) { return NodeBc{0, c.u(x, y)}; }) + hole);
            double e = 0;
            for (int p = 0; p < TheRun->Nb; p++)
                if (TheRun->Bou[p] == 1)
                    e = std::fmax(e, std::fabs(TheRun->Ub[p] - c.u(TheRun->Xb[p], TheRun->Yb[p])));
            err.push_back(e);
        }
        /* a node weighs half of each of its two elements, the exact flux of
           dU/dN linear along the elements: second order where the lengths
           vary (a node weighed by one of its elements alone gives 0.0215 at 32
           nodes and only halves the error with the element length) */
        EXPECT_LT(err[1], 5e-4) << err[0] << " " << err[1];
        EXPECT_GT(err[0] / err[1], 3.5) << err[0] << " " << err[1];
    }
}

TEST(Distribute, TangentialDerivativeAlongTheElementFromThePredecessor)
{
    /* U = 2x - y + 1 given at every node of a pentagon with a triangular
       hole, elements of unequal lengths: dU/dT at a node is U's slope along
       the element from its input predecessor, whether the boundary was
       listed in the stored direction or turned round */
    typedef std::vector<std::pair<double, double>> Poly;
    const Poly outer = {{0, 0}, {5, 0}, {6, 3}, {2, 5}, {-1, 2}}, hole = {{1.5, 1.5}, {3, 3}, {3.5, 1.2}};
    auto u = [](double x, double y) { return 2 * x - y + 1; };
    for (int turn = 0; turn < 4; turn++) {
        SCOPED_TRACE(turn);
        std::vector<Poly> b = {outer, hole};
        if (turn & 1) /* the exterior clockwise */
            std::reverse(b[0].begin(), b[0].end());
        if (turn & 2) /* the hole counter-clockwise */
            std::reverse(b[1].begin(), b[1].end());
        std::string in = "slopes\n8 0\n";
        for (const Poly &p : b)
            for (size_t i = 0; i < p.size(); i++)
                in += Format("%.17g %.17g %d %.17g\n", p[i].first, p[i].second, i + 1 == p.size() ? 3 : 0,
                             u(p[i].first, p[i].second));
        Solve(in);
        int i = 0; /* input index */
        for (const Poly &p : b)
            for (size_t j = 0; j < p.size(); j++, i++) {
                auto m = p[j], n = p[(j + p.size() - 1) % p.size()];
                double l = std::hypot(m.first - n.first, m.second - n.second);
                double want = (2 * (m.first - n.first) - (m.second - n.second)) / l;
                EXPECT_NEAR(TheRun->dUdT[std::abs(TheRun->Pnt[i]) - 1], want, 1e-13) << "input point " << i + 1;
            }
    }
}
