/* test_mathfn.cpp: the program's own log and atan against long double
 * references (at most one unit in the last place over 2^22 arguments each),
 * their special values, and the same bits at every vector width.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "solver/mathfn.h"

namespace {

/* |got - want| in units of the last place of the double nearest want */
double Ulps(double got, long double want)
{
    double w = (double)want;
    int e;
    std::frexp(w, &e);
    double u = std::fabs(w) >= DBL_MIN ? std::ldexp(1.0, e - 53) : std::ldexp(1.0, -1074);
    return (double)(std::fabs((long double)got - want) / u);
}

double FromBits(uint64_t b)
{
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

uint64_t Bits(double x)
{
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

/* 2^22 arguments: every other one a random finite bit pattern (all
   exponents, subnormals included), the rest uniform in where the program
   meets them most (logs of squared distances near 1, angles of moderate
   quotients) */
std::vector<double> Arguments(bool positive, double lo, double hi)
{
    std::mt19937_64 g(positive ? 7 : 11);
    std::uniform_real_distribution<double> u(lo, hi);
    std::vector<double> v;
    while (v.size() < (1u << 22)) {
        double x = FromBits(g() & (positive ? 0x7fffffffffffffffULL : ~0ULL));
        if (std::isfinite(x))
            v.push_back(x);
        v.push_back(u(g));
    }
    return v;
}

/* f over a vector of W lanes, lane by lane the argument list */
template <int W, class F> std::vector<double> Map(const std::vector<double> &x, F f)
{
    std::vector<double> r(x.size());
    for (size_t i = 0; i + W <= x.size(); i += W) {
        typename Lanes<W>::D v;
        std::memcpy(&v, &x[i], sizeof v);
        v = f(v);
        std::memcpy(&r[i], &v, sizeof v);
    }
    return r;
}

struct LogF {
    template <class V> KAVOR_INLINE V operator()(V v) const { return Log(v); }
};
struct AtanF {
    template <class V> KAVOR_INLINE V operator()(V v) const { return Atan(v); }
};

} // namespace

TEST(MathFn, LogWithinOneUlp)
{
    std::vector<double> x = Arguments(true, 0.25, 4.0);
    std::vector<double> r = Map<1>(x, LogF());
    double worst = 0, at = 0;
    for (size_t i = 0; i < x.size(); i++) {
        double e = Ulps(r[i], std::log((long double)x[i]));
        if (e > worst)
            worst = e, at = x[i];
    }
    EXPECT_LE(worst, 1.0) << "at " << at;
    RecordProperty("log_max_ulp", std::to_string(worst));
}

TEST(MathFn, AtanWithinOneUlp)
{
    std::vector<double> x = Arguments(false, -4.0, 4.0);
    std::vector<double> r = Map<1>(x, AtanF());
    double worst = 0, at = 0;
    for (size_t i = 0; i < x.size(); i++) {
        double e = Ulps(r[i], std::atan((long double)x[i]));
        if (e > worst)
            worst = e, at = x[i];
    }
    EXPECT_LE(worst, 1.0) << "at " << at;
    RecordProperty("atan_max_ulp", std::to_string(worst));
}

TEST(MathFn, SpecialValues)
{
    const double inf = INFINITY, tiny = std::ldexp(1.0, -1074);
    EXPECT_EQ(Log1(0.0), -inf);
    EXPECT_EQ(Log1(-0.0), -inf);
    EXPECT_EQ(Log1(inf), inf);
    EXPECT_EQ(Log1(1.0), 0.0);
    EXPECT_TRUE(std::isnan(Log1(-1.0)));
    EXPECT_TRUE(std::isnan(Log1(-inf)));
    EXPECT_TRUE(std::isnan(Log1(NAN)));
    /* subnormals and the extremes of the range */
    for (double x : {tiny, 3 * tiny, std::ldexp(1.0, -1030), DBL_MIN, DBL_MAX})
        EXPECT_LE(Ulps(Log1(x), std::log((long double)x)), 1.0) << x;
    /* atan: +-pi/2 as the double nearest, signed zeros kept, tiny values
       returned as they are, NaN through */
    EXPECT_EQ(Atan1(inf), 1.5707963267948966);
    EXPECT_EQ(Atan1(-inf), -1.5707963267948966);
    EXPECT_EQ(Bits(Atan1(0.0)), Bits(0.0));
    EXPECT_EQ(Bits(Atan1(-0.0)), Bits(-0.0));
    EXPECT_EQ(Atan1(tiny), tiny);
    EXPECT_EQ(Atan1(-1e-300), -1e-300);
    EXPECT_EQ(Atan1(1.0), 0.78539816339744831);
    EXPECT_EQ(Atan1(DBL_MAX), 1.5707963267948966);
    EXPECT_TRUE(std::isnan(Atan1(NAN)));
    /* the ends of the reduction's ranges, on both sides */
    for (double c : {0.4375, 0.6875, 1.1875, 2.4375})
        for (double x : {std::nextafter(c, 0.0), c, std::nextafter(c, 4.0)})
            EXPECT_LE(Ulps(Atan1(x), std::atan((long double)x)), 1.0) << x;
}

TEST(MathFn, SameBitsAtEveryWidth)
{
    std::vector<double> x = Arguments(false, -3.0, 3.0);
    x.resize(1 << 16);
    for (double v : {0.0, -0.0, (double)INFINITY, -(double)INFINITY, (double)NAN, 1e-310, -1e-310, 1.0, -1.0, DBL_MAX})
        x.push_back(v);
    while (x.size() % 8)
        x.push_back(0.5);
    std::vector<double> l1 = Map<1>(x, LogF()), a1 = Map<1>(x, AtanF());
    std::vector<std::vector<double>> logs = {Map<2>(x, LogF()), Map<4>(x, LogF()), Map<8>(x, LogF())};
    std::vector<std::vector<double>> atans = {Map<2>(x, AtanF()), Map<4>(x, AtanF()), Map<8>(x, AtanF())};
    for (int w = 0; w < 3; w++) {
        EXPECT_EQ(std::memcmp(l1.data(), logs[w].data(), l1.size() * 8), 0) << "log, width " << (2 << w);
        EXPECT_EQ(std::memcmp(a1.data(), atans[w].data(), a1.size() * 8), 0) << "atan, width " << (2 << w);
    }
}
