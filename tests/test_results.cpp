/* test_results.cpp: the console of a complete run, the results table, its
 * full-precision form and the boundary outline
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "base/format.h"
#include "harness.h"

static std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> v;
    size_t a = 0;
    for (size_t i; (i = text.find("\r\n", a)) != std::string::npos; a = i + 2)
        v.push_back(text.substr(a, i - a));
    EXPECT_EQ(a, text.size()) << "text after the last line end";
    return v;
}

static const char *Head1 = "        BOUNDARY POINTS (* indicates boundary condition)";
static const char *Head2 = "pnt bou      X          Y           U        dU/dN       dU/dT";

/* the unit square listed clockwise with U = x at its corners */
static const char *Clockwise = "square\n4 0\n0 0 0 0\n0 1 0 0\n1 1 0 1\n1 0 3 1\n";

TEST(Results, ClockwiseSquareInInputOrder)
{
    Scratch d;
    Outcome r = d.KavorOn(Clockwise);
    ASSERT_EQ(r.rc, 0) << r.err;
    auto L = Lines(d.Read("KAVOR.OUT"));
    ASSERT_EQ(L.size(), 6u);
    EXPECT_EQ(L[0], Head1);
    EXPECT_EQ(L[1], Head2);
    /* dU/dT follows the input direction: -1, 0, 1, 0 */
    const char *want[] = {
        "  1   0  0.00E+000  0.00E+000  0.00E+000* ##########  -1.00E+000 ",
        "  2   0  0.00E+000  1.00E+000  0.00E+000* ##########   0.00E+000 ",
        "  3   0  1.00E+000  1.00E+000  1.00E+000* ##########   1.00E+000 ",
        "  4   0  1.00E+000  0.00E+000  1.00E+000* ##########   0.00E+000 ",
    };
    for (int i = 0; i < 4; i++) {
        std::string got = L[i + 2];
        ASSERT_EQ(got.size(), 65u) << got;
        got.replace(42, 10, "##########"); /* the computed dU/dN */
        EXPECT_EQ(got, want[i]);
    }
    /* the outline lists the nodes counter-clockwise, the last first */
    EXPECT_EQ(d.Read("KAVOR.P2D"), "0 0 0\r\n1 0 0\r\n1 1 0\r\n0 1 0\r\n0 0 0\r\n");
}

TEST(Results, MarksFollowTheClassOfEveryType)
{
    /* exterior of types 0, 1, 2, 3, a clockwise hole of types 2, 1, 4 and a
       counter-clockwise hole of types 0, 1, 5 */
    Scratch d;
    Outcome r = d.KavorOn("marks\n10 0\n0 0 0 0\n10 0 1 0\n10 10 2 0\n0 10 3 1\n"
                          "2 2 2 0\n2 4 1 0\n4 2 4 0\n6 6 0 0\n8 6 1 0\n6 8 5 0\n");
    ASSERT_EQ(r.rc, 0) << r.err;
    auto L = Lines(d.Read("KAVOR.OUT"));
    ASSERT_EQ(L.size(), 12u);
    const char *marks[] = {"*  ", " * ", "  *", "*  ", "  *", " * ", " * ", "*  ", " * ", "  *"};
    const int bou[] = {0, 0, 0, 0, 1, 1, 1, 2, 2, 2};
    for (int i = 0; i < 10; i++) {
        const std::string &l = L[i + 2];
        EXPECT_EQ(l.substr(0, 7), Format("%3d %3d", i + 1, bou[i]));
        EXPECT_EQ(std::string() + l[40] + l[52] + l[64], marks[i]) << l;
    }
    EXPECT_EQ(L[11].substr(8, 21), " 6.00E+000  8.00E+000");
    /* the second hole was counter-clockwise, so it is stored reversed */
    EXPECT_EQ(d.Read("KAVOR.P2D"), "0 10 0\r\n0 0 0\r\n10 0 0\r\n10 10 0\r\n0 10 0\r\n"
                                   "4 2 1\r\n2 2 1\r\n2 4 1\r\n4 2 1\r\n"
                                   "6 6 2\r\n6 8 2\r\n8 6 2\r\n6 6 2\r\n");
}

TEST(Results, ConsoleOfACompleteRun)
{
    Scratch d;
    Outcome r = d.KavorOn(Clockwise);
    ASSERT_EQ(r.rc, 0) << r.err;
    std::string tail = Lbl("essential boundary conditions") + "4\n" + Lbl("number of simultaneous equations") +
                       "4\n" + Lbl("allocating memory") + "1 KB\n" + Lbl("nodal point equations") + "4\n" +
                       Lbl("resorting boundary conditions") + "OK\n" + Lbl("simultaneous equations") + "4\n" +
                       Lbl("reordering solution set") + "OK\n" + Lbl("calculating tangentials") + "OK\n" +
                       Lbl("results output file") + "KAVOR.OUT\n" + Lbl("boundary output file") + "KAVOR.P2D\n" + Lbl("plot command file") + "KAVOR.QM4\n";
    ASSERT_GE(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
    EXPECT_EQ(r.err, "\rdetermining equation for node 1\rdetermining equation for node 2"
                     "\rdetermining equation for node 3\rdetermining equation for node 4\r"
                     "\rsolving simultaneous equation 1\rsolving simultaneous equation 2"
                     "\rsolving simultaneous equation 3\r"
                     "for velocity vectors run QM4 KAVOR.QM4\n");
    EXPECT_EQ(d.Files(), (std::vector<std::string>{"KAVOR.CSV", "KAVOR.OUT", "KAVOR.P2D", "KAVOR.QM4", "in.dat"}));
}

TEST(Results, OutlineHasOneClosedPolygonPerBoundary)
{
    /* a triangle hole gives four lines, its third stored node first and last */
    Scratch d;
    Outcome r = d.KavorOn("t\n7 0\n0 0 0 0\n8 0 0 0\n8 8 0 1\n0 8 3 1\n1 1 1 0\n1 3 1 0\n3 1 1 0\n");
    ASSERT_EQ(r.rc, 0) << r.err;
    auto L = Lines(d.Read("KAVOR.P2D"));
    ASSERT_EQ(L.size(), 7u + 2u);
    EXPECT_EQ(L[5], "3 1 1");
    EXPECT_EQ(L[6], "1 1 1");
    EXPECT_EQ(L[8], "3 1 1");
    /* nine significant digits and three-digit exponents */
    Scratch e;
    r = e.KavorOn("t\n3 0\n0.000012345678912 0 0 0\n1e7 0 0 0\n123456.7891234 3.25e-7 3 0\n");
    ASSERT_EQ(r.rc, 0) << r.err;
    auto M = Lines(e.Read("KAVOR.P2D"));
    ASSERT_EQ(M.size(), 4u);
    EXPECT_EQ(M[0], "123456.789 3.25E-007 0");
    EXPECT_EQ(M[1], "1.23456789E-005 0 0");
    EXPECT_EQ(M[2], "10000000 0 0");
}

/* the fields of a comma-separated line */
static std::vector<std::string> Fields(const std::string &l)
{
    std::vector<std::string> v;
    std::istringstream in(l);
    for (std::string f; std::getline(in, f, ',');)
        v.push_back(f);
    return v;
}

/* the marks input of MarksFollowTheClassOfEveryType with given values and
   coordinates that three digits cannot hold: its points in input order as
   x, y, type and given value, text as it stands in the input */
static const char *const Given[][4] = {
    {"0", "0", "0", "0.1"},         {"10.000000000000002", "0", "1", "0"}, {"10", "10", "2", "-1e-5"},
    {"0", "10", "3", "0.3333333333333333"}, {"2", "2", "2", "0"},   {"2", "4", "1", "2.5e-30"},
    {"4.123456789012345", "2", "4", "-7"}, {"6", "6", "0", "1.2345678901234567e99"}, {"8", "6", "1", "0"},
    {"6", "8", "5", "9.87654321e-99"},
};

TEST(Results, TableHoldsEveryValueInFullInInputOrder)
{
    std::string in = "full\n10 0\n";
    for (auto &g : Given)
        in += std::string(g[0]) + " " + g[1] + " " + g[2] + " " + g[3] + "\n";
    Scratch d;
    Outcome r = d.KavorOn(in);
    ASSERT_EQ(r.rc, 0) << r.err;
    auto L = Lines(d.Read("KAVOR.CSV"));
    auto O = Lines(d.Read("KAVOR.OUT"));
    ASSERT_EQ(L.size(), 11u);
    EXPECT_EQ(L[0], "point,boundary,x,y,U,dU/dN,dU/dT,given");
    const int bou[] = {0, 0, 0, 0, 1, 1, 1, 2, 2, 2};
    const char *name[] = {"U", "dU/dN", "dU/dT"};
    for (int i = 0; i < 10; i++) {
        SCOPED_TRACE(L[i + 1]);
        auto f = Fields(L[i + 1]);
        ASSERT_EQ(f.size(), 8u);
        int c = std::atoi(Given[i][2]) % 3;
        EXPECT_EQ(f[0], std::to_string(i + 1));
        EXPECT_EQ(f[1], std::to_string(bou[i]));
        EXPECT_EQ(f[7], name[c]);
        /* coordinates and the given value bit for bit, the other values
           as the results table shows them to three digits */
        EXPECT_EQ(std::strtod(f[2].c_str(), nullptr), std::strtod(Given[i][0], nullptr));
        EXPECT_EQ(std::strtod(f[3].c_str(), nullptr), std::strtod(Given[i][1], nullptr));
        EXPECT_EQ(std::strtod(f[4 + c].c_str(), nullptr), std::strtod(Given[i][3], nullptr));
        for (int k = 0; k < 5; k++) {
            std::string cell = O[i + 2].substr(8 + 11 * k + (k > 2 ? k - 2 : 0), 10);
            double full = std::strtod(f[2 + k].c_str(), nullptr);
            EXPECT_EQ(std::strtod(Format("%.2E", full).c_str(), nullptr), std::strtod(cell.c_str(), nullptr)) << k;
        }
    }
    /* exponents of three digits, 17 significant digits */
    EXPECT_EQ(Fields(L[3])[6], "-1.0000000000000001E-005");
    EXPECT_EQ(Fields(L[1])[4], "0.10000000000000001");
}

TEST(Results, TableReadsAsNumbersWithPythonsCsvModule)
{
    if (std::system("/usr/bin/python3 -c 'import csv' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no /usr/bin/python3";
    Scratch d;
    ASSERT_EQ(d.KavorOn(Clockwise).rc, 0);
    d.Write("read.py", "import csv\n"
                       "rows = list(csv.DictReader(open('KAVOR.CSV', newline='')))\n"
                       "print(len(rows), sum(float(r['U']) for r in rows), [r['given'] for r in rows][0],\n"
                       "      sum(float(r['dU/dT']) for r in rows), max(int(r['point']) for r in rows))\n");
    Outcome p = Shell(d, "/usr/bin/python3 read.py");
    ASSERT_EQ(p.rc, 0) << p.err;
    EXPECT_EQ(p.out, "4 2.0 U 0.0 4\n");
}
