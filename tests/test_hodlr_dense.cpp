/* test_hodlr_dense.cpp: the hierarchical solver's small dense kernels on
 * matrices of their own: the LU's floors, one per column, and the product
 * by a matrix kept as its LU.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "harness.h"
#include "solver/hodlr_parts.h"

namespace {

/* a Fast that holds nothing but what the kernels' blocks need */
struct Kernels {
    std::mutex lock;
    uint64_t held = 0;
    hodlr::Fast f;
    Kernels()
    {
        LoadModel("three nodes\n3 0\n0 0 0 1\n1 0 0 1\n0 1 3 1\n");
        std::memset(&f, 0, sizeof f);
        f.run = TheRun, f.lock = &lock, f.held = &held;
    }
};

/* an n x n matrix of entries in (-1, 1) from a fixed sequence, the
   diagonal raised by d, column j times scale[j] */
std::vector<double> Matrix(int n, double d, const std::vector<double> &scale)
{
    std::vector<double> A((size_t)n * n);
    unsigned long long r = 88172645463325252ull;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            r ^= r << 13, r ^= r >> 7, r ^= r << 17;
            A[(size_t)i * n + j] = ((double)(r >> 11) / 9007199254740992.0 * 2 - 1 + (i == j ? d : 0)) * scale[j];
        }
    return A;
}

} // namespace

/* The product by a matrix kept as its LU (the leaves' blocks in the
   condition estimate) is the product by the matrix, with its rows'
   exchanges: on matrices whose pivoting exchanges rows, against the sums
   of the matrix itself. */
TEST(HierarchicalKernels, ProductByTheLuIsByTheMatrix)
{
    Kernels k;
    for (int n : {1, 7, 37}) {
        std::vector<double> B = Matrix(n, 0.0, std::vector<double>(n, 1.0)), A = B, x(n), y(n, 0.5), want(n, 0.5);
        std::vector<int> piv(n);
        ASSERT_TRUE(hodlr::Factor(&k.f, A.data(), n, piv.data(), 0));
        int moved = 0;
        for (int i = 0; i < n; i++)
            moved += piv[i] != i, x[i] = std::cos(1.0 + i);
        if (n > 1)
            EXPECT_GT(moved, 0);
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++)
                want[i] += B[(size_t)i * n + j] * x[j];
        hodlr::LuProduct(&k.f, A.data(), piv.data(), n, x.data(), y.data());
        for (int i = 0; i < n; i++)
            EXPECT_NEAR(y[i], want[i], 1e-13 * n) << "n " << n << " row " << i;
    }
}

/* The pivots' floor follows each column: a regular matrix whose columns
   differ in size by 1e14 (as dU/dN and U columns differ by an element's
   length) factors at a floor of 1e-11, where a floor of the largest entry
   would refuse it; two proportional columns are refused at any scale. */
TEST(HierarchicalKernels, PivotFloorOfEachColumn)
{
    Kernels k;
    const int n = 24;
    std::vector<double> scale(n, 1.0);
    for (int j = 0; j < n; j += 3)
        scale[j] = 1e-14;
    std::vector<int> piv(n);
    std::vector<double> A = Matrix(n, 3.0, scale);
    EXPECT_TRUE(hodlr::Factor(&k.f, A.data(), n, piv.data(), 1e-11));
    for (double s : {1e-14, 1.0, 1e14}) {
        std::vector<double> B = Matrix(n, 3.0, std::vector<double>(n, s));
        for (int i = 0; i < n; i++)
            B[(size_t)i * n + 5] = 2 * B[(size_t)i * n + 9];
        EXPECT_FALSE(hodlr::Factor(&k.f, B.data(), n, piv.data(), 1e-11)) << "scale " << s;
    }
}
