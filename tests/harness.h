/* harness.h: runs the built program in a scratch directory of its own */
#ifndef KAVOR_TEST_HARNESS_H
#define KAVOR_TEST_HARNESS_H

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/diag.h"
#include "model/model.h"

struct Outcome {
    int rc;
    std::string out, err;
};

/* a fresh empty directory that is removed with the object */
struct Scratch {
    std::string dir;
    Scratch();
    ~Scratch();
    std::string Path(const std::string &name) const { return dir + "/" + name; }
    void Write(const std::string &name, const std::string &text) const;
    std::string Read(const std::string &name) const;
    bool Exists(const std::string &name) const;
    std::vector<std::string> Files() const; /* sorted names in the directory */
    /* runs the program with these arguments in the directory; extra is a
       shell prefix such as "ulimit -v 1000000;" */
    Outcome Kavor(const std::vector<std::string> &args, const std::string &extra = "") const;
    /* writes the input to "in.dat" and runs the program on it, with the
       shell prefix extra */
    Outcome KavorOn(const std::string &input, const std::string &extra = "") const;
};

/* the names of the files in a directory, sorted, those that begin with a
   dot left out */
std::vector<std::string> DirFiles(const std::string &dir);

/* s quoted for the shell */
std::string Quote(const std::string &s);

/* runs a shell command in the directory, with its output caught */
Outcome Shell(const Scratch &d, const std::string &cmd);

/* the run the in-process tests work on: LoadModel starts a new one */
extern Run *TheRun;

/* the numbered error that f ends its run with; code 0 when it ends none */
Failure FailureOf(const std::function<void()> &f);

/* the standard error of f, which ends its run with a numbered error: its
   progress lines, then the error as the command line shows it */
std::string FatalOf(const std::function<void()> &f);

/* reads an input into a new run, TheRun, with its console output
   swallowed; solver as the run's SolverAsked (-1 unset, or a row of the
   solvers' table) */
void LoadModel(const std::string &input, int solver = -1);

/* solves the loaded model and, when v2d is not empty, evaluates its field
   into that file, with the console swallowed */
void SolveModel(const std::string &v2d = "");

/* the address-space limits that some tests set (ulimit -v) cannot hold
   the sanitizers' shadow memory */
#ifdef KAVOR_SANITIZE
#define SKIP_IF_SANITIZED() GTEST_SKIP() << "address-space limits do not work under the sanitizers"
#else
#define SKIP_IF_SANITIZED() (void)0
#endif

/* the standard error of a fatal error: code and message */
std::string Fatal(int code, const std::string &msg);
std::string Fatal(const Failure &e);

/* runs the program on the input and expects the fatal error code with its
   message, and no file written; name tells the case */
void ExpectRejected(const std::string &name, const std::string &input, int code, const std::string &msg);

/* a named input and the fatal error code and message it must give */
struct Rejection {
    const char *name;
    std::string input;
    int code;
    std::string msg;
};

/* whether a tool a user would run is on the PATH */
bool OnPath(const std::string &tool);

/* the text of the program's own formatting (Vformat) of the arguments */
std::string Format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

/* the banner lines that start every run's standard output */
std::string Banner();

/* a label line's leader: the label, a blank, dots up to column 51, a blank */
std::string Lbl(const std::string &label);

/* the lines "x y type value" of the n nodes of the circle of radius R about
   the origin, counter-clockwise from (R, 0), clockwise when cw; bc gives the
   type and value of node i at (x, y), and the last node's type gets 3 added,
   which closes the boundary */
struct NodeBc {
    int type;
    double value;
};
std::string Ring(double R, int n, bool cw, const std::function<NodeBc(int i, double x, double y)> &bc);

/* the same with one type and value at every node */
std::string Ring(double R, int n, bool cw, int type, double value);

/* the 16 boundary lines of the square 0..4 with a square hole 1.5..2.5,
   dU/dN and U given outside, dU/dT given on part of the hole */
extern const char *const HOLED_SQUARE;

/* a point (x, y) and an element (x1,y1)-(x2,y2) */
struct Geometry {
    double x, y, x1, y1, x2, y2;
};

/* the case for a failure message */
testing::Message Describe(const Geometry &g);

/* points off the element's line: both sides, near, beyond the ends, at some
   distance, and elements in several directions and sizes */
extern const std::vector<Geometry> GENERIC;

/* in line with the element, outside it */
extern const std::vector<Geometry> COLLINEAR;

/* on the element, strictly between its nodes */
extern const std::vector<Geometry> ON_ELEMENT;


/* the values of a KAVOR.CSV text by column name, and its given column */
struct ResultTable {
    std::map<std::string, std::vector<double>> v;
    std::vector<std::string> given;
};
ResultTable ReadResultTable(const std::string &text);

/* the rows "x y dU/dy -dU/dx U" of a KAVOR.V2D text */
std::vector<std::vector<double>> ReadV2d(const std::string &text);

#endif
