/* test_reading_index.cpp: the indexes the reader checks a large model by
 * answer as the tests over every edge do: the rows of the exterior give
 * PointInPolygon's count of crossings for any point, and small boundaries
 * with ties (nodes at the heights of other nodes, elements along others,
 * pieces through a notch, nodes within the resolution) end with the same
 * error as before
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "harness.h"
#include "input/input.h"
#include "model/model.h"

/* a polygon of n nodes: a star about the origin on a lattice of step 0.5
   (kind 0) or anywhere (2), or a comb of level teeth whose edges span every
   row of height (1) */
static void Polygon(std::mt19937 &g, int kind, int n, std::vector<double> &x, std::vector<double> &y)
{
    x.clear(), y.clear();
    std::uniform_int_distribution<int> r(4, 20);
    std::uniform_real_distribution<double> u(2, 10);
    for (int i = 0; i < n; i++)
        if (kind != 1) {
            double a = 2 * M_PI * i / n, d = kind ? u(g) : 0.5 * r(g);
            if (kind)
                x.push_back(d * std::cos(a)), y.push_back(d * std::sin(a));
            else
                x.push_back(0.5 * std::round(2 * d * std::cos(a))), y.push_back(0.5 * std::round(2 * d * std::sin(a)));
        } else { /* up a tooth, along its top, down, along the bottom */
            int t = i / 4, k = i % 4;
            x.push_back(t + (k >= 2 ? 0.5 : 0)), y.push_back(k == 1 || k == 2 ? 10 : 0);
        }
    if (kind == 1) /* closed by a level edge below the teeth */
        x.push_back(x.back()), y.push_back(-1), x.push_back(0), y.push_back(-1);
}

TEST(PolygonRows, SameCountAsEveryEdge)
{
    std::mt19937 g(7);
    std::uniform_int_distribution<int> at(-24, 48);
    std::vector<double> x, y;
    int inside = 0, outside = 0;
    for (int t = 0; t < 60; t++) {
        Polygon(g, t % 3, 3 + t * 7, x, y);
        PolygonRows P = {};
        BuildPolygonRows(TheRun, &P, x.data(), y.data(), (int)x.size(), 1149);
        /* points on the lattice and between, at the nodes' heights and
           beyond the polygon's, and within a rounding of an edge, where
           the test's answer hangs on which end it takes first */
        for (int k = 0; k < 4000; k++) {
            double px = 0.25 * at(g), py = 0.25 * at(g);
            size_t i = k % x.size(), j = i ? i - 1 : x.size() - 1;
            if (k % 4 == 0) /* a node's height, just beside it */
                py = y[i], px = x[i] + 0.25 * (at(g) % 3);
            if (k % 4 == 1) { /* on the edge from node j to node i, rounded */
                double s = std::uniform_real_distribution<double>(0, 1)(g);
                px = x[j] + s * (x[i] - x[j]), py = y[j] + s * (y[i] - y[j]);
            }
            int want = PointInPolygon(x.data(), y.data(), (int)x.size(), px, py);
            ASSERT_EQ(PointInRows(&P, px, py), want) << "polygon " << t << " at " << px << "," << py;
            (want ? inside : outside)++;
        }
        FreePolygonRows(TheRun, &P);
    }
    EXPECT_GT(inside, 10000);
    EXPECT_GT(outside, 10000);
}

typedef std::vector<std::vector<double>> Rings; /* per boundary x0 y0 x1 y1 ... */

/* the input of the boundaries: the exterior with U given, the holes with
   Q, each number as it reads back */
static std::string Input(const Rings &rings)
{
    size_t n = 0;
    for (auto &r : rings)
        n += r.size() / 2;
    std::string s = "t\n" + std::to_string(n) + " 0\n";
    char line[100];
    for (size_t b = 0; b < rings.size(); b++)
        for (size_t i = 0; i < rings[b].size(); i += 2) {
            int type = (b ? 1 : 0) + (i + 2 == rings[b].size() ? 3 : 0);
            std::snprintf(line, sizeof line, "%.17g %.17g %d %d\n", rings[b][i], rings[b][i + 1], type, b ? 0 : 1);
            s += line;
        }
    return s;
}

TEST(Geometry, TiesEndAsBefore)
{
    const double tau = 4 * std::ldexp(1.0, -40); /* the resolution of an extent of 4 */
    const std::vector<double> square{0, 0, 4, 0, 4, 4, 0, 4};
    const std::vector<double> comb{0, 0, 5, 0, 5, 3, 4, 3, 4, 1, 3, 1, 3, 3, 2, 3, 2, 1, 1, 1, 1, 3, 0, 3};
    const std::vector<double> mouth{0, 0, 4, 0, 4, 4, 3, 4, 3, 2, 2, 2, 2, 4, 0, 4};
    /* a notch from the left, x 0..2, y 1..2, a node in its right wall */
    const std::vector<double> notch{0, 0, 3, 0, 3, 3, 0, 3, 0, 2, 2, 2, 2, 1.5, 2, 1, 1, 1, 0, 1};
    struct {
        const char *name;
        Rings rings;
        int code; /* 0: accepted */
        const char *msg;
    } cases[] = {
        {"hole node on a tooth's top", {comb, {0.5, 0.5, 4.5, 0.5, 4.5, 2, 4, 3, 3, 3, 0.5, 2}}, 1175,
         "internal boundary 2 point 4 at X=4,Y=3\nis not inside external boundary"},
        {"hole nodes on two tips", {comb, {0.5, 0.5, 4.5, 0.5, 4.5, 2.5, 3, 3, 2, 3, 0.5, 2.5}}, 1175,
         "internal boundary 2 point 4 at X=3,Y=3\nis not inside external boundary"},
        {"hole round the mouth of a notch", {mouth, {2, 4, 1, 3, 2, 2, 3, 2, 3.5, 3, 3, 4}}, 1175,
         "internal boundary 2 point 1 at X=2,Y=4\nis not inside external boundary"},
        {"hole along the right side", {square, {4, 1, 4, 3, 2, 2}}, 1175,
         "internal boundary 2 point 1 at X=4,Y=1\nis not inside external boundary"},
        {"hole along the bottom", {square, {1, 0, 3, 0, 3, 1, 2, 0, 1, 1}}, 0, ""},
        {"hole node at a node's height, right", {{0, 0, 4, 0, 4, 2, 5, 3, 4, 4, 0, 4}, {1, 1, 4.5, 3, 1, 3}}, 0, ""},
        {"hole node at a node's height, left", {{0, 0, 4, 0, 4, 4, 0, 4, -1, 2}, {-0.5, 2, 2, 1, 2, 3}}, 0, ""},
        {"piece through the notch", {notch, {1, 2, 1.5, 2, 2, 1.25}}, 1240,
         "internal boundary 2 element 2-3 at X=1.75,Y=1.625\nis not inside external boundary"},
        {"piece through the notch from a node on its top",
         {notch, {0.5, 2, 1.5, 2, 2, 1.75, 2, 1.25}},
         1240,
         "internal boundary 2 element 2-3 at X=1.75,Y=1.875\nis not inside external boundary"},
        {"element along the notch's wall, then through", {notch, {1, 2, 2, 1.75, 2, 1.25}}, 1240,
         "internal boundary 2 element 1-2 at X=1.5,Y=1.875\nis not inside external boundary"},
        {"element through the wall's node", {notch, {1, 2, 2.5, 1.25, 2.5, 2.5}}, 1238,
         "boundary 1 point 6 at X=2,Y=2\nis inside internal boundary 2"},
        {"element just above the wall's node", {notch, {0.5, 2, 2, 1.5 + std::ldexp(1.0, -30), 2.5, 2.5}}, 1238,
         "boundary 1 point 6 at X=2,Y=2\nis inside internal boundary 2"},
        {"nodes within the resolution on a diagonal",
         {square, {1, 1, 2, 1, 2, 2}, {1 + 0.7 * tau, 1 + 0.7 * tau, 1.5, 3, 1, 3}},
         1232,
         "boundary 2 point 1 and boundary 3 point 1 are coincident"},
        {"nodes within the resolution across",
         {square, {1, 1, 2, 1, 2, 2}, {2 + 0.75 * tau, 2.5, 1, 3, 2 + 0.75 * tau, 2 + 0.75 * tau / 8}},
         1232,
         "boundary 2 point 3 and boundary 3 point 3 are coincident"},
        {"nodes at the resolution", {square, {1, 1, 2, 1, 2, 2}, {1 + tau, 1, 1.5, 3, 1, 3}}, 1236,
         "boundary 2 element 3-1 crosses boundary 3 element 1-2"},
    };
    for (auto &c : cases) {
        std::string input = Input(c.rings);
        if (c.code) {
            ExpectRejected(c.name, input, c.code, c.msg);
        } else {
            Scratch d;
            EXPECT_EQ(d.KavorOn(input).rc, 0) << c.name;
        }
    }
}
