/* test_writes.cpp: output files that cannot be created or written, and
   runs that fail or are stopped while they write: every result file whole
   or not there */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "harness.h"

/* the unit square with U = x, a grid run that writes all six files */
static const char *Grid = "t\n8 -30\n0 0 0 0\n0.5 0 0 0.5\n1 0 0 1\n1 0.5 0 1\n1 1 0 1\n0.5 1 0 0.5\n"
                          "0 1 0 0\n0 0.5 3 0\n";

static const struct {
    const char *name;
    int code;
} Outputs[] = {{"KAVOR.OUT", 711}, {"KAVOR.CSV", 724}, {"KAVOR.P2D", 737}, {"KAVOR.V2D", 779},
               {"KAVOR.TRI", 907}, {"KAV0R.QM4", 955}, {"KAVOR.QM4", 983}};

TEST(Writes, FullDiskEndsTheRunWithTheFilesCode)
{
    for (auto &o : Outputs) {
        Scratch d;
        d.Write("in.dat", Grid);
        ASSERT_EQ(symlink("/dev/full", d.Path(o.name).c_str()), 0);
        Outcome r = d.Kavor({"in.dat"});
        EXPECT_EQ(r.rc, 1) << o.name;
        std::string want = "\nFatal Error Code: " + std::to_string(o.code) + "\ncan't write output file " + o.name +
                           ": No space left on device\n";
        ASSERT_GE(r.err.size(), want.size()) << o.name;
        EXPECT_EQ(r.err.substr(r.err.size() - want.size()), want) << o.name;
        EXPECT_EQ(r.err.find("for velocity vectors"), std::string::npos) << o.name;
    }
}

TEST(Writes, FilesThatCannotBeCreated)
{
    for (auto &o : Outputs) {
        Scratch d;
        d.Write("in.dat", Grid);
        ASSERT_EQ(mkdir(d.Path(o.name).c_str(), 0755), 0);
        Outcome r = d.Kavor({"in.dat"});
        EXPECT_EQ(r.rc, 1);
        std::string want = "\nFatal Error Code: " + std::to_string(o.code) + "\ncan't create output file\n";
        ASSERT_GE(r.err.size(), want.size()) << o.name;
        EXPECT_EQ(r.err.substr(r.err.size() - want.size()), want) << o.name;
        /* the name stands just above the error; the full-precision table
           is written without a label of its own, after the results table */
        std::string tail = std::string(" ") + (o.code == 724 ? "KAVOR.OUT" : o.name) + "\n";
        EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << o.name;
    }
}

/* every name in the directory, those that begin with a dot too (a
   temporary file left behind), the test's own caught streams left out */
static std::vector<std::string> AllFiles(const Scratch &d)
{
    std::vector<std::string> v;
    if (DIR *dir = opendir(d.dir.c_str())) {
        while (struct dirent *e = readdir(dir)) {
            std::string n = e->d_name;
            if (n != "." && n != ".." && n != ".out" && n != ".err" && n != ".rc" && n != "in.dat" && n != "old.dat")
                v.push_back(n);
        }
        closedir(dir);
    }
    std::sort(v.begin(), v.end());
    return v;
}

/* a circle of 64 nodes, U = x, and a grid of about 400 points: KAVOR.P2D
   is the smallest of the larger files, then KAVOR.OUT, KAVOR.CSV,
   KAVOR.V2D and KAVOR.TRI, each several blocks of 512 bytes longer */
static std::string SizedGrid()
{
    return "circle\n64 -400\n" +
           Ring(1, 64, false, [](int, double x, double) { return NodeBc{0, x}; });
}

/* an earlier run in the same directory, of another problem: a grid run
   that leaves all seven files */
static void EarlierRun(const Scratch &d)
{
    d.Write("old.dat", Grid);
    ASSERT_EQ(d.Kavor({"old.dat"}).rc, 0);
    ASSERT_EQ(d.Files().size(), 8u); /* the seven and old.dat */
}

/* the program run on in.dat under a file size limit of so many blocks of
   512 bytes (ulimit -f of POSIX sh); its console through pipes, which
   the limit does not reach, into .out and .err */
static Outcome Limited(const Scratch &d, size_t blocks)
{
    Shell(d, Format("{ { (ulimit -f %lu; %s in.dat; echo $? > .rc) | cat > .out; } 2>&1 | cat > .err; }", (unsigned long)blocks,
                    Quote(KAVOR_EXE).c_str()));
    Outcome r{std::atoi(d.Read(".rc").c_str()), d.Read(".out"), d.Read(".err")};
    return r;
}

/* a file size limit (ulimit -f, in the 512-byte blocks of POSIX sh) that
   the first of the files written beyond it meets: the run ends with that
   file's code and a message that names it, the console lines so far on
   the console; the files written before it are whole, it and the later ones
   are not there, no temporary file is left, and the earlier run's files
   are gone */
TEST(Writes, AFileSizeLimitEndsTheRunAtTheFileNamedAndLeavesNoFileCut)
{
    Scratch whole;
    Outcome full = whole.KavorOn(SizedGrid());
    ASSERT_EQ(full.rc, 0) << full.err;
    const char *order[] = {"KAVOR.OUT", "KAVOR.CSV", "KAVOR.P2D", "KAVOR.V2D", "KAVOR.TRI", "KAV0R.QM4", "KAVOR.QM4"};
    const struct {
        const char *name;
        int code;
        const char *label; /* the label whose line is the console's last */
    } Cases[] = {{"KAVOR.OUT", 711, "results output file"},
                 {"KAVOR.CSV", 724, "results output file"},
                 {"KAVOR.V2D", 779, "velocity output file"},
                 {"KAVOR.TRI", 907, "potential file"}};
    for (auto &c : Cases) {
        SCOPED_TRACE(c.name);
        /* the largest file before it must fit, it must not */
        size_t before = 0;
        int k = 0;
        while (std::string(order[k]) != c.name)
            before = std::max(before, whole.Read(order[k++]).size());
        size_t blocks = before / 512 + 1, size = whole.Read(c.name).size();
        ASSERT_LT(512 * blocks, size) << "the files' sizes do not tell them apart";
        Scratch d;
        EarlierRun(d);
        d.Write("in.dat", SizedGrid());
        Outcome r = Limited(d, blocks);
        EXPECT_EQ(r.rc, 1) << r.err;
        std::string want = Format("\nFatal Error Code: %d\ncan't write output file %s: File too large\n", c.code, c.name);
        ASSERT_GE(r.err.size(), want.size()) << r.err;
        EXPECT_EQ(r.err.substr(r.err.size() - want.size()), want);
        size_t end = full.out.find('\n', full.out.find(Lbl(c.label)));
        EXPECT_EQ(r.out, full.out.substr(0, end + 1));
        std::vector<std::string> left;
        for (int j = 0; j < k; j++) {
            left.push_back(order[j]);
            EXPECT_EQ(d.Read(order[j]), whole.Read(order[j])) << order[j];
        }
        std::sort(left.begin(), left.end());
        EXPECT_EQ(AllFiles(d), left);
    }
}

/* starts the program with args in d, its streams into .out and .err;
   its process */
static pid_t Start(const Scratch &d, const std::vector<std::string> &args)
{
    std::vector<char *> argv;
    argv.push_back((char *)KAVOR_EXE);
    for (const auto &a : args)
        argv.push_back((char *)a.c_str());
    argv.push_back(nullptr);
    pid_t p = fork();
    if (p == 0) {
        if (chdir(d.dir.c_str()) != 0)
            _exit(126);
        dup2(open(".out", O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        dup2(open(".err", O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        execv(KAVOR_EXE, argv.data());
        _exit(127);
    }
    return p;
}

/* whether the directory holds a temporary file of name */
static bool Writing(const Scratch &d, const std::string &name)
{
    for (const std::string &f : AllFiles(d))
        if (f.compare(0, name.size() + 2, "." + name + ".") == 0)
            return true;
    return false;
}

/* SIGTERM, SIGINT (Ctrl-C) or SIGHUP while the field is written: the run
   stops at its next check, the velocity file's temporary file goes, the
   console keeps its lines, and the process ends by the signal; the files
   written before are whole and the earlier run's are gone */
TEST(Writes, ASignalDuringTheFieldLeavesNoFileCut)
{
    /* a field of some 10^9 pairs, summed directly: seconds */
    std::string input = "circle\n1000 -1000000\n" + Ring(1, 1000, false, [](int, double x, double) { return NodeBc{0, x}; });
    Scratch whole;
    std::string none = input;
    none.replace(none.find("-1000000"), 8, "0");
    Outcome boundary = whole.KavorOn(none);
    ASSERT_EQ(boundary.rc, 0) << boundary.err;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        Scratch d;
        EarlierRun(d);
        d.Write("in.dat", input);
        pid_t p = Start(d, {"--field", "direct", "in.dat"});
        ASSERT_GT(p, 0);
        for (int i = 0; i < 6000 && !Writing(d, "KAVOR.V2D"); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(Writing(d, "KAVOR.V2D"));
        kill(p, sig);
        int st;
        ASSERT_EQ(waitpid(p, &st, 0), p);
        ASSERT_TRUE(WIFSIGNALED(st)) << "exit " << WEXITSTATUS(st);
        EXPECT_EQ(WTERMSIG(st), sig);
        std::string name = sig == SIGTERM ? "SIGTERM" : sig == SIGINT ? "SIGINT" : "SIGHUP";
        std::string err = d.Read(".err"), out = d.Read(".out");
        EXPECT_EQ(err.substr(err.rfind('\n', err.size() - 2)), "\nstopped by " + name + "\n");
        EXPECT_EQ(out.substr(out.rfind('\n', out.size() - 2) + 1), Lbl("velocity output file") + "KAVOR.V2D\n");
        EXPECT_EQ(AllFiles(d), (std::vector<std::string>{"KAVOR.CSV", "KAVOR.OUT", "KAVOR.P2D"}));
        for (const char *f : {"KAVOR.CSV", "KAVOR.OUT", "KAVOR.P2D"})
            EXPECT_EQ(d.Read(f), whole.Read(f)) << f;
    }
}

/* a run that fails before it writes leaves the earlier run's files as
   they were; a link is followed, its file replaced and the link kept */
TEST(Writes, ARunThatWritesNothingLeavesTheEarlierFilesAndLinksAreKept)
{
    Scratch d;
    EarlierRun(d);
    std::string before = d.Read("KAVOR.V2D");
    Outcome r = d.KavorOn("bad\n2 0\n");
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(d.Files().size(), 9u);
    EXPECT_EQ(d.Read("KAVOR.V2D"), before);

    Scratch e;
    ASSERT_EQ(mkdir(e.Path("real").c_str(), 0755), 0);
    e.Write("real/KAVOR.OUT", "old");
    ASSERT_EQ(symlink("real/KAVOR.OUT", e.Path("KAVOR.OUT").c_str()), 0);
    ASSERT_EQ(e.KavorOn(Grid).rc, 0);
    struct stat st;
    ASSERT_EQ(lstat(e.Path("KAVOR.OUT").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(e.Read("real/KAVOR.OUT").substr(0, 8), "        ");
    EXPECT_EQ(DirFiles(e.Path("real")), std::vector<std::string>{"KAVOR.OUT"});
}

/* the sources' table is a result file like the others: a run without
   sources after one with them leaves no stale table beside its own files */
TEST(Writes, ARunWithoutSourcesRemovesAnEarlierSourceTable)
{
    Scratch d;
    d.Write("wells.dat", "*KAVOR 2\nwell\n4 0\n0 0 0 0\n1 0 0 0\n1 1 0 0\n0 1 3 0\nSOURCES 1\n0.5 0.5 1\n");
    ASSERT_EQ(d.Kavor({"wells.dat"}).rc, 0);
    ASSERT_FALSE(d.Read("KAVORSRC.CSV").empty());
    d.Write("plain.dat", "plain\n4 0\n0 0 0 0\n1 0 0 0\n1 1 0 1\n0 1 3 1\n");
    ASSERT_EQ(d.Kavor({"plain.dat"}).rc, 0);
    EXPECT_EQ(AllFiles(d), (std::vector<std::string>{"KAVOR.CSV", "KAVOR.OUT", "KAVOR.P2D", "KAVOR.QM4", "plain.dat",
                                                     "wells.dat"}));
}
