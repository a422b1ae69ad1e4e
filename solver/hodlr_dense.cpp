/* hodlr_dense.cpp: the small dense kernels of the hierarchical solver,
 * each in one fixed order of operations, so that every width of the lanes
 * and every machine gives the same bits: dot products, products of
 * matrices, LU with partial pivoting and its solves, and the
 * interpolative decomposition by Householder QR with column pivoting.
 */
#include "solver/hodlr_parts.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#include "base/diag.h"
#include "model/model.h"
#include "solver/isa.h"
#include "solver/rowkernels.h"

namespace hodlr {

/* the dot product of u and v over n entries, summed in sixteen fixed
   partial sums (entry r into sum r mod 16), then those pairwise in a fixed
   tree: the same bits at every width and on every machine */
struct DotLanes {
    template <class V> static KAVOR_INLINE double Run(const double *u, const double *v, int n)
    {
        enum { W = sizeof(V) / sizeof(double), K = 16 / W };
        V acc[K];
        for (int q = 0; q < K; q++)
            acc[q] = V{};
        int r = 0;
        for (; r + 16 <= n; r += 16)
            #pragma GCC unroll 16
            for (int q = 0; q < K; q++) {
                V a, b;
                std::memcpy(&a, u + r + q * W, sizeof a);
                std::memcpy(&b, v + r + q * W, sizeof b);
                acc[q] += a * b;
            }
        double p[16];
        std::memcpy(p, acc, sizeof p);
        for (int q = 0; r < n; r++, q++)
            p[q] += u[r] * v[r];
        for (int w = 8; w >= 1; w /= 2)
            for (int q = 0; q < w; q++)
                p[q] += p[q + w];
        return p[0];
    }
};

double Dot(const double *u, const double *v, int n)
{
    return OnLanes<DotLanes, double (*)(const double *, const double *, int)>::For(Isa())(u, v, n);
}

/* C (m x n) += s A (m x k) B (k x n), all row-major with their own leading
   dimensions (n <= ldb): each entry of C takes its products in the order of
   k, one product and one sum each, through the elimination's block kernel
   (c - (-(s a)) b is c + (s a) b to the bit), four rows of C at a time over
   a panel of at most BlockSteps rows of B; a product whose factor s a is
   below DBL_MIN is left out.  A single contiguous column, the solves' and
   products' vectors, takes a dot product a row instead */
void Gemm(int m, int n, int k, double s, const double *A, int lda, const double *B, int ldb, double *C,
                 int ldc)
{
    assert(n <= ldb || k == 0);
    if (n <= 0)
        return;
    if (n == 1 && ldb == 1) {
        /* one column: a dot product a row */
        for (int i = 0; i < m; i++)
            C[(size_t)i * ldc] += s * Dot(A + (size_t)i * lda, B, k);
        return;
    }
    const RowKernels *K = Kernels();
    double F[4 * BlockSteps];
    bool big = (size_t)m * n >= 16384; /* a step of a millisecond or so */
    for (int q0 = 0; q0 < k; q0 += BlockSteps) {
        if (big)
            StopHere();
        int st = std::min((int)BlockSteps, k - q0);
        for (int i = 0; i < m; i += 4) {
            int nr = std::min(4, m - i);
            double *rows[4];
            for (int t = 0; t < nr; t++) {
                rows[t] = C + (size_t)(i + t) * ldc;
                for (int q = 0; q < st; q++)
                    F[t + q * nr] = -(s * A[(size_t)(i + t) * lda + q0 + q]);
            }
            K->block(rows, nr, F, nr, B + (size_t)q0 * ldb, ldb, st, 0, n);
        }
    }
}

/* LU of the n x n row-major A with partial pivoting (the first of equal
   magnitudes); false on a pivot at the noise floor of its column: 4 n eps
   of the column's largest entry, or rel of it where that is more.  Each
   column is measured against itself, since the columns of dU/dN and of U
   differ in size by an element's length */
bool Factor(const Fast *fs, double *A, int n, int *piv, double rel)
{
    double *floor = Reals(fs, CodeWork, (size_t)n);
    const double level = std::max(4.0 * n * 2.220446049250313e-16, rel);
    for (int c = 0; c < n; c++)
        floor[c] = 0;
    for (int q = 0; q < n; q++)
        for (int c = 0; c < n; c++)
            floor[c] = std::max(floor[c], std::fabs(A[(size_t)q * n + c]));
    for (int c = 0; c < n; c++)
        floor[c] *= level;
    const RowKernels *K = Kernels();
    for (int k = 0; k < n; k++) {
        if (k % 16 == 0)
            StopHere();
        int p = k;
        for (int r = k + 1; r < n; r++)
            if (std::fabs(A[(size_t)r * n + k]) > std::fabs(A[(size_t)p * n + k]))
                p = r;
        piv[k] = p;
        if (!(std::fabs(A[(size_t)p * n + k]) > floor[k])) {
            Drop(fs, floor);
            return false;
        }
        if (p != k)
            for (int c = 0; c < n; c++)
                std::swap(A[(size_t)k * n + c], A[(size_t)p * n + c]);
        double d = A[(size_t)k * n + k];
        for (int r = k + 1; r < n; r++) {
            double f = A[(size_t)r * n + k] / d;
            A[(size_t)r * n + k] = f;
            if (f != 0)
                K->update(A + (size_t)r * n + k + 1, A + (size_t)k * n + k + 1, f, n - k - 1);
        }
    }
    Drop(fs, floor);
    return true;
}

/* y += B x, B the n x n matrix whose LU with partial pivoting Factor left
   in A: B = P^T L U, so U x, then L of that from the last row up (each row
   takes the rows above it, not yet overwritten), then the rows' exchanges
   undone from the last; each row's sum a dot product */
void LuProduct(const Fast *fs, const double *A, const int *piv, int n, const double *x, double *y)
{
    double *z = Reals(fs, CodeWork, (size_t)n);
    for (int i = 0; i < n; i++)
        z[i] = Dot(A + (size_t)i * n + i, x + i, n - i);
    for (int i = n - 1; i > 0; i--)
        z[i] += Dot(A + (size_t)i * n, z, i);
    for (int k = n - 1; k >= 0; k--)
        std::swap(z[k], z[piv[k]]);
    for (int i = 0; i < n; i++)
        y[i] += z[i];
    Drop(fs, z);
}

/* solves with the LU of Factor for the m right-hand sides in Y (n x m):
   each row of Y takes the rows above (below) it in order, through the
   elimination's block kernel; a multiplier below DBL_MIN is left out.  A
   single right-hand side takes a dot product a row instead */
void LuSolve(const double *A, const int *piv, int n, double *Y, int m)
{
    const RowKernels *K = Kernels();
    for (int k = 0; k < n; k++)
        if (piv[k] != k)
            for (int j = 0; j < m; j++)
                std::swap(Y[(size_t)k * m + j], Y[(size_t)piv[k] * m + j]);
    if (m == 1) {
        /* one column: a dot product a row */
        for (int r = 1; r < n; r++)
            Y[r] -= Dot(A + (size_t)r * n, Y, r);
        for (int r = n - 1; r >= 0; r--)
            Y[r] = (Y[r] - Dot(A + (size_t)r * n + r + 1, Y + r + 1, n - r - 1)) / A[(size_t)r * n + r];
        return;
    }
    for (int r = 1; r < n; r++) {
        if (r % 64 == 0)
            StopHere();
        double *y = Y + (size_t)r * m;
        for (int k0 = 0; k0 < r; k0 += BlockSteps)
            K->block(&y, 1, A + (size_t)r * n + k0, 1, Y + (size_t)k0 * m, m, std::min((int)BlockSteps, r - k0), 0, m);
    }
    for (int r = n - 1; r >= 0; r--) {
        if (r % 64 == 0)
            StopHere();
        double *y = Y + (size_t)r * m;
        for (int k0 = r + 1; k0 < n; k0 += BlockSteps)
            K->block(&y, 1, A + (size_t)r * n + k0, 1, Y + (size_t)k0 * m, m, std::min((int)BlockSteps, n - k0), 0, m);
        double d = A[(size_t)r * n + r];
        for (int j = 0; j < m; j++)
            y[j] /= d;
    }
}

/* Interpolative decomposition of the n candidate vectors of length f in W
   (candidate c at W + c f), by Householder QR with column pivoting (ties to
   the first), stopped where the largest remaining norm falls to tol times
   the first.  Returns the rank k; perm lists the candidates, the skeleton
   first; T (k x (n - k), row-major) gives candidate perm[k + j] as
   sum_i T[i][j] candidate perm[i].  W is destroyed. */
int Decompose(const Fast *fs, double *W, int f, int n, double tol, int *perm, double *T)
{
    /* the squared norms of what is left of each candidate, brought down by
       each step and computed anew when they have fallen by 10^8, and their
       value at that computation */
    double *norm = Reals(fs, CodeWork, n), *base = Reals(fs, CodeWork, n);
    for (int c = 0; c < n; c++) {
        const double *v = W + (size_t)c * f;
        norm[c] = base[c] = Dot(v, v, f);
        perm[c] = c;
    }
    const RowKernels *K = Kernels();
    int k = 0;
    double first = 0;
    for (; k < std::min(f, n); k++) {
        StopPoint(fs->run);
        int p = k;
        for (int c = k + 1; c < n; c++)
            if (norm[c] > norm[p])
                p = c;
        double nk = std::sqrt(norm[p]);
        if (k == 0)
            first = nk;
        if (!(nk > tol * first) || nk == 0)
            break;
        if (p != k) {
            std::swap(perm[k], perm[p]);
            std::swap(norm[k], norm[p]);
            std::swap(base[k], base[p]);
            std::swap_ranges(W + (size_t)k * f, W + (size_t)(k + 1) * f, W + (size_t)p * f);
        }
        /* the reflection that takes v[k..f) to (alpha, 0, ...) */
        double *v = W + (size_t)k * f;
        double tail = Dot(v + k + 1, v + k + 1, f - k - 1);
        nk = std::sqrt(v[k] * v[k] + tail);
        double alpha = v[k] >= 0 ? -nk : nk;
        double u0 = v[k] - alpha, uu = u0 * u0 + tail;
        if (uu > 0)
            for (int c = k + 1; c < n; c++) {
                double *w = W + (size_t)c * f;
                double d = u0 * w[k] + Dot(v + k + 1, w + k + 1, f - k - 1);
                double t = 2 * d / uu;
                w[k] -= t * u0;
                K->update(w + k + 1, v + k + 1, t, f - k - 1);
                norm[c] -= w[k] * w[k];
                if (norm[c] < 1e-8 * base[c]) {
                    norm[c] = base[c] = Dot(w + k + 1, w + k + 1, f - k - 1);
                }
            }
        v[k] = alpha;
    }
    /* R11 T = R12, R's column c in W's candidate c, rows 0..k-1 */
    for (int j = 0; j < n - k; j++) {
        const double *w = W + (size_t)(k + j) * f;
        for (int i = k - 1; i >= 0; i--) {
            double s = w[i];
            for (int q = i + 1; q < k; q++)
                s -= W[(size_t)q * f + i] * T[(size_t)q * (n - k) + j];
            T[(size_t)i * (n - k) + j] = s / W[(size_t)i * f + i];
        }
    }
    Drop(fs, norm);
    Drop(fs, base);
    return k;
}

enum { Panel = 32 }; /* reflections applied to the rest of the vectors at once */

/* The reflection of the vector v (length m) that takes it to (alpha, 0,
   ...): v becomes u = v - alpha e1, and the return is 2 / (u . u), 0 for a
   vector of zeros */
static double Reflector(double *v, int m, double *alpha)
{
    double tail = Dot(v + 1, v + 1, m - 1), nk = std::sqrt(v[0] * v[0] + tail);
    *alpha = v[0] >= 0 ? -nk : nk;
    v[0] -= *alpha;
    double uu = v[0] * v[0] + tail;
    return uu > 0 ? 2 / uu : 0;
}

/* The n vectors of length f in W (vector c at W + c f) taken to their
   triangle by Householder reflections, R = Q^T W, into Rt (vector c at
   Rt + c r, r = min(f, n), zeros below the diagonal): the reflections of a
   panel of vectors are found one by one on the panel, then applied to the
   vectors after it at once as I - V T^T V^T, two products of the block
   kernel.  The norms, and so the decomposition of R, are those of W; only
   the vectors R has are fewer.  W is destroyed. */
void Triangle(const Fast *fs, double *W, int f, int n, double *Rt)
{
    const int r = std::min(f, n);
    double *tau = Reals(fs, CodeWork, r), *alpha = Reals(fs, CodeWork, r);
    double *Vr = Reals(fs, CodeWork, (size_t)Panel * f), *Vt = Reals(fs, CodeWork, (size_t)f * Panel);
    double *Tm = Reals(fs, CodeWork, Panel * Panel), *X = Reals(fs, CodeWork, (size_t)n * Panel),
           *Y = Reals(fs, CodeWork, (size_t)n * Panel);
    const RowKernels *K = Kernels();
    for (int k0 = 0; k0 < r; k0 += Panel) {
        StopPoint(fs->run);
        int nb = std::min((int)Panel, r - k0), fr = f - k0, rest = n - k0 - nb;
        for (int j = 0; j < nb; j++) {
            int k = k0 + j;
            double *v = W + (size_t)k * f + k;
            tau[k] = Reflector(v, f - k, &alpha[k]);
            for (int c = k + 1; c < k0 + nb; c++) {
                double *w = W + (size_t)c * f + k;
                double t = tau[k] * Dot(v, w, f - k);
                K->update(w, v, t, f - k);
            }
        }
        if (rest <= 0)
            continue;
        /* V by rows (nb x fr) and by columns (fr x nb), zeros above the
           reflections' first entries; T upper triangular, the panel's
           reflections H_0 ... H_nb-1 = I - V T V^T */
        std::fill(Vr, Vr + (size_t)nb * fr, 0.0);
        for (int j = 0; j < nb; j++)
            std::memcpy(Vr + (size_t)j * fr + j, W + (size_t)(k0 + j) * f + k0 + j, sizeof(double) * (fr - j));
        for (int q = 0; q < fr; q++)
            for (int j = 0; j < nb; j++)
                Vt[(size_t)q * nb + j] = Vr[(size_t)j * fr + q];
        std::fill(Tm, Tm + Panel * Panel, 0.0);
        for (int j = 0; j < nb; j++) {
            double z[Panel];
            for (int i = 0; i < j; i++)
                z[i] = Dot(Vr + (size_t)i * fr + j, Vr + (size_t)j * fr + j, fr - j);
            for (int i = 0; i < j; i++) {
                double sum = 0;
                for (int q = i; q < j; q++)
                    sum += Tm[i * Panel + q] * z[q];
                Tm[i * Panel + j] = -tau[k0 + j] * sum;
            }
            Tm[j * Panel + j] = tau[k0 + j];
        }
        /* the rest: W <- W - V (T^T (V^T W)), by rows of candidates:
           X = W^T V, Y = X T, W^T <- W^T - Y V^T */
        double *Wr = W + (size_t)(k0 + nb) * f + k0;
        std::fill(X, X + (size_t)rest * nb, 0.0);
        std::fill(Y, Y + (size_t)rest * nb, 0.0);
        Gemm(rest, nb, fr, 1.0, Wr, f, Vt, nb, X, nb);
        Gemm(rest, nb, nb, 1.0, X, nb, Tm, Panel, Y, nb);
        Gemm(rest, fr, nb, -1.0, Y, nb, Vr, fr, Wr, f);
    }
    for (int c = 0; c < n; c++) {
        double *o = Rt + (size_t)c * r;
        const double *w = W + (size_t)c * f;
        for (int i = 0; i < r; i++)
            o[i] = i < c ? w[i] : i == c ? alpha[c] : 0.0;
    }
    void *b[] = {tau, alpha, Vr, Vt, Tm, X, Y};
    for (void *p : b)
        Drop(fs, p);
}

} // namespace hodlr
