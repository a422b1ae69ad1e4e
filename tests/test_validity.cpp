/* test_validity.cpp: boundaries that cross, share a node, lie inside a hole
 * or outside the exterior are rejected; boundaries that only touch are
 * solved; the exact orientation test and point location
 */
#include <gtest/gtest.h>

#include <string>

#include "harness.h"
#include "input/input.h"
#include "model/model.h"

TEST(Orient, ExactNearTheLine)
{
    /* q and r lie on y = x, so the turn p -> q -> r is 12 (py - px): its sign
       is that of j - i for p = (0.5 + i u, 0.5 + j u), u = 2^-53, where the
       rounded determinant is often wrong */
    const double u = 1.1102230246251565e-16;
    for (int i = 0; i < 64; i++)
        for (int j = 0; j < 64; j++) {
            double px = 0.5 + i * u, py = 0.5 + j * u;
            int want = (j > i) - (j < i);
            ASSERT_EQ(Orient(px, py, 12, 12, 24, 24), want) << i << " " << j;
            ASSERT_EQ(Orient(12, 12, 24, 24, px, py), want) << i << " " << j;
            ASSERT_EQ(Orient(24, 24, 12, 12, px, py), -want) << i << " " << j;
        }
    EXPECT_EQ(Orient(0, 0, 1, 0, 0, 1), 1);
    EXPECT_EQ(Orient(0, 0, 1, 0, 0, -1), -1);
    EXPECT_EQ(Orient(1e-100, 1e-100, 1e100, 1e100, -1e100, -1e100), 0);
}

TEST(LocatePoint, InsideOnAndOutsideExactly)
{
    /* a square hole (1,1)..(3,3) inside the square 0..4 */
    LoadModel("t\n8 0\n0 0 0 0\n4 0 0 0\n4 4 0 0\n0 4 3 0\n1 1 1 0\n1 3 1 0\n3 3 1 0\n3 1 1 0\n");
    struct {
        double x, y;
        int where;
    } pts[] = {
        {2, 2, 1},   {1, 2, 0},   {3, 2, 0}, {2, 1, 0}, {2, 3, 0}, /* on each side */
        {1, 1, 0},   {3, 3, 0},   {1, 3, 0}, {3, 1, 0},            /* the corners */
        {0.5, 2, -1}, {3.5, 2, -1}, {2, 0.5, -1}, {2, 3.5, -1},
        {1.0000000000000002, 2, 1}, {0.9999999999999999, 2, -1},
    };
    for (auto &p : pts)
        EXPECT_EQ(LocatePoint(TheRun, 1, p.x, p.y), p.where) << p.x << "," << p.y;
}

TEST(LocateMidpoint, ExactWhereTheRoundedMidpointIsWrong)
{
    /* the square hole (1,1)..(3,3) and a triangular hole under the diagonal
       x + y = 4 from (3,1) to (1,3) */
    LoadModel("t\n11 0\n0 0 0 0\n8 0 0 0\n8 8 0 0\n0 8 3 0\n1 1 1 0\n1 3 1 0\n3 3 1 0\n3 1 4 0\n"
              "5 5 1 0\n7 5 1 0\n5 7 1 0\n");
    const double up = 1.0000000000000002, dn = 0.9999999999999999, dn2 = 0.9999999999999998;
    struct {
        int b;
        double ax, ay, bx, by;
        int where;
    } cases[] = {
        {1, 1, 1, 1, 3, 0},       /* (1,2): on the left side */
        {1, 1, 1, 3, 3, 1},       /* (2,2) */
        {1, dn2, 2, up, 2, 0},    /* x = 1 exactly */
        {1, dn, 2, up, 2, 1},     /* x = 1 + 2^-54, rounded to 1 */
        {1, dn, 2, 1, 2, -1},     /* x = 1 - 2^-54, rounded to 1 */
        {1, 2, dn, 2, up, 1},     /* y = 1 + 2^-54 */
        {1, 2, 3, 2, 3 * up, -1}, /* y = 3 + 2^-52 */
        /* against the diagonal x + y = 12 of the triangle (5,5) (7,5) (5,7):
           6 + (6 + 2^-50) rounds to 12 */
        {2, 6, 6, 6, 6.000000000000001, -1},
        {2, 6, 6, 6, 5.999999999999999, 1},
        {2, 6, 6, 6.000000000000001, 5.999999999999999, 0},
        {2, 4, 6, 8, 6, 0}, /* through the triangle, (6,6) on its side */
        {2, 4, 5, 8, 5, 0}, /* along its bottom, (6,5) on it */
        {2, 4, 5.5, 7, 5.5, 1},
    };
    for (auto &c : cases) {
        EXPECT_EQ(LocateMidpoint(TheRun, c.b, c.ax, c.ay, c.bx, c.by), c.where)
            << c.b << ": " << c.ax << "," << c.ay << " " << c.bx << "," << c.by;
        EXPECT_EQ(LocateMidpoint(TheRun, c.b, c.bx, c.by, c.ax, c.ay), c.where);
    }
}

/* the square 0..4, U given on its four corners */
static const char *Box = "0 0 0 0\n4 0 0 0\n4 4 0 1\n0 4 3 1\n";

/* the square 0..10, U given on its four corners */
static const char *Big = "0 0 0 0\n10 0 0 0\n10 10 0 1\n0 10 3 1\n";

/* the exterior (0,0) (4,0) (4,4) (2,1) (0,4), notched down to (2,1) from
   above, and a triangular hole whose first element runs at height y from
   x = 1 to x = 3, under the notch when y < 1 */
static std::string Notched(const std::string &y)
{
    return "t\n8 0\n0 0 0 0\n4 0 0 0\n4 4 0 1\n2 1 0 1\n0 4 3 1\n1 " + y + " 1 0\n3 " + y + " 1 0\n2 0.5 1 0\n";
}

TEST(Geometry, InvalidBoundariesAreRejected)
{
    Rejection cases[] = {
        /* element 1-2 from (0,0) to (4,4) crosses element 3-4 from (4,0)
           to (0,2); the exterior is clockwise and reversed, the numbers
           stay those of the input */
        {"bow-tie exterior", "t\n4 0\n0 0 0 0\n4 4 0 0\n4 0 0 1\n0 2 0 1\n", 1236,
         "boundary 1 element 1-2 crosses boundary 1 element 3-4"},
        {"hole edge leaves between two inside nodes", Notched("2"), 1236,
         "boundary 1 element 3-4 crosses boundary 2 element 1-2"},
        {"near miss above the notch crosses", Notched("1.0000000000000002"), 1236,
         "boundary 1 element 3-4 crosses boundary 2 element 1-2"},
        /* (1,1)..(4,4) and (3,3)..(6,6): right side of the first across the
           bottom of the second at (4,3), top across left side at (3,4) */
        {"two crossing holes", "t\n12 0\n" + std::string(Big) + "1 1 1 0\n4 1 1 0\n4 4 1 0\n1 4 4 0\n"
                                                               "3 3 1 0\n6 3 1 0\n6 6 1 0\n3 6 1 0\n",
         1236, "boundary 2 element 2-3 crosses boundary 3 element 1-2"},
        /* the second hole's closing element runs from (5,2) to (2,2) across
           the first hole's right side; its first element only touches the
           first hole's corner (3,3) */
        {"closing element of a hole across another", "t\n11 0\n" + std::string(Big) +
                                                         "1 1 1 0\n3 1 1 0\n3 3 1 0\n1 3 4 0\n"
                                                         "2 2 1 0\n5 5 1 0\n5 2 1 0\n",
         1236, "boundary 2 element 2-3 crosses boundary 3 element 3-1"},
        {"hole inside hole", "t\n12 0\n" + std::string(Big) + "1 1 1 0\n8 1 1 0\n8 8 1 0\n1 8 4 0\n"
                                                             "3 3 1 0\n5 3 1 0\n5 5 1 0\n3 5 1 0\n",
         1238, "boundary 3 point 1 at X=3,Y=3\nis inside internal boundary 2"},
        /* the second hole inside the first, two of its corners on the
           first's sides */
        {"holes overlap", "t\n11 0\n" + std::string(Big) + "1 1 1 0\n1 3 1 0\n3 3 1 0\n3 1 4 0\n"
                                                          "2 2 1 0\n3 2 1 0\n2 3 1 0\n",
         1238, "boundary 3 point 1 at X=2,Y=2\nis inside internal boundary 2"},
        {"hole shares a corner of the exterior", "t\n7 0\n" + std::string(Box) + "0 0 1 0\n1 2 1 0\n2 1 1 0\n",
         1232, "boundary 1 point 1 and boundary 2 point 1 are coincident"},
        /* a figure eight through one point listed twice */
        {"exterior through one point twice", "t\n6 0\n0 0 0 0\n2 1 0 0\n4 0 0 0\n4 2 0 1\n2 1 0 1\n0 2 0 1\n",
         1232, "boundary 1 point 2 and boundary 1 point 5 are coincident"},
        /* an extent of 2^42 puts the resolution at 4: the first element,
           of length 1, is below it */
        {"nodes closer than the model's resolution", "t\n4 0\n0 0 0 0\n1 0 0 1\n1 4398046511104 0 1\n0 1 3 0\n",
         1232, "boundary 1 point 1 and boundary 1 point 2 are coincident"},
        /* the hole's nodes lie on the notch's sides, its element from
           (1.8,2) to (2,1.5) cuts through the notch */
        {"hole in a notch of the exterior", "hole in a notch\n11 1\n0 0 0 0\n3 0 0 1\n3 3 0 1\n0 3 0 0\n"
                                            "0 2 1 0\n2 2 1 0\n2 1 1 0\n0 1 4 0\n1 2 0 5\n1.8 2 0 5\n"
                                            "2 1.5 3 5\n2.5 1.5\n",
         1240, "internal boundary 2 element 2-3 at X=1.9,Y=1.75\nis not inside external boundary"},
        {"diamond on the sides of a square hole", "t\n12 0\n" + std::string(Big) +
                                                      "1 1 1 0\n1 3 1 0\n3 3 1 0\n3 1 4 0\n"
                                                      "2 1 1 0\n3 2 1 0\n2 3 1 0\n1 2 1 0\n",
         1242, "boundary 3 element 1-2 at X=2.5,Y=1.5\nis inside internal boundary 2"},
        /* two parallelograms overlapping in the square (0,0)..(1,1), each
           element from a node on the other's side through a corner of the
           other to a point beyond it, so no node and no element midpoint lies
           in the other: only the piece from (1,0) to (1,1) of the second's
           element 1-2 shows it */
        {"holes overlap in a pinwheel", "t\n12 0\n-10 -10 0 0\n10 -10 0 0\n10 10 0 1\n-10 10 3 1\n"
                                        "-2 0 1 0\n1 0 1 0\n3 1 1 0\n0 1 4 0\n"
                                        "1 -2 1 0\n1 1 1 0\n0 3 1 0\n0 0 1 0\n",
         1242, "boundary 3 element 1-2 at X=1,Y=0.5\nis inside internal boundary 2"},
        {"two holes share a corner", "t\n10 0\n" + std::string(Big) + "1 1 1 0\n3 1 1 0\n2 2 4 0\n"
                                                                     "2 2 1 0\n3 3 1 0\n1 3 1 0\n",
         1232, "boundary 2 point 3 and boundary 3 point 1 are coincident"},
    };
    for (auto &c : cases)
        ExpectRejected(c.name, c.input, c.code, c.msg);
}

TEST(Geometry, TouchingBoundariesAreSolved)
{
    struct {
        const char *name;
        std::string input;
    } cases[] = {
        {"hole corner on the exterior's side", "t\n7 0\n" + std::string(Box) + "2 0 1 0\n3 2 1 0\n1 2 1 0\n"},
        {"notch corner on the hole's side", Notched("1")},
        {"near miss under the notch", Notched("0.9999999999999998")},
        /* the second hole's left side lies on the first's right side */
        {"holes along a common side", "t\n12 0\n" + std::string(Big) + "1 1 1 0\n1 3 1 0\n3 3 1 0\n3 1 4 0\n"
                                                                      "3 1.5 1 0\n3 2.5 1 0\n5 2.5 1 0\n"
                                                                      "5 1.5 1 0\n"},
        {"hole corner on another hole's side", "t\n11 0\n" + std::string(Big) + "1 1 1 0\n1 3 1 0\n3 3 1 0\n"
                                                                               "3 1 4 0\n3 2 1 0\n5 1 1 0\n"
                                                                               "5 3 1 0\n"},
        /* an extent of 2^39: a resolution of 0.5, below every element */
        {"elements of length 1 beside one of 2^39", "t\n4 2\n0 0 0 0\n1 0 0 1\n1 549755813888 0 1\n0 1 3 0\n"
                                                    "0.5 0.5\n0.9 100000\n"},
        {"holes side by side", "t\n10 0\n" + std::string(Big) + "1 1 1 0\n1 3 1 0\n3 3 4 0\n"
                                                               "4 1 1 0\n4 3 1 0\n6 3 1 0\n"},
    };
    for (auto &c : cases) {
        Scratch d;
        Outcome r = d.KavorOn(c.input);
        EXPECT_EQ(r.rc, 0) << c.name << "\n" << r.err;
        for (const char *f : {"KAVOR.OUT", "KAVOR.V2D"}) {
            std::string out = d.Read(f);
            EXPECT_EQ(out.find("NAN"), std::string::npos) << c.name << " " << f << "\n" << out;
            EXPECT_EQ(out.find("INF"), std::string::npos) << c.name << " " << f << "\n" << out;
        }
    }
}

TEST(Geometry, HoleNodeOnTheExteriorCountsAsTheCrossingTestSays)
{
    /* a triangular hole with its first node on one side of the square
       0..4: points just right of (and above) a node on the left or the
       bottom side are inside, on the right or the top side outside */
    struct {
        const char *side, *hole;
        bool accepted;
    } cases[] = {
        {"left", "0 2 1 0\n2 1 1 0\n2 3 1 0\n", true},
        {"bottom", "2 0 1 0\n3 2 1 0\n1 2 1 0\n", true},
        {"right", "4 2 1 0\n2 3 1 0\n2 1 1 0\n", false},
        {"top", "2 4 1 0\n1 2 1 0\n3 2 1 0\n", false},
    };
    for (auto &c : cases) {
        std::string input = "t\n7 0\n" + std::string(Box) + c.hole;
        if (c.accepted) {
            Scratch d;
            EXPECT_EQ(d.KavorOn(input).rc, 0) << c.side;
        } else {
            std::string at = std::string(c.hole).substr(0, 3);
            at = "X=" + at.substr(0, 1) + ",Y=" + at.substr(2, 1);
            ExpectRejected(c.side, input, 1175, "internal boundary 2 point 1 at " + at + "\nis not inside external boundary");
        }
    }
}
