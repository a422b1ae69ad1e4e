/* test_accuracy.cpp: U and its gradient inside the region against a long
 * double evaluation of the same closed form with the same boundary values,
 * on a grid, at points down to 1e-10 element lengths from the boundary and
 * next to nodes: what is left is the rounding of the double evaluation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "driver/format.h"
#include "field/field.h"
#include "harness.h"
#include "model/model.h"
#include "solver/elements.h"

namespace {

typedef long double LD;

/* dU/dx, dU/dy and U at (x, y) from the boundary solution, in long double:
   per element, a from the first node's offset, b from the second's and c as
   their cross product, which keeps the digits of a point near a node */
void Reference(double x, double y, LD f[3])
{
    LD su = 0, sx = 0, sy = 0;
    for (int b = 0; b < Nbnd; b++) {
        int s = Ibnd[b], e = Ibnd[b + 1] - 1;
        for (int m = s, p = e; m <= e; p = m++) {
            LD ex = (LD)Xb[m] - Xb[p], ey = (LD)Yb[m] - Yb[p];
            LD dx = (LD)x - Xb[p], dy = (LD)y - Yb[p], fx = (LD)x - Xb[m], fy = (LD)y - Yb[m];
            LD L2 = ex * ex + ey * ey, L = std::sqrt(L2), L3 = L2 * L;
            LD a = ex * dx + ey * dy, bb = -(ex * fx + ey * fy), c = dx * fy - dy * fx;
            LD r1 = dx * dx + dy * dy, r2 = fx * fx + fy * fy, l1 = std::log(r1), l2 = std::log(r2);
            LD Th = std::atan(a / c) + std::atan(bb / c);
            LD I0 = L - (a * l1 + bb * l2) / (2 * L) - c / L * Th;
            LD I1 = -(r2 * l2 - r1 * l1 - (bb - a)) / 4;
            LD q = c / (2 * L2) * (l2 - l1);
            LD G1 = (bb * I0 - L * I1) / L2, G2 = (a * I0 + L * I1) / L2;
            LD H1 = -bb / L2 * Th + q, H2 = -a / L2 * Th - q;
            LD h = (l2 - l1) / 2;
            LD px1 = dx / r1, py1 = dy / r1, px2 = fx / r2, py2 = fy / r2, Tx = py1 - py2, Ty = px2 - px1;
            LD k1 = bb * ex - c * ey, m1 = bb * ey + c * ex, k2 = a * ex + c * ey, m2 = a * ey - c * ex;
            LD Kx = c / L2 * (px2 - px1), Ky = c / L2 * (py2 - py1);
            LD G1x = (k1 * h + m1 * Th - ex * L2) / L3, G1y = (m1 * h - k1 * Th - ey * L2) / L3;
            LD G2x = (k2 * h + m2 * Th + ex * L2) / L3, G2y = (m2 * h - k2 * Th + ey * L2) / L3;
            LD H1x = (ex * Th - bb * Tx - ey * h) / L2 + Kx, H1y = (ey * Th - bb * Ty + ex * h) / L2 + Ky;
            LD H2x = (-ex * Th - a * Tx + ey * h) / L2 - Kx, H2y = (-ey * Th - a * Ty - ex * h) / L2 - Ky;
            LD qp = dUdN[p], qm = dUdN[m], up = Ub[p], um = Ub[m];
            su += G1 * qp + G2 * qm - H1 * up - H2 * um;
            sx += G1x * qp + G2x * qm - H1x * up - H2x * um;
            sy += G1y * qp + G2y * qm - H1y * up - H2y * um;
        }
    }
    const LD TwoPi = 6.283185307179586476925286766559L;
    f[0] = sx / TwoPi, f[1] = sy / TwoPi, f[2] = su / TwoPi;
}

/* U = x^2 - y^2 + xy + 0.3x given at every node */
std::string Given(double x, double y, int type)
{
    return Format("%.17g %.17g %d %.17g\n", x, y, type, x * x - y * y + x * y + 0.3 * x);
}

/* a circle of radius 0.5 with n nodes and a grid of about 10^4 points */
std::string Circle(int n)
{
    std::string s = Format("circle\n%d -10000\n", n);
    for (int i = 0; i < n; i++) {
        double t = 2 * M_PI * i / n;
        s += Given(0.5 * std::cos(t), 0.5 * std::sin(t), i == n - 1 ? 3 : 0);
    }
    return s;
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
    for (int k = 0; k < Nx * Ny; k++)
        if (Ing[k])
            px.push_back(Xg[k % Nx]), py.push_back(Yg[k / Nx]), kind.push_back(0);
    size_t grid = px.size();
    EXPECT_GT(grid, 8000u);
    std::mt19937_64 g(Nb);
    std::uniform_real_distribution<double> u(0, 1);
    while (px.size() < grid + 2000) {
        int near = px.size() < grid + 1000 ? 1 : 2;
        int j = (int)(u(g) * Nb) % Nb, k = NextNode(j);
        double ex = Xb[k] - Xb[j], ey = Yb[k] - Yb[j];
        double t = near == 1 ? u(g) : std::pow(10.0, -10 * u(g));
        if (near == 2 && u(g) < 0.5)
            t = 1 - t;
        double off = std::pow(10.0, -10 * u(g)); /* to the left: into the region */
        double x = Xb[j] + t * ex - off * ey, y = Yb[j] + t * ey + off * ex;
        if (InsideRegion(x, y) && !AtNode(x, y))
            px.push_back(x), py.push_back(y), kind.push_back(near);
    }
    double su = 0, sg = 0, eu[3] = {0, 0, 0}, eg[3] = {0, 0, 0};
    for (size_t i = 0; i < px.size(); i++) {
        double U, Ux, Uy;
        FieldAt(px[i], py[i], &U, &Ux, &Uy);
        LD f[3];
        Reference(px[i], py[i], f);
        int c = kind[i];
        eu[c] = std::fmax(eu[c], (double)std::fabs(U - f[2]));
        eg[c] = std::fmax(eg[c], (double)std::hypot(Ux - f[0], Uy - f[1]));
        if (c == 0)
            su += (double)(f[2] * f[2]), sg += (double)(f[0] * f[0] + f[1] * f[1]);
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
