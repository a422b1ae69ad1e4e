/* test_thread_runs.cpp: a whole run gives the same console, files and exit
 * code at every thread count: the examples, the fuzzer's seeds and
 * regressions, and inputs large enough that every shared phase cuts its
 * work into many chunks and waves (the field's points, the grid's cells,
 * the influence rows, the arranged rows and the block updates of the
 * solver's deferred steps)
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "harness.h"
#include "tests/usethreads.h"

/* everything a run leaves: exit code, console and each file's bytes */
static std::vector<std::string> Run(const std::string &input, int threads)
{
    Scratch d;
    Outcome o = d.KavorOn(input, "KAVOR_THREADS=" + std::to_string(threads));
    std::vector<std::string> all = {std::to_string(o.rc), o.out, o.err};
    for (const std::string &f : d.Files())
        all.push_back(f + "\n" + d.Read(f));
    return all;
}

static void ExpectSameAtEveryCount(const std::string &name, const std::string &input)
{
    std::vector<std::string> want = Run(input, 1);
    for (int t : ThreadCounts)
        if (t > 1) {
            EXPECT_TRUE(Run(input, t) == want) << name << " at " << t << " threads";
        }
}

TEST(ThreadRuns, FilesOfTheProjectAsAtOneThread)
{
    for (const std::string &dir : {std::string(KAVOR_EXAMPLES), std::string(KAVOR_REGRESSIONS),
                                   std::string(KAVOR_REGRESSIONS) + "/../seeds"})
        for (const std::string &f : DirFiles(dir))
            if (f.size() > 4 && f.compare(f.size() - 4, 4, ".dat") == 0) {
                std::ifstream in(dir + "/" + f, std::ios::binary);
                ExpectSameAtEveryCount(f, std::string(std::istreambuf_iterator<char>(in), {}));
            }
}

TEST(ThreadRuns, ManyChunksAsAtOneThread)
{
    /* a fine grid over the holed square: some 200 chunks of points in four
       waves, and six waves of cells */
    ExpectSameAtEveryCount("fine grid", "holed square\n16 -200000\n" + std::string(HOLED_SQUARE));
    /* 3000 listed points, some outside, some on nodes */
    std::string pts;
    for (int i = 0; i < 3000; i++)
        pts += std::to_string(-0.5 + 5.0 * ((i * 37) % 3000) / 3000) + " " +
               std::to_string(-0.5 + 5.0 * ((i * 91) % 3001) / 3001) + "\n";
    pts += "1.5 1.5\n2 2.6\n";
    ExpectSameAtEveryCount("listed points", "holed square, points\n16 3002\n" + std::string(HOLED_SQUARE) + pts);
    /* 600 nodes of every class: a deferred solve of many blocks, rows of
       every kind to arrange, a grid */
    std::string ring = Ring(1, 600, false, [](int i, double x, double y) {
        return NodeBc{i % 3 == 2 && i % 9 != 8 ? 2 : i % 3, i % 3 == 1 ? 2 * (x * x - y * y) : x * x - y * y};
    });
    ExpectSameAtEveryCount("ring of 600", "ring\n600 -3000\n" + ring);
}

/* the x and y of each row of a velocity file */
static std::vector<std::pair<double, double>> RowPoints(const std::string &v2d)
{
    std::vector<std::pair<double, double>> p;
    for (size_t a = 0, b; a < v2d.size(); a = b + 2) {
        b = v2d.find("\r\n", a);
        double x, y;
        EXPECT_EQ(std::sscanf(v2d.substr(a, b - a).c_str(), "%lf %lf", &x, &y), 2);
        p.push_back({x, y});
    }
    return p;
}

TEST(ThreadRuns, RowsComeInTheOrderOfThePoints)
{
    /* the chunks' rows are written in chunk order: a grid's rows row by
       row upwards, each from left to right, and listed points in the order
       of the input, whatever the count; a grid of some 20 chunks and 2000
       listed points in two */
    for (int t : ThreadCounts) {
        SCOPED_TRACE(t);
        Scratch d;
        Outcome o = d.KavorOn("holed square\n16 -20000\n" + std::string(HOLED_SQUARE),
                              "KAVOR_THREADS=" + std::to_string(t));
        ASSERT_EQ(o.rc, 0);
        std::vector<std::pair<double, double>> g = RowPoints(d.Read("KAVOR.V2D"));
        ASSERT_GT(g.size(), 15000u);
        for (size_t i = 1; i < g.size(); i++)
            ASSERT_TRUE(g[i - 1].second < g[i].second || (g[i - 1].second == g[i].second && g[i - 1].first < g[i].first))
                << "row " << i + 1;
        std::string pts;
        std::vector<std::pair<double, double>> want;
        for (int i = 0; i < 2000; i++) {
            double x = 0.1 + 3.8 * ((i * 37) % 2000) / 2000, y = 0.1 + 0.9 * ((i * 91) % 2001) / 2001;
            pts += Format("%.17g %.17g\n", x, y);
            want.push_back({x, y}); /* all below the hole */
        }
        o = d.KavorOn("holed square, points\n16 2000\n" + std::string(HOLED_SQUARE) + pts,
                      "KAVOR_THREADS=" + std::to_string(t));
        ASSERT_EQ(o.rc, 0);
        std::vector<std::pair<double, double>> p = RowPoints(d.Read("KAVOR.V2D"));
        ASSERT_EQ(p.size(), want.size());
        for (size_t i = 0; i < p.size(); i++) /* rows of nine digits */
            ASSERT_TRUE(std::fabs(p[i].first - want[i].first) < 1e-8 && std::fabs(p[i].second - want[i].second) < 1e-8)
                << "row " << i + 1;
    }
}
