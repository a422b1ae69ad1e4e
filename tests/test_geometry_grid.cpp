/* test_geometry_grid.cpp: the geometry checks report the same first fault
 * as the checks over every pair, on boundaries with several faults at once,
 * and pass large valid boundaries
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cmath>
#include <random>
#include <vector>

#include "bench/yardstick.h"
#include "input/input.h"
#include "model/model.h"
#include "harness.h"

typedef std::vector<std::vector<double>> Rings; /* per boundary x0 y0 x1 y1 ... in input order */

static std::vector<double> SX, SY, SU;
static std::vector<int> SPnt, SBou, SIbnd, SBc;

/* the prepared model of the boundaries: split, numbered and oriented as
   the reader leaves it, without its checks */
static void SetBoundaries(const Rings &rings)
{
    SX.clear(), SY.clear(), SPnt.clear(), SBou.clear(), SIbnd.assign(1, 0);
    for (size_t b = 0; b < rings.size(); b++) {
        for (size_t i = 0; i + 1 < rings[b].size(); i += 2) {
            SX.push_back(rings[b][i]), SY.push_back(rings[b][i + 1]);
            SPnt.push_back((int)SX.size()), SBou.push_back((int)b);
        }
        SIbnd.push_back((int)SX.size());
    }
    TheRun->Nb = (int)SX.size(), TheRun->Nbnd = (int)rings.size();
    SU.assign(SX.size(), 0), SBc.assign(SX.size(), 0);
    TheRun->Ub = SU.data(), TheRun->Bc = SBc.data();
    TheRun->Xb = SX.data(), TheRun->Yb = SY.data(), TheRun->Pnt = SPnt.data(), TheRun->Bou = SBou.data(),
    TheRun->Ibnd = SIbnd.data();
    TheRun->Xmin = *std::min_element(SX.begin(), SX.end()), TheRun->Xmax = *std::max_element(SX.begin(), SX.end());
    TheRun->Ymin = *std::min_element(SY.begin(), SY.end()), TheRun->Ymax = *std::max_element(SY.begin(), SY.end());
    for (int b = 0; b < TheRun->Nbnd; b++) {
        int s = TheRun->Ibnd[b], e = TheRun->Ibnd[b + 1] - 1;
        double T = 0;
        for (int p = s, q = e; p <= e; q = p++)
            T += (TheRun->Yb[q] + TheRun->Yb[p]) * (TheRun->Xb[p] - TheRun->Xb[q]);
        if (b == 0 ? !(T < 0) : !(T > 0))
            ReverseBoundary(TheRun, s, e);
    }
}

/* s as an extended regular expression that matches s alone */
static std::string Literal(const std::string &s)
{
    std::string r;
    for (char c : s) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
            r += '\\';
        r += c;
    }
    return r;
}

/* the checks end as the checks over every pair say, or pass when they
   find nothing; returns the code */
static int ExpectSameFault(const Rings &rings, const std::string &name)
{
    SetBoundaries(rings);
    PlainFault f;
    PlainGeometryFault(TheRun, &f);
    if (f.code == 0) {
        CheckGeometry(TheRun);
        return 0;
    }
    std::string want = "\nFatal Error Code: " + std::to_string(f.code) + "\n" + f.msg + "\n";
    EXPECT_THAT(FatalOf([&] { CheckGeometry(TheRun); }), testing::ContainsRegex("^" + Literal(want) + "$")) << name;
    return f.code;
}

/* the n nodes of a star about (cx, cy), radius r0 to r1, on a lattice of
   step h when h > 0 (so that nodes meet and elements run along each other) */
static std::vector<double> Star(std::mt19937 &g, double cx, double cy, double r0, double r1, int n, double h)
{
    std::uniform_real_distribution<double> u(r0, r1);
    std::vector<double> v;
    for (int i = 0; i < n; i++) {
        double a = 2 * M_PI * i / n, r = u(g), x = cx + r * std::cos(a), y = cy + r * std::sin(a);
        if (h > 0)
            x = h * std::round(x / h), y = h * std::round(y / h);
        v.push_back(x), v.push_back(y);
    }
    return v;
}

/* a rectangle, or the diamond on its sides' midpoints, corners on the
   integers: such holes touch, share sides and lie in each other */
static std::vector<double> Lattice(std::mt19937 &g, bool diamond, bool halves)
{
    std::uniform_int_distribution<int> at(-8, 6), size(1, 4);
    double x0 = at(g), y0 = at(g), x1 = x0 + 2 * size(g), y1 = y0 + 2 * size(g), xm = (x0 + x1) / 2, ym = (y0 + y1) / 2;
    std::vector<double> v = diamond ? std::vector<double>{xm, y0, x1, ym, xm, y1, x0, ym}
                                    : std::vector<double>{x0, y0, x1, y0, x1, y1, x0, y1};
    if (halves) /* a node in the middle of each element */
        for (size_t i = 0; i < v.size(); i += 4)
            v.insert(v.begin() + i + 2, {(v[i] + v[(i + 2) % v.size()]) / 2, (v[i + 1] + v[(i + 3) % v.size()]) / 2});
    if (g() % 2) /* listed the other way round */
        for (size_t i = 2, j = v.size() - 2; i < j; i += 2, j -= 2)
            std::swap(v[i], v[j]), std::swap(v[i + 1], v[j + 1]);
    return v;
}

TEST(GeometryGrid, SameFirstFaultAsEveryPair)
{
    testing::FLAGS_gtest_death_test_style = "fast";
    std::mt19937 g(24);
    std::uniform_real_distribution<double> u(-8, 8);
    int seen[2000] = {0};
    for (int t = 0; t < 600; t++) {
        Rings r{t % 2 ? Star(g, 0, 0, 9, 12, 12 + t % 40, t % 3 ? 0.5 : 0)
                      : std::vector<double>{-10, -10, 0, -10, 10, -10, 10, 0, 10, 10, 0, 10, -10, 10, -10, 0}};
        int holes = 1 + t % 6;
        for (int h = 0; h < holes; h++)
            if (t % 2 == 0 && h > 0 && g() % 4 == 0) { /* the diamond on the sides of the hole before */
                const std::vector<double> &v = r.back();
                double x0 = v[0], x1 = v[0], y0 = v[1], y1 = v[1];
                for (size_t i = 0; i < v.size(); i += 2)
                    x0 = std::min(x0, v[i]), x1 = std::max(x1, v[i]), y0 = std::min(y0, v[i + 1]), y1 = std::max(y1, v[i + 1]);
                r.push_back({(x0 + x1) / 2, y0, x1, (y0 + y1) / 2, (x0 + x1) / 2, y1, x0, (y0 + y1) / 2});
            } else
                r.push_back(t % 2 ? Star(g, u(g), u(g), 0.5, t % 4 == 1 ? 6 : 3, 3 + (t + h) % 9, t % 3 ? 0.5 : 0)
                                  : Lattice(g, g() % 3 == 0, g() % 2));
        seen[ExpectSameFault(r, "case " + std::to_string(t))]++;
    }
    for (int code : {0, 1232, 1236, 1238, 1240, 1242})
        EXPECT_GT(seen[code], 0) << "no case of " << code;
}

TEST(GeometryGrid, SeveralFaultsOfOneKind)
{
    /* two pairs of coincident nodes, the later pair's later node first in
       input order; two crossings, one of them of a reversed exterior */
    Rings cases[] = {
        {{0, 0, 4, 0, 4, 4, 0, 4}, {1, 1, 1, 2, 2, 2, 2, 1}, {3, 3, 2, 2, 3, 2}, {1, 1, 1.5, 3, 1.2, 3}},
        {{0, 0, 0, 4, 4, 4, 4, 0, 2, 5, 2, -1}, {1, 1, 3, 1, 3, 3, 1, 3}},
        {{0, 0, 10, 0, 10, 10, 0, 10}, {1, 1, 5, 1, 5, 5, 1, 5}, {4, 4, 8, 4, 8, 8, 4, 8}, {2, 2, 3, 2, 3, 3}},
        {{0, 0, 10, 0, 10, 10, 0, 10}, {1, 1, 1, 8, 8, 8, 8, 1}, {2, 2, 3, 2, 3, 3}, {4, 4, 5, 4, 5, 5}},
        {{0, 0, 10, 0, 10, 10, 0, 10}, {1, 1, 1, 3, 3, 3, 3, 1}, {2, 1, 3, 2, 2, 3, 1, 2}, {5, 5, 6, 6, 7, 5}},
        {{0, 0, 3, 0, 3, 3, 0, 3, 0, 2, 2, 2, 2, 1, 0, 1}, {1, 2, 1.8, 2, 2, 1.5}, {0.5, 1, 1, 1, 1, 0.5}},
    };
    int want[] = {1232, 1236, 1236, 1238, 1242, 1240};
    for (size_t i = 0; i < sizeof want / sizeof *want; i++)
        EXPECT_EQ(ExpectSameFault(cases[i], "case " + std::to_string(i)), want[i]);
}

/* a circle of n nodes, radius R, around k by k round holes of m nodes */
static Rings Holed(int n, double R, int k, int m)
{
    Rings r{{}};
    for (int i = 0; i < n; i++)
        r[0].push_back(R * std::cos(2 * M_PI * i / n)), r[0].push_back(R * std::sin(2 * M_PI * i / n));
    for (int h = 0; h < k * k; h++) {
        std::vector<double> v;
        for (int i = 0; i < m; i++) {
            v.push_back(1 - k + 2 * (h % k) + 0.7 * std::cos(-2 * M_PI * i / m));
            v.push_back(1 - k + 2 * (h / k) + 0.7 * std::sin(-2 * M_PI * i / m));
        }
        r.push_back(v);
    }
    return r;
}

TEST(GeometryGrid, LargeBoundariesPass)
{
    /* a circle of 20000 nodes around 400 holes of 50, and a square of
       16000 nodes with 4000 on each side, all in one line */
    Rings square{{}};
    for (int side = 0; side < 4; side++)
        for (int i = 0; i < 4000; i++) {
            double s = i / 4000.0, x[] = {s, 1, 1 - s, 0}, y[] = {0, s, 1, 1 - s};
            square[0].push_back(x[side]), square[0].push_back(y[side]);
        }
    for (const Rings &r : {Holed(20000, 30, 20, 50), square}) {
        SetBoundaries(r);
        CheckGeometry(TheRun);
    }
}

TEST(GeometryGrid, OneFaultAmongManyBoundaries)
{
    /* the last hole moved half onto the one before, then inside it, then
       out through the exterior */
    for (double dx : {-1.5, -2.0, 12.0}) {
        Rings r = Holed(1000, 10, 4, 20);
        for (size_t i = 0; i < r.back().size(); i += 2)
            r.back()[i] += dx;
        if (dx == -2.0) /* smaller than the one it lies in */
            for (size_t i = 0; i < r.back().size(); i++)
                r.back()[i] = (i % 2 ? 3 : 1) + (r.back()[i] - (i % 2 ? 3 : 1)) * 0.5;
        EXPECT_NE(ExpectSameFault(r, "moved by " + std::to_string(dx)), 0);
    }
}
