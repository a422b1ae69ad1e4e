/* test_hypot.cpp: the program's hypot against an exact reference in integer
 * arithmetic over millions of pairs (every exponent, subnormals, the edges
 * of overflow, exact midpoints between doubles), its special values, and
 * the C library's hypot on the same pairs: where the two differ, the exact
 * result is the program's.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "base/hypot.h"

namespace {

/* an unsigned integer of 512 bits, least significant word first */
struct Big {
    uint64_t w[8] = {};
};

/* m * 2^s for m < 2^110 and s < 390 */
Big Shifted(unsigned __int128 m, int s)
{
    Big b;
    int q = s / 64, r = s % 64;
    uint64_t lo = (uint64_t)m, hi = (uint64_t)(m >> 64);
    uint64_t p[3] = {lo << r, r ? (hi << r) | (lo >> (64 - r)) : hi, r ? hi >> (64 - r) : 0};
    for (int i = 0; i < 3; i++)
        b.w[q + i] = p[i];
    return b;
}

Big Add(const Big &a, const Big &b)
{
    Big c;
    unsigned __int128 carry = 0;
    for (int i = 0; i < 8; i++) {
        carry += (unsigned __int128)a.w[i] + b.w[i];
        c.w[i] = (uint64_t)carry;
        carry >>= 64;
    }
    return c;
}

int Compare(const Big &a, const Big &b)
{
    for (int i = 7; i >= 0; i--)
        if (a.w[i] != b.w[i])
            return a.w[i] < b.w[i] ? -1 : 1;
    return 0;
}

/* v = M 2^e with M an integer below 2^53, for a finite v > 0 */
void Decompose(double v, uint64_t *M, int *e)
{
    int x;
    double m = std::frexp(v, &x);
    *M = (uint64_t)std::ldexp(m, 53);
    *e = x - 53;
    if (*e < -1074) {
        *M = (uint64_t)std::ldexp(v, 1074);
        *e = -1074;
    }
}

/* 1 when r is sqrt(x^2 + y^2) rounded to nearest, ties to even, decided in
   exact integer arithmetic; x >= y >= 0 finite */
bool CorrectlyRounded(double x, double y, double r)
{
    if (y == 0)
        return r == x;
    if (std::ilogb(x) - std::ilogb(y) > 60) /* sqrt(x^2 + y^2) < x (1 + 2^-120) */
        return r == x;
    uint64_t MX, MY, MR;
    int eX, eY, eR;
    Decompose(x, &MX, &eX);
    Decompose(y, &MY, &eY);
    if (std::isinf(r))
        MR = 1ULL << 52, eR = 972; /* 2^1024, even, above DBL_MAX */
    else
        Decompose(r, &MR, &eR);
    /* the midpoints above and below r as odd numbers times 2^(eR - 2) */
    unsigned __int128 up = 4 * (unsigned __int128)MR + 2, dn = 4 * (unsigned __int128)MR - 2;
    if (MR == 1ULL << 52 && eR > -1074)
        dn = 4 * (unsigned __int128)MR - 1;
    int b = std::min(2 * eY, 2 * (eR - 2)); /* every term in units of 2^b */
    Big S = Add(Shifted((unsigned __int128)MX * MX, 2 * eX - b), Shifted((unsigned __int128)MY * MY, 2 * eY - b));
    int su = Compare(S, Shifted(up * up, 2 * (eR - 2) - b));
    int sd = Compare(S, Shifted(dn * dn, 2 * (eR - 2) - b));
    bool even = MR % 2 == 0;
    if (std::isinf(r))
        return su > 0 || (su == 0 && even);
    return (su < 0 || (su == 0 && even)) && (sd > 0 || (sd == 0 && even));
}

double FromBits(uint64_t b)
{
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

/* the pairs: random bit patterns; a second magnitude within 2^-60 of the
   first; both near the top of the range; both subnormal or near the
   bottom; the legs of right triangles whose hypotenuse is a midpoint */
struct Pairs {
    std::mt19937_64 g{25};
    double Next(int kind, double *y)
    {
        uint64_t sign = g() & 0x8000000000000000ULL, mant = g() & 0x000fffffffffffffULL;
        uint64_t ex = g() % 2047, ey;
        switch (kind) {
        case 0:
            *y = FromBits(g() & ~0x7ff0000000000000ULL ? g() : 0);
            return FromBits(g());
        case 1:
            ey = ex > 60 ? ex - g() % 61 : ex;
            *y = FromBits(sign ^ (ey << 52) ^ (g() & 0x000fffffffffffffULL));
            return FromBits((ex << 52) | mant);
        case 2:
            ex = 2046 - g() % 3, ey = 2046 - g() % 30;
            *y = FromBits((ey << 52) | (g() & 0x000fffffffffffffULL));
            return FromBits(sign | (ex << 52) | mant);
        case 3:
            ex = g() % 3, ey = g() % 2;
            *y = FromBits((ey << 52) | (g() & 0x000fffffffffffffULL) >> (g() % 53));
            return FromBits(sign | (ex << 52) | mant);
        default: {
            /* 3k, 4k, 5k with k odd in (2^53/5, 2^53/3): 5k needs 54 bits */
            uint64_t k = ((1ULL << 53) / 5 + g() % ((1ULL << 53) / 3 - (1ULL << 53) / 5)) | 1;
            int s = (int)(g() % 2000) - 1000;
            *y = std::ldexp((double)(4 * k), s);
            return std::ldexp((double)(3 * k), s);
        }
        }
    }
};

} // namespace

TEST(Hypot, CorrectlyRoundedAndTheLibrarysErrors)
{
    Pairs p;
    long n = 0, wrong = 0, libWrong = 0, libDiffers = 0;
    double firstX = 0, firstY = 0;
    for (int i = 0; i < (5 << 20); i++) {
        double y, x = p.Next(i % 5, &y);
        double h = Hypot(x, y), l = std::hypot(x, y);
        if (!std::isfinite(x) || !std::isfinite(y))
            continue;
        double ax = std::fabs(x), ay = std::fabs(y);
        if (ax < ay)
            std::swap(ax, ay);
        n++;
        if (!CorrectlyRounded(ax, ay, h) && wrong++ == 0)
            firstX = x, firstY = y;
        if (std::memcmp(&h, &l, sizeof h) != 0) {
            libDiffers++;
            libWrong += !CorrectlyRounded(ax, ay, l);
        }
    }
    EXPECT_EQ(wrong, 0) << "first at " << firstX << ", " << firstY;
    /* where the library differs, the library is the one that is wrong */
    EXPECT_EQ(libWrong, libDiffers);
    RecordProperty("pairs", std::to_string(n));
    RecordProperty("library_not_correctly_rounded", std::to_string(libWrong));
    std::printf("%ld pairs; the C library's hypot is not correctly rounded on %ld of them\n", n, libWrong);
}

TEST(Hypot, SpecialValues)
{
    const double inf = INFINITY, nan = NAN, tiny = std::ldexp(1.0, -1074);
    struct {
        double x, y, want;
    } cases[] = {
        {3, 4, 5},
        {-3, 4, 5},
        {0, 0, 0},
        {-0.0, -0.0, 0},
        {0, -7, 7},
        {tiny, tiny, tiny},       /* sqrt(2) units of 2^-1074 round to 1 */
        {3 * tiny, 4 * tiny, 5 * tiny},
        {2 * tiny, tiny, 2 * tiny}, /* sqrt(5) = 2.24 units */
        {DBL_MAX, 0, DBL_MAX},
        {DBL_MAX, DBL_MAX, inf},
        {DBL_MAX, 1, DBL_MAX},
        {std::ldexp(1.0, 1023), std::ldexp(1.0, 1023), std::ldexp(1.4142135623730951, 1023)},
        {std::ldexp(3.0, 1022), std::ldexp(4.0, 1022), inf},
        {std::ldexp(3.0, 1019), std::ldexp(4.0, 1019), std::ldexp(5.0, 1019)},
        {1, std::ldexp(1.0, -27), 1},
        {1, std::ldexp(1.0, -26), 1}, /* 1 + 2^-53 - 2^-107: just below the midpoint */
        {1, std::nextafter(std::ldexp(1.0, -26), 1.0), std::nextafter(1.0, 2.0)}, /* just above */
        {inf, nan, inf},
        {nan, -inf, inf},
        {-inf, 0, inf},
    };
    for (auto &c : cases) {
        EXPECT_EQ(Hypot(c.x, c.y), c.want) << c.x << ", " << c.y;
        EXPECT_EQ(Hypot(c.y, c.x), c.want) << c.y << ", " << c.x;
    }
    EXPECT_FALSE(std::signbit(Hypot(-0.0, -0.0)));
    EXPECT_TRUE(std::isnan(Hypot(nan, 1)));
    EXPECT_TRUE(std::isnan(Hypot(0, nan)));
}
