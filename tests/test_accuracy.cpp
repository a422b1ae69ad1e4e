/* test_accuracy.cpp: U and its gradient inside the region against a long
 * double evaluation of the same closed form with the same boundary values,
 * on a grid, at points down to 1e-10 element lengths from the boundary and
 * next to nodes: what is left is the rounding of the double evaluation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "bench/yardstick.h"
#include "base/format.h"
#include "field/field.h"
#include "harness.h"
#include "model/model.h"
#include "solver/elements.h"

namespace {

typedef long double LD;

/* U = x^2 - y^2 + xy + 0.3x given at every node */
std::string Given(double x, double y, int type)
{
    return Format("%.17g %.17g %d %.17g\n", x, y, type, x * x - y * y + x * y + 0.3 * x);
}

/* a circle of radius 0.5 with n nodes and a grid of about 10^4 points */
std::string Circle(int n)
{
    return Format("circle\n%d -10000\n", n) +
           Ring(0.5, n, false, [](int, double x, double y) { return NodeBc{0, x * x - y * y + x * y + 0.3 * x}; });
}

/* the square 0..4 with the square hole 1.5..2.5, k nodes a side outside and
   k/4 inside, and a grid of about 10^4 points */
std::string SquareWithHole(int k)
{
    std::string s = Format("square with a hole\n%d -10000\n", 4 * k + k);
    const double cx[] = {0, 4, 4, 0, 0}, cy[] = {0, 0, 4, 4, 0};
    for (int side = 0; side < 4; side++)
        for (int i = 0; i < k; i++) {
            double t = (double)i / k;
            s += Given(cx[side] + t * (cx[side + 1] - cx[side]), cy[side] + t * (cy[side + 1] - cy[side]),
                       side == 3 && i == k - 1 ? 3 : 0);
        }
    int h = k / 4;
    for (int side = 0; side < 4; side++)
        for (int i = 0; i < h; i++) {
            double t = (double)i / h;
            s += Given(1.5 + cx[side] / 4 + t * (cx[side + 1] - cx[side]) / 4,
                       1.5 + cy[side] / 4 + t * (cy[side + 1] - cy[side]) / 4, side == 3 && i == h - 1 ? 3 : 0);
        }
    return s;
}

/* the largest errors of U and of the gradient, each against the rms of its
   quantity over a grid of about 10^4 points, on that grid (kind 0), at 1000
   points 1e-10 to 1 element lengths from a random point of a random
   element (kind 1) and at 1000 points as close to a random node, along one
   of its elements (kind 2).  Next to a node the gradient sums terms of the
   size 1/r that cancel, and rounding leaves some eps/r of them: the
   gradient is checked on the first two kinds only. */
void Check(const std::string &input, double tolU, double tolGrad)
{
    LoadModel(input);
    Scratch d;
    SolveModel(d.Path("v.v2d"));
    std::vector<double> px, py;
    std::vector<int> kind;
    for (int k = 0; k < TheRun->Nx * TheRun->Ny; k++)
        if (TheRun->Ing[k])
            px.push_back(TheRun->Xg[k % TheRun->Nx]), py.push_back(TheRun->Yg[k / TheRun->Nx]), kind.push_back(0);
    size_t grid = px.size();
    EXPECT_GT(grid, 8000u);
    std::mt19937_64 g(TheRun->Nb);
    std::uniform_real_distribution<double> u(0, 1);
    while (px.size() < grid + 2000) {
        int near = px.size() < grid + 1000 ? 1 : 2;
        int j = (int)(u(g) * TheRun->Nb) % TheRun->Nb, k = NextNode(TheRun, j);
        double ex = TheRun->Xb[k] - TheRun->Xb[j], ey = TheRun->Yb[k] - TheRun->Yb[j];
        double t = near == 1 ? u(g) : std::pow(10.0, -10 * u(g));
        if (near == 2 && u(g) < 0.5)
            t = 1 - t;
        double off = std::pow(10.0, -10 * u(g)); /* to the left: into the region */
        double x = TheRun->Xb[j] + t * ex - off * ey, y = TheRun->Yb[j] + t * ey + off * ex;
        if (InsideRegion(TheRun, x, y) && !AtNode(TheRun, x, y))
            px.push_back(x), py.push_back(y), kind.push_back(near);
    }
    std::vector<LD> ub(TheRun->Ub, TheRun->Ub + TheRun->Nb), qb(TheRun->dUdN, TheRun->dUdN + TheRun->Nb);
    double su = 0, sg = 0, eu[3] = {0, 0, 0}, eg[3] = {0, 0, 0};
    for (size_t i = 0; i < px.size(); i++) {
        double U, Ux, Uy;
        FieldAt(TheRun, px[i], py[i], &U, &Ux, &Uy);
        LD f[3];
        LiteralFieldAt(TheRun, px[i], py[i], ub.data(), qb.data(), f);
        int c = kind[i];
        eu[c] = std::fmax(eu[c], (double)std::fabs(U - f[0]));
        eg[c] = std::fmax(eg[c], (double)std::hypot(Ux - f[1], Uy - f[2]));
        if (c == 0)
            su += (double)(f[0] * f[0]), sg += (double)(f[1] * f[1] + f[2] * f[2]);
    }
    double rmsU = std::sqrt(su / grid), rmsG = std::sqrt(sg / grid);
    const char *const name[] = {"grid", "near", "node"};
    for (int c = 0; c < 3; c++) {
        SCOPED_TRACE(name[c]);
        EXPECT_LE(eu[c], tolU * rmsU) << eu[c] / rmsU;
        if (c < 2) {
            EXPECT_LE(eg[c], tolGrad * rmsG) << eg[c] / rmsG;
        }
        testing::Test::RecordProperty(std::string(name[c]) + "_U", Format("%.2e", eu[c] / rmsU));
        testing::Test::RecordProperty(std::string(name[c]) + "_grad", Format("%.2e", eg[c] / rmsG));
    }
}

} // namespace

TEST(NearBoundary, CircleToRounding)
{
    Check(Circle(160), 1e-12, 1e-10);
}

TEST(NearBoundary, SquareWithHoleToRounding)
{
    Check(SquareWithHole(40), 1e-12, 1e-10);
}
