/* test_mesh.cpp: kavor-mesh on hand-written mesh files.
 *
 * One small problem, a square with a triangular hole, written in both
 * formats: the exact input file it gives, with and without corner nodes;
 * then the failures, each named with its file and line and leaving nothing
 * written; the options; and the expressions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <sstream>

#include "mesh/mesh.h"
#include "meshtest.h"

/* The square 0..2 with U = 2x + y on the bottom (a 3-node line) and the
   lower half of the right side, dU/dN = 0 on the rest, and a triangular
   hole with dU/dT = x whose second element runs against the others.  A
   point, a triangle and an unknown section are passed over. */
static const char *Msh22 = "$MeshFormat\n"
                           "2.2 0 8\n"
                           "$EndMeshFormat\n"
                           "$Comments\n"
                           "anything at all\n"
                           "$EndComments\n"
                           "$PhysicalNames\n"
                           "4\n"
                           "0 9 \"corner\"\n"
                           "1 1 \"U = 2*x + y\"\n"
                           "1 2 \"dU/dN=0\"\n"
                           "1 3 \"dU/dT=x\"\n"
                           "$EndPhysicalNames\n"
                           "$Nodes\n"
                           "9\n"
                           "1 0 0 0\n"
                           "2 2 0 0\n"
                           "3 2 2 0\n"
                           "4 0 2 0\n"
                           "5 1 0 0\n"
                           "6 2 1 0\n"
                           "7 0.5 0.5 0\n"
                           "8 1.5 0.5 0\n"
                           "9 1 1.5 0\n"
                           "$EndNodes\n"
                           "$Elements\n"
                           "10\n"
                           "1 15 2 9 1 1\n"
                           "2 8 2 1 1 1 2 5\n"
                           "3 1 2 1 2 2 6\n"
                           "4 1 2 2 2 6 3\n"
                           "5 1 2 2 3 3 4\n"
                           "6 1 2 2 4 4 1\n"
                           "7 2 2 0 1 1 2 3\n"
                           "8 1 2 3 5 7 8\n"
                           "9 1 2 3 5 9 8\n"
                           "10 1 2 3 5 9 7\n"
                           "$EndElements\n";

/* the same in format 4.1, with CR LF line ends, the groups on the curve
   entities, one parametric node block and blocks of points and surfaces */
static const char *Msh41 = "$MeshFormat\r\n4.1 0 8\r\n$EndMeshFormat\r\n"
                           "$PhysicalNames\r\n3\r\n1 1 \"U = 2*x + y\"\r\n1 2 \"dU/dN=0\"\r\n1 3 \"dU/dT=x\"\r\n"
                           "$EndPhysicalNames\r\n"
                           "$Entities\r\n1 4 1 0\r\n1 0 0 0 0\r\n"
                           "1 0 0 0 2 0 0 1 1 0\r\n"
                           "2 2 0 0 2 1 0 1 1 0\r\n"
                           "3 0 0 0 2 2 0 1 2 0\r\n"
                           "5 0.5 0.5 0 1.5 1.5 0 1 3 0\r\n"
                           "1 0 0 0 2 2 0 0 0\r\n"
                           "$EndEntities\r\n"
                           "$Nodes\r\n3 9 1 9\r\n"
                           "1 1 0 3\r\n1\r\n5\r\n2\r\n0 0 0\r\n1 0 0\r\n2 0 0\r\n"
                           "1 3 1 3\r\n6\r\n3\r\n4\r\n2 1 0 0.25\r\n2 2 0 0.5\r\n0 2 0 0.75\r\n"
                           "1 5 0 3\r\n7\r\n8\r\n9\r\n0.5 0.5 0\r\n1.5 0.5 0\r\n1 1.5 0\r\n"
                           "$EndNodes\r\n"
                           "$Elements\r\n6 10 1 10\r\n"
                           "0 1 15 1\r\n1 1\r\n"
                           "1 1 8 1\r\n2 1 2 5\r\n"
                           "1 2 1 1\r\n3 2 6\r\n"
                           "1 3 1 3\r\n4 6 3\r\n5 3 4\r\n6 4 1\r\n"
                           "2 1 2 1\r\n7 1 2 3\r\n"
                           "1 5 1 3\r\n8 7 8\r\n9 9 8\r\n10 9 7\r\n"
                           "$EndElements\r\n";

/* The exterior runs from node 1 along its first element.  Each corner of
   the square is split, whether or not its sides share a physical group: a
   node with the condition of the side that ends there, and one 1e-5 of the
   next element along with the next side's; the same at (2, 1), where two
   groups meet on a straight side.  On the hole dU/dT belongs to the element
   that ends at a node; the one from node 9 runs against the boundary, so
   its value is negated; its corners have no second node, since dU/dT goes
   on after them.  The group lines list, for each physical group, the nodes
   at which its elements end: node 1 ends the left side, node 2 the sliver
   of the bottom from the corner to the second node. */
static const char *Split = "square\r\n"
                           "14 0\r\n"
                           "* group \"U = 2*x + y\": points 2 to 6\r\n"
                           "* group \"dU/dN=0\": points 1 to 1\r\n"
                           "* group \"dU/dN=0\": points 7 to 11\r\n"
                           "* group \"dU/dT=x\": points 12 to 14\r\n"
                           "* exterior boundary\r\n"
                           "0 0 1 0\r\n"
                           "1.0000000000000001e-05 0 0 2.0000000000000002e-05\r\n"
                           "1 0 0 2\r\n"
                           "2 0 0 4\r\n"
                           "2 1.0000000000000001e-05 0 4.0000099999999996\r\n"
                           "2 1 0 5\r\n"
                           "2 1.0000100000000001 1 0\r\n"
                           "2 2 1 0\r\n"
                           "1.9999800000000001 2 1 0\r\n"
                           "0 2 1 0\r\n"
                           "0 1.9999800000000001 4 0\r\n"
                           "* hole 1\r\n"
                           "0.5 0.5 2 0.75\r\n"
                           "1.5 0.5 2 1\r\n"
                           "1 1.5 5 -1.25\r\n";

/* without splitting each corner takes its U condition; node 1 still ends
   an element of the left side's group */
static const char *NoSplit = "square\r\n"
                             "9 0\r\n"
                             "* group \"U = 2*x + y\": points 2 to 4\r\n"
                             "* group \"dU/dN=0\": points 1 to 1\r\n"
                             "* group \"dU/dN=0\": points 5 to 6\r\n"
                             "* group \"dU/dT=x\": points 7 to 9\r\n"
                             "* exterior boundary\r\n"
                             "0 0 0 0\r\n"
                             "1 0 0 2\r\n"
                             "2 0 0 4\r\n"
                             "2 1 0 5\r\n"
                             "2 2 1 0\r\n"
                             "0 2 4 0\r\n"
                             "* hole 1\r\n"
                             "0.5 0.5 2 0.75\r\n"
                             "1.5 0.5 2 1\r\n"
                             "1 1.5 5 -1.25\r\n";

TEST(MeshRead, BothFormatsGiveTheBoundariesWithTheirConditions)
{
    Scratch d;
    d.Write("a.msh", Msh22);
    d.Write("b.msh", Msh41);
    std::string cr = Msh41; /* the same with CR alone ending each line */
    for (size_t i; (i = cr.find("\r\n")) != std::string::npos;)
        cr.erase(i + 1, 1);
    d.Write("c.msh", cr);
    for (const char *f : {"a.msh", "b.msh", "c.msh"}) {
        Outcome o = Mesh(d, std::string("--title square ") + f);
        EXPECT_EQ(o.rc, 0) << f << o.err;
        EXPECT_EQ(o.out, Split) << f;
        EXPECT_EQ(o.err, "");
        o = Mesh(d, std::string("--no-split --title square ") + f);
        EXPECT_EQ(o.out, NoSplit) << f;
    }
    /* kavor takes both */
    d.Write("in.dat", Split);
    EXPECT_EQ(d.Kavor({"in.dat"}).rc, 0);
    d.Write("in.dat", NoSplit);
    EXPECT_EQ(d.Kavor({"in.dat"}).rc, 0);
}

static std::string Replace(std::string s, const std::string &from, const std::string &to)
{
    size_t i = s.find(from);
    EXPECT_NE(i, std::string::npos) << from;
    if (i != std::string::npos)
        s.replace(i, from.size(), to);
    return s;
}

TEST(MeshRead, FailuresNameTheFileAndLineAndWriteNothing)
{
    const std::string a = Msh22, b = Msh41;
    struct Case {
        std::string name, text, msg;
    } cases[] = {
        {"version", Replace(a, "2.2 0 8", "4.0 0 8"),
         "line 2: mesh format 4.0: kavor-mesh reads the formats 2.2 and 4.1 (gmsh -format msh22 or msh41)"},
        {"binary", Replace(a, "2.2 0 8", "2.2 1 8"),
         "line 2: a binary mesh file: kavor-mesh reads ASCII files (gmsh without -bin)"},
        {"not a mesh", "hello\n", "line 1: expected a section such as $Nodes"},
        {"empty", "", "line 1: no $MeshFormat: not a Gmsh mesh file"},
        {"no format", Replace(a, "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n", ""),
         "line 1: no $MeshFormat before this section: not a Gmsh mesh file"},
        {"open section", Replace(a, "$EndComments", "$EndComment"), "line 4: section $Comments has no $EndComments"},
        {"no end", Replace(a, "$EndNodes", "$EndNode"), "line 25: expected $EndNodes"},
        {"short file", a.substr(0, a.find("4 1 2 2 2 6 3")),
         "line 30: the file ends here: expected an element: tag, type, tag count, tags, nodes"},
        {"no elements", a.substr(0, a.find("$Elements")),
         "line 25: no $Elements section: mesh the curves (gmsh -1) and give the boundary curves Physical Curve groups "
         "named U=expr, dU/dN=expr or dU/dT=expr: Gmsh writes only the elements of physical groups"},
        {"number", Replace(a, "6 2 1 0", "6 2 1,5 0"), "line 21: '1,5' is not a number"},
        {"huge", Replace(a, "2 2 0 0", "2 2e101 0 0"), "line 17: the coordinate 2e101 is beyond 1E+100"},
        {"count", Replace(a, "$Nodes\n9", "$Nodes\nnine"), "line 15: expected the number of nodes"},
        {"z", Replace(a, "9 1 1.5 0", "9 1 1.5 0.5"), "line 24: node 9 at (1, 1.5, 0.5) is off the plane z = 0"},
        {"type", Replace(a, "7 2 2 0 1 1 2 3", "7 4 2 0 1 1 2 3 4"),
         "line 34: element type 4: kavor-mesh takes lines of 2 or 3 nodes (and passes over points and surfaces)"},
        {"node count", Replace(a, "3 1 2 1 2 2 6", "3 1 2 1 2 2 6 7"),
         "line 30: element 3: expected its nodes (2, or 3 for a 3-node line) and nothing more"},
        {"missing node", Replace(a, "10 1 2 3 5 9 7", "10 1 2 3 5 9 17"),
         "line 37: element 10: node 17 is not in the file"},
        {"loop of one", Replace(a, "8 1 2 3 5 7 8", "8 1 2 3 5 7 7"), "line 35: element 8 joins node 7 at (0.5, 0.5) to itself"},
        {"two groups", Replace(Replace(a, "10\n1 15", "11\n1 15"), "$EndElements", "11 1 2 2 2 2 6\n$EndElements"),
         "line 38: element 11 joins (2, 0) and (2, 1) as element 3 (line 30) does: a curve in two physical "
         "groups?"},
        {"no group", Replace(a, "3 1 2 1 2 2 6", "3 1 2 0 2 2 6"),
         "line 30: element 3 is in no physical group: give every boundary curve a physical group named U=expr, "
         "dU/dN=expr or dU/dT=expr"},
        {"no tags", Replace(a, "5 1 2 2 3 3 4", "5 1 0 3 4"),
         "line 32: element 5 is in no physical group: give every boundary curve a physical group named U=expr, "
         "dU/dN=expr or dU/dT=expr"},
        {"no name", Replace(a, "6 1 2 2 4 4 1", "6 1 2 7 4 4 1"),
         "line 33: element 6 is in physical group 7, which has no name: name it U=expr, dU/dN=expr or dU/dT=expr"},
        {"named twice", Replace(Replace(a, "$PhysicalNames\n4", "$PhysicalNames\n5"), "$EndPhysicalNames",
                                "1 3 \"U=1\"\n$EndPhysicalNames"),
         "line 13: physical curve 3 is named twice"},
        {"no condition", Replace(a, "dU/dN=0", "q=0"),
         "line 11: physical curve 2 \"q=0\" names no condition: name it U=expr, dU/dN=expr or dU/dT=expr"},
        {"expression", Replace(a, "U = 2*x + y", "U = 2*x +"),
         "line 10: physical curve 1 \"U = 2*x +\": bad expression \"2*x +\": expected a number, x, y, a function "
         "or ( but the text ends at character 6"},
        {"function", Replace(a, "dU/dT=x", "dU/dT=sinx(x)"),
         "line 12: physical curve 3 \"dU/dT=sinx(x)\": bad expression \"sinx(x)\": unknown name 'sinx' at "
         "character 1"},
        {"infinite", Replace(a, "U = 2*x + y", "U = 1/(x-1)"),
         "line 10: physical curve 1 \"U = 1/(x-1)\" gives inf at (1, 0) on element 2"},
        /* a message too long for its buffer is cut before a character */
        {"long name", Replace(a, "U = 2*x + y", "U = " + std::string(4069, ' ') + "\xc3\xa9"),
         "line 10: physical curve 1 \"U = " + std::string(4069, ' ') + "..."},
        {"not a number", Replace(a, "U = 2*x + y", "U = min(1, log(x - 1))"),
         "line 10: physical curve 1 \"U = min(1, log(x - 1))\" gives nan at (1e-05, 0) on element 2"},
        {"square root", Replace(a, "U = 2*x + y", "U = sqrt(x-1)"),
         "line 10: physical curve 1 \"U = sqrt(x-1)\" gives nan at (1e-05, 0) on element 2"},
        /* a file of format 2.2 does not list the curves: the open curve
           inside the region may be a wall too */
        {"open curve", Replace(Replace(a, "10\n1 15", "9\n1 15"), "10 1 2 3 5 9 7\n", ""),
         "line 35: open curve at (0.5, 0.5): node 7 ends element 8 (curve 5) and no other element; is the curve "
         "that goes on from there in no physical group? (Gmsh writes only curves in physical groups). Or, if the "
         "curve from (0.5, 0.5) to (1, 1.5) is meant as a wall: a wall of zero thickness, such as a sheet pile drawn "
         "as one line, cannot be modelled: kavor's boundaries are closed curves around the region. Draw the wall as "
         "a thin slot instead, a closed curve loop of small but non-zero thickness around it (a hole, or a notch in "
         "the exterior boundary where the wall meets it), with the wall's condition on its faces"},
        {"branch", Replace(Replace(a, "10\n1 15", "11\n1 15"), "$EndElements", "11 1 2 3 5 8 1\n$EndElements"),
         "line 38: node 8 at (1.5, 0.5) is shared by three elements (8, 9 and 11): the curves must be closed and "
         "must not meet or branch"},
        {"outside",
         Replace(Replace(Replace(a, "7 0.5 0.5 0", "7 5.5 0.5 0"), "8 1.5 0.5 0", "8 6.5 0.5 0"), "9 1 1.5 0",
                 "9 6 1.5 0"),
         "line 35: the closed curve through (5.5, 0.5) (element 8) is not inside that through (0, 0) (element 2, "
         "the largest): the curves must be one exterior boundary with holes inside it"},
        {"41 two groups", Replace(b, "2 2 0 0 2 1 0 1 1 0", "2 2 0 0 2 1 0 2 1 2 0"),
         "line 49: curve 2 is in more than one physical group: give each curve one condition"},
        {"41 volume", Replace(b, "2 1 2 1\r\n7 1 2 3", "3 1 4 1\r\n7 1 2 3 4"),
         "line 55: volume elements: kavor-mesh takes the line elements of a two-dimensional mesh"},
        {"41 line type", Replace(b, "1 1 8 1", "1 1 26 1"), "line 47: element type 26: kavor-mesh takes lines of 2 "
                                                            "or 3 nodes"},
        {"41 block", Replace(b, "1 3 1 3", "1 3 2 3"),
         "line 28: expected a node block: dimension, entity, parametric, count"},
        {"41 node twice", Replace(b, "7\r\n8\r\n9", "7\r\n8\r\n8"), "line 41: node 8 appears twice"},
        {"41 entity", Replace(b, "3 0 0 0 2 2 0 1 2 0", "3 0 0 0 2 2 0 2 2"),
         "line 15: a curve entity gives 2 physical tags and has fewer fields"},
        /* counts so large that adding the fields before them overflows */
        {"41 huge tag count", Replace(b, "3 0 0 0 2 2 0 1 2 0", "3 0 0 0 2 2 0 9223372036854775801 2 0"),
         "line 15: a curve entity gives 9223372036854775801 physical tags and has fewer fields"},
        {"huge tag count", Replace(a, "1 15 2 9 1 1", "1 15 9223372036854775807"),
         "line 28: an element gives 9223372036854775807 tags and has fewer fields"},
    };
    for (const Case &c : cases) {
        Scratch d;
        d.Write("m.msh", c.text);
        Outcome o = Mesh(d, "-o in.dat m.msh");
        EXPECT_EQ(o.rc, 1) << c.name;
        EXPECT_EQ(o.err, "kavor-mesh: m.msh " + c.msg + "\n") << c.name;
        EXPECT_EQ(o.out, "") << c.name;
        EXPECT_FALSE(d.Exists("in.dat")) << c.name;
    }
}

TEST(MeshOptions, GridPointsTitleAndOutputFile)
{
    Scratch d;
    d.Write("a.msh", Msh22);
    std::string body = std::string(NoSplit).substr(std::string(NoSplit).find("* group"));

    /* the default title is the file's name */
    Outcome o = Mesh(d, "--no-split --grid 500 a.msh");
    EXPECT_EQ(o.out, "a.msh\r\n9 -500\r\n" + body);

    /* listed points: blanks or tabs between x and y, empty lines and #
       comments passed over, numbers below 1E-100 written as zero */
    d.Write("p.txt", "# points\n0.25\t1.75\r\n\n1e-120 -0\n1.5 2.5e-3\n");
    o = Mesh(d, "--no-split --points p.txt --title 'in the square' -o in.dat a.msh");
    EXPECT_EQ(o.rc, 0) << o.err;
    EXPECT_EQ(o.out, "in.dat: 9 boundary points on 2 boundaries, 0 corners split\n");
    EXPECT_EQ(d.Read("in.dat"), "in the square\r\n9 3\r\n" + body + "0.25 1.75\r\n0 0\r\n1.5 0.0025000000000000001\r\n");
    o = Mesh(d, "-o in.dat a.msh");
    EXPECT_EQ(o.out, "in.dat: 14 boundary points on 2 boundaries, 5 corners split\n");

    struct Case {
        std::string args, err;
    } bad[] = {
        {"a.msh --points q.txt", "kavor-mesh: can't open q.txt: No such file or directory\n"},
        {"b.msh", "kavor-mesh: can't open b.msh: No such file or directory\n"},
        {"--points bad.txt a.msh", "kavor-mesh: bad.txt line 2: expected a point: x y\n"},
        {"--points huge.txt a.msh", "kavor-mesh: huge.txt line 1: a coordinate beyond 1E+100\n"},
        {"--points none.txt a.msh", "kavor-mesh: none.txt line 1: no points in the file\n"},
        {"--title '' a.msh", "kavor-mesh: --title needs one line of 1 to 60 characters that does not begin with '*'\n"},
        {"--title " + std::string(61, 't') + " a.msh",
         "kavor-mesh: --title needs one line of 1 to 60 characters that does not begin with '*'\n"},
        {"--title '*x' a.msh",
         "kavor-mesh: --title needs one line of 1 to 60 characters that does not begin with '*'\n"},
        {"-o nodir/in.dat a.msh", "kavor-mesh: can't create nodir/in.dat: No such file or directory\n"},
    };
    d.Write("bad.txt", "1 2\n1 2 3\n");
    d.Write("huge.txt", "1e101 2\n");
    d.Write("none.txt", "# none\n");
    for (const Case &c : bad) {
        Outcome r = Mesh(d, c.args);
        EXPECT_EQ(r.rc, 1) << c.args;
        EXPECT_EQ(r.err, c.err) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
    }

    /* usage errors give the usage; --help gives it on standard output */
    for (std::string args : {"", "--grid 0 a.msh", "--grid x a.msh", "--grid 2147483648 a.msh", "--frob a.msh",
                             "a.msh a.msh", "--grid 5 --points p.txt a.msh", "a.msh -o", "--setnumber h a.geo",
                             "--setnumber 1h 2 a.geo", "--setnumber 'h;' 2 a.geo", "--setnumber h x a.geo",
                             "--setnumber h 1 a.msh"}) {
        Outcome r = Mesh(d, args);
        EXPECT_EQ(r.rc, 1) << args;
        EXPECT_NE(r.err.find("\nusage: kavor-mesh [-o FILE]"), std::string::npos) << args << r.err;
        EXPECT_EQ(r.out, "") << args;
    }
    o = Mesh(d, "--help");
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.out.rfind("usage: kavor-mesh [-o FILE]", 0), 0u);
    EXPECT_EQ(o.err, "");

    /* --version names the program and the project's version; an unknown
       option names itself before the usage */
    o = Mesh(d, "--version");
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.out, "kavor-mesh " KAVOR_VERSION "\n");
    EXPECT_EQ(o.err, "");
    o = Mesh(d, "--foo a.msh");
    EXPECT_EQ(o.rc, 1);
    EXPECT_EQ(o.err.rfind("kavor-mesh: unknown option --foo\nusage: kavor-mesh [-o FILE]", 0), 0u) << o.err;
    EXPECT_EQ(o.out, "");
}

TEST(MeshOptions, ListedPointsOutsideTheRegionAreNamed)
{
    Scratch d;
    d.Write("a.msh", Msh22);
    struct Case {
        std::string points, err;
    } cases[] = {
        {"0.25 1.75\n1.5 0.1\n", ""},
        {"0.25 1.75\n3 1\n", "1 of the 2 listed points lies outside the region or on its boundary, where kavor gives "
                              "no field: (3, 1)"},
        /* outside, in the hole, on the exterior, on the hole, at a node,
           and a sixth */
        {"5 5\n0.25 1.75\n1 0.8\n2 1.5\n1 0.5\n0 0\n-1e-3 1\n",
         "6 of the 7 listed points lie outside the region or on its boundary, where kavor gives no field: (5, 5), "
         "(1, 0.8), (2, 1.5), (1, 0.5), (0, 0), ..."},
    };
    for (const Case &c : cases) {
        d.Write("p.txt", c.points);
        Outcome o = Mesh(d, "--points p.txt -o in.dat a.msh");
        EXPECT_EQ(o.rc, 0);
        EXPECT_EQ(o.err, c.err.empty() ? "" : "kavor-mesh: warning: " + c.err + "\n");
        EXPECT_TRUE(d.Exists("in.dat"));
    }
}

TEST(MeshOptions, GeometryWithoutGmshSaysHowToGetIt)
{
    Scratch d;
    d.Write("shape.geo", "Point(1) = {0, 0, 0};\n");
    Outcome o = Shell(d, "PATH=/nonexistent " + Quote(KAVOR_MESH_EXE) + " -o in.dat shape.geo");
    EXPECT_EQ(o.rc, 1);
    EXPECT_EQ(o.err, "kavor-mesh: shape.geo is a Gmsh geometry, and gmsh is not on the PATH: install Gmsh (on Debian: "
                     "apt install gmsh), or mesh it yourself (gmsh -1 shape.geo -format msh41 -o shape.msh) and give "
                     "kavor-mesh the mesh\n");
    EXPECT_FALSE(d.Exists("in.dat"));
}

TEST(MeshOptions, ALongFileNameIsCutBeforeACharacterForTheTitle)
{
    /* the title's 60 bytes end inside the two-byte \xc3\xa9: it is left out
       whole */
    Scratch d;
    std::string name = std::string(59, 'a') + "\xc3\xa9.msh";
    d.Write(name, Msh22);
    Outcome o = Mesh(d, name);
    ASSERT_EQ(o.rc, 0) << o.err;
    EXPECT_EQ(o.out.substr(0, o.out.find('\n')), std::string(59, 'a') + "\r");
    name = std::string(58, 'a') + "\xc3\xa9.msh";
    d.Write(name, Msh22);
    o = Mesh(d, name);
    EXPECT_EQ(o.out.substr(0, o.out.find('\n')), std::string(58, 'a') + "\xc3\xa9\r");
}

TEST(MeshOptions, TheGmshHintQuotesThePathForTheShell)
{
    Scratch d;
    d.Write("my shape's.geo", "Point(1) = {0, 0, 0};\n");
    Outcome o = Shell(d, "PATH=/nonexistent " + Quote(KAVOR_MESH_EXE) + " -o in.dat \"my shape's.geo\"");
    EXPECT_EQ(o.rc, 1);
    EXPECT_EQ(o.err, "kavor-mesh: 'my shape'\\''s.geo' is a Gmsh geometry, and gmsh is not on the PATH: install Gmsh "
                     "(on Debian: apt install gmsh), or mesh it yourself (gmsh -1 'my shape'\\''s.geo' -format msh41 "
                     "-o shape.msh) and give kavor-mesh the mesh\n");
    /* the hint runs as printed */
    std::string hint = o.err.substr(o.err.find("(gmsh -1 ") + 1);
    hint = hint.substr(0, hint.find(") and give"));
    EXPECT_EQ(Shell(d, "gmsh() { printf '%s|' \"$@\"; }; " + hint).out, "-1|my shape's.geo|-format|msh41|-o|shape.msh|");
}

/* a stand-in for gmsh on the PATH: it notes its pid, the temporary file
   it is to write and each signal it gets, then sleeps, or fails at once
   when fail is set */
static void FakeGmsh(const Scratch &d)
{
    mkdir(d.Path("bin").c_str(), 0755);
    d.Write("bin/gmsh", "#!/bin/sh\n"
                        "echo \"$7\" > " + Quote(d.Path("tmpname")) + "\n"
                        "for s in TERM HUP INT; do trap \"echo $s >> " + Quote(d.Path("got")) +
                            "; kill \\$k; exit 1\" $s; done\n"
                        "echo $$ > " + Quote(d.Path("pid")) + "\n"
                        "sleep 100 & k=$!\nwait $k\n");
    chmod(d.Path("bin/gmsh").c_str(), 0755);
    d.Write("shape.geo", "Point(1) = {0, 0, 0};\n");
}

TEST(MeshGmshRun, ASignalEndsGmshRemovesTheMeshAndEndsKavorMeshAlike)
{
    for (const char *sig : {"TERM", "HUP", "INT"}) {
        SCOPED_TRACE(sig);
        Scratch d;
        FakeGmsh(d);
        /* a run in the background ignores SIGINT unless told otherwise */
        Outcome o = Shell(d, "(PATH=" + Quote(d.Path("bin")) + ":$PATH env --default-signal=INT " + Quote(KAVOR_MESH_EXE) +
                                 " -o in.dat shape.geo & m=$!; "
                                 "i=0; while [ ! -s pid ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done; "
                                 "kill -" + std::string(sig) + " $m; wait $m; echo $?; kill -0 $(cat pid) 2>/dev/null && "
                                 "echo gmsh still running)");
        int num = std::string(sig) == "TERM" ? 15 : std::string(sig) == "HUP" ? 1 : 2;
        EXPECT_EQ(o.out, std::to_string(128 + num) + "\n") << o.err;
        EXPECT_EQ(d.Read("got"), std::string(sig) + "\n");
        std::string tmp = d.Read("tmpname");
        ASSERT_EQ(tmp.compare(0, 16, "/tmp/kavor-mesh-"), 0) << tmp;
        EXPECT_FALSE(access(tmp.substr(0, tmp.size() - 1).c_str(), F_OK) == 0) << "the temporary mesh file is left";
        EXPECT_FALSE(d.Exists("in.dat"));
    }
}

TEST(MeshGmshRun, GmshIsStoppedAtItsTimeLimit)
{
    Scratch d;
    FakeGmsh(d);
    Outcome o = Shell(d, "PATH=" + Quote(d.Path("bin")) + ":$PATH " + Quote(KAVOR_MESH_EXE) +
                             " --gmsh-timeout 1 -o in.dat shape.geo");
    EXPECT_EQ(o.rc, 1);
    EXPECT_EQ(o.err, "kavor-mesh: gmsh did not mesh shape.geo within 1 seconds and was stopped: give it longer with "
                     "--gmsh-timeout SECONDS\n");
    EXPECT_EQ(d.Read("got"), "TERM\n");
    std::string tmp = d.Read("tmpname");
    EXPECT_FALSE(access(tmp.substr(0, tmp.size() - 1).c_str(), F_OK) == 0) << "the temporary mesh file is left";
    EXPECT_FALSE(d.Exists("in.dat"));
    for (const char *bad : {"0", "x", "1000001", "-5"}) {
        o = Mesh(d, std::string("--gmsh-timeout ") + bad + " shape.geo");
        EXPECT_EQ(o.rc, 1);
        EXPECT_EQ(o.err.substr(0, o.err.find('\n')),
                  "kavor-mesh: --gmsh-timeout needs a whole number of seconds from 1 to 1000000, not " +
                      std::string(bad));
    }
}

TEST(MeshFiles, TheOutputAppearsWholeOrNotAtAllAndNothingElseIsRemoved)
{
    Scratch d;
    d.Write("a.msh", Msh22);
    /* some 4 kB of listed points */
    std::string pts;
    for (int i = 0; i < 200; i++)
        pts += "0.25 " + std::to_string(0.25 + i * 0.005) + "\n";
    d.Write("p.txt", pts);
    Outcome good = Mesh(d, "--points p.txt a.msh");
    ASSERT_EQ(good.rc, 0);
    ASSERT_GT(good.out.size(), 4000u);
    /* a full disk (a file size limit of 1 kB, its signal ignored): the
       previous file stays as it was, and no temporary file is left */
    d.Write("in.dat", "the previous file\n");
    chmod(d.Path("in.dat").c_str(), 0640);
    Outcome o = Shell(d, "trap '' XFSZ; ulimit -f 2; " + Quote(KAVOR_MESH_EXE) + " --points p.txt -o in.dat a.msh");
    EXPECT_EQ(o.rc, 1);
    EXPECT_EQ(o.err, "kavor-mesh: can't write in.dat: File too large\n");
    EXPECT_EQ(d.Read("in.dat"), "the previous file\n");
    EXPECT_EQ(d.Files(), (std::vector<std::string>{"a.msh", "in.dat", "p.txt"}));
    /* written whole, it replaces the file and keeps its mode */
    o = Mesh(d, "--points p.txt -o in.dat a.msh");
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(d.Read("in.dat"), good.out);
    struct stat st;
    ASSERT_EQ(stat(d.Path("in.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(d.Files(), (std::vector<std::string>{"a.msh", "in.dat", "p.txt"}));
    /* a link is followed, and kept */
    d.Write("real.dat", "old\n");
    ASSERT_EQ(symlink("real.dat", d.Path("link.dat").c_str()), 0);
    o = Mesh(d, "--points p.txt -o link.dat a.msh");
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(d.Read("real.dat"), good.out);
    ASSERT_EQ(lstat(d.Path("link.dat").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    /* a device is written in place, and a failed write leaves it (and a link
       to it) where it was */
    ASSERT_EQ(symlink("/dev/full", d.Path("full").c_str()), 0);
    for (const char *name : {"full", "/dev/full"}) {
        o = Mesh(d, std::string("-o ") + name + " a.msh");
        EXPECT_EQ(o.rc, 1);
        EXPECT_EQ(o.err, "kavor-mesh: can't write " + std::string(name) + ": No space left on device\n");
        ASSERT_EQ(lstat(d.Path("full").c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        ASSERT_EQ(stat("/dev/full", &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
    EXPECT_EQ(d.Files(), (std::vector<std::string>{"a.msh", "full", "in.dat", "link.dat", "p.txt", "real.dat"}));
}

TEST(MeshExpressions, NotANumberInAnyArgumentGivesNotANumber)
{
    /* an undefined argument must make the value undefined, so that
       kavor-mesh refuses it, whatever the other argument and whichever
       side it stands on: IEEE's own min, max and pow return the other
       argument or 1 for some */
    const char *const fn[] = {"atan2", "hypot", "min", "max"};
    const char *const other[] = {"1", "-1", "0", "x", "1e300", "-1e300"};
    const char *const nan[] = {"0/0", "log(-y)"}; /* the NaN of a division and of a function */
    for (const char *f : fn)
        for (const char *o : other)
            for (const char *n : nan)
                for (const std::string &text : {std::string(f) + "(" + n + ", " + o + ")",
                                                std::string(f) + "(" + o + ", " + n + ")"}) {
                    Expr e;
                    ASSERT_EQ(ParseExpr(text, e), "") << text;
                    EXPECT_TRUE(std::isnan(EvalExpr(e, 2, 3))) << text;
                }
    for (const char *text : {"1^(0/0)", "(0/0)^0", "x^log(-y)", "log(-y)^0", "(0/0)^(0/0)", "0^(0/0)"}) {
        Expr e;
        ASSERT_EQ(ParseExpr(text, e), "") << text;
        EXPECT_TRUE(std::isnan(EvalExpr(e, 1, 3))) << text;
    }
}

TEST(MeshExpressions, ValuesAndPrecedence)
{
    const double pi = 3.141592653589793;
    struct Case {
        const char *text;
        double x, y, v;
    } ok[] = {
        {"2", 0, 0, 2},
        {" 1.5e1 ", 0, 0, 15},
        {".5 + 2.", 0, 0, 2.5},
        {"x - y - 1", 5, 1, 3},
        {"x / y / 2", 8, 2, 2},
        {"1 + 2 * 3", 0, 0, 7},
        {"(1 + 2) * 3", 0, 0, 9},
        {"-x^2", 3, 0, -9},
        {"2^-1", 0, 0, 0.5},
        {"2^3^2", 0, 0, 512},
        {"- -x", 4, 0, 4},
        {"+x", 4, 0, 4},
        {"2*e", 0, 0, 2 * 2.718281828459045},
        {"pi", 0, 0, pi},
        {"sin(pi/6) + cos(0) + tan(pi/4)", 0, 0, std::sin(pi / 6) + 1 + std::tan(pi / 4)},
        {"exp(1) - log(e^2) + sqrt(16)", 0, 0, std::exp(1.0) - std::log(std::pow(2.718281828459045, 2)) + 4},
        {"sinh(x) * cosh(y) + tanh(1)", 1, 2, std::sinh(1.0) * std::cosh(2.0) + std::tanh(1.0)},
        {"atan(1)*4 + abs(-x)", 3, 0, 4 * std::atan(1.0) + 3},
        {"sinh(pi*x)*cos(pi*y)/sinh(pi)", 0.3, 0.2, std::sinh(pi * 0.3) * std::cos(pi * 0.2) / std::sinh(pi)},
        {"1/x", 0, 0, INFINITY},
        /* polar coordinates and the functions of two arguments */
        {"r", 3, -4, 5},
        {"theta", -1, 0, pi},
        {"theta", 0, -2, -pi / 2},
        {"r^2*cos(2*theta)", 0.3, 0.7, 0.3 * 0.3 - 0.7 * 0.7},
        {"atan2(y, x)", -1, -1, -3 * pi / 4},
        {"atan2 ( x - 1 , ( y ) )", 1, -2, pi},
        {"hypot(x, 2*y) - min(x, y) + max(x, -y)", 3, 2, 5 - 2 + 3},
        {"min(max(x, 1), 2)^2", 5, 0, 4},
        {"max(0/0, 1) - max(1, 0/0)", 0, 0, NAN},
    };
    for (const Case &c : ok) {
        Expr e;
        EXPECT_EQ(ParseExpr(c.text, e), "") << c.text;
        if (std::isnan(c.v))
            EXPECT_TRUE(std::isnan(EvalExpr(e, c.x, c.y))) << c.text;
        else
            EXPECT_DOUBLE_EQ(EvalExpr(e, c.x, c.y), c.v) << c.text;
    }
    struct Bad {
        std::string text, err;
    } bad[] = {
        {"", "expected a number, x, y, a function or ( but the text ends at character 1"},
        {"1 +", "expected a number, x, y, a function or ( but the text ends at character 4"},
        {"2 x", "expected an operator at character 3"},
        {"2e", "expected an operator at character 2"},
        {"(1 + 2", "expected ) at character 7"},
        {"1 + 2)", "unmatched ) at character 6"},
        {"sin x", "expected ( after sin at character 5"},
        {"ln(x)", "unknown name 'ln' at character 1"},
        {"X", "unknown name 'X' at character 1"},
        {"1 + rho", "unknown name 'rho' at character 5"},
        {"atan2(y)", "expected , at character 8"},
        {"min(1, 2, 3)", "expected ) at character 9"},
        {"hypot 1", "expected ( after hypot at character 7"},
        {"max(1,)", "unexpected ')' at character 7"},
        {"1 # 2", "expected an operator at character 3"},
        {"#", "unexpected '#' at character 1"},
        {".", "a point without digits at character 1"},
        {"1e999", "a number too large at character 1"},
        /* a character beyond ASCII whole, never half of it */
        {"x * \xe2\x88\x9a" "2", "unexpected '\xe2\x88\x9a' at character 5"},
        {"2*\xc3\xa9", "unexpected '\xc3\xa9' at character 3"},
        {"\xe2\x88", "unexpected byte 0xE2, not UTF-8 text at character 1"},
        {"1+\x80", "unexpected byte 0x80, not UTF-8 text at character 3"},
        {std::string(300, '(') + "1" + std::string(300, ')'), "nested too deeply at character 101"},
        {std::string(300, '-') + "1", "nested too deeply at character 200"},
    };
    for (const Bad &c : bad) {
        Expr e;
        EXPECT_EQ(ParseExpr(c.text, e), c.err) << c.text;
    }
}

/* the triangle (0,0), (1,0), (0,1) with a node at (len, 0): U = 0 on the
   left side, dU/dN = 0 on the rest; the corner at the origin is split
   along the short element to (len, 0), the one at (0, 1) along the left
   side */
static std::string ShortElement(const std::string &len)
{
    return "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n"
           "$PhysicalNames\n2\n1 1 \"U=0\"\n1 2 \"dU/dN=0\"\n$EndPhysicalNames\n"
           "$Nodes\n4\n1 0 0 0\n2 " + len + " 0 0\n3 1 0 0\n4 0 1 0\n$EndNodes\n"
           "$Elements\n4\n1 1 2 2 1 1 2\n2 1 2 2 1 2 3\n3 1 2 2 1 3 4\n4 1 2 1 1 4 1\n$EndElements\n";
}

TEST(MeshCorners, SecondNodeStaysClearOfTheResolution)
{
    Scratch d;
    /* 1e-5 of an element 1e-8 long would be 1e-13 from the corner, within
       kavor's resolution of 2^-40 of the extent: */
    d.Write("in.dat", "t\r\n5 0\r\n0 0 0 0\r\n1e-13 0 1 0\r\n1e-8 0 1 0\r\n1 0 1 0\r\n0 1 4 0\r\n");
    Outcome o = d.Kavor({"in.dat"});
    EXPECT_EQ(o.rc, 1);
    EXPECT_NE(o.err.find("Fatal Error Code: 1232"), std::string::npos) << o.err;

    /* so the second node goes 2^-32 of the extent along instead; the
       corner (1, 0), inside one group, is split too */
    d.Write("m.msh", ShortElement("1e-8"));
    o = Mesh(d, "--title t -o in.dat m.msh");
    EXPECT_EQ(o.rc, 0) << o.err;
    EXPECT_EQ(d.Read("in.dat"), "t\r\n7 0\r\n* group \"U=0\": points 1 to 1\r\n* group \"U=0\": points 7 to 7\r\n"
                                "* group \"dU/dN=0\": points 2 to 6\r\n"
                                "* exterior boundary\r\n0 0 0 0\r\n2.3283064365386963e-10 0 1 0\r\n"
                                "1e-08 0 1 0\r\n1 0 1 0\r\n0.99999000000000005 1.0000000000000001e-05 1 0\r\n"
                                "0 1 1 0\r\n0 0.99999000000000005 3 0\r\n");
    o = d.Kavor({"in.dat"});
    EXPECT_EQ(o.rc, 0) << o.err;

    /* and an element too short for that is refused */
    d.Write("m.msh", ShortElement("9e-10"));
    o = Mesh(d, "-o in2.dat m.msh");
    EXPECT_EQ(o.rc, 1);
    EXPECT_EQ(o.err, "kavor-mesh: m.msh line 18: element 1 is too short to split the corner at (0, 0) (node 1, length "
                     "9e-10): use --no-split\n");
    EXPECT_FALSE(d.Exists("in2.dat"));
}

/* a mesh file of format 2.2: closed loops of nodes "x y", a line element
   from each node to the next in its loop, in the physical groups listed,
   one an element in loop order */
static std::string Polygon(const std::vector<std::vector<std::string>> &loops, const std::vector<std::string> &names,
                           const std::vector<int> &group)
{
    std::string s = "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$PhysicalNames\n" + std::to_string(names.size()) + "\n";
    for (size_t i = 0; i < names.size(); i++)
        s += "1 " + std::to_string(i + 1) + " \"" + names[i] + "\"\n";
    std::string nodes, els;
    size_t n = 0;
    for (const auto &l : loops) {
        for (size_t i = 0; i < l.size(); i++) {
            nodes += std::to_string(n + i + 1) + " " + l[i] + " 0\n";
            els += std::to_string(n + i + 1) + " 1 2 " + std::to_string(group[n + i]) + " 1 " +
                   std::to_string(n + i + 1) + " " + std::to_string(n + (i + 1) % l.size() + 1) + "\n";
        }
        n += l.size();
    }
    return s + "$EndPhysicalNames\n$Nodes\n" + std::to_string(n) + "\n" + nodes + "$EndNodes\n$Elements\n" +
           std::to_string(n) + "\n" + els + "$EndElements\n";
}

TEST(MeshCorners, TangentialValueIsTheMeanOverTheSegment)
{
    /* the square 0..2 with dU/dT given up its right side, on segments of
       lengths 0.5, 0.75 and 0.75: each node's value is the derivative's
       mean over the segment that ends there, (F(y1) - F(y0)) / (y1 - y0)
       for F a primitive: to rounding up to degree 9, and within the rule's
       own error, of the tenth derivative, for functions that are not
       polynomials */
    struct Case {
        const char *f;
        double (*F)(double);
        double tol;
    } cases[] = {
        {"dU/dT=y^4", [](double y) { return std::pow(y, 5) / 5; }, 1e-14},
        {"dU/dT=y^9 - 3*y^2", [](double y) { return std::pow(y, 10) / 10 - std::pow(y, 3); }, 1e-14},
        {"dU/dT=exp(y)", [](double y) { return std::exp(y); }, 1e-12},
        {"dU/dT=sin(3*y)", [](double y) { return -std::cos(3 * y) / 3; }, 2e-9},
    };
    const double ys[] = {0, 0.5, 1.25, 2};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.f);
        Scratch d;
        d.Write("a.msh", Polygon({{"0 0", "2 0", "2 0.5", "2 1.25", "2 2", "0 2"}}, {"U=0", c.f, "dU/dN=0"},
                                 {1, 2, 2, 2, 3, 1}));
        Outcome o = Mesh(d, "--no-split --title t a.msh");
        ASSERT_EQ(o.rc, 0) << o.err;
        std::istringstream in(o.out);
        std::string l;
        int k = 1;
        while (std::getline(in, l)) {
            double x, y, v;
            int t;
            if (std::sscanf(l.c_str(), "%lf %lf %d %lf", &x, &y, &t, &v) != 4 || t % 3 != 2)
                continue;
            ASSERT_LT(k, 4) << l;
            EXPECT_EQ(y, ys[k]);
            double want = (c.F(ys[k]) - c.F(ys[k - 1])) / (ys[k] - ys[k - 1]);
            EXPECT_NEAR(v, want, c.tol * std::fmax(1, std::fabs(want))) << l;
            k++;
        }
        EXPECT_EQ(k, 4);
    }
}

TEST(MeshCorners, WhichCornersSplitAndWhatOneNodeTakes)
{
    Scratch d;
    /* the square 0..2: U = x below, dU/dT = y up the right side, dU/dN = 1
       along the top, U = x down the left side.  The corner (0, 0) between
       the two sides of U = x is split too; no second node where dU/dT
       begins; dU/dT at (2, 2) is the mean of y up the side, 1. */
    d.Write("a.msh", Polygon({{"0 0", "2 0", "2 2", "0 2"}}, {"U=x", "dU/dT=y", "dU/dN=1"}, {1, 2, 3, 1}));
    Outcome o = Mesh(d, "--title t a.msh");
    EXPECT_EQ(o.out, "t\r\n7 0\r\n* group \"U=x\": points 1 to 3\r\n* group \"U=x\": points 7 to 7\r\n"
                     "* group \"dU/dT=y\": points 4 to 4\r\n* group \"dU/dN=1\": points 5 to 6\r\n"
                     "* exterior boundary\r\n0 0 0 0\r\n2.0000000000000002e-05 0 0 2.0000000000000002e-05\r\n"
                     "2 0 0 2\r\n2 2 2 1\r\n1.9999800000000001 2 1 1\r\n0 2 1 1\r\n0 1.9999800000000001 3 0\r\n")
        << o.err;
    o = Mesh(d, "--no-split --title t a.msh");
    EXPECT_EQ(o.out, "t\r\n4 0\r\n* group \"U=x\": points 1 to 2\r\n* group \"dU/dT=y\": points 3 to 3\r\n"
                     "* group \"dU/dN=1\": points 4 to 4\r\n* exterior boundary\r\n0 0 0 0\r\n2 0 0 2\r\n2 2 2 1\r\n0 2 3 0\r\n")
        << o.err;

    /* the triangle (0,0), (1,0), (0,1) with two fluxes meeting at (1, 0):
       one node there takes their mean, (1 + 3) / 2 */
    d.Write("b.msh", Polygon({{"0 0", "0.5 0", "1 0", "0 1"}}, {"dU/dN=1", "dU/dN=3*x", "U=0"}, {1, 1, 2, 3}));
    o = Mesh(d, "--no-split --title t b.msh");
    EXPECT_EQ(o.out, "t\r\n4 0\r\n* group \"dU/dN=1\": points 2 to 3\r\n* group \"dU/dN=3*x\": points 4 to 4\r\n"
                     "* group \"U=0\": points 1 to 1\r\n* exterior boundary\r\n0 0 0 0\r\n0.5 0 1 1\r\n1 0 1 2\r\n0 1 3 0\r\n")
        << o.err;
    d.Write("in.dat", o.out);
    EXPECT_EQ(d.Kavor({"in.dat"}).rc, 0);
}

TEST(MeshCorners, SecondNodesKavorTellsApartOrAClearRefusal)
{
    Scratch d;
    const std::vector<std::string> names = {"U=0", "dU/dN=0", "U=1"};
    /* a square of side 1/8 at x = 1e11, where a step of 1e-5 of an element
       rounds back onto the corner: the second node goes further out, to
       the next number there, and kavor takes the file */
    d.Write("a.msh", Polygon({{"1e11 0", "100000000000.125 0", "100000000000.125 0.125", "1e11 0.125"}}, names,
                             {1, 2, 3, 2}));
    Outcome o = Mesh(d, "--title t -o in.dat a.msh");
    EXPECT_EQ(o.rc, 0) << o.err;
    EXPECT_NE(d.Read("in.dat").find("\r\n100000000000.12498 0.125 0 1\r\n"), std::string::npos) << d.Read("in.dat");
    o = d.Kavor({"in.dat"});
    EXPECT_EQ(o.rc, 0) << o.err;

    /* a hole whose node lies where the second node of a corner would go,
       1e-5 down the left side from (0, 1): the second node moves past it */
    d.Write("b.msh", Polygon({{"0 0", "1 0", "1 1", "0 1"}, {"0.5 0.5", "0.5 0.8", "0 0.99999"}}, names,
                             {1, 2, 3, 2, 3, 3, 3}));
    o = Mesh(d, "--title t -o in.dat b.msh");
    EXPECT_EQ(o.rc, 0) << o.err;
    EXPECT_NE(d.Read("in.dat").find("\r\n0 1 0 1\r\n0 0.99997999999999998 4 0\r\n"), std::string::npos)
        << d.Read("in.dat");
    o = d.Kavor({"in.dat"});
    EXPECT_EQ(o.rc, 0) << o.err;

    /* refused with the corner's coordinates: an element one number long at
       x = 1e11, where no point of it is clear of its ends; and two nodes of
       the user's closer than kavor tells apart */
    struct Case {
        std::string msh, args, err;
    } bad[] = {
        {Polygon({{"1e11 0", "100000000000.00002 0", "100000000001 0", "100000000001 1", "1e11 1"}}, names,
                 {1, 1, 2, 3, 2}),
         "",
         "line 20: the corner at (100000000000, 0) (node 1) cannot be split: no point within a quarter of element 1 "
         "(length 1.52588e-05) is clear of the nodes by kavor's resolution, 9.09495e-13: use --no-split"},
        {Polygon({{"0 0", "1e-13 0", "1 0", "0 1"}}, names, {1, 1, 2, 2}), "--no-split ",
         "line 19: the nodes at (0, 0) and (1e-13, 0) are closer than kavor's resolution, "
         "9.09495e-13, its least distance between nodes: kavor would take them for one"},
    };
    for (const Case &c : bad) {
        d.Write("c.msh", c.msh);
        o = Mesh(d, c.args + "-o c.dat c.msh");
        EXPECT_EQ(o.rc, 1);
        EXPECT_EQ(o.err, "kavor-mesh: c.msh " + c.err + "\n");
        EXPECT_FALSE(d.Exists("c.dat"));
    }
}

/* the files of a folder, sorted */
static std::vector<std::string> Files(const std::string &dir)
{
    std::vector<std::string> v;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.')
                v.push_back(dir + "/" + e->d_name);
        closedir(d);
    }
    std::sort(v.begin(), v.end());
    return v;
}

TEST(MeshFuzzRegressions, InputsThatOnceFoundAFaultEndInAMessage)
{
    /* mesh files: kavor-mesh writes an input file or ends with one
       message, never by a signal */
    Scratch d;
    std::vector<std::string> mesh = Files(std::string(KAVOR_FUZZ_DIR) + "/regressions-mesh");
    EXPECT_GE(mesh.size(), 2u);
    for (const std::string &f : mesh) {
        Outcome o = Mesh(d, "-o in.dat " + Quote(f));
        EXPECT_TRUE(o.rc == 0 || o.rc == 1) << f << " " << o.rc;
        if (o.rc == 1) {
            EXPECT_EQ(o.err.rfind("kavor-mesh: ", 0), 0u) << f << o.err;
            EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << f << o.err;
        }
    }
    /* expressions: a point in the first 16 bytes, as the fuzzer gave it,
       and the text */
    for (const std::string &f : Files(std::string(KAVOR_FUZZ_DIR) + "/regressions-expr")) {
        std::ifstream in(f, std::ios::binary);
        std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        double x = 0.5, y = -0.25;
        if (s.size() >= 16) {
            std::memcpy(&x, s.data(), 8);
            std::memcpy(&y, s.data() + 8, 8);
            s.erase(0, 16);
        }
        Expr e;
        if (ParseExpr(s, e).empty())
            (void)EvalExpr(e, x, y);
    }
}

/* the mesh file with a physical point more: its name (dimension 0, tag
   phys) and a point element on the node of the given tag */
static std::string WithPoint(std::string msh, int phys, const std::string &name, int node)
{
    size_t a = msh.find("$PhysicalNames\n") + 15, b = msh.find('\n', a);
    msh.replace(a, b - a, std::to_string(std::stoi(msh.substr(a, b - a)) + 1) + "\n0 " + std::to_string(phys) + " \"" +
                              name + "\"");
    a = msh.find("$Elements\n") + 10, b = msh.find('\n', a);
    int n = std::stoi(msh.substr(a, b - a));
    msh.replace(a, b - a, std::to_string(n + 1) + "\n" + std::to_string(n + 1) + " 15 2 " + std::to_string(phys) +
                              " 1 " + std::to_string(node));
    return msh;
}

TEST(MeshRuns, ARunAfterAFluxTakesItsUFromTheFarEndOrAPoint)
{
    Scratch d;
    /* the rectangle [0, 2] x [0, 1]: dU/dN = 0 along the bottom (two
       elements) and down the left side, dU/dT = 3 up the right side (two
       elements), U = x + 3y along the top.  The run up the right side
       begins after a flux and ends at U: its first node (2, 0) is written
       as U, 5 - 0.5*3 - 0.5*3 = 2, and the flux goes to a node 1e-5 of an
       element back along the bottom; without splitting the corner (2, 1)
       takes U, 5, and the element that ends there still counts */
    d.Write("a.msh", Polygon({{"0 0", "1 0", "2 0", "2 0.5", "2 1", "0 1"}}, {"dU/dN=0", "dU/dT=3", "U=x+3*y"},
                             {1, 1, 2, 2, 3, 1}));
    Outcome o = Mesh(d, "--title t a.msh");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out, "t\r\n10 0\r\n* group \"dU/dN=0\": points 1 to 5\r\n* group \"dU/dN=0\": points 10 to 10\r\n"
                     "* group \"dU/dT=3\": points 6 to 7\r\n* group \"U=x+3*y\": points 8 to 9\r\n"
                     "* exterior boundary\r\n0 0 1 0\r\n1.0000000000000001e-05 0 1 0\r\n1 0 1 0\r\n"
                     "1.9999899999999999 0 1 0\r\n2 0 0 2\r\n2 0.5 2 3\r\n2 1 2 3\r\n"
                     "1.9999800000000001 1 0 4.9999799999999999\r\n0 1 0 3\r\n0 0.99999000000000005 4 0\r\n");
    d.Write("in.dat", o.out);
    EXPECT_EQ(d.Kavor({"in.dat"}).rc, 0);
    o = Mesh(d, "--no-split --title t a.msh");
    EXPECT_EQ(o.out, "t\r\n6 0\r\n* group \"dU/dN=0\": points 1 to 3\r\n* group \"dU/dT=3\": points 4 to 5\r\n"
                     "* group \"U=x+3*y\": points 6 to 6\r\n"
                     "* exterior boundary\r\n0 0 1 0\r\n1 0 1 0\r\n2 0 0 2\r\n2 0.5 2 3\r\n2 1 0 5\r\n"
                     "0 1 3 3\r\n");

    /* a run of one element, without splitting: the corner (2, 1) takes U,
       and (2, 0) takes 5 - 1*3 */
    d.Write("b.msh", Polygon({{"0 0", "2 0", "2 1", "0 1"}}, {"dU/dN=0", "dU/dT=3", "U=x+3*y"}, {1, 2, 3, 1}));
    o = Mesh(d, "--no-split --title t b.msh");
    EXPECT_EQ(o.out, "t\r\n4 0\r\n* group \"dU/dN=0\": points 1 to 2\r\n* group \"dU/dT=3\": points 3 to 3\r\n"
                     "* group \"U=x+3*y\": points 4 to 4\r\n"
                     "* exterior boundary\r\n0 0 1 0\r\n2 0 0 2\r\n2 1 0 5\r\n0 1 3 3\r\n")
        << o.err;

    /* the same run between two fluxes, dU/dN = 0 along the top (one
       element) and U down the left side, fixes U only up to a constant:
       refused, with and without splitting, unless a physical point gives U
       at one end of it: U = 7 at (2, 1) (node 5) gives 7 - 3 = 4 at
       (2, 0); at (2, 0) (node 3) it gives 7 there */
    const std::string b = Polygon({{"0 0", "1 0", "2 0", "2 0.5", "2 1", "0 1"}}, {"dU/dN=0", "dU/dT=3", "U=x+3*y"},
                                  {1, 1, 2, 2, 1, 3});
    const std::string head = "t\r\n10 0\r\n* group \"dU/dN=0\": points 2 to 5\r\n* group \"dU/dN=0\": points 8 to 9\r\n"
                             "* group \"dU/dT=3\": points 6 to 7\r\n* group \"U=x+3*y\": points 1 to 1\r\n"
                             "* group \"U=x+3*y\": points 10 to 10\r\n"
                             "* exterior boundary\r\n0 0 0 0\r\n1.0000000000000001e-05 0 1 0\r\n"
                             "1 0 1 0\r\n1.9999899999999999 0 1 0\r\n2 0 0 ";
    const std::string tail = "\r\n2 0.5 2 3\r\n2 1 2 3\r\n1.9999800000000001 1 1 0\r\n0 1 1 0\r\n"
                             "0 0.99999000000000005 3 2.9999700000000002\r\n";
    struct Case {
        std::string msh, args, out, err;
    } cases[] = {
        {b, "", "", "line 23: the dU/dT curve \"dU/dT=3\" from (2, 0) to (2, 1) has no U curve at either end: U along "
                    "it is fixed only up to a constant, and the problem has no unique solution. Give U on a curve that "
                    "adjoins it, or add a Physical Point named \"U = value\" at (2, 0) or (2, 1)"},
        {b, "--no-split ", "", "line 23: the dU/dT curve \"dU/dT=3\" from (2, 0) to (2, 1) has no U curve at either "
                               "end: U along it is fixed only up to a constant, and the problem has no unique "
                               "solution. Give U on a curve that adjoins it, or add a Physical Point named \"U = "
                               "value\" at (2, 0) or (2, 1)"},
        {WithPoint(b, 4, "U = 7", 5), "", head + "4" + tail, ""},
        {WithPoint(b, 4, "U=x+5*y", 3), "", head + "2" + tail, ""},
        /* a point where a U curve fixes the run, or off the run's ends */
        {WithPoint(Polygon({{"0 0", "1 0", "2 0", "2 0.5", "2 1", "0 1"}}, {"dU/dN=0", "dU/dT=3", "U=x+3*y"},
                           {1, 1, 2, 2, 3, 1}), 4, "U = 7", 3),
         "", "", "line 22: physical point 4 \"U = 7\" at (2, 0) is not needed: kavor-mesh uses a point named \"U = "
                 "value\" only at an end of a dU/dT curve that has no U curve at either end, to fix U along it"},
        {WithPoint(Polygon({{"0 0", "1 0", "2 0", "2 0.5", "2 1", "0 1"}}, {"dU/dN=0", "dU/dT=3", "U=x+3*y"},
                           {1, 1, 2, 2, 3, 1}), 4, "U = 7", 2),
         "", "", "line 22: physical point 4 \"U = 7\" at (1, 0) is not needed: "
                                              "kavor-mesh uses a point named \"U = value\" only at an end of a dU/dT "
                                              "curve that has no U curve at either end, to fix U along it"},
        {WithPoint(WithPoint(b, 4, "U = 7", 5), 5, "U = 4", 3), "", "",
         "line 24: physical points 5 \"U = 4\" and 4 \"U = 7\" are both ends of the dU/dT run from (2, 0) to (2, 1), "
         "whose own condition fixes the difference of U between them: keep one"},
        {WithPoint(b, 4, "dU/dN = 7", 5), "", "",
         "line 6: physical point 4 \"dU/dN = 7\": a point can give only U, named \"U = value\", the anchor of a "
         "dU/dT curve that has no U curve at either end"},
        /* U on the hole alone */
        {Polygon({{"0 0", "3 0", "3 3", "0 3"}, {"1 1", "2 1", "1 2"}}, {"dU/dN=0", "dU/dT=1", "U=1"},
                 {1, 2, 1, 1, 3, 3, 3}),
         "", "", "line 22: the exterior curve loop, through (0, 0), gives U on none of its curves: U given on holes "
                 "alone does not fix it (kavor refuses such a problem, error 1228); the exterior curve loop needs U "
                 "on at least one curve"},
    };
    for (const Case &c : cases) {
        d.Write("c.msh", c.msh);
        o = Mesh(d, c.args + "--title t c.msh");
        EXPECT_EQ(o.rc, c.out.empty() ? 1 : 0) << c.err;
        EXPECT_EQ(o.out, c.out) << c.err;
        EXPECT_EQ(o.err, c.err.empty() ? "" : "kavor-mesh: c.msh " + c.err + "\n");
        if (!c.out.empty()) {
            d.Write("in.dat", o.out);
            EXPECT_EQ(d.Kavor({"in.dat"}).rc, 0);
        }
    }
}

TEST(MeshCorners, ATurnOfMoreThan25DegreesInsideOneCurveIsACorner)
{
    /* regular polygons of radius 1, one curve and one group: the 14-gon
       turns 25.7 degrees at each node, a corner, the 15-gon 24 degrees */
    Scratch d;
    const double pi = 3.141592653589793;
    for (int n : {14, 15}) {
        std::vector<std::string> p;
        for (int i = 0; i < n; i++) {
            char b[80];
            std::snprintf(b, sizeof b, "%.17g %.17g", std::cos(2 * pi * i / n), std::sin(2 * pi * i / n));
            p.push_back(b);
        }
        d.Write("p.msh", Polygon({p}, {"U=x"}, std::vector<int>(n, 1)));
        Outcome o = Mesh(d, "-o in.dat p.msh");
        EXPECT_EQ(o.out, "in.dat: " + std::to_string(n == 14 ? 28 : 15) + " boundary points on 1 boundary, " +
                             (n == 14 ? "14 corners" : "0 corners") + " split\n");
    }
}
