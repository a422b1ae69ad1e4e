/* test_mathfn.cpp: the program's own log, log1p, 2 atanh, atan and angle of
 * a vector against long double references (at most one unit in the last place over
 * 2^22 arguments or pairs each), their special values, and the same bits at
 * every vector width.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <algorithm>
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

/* the largest error of the results r against the references ref(i), and
   where it is */
struct Worst {
    double ulps;
    size_t at;
};
template <class F> Worst WorstOf(const std::vector<double> &r, F ref)
{
    Worst w = {0, 0};
    for (size_t i = 0; i < r.size(); i++) {
        double e = Ulps(r[i], ref(i));
        if (!(e <= w.ulps))
            w = {e, i};
    }
    return w;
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

/* f over pairs of vectors of W lanes */
template <int W, class F>
std::vector<double> Map2(const std::vector<double> &y, const std::vector<double> &x, F f)
{
    std::vector<double> r(x.size());
    for (size_t i = 0; i + W <= x.size(); i += W) {
        typename Lanes<W>::D u, v;
        std::memcpy(&u, &y[i], sizeof u);
        std::memcpy(&v, &x[i], sizeof v);
        v = f(u, v);
        std::memcpy(&r[i], &v, sizeof v);
    }
    return r;
}

struct LogF {
    template <class V> KAVOR_INLINE V operator()(V v) const { return Log(v); }
};
struct Log1pF {
    template <class V> KAVOR_INLINE V operator()(V v) const { return Log1p(v); }
};
struct Atanh2F {
    template <class V> KAVOR_INLINE V operator()(V v) const { return Atanh2(v); }
};
struct Atan2F {
    template <class V> KAVOR_INLINE V operator()(V y, V x) const { return Atan2(y, x); }
};

double Log1p1(double z) { return Map<1>({z}, Log1pF())[0]; }
double Atan21(double y, double x) { return Map2<1>({y}, {x}, Atan2F())[0]; }

/* arguments of log1p: random bit patterns above -1, and uniform where the
   ratio of two squared distances minus one falls */
std::vector<double> Log1pArguments()
{
    std::vector<double> v = Arguments(false, -0.5, 3.0);
    for (double &z : v)
        if (!(z > -1.0))
            z = -std::ldexp(z, -std::ilogb(z) - 1); /* into (-1, -1/2] */
    return v;
}

/* arguments of 2 atanh: random bit patterns brought into its range by
   powers of two, and uniform over the range */
std::vector<double> Atanh2Arguments()
{
    std::vector<double> v = Arguments(false, -Atanh2Max, Atanh2Max);
    for (double &s : v)
        if (!(std::fabs(s) <= Atanh2Max))
            s = std::ldexp(s, -std::ilogb(s) - 3); /* into [1/8, 1/4) */
    for (double &s : v)
        if (!(std::fabs(s) <= Atanh2Max))
            s /= 2;
    return v;
}

/* pairs (y, x) for the angle: random bit patterns, pairs in the unit square,
   and pairs whose quotient falls at the reduction's range ends */
void AngleArguments(std::vector<double> *y, std::vector<double> *x)
{
    *y = Arguments(false, -1.0, 1.0);
    std::vector<double> b = Arguments(false, -1.0, 1.0);
    std::mt19937_64 g(5);
    std::reverse(b.begin(), b.end());
    for (size_t i = 0; i < b.size(); i += 8) {
        double q = (double[]){0.4375, 0.6875, 1.0, 1 / 0.4375, 1 / 0.6875}[g() % 5];
        b[i] = (*y)[i] / (q * (1 + std::ldexp((double)(int)(g() % 64) - 32, -50)));
    }
    *x = b;
}

} // namespace

TEST(MathFn, LogWithinOneUlp)
{
    std::vector<double> x = Arguments(true, 0.25, 4.0);
    Worst w = WorstOf(Map<1>(x, LogF()), [&](size_t i) { return std::log((long double)x[i]); });
    EXPECT_LE(w.ulps, 1.0) << "at " << x[w.at];
    RecordProperty("log_max_ulp", std::to_string(w.ulps));
}

TEST(MathFn, Log1pWithinOneUlp)
{
    std::vector<double> x = Log1pArguments();
    Worst w = WorstOf(Map<1>(x, Log1pF()), [&](size_t i) { return std::log1p((long double)x[i]); });
    EXPECT_LE(w.ulps, 1.0) << "at " << x[w.at];
    RecordProperty("log1p_max_ulp", std::to_string(w.ulps));
}

TEST(MathFn, Atanh2WithinOneUlp)
{
    std::vector<double> x = Atanh2Arguments();
    for (double s : {0.0, -0.0, Atanh2Max, -Atanh2Max, DBL_MIN, -std::ldexp(1.0, -1074)})
        x.push_back(s);
    Worst w = WorstOf(Map<1>(x, Atanh2F()), [&](size_t i) { return 2 * std::atanh((long double)x[i]); });
    EXPECT_LE(w.ulps, 1.0) << "at " << x[w.at];
    RecordProperty("atanh2_max_ulp", std::to_string(w.ulps));
    EXPECT_EQ(Bits(Map<1>({-0.0}, Atanh2F())[0]), Bits(-0.0));
}

/* the largest errors lie below DBL_MIN, where a unit is 2^-1074 */
TEST(MathFn, Atan2WithinOneUlp)
{
    std::vector<double> y, x;
    AngleArguments(&y, &x);
    Worst w = WorstOf(Map2<1>(y, x, Atan2F()),
                      [&](size_t i) { return std::atan2((long double)y[i], (long double)x[i]); });
    EXPECT_LE(w.ulps, 1.0) << "at " << y[w.at] << ", " << x[w.at];
    RecordProperty("atan2_max_ulp", std::to_string(w.ulps));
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
}

TEST(MathFn, Log1pAndAngleSpecialValues)
{
    const double inf = INFINITY, tiny = std::ldexp(1.0, -1074), pi = 3.141592653589793, h = 1.5707963267948966;
    EXPECT_EQ(Log1p1(-1.0), -inf);
    EXPECT_EQ(Log1p1(inf), inf);
    EXPECT_EQ(Bits(Log1p1(0.0)), Bits(0.0));
    EXPECT_EQ(Bits(Log1p1(-0.0)), Bits(-0.0));
    EXPECT_EQ(Log1p1(tiny), tiny);
    EXPECT_EQ(Log1p1(-1e-300), -1e-300);
    EXPECT_EQ(Log1p1(1e-17), 1e-17);
    EXPECT_TRUE(std::isnan(Log1p1(-2.0)));
    EXPECT_TRUE(std::isnan(Log1p1(-inf)));
    EXPECT_TRUE(std::isnan(Log1p1(NAN)));
    for (double z : {std::nextafter(-1.0, 0.0), -0.5, 1e-8, std::sqrt(2.0) - 1, 1.0, 1e15, DBL_MAX, DBL_MIN})
        EXPECT_LE(Ulps(Log1p1(z), std::log1p((long double)z)), 1.0) << z;
    /* the angle: signed zeros decide between 0 and -0, pi and -pi; a zero
       vector has none */
    struct {
        double y, x, want;
    } cases[] = {
        {0.0, 1.0, 0.0},   {-0.0, 1.0, -0.0}, {0.0, -1.0, pi},  {-0.0, -1.0, -pi}, {1.0, 0.0, h},
        {1.0, -0.0, h},    {-1.0, 0.0, -h},   {2.0, inf, 0.0},  {-2.0, inf, -0.0}, {2.0, -inf, pi},
        {-2.0, -inf, -pi}, {inf, 3.0, h},     {-inf, -3.0, -h}, {tiny, 1.0, tiny}, {tiny, 2 * tiny, 0.4636476090008061},
        {1.0, 1.0, 0.7853981633974483},       {DBL_MAX, DBL_MAX, 0.7853981633974483},
        {1.0, -1.0, 2.356194490192345},       {1e-300, -1.0, pi},
    };
    for (auto &c : cases)
        EXPECT_EQ(Bits(Atan21(c.y, c.x)), Bits(c.want)) << c.y << ", " << c.x;
    EXPECT_EQ(Atan21(1e-300, 1.0), 1e-300);
    for (double y : {0.0, -0.0, (double)NAN})
        for (double x : {0.0, -0.0, (double)NAN})
            EXPECT_TRUE(std::isnan(Atan21(y, x))) << y << ", " << x;
    EXPECT_TRUE(std::isnan(Atan21(inf, -inf)));
    EXPECT_TRUE(std::isnan(Atan21(NAN, 1.0)));
    EXPECT_TRUE(std::isnan(Atan21(1.0, NAN)));
    /* the ends of the reduction's ranges, on both sides, in every quadrant,
       and the quotients whose reduced argument is +-1/8, where the short
       series ends */
    for (double c : {0.4375, 0.6875, 1.0, 0.125, 2.0 / 3.0, 7.0 / 9.0})
        for (double q : {std::nextafter(c, 0.0), c, std::nextafter(c, 4.0)})
            for (double sy : {1.0, -1.0})
                for (double sx : {1.0, -1.0}) {
                    EXPECT_LE(Ulps(Atan21(sy * q, sx), std::atan2((long double)(sy * q), (long double)sx)), 1.0) << q;
                    EXPECT_LE(Ulps(Atan21(sx, sy * q), std::atan2((long double)sx, (long double)(sy * q))), 1.0) << q;
                }
}

TEST(MathFn, SameBitsAtEveryWidth)
{
    std::vector<double> x = Arguments(false, -3.0, 3.0);
    x.resize(1 << 16);
    for (double v : {0.0, -0.0, (double)INFINITY, -(double)INFINITY, (double)NAN, 1e-310, -1e-310, 1.0, -1.0, DBL_MAX})
        x.push_back(v);
    while (x.size() % 8)
        x.push_back(0.5);
    std::vector<double> l1 = Map<1>(x, LogF());
    std::vector<std::vector<double>> logs = {Map<2>(x, LogF()), Map<4>(x, LogF()), Map<8>(x, LogF())};
    std::vector<double> y(x.rbegin(), x.rend());
    std::vector<double> p1 = Map<1>(x, Log1pF()), t1 = Map2<1>(y, x, Atan2F());
    std::vector<std::vector<double>> log1ps = {Map<2>(x, Log1pF()), Map<4>(x, Log1pF()), Map<8>(x, Log1pF())};
    std::vector<std::vector<double>> angles = {Map2<2>(y, x, Atan2F()), Map2<4>(y, x, Atan2F()),
                                               Map2<8>(y, x, Atan2F())};
    std::vector<double> s = Atanh2Arguments();
    s.resize(x.size());
    std::vector<double> h1 = Map<1>(s, Atanh2F());
    std::vector<std::vector<double>> atanhs = {Map<2>(s, Atanh2F()), Map<4>(s, Atanh2F()), Map<8>(s, Atanh2F())};
    for (int w = 0; w < 3; w++) {
        EXPECT_EQ(std::memcmp(l1.data(), logs[w].data(), l1.size() * 8), 0) << "log, width " << (2 << w);
        EXPECT_EQ(std::memcmp(p1.data(), log1ps[w].data(), p1.size() * 8), 0) << "log1p, width " << (2 << w);
        EXPECT_EQ(std::memcmp(t1.data(), angles[w].data(), t1.size() * 8), 0) << "angle, width " << (2 << w);
        EXPECT_EQ(std::memcmp(h1.data(), atanhs[w].data(), h1.size() * 8), 0) << "2 atanh, width " << (2 << w);
    }
}
