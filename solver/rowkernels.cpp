/* rowkernels.cpp: row update and row maximum of the elimination, plain and
 * with SSE2, AVX2 and AVX-512 vectors, for the instruction set in use.
 *
 * The vector versions multiply and then subtract as two instructions; the
 * build forbids contraction (-ffp-contract=off), which the target attributes
 * below do not change, so no fused multiply-add appears and every entry is
 * rounded exactly as in the plain loop.  The running maxima start at -1,
 * below every magnitude, and take a new value only where it is greater
 * (MAXPD keeps its second operand when the first is NaN), so a NaN never
 * enters them; the maximum of a set does not depend on the order in which
 * the lanes are combined.
 */
#include "solver/rowkernels.h"

#include <cassert>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "solver/isa.h"

#if defined(__x86_64__) || defined(__i386__)
#define KAVOR_X86 1
#include <immintrin.h>
#endif

/* ---- plain ---- */

static double UpdateScalar(double *a, const double *p, double f, int m)
{
    double mx = -1.0;
    for (int c = 0; c < m; c++) {
        double t = f * p[c];
        double v = a[c] - t;
        a[c] = v;
        if (std::fabs(v) > mx)
            mx = std::fabs(v);
    }
    return mx;
}

static void Update2Scalar(double *a, double *b, const double *p, double f, double g, int m, double *ma,
                          double *mb)
{
    *ma = UpdateScalar(a, p, f, m);
    *mb = UpdateScalar(b, p, g, m);
}

static double MaxScalar(const double *a, int m)
{
    double mx = -1.0;
    for (int c = 0; c < m; c++)
        if (std::fabs(a[c]) > mx)
            mx = std::fabs(a[c]);
    return mx;
}

static void ColumnScalar(double *a, const double *f, double u, int m)
{
    for (int r = 0; r < m; r++)
        if (!(std::fabs(f[r]) < DBL_MIN)) {
            double w = f[r] * u;
            a[r] = a[r] - w;
        }
}

static int AboveScalar(const double *a, int m, double th)
{
    int c = 0;
    while (c < m && !(std::fabs(a[c]) > th))
        c++;
    return c;
}

/* the block update one entry column at a time: the plain form, and the
   tail of the AVX2 form past its last full vector (AVX-512 ends under
   masks) */
static void BlockScalar(double *const *a, int nr, const double *f, int ldf, const double *u, int ldu, int m, int c0,
                        int c1)
{
    assert(nr >= 1 && nr <= 4 && m >= 0 && m <= BlockSteps && c0 <= c1 && c1 <= ldu);
    for (int t = 0; t < nr; t++) {
        double *at = a[t];
        for (int i = 0; i < m; i++) {
            double g = f[t + i * ldf];
            if (std::fabs(g) < DBL_MIN)
                continue;
            const double *ui = u + (size_t)i * ldu;
            for (int c = c0; c < c1; c++) {
                double p = g * ui[c];
                at[c] = at[c] - p;
            }
        }
    }
}

#ifdef KAVOR_X86

/* ---- SSE2: two entries at a time ---- */

__attribute__((target("sse2"))) static double Max128(__m128d v)
{
    return _mm_cvtsd_f64(_mm_max_sd(v, _mm_unpackhi_pd(v, v)));
}

__attribute__((target("sse2"))) static double UpdateSSE2(double *a, const double *p, double f, int m)
{
    const __m128d F = _mm_set1_pd(f), S = _mm_set1_pd(-0.0);
    __m128d M0 = _mm_set1_pd(-1.0), M1 = M0;
    int c = 0;
    for (; c + 4 <= m; c += 4) {
        __m128d v0 = _mm_sub_pd(_mm_loadu_pd(a + c), _mm_mul_pd(F, _mm_loadu_pd(p + c)));
        __m128d v1 = _mm_sub_pd(_mm_loadu_pd(a + c + 2), _mm_mul_pd(F, _mm_loadu_pd(p + c + 2)));
        _mm_storeu_pd(a + c, v0);
        _mm_storeu_pd(a + c + 2, v1);
        M0 = _mm_max_pd(_mm_andnot_pd(S, v0), M0);
        M1 = _mm_max_pd(_mm_andnot_pd(S, v1), M1);
    }
    double mx = Max128(_mm_max_pd(M0, M1));
    for (; c < m; c++) {
        double t = f * p[c];
        double v = a[c] - t;
        a[c] = v;
        if (std::fabs(v) > mx)
            mx = std::fabs(v);
    }
    return mx;
}

__attribute__((target("sse2"))) static void Update2SSE2(double *a, double *b, const double *p, double f, double g,
                                                        int m, double *ma, double *mb)
{
    const __m128d F = _mm_set1_pd(f), H = _mm_set1_pd(g), S = _mm_set1_pd(-0.0);
    __m128d M = _mm_set1_pd(-1.0), N = M;
    int c = 0;
    for (; c + 2 <= m; c += 2) {
        __m128d P = _mm_loadu_pd(p + c);
        __m128d v = _mm_sub_pd(_mm_loadu_pd(a + c), _mm_mul_pd(F, P));
        __m128d w = _mm_sub_pd(_mm_loadu_pd(b + c), _mm_mul_pd(H, P));
        _mm_storeu_pd(a + c, v);
        _mm_storeu_pd(b + c, w);
        M = _mm_max_pd(_mm_andnot_pd(S, v), M);
        N = _mm_max_pd(_mm_andnot_pd(S, w), N);
    }
    *ma = Max128(M);
    *mb = Max128(N);
    if (c < m) { /* the last entry */
        double v = a[c] - f * p[c], w = b[c] - g * p[c];
        a[c] = v;
        b[c] = w;
        if (std::fabs(v) > *ma)
            *ma = std::fabs(v);
        if (std::fabs(w) > *mb)
            *mb = std::fabs(w);
    }
}

__attribute__((target("sse2"))) static double MaxSSE2(const double *a, int m)
{
    const __m128d S = _mm_set1_pd(-0.0);
    __m128d M0 = _mm_set1_pd(-1.0), M1 = M0;
    int c = 0;
    for (; c + 4 <= m; c += 4) {
        M0 = _mm_max_pd(_mm_andnot_pd(S, _mm_loadu_pd(a + c)), M0);
        M1 = _mm_max_pd(_mm_andnot_pd(S, _mm_loadu_pd(a + c + 2)), M1);
    }
    double mx = Max128(_mm_max_pd(M0, M1));
    for (; c < m; c++)
        if (std::fabs(a[c]) > mx)
            mx = std::fabs(a[c]);
    return mx;
}

/* ---- AVX2: four entries at a time ---- */

__attribute__((target("avx2"))) static double Max256(__m256d v)
{
    __m128d h = _mm_max_pd(_mm256_castpd256_pd128(v), _mm256_extractf128_pd(v, 1));
    return _mm_cvtsd_f64(_mm_max_sd(h, _mm_unpackhi_pd(h, h)));
}

__attribute__((target("avx2"))) static double UpdateAVX2(double *a, const double *p, double f, int m)
{
    const __m256d F = _mm256_set1_pd(f), S = _mm256_set1_pd(-0.0);
    __m256d M0 = _mm256_set1_pd(-1.0), M1 = M0;
    int c = 0;
    for (; c + 8 <= m; c += 8) {
        __m256d v0 = _mm256_sub_pd(_mm256_loadu_pd(a + c), _mm256_mul_pd(F, _mm256_loadu_pd(p + c)));
        __m256d v1 = _mm256_sub_pd(_mm256_loadu_pd(a + c + 4), _mm256_mul_pd(F, _mm256_loadu_pd(p + c + 4)));
        _mm256_storeu_pd(a + c, v0);
        _mm256_storeu_pd(a + c + 4, v1);
        M0 = _mm256_max_pd(_mm256_andnot_pd(S, v0), M0);
        M1 = _mm256_max_pd(_mm256_andnot_pd(S, v1), M1);
    }
    double mx = Max256(_mm256_max_pd(M0, M1));
    for (; c < m; c++) {
        double t = f * p[c];
        double v = a[c] - t;
        a[c] = v;
        if (std::fabs(v) > mx)
            mx = std::fabs(v);
    }
    return mx;
}

__attribute__((target("avx2"))) static void Update2AVX2(double *a, double *b, const double *p, double f, double g,
                                                        int m, double *ma, double *mb)
{
    const __m256d F = _mm256_set1_pd(f), H = _mm256_set1_pd(g), S = _mm256_set1_pd(-0.0);
    __m256d M = _mm256_set1_pd(-1.0), N = M;
    int c = 0;
    for (; c + 4 <= m; c += 4) {
        __m256d P = _mm256_loadu_pd(p + c);
        __m256d v = _mm256_sub_pd(_mm256_loadu_pd(a + c), _mm256_mul_pd(F, P));
        __m256d w = _mm256_sub_pd(_mm256_loadu_pd(b + c), _mm256_mul_pd(H, P));
        _mm256_storeu_pd(a + c, v);
        _mm256_storeu_pd(b + c, w);
        M = _mm256_max_pd(_mm256_andnot_pd(S, v), M);
        N = _mm256_max_pd(_mm256_andnot_pd(S, w), N);
    }
    double x = Max256(M), y = Max256(N);
    for (; c < m; c++) {
        double v = a[c] - f * p[c], w = b[c] - g * p[c];
        a[c] = v;
        b[c] = w;
        if (std::fabs(v) > x)
            x = std::fabs(v);
        if (std::fabs(w) > y)
            y = std::fabs(w);
    }
    *ma = x;
    *mb = y;
}

/* a skipped step subtracts +0 (the product masked to zero bits), which
   leaves every value as it was, -0 and NaN included */
__attribute__((target("avx2"))) static void ColumnAVX2(double *a, const double *f, double u, int m)
{
    const __m256d S = _mm256_set1_pd(-0.0), T = _mm256_set1_pd(DBL_MIN), w = _mm256_set1_pd(u);
    int r = 0;
    for (; r + 4 <= m; r += 4) {
        __m256d g = _mm256_loadu_pd(f + r);
        __m256d k = _mm256_cmp_pd(_mm256_andnot_pd(S, g), T, _CMP_NLT_UQ);
        _mm256_storeu_pd(a + r, _mm256_sub_pd(_mm256_loadu_pd(a + r), _mm256_and_pd(_mm256_mul_pd(g, w), k)));
    }
    ColumnScalar(a + r, f + r, u, m - r);
}

__attribute__((target("avx2"))) static int AboveAVX2(const double *a, int m, double th)
{
    const __m256d S = _mm256_set1_pd(-0.0), T = _mm256_set1_pd(th);
    int c = 0;
    for (; c + 8 <= m; c += 8) {
        __m256d x = _mm256_cmp_pd(_mm256_andnot_pd(S, _mm256_loadu_pd(a + c)), T, _CMP_GT_OQ);
        __m256d y = _mm256_cmp_pd(_mm256_andnot_pd(S, _mm256_loadu_pd(a + c + 4)), T, _CMP_GT_OQ);
        if (_mm256_movemask_pd(_mm256_or_pd(x, y)))
            break;
    }
    return c + AboveScalar(a + c, m - c, th);
}

__attribute__((target("avx2"))) static double MaxAVX2(const double *a, int m)
{
    const __m256d S = _mm256_set1_pd(-0.0);
    __m256d M0 = _mm256_set1_pd(-1.0), M1 = M0;
    int c = 0;
    for (; c + 8 <= m; c += 8) {
        M0 = _mm256_max_pd(_mm256_andnot_pd(S, _mm256_loadu_pd(a + c)), M0);
        M1 = _mm256_max_pd(_mm256_andnot_pd(S, _mm256_loadu_pd(a + c + 4)), M1);
    }
    double mx = Max256(_mm256_max_pd(M0, M1));
    for (; c < m; c++)
        if (std::fabs(a[c]) > mx)
            mx = std::fabs(a[c]);
    return mx;
}

/* R rows by 8 entries held in registers through all m steps; a skipped step
   subtracts +0 (the product masked to zero bits), which leaves every value
   as it was, -0 and NaN included */
template <int R>
__attribute__((target("avx2"))) static int BlockTileAVX2(double *const *a, const double *f, int ldf,
                                                         const double *u, int ldu, int m, int c0, int c1)
{
    __m256d M[R][BlockSteps];
    double F[R][BlockSteps]; /* the multipliers at hand, f being strided */
    #pragma GCC unroll 4
    for (int t = 0; t < R; t++)
        for (int i = 0; i < m; i++) {
            F[t][i] = f[t + i * ldf];
            M[t][i] = _mm256_castsi256_pd(_mm256_set1_epi64x(std::fabs(F[t][i]) < DBL_MIN ? 0 : -1));
        }
    int c = c0;
    for (; c + 8 <= c1; c += 8) {
        __m256d x[R][2];
        #pragma GCC unroll 4
        for (int t = 0; t < R; t++) {
            x[t][0] = _mm256_loadu_pd(a[t] + c);
            x[t][1] = _mm256_loadu_pd(a[t] + c + 4);
        }
        const double *ui = u + c;
        for (int i = 0; i < m; i++, ui += ldu) {
            __m256d u0 = _mm256_loadu_pd(ui), u1 = _mm256_loadu_pd(ui + 4);
            #pragma GCC unroll 4
            for (int t = 0; t < R; t++) {
                __m256d g = _mm256_broadcast_sd(&F[t][i]);
                x[t][0] = _mm256_sub_pd(x[t][0], _mm256_and_pd(_mm256_mul_pd(g, u0), M[t][i]));
                x[t][1] = _mm256_sub_pd(x[t][1], _mm256_and_pd(_mm256_mul_pd(g, u1), M[t][i]));
            }
        }
        #pragma GCC unroll 4
        for (int t = 0; t < R; t++) {
            _mm256_storeu_pd(a[t] + c, x[t][0]);
            _mm256_storeu_pd(a[t] + c + 4, x[t][1]);
        }
    }
    return c;
}

__attribute__((target("avx2"))) static void BlockAVX2(double *const *a, int nr, const double *f, int ldf,
                                                      const double *u, int ldu, int m, int c0, int c1)
{
    int c = nr == 4   ? BlockTileAVX2<4>(a, f, ldf, u, ldu, m, c0, c1)
            : nr == 3 ? BlockTileAVX2<3>(a, f, ldf, u, ldu, m, c0, c1)
            : nr == 2 ? BlockTileAVX2<2>(a, f, ldf, u, ldu, m, c0, c1)
                      : BlockTileAVX2<1>(a, f, ldf, u, ldu, m, c0, c1);
    assert(c >= c0 && c <= c1 && c1 - c < 8); /* the tail: less than a tile */
    BlockScalar(a, nr, f, ldf, u, ldu, m, c, c1);
}

/* ---- AVX-512: eight entries at a time, the ragged ends under a mask ---- */

/* GCC 12's own intrinsics fill unused lanes from a deliberately undefined
   vector and then warn about it */
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

/* the first n of eight lanes, n <= 8 */
__attribute__((target("avx512f"))) static __mmask8 LaneMask(int n)
{
    assert(n >= 0 && n <= 8);
    return (__mmask8)((1u << n) - 1u);
}

__attribute__((target("avx512f"))) static double UpdateAVX512(double *a, const double *p, double f, int m)
{
    const __m512d F = _mm512_set1_pd(f);
    __m512d M0 = _mm512_set1_pd(-1.0), M1 = M0;
    int c = 0;
    /* first the entries up to a 64-byte boundary of a, so that the stores
       of the main loop never split a cache line */
    int lead = (int)((64 - ((uintptr_t)a & 63)) & 63) / 8;
    if (lead > m)
        lead = m;
    assert(lead >= 0 && lead < 8 && (lead == m || ((uintptr_t)(a + lead) & 63) == 0));
    if (lead > 0) {
        __mmask8 k = LaneMask(lead);
        __m512d v = _mm512_sub_pd(_mm512_maskz_loadu_pd(k, a), _mm512_mul_pd(F, _mm512_maskz_loadu_pd(k, p)));
        _mm512_mask_storeu_pd(a, k, v);
        M0 = _mm512_mask_max_pd(M0, k, _mm512_abs_pd(v), M0);
        c = lead;
    }
    for (; c + 16 <= m; c += 16) {
        __m512d v0 = _mm512_sub_pd(_mm512_load_pd(a + c), _mm512_mul_pd(F, _mm512_loadu_pd(p + c)));
        __m512d v1 = _mm512_sub_pd(_mm512_load_pd(a + c + 8), _mm512_mul_pd(F, _mm512_loadu_pd(p + c + 8)));
        _mm512_store_pd(a + c, v0);
        _mm512_store_pd(a + c + 8, v1);
        M0 = _mm512_max_pd(_mm512_abs_pd(v0), M0);
        M1 = _mm512_max_pd(_mm512_abs_pd(v1), M1);
    }
    for (; c < m; c += 8) {
        __mmask8 k = m - c >= 8 ? (__mmask8)0xFF : LaneMask(m - c);
        __m512d v = _mm512_sub_pd(_mm512_maskz_loadu_pd(k, a + c), _mm512_mul_pd(F, _mm512_maskz_loadu_pd(k, p + c)));
        _mm512_mask_storeu_pd(a + c, k, v);
        M1 = _mm512_mask_max_pd(M1, k, _mm512_abs_pd(v), M1);
    }
    return _mm512_reduce_max_pd(_mm512_max_pd(M0, M1));
}

__attribute__((target("avx512f"))) static void Update2AVX512(double *a, double *b, const double *p, double f,
                                                             double g, int m, double *ma, double *mb)
{
    const __m512d F = _mm512_set1_pd(f), H = _mm512_set1_pd(g);
    __m512d M = _mm512_set1_pd(-1.0), N = M;
    for (int c = 0; c < m; c += 8) {
        __mmask8 k = m - c >= 8 ? (__mmask8)0xFF : LaneMask(m - c);
        __m512d P = _mm512_maskz_loadu_pd(k, p + c);
        __m512d v = _mm512_sub_pd(_mm512_maskz_loadu_pd(k, a + c), _mm512_mul_pd(F, P));
        __m512d w = _mm512_sub_pd(_mm512_maskz_loadu_pd(k, b + c), _mm512_mul_pd(H, P));
        _mm512_mask_storeu_pd(a + c, k, v);
        _mm512_mask_storeu_pd(b + c, k, w);
        M = _mm512_mask_max_pd(M, k, _mm512_abs_pd(v), M);
        N = _mm512_mask_max_pd(N, k, _mm512_abs_pd(w), N);
    }
    *ma = _mm512_reduce_max_pd(M);
    *mb = _mm512_reduce_max_pd(N);
}

__attribute__((target("avx512f"))) static double MaxAVX512(const double *a, int m)
{
    __m512d M0 = _mm512_set1_pd(-1.0), M1 = M0;
    int c = 0;
    for (; c + 16 <= m; c += 16) {
        M0 = _mm512_max_pd(_mm512_abs_pd(_mm512_loadu_pd(a + c)), M0);
        M1 = _mm512_max_pd(_mm512_abs_pd(_mm512_loadu_pd(a + c + 8)), M1);
    }
    for (; c < m; c += 8) {
        __mmask8 k = m - c >= 8 ? (__mmask8)0xFF : LaneMask(m - c);
        M0 = _mm512_mask_max_pd(M0, k, _mm512_abs_pd(_mm512_maskz_loadu_pd(k, a + c)), M0);
    }
    return _mm512_reduce_max_pd(_mm512_max_pd(M0, M1));
}

/* a skipped step leaves its lanes as they were under a zero mask */
__attribute__((target("avx512f"))) static void ColumnAVX512(double *a, const double *f, double u, int m)
{
    const __m512d T = _mm512_set1_pd(DBL_MIN), w = _mm512_set1_pd(u);
    for (int r = 0; r < m; r += 8) {
        __mmask8 l = m - r >= 8 ? (__mmask8)0xFF : LaneMask(m - r);
        __m512d g = _mm512_maskz_loadu_pd(l, f + r);
        __mmask8 k = _mm512_mask_cmp_pd_mask(l, _mm512_abs_pd(g), T, _CMP_NLT_UQ);
        __m512d x = _mm512_maskz_loadu_pd(l, a + r);
        _mm512_mask_storeu_pd(a + r, k, _mm512_sub_pd(x, _mm512_mul_pd(g, w)));
    }
}

__attribute__((target("avx512f"))) static int AboveAVX512(const double *a, int m, double th)
{
    const __m512d T = _mm512_set1_pd(th);
    int c = 0;
    for (; c + 16 <= m; c += 16) {
        __mmask8 x = _mm512_cmp_pd_mask(_mm512_abs_pd(_mm512_loadu_pd(a + c)), T, _CMP_GT_OQ);
        __mmask8 y = _mm512_cmp_pd_mask(_mm512_abs_pd(_mm512_loadu_pd(a + c + 8)), T, _CMP_GT_OQ);
        if (x | y)
            break;
    }
    return c + AboveScalar(a + c, m - c, th);
}

/* R rows by V vectors of entries from column c held in registers through all
   m steps, lanes outside k[v] neither read nor written; a skipped step leaves
   its lanes as they were under a zero mask */
template <int R, int V, bool Ragged>
__attribute__((target("avx512f"), always_inline)) static inline void
TileAVX512(double *const *a, const double (*F)[BlockSteps], const __mmask8 (*M)[BlockSteps], const double *u,
           int ldu, int m, int c, const __mmask8 *k)
{
    __m512d x[R][V];
    #pragma GCC unroll 8
    for (int t = 0; t < R; t++)
        #pragma GCC unroll 8
        for (int v = 0; v < V; v++)
            x[t][v] = Ragged ? _mm512_maskz_loadu_pd(k[v], a[t] + c + 8 * v) : _mm512_loadu_pd(a[t] + c + 8 * v);
    const double *ui = u + c;
    for (int i = 0; i < m; i++, ui += ldu) {
        __m512d w[V];
        #pragma GCC unroll 8
        for (int v = 0; v < V; v++)
            w[v] = Ragged ? _mm512_maskz_loadu_pd(k[v], ui + 8 * v) : _mm512_loadu_pd(ui + 8 * v);
        #pragma GCC unroll 8
        for (int t = 0; t < R; t++) {
            __m512d g = _mm512_set1_pd(F[t][i]);
            #pragma GCC unroll 8
            for (int v = 0; v < V; v++)
                x[t][v] = _mm512_mask_sub_pd(x[t][v], M[t][i], x[t][v], _mm512_mul_pd(g, w[v]));
        }
    }
    #pragma GCC unroll 8
    for (int t = 0; t < R; t++)
        #pragma GCC unroll 8
        for (int v = 0; v < V; v++)
            if (Ragged)
                _mm512_mask_storeu_pd(a[t] + c + 8 * v, k[v], x[t][v]);
            else
                _mm512_storeu_pd(a[t] + c + 8 * v, x[t][v]);
}

/* the block update of R rows: tiles of V vectors (a single row takes twice
   as many, so that enough independent sums hide the latency of each), the
   last tile under masks */
template <int R>
__attribute__((target("avx512f"))) static void BlockRowsAVX512(double *const *a, const double *f, int ldf,
                                                              const double *u, int ldu, int m, int c0, int c1)
{
    enum { V = R == 1 ? 8 : 4 };
    __mmask8 M[R][BlockSteps];
    double F[R][BlockSteps]; /* the multipliers at hand, f being strided */
    #pragma GCC unroll 4
    for (int t = 0; t < R; t++)
        for (int i = 0; i < m; i++) {
            F[t][i] = f[t + i * ldf];
            M[t][i] = std::fabs(F[t][i]) < DBL_MIN ? 0 : 0xFF;
        }
    int c = c0;
    for (; c + 8 * V <= c1; c += 8 * V)
        TileAVX512<R, V, false>(a, F, M, u, ldu, m, c, NULL);
    if (c < c1) {
        __mmask8 k[V];
        for (int v = 0; v < V; v++) {
            int l = c1 - c - 8 * v;
            k[v] = l >= 8 ? (__mmask8)0xFF : l > 0 ? LaneMask(l) : 0;
        }
        TileAVX512<R, V, true>(a, F, M, u, ldu, m, c, k);
    }
}

__attribute__((target("avx512f"))) static void BlockAVX512(double *const *a, int nr, const double *f, int ldf,
                                                           const double *u, int ldu, int m, int c0, int c1)
{
    if (nr == 4)
        BlockRowsAVX512<4>(a, f, ldf, u, ldu, m, c0, c1);
    else if (nr == 3)
        BlockRowsAVX512<3>(a, f, ldf, u, ldu, m, c0, c1);
    else if (nr == 2)
        BlockRowsAVX512<2>(a, f, ldf, u, ldu, m, c0, c1);
    else
        BlockRowsAVX512<1>(a, f, ldf, u, ldu, m, c0, c1);
}

#endif /* KAVOR_X86 */

static const RowKernels Sets[IsaCount] = {
    {UpdateScalar, Update2Scalar, MaxScalar, AboveScalar, BlockScalar, ColumnScalar, "scalar"},
#ifdef KAVOR_X86
    {UpdateSSE2, Update2SSE2, MaxSSE2, AboveScalar, BlockScalar, ColumnScalar, "SSE2"},
    {UpdateAVX2, Update2AVX2, MaxAVX2, AboveAVX2, BlockAVX2, ColumnAVX2, "AVX2"},
    {UpdateAVX512, Update2AVX512, MaxAVX512, AboveAVX512, BlockAVX512, ColumnAVX512, "AVX-512"},
#else
    {NULL, NULL, NULL, NULL, NULL, NULL, "SSE2"},
    {NULL, NULL, NULL, NULL, NULL, NULL, "AVX2"},
    {NULL, NULL, NULL, NULL, NULL, NULL, "AVX-512"},
#endif
};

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
