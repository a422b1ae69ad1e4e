/* test_mesh_extended.cpp: kavor-mesh's extended input files: convective
 * walls named by a dU/dN linear in U, point sources named by physical
 * points "Q = value", the source density named by a physical surface
 * "f = value"; the marker written only when a feature needs it; the
 * refusals; and through the real gmsh and kavor, a cooled annulus against
 * its exact solution at second order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "meshtest.h"

namespace {

/* a mesh file of format 2.2: closed loops of nodes "x y", a line element
   from each node to the next in its loop, in the physical groups listed,
   one an element in loop order; then points (x, y, the physical point's
   name) each a node and a point element, and surfaces' names (dimension 2) */
std::string Polygon(const std::vector<std::vector<std::string>> &loops, const std::vector<std::string> &names,
                    const std::vector<int> &group, const std::vector<std::pair<std::string, std::string>> &points = {},
                    const std::vector<std::string> &surfaces = {})
{
    size_t np = names.size() + points.size() + surfaces.size();
    std::string s = "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$PhysicalNames\n" + std::to_string(np) + "\n";
    for (size_t i = 0; i < names.size(); i++)
        s += "1 " + std::to_string(i + 1) + " \"" + names[i] + "\"\n";
    for (size_t i = 0; i < points.size(); i++)
        s += "0 " + std::to_string(100 + i) + " \"" + points[i].second + "\"\n";
    for (size_t i = 0; i < surfaces.size(); i++)
        s += "2 " + std::to_string(200 + i) + " \"" + surfaces[i] + "\"\n";
    std::string nodes, els;
    size_t n = 0, ne = 0;
    for (const auto &l : loops) {
        for (size_t i = 0; i < l.size(); i++) {
            nodes += std::to_string(n + i + 1) + " " + l[i] + " 0\n";
            els += std::to_string(++ne) + " 1 2 " + std::to_string(group[n + i]) + " 1 " + std::to_string(n + i + 1) +
                   " " + std::to_string(n + (i + 1) % l.size() + 1) + "\n";
        }
        n += l.size();
    }
    for (size_t i = 0; i < points.size(); i++) {
        nodes += std::to_string(n + i + 1) + " " + points[i].first + " 0\n";
        els += std::to_string(++ne) + " 15 2 " + std::to_string(100 + i) + " 1 " + std::to_string(n + i + 1) + "\n";
    }
    n += points.size();
    return s + "$EndPhysicalNames\n$Nodes\n" + std::to_string(n) + "\n" + nodes + "$EndNodes\n$Elements\n" +
           std::to_string(ne) + "\n" + els + "$EndElements\n";
}

const std::vector<std::string> Square = {"0 0", "2 0", "2 2", "0 2"};

} // namespace

/* A convective wall in any form linear in U: h*(Uref - U), a sum with -h U,
   h and Uref functions of x and y; each node writes "x y 6 h Uref" (9 on a
   boundary's last node), the file its marker first; its corners are split
   like any other.  A file without these features has no marker. */
TEST(MeshExtended, ConvectiveWallsInAnyLinearForm)
{
    Scratch d;
    d.Write("a.msh", Polygon({Square}, {"U=0", "dU/dN = 5*(20 - U)", "dU/dN = 10 - 2*U", "dU/dN=-(U - x)*(y + 1)"},
                             {1, 2, 3, 4}));
    Outcome o = Mesh(d, "--no-split --title t a.msh");
    ASSERT_EQ(o.rc, 0) << o.err;
    /* a node takes the condition of the element that ends at it, the U
       side's at a corner of U; h = y + 1 and Uref = x on the last side */
    EXPECT_EQ(o.out, "*KAVOR 2\r\nt\r\n4 0\r\n* group \"U=0\": points 2 to 2\r\n"
                     "* group \"dU/dN = 5*(20 - U)\": points 3 to 3\r\n* group \"dU/dN = 10 - 2*U\": points 4 to 4\r\n"
                     "* group \"dU/dN=-(U - x)*(y + 1)\": points 1 to 1\r\n* exterior boundary\r\n0 0 0 0\r\n"
                     "2 0 0 0\r\n2 2 6 5 20\r\n0 2 9 2 5\r\n");
    /* split: each corner gets its second node, with its side's h and Uref */
    o = Mesh(d, "--title t a.msh");
    ASSERT_EQ(o.rc, 0) << o.err;
    EXPECT_EQ(o.out, "*KAVOR 2\r\nt\r\n8 0\r\n* group \"U=0\": points 2 to 3\r\n"
                     "* group \"dU/dN = 5*(20 - U)\": points 4 to 5\r\n* group \"dU/dN = 10 - 2*U\": points 6 to 7\r\n"
                     "* group \"dU/dN=-(U - x)*(y + 1)\": points 1 to 1\r\n"
                     "* group \"dU/dN=-(U - x)*(y + 1)\": points 8 to 8\r\n* exterior boundary\r\n0 0 6 1 0\r\n"
                     "2.0000000000000002e-05 0 0 0\r\n2 0 0 0\r\n2 2.0000000000000002e-05 6 5 20\r\n2 2 6 5 20\r\n"
                     "1.9999800000000001 2 6 2 5\r\n0 2 6 2 5\r\n0 1.9999800000000001 9 2.9999799999999999 0\r\n");
    d.Write("in.dat", o.out);
    Outcome k = d.Kavor({"in.dat"});
    EXPECT_EQ(k.rc, 0) << k.err;
    /* a dU/dT run after a convective side starts from a U node, as after a
       flux */
    d.Write("b.msh", Polygon({Square}, {"U=1", "dU/dN = 3*(2 - U)", "dU/dT=0.5"}, {1, 2, 3, 1}));
    o = Mesh(d, "--no-split --title t b.msh");
    ASSERT_EQ(o.rc, 0) << o.err;
    EXPECT_NE(o.out.find("\r\n2 2 0 "), std::string::npos) << o.out;
    d.Write("in.dat", o.out);
    EXPECT_EQ(d.Kavor({"in.dat"}).rc, 0);
    /* no feature of an extended file: no marker */
    d.Write("c.msh", Polygon({Square}, {"U=0", "dU/dN = 5*(20 - 0)"}, {1, 2, 2, 2}));
    o = Mesh(d, "--no-split --title t c.msh");
    EXPECT_EQ(o.out.rfind("t\r\n4 0\r\n", 0), 0u) << o.out;
}

/* Point sources and the density: a physical point "Q = value" at a node
   inside the region, a physical surface "f = value"; the sections after the
   points, the marker first */
TEST(MeshExtended, SourcesAndDensity)
{
    Scratch d;
    d.Write("a.msh", Polygon({Square}, {"U=0"}, {1, 1, 1, 1}, {{"0.5 1.5", "Q = -2"}, {"1.5 0.25", "Q=0.5*3"}},
                             {"f = 2/4", "plate"}));
    Outcome o = Mesh(d, "--no-split --title t --grid 50 a.msh");
    ASSERT_EQ(o.rc, 0) << o.err;
    EXPECT_EQ(o.out, "*KAVOR 2\r\nt\r\n4 -50\r\n* group \"U=0\": points 1 to 4\r\n* exterior boundary\r\n0 0 0 0\r\n"
                     "2 0 0 0\r\n2 2 0 0\r\n0 2 3 0\r\nSOURCES 2\r\n0.5 1.5 -2\r\n1.5 0.25 1.5\r\nDENSITY 0.5\r\n");
    d.Write("in.dat", o.out);
    Outcome k = d.Kavor({"in.dat"});
    EXPECT_EQ(k.rc, 0) << k.err;
    EXPECT_NE(k.out.find(Lbl("number of point sources") + "2\n"), std::string::npos);
}

/* What is not a convective wall, a source or a density is refused, naming
   the group */
TEST(MeshExtended, Refusals)
{
    struct Case {
        const char *name;
        std::string msh, err;
    } cases[] = {
        {"U times U", Polygon({Square}, {"U=0", "dU/dN = 5*U*(1 - U)"}, {1, 2, 2, 2}),
         "kavor-mesh: a.msh line 7: physical curve 2 \"dU/dN = 5*U*(1 - U)\": dU/dN is not linear in U: a convective "
         "wall is dU/dN = h*(Uref - U), or any form of it linear in U (U neither multiplied by U, nor divided by, nor "
         "in a function or power)\n"},
        {"U in a function", Polygon({Square}, {"U=0", "dU/dN = exp(-U)"}, {1, 2, 2, 2}),
         "kavor-mesh: a.msh line 7: physical curve 2 \"dU/dN = exp(-U)\": dU/dN is not linear in U: a convective "
         "wall is dU/dN = h*(Uref - U), or any form of it linear in U (U neither multiplied by U, nor divided by, nor "
         "in a function or power)\n"},
        {"divided by U", Polygon({Square}, {"U=0", "dU/dN = 1/U"}, {1, 2, 2, 2}),
         "kavor-mesh: a.msh line 7: physical curve 2 \"dU/dN = 1/U\": dU/dN is not linear in U: a convective "
         "wall is dU/dN = h*(Uref - U), or any form of it linear in U (U neither multiplied by U, nor divided by, nor "
         "in a function or power)\n"},
        {"h negative", Polygon({Square}, {"U=0", "dU/dN = 5*(U - 20)"}, {1, 2, 2, 2}),
         "kavor-mesh: a.msh line 7: physical curve 2 \"dU/dN = 5*(U - 20)\" gives h = -5 and h*Uref = -100 at (2, 2) "
         "on element 2: a convective wall dU/dN = h*(Uref - U) needs h > 0 (h = 0, an insulated wall, with dU/dN = "
         "0)\n"},
        {"U in a U condition", Polygon({Square}, {"U=U", "dU/dN=0"}, {1, 2, 2, 2}),
         "kavor-mesh: a.msh line 6: physical curve 1 \"U=U\": bad expression \"U\": unknown name 'U' at character 1\n"},
        {"a curve named Q", Polygon({Square}, {"U=0", "Q = 1"}, {1, 2, 2, 2}),
         "kavor-mesh: a.msh line 7: physical curve 2 \"Q = 1\": a curve gives U, dU/dN or dU/dT; a point source is a "
         "Physical Point named \"Q = value\", a source density a Physical Surface named \"f = value\"\n"},
        {"density not a number", Polygon({Square}, {"U=0"}, {1, 1, 1, 1}, {}, {"f = x"}),
         "kavor-mesh: a.msh line 7: physical surface 200 \"f = x\": the source density is uniform, a number (no x, "
         "y, r or theta)\n"},
        {"two densities", Polygon({Square}, {"U=0"}, {1, 1, 1, 1}, {}, {"f = 1", "f = 2"}),
         "kavor-mesh: a.msh line 8: physical surface 201 \"f = 2\": another surface gives the density \"f = 1\": the "
         "density is one number over the region\n"},
        {"source on the boundary", Polygon({Square}, {"U=0"}, {1, 1, 1, 1}, {{"1 0", "Q = 1"}}),
         "kavor-mesh: a.msh line 23: physical point \"Q = 1\" at (1, 0) is not inside the region: a point source "
         "lies inside the exterior boundary, off the boundaries and outside the holes\n"},
        {"source outside", Polygon({Square}, {"U=0"}, {1, 1, 1, 1}, {{"3 1", "Q = 1"}}),
         "kavor-mesh: a.msh line 23: physical point \"Q = 1\" at (3, 1) is not inside the region: a point source "
         "lies inside the exterior boundary, off the boundaries and outside the holes\n"},
    };
    for (const Case &c : cases) {
        Scratch d;
        d.Write("a.msh", c.msh);
        Outcome o = Mesh(d, "--no-split --title t -o in.dat a.msh");
        EXPECT_EQ(o.rc, 1) << c.name;
        EXPECT_EQ(o.err, c.err) << c.name;
        EXPECT_FALSE(d.Exists("in.dat")) << c.name;
    }
}

/* Through the real gmsh and kavor: the annulus 1 < r < 2 held at U = 1 on
   its hole and cooled through its outer wall, "dU/dN = -2*U": U = 1 + B ln
   r, B = -2 / (1/2 + 2 ln 2), at second order as N doubles; with a well
   and a density (the geometry's WELL), a balance of the fluxes to
   rounding */
TEST(MeshExtended, CooledAnnulusThroughGmshAtSecondOrder)
{
    if (!OnPath("gmsh"))
        GTEST_SKIP() << "gmsh not found (Debian package gmsh)";
    const double B = -2 / (0.5 + 2 * std::log(2.0));
    double err[3];
    for (int k = 0; k < 3; k++) {
        Scratch d;
        int n = 8 << k;
        Outcome o = Shell(d, "gmsh -1 " + Quote(std::string(KAVOR_MESH_GEO) + "/cooled-annulus.geo") +
                                 " -setnumber N " + std::to_string(n) + " -format msh41 -o m.msh");
        ASSERT_EQ(o.rc, 0) << o.err;
        d.Write("p.txt", "1.2 0\n0 1.5\n-1.8 0.1\n1.3 -1.3\n");
        o = Mesh(d, "--points p.txt -o in.dat m.msh");
        ASSERT_EQ(o.rc, 0) << o.err;
        EXPECT_EQ(d.Read("in.dat").rfind("*KAVOR 2\r\n", 0), 0u);
        o = d.Kavor({"in.dat"});
        ASSERT_EQ(o.rc, 0) << o.err;
        std::istringstream v(d.Read("KAVOR.V2D"));
        double x, y, a, b, u;
        err[k] = 0;
        int rows = 0;
        while (v >> x >> y >> a >> b >> u)
            err[k] = std::fmax(err[k], std::fabs(u - (1 + B * std::log(std::hypot(x, y))))), rows++;
        EXPECT_EQ(rows, 4);
    }
    EXPECT_NEAR(err[0] / err[1], 4, 0.5) << err[0] << " " << err[1];
    EXPECT_NEAR(err[1] / err[2], 4, 0.5) << err[1] << " " << err[2];
    Scratch d;
    Outcome o = Shell(d, "gmsh -1 " + Quote(std::string(KAVOR_MESH_GEO) + "/cooled-annulus.geo") +
                             " -setnumber N 16 -setnumber WELL 1 -format msh41 -o m.msh");
    ASSERT_EQ(o.rc, 0) << o.err;
    o = Mesh(d, "-o in.dat m.msh");
    ASSERT_EQ(o.rc, 0) << o.err;
    std::string in = d.Read("in.dat");
    EXPECT_NE(in.find("\r\nSOURCES 1\r\n0 1.5 -1\r\nDENSITY 0.5\r\n"), std::string::npos) << in;
    o = d.Kavor({"in.dat"});
    ASSERT_EQ(o.rc, 0) << o.err;
    size_t a = o.out.find(Lbl("net flux out, sources, f*area, sum"));
    ASSERT_NE(a, std::string::npos) << o.out;
    double sum = std::strtod(o.out.c_str() + o.out.find_last_of(',', o.out.find('\n', a)) + 1, nullptr);
    EXPECT_LT(std::fabs(sum), 1e-12) << o.out.substr(a, 120);
}
