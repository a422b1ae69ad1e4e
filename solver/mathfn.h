/* mathfn.h: the program's own natural logarithm and one-argument arctangent,
 * written once over a vector of W doubles (W = 1, 2, 4, 8) and evaluated lane
 * by lane with the same operations, so that every width and every x86-64
 * processor gives the same bits.
 *
 * Only products, sums, one division and integer work on the representation;
 * selects instead of branches.  The build forbids contraction into fused
 * multiply-adds, so each operation is rounded on its own.  Both are within
 * one unit in the last place; log(0) = -inf, log(x < 0) = NaN, atan(+-inf)
 * is the double nearest +-pi/2, atan(-0) = -0, and a NaN passes through.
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

/* natural logarithm of every lane */
template <class V> static KAVOR_INLINE V Log(V x)
{
    typedef typename IntOf<V>::I I;
    typedef typename IntOf<V>::U U;
    const double L1 = 0.666666666666667, L2 = 0.3999999999989895, L3 = 0.28571428626199113,
                 L4 = 0.22222211101879027, L5 = 0.18182891314269, L6 = 0.15331654528864483,
                 L7 = 0.1461722010170369;
    const double Ln2hi = 0x1.62e42ffp-1, Ln2lo = -4.2009150726810846e-11; /* hi*k exact for |k| < 2^20 */
    const long long Rt = 0x3fe6a09e667f3bcdLL;                             /* sqrt(2)/2 */
    /* subnormals: scaled into the normal range first */
    I sub = x < 0x1p-1022;
    V xs = sub ? x * 0x1p54 : x;
    /* x = 2^k m with m in [sqrt(2)/2, sqrt(2)) */
    I u = (I)((U)xs - (unsigned long long)Rt); /* without overflow for x < 0 too */
    I k = (u >> 52) - (sub & 54);
    V m = (V)((u & 0x000fffffffffffffLL) + Rt);
    V kd = (V)(k + 0x4338000000000000LL) - 0x1.8p52; /* k as a double, exactly */
    /* log m = 2s + s R(s^2) with s = f/(2 + f), f = m - 1 exact; 2s is
       written f - hfsq + s hfsq, so that f's exact value carries the sum */
    V f = m - 1.0;
    V hfsq = 0.5 * f * f;
    V s = f / (2.0 + f);
    V z = s * s;
    V z2 = z * z, z4 = z2 * z2; /* the polynomial in pairs of terms, so
                                   that its chain of dependent steps is short */
    V R = z * (((L1 + z * L2) + z2 * (L3 + z * L4)) + z4 * ((L5 + z * L6) + z2 * L7));
    V r = kd * Ln2hi - ((hfsq - (s * (hfsq + R) + kd * Ln2lo)) - f);
    r = x == __builtin_inf() ? x : r;
    r = x == 0.0 ? -__builtin_inf() + (V){} : r;
    r = x < 0.0 ? __builtin_nan("") + (V){} : r;
    return x != x ? x : r;
}

/* one-argument arctangent of every lane */
template <class V> static KAVOR_INLINE V Atan(V x)
{
    typedef typename IntOf<V>::I I;
    const double A0 = 0.3333333333333333, A1 = -0.1999999999999943, A2 = 0.1428571428557081,
                 A3 = -0.11111111096969703, A4 = 0.09090908369112904, A5 = -0.07692285883039952,
                 A6 = 0.06666246894347413, A7 = -0.058769948333092806, A8 = 0.05216982252306086,
                 A9 = -0.04493434205036697, A10 = 0.03315392661556325, A11 = -0.014797639441686453;
    I sign = (I)x & (long long)0x8000000000000000ULL;
    V ax = (V)((I)x ^ sign);
    /* atan(ax) = atan(c) + atan((ax - c)/(1 + c ax)) for c = 0, 1/2, 1, 3/2
       and atan(ax) = pi/2 + atan(-1/ax) beyond 39/16: the reduced argument
       t is at most 7/16; every numerator is exact; a NaN stays in the
       first range and passes through */
    I r1 = ax >= 0.4375, r2 = ax >= 0.6875, r3 = ax >= 1.1875, r4 = ax >= 2.4375;
    V one = 1.0 + (V){};
    V num = ax, den = one;
    num = r1 ? 2.0 * ax - 1.0 : num, den = r1 ? 2.0 + ax : den;
    num = r2 ? ax - 1.0 : num, den = r2 ? ax + 1.0 : den;
    num = r3 ? ax - 1.5 : num, den = r3 ? 1.0 + 1.5 * ax : den;
    num = r4 ? -one : num, den = r4 ? ax : den;
    V zero = (V){};
    V hi = zero, lo = zero;
    hi = r1 ? 0.4636476090008061 + zero : hi, lo = r1 ? 2.2698777452961687e-17 + zero : lo;
    hi = r2 ? 0.7853981633974483 + zero : hi, lo = r2 ? 3.061616997868383e-17 + zero : lo;
    hi = r3 ? 0.982793723247329 + zero : hi, lo = r3 ? 1.3903311031230998e-17 + zero : lo;
    hi = r4 ? 1.5707963267948966 + zero : hi, lo = r4 ? 6.123233995736766e-17 + zero : lo;
    V t = num / den;
    V z = t * t;
    V z2 = z * z, z4 = z2 * z2, z8 = z4 * z4;
    V q = z * ((((A0 + z * A1) + z2 * (A2 + z * A3)) + z4 * ((A4 + z * A5) + z2 * (A6 + z * A7))) +
               z8 * ((A8 + z * A9) + z2 * (A10 + z * A11)));
    /* atan(t) = t - t q, added to atan(c) with its tail first */
    V r = hi - ((t * q - lo) - t);
    return (V)((I)r | sign);
}

/* the scalar forms, the W = 1 lanes */
static inline double Log1(double x)
{
    Lanes<1>::D v = {x};
    return Log(v)[0];
}

static inline double Atan1(double x)
{
    Lanes<1>::D v = {x};
    return Atan(v)[0];
}

#endif
