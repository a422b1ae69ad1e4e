/* test_integrals.cpp: the closed-form element weights against known values,
 * their degenerate positions, their symmetries and an independent numerical
 * quadrature of the defining integrals.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "bench/yardstick.h"
#include "harness.h"
#include "solver/integrals.h"

namespace {

// The constants are spelled out so the expected values below need no platform macro. E is used
// because an element of length E has ln L = 1, which reduces its self-integrals to E/4 and -E/4 in
// KnownLengths.
const double PI = 3.14159265358979323846;
const double E = 2.71828182845904523536;

// G1, G2 are the single-layer weights and H1, H2 the double-layer weights of the element's first
// and second node, in the order that Integrand returns them.
struct Weights {
    double G1, G2, H1, H2;
};

Weights Element(double x, double y, double x1, double y1, double x2, double y2)
{
    Weights w;
    ElementIntegrals(x, y, x1, y1, x2, y2, &w.G1, &w.G2, &w.H1, &w.H2);
    return w;
}

/* The four integrands at arc length s, straight from their definitions. */
struct Integrand {
    // (x, y) is the field point, (x1, y1) the first node, (ex, ey) the vector from the first node
    // to the second, and L its length.
    double x, y, x1, y1, ex, ey, L;
    Weights operator()(double s) const
    {
        // Q - P, where Q is the point at arc length s along the element; s runs from 0 at the
        // first node to L at the second.
        double qx = x1 + ex * s / L - x, qy = y1 + ey * s / L - y;
        double r2 = qx * qx + qy * qy;
        // Halving the logarithm of r^2 avoids a square root.
        double g = -0.5 * std::log(r2);                  /* ln(1/r) */
        // qx*ey - qy*ex is (Q-P) dotted with (ey, -ex), so the normal n is the unit vector to the
        // right of the direction from the first node to the second.
        double h = -(qx * ey - qy * ex) / L / r2;         /* -(Q-P).n / r^2 */
        // The linear shape functions: N1 is 1 at the first node and 0 at the second, and N2 the
        // reverse.
        double N1 = 1.0 - s / L, N2 = s / L;
        return {g * N1, g * N2, h * N1, h * N2};
    }
};

// Returns u p + v q component by component; the callers use it to scale, to add and, with v = -1,
// to subtract.
Weights Combine(const Weights &p, double u, const Weights &q, double v)
{
    return {u * p.G1 + v * q.G1, u * p.G2 + v * q.G2, u * p.H1 + v * q.H1,
            u * p.H2 + v * q.H2};
}

// The largest absolute component is the error measure that Adaptive tests against its absolute
// tolerance.
double Largest(const Weights &w)
{
    return std::fmax(std::fmax(std::fabs(w.G1), std::fabs(w.G2)),
                     std::fmax(std::fabs(w.H1), std::fabs(w.H2)));
}

/* 5-point Gauss-Legendre rule on [a, b] */
Weights Gauss(const Integrand &f, double a, double b)
{
    // Nodes on [-1, 1]: t[0] is the centre and t[1], t[2] are each used with both signs, five
    // samples in all, weighted by c.
    static const double t[] = {0.0, 0.5384693101056831, 0.9061798459386640};
    static const double c[] = {0.5688888888888889, 0.4786286704993665,
                               0.2369268850561891};
    // The map s = m + h t takes [-1, 1] onto [a, b], which is why every weight is multiplied by h.
    double m = 0.5 * (a + b), h = 0.5 * (b - a);
    // Only the centre sample scaled by c[0] h; the second operand is multiplied by 0.
    Weights sum = Combine(f(m), c[0] * h, f(m), 0.0);
    for (int i = 1; i < 3; i++)
        sum = Combine(sum, 1.0,
                      Combine(f(m - h * t[i]), c[i] * h, f(m + h * t[i]),
                              c[i] * h),
                      1.0);
    return sum;
}

/* bisects until the halves agree with the whole interval's rule; the
   tolerance stays absolute, so that rounding cannot drive it to the depth limit */
Weights Adaptive(const Integrand &f, double a, double b, const Weights &whole,
                 double eps, int depth)
{
    // Each call compares its two halves against the caller's estimate of the whole interval and
    // passes each half its own estimate on recursion, so every level calls Gauss just twice.
    double m = 0.5 * (a + b);
    Weights left = Gauss(f, a, m), right = Gauss(f, m, b);
    Weights both = Combine(left, 1.0, right, 1.0);
    if (depth <= 0 || Largest(Combine(both, 1.0, whole, -1.0)) <= eps)
        return both;
    return Combine(Adaptive(f, a, m, left, eps, depth - 1), 1.0,
                   Adaptive(f, m, b, right, eps, depth - 1), 1.0);
}

Weights Quadrature(double x, double y, double x1, double y1, double x2,
                   double y2)
{
    // The integration runs over arc length from 0 to L at an absolute tolerance of 1e-15, with at
    // most 30 bisections along any branch.
    double ex = x2 - x1, ey = y2 - y1;
    Integrand f{x, y, x1, y1, ex, ey, std::hypot(ex, ey)};
    return Adaptive(f, 0, f.L, Gauss(f, 0, f.L), 1e-15, 30);
}

/* signed angle that the element subtends at (x,y), from the node vectors */
double Subtended(double x, double y, double x1, double y1, double x2, double y2)
{
    // atan2 of the cross and dot products gives the signed angle in (-pi, pi], positive when the
    // second node lies counter-clockwise of the first. Example: from (0, 0) to nodes (1, -1) and
    // (1, 1), the cross product is 2 and the dot product 0, so the angle is pi/2.
    double ux = x1 - x, uy = y1 - y, vx = x2 - x, vy = y2 - y;
    return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
}

void ExpectWeights(const Weights &got, const Weights &want, double tol)
{
    EXPECT_NEAR(got.G1, want.G1, tol);
    EXPECT_NEAR(got.G2, want.G2, tol);
    EXPECT_NEAR(got.H1, want.H1, tol);
    EXPECT_NEAR(got.H2, want.H2, tol);
}

/* the shared positions, and a hundredth above and below the element and
   further away */
std::vector<Geometry> Generic()
{
    std::vector<Geometry> v = GENERIC;
    // The element's midpoint is (2, 2.25), so these two points sit 0.01 above and below it, where
    // the integrand peaks sharply.
    v.push_back({2.0, 2.26, 1, 2, 3, 2.5});
    v.push_back({2.0, 2.24, 1, 2, 3, 2.5});
    v.push_back({40.0, -25.0, 1, 2, 3, 2.5});
    return v;
}

} // namespace

TEST(SelfIntegrals, KnownLengths)
{
    // The expected values follow Gnear = L (1.5 - ln L) / 2 and Gfar = L (0.5 - ln L) / 2.
    // Example: L = 2 gives 1.5 - ln 2 = 0.8069 and 0.5 - ln 2 = -0.1931. The second and fifth
    // elements repeat lengths 1 and E in other directions.
    struct {
        double x1, y1, x2, y2, Gnear, Gfar;
    } cases[] = {
        {0, 0, 1, 0, 0.75, 0.25},
        {3, 1, 3, 0, 0.75, 0.25},
        {1, 1, 2.2, 2.6, 0.8068528194, -0.1931471806}, /* length 2, oblique */
        {0, 0, 0, E, E / 4, -E / 4},
        {2, -1, 2 - 0.6 * E, -1 - 0.8 * E, E / 4, -E / 4},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(testing::Message() << "element (" << k.x1 << "," << k.y1
                                        << ")-(" << k.x2 << "," << k.y2 << ")");
        // Starting at NaN makes an output that SelfIntegrals never writes fail the comparison.
        double Gnear = NAN, Gfar = NAN;
        SelfIntegrals(TheRun, k.x1, k.y1, k.x2, k.y2, &Gnear, &Gfar);
        EXPECT_NEAR(Gnear, k.Gnear, 1e-10);
        EXPECT_NEAR(Gfar, k.Gfar, 1e-10);
    }
}

TEST(SelfIntegrals, ShortestAndLongestElements)
{
    /* exactly 2^-52 passes the length check */
    double eps = std::ldexp(1.0, -52), Gnear = NAN, Gfar = NAN;
    SelfIntegrals(TheRun, 1.0, 0.0, 1.0 + eps, 0.0, &Gnear, &Gfar);
    EXPECT_DOUBLE_EQ(Gnear, (1.5 + 52 * std::log(2.0)) * eps / 2);
    EXPECT_DOUBLE_EQ(Gfar, (0.5 + 52 * std::log(2.0)) * eps / 2);

    /* a length whose square overflows still gives finite weights */
    SelfIntegrals(TheRun, 0.0, 0.0, 0.6e200, 0.8e200, &Gnear, &Gfar);
    // 1e200 squared overflows a double, yet the expected weights use ln L = 200 ln 10 and L / 2 =
    // 0.5e200 directly.
    EXPECT_DOUBLE_EQ(Gnear, (1.5 - 200 * std::log(10.0)) * 0.5e200);
    EXPECT_DOUBLE_EQ(Gfar, (0.5 - 200 * std::log(10.0)) * 0.5e200);
}

TEST(SelfIntegrals, CoincidentNodesEndTheRun)
{
    // All three elements are shorter than 2^-52: 2^-53, 5 * 2^-55, and zero.
    double Gnear, Gfar, h = std::ldexp(1.0, -53);
    EXPECT_THAT(FatalOf([&] { SelfIntegrals(TheRun, 0.0, 0.0, h, 0.0, &Gnear, &Gfar); }),
                testing::ContainsRegex("Fatal Error Code: 285\nadjacent boundary encountered "
                                       "coincident points"));
    /* oblique element of length 0.625 * 2^-52 */
    EXPECT_THAT(FatalOf([&] {
                    SelfIntegrals(TheRun, 0.0, 0.0, 3 * std::ldexp(1.0, -55), 4 * std::ldexp(1.0, -55), &Gnear, &Gfar);
                }),
                testing::ContainsRegex("Fatal Error Code: 285"));
    EXPECT_THAT(FatalOf([&] { SelfIntegrals(TheRun, 5.0, -2.0, 5.0, -2.0, &Gnear, &Gfar); }),
                testing::ContainsRegex("Fatal Error Code: 285"));
}

TEST(ElementIntegrals, KnownValues)
{
    // The first two cases are the same geometry, with the expected single layer once in closed
    // form and once as its decimal value -0.13197. At the midway node, G1 = G2 = 1 because ln(1/r)
    // integrated over each half of length 1 gives 1.
    struct {
        Geometry g;
        Weights w;
    } cases[] = {
        /* node left of an element running upwards: Theta = pi/2 */
        {{0, 0, 1, -1, 1, 1},
         {(2 - std::log(2.0) - PI / 2) / 2, (2 - std::log(2.0) - PI / 2) / 2,
          -PI / 4, -PI / 4}},
        {{0, 0, 1, -1, 1, 1},
         {-0.1319717537, -0.1319717537, -PI / 4, -PI / 4}},
        {{0.3, 0.7, 1, 2, 3, 2.5},
         {-0.7052637306, -0.9764438659, 0.3077655181, 0.1810868363}},
        /* collinear, outside the element */
        {{0, 2, 1, 2, 3, 2}, {-0.4718776495, -0.8239592165, 0, 0}},
        /* on the element, midway */
        {{2, 2, 1, 2, 3, 2}, {1, 1, -PI / 2, -PI / 2}},
    };
    for (const auto &k : cases) {
        const Geometry &g = k.g;
        SCOPED_TRACE(testing::Message() << "node (" << g.x << "," << g.y
                                        << ") element (" << g.x1 << "," << g.y1
                                        << ")-(" << g.x2 << "," << g.y2 << ")");
        ExpectWeights(Element(g.x, g.y, g.x1, g.y1, g.x2, g.y2), k.w, 1e-10);
    }
}

TEST(ElementIntegrals, CollinearNodeHasNoDoubleLayer)
{
    /* before the first node, beyond the second, axis-parallel and oblique */
    const Geometry cases[] = {
        {0, 2, 1, 2, 3, 2},   {5, 2, 1, 2, 3, 2},  {-7, 2, 3, 2, 1, 2},
        {1, -4, 1, 2, 1, 3},  {3, 5, 1, 1, 2, 3},  {0, -1, 1, 1, 2, 3},
        {1e3, 2, 1, 2, 3, 2},
    };
    for (const auto &g : cases) {
        SCOPED_TRACE(testing::Message() << "node (" << g.x << "," << g.y
                                        << ") element (" << g.x1 << "," << g.y1
                                        << ")-(" << g.x2 << "," << g.y2 << ")");
        // Every Q on the line gives (Q-P).n = 0, so the double layer must be exactly zero, not
        // merely small.
        Weights w = Element(g.x, g.y, g.x1, g.y1, g.x2, g.y2);
        EXPECT_EQ(w.H1, 0.0);
        EXPECT_EQ(w.H2, 0.0);
        ASSERT_TRUE(std::isfinite(w.G1) && std::isfinite(w.G2));
        /* the single layer is the limit from beside the line */
        Weights q = Quadrature(g.x + 1e-9 * (g.y2 - g.y1),
                               g.y - 1e-9 * (g.x2 - g.x1), g.x1, g.y1, g.x2,
                               g.y2);
        EXPECT_NEAR(w.G1, q.G1, 1e-8 * (1 + std::fabs(q.G1)));
        EXPECT_NEAR(w.G2, q.G2, 1e-8 * (1 + std::fabs(q.G2)));
    }
}

TEST(ElementIntegrals, NodeOnElementSeesItFromTheLeft)
{
    /* H1 + H2 = -pi, and every weight is the limit from the left side */
    const Geometry cases[] = {
        {2, 2, 1, 2, 3, 2},      {1.25, 2, 1, 2, 3, 2}, {2.9, 2, 3, 2, 1, 2},
        {1.5, 2, 1, 1, 2, 3},    {0, 0.5, 0, -1, 0, 4},
    };
    for (const auto &g : cases) {
        SCOPED_TRACE(testing::Message() << "node (" << g.x << "," << g.y
                                        << ") element (" << g.x1 << "," << g.y1
                                        << ")-(" << g.x2 << "," << g.y2 << ")");
        // The step below is along (-ey, ex), the left-hand side of the travel direction. The
        // tolerance of 1e-7 leaves room for what a step of 1e-9 element lengths changes.
        Weights w = Element(g.x, g.y, g.x1, g.y1, g.x2, g.y2);
        EXPECT_NEAR(w.H1 + w.H2, -PI, 1e-14);
        double h = 1e-9; /* step to the left of the element */
        Weights l = Element(g.x - h * (g.y2 - g.y1), g.y + h * (g.x2 - g.x1),
                            g.x1, g.y1, g.x2, g.y2);
        ExpectWeights(w, l, 1e-7);
    }
}

TEST(ElementIntegrals, NodeAtAnEndNodeGivesNaN)
{
    const Geometry g = {0, 0, 1, 2, 3, 2.5};
    // With the field point on the element's own node, all four weights must come back NaN; that
    // position is left to SelfIntegrals, which the last test ties to points near the ends.
    for (int end = 0; end < 2; end++) {
        double x = end ? g.x2 : g.x1, y = end ? g.y2 : g.y1;
        Weights w = Element(x, y, g.x1, g.y1, g.x2, g.y2);
        EXPECT_TRUE(std::isnan(w.G1)) << "end " << end;
        EXPECT_TRUE(std::isnan(w.G2)) << "end " << end;
        EXPECT_TRUE(std::isnan(w.H1)) << "end " << end;
        EXPECT_TRUE(std::isnan(w.H2)) << "end " << end;
    }
}

TEST(ElementIntegrals, AgreeWithQuadrature)
{
    for (const auto &g : Generic()) {
        SCOPED_TRACE(testing::Message() << "node (" << g.x << "," << g.y
                                        << ") element (" << g.x1 << "," << g.y1
                                        << ")-(" << g.x2 << "," << g.y2 << ")");
        // An absolute tolerance of 1e-11 applies to all four weights. The subtended-angle check
        // needs no quadrature and is held to 1e-13.
        Weights w = Element(g.x, g.y, g.x1, g.y1, g.x2, g.y2);
        Weights q = Quadrature(g.x, g.y, g.x1, g.y1, g.x2, g.y2);
        ExpectWeights(w, q, 1e-11);
        /* the double layer sums to minus the subtended angle */
        EXPECT_NEAR(w.H1 + w.H2, -Subtended(g.x, g.y, g.x1, g.y1, g.x2, g.y2),
                    1e-13);
    }
}

TEST(ElementIntegrals, ReversedElement)
{
    /* exchanging the nodes exchanges G1, G2 and turns H1, H2 into -H2, -H1 */
    for (const auto &g : Generic()) {
        SCOPED_TRACE(testing::Message() << "node (" << g.x << "," << g.y
                                        << ") element (" << g.x1 << "," << g.y1
                                        << ")-(" << g.x2 << "," << g.y2 << ")");
        // Reversing the nodes swaps N1 with N2 and negates (ex, ey), and with it the normal, so
        // the double-layer weights both swap and change sign.
        Weights w = Element(g.x, g.y, g.x1, g.y1, g.x2, g.y2);
        Weights r = Element(g.x, g.y, g.x2, g.y2, g.x1, g.y1);
        ExpectWeights(r, {w.G2, w.G1, -w.H2, -w.H1}, 1e-12);
    }
}

TEST(ElementIntegrals, TendToSelfIntegralsAtAnEndNode)
{
    const Geometry elements[] = {
        {0, 0, 1, 2, 3, 2.5}, {0, 0, -1, 3, -2.5, -0.5}, {0, 0, 0, 0, 2, 0}};
    const double dirs[][2] = {{0.6, 0.8}, {-0.8, 0.6}, {-1, 0}, {0, -1}};
    for (const auto &g : elements)
        for (const auto &d : dirs)
            for (int end = 0; end < 2; end++) {
                SCOPED_TRACE(testing::Message()
                             << "element (" << g.x1 << "," << g.y1 << ")-("
                             << g.x2 << "," << g.y2 << ") end " << end
                             << " direction (" << d[0] << "," << d[1] << ")");
                // Points 1e-8 from an end node in four directions. The node's own weight tends to
                // Gnear and the other node's weight to Gfar. h ln h is about 1.8e-7, under the
                // tolerance of 1e-6. The field point stored in each Geometry is not used here.
                double Gnear, Gfar, h = 1e-8;
                SelfIntegrals(TheRun, g.x1, g.y1, g.x2, g.y2, &Gnear, &Gfar);
                double x = end ? g.x2 : g.x1, y = end ? g.y2 : g.y1;
                Weights w = Element(x + h * d[0], y + h * d[1], g.x1, g.y1,
                                    g.x2, g.y2);
                /* the weights differ by O(h ln h) */
                EXPECT_NEAR(end ? w.G2 : w.G1, Gnear, 1e-6);
                EXPECT_NEAR(end ? w.G1 : w.G2, Gfar, 1e-6);
            }
}
