/* hypot.cpp: the correctly rounded length of a vector.
 *
 * The larger magnitude X is scaled by a power of two into [1, 2) (a
 * subnormal pair instead by 2^1074, onto integers), so that the squares
 * neither overflow nor underflow.  X^2 and Y^2 are formed exactly, each as
 * the sum of two doubles, by Dekker's splitting (no fused multiply-add).
 * The square root of their rounded sum is within one step of the result;
 * the correction step then compares the exact sum S = X^2 + Y^2 with the
 * squares of the midpoints to the neighbouring results, each comparison the
 * sign of an exact sum of doubles, and moves to the neighbour whose
 * rounding interval holds sqrt(S).  The result is scaled back exactly.
 */
#include "base/hypot.h"

#include <cmath>
#include <cstring>

/* s + t = a + b exactly (Knuth's two-sum, no branch) */
static inline void TwoSum(double a, double b, double *s, double *t)
{
    double x = a + b, bv = x - a, av = x - bv;
    *s = x;
    *t = (a - av) + (b - bv);
}

/* p + e = a * b exactly, by Dekker's splitting of each factor into halves
   of 26 bits; |a|, |b| < 2^60 and the product far from underflow */
static inline void TwoProd(double a, double b, double *p, double *e)
{
    const double Split = 134217729.0; /* 2^27 + 1 */
    double ca = Split * a, ah = ca - (ca - a), al = a - ah;
    double cb = Split * b, bh = cb - (cb - b), bl = b - bh;
    *p = a * b;
    *e = ((ah * bh - *p) + ah * bl + al * bh) + al * bl;
}

/* the sign (-1, 0, 1) of the exact sum of the n doubles t: they are
   gathered into an expansion of non-overlapping parts, increasing in
   magnitude, whose largest non-zero part has the sign of the sum */
static int SignOfSum(const double *t, int n)
{
    double e[16];
    int m = 0;
    for (int i = 0; i < n; i++) {
        double q = t[i];
        for (int j = 0; j < m; j++)
            TwoSum(q, e[j], &q, &e[j]);
        e[m++] = q;
    }
    for (int j = m - 1; j >= 0; j--)
        if (e[j] != 0)
            return e[j] > 0 ? 1 : -1;
    return 0;
}

/* the sign of S - (r + h)^2, with S = s[0] + .. + s[3] exact and h a power
   of two (or its negative) */
static int SideOf(const double *s, double r, double h)
{
    double rr, re;
    TwoProd(r, r, &rr, &re);
    double t[8] = {s[0], s[1], s[2], s[3], -rr, -re, -2.0 * r * h, -h * h};
    return SignOfSum(t, 8);
}

/* 1 when r ends in an even digit: its last bit of significand (r normal),
   or with grain 1 the integer r (below 2^53) even */
static bool Even(double r, int grain)
{
    if (grain)
        return ((long long)r & 1) == 0;
    unsigned long long bits;
    std::memcpy(&bits, &r, sizeof bits);
    return (bits & 1) == 0;
}

/* sqrt(X^2 + Y^2) rounded to the nearest double, or with grain 1 to the
   nearest integer; X >= Y > 0 */
static double RoundedRoot(double X, double Y, int grain)
{
    double s[4];
    TwoProd(X, X, &s[0], &s[1]);
    TwoProd(Y, Y, &s[2], &s[3]);
    double r = std::sqrt(s[0] + s[2]);
    if (grain)
        r = std::nearbyint(r);
    /* at most two steps each way; the first root is within about one */
    for (int k = 0; k < 4; k++) {
        double up = grain ? 1.0 : std::nextafter(r, INFINITY) - r;
        double dn = grain ? 1.0 : r - std::nextafter(r, 0.0);
        int above = SideOf(s, r, 0.5 * up), below = SideOf(s, r, -0.5 * dn);
        bool even = Even(r, grain);
        if (above > 0 || (above == 0 && !even))
            r += up;
        else if (below < 0 || (below == 0 && !even))
            r -= dn;
        else
            break;
    }
    return r;
}

double Hypot(double x, double y)
{
    if (std::isinf(x) || std::isinf(y))
        return INFINITY;
    if (std::isnan(x) || std::isnan(y))
        return x + y;
    double ax = std::fabs(x), ay = std::fabs(y);
    if (ax < ay) {
        double t = ax;
        ax = ay;
        ay = t;
    }
    /* Y/X below 2^-27: the result exceeds X by less than half its last
       place and rounds to X */
    if (ay == 0 || ay * 0x1p27 < ax)
        return ax;
    if (ax < 0x1p-1022) /* subnormals: integers in units of 2^-1074 */
        return std::ldexp(RoundedRoot(std::ldexp(ax, 1074), std::ldexp(ay, 1074), 1), -1074);
    int e = std::ilogb(ax);
    return std::ldexp(RoundedRoot(std::ldexp(ax, -e), std::ldexp(ay, -e), 0), e);
}
