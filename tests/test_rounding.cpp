/* test_rounding.cpp: the results of a circle against a long double
 * evaluation of the same method (the same collocation, the same closed
 * forms, with eleven more bits): the boundary solution agrees with it to
 * rounding, and every number of the velocity file to its last printed digit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/yardstick.h"
#include "base/format.h"
#include "harness.h"
#include "model/model.h"

namespace {

typedef long double LD;

/* a circle of radius 0.5 with n nodes and a grid of about -ni points;
   U = x^2 - y^2 + xy + 0.3x given on one half, dU/dN on the other */
std::string Circle(int n, int ni)
{
    const double R = 0.5;
    return Format("circle\n%d %d\n", n, ni) + Ring(R, n, false, [=](int i, double x, double y) {
               double u = x * x - y * y + x * y + 0.3 * x, q = ((2 * x + y + 0.3) * x + (x - 2 * y) * y) / R;
               int type = i < n / 2 ? 0 : 1;
               return NodeBc{type, type ? q : u};
           });
}

/* U and dU/dN at every node of the one boundary of the model, from the
   given values g: collocation, then Gaussian elimination with row pivots */
void BoundarySolution(const std::vector<double> &g, std::vector<LD> &u, std::vector<LD> &q)
{
    int n = TheRun->Nb;
    std::vector<LD> A((size_t)n * n, 0), r(n, 0);
    for (int i = 0; i < n; i++) {
        std::vector<LD> Gi(n, 0), Hi(n, 0);
        for (int j = 0; j < n; j++) {
            int k = (j + 1) % n;
            if (j == i || k == i) {
                LD L = std::hypot((LD)TheRun->Xb[k] - TheRun->Xb[j], (LD)TheRun->Yb[k] - TheRun->Yb[j]),
                   lnL = std::log(L);
                Gi[i] += (1.5L - lnL) * L / 2;
                Gi[j == i ? k : j] += (0.5L - lnL) * L / 2;
                continue;
            }
            LD W[4];
            LiteralIntegrals<LD>(TheRun->Xb[i], TheRun->Yb[i], TheRun->Xb[j], TheRun->Yb[j], TheRun->Xb[k],
                                 TheRun->Yb[k], W);
            Gi[j] += W[0], Gi[k] += W[1], Hi[j] += W[2], Hi[k] += W[3], Hi[i] -= W[2] + W[3];
        }
        /* sum H u - sum G q = 0; the unknown of a node is q where U is given */
        for (int l = 0; l < n; l++) {
            bool uGiven = TheRun->Bc[l] % 3 == 0;
            A[(size_t)i * n + l] = uGiven ? -Gi[l] : Hi[l];
            r[i] += uGiven ? -Hi[l] * g[l] : Gi[l] * g[l];
        }
    }
    for (int k = 0; k < n; k++) {
        int p = k;
        for (int i = k + 1; i < n; i++)
            if (std::fabs(A[(size_t)i * n + k]) > std::fabs(A[(size_t)p * n + k]))
                p = i;
        for (int c = 0; c < n; c++)
            std::swap(A[(size_t)k * n + c], A[(size_t)p * n + c]);
        std::swap(r[k], r[p]);
        for (int i = k + 1; i < n; i++) {
            LD f = A[(size_t)i * n + k] / A[(size_t)k * n + k];
            for (int c = k + 1; c < n; c++)
                A[(size_t)i * n + c] -= f * A[(size_t)k * n + c];
            r[i] -= f * r[k];
        }
    }
    std::vector<LD> s(n);
    for (int i = n - 1; i >= 0; i--) {
        LD t = r[i];
        for (int c = i + 1; c < n; c++)
            t -= A[(size_t)i * n + c] * s[c];
        s[i] = t / A[(size_t)i * n + i];
    }
    u.resize(n), q.resize(n);
    for (int l = 0; l < n; l++) {
        bool uGiven = TheRun->Bc[l] % 3 == 0;
        u[l] = uGiven ? g[l] : s[l];
        q[l] = uGiven ? s[l] : g[l];
    }
}

} // namespace

TEST(Rounding, CircleToTheLastPrintedDigit)
{
    Scratch d;
    LoadModel(Circle(400, -2000));
    ASSERT_EQ(TheRun->Nbnd, 1);
    std::vector<double> given(TheRun->Ub, TheRun->Ub + TheRun->Nb);
    SolveModel(d.Path("v.v2d"));

    std::vector<LD> u, q;
    BoundarySolution(given, u, q);
    for (int l = 0; l < TheRun->Nb; l++) {
        EXPECT_NEAR(TheRun->Ub[l], (double)u[l], 1e-13) << "U at node " << l;
        EXPECT_NEAR(TheRun->dUdN[l], (double)q[l], 2e-11) << "dU/dN at node " << l;
    }

    /* the rows of the velocity file in the order of the grid */
    std::string text = d.Read("v.v2d");
    const char *p = text.c_str();
    int rows = 0;
    for (int k = 0; k < TheRun->Nx * TheRun->Ny; k++) {
        if (!TheRun->Ing[k])
            continue;
        double x = TheRun->Xg[k % TheRun->Nx], y = TheRun->Yg[k / TheRun->Nx], f[5];
        for (double &v : f) {
            char *e;
            v = std::strtod(p, &e);
            ASSERT_NE(e, p) << "row " << rows + 1;
            p = e;
        }
        ASSERT_EQ(f[0], std::strtod(Format("%.9G", x).c_str(), nullptr));
        ASSERT_EQ(f[1], std::strtod(Format("%.9G", y).c_str(), nullptr));
        LD f3[3];
        LiteralFieldAt(TheRun, x, y, u.data(), q.data(), f3);
        const LD v[3] = {f3[2], -f3[1], f3[0]}; /* dU/dy, -dU/dx, U */
        /* one unit of the ninth significant digit; values that round to
           nothing against the field's size of about one are left out */
        for (int c = 0; c < 3; c++) {
            LD w = std::fabs(v[c]);
            if (w < 1e-3)
                continue;
            LD unit = std::pow(10.0L, std::floor(std::log10(w)) - 8);
            EXPECT_LE(std::fabs(f[2 + c] - v[c]), unit) << "row " << rows + 1 << " column " << c + 3;
        }
        rows++;
    }
    EXPECT_GT(rows, 1500);
    EXPECT_EQ(*p, '\r');
}
