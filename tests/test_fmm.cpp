/* test_fmm.cpp: the fast multipole evaluation of the field against the
 * direct sums (U and the gradient, each against its largest value), against
 * an exact solution at two sizes, the same bits at every lane width and
 * thread count, and the points the evaluation takes found through the cells
 * as InsideRegion and AtNode find them; the sums at the nodes without each
 * node's own elements against the direct sums and the region's angles.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "bench/yardstick.h"
#include "field/field.h"
#include "solver/fmm.h"
#include "field/region.h"
#include "harness.h"
#include "input/input.h"
#include "model/model.h"
#include "solver/assemble.h"
#include "solver/elements.h"
#include "solver/integrals.h"
#include "solver/system.h"
#include "tests/uselanes.h"
#include "tests/usethreads.h"

namespace {

const double Pi = 3.141592653589793;

/* a harmonic U, given at every node */
double Exact(double x, double y)
{
    return x * x - y * y + x * y + 0.3 * x;
}
void ExactGrad(double x, double y, double *ux, double *uy)
{
    *ux = 2 * x + y + 0.3, *uy = -2 * y + x;
}

/* node lines of the closed curve (cx + r(t) cos t, cy + r(t) sin t), n nodes,
   clockwise when cw, U given */
std::string Curve(int n, double cx, double cy, double r0, double amp, int arms, bool cw)
{
    std::string s;
    for (int i = 0; i < n; i++) {
        double t = 2 * Pi * i / n * (cw ? -1 : 1), r = r0 * (1 + amp * std::cos(arms * t));
        double x = cx + r * std::cos(t), y = cy + r * std::sin(t);
        s += Format("%.17g %.17g %d %.17g\n", x, y, i == n - 1 ? 3 : 0, Exact(x, y));
    }
    return s;
}

/* a star of n nodes, off the origin, arms of unequal reach */
std::string Star(int n, int ni)
{
    return Format("star\n%d %d\n", n, ni) + Curve(n, 0.37, -0.21, 1.3, 0.35, 7, false);
}

/* a plate with three round holes of unequal sizes and node counts */
std::string Plate(int n, int ni)
{
    int h1 = n / 4, h2 = n / 6, h3 = n / 10;
    return Format("plate\n%d %d\n", n + h1 + h2 + h3, ni) + Curve(n, 0, 0, 2.0, 0.05, 4, false) +
           Curve(h1, -0.7, 0.3, 0.45, 0, 1, true) + Curve(h2, 0.8, 0.6, 0.3, 0, 1, true) +
           Curve(h3, 0.5, -0.9, 0.17, 0, 1, true);
}

/* node lines of the closed curve of Curve whose parameter runs unevenly,
   t = 2 pi s + warp sin(6 pi s)/3, so that its elements' lengths differ
   by a factor (1 + warp)/(1 - warp) beyond the curve's own */
std::string Warped(int n, double cx, double cy, double r0, double amp, int arms, double warp, bool cw)
{
    std::string s;
    for (int i = 0; i < n; i++) {
        double sv = (double)i / n, t = (2 * Pi * sv + warp * std::sin(6 * Pi * sv) / 3) * (cw ? -1 : 1);
        double r = r0 * (1 + amp * std::cos(arms * t)), x = cx + r * std::cos(t), y = cy + r * std::sin(t);
        s += Format("%.17g %.17g %d %.17g\n", x, y, i == n - 1 ? 3 : 0, Exact(x, y));
    }
    return s;
}

/* a star of n nodes spaced unevenly with three holes, one of them tiny and
   one of them a star itself */
std::string HoledStar(int n)
{
    int h1 = n / 3, h2 = n / 7, h3 = n / 13;
    return Format("holed star\n%d 0\n", n + h1 + h2 + h3) + Warped(n, 0.37, -0.21, 1.3, 0.35, 7, 0.6, false) +
           Warped(h1, 0.07, -0.01, 0.25, 0.2, 3, 0.3, true) + Curve(h2, 0.72, -0.46, 0.12, 0, 1, true) +
           Curve(h3, 0.47, -0.71, 0.05, 0, 1, true);
}

/* points of a fine grid over the model and points next to random elements,
   1e-9 to 1 element lengths away, those the evaluation takes */
void Points(int grid, std::vector<double> &x, std::vector<double> &y)
{
    RegionIndex I;
    BuildRegionIndex(TheRun, &I);
    RegionLine L;
    StartLine(TheRun, &I, &L);
    double h = std::sqrt((TheRun->Xmax - TheRun->Xmin) * (TheRun->Ymax - TheRun->Ymin) / grid);
    for (double py = TheRun->Ymin + 0.3 * h; py <= TheRun->Ymax; py += h)
        for (double px = TheRun->Xmin + 0.7 * h; px <= TheRun->Xmax; px += h)
            if (TakesPoint(&I, &L, px, py))
                x.push_back(px), y.push_back(py);
    std::mt19937_64 g(TheRun->Nb);
    std::uniform_real_distribution<double> u(0, 1);
    for (int k = 0; k < 2000; k++) {
        int j = (int)(u(g) * TheRun->Nb) % TheRun->Nb, m = NextNode(TheRun, j);
        double t = u(g), off = std::pow(10.0, -9 * u(g));
        double ex = TheRun->Xb[m] - TheRun->Xb[j], ey = TheRun->Yb[m] - TheRun->Yb[j];
        double px = TheRun->Xb[j] + t * ex - off * ey, py = TheRun->Yb[j] + t * ey + off * ex;
        if (TakesPoint(&I, &L, px, py))
            x.push_back(px), y.push_back(py);
    }
    EndLine(TheRun, &I, &L);
    FreeRegionIndex(TheRun, &I);
}

/* the exact U and its normal derivative (along the normal of the node's
   two neighbours) at every node, in place of a solution */
void GiveExact()
{
    for (int m = 0; m < TheRun->Nb; m++) {
        int a = NextNode(TheRun, m), b = InputPredecessor(TheRun, m);
        double nx = TheRun->Yb[a] - TheRun->Yb[b], ny = -(TheRun->Xb[a] - TheRun->Xb[b]), ux, uy;
        ExactGrad(TheRun->Xb[m], TheRun->Yb[m], &ux, &uy);
        TheRun->Ub[m] = Exact(TheRun->Xb[m], TheRun->Yb[m]);
        TheRun->dUdN[m] = (ux * nx + uy * ny) / std::hypot(nx, ny);
    }
}

struct Field {
    std::vector<double> U, Ux, Uy;
};

Field Fast(const std::vector<double> &x, const std::vector<double> &y)
{
    Field f;
    f.U.resize(x.size()), f.Ux.resize(x.size()), f.Uy.resize(x.size());
    FieldPoints(TheRun, (long)x.size(), x.data(), y.data(), f.U.data(), f.Ux.data(), f.Uy.data(), FieldFast);
    return f;
}

Field Direct(const std::vector<double> &x, const std::vector<double> &y)
{
    Field f;
    f.U.resize(x.size()), f.Ux.resize(x.size()), f.Uy.resize(x.size());
    FieldPoints(TheRun, (long)x.size(), x.data(), y.data(), f.U.data(), f.Ux.data(), f.Uy.data(), FieldDirect);
    return f;
}

/* the largest differences of U and of the gradient, each against the
   largest value of its quantity in b */
void Differences(const Field &a, const Field &b, double *du, double *dg)
{
    double um = 0, gm = 0;
    *du = 0, *dg = 0;
    for (size_t i = 0; i < a.U.size(); i++) {
        um = std::fmax(um, std::fabs(b.U[i]));
        gm = std::fmax(gm, std::hypot(b.Ux[i], b.Uy[i]));
        *du = std::fmax(*du, std::fabs(a.U[i] - b.U[i]));
        *dg = std::fmax(*dg, std::hypot(a.Ux[i] - b.Ux[i], a.Uy[i] - b.Uy[i]));
    }
    *du /= um, *dg /= gm;
}

/* the boundary of TheRun with the values u and q, as the fast
   evaluation takes it */
struct NodeBoundary {
    std::vector<int> next;
    FmmBoundary B;
    NodeBoundary(const double *u, const double *q) : next(TheRun->Nb)
    {
        for (int j = 0; j < TheRun->Nb; j++)
            next[j] = NextNode(TheRun, j);
        B = {TheRun, TheRun->Nb, TheRun->Xb, TheRun->Yb, u, q, next.data(), RunElements(TheRun), CodeFieldWork};
    }
};

std::vector<double> NodeSums(const double *u, const double *q, double tol = FastTolerance)
{
    NodeBoundary nb(u, q);
    std::vector<double> S(TheRun->Nb);
    FastNodeSums(&nb.B, tol, S.data());
    return S;
}

/* the largest difference of a and b against the largest magnitude in b;
   NaN when a difference is (fmax would pass over it) */
double Relative(const std::vector<double> &a, const std::vector<double> &b)
{
    double d = 0, m = 0;
    for (size_t i = 0; i < a.size(); i++) {
        double e = std::fabs(a[i] - b[i]);
        d = e <= d ? d : e, m = std::fmax(m, std::fabs(b[i]));
    }
    return d / m;
}

std::string Slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

/* the fast evaluation within a tenth of its promised tolerance of the
   direct sums on every kind of input (U, measured within 6e-15; an order
   of expansion chosen for a tolerance 1000 times looser reaches 5e-13; the
   gradient, whose sums cancel more next to the elements, within 1e-10):
   the examples, solved, and a star and a holed
   plate large enough for many levels of boxes, with the exact solution's
   boundary values, on grids and next to elements */
TEST(FastField, AsTheDirectSums)
{
    struct Case {
        std::string name, input;
        int grid;
    };
    std::vector<Case> cases;
    for (const char *f : {"annulus", "channel", "cylinders", "heat"})
        cases.push_back({f, Slurp(std::string(KAVOR_EXAMPLES) + "/" + f + ".dat"), 3000});
    cases.push_back({"star", Star(3001, 0), 20000});
    cases.push_back({"plate", Plate(1700, 0), 20000});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoadModel(c.input);
        if (c.name == "star" || c.name == "plate")
            GiveExact();
        else
            SolveModel();
        std::vector<double> x, y;
        Points(c.grid, x, y);
        double du, dg;
        Differences(Fast(x, y), Direct(x, y), &du, &dg);
        EXPECT_LE(du, 0.1 * FastTolerance);
        EXPECT_LE(dg, 1e-10);
        testing::Test::RecordProperty(c.name + "_U", Format("%.2e", du));
        testing::Test::RecordProperty(c.name + "_grad", Format("%.2e", dg));
    }
}

/* against the exact solution the fast evaluation errs as the direct sums
   do, and both errors fall by the same factor from n to 2n nodes */
TEST(FastField, ConvergesAsTheDirectSums)
{
    double ef[2], ed[2];
    for (int k = 0; k < 2; k++) {
        LoadModel(Plate(500 << k, 0));
        SolveModel();
        std::vector<double> x, y;
        Points(10000, x, y);
        Field f = Fast(x, y), d = Direct(x, y), e;
        e.U.resize(x.size()), e.Ux.resize(x.size()), e.Uy.resize(x.size());
        /* the grid points at least 0.05 from the boundary */
        std::vector<double> gx, gy;
        Field fg, dg, eg;
        for (size_t i = 0; i < x.size(); i++) {
            double dmin = 1e300;
            for (int j = 0; j < TheRun->Nb; j++)
                dmin = std::fmin(dmin, std::hypot(TheRun->Xb[j] - x[i], TheRun->Yb[j] - y[i]));
            if (dmin < 0.05)
                continue;
            double ux, uy;
            ExactGrad(x[i], y[i], &ux, &uy);
            fg.U.push_back(f.U[i]), fg.Ux.push_back(f.Ux[i]), fg.Uy.push_back(f.Uy[i]);
            dg.U.push_back(d.U[i]), dg.Ux.push_back(d.Ux[i]), dg.Uy.push_back(d.Uy[i]);
            eg.U.push_back(Exact(x[i], y[i])), eg.Ux.push_back(ux), eg.Uy.push_back(uy);
        }
        double a, b;
        Differences(fg, eg, &ef[k], &a);
        Differences(dg, eg, &ed[k], &b);
        EXPECT_NEAR(ef[k], ed[k], 1e-10);
        EXPECT_NEAR(a, b, 1e-10);
    }
    double rf = ef[0] / ef[1], rd = ed[0] / ed[1];
    testing::Test::RecordProperty("ratio", Format("%.4e %.4e", rf, rd));
    EXPECT_NEAR(rf, rd, 1e-3 * rd);
    EXPECT_GT(rd, 3.0);
}

/* boxes whose contents crowd their centres stay in the range of the reals:
   a square of side 10^5 of four long elements, three points within 2e-5
   of its middle, which is the middle of the root square, a hole of radius
   3e-5 2e-4 from them and another next to the middle of the bottom
   element.  Next to the holes the gradient's sums cancel terms 10^4 times
   their value: both evaluations round there at some 1e-9 of it */
TEST(FastField, CrowdedBoxesAsTheDirectSums)
{
    std::string in = "crowded\n404 3\n0 0 0 0\n1e5 0 0 0\n1e5 1e5 0 0\n0 1e5 3 0\n" +
                     Curve(200, 5e4, 5e4 + 2e-4, 3e-5, 0, 1, true) + Curve(200, 5e4, 5e-4, 3e-5, 0, 1, true) +
                     "5e4 5e4\n50000.00001 49999.999985\n49999.999988 50000.000003\n";
    LoadModel(in);
    GiveExact();
    std::vector<double> x(TheRun->Xi, TheRun->Xi + TheRun->Ni), y(TheRun->Yi, TheRun->Yi + TheRun->Ni);
    Field f = Fast(x, y), d = Direct(x, y);
    for (int i = 0; i < TheRun->Ni; i++) {
        double g = std::hypot(d.Ux[i], d.Uy[i]);
        EXPECT_NEAR(f.U[i], d.U[i], 1e-10 * std::fabs(d.U[i])) << i;
        EXPECT_NEAR(f.Ux[i], d.Ux[i], 1e-7 * g) << i;
        EXPECT_NEAR(f.Uy[i], d.Uy[i], 1e-7 * g) << i;
    }
}

/* the same bits at every lane width */
TEST(FastField, SameBitsAtEveryWidth)
{
    LoadModel(Star(2000, 0));
    GiveExact();
    std::vector<double> x, y;
    Points(20000, x, y);
    int keep = LaneWidth();
    UseLaneWidth(1);
    Field want = Fast(x, y);
    for (int W : {2, 4, 8})
        if (UseLaneWidth(W)) {
            Field got = Fast(x, y);
            EXPECT_TRUE(got.U == want.U && got.Ux == want.Ux && got.Uy == want.Uy) << W << " lanes";
        }
    UseLaneWidth(keep);
}

/* the cells take exactly the points that InsideRegion and AtNode take:
   grid points on edges and nodes, points a rounding off them, points
   within the resolution of a node on the other side of a line of cells
   (the square's nodes lie on the lines of its 5 x 5 cells) */
TEST(FastField, TakesThePointsOfTheDirectTests)
{
    std::string square = "square on the cells' lines\n20 0\n";
    for (int k = 0; k < 20; k++) {
        double t = 0.8 * (k % 5), x = k < 5 ? t : k < 10 ? 4 : k < 15 ? 4 - t : 0;
        double y = k < 5 ? 0 : k < 10 ? t : k < 15 ? 4 : 4 - t;
        square += Format("%.17g %.17g %d 1\n", x, y, k == 19 ? 3 : 0);
    }
    for (const std::string &input : {Plate(300, 0), std::string("holed square\n16 0\n") + HOLED_SQUARE, square}) {
        LoadModel(input);
        RegionIndex I;
        BuildRegionIndex(TheRun, &I);
        std::vector<double> x, y;
        double r = NodeResolution(TheRun);
        for (int i = 0; i < TheRun->Nb; i++) {
            int m = NextNode(TheRun, i);
            for (double t : {0.0, 0.5, 1.0 / 3})
                for (double off : {0.0, 1e-300, 1e-13, -1e-13, 1e-3, 0.5 * r, -0.5 * r, 0.99 * r, -0.99 * r}) {
                    double px = TheRun->Xb[i] + t * (TheRun->Xb[m] - TheRun->Xb[i]), py = TheRun->Yb[i] + t * (TheRun->Yb[m] - TheRun->Yb[i]);
                    x.push_back(px + off), y.push_back(py);
                    x.push_back(px), y.push_back(py - off);
                    x.push_back(std::nextafter(px, 1e300)), y.push_back(std::nextafter(py, -1e300));
                }
        }
        double h = (TheRun->Xmax - TheRun->Xmin) / 97.3;
        for (double py = TheRun->Ymin - h; py <= TheRun->Ymax + h; py += h)
            for (double px = TheRun->Xmin - h; px <= TheRun->Xmax + h; px += h)
                x.push_back(px), y.push_back(py);
        int taken = 0;
        RegionLine L;
        StartLine(TheRun, &I, &L);
        for (size_t i = 0; i < x.size(); i++) {
            int want = InsideRegion(TheRun, x[i], y[i]) && !AtNode(TheRun, x[i], y[i]);
            taken += want;
            ASSERT_EQ(TakesPoint(&I, &L, x[i], y[i]), want) << x[i] << " " << y[i];
        }
        EXPECT_GT(taken, 100);
        EndLine(TheRun, &I, &L);
        FreeRegionIndex(TheRun, &I);
    }
}

/* --field fast writes a file of the same rows, in the same order, as the
   direct sums (values within the tolerance), the same bytes at 1, 2 and 3
   threads and the same console but for its check line; KAVOR_FIELD=fast is
   the same; --field without a method is a wrong argument */
TEST(FastField, WholeRuns)
{
    std::string input = Star(1000, -20000);
    Scratch d;
    d.Write("in.dat", input);
    Outcome direct = d.Kavor({"--field", "direct", "in.dat"});
    ASSERT_EQ(direct.rc, 0);
    std::string v2d = d.Read("KAVOR.V2D"), tri = d.Read("KAVOR.TRI");
    Outcome plain = d.Kavor({"in.dat"});
    EXPECT_EQ(plain.out, direct.out);
    EXPECT_EQ(d.Read("KAVOR.V2D"), v2d);
    std::string fast;
    for (int t : {1, 2, 3}) {
        Outcome o = d.Kavor({"--field", "fast", "in.dat"}, "KAVOR_THREADS=" + std::to_string(t));
        ASSERT_EQ(o.rc, 0);
        EXPECT_EQ(o.err, direct.err);
        size_t at = o.out.find("fast field: 64 points checked against the direct sums, largest difference ");
        ASSERT_NE(at, std::string::npos) << o.out;
        std::string rest = o.out.substr(0, at) + o.out.substr(o.out.find('\n', at) + 1);
        EXPECT_EQ(rest, direct.out);
        if (t == 1)
            fast = d.Read("KAVOR.V2D");
        EXPECT_EQ(d.Read("KAVOR.V2D"), fast) << t << " threads";
    }
    Outcome env = d.Kavor({"in.dat"}, "KAVOR_FIELD=fast");
    EXPECT_NE(env.out.find("fast field: "), std::string::npos);
    EXPECT_EQ(d.Read("KAVOR.V2D"), fast);
    /* the same rows: the first two columns equal, the rest within the
       tolerance of the largest */
    std::vector<double> a, b;
    for (const std::string *s : {&v2d, &fast}) {
        std::vector<double> &v = s == &v2d ? a : b;
        const char *p = s->c_str();
        char *e;
        for (double z = std::strtod(p, &e); e != p; p = e, z = std::strtod(p, &e))
            v.push_back(z);
    }
    ASSERT_EQ(a.size(), b.size());
    double big[5] = {0, 0, 0, 0, 0}, diff[5] = {0, 0, 0, 0, 0};
    for (size_t i = 0; i < a.size(); i++)
        big[i % 5] = std::fmax(big[i % 5], std::fabs(a[i])), diff[i % 5] = std::fmax(diff[i % 5], std::fabs(a[i] - b[i]));
    EXPECT_EQ(diff[0] + diff[1], 0.0);
    for (int c = 2; c < 5; c++)
        EXPECT_LE(diff[c], 2e-9 * big[c]) << "column " << c + 1;
    /* any other value of KAVOR_FIELD counts as unset, and --field wins */
    for (const char *env : {"KAVOR_FIELD=quick", "KAVOR_FIELD=", "KAVOR_FIELD=fast"}) {
        Outcome o = d.Kavor(env[12] == 'f' ? std::vector<std::string>{"--field", "direct", "in.dat"}
                                           : std::vector<std::string>{"in.dat"},
                            env);
        EXPECT_EQ(o.out, direct.out) << env;
        EXPECT_EQ(d.Read("KAVOR.V2D"), v2d) << env;
    }
}

/* unasked, the fast evaluation takes over beyond 1e8 pairs: 2000 nodes and
   50,001 listed points inside */
TEST(FastField, BeyondTheThreshold)
{
    std::string pts;
    for (int i = 0; i < 50001; i++)
        pts += Format("%.17g %.17g\n", 0.37 + 0.8 * std::cos(i * 0.01) * (i % 997) / 997.0,
                      -0.21 + 0.8 * std::sin(i * 0.01) * (i % 997) / 997.0);
    Scratch d;
    Outcome o = d.KavorOn(Star(2000, 50001) + pts);
    ASSERT_EQ(o.rc, 0) << o.err;
    EXPECT_NE(o.out.find("fast field: 64 points checked"), std::string::npos) << o.out;
}

/* the sums at the nodes, each without the two elements that touch its
   node, within 1e-12 of the direct sums over every other element (the
   program's closed form, one pair at a time) on a holed star of 3349 nodes
   and unequal elements: with the exact solution's values, and with u = 1,
   q = 0, where every sum is the region's angle at its node (the angles of
   the elements from the node add up along the rest of the boundary from
   the next node round to the one before); then the same bits at 1, 2 and 3
   threads and every lane width */
TEST(FastField, NodeSumsAsTheDirectSumsAndTheAngles)
{
    LoadModel(HoledStar(2000));
    GiveExact();
    int nb = TheRun->Nb;
    std::vector<double> one(nb, 1.0), zero(nb, 0.0), ds(nb), da(nb), angle(nb);
    const double *u = TheRun->Ub, *q = TheRun->dUdN;
    std::vector<int> prev(nb);
    for (int j = 0; j < nb; j++)
        prev[NextNode(TheRun, j)] = j;
    for (int i = 0; i < nb; i++) {
        double x = TheRun->Xb[i], y = TheRun->Yb[i], su = 0, sa = 0;
        for (int b = 0; b < TheRun->Nbnd; b++) {
            int s = TheRun->Ibnd[b], e = TheRun->Ibnd[b + 1] - 1;
            for (int m = s, p = e; m <= e; p = m++) {
                if (p == i || m == i)
                    continue;
                double g1, g2, h1, h2;
                ElementIntegrals(x, y, TheRun->Xb[p], TheRun->Yb[p], TheRun->Xb[m], TheRun->Yb[m], &g1, &g2, &h1, &h2);
                su += g1 * q[p] + g2 * q[m] - h1 * u[p] - h2 * u[m];
                sa += -h1 - h2;
            }
        }
        ds[i] = su, da[i] = sa;
        /* the region's angle at node i: from the next node's direction
           counterclockwise to the one before's, the region on the left */
        int k = NextNode(TheRun, i), j = prev[i];
        double ax = TheRun->Xb[k] - x, ay = TheRun->Yb[k] - y, bx = TheRun->Xb[j] - x, by = TheRun->Yb[j] - y;
        double t = std::atan2(ax * by - ay * bx, ax * bx + ay * by);
        angle[i] = t < 0 ? t + 2 * Pi : t;
    }
    double hole = 0; /* the largest angle on a hole, beyond pi */
    for (int i = TheRun->Ibnd[1]; i < nb; i++)
        hole = std::fmax(hole, angle[i]);
    EXPECT_GT(hole, Pi);
    EXPECT_LE(Relative(da, angle), 1e-13);
    std::vector<double> fs = NodeSums(u, q), fa = NodeSums(one.data(), zero.data());
    double es = Relative(fs, ds), ea = Relative(fa, da), eg = Relative(fa, angle);
    EXPECT_LE(es, 1e-12);
    EXPECT_LE(ea, 1e-12);
    EXPECT_LE(eg, 1e-12);
    testing::Test::RecordProperty("sums", Format("%.2e", es));
    testing::Test::RecordProperty("angles", Format("%.2e %.2e", ea, eg));
    int keep = LaneWidth();
    for (int t : {1, 2, 3}) {
        Pooled p(t);
        for (int W : {1, 2, 4, 8})
            if (UseLaneWidth(W)) {
                EXPECT_TRUE(NodeSums(u, q) == fs) << t << " threads, " << W << " lanes";
                EXPECT_TRUE(NodeSums(one.data(), zero.data()) == fa) << t << " threads, " << W << " lanes";
            }
    }
    UseLaneWidth(keep);
}

/* the left side of every collocation equation from the node sums, as the
   fast solver takes it: U at the node times the sum with u = 1, q = 0 (the
   region's angle), minus the sum, minus the self weights of the node's two
   elements times dU/dN; against the rows of the assembled G and H times the
   exact solution's values, within 1e-12 of the largest sum */
TEST(FastField, NodeSumsGiveTheCollocationRows)
{
    LoadModel(HoledStar(400));
    ::Run *R = TheRun;
    R->Out = R->Err = NULL;
    AllocSystem(R, true);
    System s;
    OpenSystem(R, &s);
    AssembleInfluence(R, &s);
    GiveExact();
    int nb = R->Nb;
    std::vector<double> one(nb, 1.0), zero(nb, 0.0);
    std::vector<double> S = NodeSums(R->Ub, R->dUdN), A = NodeSums(one.data(), zero.data());
    double d = 0, m = 0;
    for (int i = 0; i < nb; i++) {
        double row = 0;
        for (int l = 0; l < nb; l++)
            row += R->H[i][l] * R->Ub[l] - R->G[i][l] * R->dUdN[l];
        double self = 0;
        for (int j : {s.prev[i], i}) {
            int k = s.next[j];
            double gn, gf;
            SelfIntegrals(R, R->Xb[j], R->Yb[j], R->Xb[k], R->Yb[k], &gn, &gf);
            self += (j == i ? gn : gf) * R->dUdN[j] + (j == i ? gf : gn) * R->dUdN[k];
        }
        double e = std::fabs(A[i] * R->Ub[i] - S[i] - self - row);
        d = e <= d ? d : e, m = std::fmax(m, std::fabs(S[i]));
    }
    EXPECT_LE(d / m, 1e-12);
    testing::Test::RecordProperty("rows", Format("%.2e", d / m));
    FreeSystem(&s);
}
