/* test_lanes.cpp: the field and the assembly rows give the same bits at
 * every vector width this processor runs, and the same as the
 * single-element routines, over points that include points on elements
 * and next to nodes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bench/yardstick.h"
#include "base/format.h"
#include "field/field.h"
#include "harness.h"
#include "model/model.h"
#include "solver/assemble.h"
#include "solver/system.h"
#include "solver/elements.h"
#include "solver/integrals.h"
#include "uselanes.h"

namespace {

/* the square 0..4 with a square hole 1.5..2.5 (dU/dT given on part of it)
   and the listed points pts */
std::string Holed(const std::vector<double> &pts)
{
    std::string s = Format("holed\n16 %d\n", (int)pts.size() / 2);
    s += HOLED_SQUARE;
    for (size_t i = 0; i + 1 < pts.size(); i += 2)
        s += Format("%.17g %.17g\n", pts[i], pts[i + 1]);
    return s;
}

/* a grid over the square, points on its elements and on the hole's, and
   points next to nodes at 1e-3 to 1e-9 */
std::vector<double> Points()
{
    std::vector<double> p;
    for (double y = 0.05; y < 4; y += 0.173)
        for (double x = 0.031; x < 4; x += 0.191)
            p.push_back(x), p.push_back(y);
    const double on[][2] = {{0.5, 0}, {2.5, 0}, {4, 1}, {4, 3}, {3, 4}, {0, 3.25}, {1.5, 2}, {2.5, 2}, {2.25, 2.55}};
    for (const auto &q : on)
        p.push_back(q[0]), p.push_back(q[1]);
    const double node[][2] = {{1, 0}, {4, 2}, {2, 4}, {0, 2}, {1.5, 1.5}, {2.5, 2.5}, {2, 1.4}, {4, 4}};
    for (const auto &q : node)
        for (double d = 1e-3; d > 1e-10; d *= 0.1)
            for (double sx : {-1.0, 1.0})
                p.push_back(q[0] + sx * d), p.push_back(q[1] + d);
    return p;
}

/* evaluates the solved model's field into the file v2d */
void Evaluate(const std::string &v2d)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EvaluateField(TheRun, v2d.c_str());
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
}

/* runs f at every width this processor has; the width in use is restored */
template <class F> void AtEveryWidth(F f)
{
    int keep = LaneWidth();
    for (int W : {1, 2, 4, 8})
        if (UseLaneWidth(W))
            f(W);
    UseLaneWidth(keep);
}

} // namespace

TEST(Lanes, FieldSameBitsAtEveryWidth)
{
    std::vector<double> pts = Points();
    LoadModel(Holed(pts));
    SolveModel();
    Scratch d;
    /* the rows from FieldIntegrals element by element */
    std::string want;
    int rows = 0;
    for (size_t i = 0; i < pts.size(); i += 2) {
        double x = pts[i], y = pts[i + 1];
        if (!InsideRegion(TheRun, x, y) || AtNode(TheRun, x, y))
            continue;
        double U, ux, uy;
        FieldAtPlain(TheRun, x, y, &U, &ux, &uy, FieldIntegrals);
        want += Format("%.9lG %.9lG %.9lG %.9lG %.9lG\r\n", x, y, uy, -ux, U);
        rows++;
    }
    EXPECT_GT(rows, 400);
    AtEveryWidth([&](int W) {
        SCOPED_TRACE(testing::Message() << "width " << W);
        Evaluate(d.Path("v.v2d"));
        EXPECT_TRUE(d.Read("v.v2d") == want);
    });
    /* a grid in lanes, rows and grid arrays alike */
    LoadModel(Holed({}).replace(Holed({}).find("16 0"), 4, "16 -3000"));
    SolveModel();
    std::string v2d;
    std::vector<double> ug;
    AtEveryWidth([&](int W) {
        SCOPED_TRACE(testing::Message() << "width " << W);
        Evaluate(d.Path("g.v2d"));
        std::vector<double> u(TheRun->Ug, TheRun->Ug + (size_t)TheRun->Nx * TheRun->Ny);
        if (v2d.empty()) {
            v2d = d.Read("g.v2d"), ug = u;
            return;
        }
        EXPECT_TRUE(d.Read("g.v2d") == v2d);
        EXPECT_EQ(std::memcmp(u.data(), ug.data(), u.size() * sizeof(double)), 0);
    });
}

TEST(Lanes, AssemblySameBitsAtEveryWidth)
{
    /* a hole with every node of dU/dT given as well, and 17 nodes in all,
       so that the last lanes of the last rows are padding */
    LoadModel(Holed({}));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    AssembleInfluencePlain(TheRun, ElementIntegrals);
    std::vector<std::vector<double>> g, h;
    for (int i = 0; i < TheRun->Nb; i++) {
        g.emplace_back(TheRun->G[i], TheRun->G[i] + TheRun->Nb),
            h.emplace_back(TheRun->H[i], TheRun->H[i] + TheRun->Nb);
        std::fill(TheRun->G[i], TheRun->G[i] + TheRun->Nb, 0.0),
            std::fill(TheRun->H[i], TheRun->H[i] + TheRun->Nb, 0.0);
    }
    System s;
    OpenSystem(TheRun, &s);
    AtEveryWidth([&](int W) {
        AssembleInfluence(TheRun, &s);
        for (int i = 0; i < TheRun->Nb; i++) {
            EXPECT_EQ(std::memcmp(TheRun->G[i], g[i].data(), TheRun->Nb * sizeof(double)), 0)
                << "width " << W << " G row " << i;
            EXPECT_EQ(std::memcmp(TheRun->H[i], h[i].data(), TheRun->Nb * sizeof(double)), 0)
                << "width " << W << " H row " << i;
            std::fill(TheRun->G[i], TheRun->G[i] + TheRun->Nb, 0.0),
                std::fill(TheRun->H[i], TheRun->H[i] + TheRun->Nb, 0.0);
        }
    });
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
}

TEST(Lanes, WidthsOfThisProcessor)
{
    EXPECT_TRUE(HasLaneWidth(1));
    EXPECT_FALSE(HasLaneWidth(3));
    EXPECT_FALSE(UseLaneWidth(16));
    int W = LaneWidth();
    EXPECT_TRUE(W == 1 || W == 2 || W == 4 || W == 8);
    for (int w = W * 2; w <= 8; w *= 2) /* the widest it has is in use */
        EXPECT_FALSE(HasLaneWidth(w)) << w;
}
