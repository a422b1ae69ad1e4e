/* harness.cpp: runs the built program in a scratch directory of its own */
#include <map>
#include "harness.h"

#include <gtest/gtest.h>

#include "base/format.h"
#include "field/field.h"
#include "input/input.h"
#include "model/model.h"
#include "solver/assemble.h"
#include "solver/solvers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef KAVOR_SANITIZE
/* The tests load one model after another into this process, and the arrays
   of the last one are dropped: by design the program never frees its model.
   Leaks are looked for in the program's own runs, not in this process. */
extern "C" const char *__asan_default_options()
{
    // The sanitizer runtime reads this string as its default options before the program starts;
    // only leak detection is turned off, and every other check stays on.
    return "detect_leaks=0";
}
#endif

Scratch::Scratch()
{
    char t[] = "/tmp/kavor-test-XXXXXX";
    // mkdtemp fills in the X's in place in the local buffer t, so the name is copied into dir
    // before t goes out of scope.
    dir = mkdtemp(t);
}

Scratch::~Scratch()
{
    // Removal goes through the shell, and a failure is only printed because an exception leaving a
    // destructor would end the test process.
    std::string cmd = "rm -rf '" + dir + "'";
    if (std::system(cmd.c_str()) != 0)
        std::perror("rm");
}

void Scratch::Write(const std::string &name, const std::string &text) const
{
    // Binary mode writes the text byte for byte, with no line-ending translation.
    std::ofstream f(Path(name), std::ios::binary);
    f << text;
}

std::string Scratch::Read(const std::string &name) const
{
    // A file that cannot be opened inserts nothing into s, so its result is an empty string.
    std::ifstream f(Path(name), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

bool Scratch::Exists(const std::string &name) const
{
    struct stat st;
    // lstat checks the link itself, so a dangling symbolic link still counts as existing.
    return lstat(Path(name).c_str(), &st) == 0;
}

std::vector<std::string> DirFiles(const std::string &dir)
{
    std::vector<std::string> v;
    if (DIR *d = opendir(dir.c_str())) {
        while (struct dirent *e = readdir(d))
            if (e->d_name[0] != '.') /* the run's caught streams are .stdout and .stderr */
                v.push_back(e->d_name);
        closedir(d);
    }
    // readdir gives no order, so the names are sorted so that tests can compare them with a fixed
    // list.
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<std::string> Scratch::Files() const
{
    return DirFiles(dir);
}

std::string Quote(const std::string &s)
{
    std::string q = "'";
    // Each single quote closes the quoting, adds an escaped quote and reopens it, so "it's"
    // becomes 'it'\''s'.
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

Outcome Shell(const Scratch &d, const std::string &cmd)
{
    // The output goes to dot files inside the scratch directory, which DirFiles skips, so a test's
    // file list shows only what the program wrote.
    std::string c = "cd " + Quote(d.dir) + " && " + cmd + " >.stdout 2>.stderr";
    int st = std::system(c.c_str());
    Outcome r;
    // A child killed by a signal gets 128 plus the signal number, as the shell reports it; for
    // example, SIGSEGV (11) gives 139.
    r.rc = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    r.out = d.Read(".stdout");
    r.err = d.Read(".stderr");
    // The capture files are deleted here, so the next Shell call in the same directory starts
    // without them.
    unlink(d.Path(".stdout").c_str());
    unlink(d.Path(".stderr").c_str());
    return r;
}

Outcome Scratch::Kavor(const std::vector<std::string> &args, const std::string &extra) const
{
    // exec replaces the shell with the program, so the prefix's limits apply to the program, and a
    // signal that kills it ends the shell itself, which is what WTERMSIG sees.
    std::string cmd = extra + " exec " + Quote(KAVOR_EXE);
    for (const auto &a : args)
        cmd += " " + Quote(a);
    return Shell(*this, cmd);
}

Outcome Scratch::KavorOn(const std::string &input, const std::string &extra) const
{
    Write("in.dat", input);
    // The relative name works because Shell first changes into the directory.
    return Kavor({"in.dat"}, extra);
}

std::string Banner()
{
    return "KAVOR/2.31: Boundary Element Method for Potential Fields\n"
           "  written by the KAVOR developers\n";
}

std::string Lbl(const std::string &label)
{
    std::string s = label + " ";
    // For example, "Nodes" gives "Nodes", a blank, 44 dots and a blank, which is 51 characters; a
    // label of 49 or more characters gets no dots.
    if (label.size() < 49)
        s.append(49 - label.size(), '.');
    return s + " ";
}

// The run is created at static initialisation, so TheRun is never null before the first LoadModel.
Run *TheRun = new Run;

Failure FailureOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Failure &e) {
        return e;
    }
    return Failure{0, ""};
}

std::string FatalOf(const std::function<void()> &f)
{
    testing::internal::CaptureStderr();
    Failure e = FailureOf(f);
    std::string err = testing::internal::GetCapturedStderr();
    // When f ends without a Failure, only its captured standard error is returned.
    return e.code ? err + Fatal(e) : err;
}

void LoadModel(const std::string &input, int solver)
{
    Scratch d;
    d.Write("in.dat", input);
    // The old run is deleted before the new one is made; the solver choice is set on the new run
    // before the input is read into it.
    delete TheRun;
    TheRun = new Run;
    TheRun->SolverAsked = solver;
    testing::internal::CaptureStdout();
    ReadInput(TheRun, d.Path("in.dat").c_str());
    // The captured output is thrown away; the scratch directory and its in.dat are removed when
    // the function returns.
    testing::internal::GetCapturedStdout();
}

void SolveModel(const std::string &v2d)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    AssembleAndSolve(TheRun);
    if (!v2d.empty())
        EvaluateField(TheRun, v2d.c_str());
    // Both captures are stopped and their text discarded, standard error first, in the reverse
    // order of starting.
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
}

std::string Fatal(int code, const std::string &msg)
{
    // For example, Fatal(7, "x") gives "\nFatal Error Code: 7\nx\n".
    return "\nFatal Error Code: " + std::to_string(code) + "\n" + msg + "\n";
}

std::string Fatal(const Failure &e)
{
    return Fatal(e.code, e.msg);
}

void ExpectRejected(const std::string &name, const std::string &input, int code, const std::string &msg)
{
    Scratch d;
    Outcome r = d.KavorOn(input);
    EXPECT_EQ(r.rc, 1) << name;
    EXPECT_EQ(r.err, Fatal(code, msg)) << name;
    // in.dat must be the only file left, so a rejected input writes no output at all.
    EXPECT_EQ(d.Files(), std::vector<std::string>{"in.dat"}) << name;
}

bool OnPath(const std::string &tool)
{
    return std::system(("command -v " + Quote(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Format(const char *fmt, ...)
{
    std::string s;
    va_list ap;
    va_start(ap, fmt);
    // Vformat passes each piece of output to the lambda, and ctx is the string s.
    Vformat([](void *ctx, const char *t, size_t n) { ((std::string *)ctx)->append(t, n); }, &s, fmt, ap);
    va_end(ap);
    return s;
}

std::string Ring(double R, int n, bool cw, const std::function<NodeBc(int i, double x, double y)> &bc)
{
    std::string s;
    for (int i = 0; i < n; i++) {
        // For n = 4 and i = 1 the angle is pi/2, so the node is about (0, R), or about (0, -R)
        // when cw.
        double t = 2 * M_PI * i / n * (cw ? -1 : 1), x = R * std::cos(t), y = R * std::sin(t);
        NodeBc c = bc(i, x, y);
        // %.17g prints every double so it reads back exactly, and the last node's type gets 3
        // added to close the boundary.
        s += Format("%.17g %.17g %d %.17g\n", x, y, c.type + (i == n - 1 ? 3 : 0), c.value);
    }
    return s;
}

std::string Ring(double R, int n, bool cw, int type, double value)
{
    return Ring(R, n, cw, [=](int, double, double) { return NodeBc{type, value}; });
}

const char *const HOLED_SQUARE = "0 0 0 0\n1 0 1 0\n2 0 1 0\n3 0 1 0\n4 0 0 1\n4 2 0 1\n4 4 0 1\n2 4 1 0\n"
                                 "0 4 1 0\n0 2 3 0\n"
                                 "1.5 1.5 2 0.1\n1.5 2.5 2 0.2\n2 2.6 1 0\n2.5 2.5 1 0\n2.5 1.5 2 0.3\n2 1.4 5 0.4\n";

testing::Message Describe(const Geometry &g)
{
    return testing::Message() << "point (" << g.x << "," << g.y << ") element (" << g.x1 << "," << g.y1 << ")-("
                              << g.x2 << "," << g.y2 << ")";
}

const std::vector<Geometry> GENERIC = {
    {0.3, 0.7, 1, 2, 3, 2.5},       {2.5, 1.0, 1, 2, 3, 2.5},       {2.0, 2.4, 1, 2, 3, 2.5},
    {2.0, 2.1, 1, 2, 3, 2.5},       {4.0, 2.9, 1, 2, 3, 2.5},       {-0.5, 1.6, 1, 2, 3, 2.5},
    {12.0, -7.0, 1, 2, 3, 2.5},     {0.1, -0.2, -1, 3, -2.5, -0.5}, {-3.0, 1.0, -1, 3, -2.5, -0.5},
    {0.0, 0.0, 0.2, 0.1, 0.25, 0.13}, {7.0, 3.0, 5, -4, 5, 10},     {0.0, 0.0, 1, -1, 1, 1},
};

const std::vector<Geometry> COLLINEAR = {
    {0, 2, 1, 2, 3, 2}, {5, 2, 1, 2, 3, 2}, {-7, 2, 3, 2, 1, 2}, {1, -4, 1, 2, 1, 3}, {3, 5, 1, 1, 2, 3}, {0, -1, 1, 1, 2, 3},
};

const std::vector<Geometry> ON_ELEMENT = {
    {2, 2, 1, 2, 3, 2}, {1.25, 2, 1, 2, 3, 2}, {2.9, 2, 3, 2, 1, 2}, {1.5, 2, 1, 1, 2, 3}, {0, 0.5, 0, -1, 0, 4},
    /* nearer the second node, along each axis both ways, where the cross
       product from that node is a zero of negative sign */
    {2.75, 2, 1, 2, 3, 2}, {1.25, 2, 3, 2, 1, 2}, {0, 3, 0, -1, 0, 4}, {0, -0.5, 0, 4, 0, -1}, {1.75, 2.5, 1, 1, 2, 3},
};

ResultTable ReadResultTable(const std::string &text)
{
    std::istringstream in(text);
    std::string line, c;
    std::getline(in, line);
    std::vector<std::string> names;
    std::stringstream h(line);
    // The first line holds the column names; a carriage return left at the end of a CRLF line is
    // cut off.
    while (std::getline(h, c, ','))
        names.push_back(c.substr(0, c.find('\r')));
    ResultTable t;
    while (std::getline(in, line)) {
        std::stringstream r(line);
        // Fields beyond the named columns are ignored, and a short row adds nothing to its missing
        // columns, so the vectors can differ in length.
        for (size_t k = 0; k < names.size() && std::getline(r, c, ','); k++) {
            if (names[k] == "given")
                t.given.push_back(c.substr(0, c.find('\r')));
            else
                t.v[names[k]].push_back(std::strtod(c.c_str(), nullptr));
        }
    }
    return t;
}

std::vector<std::vector<double>> ReadV2d(const std::string &text)
{
    std::vector<std::vector<double>> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream r(line);
        std::vector<double> v(5);
        for (double &x : v)
            r >> x;
        rows.push_back(v);
    }
    return rows;
}

