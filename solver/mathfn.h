/* mathfn.h: the program's own natural logarithm, logarithm of 1 + z, twice
 * the inverse hyperbolic tangent near 0 and the angle of a vector, written
 * once over a vector of W doubles (W = 1, 2, 4, 8) and
 * evaluated lane by lane with the same operations, so that every width and
 * every x86-64 processor gives the same bits.
 *
 * Only products, sums, divisions and integer work on the representation;
 * selects instead of branches, except that work which only rare lanes need
 * is skipped when no lane needs it (each lane's result the same either
 * way).  The build forbids contraction into fused
 * multiply-adds, so each operation is rounded on its own.  All are within
 * one unit in the last place; log(0) = -inf, log(x < 0) = NaN, log1p(-1) =
 * -inf, log1p(z < -1) = NaN, log1p(-0) = -0, and a NaN passes through;
 * the angle's own special values are given with it.
 *
 * The polynomial coefficients come from tools/fit_coefficients.py (Chebyshev
 * economisation of the power series in exact rational arithmetic).
 */
#ifndef KAVOR_MATHFN_H
#define KAVOR_MATHFN_H

#define KAVOR_INLINE inline __attribute__((always_inline))

/* the functions over vectors are always inlined into the function of their
   width, so no vector crosses a call: GCC's notes on the calling convention
   of wide vectors do not apply */
#pragma GCC diagnostic ignored "-Wpsabi"

/* a vector of W doubles and the vector of W 64-bit integers of its size */
template <int W> struct Lanes {
    typedef double D __attribute__((vector_size(8 * W)));
    typedef long long I __attribute__((vector_size(8 * W)));
    typedef unsigned long long U __attribute__((vector_size(8 * W)));
};

/* the integer vector of a double vector */
template <class V> struct IntOf;

#define KAVOR_LANES(W)                                                                                               \
    template <> struct IntOf<Lanes<W>::D> {                                                                          \
        typedef Lanes<W>::I I;                                                                                       \
        typedef Lanes<W>::U U;                                                                                       \
        enum { N = W };                                                                                              \
    };
KAVOR_LANES(1)
KAVOR_LANES(2)
KAVOR_LANES(4)
KAVOR_LANES(8)
#undef KAVOR_LANES

/* x = 2^k m with m in [sqrt(2)/2, sqrt(2)) for every lane of a positive x
   (subnormals included): k as a double in *kd and f = m - 1, exact, in *f */
template <class V> static KAVOR_INLINE void Reduce(V x, V *kd, V *f)
{
    typedef typename IntOf<V>::I I;
    typedef typename IntOf<V>::U U;
    const long long Rt = 0x3fe6a09e667f3bcdLL; /* sqrt(2)/2 */
    /* subnormals: scaled into the normal range first (the masks serve as
       conditions of selects only, which AVX-512F does on all lanes at once) */
    I sub = x < 0x1p-1022;
    V xs = sub ? x * 0x1p54 : x, ks = sub ? 54.0 + (V){} : (V){};
    I u = (I)((U)xs - (unsigned long long)Rt); /* without overflow for x < 0 too */
    I k = u >> 52;
    V m = (V)((u & 0x000fffffffffffffLL) + Rt);
    *kd = ((V)(k + 0x4338000000000000LL) - 0x1.8p52) - ks; /* k as a double, exactly */
    *f = m - 1.0;
}

/* R(s^2) for |s| <= 3 - 2 sqrt(2), with ln((1 + s)/(1 - s)) = 2s + s R(s^2) */
template <class V> static KAVOR_INLINE V LogSeries(V s)
{
    const double L1 = 0.666666666666667, L2 = 0.3999999999989895, L3 = 0.28571428626199113,
                 L4 = 0.22222211101879027, L5 = 0.18182891314269, L6 = 0.15331654528864483,
                 L7 = 0.1461722010170369;
    V z = s * s;
    V z2 = z * z, z4 = z2 * z2; /* the polynomial in pairs of terms, so
                                   that its chain of dependent steps is short */
    return z * (((L1 + z * L2) + z2 * (L3 + z * L4)) + z4 * ((L5 + z * L6) + z2 * L7));
}

/* log(2^k (1 + f)) + cc from Reduce's kd and f, and a correction cc far
   below one unit in the last place of the result's leading terms */
template <class V> static KAVOR_INLINE V LogReduced(V kd, V f, V cc)
{
    const double Ln2hi = 0x1.62e42ffp-1, Ln2lo = -4.2009150726810846e-11; /* hi*k exact for |k| < 2^20 */
    /* log m = 2s + s R(s^2) with s = f/(2 + f); 2s is written
       f - hfsq + s hfsq, so that f's exact value carries the sum */
    V hfsq = 0.5 * f * f;
    V s = f / (2.0 + f);
    V R = LogSeries(s);
    return kd * Ln2hi - ((hfsq - (s * (hfsq + R) + (kd * Ln2lo + cc))) - f);
}

/* The largest s for Atanh2: the quotient (p - q)/(p + q) of two numbers
   whose ratio p/q is at most sqrt(2) (slightly less than 3 - 2 sqrt(2)). */
static const double Atanh2Max = 0.171572875;

/* ln((1 + s)/(1 - s)) = 2 atanh(s) of every lane, for |s| <= Atanh2Max:
   the logarithm of p/q from s = (p - q)/(p + q), with one division instead
   of the ratio's and the reduction's; 2s is exact and the series' term is
   below s/50, so the result is within one unit in the last place */
template <class V> static KAVOR_INLINE V Atanh2(V s)
{
    return 2.0 * s + s * LogSeries(s);
}

/* 1 when some lane of the mask m is set: for work that only some lanes'
   results take, done for all lanes and blended, so that every lane's bits
   stay those of the one-lane form */
template <class I> static KAVOR_INLINE bool AnyLane(I m)
{
    enum { W = sizeof m / sizeof(long long) };
    if constexpr (W == 1) {
        return m[0] != 0;
    } else { /* the halves or-ed, down to one lane */
        typename Lanes<W / 2>::I lo, hi;
        __builtin_memcpy(&lo, &m, sizeof lo);
        __builtin_memcpy(&hi, (const char *)&m + sizeof lo, sizeof hi);
        return AnyLane(lo | hi);
    }
}

/* natural logarithm of every lane */
template <class V> static KAVOR_INLINE V Log(V x)
{
    V kd, f;
    Reduce(x, &kd, &f);
    V r = LogReduced(kd, f, (V){});
    r = x == __builtin_inf() ? x : r;
    r = x == 0.0 ? -__builtin_inf() + (V){} : r;
    r = x < 0.0 ? __builtin_nan("") + (V){} : r;
    return x != x ? x : r;
}

/* ln(1 + z) of every lane, accurate for z near 0 too: u = 1 + z is rounded,
   its rounding error cu taken exactly (Knuth's two-sum), and
   ln(1 + z) = ln u + ln(1 + cu/u), the second term cu/u to the precision
   that matters */
template <class V> static KAVOR_INLINE V Log1p(V z)
{
    V u = 1.0 + z, bv = u - 1.0, av = u - bv;
    V cu = (1.0 - av) + (z - bv);
    V kd, f;
    Reduce(u, &kd, &f);
    V r = LogReduced(kd, f, cu / u);
    /* no two selects in a row with the same value, which the compiler would
       merge into one under a union of masks, piecewise with AVX-512F alone */
    r = z == __builtin_inf() ? z : r;
    r = z == -1.0 ? -__builtin_inf() + (V){} : r;
    r = z == 0.0 ? z : r; /* the sign of a zero kept */
    r = z < -1.0 ? __builtin_nan("") + (V){} : r;
    return z != z ? z : r;
}

/* t q(t) for |t| <= 7/16, with atan(t) = t - t q(t) */
template <class V> static KAVOR_INLINE V AtanTail(V t)
{
    const double A0 = 0.3333333333333333, A1 = -0.1999999999999943, A2 = 0.1428571428557081,
                 A3 = -0.11111111096969703, A4 = 0.09090908369112904, A5 = -0.07692285883039952,
                 A6 = 0.06666246894347413, A7 = -0.058769948333092806, A8 = 0.05216982252306086,
                 A9 = -0.04493434205036697, A10 = 0.03315392661556325, A11 = -0.014797639441686453;
    V z = t * t;
    V z2 = z * z, z4 = z2 * z2, z8 = z4 * z4;
    V q = z * ((((A0 + z * A1) + z2 * (A2 + z * A3)) + z4 * ((A4 + z * A5) + z2 * (A6 + z * A7))) +
               z8 * ((A8 + z * A9) + z2 * (A10 + z * A11)));
    return t * q;
}

/* t q(t) for |t| <= 1/8, the same as AtanTail's to far below the last
   place of atan(t), with 7 terms instead of 12 */
template <class V> static KAVOR_INLINE V AtanTailNear(V t)
{
    const double B0 = 0.3333333333333333, B1 = -0.19999999999999027, B2 = 0.1428571428471647,
                 B3 = -0.11111110727185428, B4 = 0.09090838677068086, B5 = -0.07685665123401136,
                 B6 = 0.06354385824076277;
    V z = t * t;
    V z2 = z * z, z4 = z2 * z2;
    V q = z * (((B0 + z * B1) + z2 * (B2 + z * B3)) + z4 * ((B4 + z * B5) + z2 * B6));
    return t * q;
}

/* The angle of every lane's vector (x, y) from the positive x axis, in
 * [-pi, pi]: atan2(y, x), except that a zero vector, and one infinite in
 * both components, has no angle: NaN.  The sign of y decides between pi and
 * -pi (and 0 and -0).
 *
 * The smaller magnitude over the larger, num/den in [0, 1], is reduced by
 * atan(q) = atan(c) + atan((q - c)/(1 + c q)) to t = (num - c den)/(den +
 * c num), c = 0, 1/2 or 1, whose
 * numerator is exact; its denominator D = Dh + Dl is kept as two doubles.
 * One reciprocal of Dh serves the quotient t, within about two units, and
 * its error (num - c den - t D)/Dh, carried through atan's slope
 * 1/(1 + t^2), with t Dh exact by Dekker's splitting, so that the
 * quotient's rounding does not reach the result.  Both magnitudes are first scaled by the power of
 * two that brings den near 1, so that the splitting neither overflows nor
 * underflows.  Then atan2 = Q + s (atan(c) + atan(t)), with Q = 0, s = 1
 * for |y| <= x; Q = pi, s = -1 for |y| <= -x; Q = pi/2, s = -1 for
 * |y| > |x| and x >= 0; Q = pi/2, s = 1 for |y| > |x| and x < 0.  Q and
 * atan(c) are added as heads and tails.  The largest errors, near one
 * unit, are those of results below DBL_MIN.
 */
template <class V> static KAVOR_INLINE V Atan2(V y, V x)
{
    typedef typename IntOf<V>::I I;
    const long long Sign = (long long)0x8000000000000000ULL;
    const double Split = 134217729.0; /* 2^27 + 1 */
    /* masks serve only as conditions of selects, each select's value its
       own: with AVX-512F alone the compiler would do the lanes one by one
       for masks combined or turned into integers */
    V zero = (V){}, one = zero + 1.0;
    I ysign = (I)y & Sign;
    V ay = (V)((I)y & ~Sign), ax = (V)((I)x & ~Sign);
    I swap = ay > ax;
    V num = swap ? ax : ay, den = swap ? ay : ax;
    /* Q as qh + ql, and the sign s */
    V qh = x < 0.0 ? 3.141592653589793 + zero : zero, ql = x < 0.0 ? 1.2246467991473532e-16 + zero : zero;
    V s = x < 0.0 ? -one : one;
    qh = swap ? 1.5707963267948966 + zero : qh, ql = swap ? 6.123233995736766e-17 + zero : ql;
    s = swap ? -s : s;
    /* 2^(1023 - E) for den's biased exponent E, at least 2^-1022 */
    V scale = (V)((2046 - ((I)den >> 52)) << 52);
    scale = den >= 0x1p1023 ? 0x1p-1022 + zero : scale; /* a NaN stays NaN */
    num = num * scale, den = den * scale;
    /* c = 0, 1/2 or 1 by the ranges of num/den; atan(c) as ch + cl */
    I r1 = num >= 0.4375 * den, r2 = num >= 0.6875 * den;
    V c = zero, ch = zero, cl = zero;
    c = r1 ? 0.5 + zero : c, ch = r1 ? 0.4636476090008061 + zero : ch, cl = r1 ? 2.2698777452961687e-17 + zero : cl;
    c = r2 ? one : c, ch = r2 ? 0.7853981633974483 + zero : ch, cl = r2 ? 3.061616997868383e-17 + zero : cl;
    /* the reduced quotient N/(den + c num), N exact, the denominator as
       Dh + Dl */
    V N = r1 ? num - c * den : num, cn = c * num; /* no 0 inf */
    V Dh = den + cn, Dl = cn - (Dh - den);
    V rD = 1.0 / Dh, t = N * rD;
    /* below 2^-900 the quotient's error is not formed (it would underflow):
       there the quotient itself, correctly rounded; 0 and NaN stay as they
       are (their bits less one are NaN) */
    I tiny = (V)(((I)t & ~Sign) - 1) < 0x1p-900;
    if (AnyLane(tiny))
        t = tiny ? N / Dh : t;
    V ct = Split * t, th = ct - (ct - t), tl = t - th;
    V cd = Split * Dh, dh = cd - (cd - Dh), dl = Dh - dh;
    V p = t * Dh, pe = ((th * dh - p) + th * dl + tl * dh) + tl * dl;
    V tlo = (((N - p) - pe) - t * Dl) * rD;
    tlo = tlo - tlo * (t * t); /* atan's slope 1/(1 + t^2) at t */
    tlo = (V)((I)t & ~Sign) < 0x1p-900 ? zero : tlo; /* far below t's last place, or 0/inf */
    ch = s * ch, cl = s * cl, t = s * t, tlo = s * tlo;
    /* Q + s atan(c) exactly as hh + hl (|qh| >= |ch| or qh = 0) */
    V hh = qh + ch, hl = ((qh - hh) + ch) + (ql + cl);
    /* the short series where |t| <= 1/8 (NaN included), the long one
       only where a lane needs it */
    I wide = (V)((I)t & ~Sign) > 0.125;
    V tq = AtanTailNear(t);
    if (AnyLane(wide))
        tq = wide ? AtanTail(t) : tq;
    V r = hh - (((tq - hl) - tlo) - t);
    return (V)((I)r | ysign);
}

/* the scalar forms, the W = 1 lanes */
static inline double Log1(double x)
{
    Lanes<1>::D v = {x};
    return Log(v)[0];
}

#endif
