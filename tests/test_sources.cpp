/* test_sources.cpp: the point sources and the uniform source density of
 * an extended input file: their sections and numbered errors, the balance
 * of the fluxes, the field at a source, and the accuracy against exact
 * solutions in both solvers: a well off the centre of a circular aquifer
 * (its image), a well near a drained edge, the torsion of an ellipse and of
 * a square, a disc heated inside and cooled through its rim.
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

/* the four numbers of the console's balance line: net flux out, sources,
   f * area, their sum */
std::vector<double> BalanceOf(const std::string &out)
{
    const std::string label = Lbl("net flux out, sources, f*area, sum");
    size_t a = out.find(label);
    EXPECT_NE(a, std::string::npos) << out;
    std::vector<double> v;
    if (a == std::string::npos)
        return {0, 0, 0, 1};
    std::stringstream r(out.substr(a + label.size(), out.find('\n', a) - a - label.size()));
    for (std::string c; std::getline(r, c, ',');)
        v.push_back(std::strtod(c.c_str(), nullptr));
    EXPECT_EQ(v.size(), 4u);
    return v;
}

/* the lines of n nodes on the ellipse of semi-axes a, b about (cx, cy),
   counter-clockwise, clockwise when cw; value(x, y) the given value of
   the type, the last node closing the boundary */
std::string Ellipse(double cx, double cy, double a, double b, int n, bool cw, int type,
                    const std::function<double(double, double)> &value)
{
    std::string s;
    for (int i = 0; i < n; i++) {
        double t = 2 * M_PI * i / n * (cw ? -1 : 1), x = cx + a * std::cos(t), y = cy + b * std::sin(t);
        s += Format("%.17g %.17g %d %.17g\n", x, y, type + (i == n - 1 ? 3 : 0), value(x, y));
    }
    return s;
}

/* the points of a square of side a from (x0, y0), k nodes a side, each
   corner split when split (its second node 1e-5 of an element along the
   side that starts there, as kavor-mesh writes it) */
std::vector<std::pair<double, double>> SquareNodes(double x0, double y0, double a, int k, bool split)
{
    const double cx[] = {0, 1, 1, 0, 0}, cy[] = {0, 0, 1, 1, 0};
    std::vector<std::pair<double, double>> p;
    for (int s = 0; s < 4; s++)
        for (int i = 0; i < k; i++) {
            double t = (double)i / k;
            p.push_back({x0 + a * (cx[s] + t * (cx[s + 1] - cx[s])), y0 + a * (cy[s] + t * (cy[s + 1] - cy[s]))});
            if (split && i == 0) {
                t = 1e-5 / k;
                p.push_back({x0 + a * (cx[s] + t * (cx[s + 1] - cx[s])), y0 + a * (cy[s] + t * (cy[s + 1] - cy[s]))});
            }
        }
    return p;
}

/* the run of the program on the input with the solver asked, in d */
Outcome RunWith(const Scratch &d, const std::string &input, const std::string &solver)
{
    d.Write("in.dat", input);
    return d.Kavor({"--solver", solver, "in.dat"});
}

/* the largest |U - exact| over the rows of KAVOR.V2D */
double FieldError(const Scratch &d, const std::function<double(double, double)> &exact, size_t rows)
{
    auto v = ReadV2d(d.Read("KAVOR.V2D"));
    EXPECT_EQ(v.size(), rows);
    double e = 0;
    for (auto &r : v)
        e = std::max(e, std::fabs(r[4] - exact(r[0], r[1])));
    return e;
}

/* the net flux of dU/dN out through the boundaries, from KAVOR.CSV, over
   the linear elements as kavor-plot sums it (input order, one boundary) */
double NetFluxOfTable(const Scratch &d)
{
    auto t = ReadResultTable(d.Read("KAVOR.CSV")).v;
    double f = 0;
    const size_t n = t["x"].size();
    for (size_t i = 0; i < n; i++) {
        size_t j = (i + n - 1) % n;
        f += std::hypot(t["x"][i] - t["x"][j], t["y"][i] - t["y"][j]) * (t["dU/dN"][i] + t["dU/dN"][j]) * 0.5;
    }
    return f;
}

const char *Solvers[] = {"dense", "fast"};

/* checks that the errors fall by 4 per halving, within tol */
void SecondOrder(const std::vector<double> &err, double tol, const std::string &what)
{
    for (size_t k = 0; k + 1 < err.size(); k++)
        EXPECT_NEAR(err[k] / err[k + 1], 4.0, tol) << what << " " << err[k] << " " << err[k + 1];
}

} // namespace

/* A well pumping Q = 1 (strength -1) off the centre of a circular aquifer
   of radius 1 whose rim is held at U = 0: U = (Q / 2 pi) ln(|x - s| R /
   (|s| |x - s'|)), s' = s R^2 / |s|^2 the image.  Second order in both
   solvers; the discharge through the rim balances the well's rate to
   rounding; at the well itself and 1e-9 from it the field is a number.
   The same with a quarter of the rim given dU/dT = 0 and one its dU/dN,
   which the particular part changes for the harmonic one. */
TEST(Sources, WellInACircleAgainstItsImage)
{
    const double sx = 0.35, sy = -0.2, d2 = sx * sx + sy * sy;
    auto exact = [&](double x, double y) {
        return (std::log(std::hypot(x - sx, y - sy)) - std::log(std::hypot(x - sx / d2, y - sy / d2) * std::sqrt(d2))) /
               (2 * M_PI);
    };
    /* dU/dN on the rim: the radial derivative */
    auto flux = [&](double x, double y) {
        double ax = x - sx, ay = y - sy, bx = x - sx / d2, by = y - sy / d2;
        double gx = (ax / (ax * ax + ay * ay) - bx / (bx * bx + by * by)) / (2 * M_PI);
        double gy = (ay / (ax * ax + ay * ay) - by / (bx * bx + by * by)) / (2 * M_PI);
        return (gx * x + gy * y) / std::hypot(x, y);
    };
    const double pts[][2] = {{0.5, 0.3}, {-0.6, 0.1}, {0, -0.8}, {0.35, -0.15}, {0.36, -0.2}, {-0.2, 0.7}};
    for (bool mixed : {false, true})
    for (const char *solver : Solvers) {
        std::vector<double> err;
        for (int n : {64, 128, 256}) {
            std::string rim;
            for (int i = 0; i < n; i++) {
                double t = 2 * M_PI * i / n, x = std::cos(t), y = std::sin(t);
                int kind = !mixed ? 0 : 4 * i / n == 1 ? 2 : 4 * i / n == 2 ? 1 : 0;
                rim += Format("%.17g %.17g %d %.17g\n", x, y, kind + (i == n - 1 ? 3 : 0), kind == 1 ? flux(x, y) : 0.0);
            }
            std::string in = Format("*KAVOR 2\nwell\n%d 8\n", n) + rim;
            for (auto &p : pts)
                in += Format("%.17g %.17g\n", p[0], p[1]);
            in += Format("%.17g %.17g\n%.17g %.17g\nSOURCES 1\n%.17g %.17g -1\n", sx, sy, sx + 1e-9, sy, sx, sy);
            Scratch d;
            Outcome r = RunWith(d, in, solver);
            ASSERT_EQ(r.rc, 0) << r.err;
            auto rows = ReadV2d(d.Read("KAVOR.V2D"));
            ASSERT_EQ(rows.size(), 8u);
            double e = 0;
            for (int i = 0; i < 6; i++)
                e = std::max(e, std::fabs(rows[i][4] - exact(rows[i][0], rows[i][1])));
            err.push_back(e);
            /* at the well and next to it: numbers, the head lowest there */
            for (int i : {6, 7})
                for (double v : rows[i])
                    EXPECT_TRUE(std::isfinite(v)) << solver << n;
            EXPECT_LT(rows[6][4], rows[7][4]);
            EXPECT_NEAR(rows[7][4], exact(sx + 1e-9, sy), 5e-5);
            auto b = BalanceOf(r.out);
            EXPECT_EQ(b[1], -1.0);
            EXPECT_EQ(b[2], 0.0);
            EXPECT_NEAR(b[0], 1.0, 1e-14);
            EXPECT_LE(std::fabs(b[3]), 4e-15) << solver << n;
            EXPECT_NEAR(NetFluxOfTable(d), 1.0, 1e-14);
        }
        SecondOrder(err, 0.3, std::string(solver) + (mixed ? " mixed" : ""));
        EXPECT_LT(err[2], 2e-6);
    }
}

/* A well 0.1 from a straight drained edge (y = 0, U = 0) of the
   rectangle [-2, 2] x [0, 3], the other sides given the exact U = (Q / 2
   pi) ln(r / r'), r' from the image across the edge: second order in both
   solvers once the elements are shorter than the well's distance, the
   balance to rounding */
TEST(Sources, WellNearADrainedEdge)
{
    const double dw = 0.1;
    auto exact = [&](double x, double y) { return std::log(std::hypot(x, y - dw) / std::hypot(x, y + dw)) / (2 * M_PI); };
    for (const char *solver : Solvers) {
        std::vector<double> err;
        for (int k : {20, 40, 80}) {
            std::string lines;
            const double cx[] = {-2, 2, 2, -2, -2}, cy[] = {0, 0, 3, 3, 0};
            int nb = 0;
            for (int s = 0; s < 4; s++) {
                int m = (int)std::lround(k * std::hypot(cx[s + 1] - cx[s], cy[s + 1] - cy[s]));
                for (int i = 0; i < m; i++, nb++) {
                    double t = (double)i / m, x = cx[s] + t * (cx[s + 1] - cx[s]), y = cy[s] + t * (cy[s + 1] - cy[s]);
                    lines += Format("%.17g %.17g %d %.17g\n", x, y, s == 3 && i == m - 1 ? 3 : 0, s == 0 ? 0.0 : exact(x, y));
                }
            }
            std::string in = Format("*KAVOR 2\nwell near a drained edge\n%d 5\n", nb) + lines +
                             "0 0.05\n0.05 0.1\n0.3 0.2\n-0.5 0.5\n1 1\nSOURCES 1\n0 0.1 -1\n";
            Scratch d;
            Outcome r = RunWith(d, in, solver);
            ASSERT_EQ(r.rc, 0) << r.err;
            err.push_back(FieldError(d, exact, 5));
            auto b = BalanceOf(r.out);
            EXPECT_LE(std::fabs(b[3]), 1e-14) << solver << k;
        }
        SecondOrder(err, 0.3, solver);
        EXPECT_LT(err[2], 1e-4);
    }
}

/* The torsion of an elliptic bar of semi-axes 2 and 1, its stress function
   phi = 0 on the boundary with Laplacian -2 (DENSITY 2): phi = a^2 b^2 /
   (a^2 + b^2) (1 - x^2/a^2 - y^2/b^2) and the torsion constant J = 2 int
   phi = pi a^3 b^3 / (a^2 + b^2), J from the boundary values as -(1/2)
   oint r^2 dphi/dN - Ip.  The ellipse about (5, -3), the density's centre
   its centroid.  Second order in both solvers, the balance to rounding */
TEST(Density, TorsionOfAnEllipse)
{
    const double a = 2, b = 1, cx = 5, cy = -3, J0 = M_PI * a * a * a * b * b * b / (a * a + b * b);
    auto phi = [&](double x, double y) {
        x -= cx, y -= cy;
        return a * a * b * b / (a * a + b * b) * (1 - x * x / (a * a) - y * y / (b * b));
    };
    const double pts[][2] = {{cx, cy}, {cx + 1, cy + 0.3}, {cx - 1.5, cy + 0.2}, {cx + 0.5, cy - 0.7}};
    for (const char *solver : Solvers) {
        std::vector<double> err, errJ;
        for (int n : {64, 128, 256}) {
            std::string in = Format("*KAVOR 2\nelliptic bar\n%d 4\n", n) +
                             Ellipse(cx, cy, a, b, n, false, 0, [](double, double) { return 0.0; });
            for (auto &p : pts)
                in += Format("%.17g %.17g\n", p[0], p[1]);
            in += "DENSITY 2\n";
            Scratch d;
            Outcome r = RunWith(d, in, solver);
            ASSERT_EQ(r.rc, 0) << r.err;
            err.push_back(FieldError(d, phi, 4));
            auto t = ReadResultTable(d.Read("KAVOR.CSV")).v;
            double s = 0, Ip = 0;
            for (int i = 0; i < n; i++) {
                int j = (i + n - 1) % n;
                double xi = t["x"][i] - cx, yi = t["y"][i] - cy, xj = t["x"][j] - cx, yj = t["y"][j] - cy;
                s += std::hypot(xi - xj, yi - yj) * (t["dU/dN"][i] * (xi * xi + yi * yi) + t["dU/dN"][j] * (xj * xj + yj * yj)) / 2;
                Ip += (xj * yi - xi * yj) * (xj * xj + xj * xi + xi * xi + yj * yj + yj * yi + yi * yi) / 12;
            }
            errJ.push_back(std::fabs(-0.5 * s - Ip - J0) / J0);
            auto bl = BalanceOf(r.out);
            EXPECT_NEAR(bl[2], 2 * (n / 2) * a * b * std::sin(2 * M_PI / n), 1e-8); /* f times the polygon's area */
            EXPECT_LE(std::fabs(bl[3]), 1e-13) << solver << n;
        }
        SecondOrder(err, 0.3, std::string(solver) + " phi");
        SecondOrder(errJ, 0.3, std::string(solver) + " J");
        EXPECT_LT(err[2], 1e-4);
        EXPECT_LT(errJ[2], 1e-4);
    }
}

/* The torsion constant of a square bar of side a = 2: J = 0.140577 a^4
   (0.1406 a^4 to the known digits), from the series
   (1 - 192/pi^5 sum over odd n of tanh(n pi/2)/n^5)/3; second order with the
   corners as they are and split as kavor-mesh writes them */
TEST(Density, TorsionOfASquare)
{
    double S = 0;
    for (int n = 1; n < 200; n += 2)
        S += std::tanh(n * M_PI / 2) / std::pow(n, 5);
    const double A = 2, beta = (1 - 192 / std::pow(M_PI, 5) * S) / 3, J0 = beta * A * A * A * A;
    EXPECT_NEAR(beta, 0.1406, 5e-5);
    for (bool split : {false, true})
        for (const char *solver : Solvers) {
            std::vector<double> err;
            double J = 0;
            for (int k : {32, 64, 128}) {
                auto p = SquareNodes(-1, -1, A, k, split);
                std::string in = Format("*KAVOR 2\nsquare bar\n%d 0\n", (int)p.size());
                for (size_t i = 0; i < p.size(); i++)
                    in += Format("%.17g %.17g %d 0\n", p[i].first, p[i].second, i + 1 == p.size() ? 3 : 0);
                in += "DENSITY 2\n";
                Scratch d;
                Outcome r = RunWith(d, in, solver);
                ASSERT_EQ(r.rc, 0) << r.err;
                auto t = ReadResultTable(d.Read("KAVOR.CSV")).v;
                const size_t n = p.size();
                double s = 0, Ip = 0;
                for (size_t i = 0; i < n; i++) {
                    size_t j = (i + n - 1) % n;
                    double xi = t["x"][i], yi = t["y"][i], xj = t["x"][j], yj = t["y"][j];
                    s += std::hypot(xi - xj, yi - yj) * (t["dU/dN"][i] * (xi * xi + yi * yi) + t["dU/dN"][j] * (xj * xj + yj * yj)) / 2;
                    Ip += (xj * yi - xi * yj) * (xj * xj + xj * xi + xi * xi + yj * yj + yj * yi + yi * yi) / 12;
                }
                J = -0.5 * s - Ip;
                err.push_back(std::fabs(J - J0));
                EXPECT_LE(std::fabs(BalanceOf(r.out)[3]), 1e-13);
            }
            SecondOrder(err, 0.3, std::string(solver) + (split ? " split" : ""));
            EXPECT_NEAR(J / (A * A * A * A), 0.1406, 5e-5) << solver;
        }
}

/* A disc of radius 1.5 about (2, 1) heated inside (f = 3) and cooled
   through its rim by air at Uref = 20 (h = 0.8): no U given anywhere, the
   level fixed by the convective wall alone.  U = Uref + f R / (2 h) + f (R^2
   - r^2) / 4; a point source of strength 2 at the centre adds - (2 / 2 pi)
   ln(r / R) + 2 / (2 pi R h).  Second order in both solvers, the balance to
   rounding. */
TEST(Density, DiscHeatedInsideCooledThroughItsRim)
{
    const double R = 1.5, cx = 2, cy = 1, f = 3, h = 0.8, Uref = 20, Q = 2;
    auto exact = [&](double x, double y) {
        double r = std::hypot(x - cx, y - cy);
        return Uref + f * R / (2 * h) + f * (R * R - r * r) / 4 - Q / (2 * M_PI) * std::log(r / R) + Q / (2 * M_PI * R * h);
    };
    const double pts[][2] = {{cx + 0.3, cy}, {cx - 1, cy + 0.5}, {cx, cy - 1.2}, {cx + 0.9, cy + 0.9}};
    for (const char *solver : Solvers) {
        std::vector<double> err;
        for (int n : {64, 128, 256}) {
            std::string in = Format("*KAVOR 2\nheated disc\n%d 4\n", n);
            for (int i = 0; i < n; i++) {
                double t = 2 * M_PI * i / n;
                in += Format("%.17g %.17g %d %.17g %.17g\n", cx + R * std::cos(t), cy + R * std::sin(t), i == n - 1 ? 9 : 6, h, Uref);
            }
            for (auto &p : pts)
                in += Format("%.17g %.17g\n", p[0], p[1]);
            in += Format("DENSITY %g\nSOURCES 1\n%.17g %.17g %g\n", f, cx, cy, Q);
            Scratch d;
            Outcome r = RunWith(d, in, solver);
            ASSERT_EQ(r.rc, 0) << r.err;
            err.push_back(FieldError(d, exact, 4));
            /* to the rounding of its terms: each node's h (Uref - U), with
               U about 24, sums to some 200 over the rim */
            auto b = BalanceOf(r.out);
            EXPECT_LE(std::fabs(b[3]), 2e-12) << solver << n;
            auto t = ReadResultTable(d.Read("KAVOR.CSV")).v;
            for (int i = 0; i < n; i += 5)
                EXPECT_NEAR(t["U"][i], exact(t["x"][i], t["y"][i]), 20 * err.back()) << i;
        }
        SecondOrder(err, 0.3, solver);
        EXPECT_LT(err[2], 3e-4);
    }
}

/* A hole of dU/dT all round keeps no net flux of the whole dU/dN, sources
   and density beside it; the exterior takes the rest, and both solvers
   agree */
TEST(Sources, HoleOfTangentialConditionsKeepsNoNetFlux)
{
    std::string in = "*KAVOR 2\nstreamline hole\n" + Format("%d 0\n", 120 + 40) +
                     Ellipse(0, 0, 2, 1.5, 120, false, 0, [](double x, double) { return x; }) +
                     Ellipse(0.6, 0.2, 0.4, 0.3, 40, true, 2, [](double, double) { return 0.0; }) +
                     "SOURCES 2\n-1 0.3 1.5\n1.2 -0.5 -0.7\nDENSITY -0.4\n";
    std::vector<double> dn[2];
    for (int v = 0; v < 2; v++) {
        Scratch d;
        Outcome r = RunWith(d, in, Solvers[v]);
        ASSERT_EQ(r.rc, 0) << r.err;
        auto t = ReadResultTable(d.Read("KAVOR.CSV")).v;
        double hole = 0, outer = 0;
        for (int i = 0; i < 40; i++) {
            int p = 120 + i, q = 120 + (i + 39) % 40;
            hole += std::hypot(t["x"][p] - t["x"][q], t["y"][p] - t["y"][q]) * (t["dU/dN"][p] + t["dU/dN"][q]) * 0.5;
        }
        for (int i = 0; i < 120; i++) {
            int q = (i + 119) % 120;
            outer += std::hypot(t["x"][i] - t["x"][q], t["y"][i] - t["y"][q]) * (t["dU/dN"][i] + t["dU/dN"][q]) * 0.5;
        }
        EXPECT_LE(std::fabs(hole), 1e-14) << Solvers[v];
        auto b = BalanceOf(r.out);
        EXPECT_NEAR(outer, b[0], 1e-9); /* as printed, to ten digits */
        EXPECT_NEAR(b[1], 0.8, 1e-15);
        EXPECT_LE(std::fabs(b[3]), 1e-13);
        dn[v] = t["dU/dN"];
    }
    double m = 0, e = 0;
    for (size_t i = 0; i < dn[0].size(); i++)
        m = std::max(m, std::fabs(dn[0][i])), e = std::max(e, std::fabs(dn[0][i] - dn[1][i]));
    EXPECT_LT(e / m, 1e-11);
}

/* The console of an extended run with sources, and the lines below the
   results table: the counts, the density, and the balance */
TEST(Sources, ConsoleAndTable)
{
    std::string in = "*KAVOR 2\nsmall\n4 1\n0 0 0 0\n4 0 0 0\n4 2 0 0\n0 2 3 0\n1 1\n"
                     "* the sources\nSOURCES 2\n1, 1, 0.5\n3 1.5 -0.25\ndensity 1.5\n";
    Scratch d;
    Outcome r = d.KavorOn(in);
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(r.out.find(Lbl("reading internal points") + "OK\n" + Lbl("number of point sources") + "2\n" +
                         Lbl("source density") + "1.5\n" + Lbl("number of simultaneous equations") + "5\n"),
              std::string::npos)
        << r.out;
    auto b = BalanceOf(r.out);
    EXPECT_EQ(b[1], 0.25);
    EXPECT_EQ(b[2], 12.0);
    std::string out = d.Read("KAVOR.OUT");
    size_t a = out.find("        POINT SOURCES");
    ASSERT_NE(a, std::string::npos);
    EXPECT_EQ(out.substr(a), "        POINT SOURCES (the Laplacian of U is -Q delta there)\r\n"
                             "src      X          Y           Q\r\n"
                             "  1  1.00E+000  1.00E+000  5.00E-001\r\n"
                             "  2  3.00E+000  1.50E+000 -2.50E-001\r\n"
                             "source density f  1.50E+000 about the centroid X  2.00E+000 Y  1.00E+000\r\n" +
                                 Format("net flux out %10.2lE, sources  2.50E-001, f*area  1.20E+001, sum %10.2lE\r\n",
                                        b[0], b[3]));
    /* the point at (1, 1) is a source's: its field is a number */
    auto rows = ReadV2d(d.Read("KAVOR.V2D"));
    ASSERT_EQ(rows.size(), 1u);
    for (double v : rows[0])
        EXPECT_TRUE(std::isfinite(v));
}

/* The numbered errors of the sections and of the sources' places; a file
   without the marker reads none of it */
TEST(Sources, Refused)
{
    const std::string sq = "*KAVOR 2\nt\n8 0\n0 0 0 0\n4 0 0 0\n4 4 0 0\n0 4 3 0\n1 1 1 0\n1 2 1 0\n2 2 1 0\n2 1 4 0\n";
    const Rejection cases[] = {
        {"unknown section", sq + "SORUCES 1\n", 1261, "scan error on SOURCES n or DENSITY f at line 12 (each once at most)"},
        {"sources twice", sq + "SOURCES 0\nSOURCES 0\n", 1261,
         "scan error on SOURCES n or DENSITY f at line 13 (each once at most)"},
        {"density twice", sq + "DENSITY 1\n* c\nDENSITY 1\n", 1261,
         "scan error on SOURCES n or DENSITY f at line 14 (each once at most)"},
        {"negative count", sq + "SOURCES -1\n", 1261, "scan error on SOURCES n or DENSITY f at line 12 (each once at most)"},
        {"no count", sq + "SOURCES\n", 1261, "scan error on SOURCES n or DENSITY f at line 12 (each once at most)"},
        {"no density", sq + "DENSITY x\n", 1261, "scan error on SOURCES n or DENSITY f at line 12 (each once at most)"},
        {"density past 1E+100", sq + "DENSITY 1e101\n", 1261,
         "scan error on SOURCES n or DENSITY f at line 12 (each once at most)"},
        {"keyword glued to its number", sq + "SOURCES1\n", 1261,
         "scan error on SOURCES n or DENSITY f at line 12 (each once at most)"},
        {"source without Q", sq + "SOURCES 1\n3 3\n", 1262, "scan error on X,Y,Q at line 13"},
        {"too few sources", sq + "SOURCES 2\n3 3 1\n", 1036, "unexpected end of input file at line 13"},
        {"source outside", sq + "SOURCES 2\n3 3 1\n5 1 1\n", 1264, "source 2 at X=5,Y=1 is not inside external boundary"},
        {"source on the exterior", sq + "SOURCES 1\n4 1.5 1\n", 1264,
         "source 1 at X=4,Y=1.5 is not inside external boundary"},
        {"source at an exterior node", sq + "SOURCES 1\n4 4 1\n", 1264,
         "source 1 at X=4,Y=4 is not inside external boundary"},
        {"source within the resolution of a node", sq + "SOURCES 1\n3.9999999999999991 0.0000000000000001 1\n", 1264,
         "source 1 at X=4,Y=1E-016 is not inside external boundary"},
        {"source in the hole", sq + "SOURCES 1\n1.5 1.5 1\n", 1265,
         "source 1 at X=1.5,Y=1.5 is on or inside internal boundary 2"},
        {"source on the hole", sq + "SOURCES 1\n1 1.25 1\n", 1265,
         "source 1 at X=1,Y=1.25 is on or inside internal boundary 2"},
    };
    for (const Rejection &c : cases)
        ExpectRejected(c.name, c.input, c.code, c.msg);
    /* without the marker the sections are lines after the last one needed */
    Scratch a, b;
    std::string plain = sq.substr(sq.find('\n') + 1);
    ASSERT_EQ(a.KavorOn(plain).rc, 0);
    ASSERT_EQ(b.KavorOn(plain + "SOURCES 1\n1.5 1.5 1\nDENSITY x\n").rc, 0);
    for (const char *f : {"KAVOR.OUT", "KAVOR.CSV", "KAVOR.P2D", "KAVOR.QM4"})
        EXPECT_EQ(a.Read(f), b.Read(f)) << f;
}

/* Sources and a density on a grid: the same bytes at one and two threads,
   and the fast field within its tolerance of the direct sums, the
   particular part added alike */
TEST(Sources, GridAtEveryThreadCountAndFieldMethod)
{
    std::string in = "*KAVOR 2\ngrid with wells\n" + Format("%d -3000\n", 200 + 50) +
                     Ellipse(0, 0, 3, 2, 200, false, 0, [](double x, double y) { return 0.1 * x * y; }) +
                     Ellipse(1, 0.5, 0.5, 0.4, 50, true, 6, [](double, double) { return 0.0; });
    /* the hole's lines carry h and Uref */
    std::string fixed;
    std::istringstream r(in);
    for (std::string line; std::getline(r, line);) {
        std::istringstream w(line);
        double x, y, v;
        int type;
        if ((w >> x >> y >> type >> v) && (type == 6 || type == 9))
            line += " 5";
        fixed += line + "\n";
    }
    fixed += "SOURCES 3\n-1 0 1\n0 -1 -2\n2.2 0.3 0.5\nDENSITY 0.25\n";
    Scratch one, two, fast;
    ASSERT_EQ(one.KavorOn(fixed, "KAVOR_THREADS=1").rc, 0);
    ASSERT_EQ(two.KavorOn(fixed, "KAVOR_THREADS=2").rc, 0);
    fast.Write("in.dat", fixed);
    Outcome rf = fast.Kavor({"--field", "fast", "in.dat"});
    ASSERT_EQ(rf.rc, 0) << rf.err;
    for (const char *f : {"KAVOR.OUT", "KAVOR.CSV", "KAVOR.V2D", "KAVOR.TRI", "KAV0R.QM4"})
        EXPECT_EQ(one.Read(f), two.Read(f)) << f;
    auto a = ReadV2d(one.Read("KAVOR.V2D")), b = ReadV2d(fast.Read("KAVOR.V2D"));
    ASSERT_EQ(a.size(), b.size());
    double um = 0, du = 0;
    for (size_t i = 0; i < a.size(); i++)
        um = std::max(um, std::fabs(a[i][4])), du = std::max(du, std::fabs(a[i][4] - b[i][4]));
    EXPECT_LT(du / um, 1e-9);
}
