/* test_printg9.cpp: the writer of the rows of reals against printf's "%.9G"
 * (with the exponent widened to three digits) on 10^6 random values (10^7
 * in the long run, "ctest -C Long -L long") and on edge values, byte for
 * byte.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "base/format.h"
#include "harness.h"
#include "base/rows.h"

namespace {

std::string Fast(double v)
{
    char b[32];
    return std::string(b, FormatG9(b, v));
}

/* printf's "%.9G" with its exponent widened to three digits */
std::string Printf(double v)
{
    char b[64];
    int n = std::snprintf(b, sizeof b, "%.9G", v);
    std::string s(b, (size_t)n);
    size_t e = s.find('E');
    if (e != std::string::npos && s.size() - e - 2 < 3)
        s.insert(e + 2, 3 - (s.size() - e - 2), '0');
    return s;
}

/* v exactly, in hexadecimal, for the messages of a failure */
std::string Hex(double v)
{
    char b[64];
    std::snprintf(b, sizeof b, "%a", v);
    return b;
}

double FromBits(uint64_t b)
{
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

/* the number of random values: KAVOR_PRINTG9_VALUES when set (the long
   run sets 10^7), else 10^6 */
long Count()
{
    const char *n = std::getenv("KAVOR_PRINTG9_VALUES");
    return n ? std::atol(n) : 1000000;
}

} // namespace

TEST(PrintG9, AsPrintfOnRandomValues)
{
    std::mt19937_64 g(12);
    std::uniform_real_distribution<double> u(-10, 10), e(-20, 28);
    long bad = 0, count = Count();
    for (long i = 0; i < count && bad < 10; i++) {
        double v;
        switch (i % 4) {
        case 0: /* any bit pattern */
            v = FromBits(g());
            break;
        case 1: /* the size of coordinates and potentials */
            v = u(g);
            break;
        case 2: /* every size the fast way takes, and beyond */
            v = std::copysign(std::pow(10.0, e(g)), u(g));
            break;
        default: { /* next to a rounding boundary of the ninth digit: a tie
                      of ten digits, a few units of the last place away */
            double t = ((double)(g() % 900000000u + 100000000u) + 0.5) * std::pow(10.0, (int)(g() % 40) - 25);
            v = std::nextafter(t, (g() & 1) ? INFINITY : -INFINITY);
            for (int k = (int)(g() % 4); k > 0; k--)
                v = std::nextafter(v, (g() & 1) ? INFINITY : -INFINITY);
        }
        }
        std::string want = Printf(v), got = Fast(v);
        if (got != want) {
            ADD_FAILURE() << "value " << Hex(v) << ": " << got << " against printf's " << want;
            bad++;
        }
    }
}

TEST(PrintG9, AsPrintfOnEdgeValues)
{
    const double tiny = std::ldexp(1.0, -1074);
    const double vals[] = {0.0, -0.0, 1.0, -1.0, 0.5, 2.5, 1e-5, 9.99999999e-5, 9.999999995e-5, 1e-4, 0.0001234,
                           1e8, 1e9, 999999999.0, 999999999.5, 999999998.5, 1234567885.0, 1234567895.0, 123456788.5,
                           1e-18, 1e-19, 9.9999999999e-19, 1e26, 9.99999999e25, 1e27, 1e100, -1e-300, tiny, DBL_MIN,
                           DBL_MAX, INFINITY, -INFINITY, NAN, -NAN, 0.1, 0.3, 2.0 / 3, 1.0 / 3, 1e15 + 0.3,
                           4503599627370497.0, 12345678.95, 0.000123456789};
    for (double v : vals) {
        EXPECT_EQ(Fast(v), Printf(v)) << Hex(v);
        EXPECT_EQ(Fast(v), Format("%.9lG", v)) << Hex(v);
        for (double w : {std::nextafter(v, INFINITY), std::nextafter(v, -INFINITY)})
            EXPECT_EQ(Fast(w), Printf(w)) << Hex(w);
    }
}

TEST(PrintG9, Rows)
{
    std::FILE *f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    double v[9] = {1, -2.5, 1e-5, 123456789012.0, 0, -0.0, 3.14159265358979, 1e300, 7};
    WriteRow(f, v, 9);
    WriteRow5(f, 0.5, 0.25, -1, 2, 3);
    std::rewind(f);
    char buf[256] = {0};
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    EXPECT_EQ(std::string(buf, n), "1 -2.5 1E-005 1.23456789E+011 0 -0 3.14159265 1E+300 7\r\n0.5 0.25 -1 2 3\r\n");
}
