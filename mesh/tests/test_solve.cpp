/* test_solve.cpp: problems meshed by gmsh, converted by kavor-mesh, solved
 * by kavor and checked against exact solutions of the Laplace equation.
 *
 * Corners where the flux jumps: with a node per side the max errors over
 * the 99 x 99 grid on [0.01, 0.99]^2 fall as h^2; with one node they fall
 * more slowly.  dU/dT conditions, on straight sides and arcs drawn either
 * way, converge at second order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "meshtest.h"

#define NEED_GMSH()                                                                                                    \
    do {                                                                                                               \
        if (!OnPath("gmsh"))                                                                                           \
            GTEST_SKIP() << "gmsh is not installed (Debian package gmsh): meshed problems not checked";              \
    } while (0)

/* meshes the .geo file with N set, in format fmt (msh22 or msh41), into
   out */
static void Gmsh(const Scratch &d, const std::string &geo, int n, const std::string &fmt, const std::string &out)
{
    Outcome o = Shell(d, "gmsh -1 " + Quote(geo) + " -setnumber N " + std::to_string(n) + " -format " + fmt +
                             " -o " + out);
    ASSERT_EQ(o.rc, 0) << o.out << o.err;
}

static std::string Geo(const std::string &name)
{
    return std::string(KAVOR_MESH_GEO) + "/" + name;
}

/* the max errors of U, dU/dx and dU/dy over the rows of a velocity file */
struct Errors {
    double u = 0, ux = 0, uy = 0;
    int rows = 0;
};

/* an exact solution: U and its gradient at (x, y) */
typedef std::function<void(double x, double y, double *u, double *ux, double *uy)> Exact;

static Errors Compare(const Scratch &d, const Exact &f)
{
    Errors e;
    FILE *v = std::fopen(d.Path("KAVOR.V2D").c_str(), "r");
    if (!v) {
        ADD_FAILURE() << "no KAVOR.V2D";
        return e;
    }
    double x, y, vx, vy, u;
    while (std::fscanf(v, "%lf %lf %lf %lf %lf", &x, &y, &vx, &vy, &u) == 5) {
        double ue, uxe, uye;
        f(x, y, &ue, &uxe, &uye);
        e.u = std::max(e.u, std::fabs(u - ue));
        e.ux = std::max(e.ux, std::fabs(-vy - uxe));
        e.uy = std::max(e.uy, std::fabs(vx - uye));
        e.rows++;
    }
    std::fclose(v);
    return e;
}

/* meshes, converts with these options and solves; the errors of the field */
static Errors Solve(const Scratch &d, const std::string &geo, int n, const std::string &opts, const Exact &f,
                    const std::string &fmt = "msh41")
{
    Gmsh(d, Geo(geo), n, fmt, "m.msh");
    Outcome o = Mesh(d, opts + " -o in.dat m.msh");
    EXPECT_EQ(o.rc, 0) << o.err;
    o = d.Kavor({"in.dat"});
    EXPECT_EQ(o.rc, 0) << o.err;
    return Compare(d, f);
}

/* a points file for --points */
struct Points {
    std::string s;
    void Add(double x, double y)
    {
        char b[80];
        std::snprintf(b, sizeof b, "%.17g %.17g\n", x, y);
        s += b;
    }
};

/* the 99 x 99 points of [0.01, 0.99]^2 */
static void GridFile(const Scratch &d)
{
    Points p;
    for (int i = 1; i < 100; i++)
        for (int j = 1; j < 100; j++)
            p.Add(i / 100.0, j / 100.0);
    d.Write("grid.txt", p.s);
}

static const double Pi = 3.141592653589793;

static void SinhSquare(double x, double y, double *u, double *ux, double *uy)
{
    double s = std::sinh(Pi);
    *u = std::sinh(Pi * x) * std::cos(Pi * y) / s;
    *ux = Pi * std::cosh(Pi * x) * std::cos(Pi * y) / s;
    *uy = -Pi * std::sinh(Pi * x) * std::sin(Pi * y) / s;
}

static void Quadratic(double x, double y, double *u, double *ux, double *uy)
{
    *u = x * x - y * y;
    *ux = 2 * x;
    *uy = -2 * y;
}

/* errors at 25, 50 and 100 elements per side, with and without splitting,
   over the points of the grid file */
static void Ladder(const Scratch &d, const std::string &geo, const Exact &f, Errors split[3], Errors one[3])
{
    GridFile(d);
    for (int k = 0; k < 3; k++) {
        int n = 25 << k;
        split[k] = Solve(d, geo, n, "--points grid.txt", f);
        one[k] = Solve(d, geo, n, "--no-split --points grid.txt", f);
        EXPECT_EQ(split[k].rows, 99 * 99);
        EXPECT_EQ(one[k].rows, 99 * 99);
        std::printf("%s N=%d: U %.3e / %.3e, Ux %.3e / %.3e, Uy %.3e / %.3e (split / one node)\n", geo.c_str(), n,
                    split[k].u, one[k].u, split[k].ux, one[k].ux, split[k].uy, one[k].uy);
    }
}

TEST(MeshSolve, SinhSquareCornersSplitConvergeAtSecondOrder)
{
    NEED_GMSH();
    Scratch d;
    Errors s[3], o[3];
    Ladder(d, "sinh-square.geo", SinhSquare, s, o);
    /* measured: U 6.74e-4, 1.52e-4, 3.70e-5 split; 4.61e-3, 1.62e-3,
       4.86e-4 with one node */
    EXPECT_GT(o[2].u, 5 * s[2].u);
    EXPECT_GT(o[2].ux, 10 * s[2].ux);
    EXPECT_GT(o[2].uy, 10 * s[2].uy);
    for (int k = 0; k < 2; k++) {
        double rs = s[k].u / s[k + 1].u, ro = o[k].u / o[k + 1].u;
        EXPECT_GT(rs, 3.8) << k; /* h^2 */
        EXPECT_LT(rs, 4.6) << k;
        EXPECT_LT(ro, 3.5) << k;
    }
    EXPECT_LT(s[2].u, 4e-5);

    /* both formats give the same input file */
    Gmsh(d, Geo("sinh-square.geo"), 25, "msh22", "a.msh");
    Gmsh(d, Geo("sinh-square.geo"), 25, "msh41", "b.msh");
    Outcome a = Mesh(d, "--title t a.msh"), b = Mesh(d, "--title t b.msh");
    EXPECT_EQ(a.rc, 0);
    EXPECT_EQ(a.out, b.out);
    EXPECT_NE(a.out.find("\r\n104 0\r\n"), std::string::npos);
}

TEST(MeshSolve, FluxJumpOneNodeTakesTheMeanSplitIsSecondOrder)
{
    NEED_GMSH();
    Scratch d;
    Errors s[3], o[3];
    Ladder(d, "flux-jump.geo", Quadratic, s, o);
    /* measured: U 1.51e-4, 3.33e-5, 8.10e-6 split; 5.96e-3, 2.12e-3,
       6.35e-4 with one node, which takes the mean of the two fluxes where
       the given flux jumps (one side's flux there gave 1.06e-1, 5.51e-2,
       2.78e-2, first order); its error is then largest at the corner
       (1, 1), where U meets dU/dN */
    for (int k = 0; k < 2; k++) {
        double rs = s[k].u / s[k + 1].u, ro = o[k].u / o[k + 1].u;
        EXPECT_GT(rs, 3.8) << k;
        EXPECT_GT(ro, 2.6) << k;
    }
    EXPECT_LT(s[2].u, 1e-5);
    EXPECT_LT(o[2].u, 1e-3);
}

/* u = x^2 - y^2 + 0.3 x y, the exact solution of tangent-hole.geo */
static void Saddle(double x, double y, double *u, double *ux, double *uy)
{
    *u = x * x - y * y + 0.3 * x * y;
    *ux = 2 * x + 0.3 * y;
    *uy = -2 * y + 0.3 * x;
}

TEST(MeshSolve, TangentialConditionsConvergeAtSecondOrder)
{
    NEED_GMSH();
    Scratch d;
    /* points of spacing 0.1 in the rectangle, clear of the hole */
    Points p;
    for (int i = -14; i <= 14; i++)
        for (int j = -9; j <= 9; j++)
            if (i * i + j * j > 25)
                p.Add(i / 10.0, j / 10.0);
    d.Write("p.txt", p.s);
    /* dU/dT on straight and curved curves, drawn with and against the
       boundary (T=1), and the same problem with dU/dN there (T=0) */
    Errors t[3], n[3];
    for (int k = 0; k < 3; k++) {
        std::string h = k == 0 ? "0.1" : k == 1 ? "0.05" : "0.025";
        Outcome o = Shell(d, "gmsh -1 " + Quote(Geo("tangent-hole.geo")) + " -setnumber H " + h +
                                 " -format msh41 -o t.msh && gmsh -1 " + Quote(Geo("tangent-hole.geo")) +
                                 " -setnumber T 0 -setnumber H " + h + " -format msh22 -o n.msh");
        ASSERT_EQ(o.rc, 0) << o.err;
        for (int c = 0; c < 2; c++) {
            o = Mesh(d, std::string("--points p.txt -o in.dat ") + (c ? "n.msh" : "t.msh"));
            ASSERT_EQ(o.rc, 0) << o.err;
            o = d.Kavor({"in.dat"});
            ASSERT_EQ(o.rc, 0) << o.err;
            (c ? n : t)[k] = Compare(d, Saddle);
        }
        std::printf("tangent-hole H=%s: U %.3e / %.3e (dU/dT / dU/dN only)\n", h.c_str(), t[k].u, n[k].u);
    }
    for (int k = 0; k < 2; k++) {
        EXPECT_GT(t[k].u / t[k + 1].u, 3.5) << k; /* h^2 */
        EXPECT_GT(n[k].u / n[k + 1].u, 3.5) << k;
    }
    /* measured: U 2.39e-3, 6.16e-4, 1.56e-4 with dU/dT; 8.60e-4, 2.41e-4,
       6.33e-5 with dU/dN only.  The derivative along the arcs costs a few
       times the error, not an order: each condition is the mean along a
       chord of the derivative along the circle */
    EXPECT_LT(t[2].u, 8 * n[2].u);
}

TEST(MeshSolve, AnnulusLogR)
{
    NEED_GMSH();
    Scratch d;
    /* points on rings r = 1.1 to 1.9 */
    Points p;
    for (int i = 1; i < 10; i++)
        for (int k = 0; k < 24; k++) {
            double r = 1 + i / 10.0, t = k * Pi / 12 + 0.1;
            p.Add(r * std::cos(t), r * std::sin(t));
        }
    d.Write("p.txt", p.s);
    auto exact = [](double x, double y, double *u, double *ux, double *uy) {
        double r2 = x * x + y * y;
        *u = 0.5 * std::log(r2);
        *ux = x / r2;
        *uy = y / r2;
    };
    Errors e[2];
    for (int k = 0; k < 2; k++) {
        e[k] = Solve(d, "annulus.geo", 16 << k, "--points p.txt", exact, k ? "msh22" : "msh41");
        EXPECT_EQ(e[k].rows, 9 * 24);
        std::printf("annulus N=%d: U %.3e Ux %.3e Uy %.3e\n", 16 << k, e[k].u, e[k].ux, e[k].uy);
    }
    EXPECT_LT(e[1].u, 2e-4);
    EXPECT_GT(e[0].u / e[1].u, 3.5);
}

TEST(MeshSolve, ChannelObstacleStreamFunction)
{
    NEED_GMSH();
    Scratch d;
    /* a grid of spacing 0.2 outside r = 0.6 */
    Points p;
    for (int i = 0; i <= 28; i++)
        for (int j = 0; j <= 14; j++) {
            double x = -2.8 + 0.2 * i, y = -1.4 + 0.2 * j;
            if (x * x + y * y > 0.36)
                p.Add(x, y);
        }
    d.Write("p.txt", p.s);
    auto exact = [](double x, double y, double *u, double *ux, double *uy) {
        double r2 = x * x + y * y;
        *u = y * (1 - 0.25 / r2);
        *ux = 0.5 * x * y / (r2 * r2);
        *uy = 1 - 0.25 / r2 + 0.5 * y * y / (r2 * r2);
    };
    Errors e[2];
    for (int k = 0; k < 2; k++) {
        e[k] = Solve(d, "channel-obstacle.geo", 4 << k, "--points p.txt", exact);
        std::printf("channel N=%d: U %.3e Ux %.3e Uy %.3e\n", 4 << k, e[k].u, e[k].ux, e[k].uy);
    }
    EXPECT_GT(e[1].rows, 300);
    EXPECT_LT(e[1].u, 1e-3);
    EXPECT_GT(e[0].u / e[1].u, 3.0);
}

TEST(MeshSolve, CylindersExampleFromGeometryToPictures)
{
    NEED_GMSH();
    Scratch d;
    Outcome o = Shell(d, "gmsh -1 " + Quote(std::string(KAVOR_EXAMPLES) + "/cylinders.geo") +
                             " -format msh41 -o cylinders.msh");
    ASSERT_EQ(o.rc, 0) << o.err;
    o = Mesh(d, "--grid 2000 -o cylinders.dat cylinders.msh");
    ASSERT_EQ(o.rc, 0) << o.err;
    EXPECT_NE(o.out.find("on 3 boundaries, 4 corners split"), std::string::npos) << o.out;
    o = d.Kavor({"cylinders.dat"});
    ASSERT_EQ(o.rc, 0) << o.err;
#ifdef KAVOR_PLOT_EXE
    o = Shell(d, Quote(KAVOR_PLOT_EXE));
    EXPECT_EQ(o.rc, 0) << o.err;
    EXPECT_TRUE(d.Exists("KAVOR.SVG") && d.Exists("KAV0R.SVG"));
#endif

    /* each cylinder is a streamline: one U all round it, between the walls */
    std::string out = d.Read("KAVOR.OUT");
    std::string u[3];
    int n[3] = {0, 0, 0};
    size_t at = 0;
    while ((at = out.find("\r\n", at)) != std::string::npos) {
        at += 2;
        int pnt, bou;
        char x[16], y[16], uu[16];
        if (std::sscanf(out.c_str() + at, "%d %d %15s %15s %15s", &pnt, &bou, x, y, uu) != 5 || bou < 1 || bou > 2)
            continue;
        if (!n[bou]++)
            u[bou] = uu;
        EXPECT_EQ(u[bou], std::string(uu)) << "point " << pnt;
    }
    EXPECT_GT(n[1], 20);
    EXPECT_GT(n[2], 20);
    for (int b = 1; b <= 2; b++) {
        double v = std::atof(u[b].c_str());
        EXPECT_GT(v, 0.5) << b;
        EXPECT_LT(v, 3.5) << b;
    }
}

TEST(MeshGmsh, CommonTrapsAreToldInGmshTerms)
{
    NEED_GMSH();
    Scratch d;
    /* the second Physical Curve of a name already given is dropped by Gmsh
       (with an error message of its own), and curve 4 with it */
    d.Write("twice.geo", "Point(1) = {0, 0, 0}; Point(2) = {1, 0, 0}; Point(3) = {1, 1, 0}; Point(4) = {0, 1, 0};\n"
                         "Line(1) = {1, 2}; Line(2) = {2, 3}; Line(3) = {3, 4}; Line(4) = {4, 1};\n"
                         "Physical Curve(\"U=0\") = {1, 3};\n"
                         "Physical Curve(\"dU/dN=0\") = {2};\n"
                         "Physical Curve(\"dU/dN=0\") = {4};\n");
    /* a surface mesh whose curves are in no physical group */
    d.Write("surface.geo", "Point(1) = {0, 0, 0}; Point(2) = {1, 0, 0}; Point(3) = {0, 1, 0};\n"
                           "Line(1) = {1, 2}; Line(2) = {2, 3}; Line(3) = {3, 1};\n"
                           "Curve Loop(1) = {1, 2, 3}; Plane Surface(1) = {1};\n"
                           "Physical Surface(\"region\") = {1};\n");
    Outcome o = Shell(d, "gmsh -1 twice.geo -format msh41 -o a.msh; gmsh -1 twice.geo -format msh22 -o b.msh; "
                         "gmsh -2 surface.geo -format msh41 -o c.msh");
    struct Case {
        std::string file, err;
    } cases[] = {
        {"a.msh", "curve 4 is in no physical group (Gmsh writes only curves in physical groups): at its end (0, 0) "
                  "node 1 ends element 1 and no other element"},
        {"b.msh", "open curve at (0, 0): node 1 ends element 1 (curve 1) and no other element; is the curve that goes "
                  "on from there in no physical group? (Gmsh writes only curves in physical groups)"},
        {"c.msh", "no line elements: mesh the curves (gmsh -1) and give the boundary curves Physical Curve groups "
                  "named U=expr, dU/dN=expr or dU/dT=expr: Gmsh writes only the elements of physical groups"},
    };
    for (const Case &c : cases) {
        o = Mesh(d, "-o in.dat " + c.file);
        EXPECT_EQ(o.rc, 1) << c.file;
        /* the line number is the file's own */
        size_t at = o.err.find(": ", std::string("kavor-mesh: ").size());
        EXPECT_EQ(o.err.substr(0, 12 + c.file.size() + 6), "kavor-mesh: " + c.file + " line ") << o.err;
        EXPECT_EQ(at == std::string::npos ? o.err : o.err.substr(at + 2), c.err + "\n") << c.file;
        EXPECT_FALSE(d.Exists("in.dat"));
    }
}

TEST(MeshGmsh, GeometryMeshedDirectly)
{
    NEED_GMSH();
    Scratch d;
    /* the same input file as from the mesh gmsh -1 makes of it */
    Gmsh(d, Geo("sinh-square.geo"), 25, "msh41", "m.msh");
    Outcome a = Mesh(d, "--title t m.msh"), b = Mesh(d, "--title t " + Quote(Geo("sinh-square.geo")));
    EXPECT_EQ(b.rc, 0) << b.err;
    EXPECT_EQ(b.err, "");
    EXPECT_EQ(a.out, b.out);

    /* gmsh's own error lines, then kavor-mesh's: a failing gmsh is a
       failure even when the mesh it wrote has elements, as when a missing
       comma in one Physical Curve line of the cylinders dropped both
       cylinders */
    d.Write("bad.geo", "Point(1) = {0, 0\n");
    d.Write("twice.geo", "Point(1) = {0, 0, 0}; Point(2) = {1, 0, 0}; Point(3) = {0, 1, 0};\n"
                         "Line(1) = {1, 2}; Line(2) = {2, 3}; Line(3) = {3, 1};\n"
                         "Physical Curve(\"U=0\") = {1};\nPhysical Curve(\"U=0\") = {2, 3};\n");
    std::ifstream in(KAVOR_EXAMPLES "/cylinders.geo", std::ios::binary);
    std::string cyl(std::istreambuf_iterator<char>(in), {});
    size_t at = cyl.find("= {5, 6, 7, 8};");
    ASSERT_NE(at, std::string::npos);
    d.Write("comma.geo", cyl.substr(0, at) + "= {5, 6 7, 8};" + cyl.substr(at + 15));
    struct Case {
        std::string geo, err;
    } cases[] = {
        {"bad.geo", "kavor-mesh: gmsh failed on bad.geo (exit status 1; its messages are above): nothing written\n"},
        {"twice.geo", "kavor-mesh: gmsh failed on twice.geo (exit status 1; its messages are above): nothing written\n"},
        {"comma.geo", "kavor-mesh: gmsh failed on comma.geo (exit status 1; its messages are above): nothing written\n"},
    };
    for (const Case &c : cases) {
        Outcome o = Mesh(d, "-o in.dat " + c.geo);
        EXPECT_EQ(o.rc, 1);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err.rfind("Error   : ", 0), 0u) << o.err;
        size_t k = o.err.find("kavor-mesh: ");
        EXPECT_EQ(k == std::string::npos ? o.err : o.err.substr(k), c.err);
        EXPECT_FALSE(d.Exists("in.dat"));
    }
    Outcome o = Mesh(d, "-o in.dat comma.geo");
    EXPECT_NE(o.err.find("Error   : 'comma.geo', line 35: syntax error"), std::string::npos) << o.err;
    EXPECT_EQ(d.Files(), (std::vector<std::string>{"bad.geo", "comma.geo", "m.msh", "twice.geo"}));
}

/* The rectangle [0, 2] x [0, 1] with a hole of radius 1/4 at (1, 0.5), and
   u = exp(x) cos(y).  The sides are the curves 1 (bottom), 2 (right), 3
   (top) and 4 (left), drawn counter-clockwise, or clockwise when cw is set;
   the hole is four quarter circles 5 to 8, drawn counter-clockwise from
   (1.25, 0.5).  Each curve is a physical group of its own, named "side1"
   to "side4" and "hole5" to "hole8", for the conditions to be put in the
   mesh file in their place; the corner (2, 1) is the physical point
   "anchor".  Elements of about h. */
static std::string BoxGeo(int cw)
{
    std::string s = "DefineConstant[ h = 0.1 ];\n"
                    "Point(1) = {0, 0, 0, h}; Point(2) = {2, 0, 0, h}; Point(3) = {2, 1, 0, h}; "
                    "Point(4) = {0, 1, 0, h};\n"
                    "Point(5) = {1, 0.5, 0, h}; Point(6) = {1.25, 0.5, 0, h}; Point(7) = {1, 0.75, 0, h}; "
                    "Point(8) = {0.75, 0.5, 0, h}; Point(9) = {1, 0.25, 0, h};\n";
    s += cw ? "Line(1) = {2, 1}; Line(2) = {3, 2}; Line(3) = {4, 3}; Line(4) = {1, 4};\n"
            : "Line(1) = {1, 2}; Line(2) = {2, 3}; Line(3) = {3, 4}; Line(4) = {4, 1};\n";
    s += "Circle(5) = {6, 5, 7}; Circle(6) = {7, 5, 8}; Circle(7) = {8, 5, 9}; Circle(8) = {9, 5, 6};\n";
    for (int c = 1; c <= 8; c++)
        s += "Physical Curve(\"" + std::string(c <= 4 ? "side" : "hole") + std::to_string(c) + "\") = {" +
             std::to_string(c) + "};\n";
    return s + "Physical Point(\"anchor\") = {3};\n";
}

/* the condition of kind k (U, N or T) on side s (0 bottom, 1 right, 2 top,
   3 left) drawn counter-clockwise or clockwise, for u = exp(x) cos(y);
   on the hole (s = 4) drawn counter-clockwise */
static std::string BoxCond(char k, int s, int cw)
{
    static const char *n[5] = {"exp(x)*sin(y)", "exp(x)*cos(y)", "-exp(x)*sin(y)", "-exp(x)*cos(y)",
                               "-((x-1)*exp(x)*cos(y)-(y-0.5)*exp(x)*sin(y))/0.25"};
    static const char *t[5] = {"exp(x)*cos(y)", "-exp(x)*sin(y)", "-exp(x)*cos(y)", "exp(x)*sin(y)",
                               "(-(y-0.5)*exp(x)*cos(y)-(x-1)*exp(x)*sin(y))/0.25"};
    if (k == 'U')
        return "U=exp(x)*cos(y)";
    if (k == 'N')
        return std::string("dU/dN=") + n[s];
    return std::string("dU/dT=") + (cw && s < 4 ? "-(" + std::string(t[s]) + ")" : std::string(t[s]));
}

/* the mesh file with the conditions of the layout in place of the
   placeholder names: sides (bottom, right, top, left), the four quarters
   of the hole, and U at the corner (2, 1) when anchor is set */
static std::string BoxMesh(std::string msh, const std::string &sides, const std::string &hole, int cw, int anchor)
{
    for (int c = 1; c <= 8; c++) {
        std::string from = "\"" + std::string(c <= 4 ? "side" : "hole") + std::to_string(c) + "\"";
        std::string to = "\"" + (c <= 4 ? BoxCond(sides[c - 1], c - 1, cw) : BoxCond(hole[c - 5], 4, cw)) + "\"";
        msh.replace(msh.find(from), from.size(), to);
    }
    if (anchor)
        msh.replace(msh.find("\"anchor\""), 8, "\"U=exp(x)*cos(y)\"");
    return msh;
}

/* 1 when the sides fix U: U on one side at least, and every run of dU/dT
   sides has a U side at one end */
static int Posed(const std::string &s)
{
    if (s.find('U') == std::string::npos)
        return 0;
    for (int i = 0; i < 4; i++)
        if (s[i] == 'T' && s[(i + 3) % 4] != 'T') {
            int j = i;
            while (s[j % 4] == 'T')
                j++;
            if (s[(i + 3) % 4] != 'U' && s[j % 4] != 'U')
                return 0;
        }
    return 1;
}

TEST(MeshSolve, EveryCornerLayoutOfTheRectangleConvergesAtSecondOrder)
{
    NEED_GMSH();
    Scratch d;
    /* points of spacing 0.1 inside, clear of the hole */
    Points p;
    for (int i = 1; i < 20; i++)
        for (int j = 1; j < 10; j++)
            if ((i - 10) * (i - 10) + (j - 5) * (j - 5) > 12.25) /* r > 0.35 */
                p.Add(i / 10.0, j / 10.0);
    d.Write("p.txt", p.s);
    const char *hs[3] = {"0.1", "0.05", "0.025"};
    std::string msh[2][3];
    for (int cw = 0; cw < 2; cw++) {
        d.Write("box.geo", BoxGeo(cw));
        for (int k = 0; k < 3; k++) {
            Outcome o = Shell(d, std::string("gmsh -1 box.geo -setnumber h ") + hs[k] + " -format msh41 -o box.msh");
            ASSERT_EQ(o.rc, 0) << o.err;
            msh[cw][k] = d.Read("box.msh");
        }
    }
    auto exact = [](double x, double y, double *u, double *ux, double *uy) {
        *u = std::exp(x) * std::cos(y);
        *ux = *u;
        *uy = -std::exp(x) * std::sin(y);
    };
    /* the errors of U at three sizes, or the refusal */
    auto run = [&](const std::string &sides, const std::string &hole, int cw, int anchor, double e[3]) -> Outcome {
        for (int k = 0; k < 3; k++) {
            d.Write("m.msh", BoxMesh(msh[cw][k], sides, hole, cw, anchor));
            std::remove(d.Path("in.dat").c_str());
            Outcome o = Mesh(d, "--points p.txt -o in.dat m.msh");
            if (o.rc != 0)
                return o;
            o = d.Kavor({"in.dat"});
            EXPECT_EQ(o.rc, 0) << sides << " " << hole << o.err;
            Errors r = Compare(d, exact);
            EXPECT_EQ(r.rows, 134) << sides << " " << hole;
            e[k] = r.u;
        }
        return Outcome{0, "", ""};
    };
    auto second = [](const std::string &what, const double e[3]) {
        std::printf("%-24s %.2e %.2e %.2e  %.2f %.2f\n", what.c_str(), e[0], e[1], e[2], e[0] / e[1], e[1] / e[2]);
        EXPECT_GT(e[0] / e[1], 3.2) << what; /* h^2 */
        EXPECT_GT(e[1] / e[2], 3.2) << what;
        EXPECT_LT(e[2], 1e-3) << what;
    };

    /* every assignment of U, dU/dN and dU/dT to the four sides, drawn
       either way, with dU/dN on the hole: U fixed and second order, or
       refused with the reason */
    const char kinds[3] = {'U', 'N', 'T'};
    int posed = 0;
    for (int code = 0; code < 81; code++) {
        std::string s = {kinds[code % 3], kinds[code / 3 % 3], kinds[code / 9 % 3], kinds[code / 27]};
        for (int cw = 0; cw < 2; cw++) {
            std::string what = s + (cw ? " cw" : " ccw");
            double e[3];
            Outcome o = run(s, "NNNN", cw, 0, e);
            if (!Posed(s)) {
                EXPECT_EQ(o.rc, 1) << what;
                const char *why = s.find('U') == std::string::npos ? "the exterior curve loop needs U on at least one "
                                                                     "curve\n"
                                                                   : "no U curve at either end: U along";
                EXPECT_NE(o.err.find(why), std::string::npos) << what << o.err;
                EXPECT_FALSE(d.Exists("in.dat")) << what;
                continue;
            }
            ASSERT_EQ(o.rc, 0) << what << o.err;
            posed++;
            second(what, e);
        }
    }
    EXPECT_EQ(posed, 2 * 61);

    /* the hole: dU/dT all round (kavor's zero-net-flux row fixes it), U,
       and a dU/dT half that begins after dU/dN and ends at U; a dU/dT half
       between two fluxes is refused */
    struct Case {
        std::string sides, hole;
        int cw, anchor, ok;
    } holes[] = {
        {"UNUN", "TTTT", 0, 0, 1}, {"UNUN", "UUUU", 1, 0, 1}, {"UNUN", "TTUN", 0, 0, 1}, {"UNUN", "TTUN", 1, 0, 1},
        {"NNNN", "UUUU", 0, 0, 0}, {"UNUN", "TTNN", 0, 0, 0},
        /* a run between two fluxes, fixed by the point U = value at its
           end (2, 1) */
        {"UNTN", "NNNN", 0, 1, 1}, {"UNTN", "NNNN", 1, 1, 1},
        /* the point where a U side already fixes the run */
        {"UNTU", "NNNN", 0, 1, 0},
    };
    for (const Case &c : holes) {
        std::string what = c.sides + " " + c.hole + (c.cw ? " cw" : " ccw") + (c.anchor ? " point" : "");
        double e[3];
        Outcome o = run(c.sides, c.hole, c.cw, c.anchor, e);
        EXPECT_EQ(o.rc, c.ok ? 0 : 1) << what << o.err;
        if (!c.ok) {
            EXPECT_FALSE(d.Exists("in.dat")) << what;
        } else if (o.rc == 0) {
            second(what, e);
        }
    }
}

TEST(MeshGmsh, OneGroupOrFourGiveTheSameFile)
{
    NEED_GMSH();
    Scratch d;
    /* the rectangle with its hole: U on the four sides and dU/dN on the
       two halves of the hole, grouped three ways; Gmsh refuses two groups
       of one name, so the names differ by blanks */
    std::string shape = "Point(1) = {0, 0, 0, 0.1}; Point(2) = {2, 0, 0, 0.1}; Point(3) = {2, 1, 0, 0.1}; "
                        "Point(4) = {0, 1, 0, 0.1};\n"
                        "Point(5) = {1, 0.5, 0, 0.05}; Point(6) = {1.25, 0.5, 0, 0.05}; "
                        "Point(7) = {0.75, 0.5, 0, 0.05};\n"
                        "Line(1) = {1, 2}; Line(2) = {2, 3}; Line(3) = {3, 4}; Line(4) = {4, 1};\n"
                        "Circle(5) = {6, 5, 7}; Circle(6) = {7, 5, 6};\n";
    const char *u = "U=exp(x)*cos(y)", *n = "dU/dN=-((x-1)*exp(x)*cos(y)-(y-0.5)*exp(x)*sin(y))/0.25";
    auto group = [](const std::string &name, const std::string &curves) {
        return "Physical Curve(\"" + name + "\") = {" + curves + "};\n";
    };
    d.Write("one.geo", shape + group(u, "1:4") + group(n, "5, 6"));
    d.Write("four.geo", shape + group(u, "1") + group(std::string(" ") + u, "2") + group(std::string("  ") + u, "3") +
                            group(std::string("   ") + u, "4") + group(n, "5") + group(std::string(" ") + n, "6"));
    d.Write("two.geo", shape + group(u, "2, 4") + group(std::string(" ") + u, "3, 1") + group(n, "6, 5"));
    /* the same file but for the lines that name the groups */
    auto nodes = [](const std::string &s) {
        std::string o;
        for (size_t a = 0, b; a < s.size(); a = b + 1) {
            b = s.find('\n', a);
            if (s.compare(a, 9, "* group \""))
                o += s.substr(a, b - a + 1);
        }
        return o;
    };
    for (const char *opt : {"", "--no-split "}) {
        Outcome one = Mesh(d, std::string(opt) + "--title t one.geo");
        ASSERT_EQ(one.rc, 0) << one.err;
        EXPECT_NE(one.out.find("* group \"" + std::string(u) + "\": points 1 to "), std::string::npos) << one.out;
        for (const char *geo : {"four.geo", "two.geo"}) {
            Outcome o = Mesh(d, std::string(opt) + "--title t " + geo);
            EXPECT_EQ(o.rc, 0) << o.err;
            EXPECT_EQ(nodes(o.out), nodes(one.out)) << opt << geo;
            EXPECT_NE(o.out, one.out) << opt << geo;
        }
    }
    Outcome o = Mesh(d, "-o in.dat one.geo");
    /* the four corners and the two ends of the half circles */
    EXPECT_NE(o.out.find(", 6 corners split\n"), std::string::npos) << o.out;
}

TEST(MeshGmsh, WallsCutNamesAndGmshConstants)
{
    NEED_GMSH();
    Scratch d;
    std::string box = "Point(1) = {0, 0, 0, 0.1}; Point(2) = {2, 0, 0, 0.1}; Point(3) = {2, 1, 0, 0.1}; "
                      "Point(4) = {0, 1, 0, 0.1}; Point(5) = {1, 1, 0, 0.1};\n"
                      "Point(6) = {1, 0.4, 0, 0.1}; Point(7) = {0.5, 0.3, 0, 0.1}; Point(8) = {0.5, 0.7, 0, 0.1};\n"
                      "Line(1) = {1, 2}; Line(2) = {2, 3}; Line(3) = {3, 5}; Line(4) = {5, 4}; Line(5) = {4, 1};\n"
                      "Line(6) = {5, 6}; Line(7) = {7, 8};\n";
    /* a sheet pile from the top side down into the region, and one
       standing free in it */
    d.Write("pile.geo", box + "Physical Curve(\"U=x\") = {1:5};\nPhysical Curve(\"dU/dN=0\") = {6};\n");
    d.Write("free.geo", box + "Physical Curve(\"U=x\") = {1:5};\nPhysical Curve(\"dU/dN=0\") = {7};\n");
    /* names of 140 characters, which Gmsh cuts at 128: the cut one is no
       expression any more, or another one */
    std::string ones;
    for (int i = 0; i < 68; i++)
        ones += "1+";
    d.Write("cut.geo", box + "Physical Curve(\"U=" + ones + "x\") = {1:5};\n");
    d.Write("still.geo", box + "Physical Curve(\"U=" + ones.substr(0, 120) + "1 + 222222222222222\") = {1:5};\n");
    const std::string slot = "a wall of zero thickness, such as a sheet pile drawn as one line, cannot be modelled: "
                             "kavor's boundaries are closed curves around the region. Draw the wall as a thin slot "
                             "instead, a closed curve loop of small but non-zero thickness around it (a hole, or a "
                             "notch in the exterior boundary where the wall meets it), with the wall's condition on "
                             "its faces\n";
    const std::string cut = " (the name is 128 characters long, Gmsh's limit: Gmsh cut it there, so its end is missing; "
                            "shorten the expression, for instance with fewer digits or a shorter form, or split the "
                            "group into curves of simpler expressions)";
    struct Case {
        std::string geo, err;
    } bad[] = {
        {"pile.geo", "a curve of physical group 2 \"dU/dN=0\" runs from the boundary at (1, 1) into the region and "
                     "ends at (1, 0.4) (element 66): " + slot},
        {"free.geo", "a curve of physical group 2 \"dU/dN=0\" lies inside the region, from (0.5, 0.3) to (0.5, 0.7) "
                     "(element 61), and is no closed boundary: " + slot},
        {"cut.geo", "physical curve 1 \"U=" + ones.substr(0, 126) + "\": bad expression \"" + ones.substr(0, 126) +
                    "\": expected a number, x, y, a function or ( but the text ends at character 127" + cut + "\n"},
    };
    for (const Case &c : bad) {
        Outcome o = Mesh(d, "-o in.dat " + c.geo);
        EXPECT_EQ(o.rc, 1) << c.geo;
        size_t at = o.err.find(": ", o.err.find(" line "));
        EXPECT_EQ(at == std::string::npos ? o.err : o.err.substr(at + 2), c.err) << c.geo;
        EXPECT_FALSE(d.Exists("in.dat"));
    }
    Outcome o = Mesh(d, "-o in.dat still.geo");
    EXPECT_EQ(o.rc, 0) << o.err;
    EXPECT_NE(o.err.find("kavor-mesh: warning: gmsh's mesh of still.geo line "), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(": physical curve 1 \"U=" + ones.substr(0, 120) + "1 + 22\"" + cut + "\n"),
              std::string::npos) << o.err;

    /* --setnumber, repeated, passes gmsh's constants on */
    Gmsh(d, Geo("sinh-square.geo"), 13, "msh41", "m.msh");
    Outcome a = Mesh(d, "--title t m.msh");
    Outcome b = Mesh(d, "--title t --setnumber N 5 --setnumber N 13 " + Quote(Geo("sinh-square.geo")));
    EXPECT_EQ(b.rc, 0) << b.err;
    EXPECT_EQ(b.out, a.out);
    EXPECT_NE(b.out.find("\r\n56 0\r\n"), std::string::npos); /* 4 x 13 nodes and the 4 corners' second nodes */
}

#ifdef KAVOR_PLOT_EXE
TEST(MeshSolve, SeepageDischargeThroughTheNamedGroups)
{
    /* the seepage example: the groups that kavor-mesh names in the input
       file share out the boundary's elements, so their fluxes add up to
       the boundary's; as much water enters through the upstream ground
       (U=10) as leaves through the downstream one (U=0), and none crosses
       the walls */
    NEED_GMSH();
    Scratch d;
    Outcome o = Mesh(d, "--grid 1000 -o seepage.dat " + Quote(std::string(KAVOR_EXAMPLES) + "/seepage.geo"));
    ASSERT_EQ(o.rc, 0) << o.err;
    ASSERT_EQ(d.Kavor({"seepage.dat"}).rc, 0);
    o = Shell(d, Quote(KAVOR_PLOT_EXE) + " --input seepage.dat");
    ASSERT_EQ(o.rc, 0) << o.err;
    std::istringstream in(o.out);
    std::string l;
    double L[4], F[4], lo[4], hi[4];
    const char *head[4] = {"boundary 0", "group \"U=0\"", "group \"U=10\"", "group \"dU/dN=0\""};
    for (int k = 0; k < 4; k++) {
        std::getline(in, l);
        ASSERT_EQ(l.substr(0, l.find(':')), head[k]) << o.out;
        ASSERT_EQ(std::sscanf(l.c_str() + l.find(':'), ": length %lf, net flux %lf, U from %lf to %lf", &L[k], &F[k],
                              &lo[k], &hi[k]),
                  4)
            << l;
    }
    EXPECT_NEAR(L[1], 59.8, 1e-9);
    EXPECT_NEAR(L[2], 59.8, 1e-9);
    EXPECT_NEAR(L[3], 150.4, 1e-9);
    EXPECT_NEAR(L[1] + L[2] + L[3], L[0], 1e-9);
    EXPECT_NEAR(F[1] + F[2] + F[3], F[0], 1e-7); /* nine digits of fluxes of 5 */
    EXPECT_LT(F[1], -4);
    EXPECT_NEAR(F[2], -F[1], 1e-6 * -F[1]);
    EXPECT_NEAR(F[3], 0, 1e-4);
    EXPECT_NEAR(lo[1], 0, 1e-6);
    EXPECT_NEAR(hi[1], 0, 1e-6);
    EXPECT_NEAR(lo[2], 10, 1e-6);
    EXPECT_NEAR(hi[2], 10, 1e-6);
}
#endif
