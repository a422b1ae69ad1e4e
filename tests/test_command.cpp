/* test_command.cpp: the program's options, and the line that follows a scan
 * error when the input is a Gmsh file
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "harness.h"
#include "model/model.h"

/* the usage written out apart from the program's own, so that any change to its bytes fails here; the
   dense solver's limit is the model's own */
static const std::string Usage = "usage: kavor [--field direct|fast] [--solver dense|fast] [--dir DIR] INPUTFILE\n"
                                 "Solves the potential problem of INPUTFILE by boundary elements and writes\n"
                                 "KAVOR.OUT, KAVOR.CSV, KAVOR.P2D, KAVOR.QM4 and, when the input asks for\n"
                                 "points or a grid, KAVOR.V2D, KAVOR.TRI and KAV0R.QM4 into the current\n"
                                 "directory, or DIR.\n"
                                 "kavor-mesh makes INPUTFILE from a Gmsh mesh; kavor-plot draws the results.\n"
                                 "  --field direct|fast\n"
                                 "             sum the field at the points or the grid directly, or by the\n"
                                 "             fast multipole evaluation; without it (or KAVOR_FIELD) the\n"
                                 "             direct sums up to 1E8 point-element pairs, the fast beyond\n"
                                 "  --solver dense|fast\n"
                                 "             solve the boundary system by dense elimination, or by the\n"
                                 "             hierarchical solver; without it (or KAVOR_SOLVER) the dense\n"
                                 "             one up to " +
                                 std::to_string(DenseNodes) +
                                 " nodes, the hierarchical beyond\n"
                                 "  --dir DIR  write the result files into the directory DIR, made when\n"
                                 "             missing (with the directories above it); kavor-plot --dir\n"
                                 "             DIR reads them there\n"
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
    /* --field takes a method's name and the input file */
    for (auto args : {std::vector<std::string>{"--field", "quick", "in.dat"}, std::vector<std::string>{"--field", "fast"},
                      std::vector<std::string>{"--field", "direct", "in.dat", "x"},
                      std::vector<std::string>{"in.dat", "--field", "fast"},
                      std::vector<std::string>{"--dir", "", "in.dat"}, std::vector<std::string>{"--dir", "out"},
                      std::vector<std::string>{"in.dat", "--dir", "out"}}) {
        Outcome r = d.Kavor(args);
        EXPECT_EQ(r.rc, 1) << args[1];
        EXPECT_EQ(r.out, Banner());
        EXPECT_EQ(r.err, "wrong number of parameters... try\nKAVOR d:\\path\\file.ext\n");
    }
    Outcome lone = d.Kavor({"--field"});
    EXPECT_EQ(lone.out, Banner() + "input file: --field\n");
    /* a file of that name is read like any other */
    d.Write("--help.dat", "square\n4 0\n0 0 0 0\n1 0 0 1\n1 1 0 1\n0 1 3 0\n");
    Outcome r = d.Kavor({"--help.dat"});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_TRUE(d.Exists("KAVOR.OUT"));
}

/* a run of the file name on the text, its exit code 1 and the standard error
   expected in full */
struct GmshCase {
    const char *name, *text;
    std::string err;
};

static const char *Square = "0 0 0 0\n1 0 0 1\n1 1 0 1\n0 1 3 0\n";

static std::string MeshHint(const std::string &name)
{
    return name + " is a Gmsh mesh file: kavor-mesh turns it into an input file\n";
}

TEST(GmshHint, FollowsTheScanErrorOfAGmshFile)
{
    const std::string scan1063 = Fatal(1063, "scan error reading Nb,Ni");
    const std::string msh = "$MeshFormat\n4.1 0 8\n$EndMeshFormat\n$Entities\n0 0 1 0\n";
    const std::string sq = Square;
    const std::string badLine = "square\n4 0\n0 0 0 0\n1 0 0 1\n$Nodes\n0 1 3 0\n";
    const GmshCase cases[] = {
        {"shape.msh", msh.c_str(), scan1063 + MeshHint("shape.msh")},
        {"mesh.txt", msh.c_str(), scan1063 + MeshHint("mesh.txt")},
        {"dir.v2/SHAPE.MSH", "square\nlc\n", scan1063 + MeshHint("dir.v2/SHAPE.MSH")},
        {"shape.geo", "// two cylinders\nlc = 0.1;\nPoint(1) = {0, 0, 0, lc};\n",
         scan1063 + "shape.geo is a Gmsh geometry file: kavor-mesh meshes it with gmsh and turns it into an "
                    "input file\n"},
        {"square.msh", badLine.c_str(), Fatal(1102, "scan error on Xb,Yb,Bc,Ub at line 5") + MeshHint("square.msh")},
        /* not a Gmsh file, or not an error of reading: the error alone */
        {"in.dat", badLine.c_str(), Fatal(1102, "scan error on Xb,Yb,Bc,Ub at line 5")},
        {"shape.geo.dat", "// a comment\nlc = 0.1;\n", scan1063},
        {"msh", "title\nlc = 0.1;\n", scan1063},
        {"in.dat", "title $MeshFormat\n4.1 0 8\n", scan1063},
        {"square.msh", "square\n4 0\n0 0 0 0\n1 0 7 1\n1 1 0 1\n0 1 3 0\n",
         Fatal(1104, "unexpected boundary condition type (expected 0-5)")},
        {"square.msh", "square\n2 0\n", Fatal(1071, "less than 3 boundary points")},
    };
    for (const GmshCase &c : cases) {
        Scratch d;
        std::string name = c.name;
        if (name.find('/') != std::string::npos)
            Shell(d, "mkdir dir.v2");
        d.Write(name, c.text);
        Outcome r = d.Kavor({name});
        EXPECT_EQ(r.rc, 1) << name;
        EXPECT_EQ(r.err, c.err) << name << ": " << c.text;
    }
    /* the hint changes nothing on standard output, and a good input file of
       that name runs */
    Scratch d;
    d.Write("shape.msh", msh);
    EXPECT_EQ(d.Kavor({"shape.msh"}).out, Banner() + "input file: shape.msh\ntitle: $MeshFormat\n");
    d.Write("square.msh", "square\n4 0\n" + sq);
    Outcome r = d.Kavor({"square.msh"});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.err.find("Gmsh"), std::string::npos) << r.err;
    EXPECT_TRUE(d.Exists("KAVOR.OUT"));
}

TEST(GmshHint, MeshesOfGmshItself)
{
    if (!OnPath("gmsh"))
        GTEST_SKIP() << "gmsh is not installed (Debian package gmsh): its own files not checked";
    Scratch d;
    std::string geo = std::string(KAVOR_EXAMPLES) + "/cylinders.geo";
    for (const char *format : {"msh22", "msh41"}) {
        std::string mesh = std::string(format) + ".msh";
        Outcome g = Shell(d, "gmsh -1 " + Quote(geo) + " -format " + format + " -o " + mesh);
        ASSERT_EQ(g.rc, 0) << g.err;
        Outcome r = d.Kavor({mesh});
        EXPECT_EQ(r.rc, 1);
        EXPECT_EQ(r.out, Banner() + "input file: " + mesh + "\ntitle: $MeshFormat\n");
        EXPECT_EQ(r.err, Fatal(1063, "scan error reading Nb,Ni") + MeshHint(mesh));
    }
}

/* --dir DIR: every result file in DIR, made with the directories above it
   when missing, the same bytes as in the current directory; the console
   names the files there and the hints the directory; the options in any
   order; the earlier run's files in DIR go, those of the current
   directory stay */
TEST(Options, TheOutputDirectory)
{
    static const char *Grid = "square\n4 -50\n0 0 0 0\n1 0 0 1\n1 1 0 1\n0 1 3 0\n";
    Scratch here;
    Outcome plain = here.KavorOn(Grid);
    ASSERT_EQ(plain.rc, 0) << plain.err;
    std::vector<std::string> files = here.Files();
    files.erase(std::find(files.begin(), files.end(), "in.dat"));
    ASSERT_EQ(files.size(), 7u);
    for (auto args : {std::vector<std::string>{"--dir", "a/b/c", "in.dat"},
                      std::vector<std::string>{"--field", "direct", "--dir", "a/b/c", "--solver", "dense", "in.dat"},
                      std::vector<std::string>{"--dir", "a/b/c/", "in.dat"}}) {
        SCOPED_TRACE(args[1]);
        Scratch d;
        d.Write("in.dat", Grid);
        d.Write("KAVOR.V2D", "the current directory's\n");
        Shell(d, "mkdir -p a/b/c && echo old > a/b/c/KAVOR.TRI && echo old > a/b/c/KAVOR.V2D");
        Outcome r = d.Kavor(args);
        ASSERT_EQ(r.rc, 0) << r.err;
        EXPECT_EQ(DirFiles(d.Path("a/b/c")), files);
        for (const std::string &f : files)
            EXPECT_EQ(d.Read("a/b/c/" + f), here.Read(f)) << f;
        EXPECT_EQ(d.Files(), (std::vector<std::string>{"KAVOR.V2D", "a", "in.dat"}));
        EXPECT_EQ(d.Read("KAVOR.V2D"), "the current directory's\n");
        /* the console: each file's line names it in the directory, with
           one slash between them */
        std::string out = plain.out;
        for (const std::string &f : files) {
            size_t at = out.find(" " + f + "\n");
            if (at != std::string::npos)
                out.insert(at + 1, "a/b/c/");
        }
        EXPECT_EQ(r.out, out);
        std::string shown = args[0] == "--dir" ? args[1] : args[3];
        std::string tail = "for velocity vectors run QM4 KAVOR.QM4 in " + shown +
                           "\nfor potential contours run QM4 KAV0R.QM4 in " + shown + "\n";
        EXPECT_EQ(r.err.substr(r.err.size() - tail.size()), tail);
    }
    /* a file where a directory must be: error 705, nothing written */
    Scratch d;
    d.Write("in.dat", Grid);
    d.Write("a", "a file\n");
    for (const char *dir : {"a", "a/b"}) {
        Outcome r = d.Kavor({"--dir", dir, "in.dat"});
        EXPECT_EQ(r.rc, 1);
        EXPECT_EQ(r.out, Banner());
        EXPECT_EQ(r.err, Fatal(705, std::string("can't create output folder ") + dir + ": Not a directory")) << dir;
        EXPECT_EQ(d.Files(), (std::vector<std::string>{"a", "in.dat"}));
    }
}
