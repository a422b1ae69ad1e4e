/* rowkernels.cpp: the row update, the two-row update, the row maximum, the
 * search for an entry above a threshold, the block update and the step on
 * the pivot-column entries, each written once over a vector V of lanes and
 * compiled for every instruction set (solver/isa.h).
 *
 * Each entry is one product followed by one difference, each rounded on its
 * own: the build forbids contraction into fused multiply-adds, which the
 * target attributes do not change, so every width gives the bits of the
 * one-lane form.  The running maxima start at -1, below every magnitude,
 * and take a lane's value only where it is greater, so a NaN never enters
 * them; the maximum of a set does not depend on the order in which the
 * lanes are combined.
 *
 * A range of at least W entries is covered by whole vectors: the last ends
 * at the range's end and may overlap the one before it.  That last vector
 * is computed first, from the entries as they were, and stored last, so an
 * entry both reach gets the same bits twice; the rows written never overlap
 * those read.  A range shorter than W takes the one-lane form.  The block
 * update works in tiles of several vectors the same way, and a range of
 * whole tiles has no overlap.
 *
 * The rows start where the elimination has reached, at any entry.  The
 * row updates store into their (first) row on boundaries of the vector's
 * size, its first vector likewise computed first and stored last: a store
 * that splits a cache line costs more than the first vector computed twice
 * (with eight lanes the update measured some 10% faster in cache).  The
 * second row of the two-row update lies differently from the first, so its
 * stores, and every load, are unaligned.
 */
#include "solver/rowkernels.h"

#include <cassert>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "solver/isa.h"

#if defined(__x86_64__) || defined(__i386__)
#define KAVOR_X86 1
#endif

/* the one-lane form: plain doubles, which GCC keeps in floating-point
   registers (a vector of one lane it moves through memory and integer
   registers at every step) */
typedef double One;

/* the lanes of V */
template <class V> struct Width {
    enum { N = IntOf<V>::N };
};
template <> struct Width<One> {
    enum { N = 1 };
};

/* ---- operations on a vector of lanes ---- */

/* the W entries from p */
template <class V> static KAVOR_INLINE V Load(const double *p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

/* the W lanes of v to p */
template <class V> static KAVOR_INLINE void Store(double *p, V v)
{
    std::memcpy(p, &v, sizeof v);
}

/* the W lanes of v to p, which lies on a boundary of the vector's size */
template <class V> static KAVOR_INLINE void StoreAligned(double *p, V v)
{
    *(V *)p = v;
}

/* the entries from a to its first boundary of the vector's size */
template <class V> static KAVOR_INLINE int Lead(const double *a)
{
    return (int)((0 - (uintptr_t)a) % sizeof(V) / sizeof(double));
}

/* x in every lane, as the bits of x in every 64-bit lane (GCC makes that
   one broadcast; a vector of x built as such it makes lane by lane) */
template <class V> static KAVOR_INLINE V All(double x)
{
    if constexpr (Width<V>::N == 1) {
        return x;
    } else {
        long long b;
        std::memcpy(&b, &x, sizeof b);
        return (V)((typename IntOf<V>::I){} + b);
    }
}

/* the magnitude of every lane */
template <class V> static KAVOR_INLINE V Abs(V x)
{
    if constexpr (Width<V>::N == 1)
        return std::fabs(x);
    else
        return (V)((typename IntOf<V>::I)x & 0x7fffffffffffffffLL);
}

/* a lane of x where it is greater than m's, else m's: a NaN in x never
   enters */
template <class V> static KAVOR_INLINE V Max(V x, V m)
{
    return x > m ? x : m;
}

/* the largest lane of a running maximum (no lane NaN), halving the vector */
template <class V> static KAVOR_INLINE double Top(V m)
{
    enum { W = Width<V>::N };
    if constexpr (W == 1) {
        return m;
    } else {
        typedef typename std::conditional<W == 2, One, typename Lanes<W / 2>::D>::type H;
        H lo, hi;
        std::memcpy(&lo, &m, sizeof lo);
        std::memcpy(&hi, (const char *)&m + sizeof lo, sizeof hi);
        return Top(Max(hi, lo));
    }
}

/* x - p in the lanes where k is all ones, x where it is 0: p with k's bits
   cleared is +0, and x - (+0) is x, -0 and NaN included */
template <class V, class I> static KAVOR_INLINE V LessWhere(V x, V p, I k)
{
    return x - (V)((I)p & k);
}

/* the same with one lane */
static KAVOR_INLINE One LessWhere(One x, One p, bool k)
{
    return k ? x - p : x;
}

/* the same with eight lanes: a masked difference, one instruction fewer */
static KAVOR_INLINE Lanes<8>::D LessWhere(Lanes<8>::D x, Lanes<8>::D p, Lanes<8>::I k)
{
    return k ? x - p : x;
}

/* whether a step of the block update is taken, in the form its lanes use: a
   vector of all ones or zeros, with eight lanes a byte of mask bits (a mask
   register fills from a byte in one instruction, while a vector of masks
   costs a 64-byte store per step to build and a compare per use) */
template <class V> struct Taken {
    typedef typename IntOf<V>::I T;
    static KAVOR_INLINE T Of(bool take) { return (T){} - (long long)take; }
};
template <> struct Taken<One> {
    typedef bool T;
    static KAVOR_INLINE T Of(bool take) { return take; }
};
#ifdef KAVOR_X86
template <> struct Taken<Lanes<8>::D> {
    typedef unsigned char T;
    static KAVOR_INLINE T Of(bool take) { return take ? 0xFF : 0; }
};

/* x - p in the lanes of mask k, x elsewhere: the compiler's own masked
   difference, which it checks against the instruction set where it is
   finally inlined (an intrinsic would need the target on every routine
   between here and the instance of the kernel) */
static KAVOR_INLINE Lanes<8>::D LessWhere(Lanes<8>::D x, Lanes<8>::D p, unsigned char k)
{
    return __builtin_ia32_subpd512_mask(x, p, x, k, 4 /* the current rounding */);
}
#endif

/* ---- the kernels ---- */

/* a[c] = a[c] - f*p[c] for c < m; the largest |a[c]| after it */
struct Update {
    template <class V> static KAVOR_INLINE double Run(double *a, const double *p, double f, int m)
    {
        enum { W = Width<V>::N };
        if (m < W) {
            if constexpr (W > 1)
                return Run<One>(a, p, f, m);
            return -1.0;
        }
        const V F = All<V>(f);
        int e = m - W, c = Lead<V>(a);
        assert(c >= 0 && c < W && (uintptr_t)(a + c) % sizeof(V) == 0);
        V first = Load<V>(a) - F * Load<V>(p), last = Load<V>(a + e) - F * Load<V>(p + e);
        V M0 = Max(Abs(first), All<V>(-1.0)), M1 = Max(Abs(last), M0);
        for (; c + 2 * W <= e; c += 2 * W) {
            V v0 = Load<V>(a + c) - F * Load<V>(p + c);
            V v1 = Load<V>(a + c + W) - F * Load<V>(p + c + W);
            StoreAligned(a + c, v0);
            StoreAligned(a + c + W, v1);
            M0 = Max(Abs(v0), M0);
            M1 = Max(Abs(v1), M1);
        }
        for (; c < e; c += W) {
            V v = Load<V>(a + c) - F * Load<V>(p + c);
            StoreAligned(a + c, v);
            M0 = Max(Abs(v), M0);
        }
        Store(a, first);
        Store(a + e, last);
        return Top(Max(M1, M0));
    }
};

/* the update of two rows a and b from the same p, multipliers f and g; the
   stores into a aligned, b lying differently */
struct Update2 {
    template <class V>
    static KAVOR_INLINE void Run(double *a, double *b, const double *p, double f, double g, int m, double *ma,
                                 double *mb)
    {
        enum { W = Width<V>::N };
        if (m < W) {
            if constexpr (W > 1)
                Run<One>(a, b, p, f, g, m, ma, mb);
            else
                *ma = *mb = -1.0;
            return;
        }
        const V F = All<V>(f), G = All<V>(g);
        int e = m - W, c = Lead<V>(a);
        assert(c >= 0 && c < W && (uintptr_t)(a + c) % sizeof(V) == 0);
        V P = Load<V>(p), Q = Load<V>(p + e);
        V x0 = Load<V>(a) - F * P, y0 = Load<V>(b) - G * P;
        V x1 = Load<V>(a + e) - F * Q, y1 = Load<V>(b + e) - G * Q;
        V M = Max(Abs(x1), Max(Abs(x0), All<V>(-1.0))), N = Max(Abs(y1), Max(Abs(y0), All<V>(-1.0)));
        for (; c < e; c += W) {
            V R = Load<V>(p + c);
            V v = Load<V>(a + c) - F * R, w = Load<V>(b + c) - G * R;
            StoreAligned(a + c, v);
            Store(b + c, w);
            M = Max(Abs(v), M);
            N = Max(Abs(w), N);
        }
        Store(a, x0);
        Store(b, y0);
        Store(a + e, x1);
        Store(b + e, y1);
        *ma = Top(M);
        *mb = Top(N);
    }
};

/* the largest |a[c]| for c < m */
struct Largest {
    template <class V> static KAVOR_INLINE double Run(const double *a, int m)
    {
        enum { W = Width<V>::N };
        if (m < W) {
            if constexpr (W > 1)
                return Run<One>(a, m);
            return -1.0;
        }
        int e = m - W, c = 0;
        V M0 = All<V>(-1.0), M1 = Max(Abs(Load<V>(a + e)), M0);
        for (; c + 2 * W <= e; c += 2 * W) {
            M0 = Max(Abs(Load<V>(a + c)), M0);
            M1 = Max(Abs(Load<V>(a + c + W)), M1);
        }
        for (; c < e; c += W)
            M0 = Max(Abs(Load<V>(a + c)), M0);
        return Top(Max(M1, M0));
    }
};

/* the first c < m with |a[c]| > th, or m: whole groups of 4 vectors are
   passed over while none of their entries is above th */
struct Above {
    template <class V> static KAVOR_INLINE int Run(const double *a, int m, double th)
    {
        enum { W = Width<V>::N };
        int c = 0;
        if constexpr (W > 1) {
            for (; c + 4 * W <= m; c += 4 * W) {
                V M = All<V>(-1.0);
                #pragma GCC unroll 4
                for (int v = 0; v < 4; v++)
                    M = Max(Abs(Load<V>(a + c + v * W)), M);
                if (Top(M) > th)
                    break;
            }
            return c + Run<One>(a + c, m - c, th);
        }
        while (c < m && !(std::fabs(a[c]) > th))
            c++;
        return c;
    }
};

/* a[r] = a[r] - f[r]*u for r < m, a multiplier of magnitude below DBL_MIN
   left out */
struct Column {
    /* the lanes whose multiplier in g is taken: not below DBL_MIN in
       magnitude (a NaN is not) */
    template <class V> static KAVOR_INLINE auto Taken(V g)
    {
        if constexpr (Width<V>::N == 1)
            return !(std::fabs(g) < DBL_MIN);
        else
            return ~(Abs(g) < DBL_MIN);
    }

    /* the step on the W entries x with multipliers g */
    template <class V> static KAVOR_INLINE V Step(V x, V g, V u)
    {
        return LessWhere(x, g * u, Taken(g));
    }

    template <class V> static KAVOR_INLINE void Run(double *a, const double *f, double u, int m)
    {
        enum { W = Width<V>::N };
        if (m < W) {
            if constexpr (W > 1)
                Run<One>(a, f, u, m);
            return;
        }
        const V U = All<V>(u);
        int e = m - W;
        V last = Step(Load<V>(a + e), Load<V>(f + e), U);
        for (int r = 0; r < e; r += W)
            Store(a + r, Step(Load<V>(a + r), Load<V>(f + r), U));
        Store(a + e, last);
    }
};

/* m steps on R rows by K vectors of entries from column c, held in
   registers through all of them; with Skips, a step whose mask M[t][i] is
   0 leaves its row as it was */
template <class V, int R, int K, bool Skips>
static KAVOR_INLINE void Tile(double *const *a, int c, const double (*F)[BlockSteps],
                              const typename Taken<V>::T (*M)[BlockSteps], const double *u, int ldu, int m)
{
    enum { W = Width<V>::N };
    V x[R][K];
    #pragma GCC unroll 8
    for (int t = 0; t < R; t++)
        #pragma GCC unroll 8
        for (int v = 0; v < K; v++)
            x[t][v] = Load<V>(a[t] + c + v * W);
    const double *ui = u + c;
    for (int i = 0; i < m; i++, ui += ldu) {
        V w[K];
        #pragma GCC unroll 8
        for (int v = 0; v < K; v++)
            w[v] = Load<V>(ui + v * W);
        #pragma GCC unroll 8
        for (int t = 0; t < R; t++) {
            V g = All<V>(F[t][i]);
            #pragma GCC unroll 8
            for (int v = 0; v < K; v++)
                x[t][v] = Skips ? LessWhere(x[t][v], g * w[v], M[t][i]) : x[t][v] - g * w[v];
        }
    }
    #pragma GCC unroll 8
    for (int t = 0; t < R; t++)
        #pragma GCC unroll 8
        for (int v = 0; v < K; v++)
            Store(a[t] + c + v * W, x[t][v]);
}

/* the entries c0..c1-1 (at least W of them) of R rows in tiles of K
   vectors, the last tile ending at c1; fewer than K vectors' worth go in
   narrower tiles */
template <class V, int R, int K, bool Skips>
static KAVOR_INLINE void Span(double *const *a, const double (*F)[BlockSteps],
                              const typename Taken<V>::T (*M)[BlockSteps], const double *u, int ldu, int m, int c0,
                              int c1)
{
    enum { W = Width<V>::N };
    if (c1 - c0 < K * W) {
        if constexpr (K > 1)
            Span<V, R, K / 2, Skips>(a, F, M, u, ldu, m, c0, c1);
        return;
    }
    if ((c1 - c0) % (K * W) == 0) { /* whole tiles: no overlap */
        for (int c = c0; c < c1; c += K * W)
            Tile<V, R, K, Skips>(a, c, F, M, u, ldu, m);
        return;
    }
    int e = c1 - K * W; /* the last tile's first entry */
    assert(c0 < e && e < c1);
    double keep[R][K * W], *k[R];
    for (int t = 0; t < R; t++) {
        std::memcpy(keep[t], a[t] + e, sizeof keep[t]);
        k[t] = keep[t];
    }
    Tile<V, R, K, Skips>(k, 0, F, M, u + e, ldu, m);
    for (int c = c0; c < e; c += K * W)
        Tile<V, R, K, Skips>(a, c, F, M, u, ldu, m);
    for (int t = 0; t < R; t++)
        std::memcpy(a[t] + e, keep[t], sizeof keep[t]);
}

/* the block update of R rows; the tiles take as many vectors as the
   registers hold (a single row twice as many, so that enough independent
   sums hide the latency of each) */
template <class V, int R>
static KAVOR_INLINE void Rows(double *const *a, const double *f, int ldf, const double *u, int ldu, int m, int c0,
                              int c1)
{
    enum { W = Width<V>::N, K = W == 8 ? (R == 1 ? 8 : 4) : 2 };
    if (c1 - c0 < W) {
        if constexpr (W > 1)
            Rows<One, R>(a, f, ldf, u, ldu, m, c0, c1);
        return;
    }
    double F[R][BlockSteps]; /* the multipliers at hand, f being strided */
    typename Taken<V>::T M[R][BlockSteps];
    bool skips = false;
    #pragma GCC unroll 4
    for (int t = 0; t < R; t++)
        for (int i = 0; i < m; i++) {
            F[t][i] = f[t + i * ldf];
            bool s = std::fabs(F[t][i]) < DBL_MIN;
            M[t][i] = Taken<V>::Of(!s);
            skips |= s;
        }
    if (skips)
        Span<V, R, K, true>(a, F, M, u, ldu, m, c0, c1);
    else
        Span<V, R, K, false>(a, F, M, u, ldu, m, c0, c1);
}

/* m elimination steps on the entries c0..c1-1 of nr <= 4 rows */
struct Block {
    template <class V>
    static KAVOR_INLINE void Run(double *const *a, int nr, const double *f, int ldf, const double *u, int ldu, int m,
                                 int c0, int c1)
    {
        assert(nr >= 1 && nr <= 4 && m >= 0 && m <= BlockSteps && c0 <= c1 && c1 <= ldu);
        if (nr == 4)
            Rows<V, 4>(a, f, ldf, u, ldu, m, c0, c1);
        else if (nr == 3)
            Rows<V, 3>(a, f, ldf, u, ldu, m, c0, c1);
        else if (nr == 2)
            Rows<V, 2>(a, f, ldf, u, ldu, m, c0, c1);
        else
            Rows<V, 1>(a, f, ldf, u, ldu, m, c0, c1);
    }
};

/* the instance of kernel K for the set isa, its pointer type S; the plain
   set runs the one-lane form */
template <class K, class S> static constexpr S Instance(int isa)
{
    typedef OnLanes<K, S> L;
    return isa == IsaAVX512 ? L::Run8 : isa == IsaAVX2 ? L::Run4 : isa == IsaSSE2 ? L::Run2 : &K::template Run<One>;
}

/* the kernels of the set isa, each compiled for it */
static constexpr RowKernels SetOf(int isa, const char *name)
{
    return {Instance<Update, decltype(RowKernels::update)>(isa),
            Instance<Update2, decltype(RowKernels::update2)>(isa),
            Instance<Largest, decltype(RowKernels::max)>(isa),
            Instance<Above, decltype(RowKernels::above)>(isa),
            Instance<Block, decltype(RowKernels::block)>(isa),
            Instance<Column, decltype(RowKernels::column)>(isa),
            name};
}

static const RowKernels Sets[IsaCount] = {SetOf(IsaPlain, "scalar"), SetOf(IsaSSE2, "SSE2"),
                                          SetOf(IsaAVX2, "AVX2"), SetOf(IsaAVX512, "AVX-512")};

const RowKernels *KernelsFor(int isa)
{
    if (isa < 0 || isa >= IsaCount || !HasIsa(isa))
        return NULL;
    return &Sets[isa];
}

const RowKernels *Kernels(void)
{
    return &Sets[Isa()];
}
