/* test_plot_sources.cpp: kavor-plot on the runs of extended input files:
 * the convective points of KAVOR.CSV, the sources of KAVORSRC.CSV marked
 * with their strengths in both pictures, and the flux table's line of the
 * sources, whose sum with the boundaries' net fluxes is zero.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "harness.h"
#include "png.h"

namespace {

Outcome Plot(const Scratch &d, const std::string &args = "")
{
    return Shell(d, Quote(KAVOR_PLOT_EXE) + (args.empty() ? "" : " " + args));
}

/* the square 0..4 by 0..2: U = 0 on its left side, convective elsewhere,
   a well of strength -1 at (1, 1) and a recharge of 2 at (3, 1.5), a
   density of 0.5, a grid of about 400 points */
std::string Problem()
{
    std::string s = "*KAVOR 2\nwells\n24 -400\n";
    for (int x = 0; x < 8; x++)
        s += Format("%g 0 %d 2 1\n", x * 0.5, x ? 6 : 0);
    for (int y = 0; y < 4; y++)
        s += Format("4 %g 6 2 1\n", y * 0.5);
    for (int x = 8; x > 0; x--)
        s += Format("%g 2 %d 2 1\n", x * 0.5, x == 8 ? 6 : 6);
    for (int y = 4; y > 0; y--)
        s += Format("0 %g %d 0\n", y * 0.5, y > 1 ? 0 : 3);
    return s + "SOURCES 2\n1 1 -1\n3 1.5 2\nDENSITY 0.5\n";
}

/* whether a pixel within r of (x, y) is the sources' dark red */
int MarkNear(const Image &im, double x, double y, int r)
{
    for (int j = (int)y - r; j <= (int)y + r; j++)
        for (int i = (int)x - r; i <= (int)x + r; i++)
            if (i >= 0 && j >= 0 && i < im.w && j < im.h) {
                const unsigned char *p = im.At(i, j);
                if (p[0] > 120 && p[1] < 60 && p[2] < 60)
                    return 1;
            }
    return 0;
}

} // namespace

/* The flux table gives the sources' total and the density's, and the
   boundaries' net flux, which sum to zero; both pictures mark each source
   where it is, and nothing where there is none */
TEST(PlotSources, MarkedAndTheirFluxesAddUp)
{
    Scratch d;
    d.Write("in.dat", Problem());
    Outcome k = d.Kavor({"in.dat"});
    ASSERT_EQ(k.rc, 0) << k.err;
    EXPECT_EQ(d.Read("KAVORSRC.CSV"), "kind,x,y,strength,total\r\npoint,1,1,-1,-1\r\npoint,3,1.5,2,2\r\n"
                                      "density,2,1,0.5,4\r\n");
    Outcome o = Plot(d, "--format png");
    ASSERT_EQ(o.rc, 0) << o.err;
    size_t a = o.out.find("sources: 2 points, total 1; density total 4; boundaries' net flux -5; sum ");
    ASSERT_NE(a, std::string::npos) << o.out;
    double sum = std::strtod(o.out.c_str() + o.out.find("sum ", a) + 4, nullptr);
    EXPECT_LT(std::fabs(sum), 1e-13) << o.out;
    EXPECT_EQ(o.err, "");
    if (!PngReadable())
        GTEST_SKIP() << "tests built without zlib: the pictures cannot be read";
    /* the square's window: a margin of 0.04 of 4 all round, 800 pixels
       across, the axes' 64 pixels left and 12 above */
    const double m = 0.16, kx = 800 / (4 + 2 * m);
    auto X = [&](double x) { return 64 + (x + m) * kx; };
    auto Y = [&](double y) { return 12 + (2 + m - y) * kx; };
    for (const char *pic : {"KAVOR.PNG", "KAV0R.PNG"}) {
        Image im;
        ASSERT_EQ(ReadPng(d.Path(pic), im), "");
        EXPECT_TRUE(MarkNear(im, X(1), Y(1), 6)) << pic << " the well";
        EXPECT_TRUE(MarkNear(im, X(3), Y(1.5), 6)) << pic << " the recharge";
        EXPECT_FALSE(MarkNear(im, X(2), Y(0.5), 6)) << pic << " no source";
    }
}

/* A table of sources older than the results table (a later run removes an
   earlier run's table; this one is put back, as a copy or an older program
   would leave it) gives the warning the other files give; a malformed one
   is refused naming its line */
TEST(PlotSources, StaleOrMalformedTable)
{
    Scratch d;
    d.Write("in.dat", Problem());
    ASSERT_EQ(d.Kavor({"in.dat"}).rc, 0);
    const std::string table = d.Read("KAVORSRC.CSV");
    d.Write("plain.dat", "square\n4 0\n0 0 0 0\n4 0 0 0\n4 2 0 1\n0 2 3 1\n");
    ASSERT_EQ(d.Kavor({"plain.dat"}).rc, 0);
    d.Write("KAVORSRC.CSV", table);
    ASSERT_EQ(std::system(("touch -d 2000-01-01 '" + d.Path("KAVORSRC.CSV") + "'").c_str()), 0);
    Outcome o = Plot(d);
    EXPECT_EQ(o.rc, 0);
    EXPECT_NE(o.err.find("kavor-plot: warning: KAVORSRC.CSV is older than KAVOR.OUT, left by an earlier run?"),
              std::string::npos)
        << o.err;
    Scratch e;
    e.Write("in.dat", Problem());
    ASSERT_EQ(e.Kavor({"in.dat"}).rc, 0);
    e.Write("KAVORSRC.CSV", "kind,x,y,strength,total\npoint,1,1,-1\n");
    o = Plot(e);
    EXPECT_EQ(o.rc, 1);
    EXPECT_EQ(o.err, "kavor-plot: KAVORSRC.CSV line 2: expected kind,x,y,strength,total, the kind point or density\n");
}
