/* test_command.cpp: the program's options */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "harness.h"

static const char *Usage = "usage: kavor INPUTFILE\n"
                           "Solves the potential problem of INPUTFILE by boundary elements and writes\n"
                           "KAVOR.OUT, KAVOR.P2D, KAVOR.QM4 and, when the input asks for points or a\n"
                           "grid, KAVOR.V2D, KAVOR.TRI and KAV0R.QM4 into the current directory.\n"
                           "kavor-mesh makes INPUTFILE from a Gmsh mesh; kavor-plot draws the results.\n"
                           "  --help     print this text and exit\n"
                           "  --version  print the version and exit\n";

TEST(Options, HelpAndVersionAnswerOnStandardOutput)
{
    Scratch d;
    Outcome r = d.Kavor({"--help"});
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.out, Usage);
    EXPECT_EQ(r.err, "");
    r = d.Kavor({"--version"});
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.out, "kavor 2.31\n");
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(d.Files().empty());
    /* an answer that cannot be written is a failure */
    for (const char *opt : {"--help", "--version"})
        EXPECT_EQ(Shell(d, "{ " + Quote(KAVOR_EXE) + " " + opt + " >/dev/full; }").rc, 1) << opt;
}

TEST(Options, AnyOtherArgumentIsTheInputFile)
{
    Scratch d;
    for (const char *arg : {"--foo", "-h", "-v", "--Help", "--help=1", "--versions", "-", "--"}) {
        Outcome r = d.Kavor({arg});
        EXPECT_EQ(r.rc, 1) << arg;
        EXPECT_EQ(r.out, Banner() + "input file: " + arg + "\n") << arg;
        EXPECT_EQ(r.err, Fatal(1055, "can't open input file")) << arg;
    }
    /* with a second argument the options are a wrong number of parameters */
    for (auto args : {std::vector<std::string>{"--help", "in.dat"}, std::vector<std::string>{"--version", "--help"}}) {
        Outcome r = d.Kavor(args);
        EXPECT_EQ(r.rc, 1);
        EXPECT_EQ(r.out, Banner());
        EXPECT_EQ(r.err, "wrong number of parameters... try\nKAVOR d:\\path\\file.ext\n");
    }
    /* a file of that name is read like any other */
    d.Write("--help.dat", "square\n4 0\n0 0 0 0\n1 0 0 1\n1 1 0 1\n0 1 3 0\n");
    Outcome r = d.Kavor({"--help.dat"});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_TRUE(d.Exists("KAVOR.OUT"));
}
