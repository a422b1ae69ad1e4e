/* kavor.cpp: the Python module kavor.
 *
 * A problem is read from an input file or built from values; solve runs
 * the program's own phases on a run of its own (the console silent, the
 * interpreter's lock released) and keeps the run for the field.  A
 * numbered error ends the run and comes back as kavor.Error; a Ctrl-C
 * stops a run within its long phases: the interpreter's thread asks its
 * signal handlers between rows, inside the solvers' and the fast field's
 * loops and, every 20 ms, while it waits for the workers, which then stop
 * at their next point.  The values are the program's, bit for bit.
 */
#include <pybind11/numpy.h>
#include <pybind11/eval.h>
#include <pybind11/pybind11.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/diag.h"
#include "base/threads.h"
#include "field/field.h"
#include "input/input.h"
#include "model/kinds.h"
#include "model/model.h"
#include "solver/assemble.h"
#include "solver/solvers.h"

namespace py = pybind11;

typedef py::array_t<double, py::array::c_style | py::array::forcecast> Reals;

static py::handle ErrorClass; /* kavor.Error, held for the life of the process */

/* a message as text: UTF-8 when it is, else Latin-1 (the degenerate area's
   sign is the byte 0xF7) */
static py::str Text(const std::string &s)
{
    PyObject *o = PyUnicode_DecodeUTF8(s.data(), (Py_ssize_t)s.size(), NULL);
    if (!o) {
        PyErr_Clear();
        o = PyUnicode_DecodeLatin1(s.data(), (Py_ssize_t)s.size(), NULL);
    }
    return py::reinterpret_steal<py::str>(o);
}

/* raises kavor.Error with the failure's code and message */
[[noreturn]] static void Raise(const Failure &e)
{
    py::object err = ErrorClass(e.code, Text(e.msg));
    PyErr_SetObject(ErrorClass.ptr(), err.ptr());
    throw py::error_already_set();
}

/* the stop hook of a run on the interpreter's main thread: at most every
   50 ms it takes the lock and lets the interpreter run its signal
   handlers; a KeyboardInterrupt they raise stops the run */
struct Watch {
    std::chrono::steady_clock::time_point next;
};

static bool Interrupted(void *ctx)
{
    Watch *w = (Watch *)ctx;
    auto now = std::chrono::steady_clock::now();
    if (now < w->next)
        return false;
    w->next = now + std::chrono::milliseconds(50);
    py::gil_scoped_acquire gil;
    return PyErr_CheckSignals() != 0;
}

/* a new run with a silent console */
static std::unique_ptr<Run> NewRun()
{
    std::unique_ptr<Run> R(new Run);
    R->Out = R->Err = NULL;
    return R;
}

/* the phases fn(R) with the lock released; a numbered error becomes
   kavor.Error, a stop the interpreter's pending exception */
template <class F> static void Phases(Run *R, F fn)
{
    Watch w{std::chrono::steady_clock::now()};
    py::object main = py::module_::import("threading").attr("main_thread")();
    bool onmain = main.attr("ident").cast<unsigned long>() == PyThread_get_thread_ident();
    R->Stop = onmain ? Interrupted : nullptr;
    R->StopCtx = &w;
    R->Halted = false;
    /* the interpreter's handlers run on this thread alone: it asks while it
       waits for the workers too, and they stop at their next point */
    WaitPoll poll = {[](void *r) { PollStop((const Run *)r); }, R};
    WaitPoll before = SetWaitPoll(onmain ? poll : WaitPoll{NULL, NULL});
    const void *owner = SetWorkOwner(R);
    Failure e{0, ""};
    bool stopped = false;
    {
        py::gil_scoped_release nogil;
        try {
            fn(R);
        } catch (const Failure &f) {
            e = f;
        } catch (const Stopped &) {
            stopped = true;
        }
    }
    SetWaitPoll(before);
    SetWorkOwner(owner);
    R->Stop = nullptr;
    if (stopped)
        throw py::error_already_set();
    if (e.code)
        Raise(e);
}

/* ---- arguments ---- */

/* the name of o's type, for a message */
static std::string TypeName(py::handle o)
{
    return py::str(py::type::handle_of(o).attr("__name__"));
}

/* the whole number o (an int, or anything with __index__, as numpy's
   integers); a TypeError naming the argument arg and the type expected
   otherwise: a str or a float is never taken for a count */
static long WholeOf(py::handle o, const char *arg, const char *what)
{
    PyObject *i = PyNumber_Index(o.ptr());
    if (!i) {
        PyErr_Clear();
        throw py::type_error(std::string(arg) + " is " + what + ", an int, not " + TypeName(o));
    }
    long v = PyLong_AsLong(i);
    Py_DECREF(i);
    if (v == -1 && PyErr_Occurred()) {
        PyErr_Clear();
        throw py::value_error(std::string(arg) + " is " + what + ", out of range");
    }
    return v;
}

/* the path of a str or an os.PathLike (bytes as the file system encodes
   them), refusing a NUL inside, which the system would take for its end */
static std::string PathOf(py::handle o)
{
    PyObject *f = PyOS_FSPath(o.ptr());
    if (!f)
        throw py::error_already_set();
    py::object fs = py::reinterpret_steal<py::object>(f);
    std::string p;
    if (PyBytes_Check(f))
        p = std::string(PyBytes_AS_STRING(f), (size_t)PyBytes_GET_SIZE(f));
    else {
        PyObject *b = PyUnicode_EncodeFSDefault(f);
        if (!b)
            throw py::error_already_set();
        p = std::string(PyBytes_AS_STRING(b), (size_t)PyBytes_GET_SIZE(b));
        Py_DECREF(b);
    }
    if (p.find('\0') != std::string::npos)
        throw py::value_error("path has a NUL character: " + std::string(py::repr(fs)));
    return p;
}

/* each number of an argument's rows in the window of the input file's
   numbers (zero, or a magnitude from 1E-100 to 1E+100), else kavor.Error
   with the file's code, naming the argument, the row, the column and the
   value: arg[row] (col = value) */
static void CheckWindow(const char *arg, py::ssize_t row, const char *col, double v, int code)
{
    if (RealInWindow(v))
        return;
    Raise(Failure{code, std::string(arg) + "[" + std::to_string(row) + "]: " + col + " = " + std::string(py::str(py::float_(v))) +
                            " is not zero and not of magnitude 1E-100 to 1E+100"});
}

/* ---- problems ---- */

struct PyProblem {
    std::string title;
    std::vector<double> x, y, u, u2;
    std::vector<long> type;
    std::vector<double> xi, yi;
    int grid = 0; /* about so many grid points; 0 none */
    bool points = false;
    /* an extended problem (an input file with the marker): convective
       nodes (u their h, u2 their Uref), sources, a density */
    bool extended = false;
    std::vector<double> xs, ys, qs;
    bool density = false;
    double f = 0;

    Problem View() const
    {
        Problem P;
        P.title = title.c_str();
        P.nb = (int)x.size();
        P.ni = points ? (int)xi.size() : -grid;
        P.x = x.data(), P.y = y.data(), P.u = u.data(), P.type = type.data();
        P.xi = xi.data(), P.yi = yi.data();
        P.extended = extended, P.u2 = u2.data();
        P.ns = (int)xs.size(), P.xs = xs.data(), P.ys = ys.data(), P.qs = qs.data();
        P.density = density, P.f = f;
        return P;
    }

    /* whether a boundary point is a convective one */
    bool Convective(size_t i) const { return type[i] == 6 || type[i] == 9; }
};

/* the boundary-condition type of a value: a whole number, or -1, which the
   checks refuse as a type */
static long Kind(double v)
{
    return v == std::floor(v) && std::fabs(v) <= 1e9 ? (long)v : -1;
}

/* checks the problem as the program reads it */
static void Check(const PyProblem &p)
{
    std::unique_ptr<Run> R = NewRun();
    try {
        LoadProblem(R.get(), p.View());
    } catch (const Failure &e) {
        Raise(e);
    }
}

static PyProblem MakeProblem(py::object boundaries, py::object points, py::object grid, const std::string &title,
                             py::object sources, py::object density)
{
    PyProblem p;
    if (title.size() > 60 || title.find_first_of("\r\n") != std::string::npos)
        throw py::value_error("the title is one line of at most 60 characters");
    p.title = title;
    Reals b = Reals::ensure(boundaries);
    if (!b || b.ndim() != 2 || (b.shape(1) != 4 && b.shape(1) != 5))
        throw py::value_error("boundaries are rows (x, y, kind, value), or (x, y, kind, h, Uref) of a convective "
                              "kind (6, or 9 closing its boundary) among rows of five");
    if (b.shape(0) > 2147483647)
        throw py::value_error("too many boundary points");
    auto bv = b.unchecked<2>();
    for (py::ssize_t i = 0; i < b.shape(0); i++) {
        CheckWindow("boundaries", i, "x", bv(i, 0), 1102);
        CheckWindow("boundaries", i, "y", bv(i, 1), 1102);
        CheckWindow("boundaries", i, "value", bv(i, 3), 1102);
        p.x.push_back(bv(i, 0)), p.y.push_back(bv(i, 1));
        p.type.push_back(Kind(bv(i, 2))), p.u.push_back(bv(i, 3));
        p.u2.push_back(b.shape(1) == 5 ? bv(i, 4) : 0.0);
        if (p.Convective((size_t)i)) {
            if (b.shape(1) != 5)
                throw py::value_error("a convective boundary point (kind 6 or 9) is a row (x, y, kind, h, Uref)");
            p.extended = true;
        }
    }
    if (!sources.is_none()) {
        Reals q = Reals::ensure(sources);
        if (!q || (!(q.ndim() == 2 && q.shape(1) == 3) && !(q.ndim() == 1 && q.shape(0) == 0)))
            throw py::value_error("sources are rows (x, y, Q)");
        if (q.ndim() == 2) {
            auto qv = q.unchecked<2>();
            for (py::ssize_t i = 0; i < q.shape(0); i++)
                p.xs.push_back(qv(i, 0)), p.ys.push_back(qv(i, 1)), p.qs.push_back(qv(i, 2));
        }
        p.extended |= !p.xs.empty();
    }
    if (!density.is_none()) {
        p.f = density.cast<double>();
        p.density = p.extended = true;
    }
    if (!points.is_none() && !grid.is_none())
        throw py::value_error("a problem has points or a grid, not both");
    if (!points.is_none()) {
        Reals q = Reals::ensure(points);
        if (!q || q.ndim() != 2 || q.shape(1) != 2 || q.shape(0) < 1 || q.shape(0) > 2147483647)
            throw py::value_error("points are rows (x, y), at least one");
        auto qv = q.unchecked<2>();
        for (py::ssize_t i = 0; i < q.shape(0); i++) {
            CheckWindow("points", i, "x", qv(i, 0), 1259);
            CheckWindow("points", i, "y", qv(i, 1), 1259);
            p.xi.push_back(qv(i, 0)), p.yi.push_back(qv(i, 1));
        }
        p.points = true;
    }
    if (!grid.is_none()) {
        long n = WholeOf(grid, "grid", "the number of grid points wanted");
        if (n < 1 || n > 2147483647)
            throw py::value_error("grid is the number of grid points wanted, 1 to 2147483647");
        p.grid = (int)n;
    }
    Check(p);
    return p;
}

static PyProblem Read(py::object where)
{
    std::string path = PathOf(where);
    std::unique_ptr<Run> R = NewRun();
    Run *r = R.get();
    try {
        ReadInput(r, path.c_str());
    } catch (const Failure &e) {
        Raise(e);
    }
    PyProblem p;
    p.title = r->Title;
    p.extended = r->Extended;
    for (int i = 0; i < r->Nb; i++) {
        int k = std::abs(r->Pnt[i]) - 1; /* the point read (i+1)-th */
        p.x.push_back(r->Xb[k]), p.y.push_back(r->Yb[k]);
        p.type.push_back(r->Bc[k]), p.u.push_back(r->Ub[k]), p.u2.push_back(0.0);
        if (p.Convective((size_t)i))
            p.u[(size_t)i] = r->Hb[k], p.u2[(size_t)i] = r->Ur[k];
    }
    for (int k = 0; k < r->Ni; k++)
        p.xi.push_back(r->Xi[k]), p.yi.push_back(r->Yi[k]);
    p.points = r->Ni > 0;
    p.grid = r->Ni < 0 ? -r->Ni : 0;
    for (int k = 0; k < r->Ns; k++)
        p.xs.push_back(r->Xs[k]), p.ys.push_back(r->Ys[k]), p.qs.push_back(r->Qs[k]);
    p.density = r->Density, p.f = r->Fd;
    return p;
}

/* writes the problem as an input file, whole or not at all: a temporary
   file beside it, then renamed */
static void Write(const PyProblem &p, py::object where)
{
    std::string path = PathOf(where);
    std::string tmp = path + ".kavor-tmp";
    FILE *f = std::fopen(tmp.c_str(), "wb");
    if (!f)
    {
        PyErr_SetFromErrnoWithFilename(PyExc_OSError, tmp.c_str());
        throw py::error_already_set();
    }
    if (p.extended)
        Fprint(f, "%s\n", Marker);
    /* an empty title would be skipped as an empty line: a blank stands in */
    Fprint(f, "%s\n", p.title.empty() ? " " : p.title.c_str());
    Fprint(f, "%li %li\n", (long)p.x.size(), (long)p.View().ni);
    for (size_t i = 0; i < p.x.size(); i++) {
        Fprint(f, "%.17lG %.17lG %li %.17lG", p.x[i], p.y[i], p.type[i], p.u[i]);
        if (p.extended && p.Convective(i))
            Fprint(f, " %.17lG", p.u2[i]);
        Fprint(f, "\n");
    }
    for (size_t k = 0; k < p.xi.size(); k++)
        Fprint(f, "%.17lG %.17lG\n", p.xi[k], p.yi[k]);
    if (!p.xs.empty())
        Fprint(f, "SOURCES %li\n", (long)p.xs.size());
    for (size_t k = 0; k < p.xs.size(); k++)
        Fprint(f, "%.17lG %.17lG %.17lG\n", p.xs[k], p.ys[k], p.qs[k]);
    if (p.density)
        Fprint(f, "DENSITY %.17lG\n", p.f);
    bool bad = std::fflush(f) != 0 || std::ferror(f);
    if (std::fclose(f) != 0 || bad || std::rename(tmp.c_str(), path.c_str()) != 0) {
        PyErr_SetFromErrnoWithFilename(PyExc_OSError, path.c_str());
        std::remove(tmp.c_str());
        throw py::error_already_set();
    }
}

/* ---- solutions ---- */

/* a solved run, kept for its field; one field evaluation at a time */
struct Solution {
    std::unique_ptr<Run> R;
    std::mutex m;
    py::array_t<double> x, y, U, dUdN, dUdT;
    py::array_t<int> boundary, given;
};

/* sets the pool: threads when given, else the count the command line
   would take (KAVOR_THREADS or the processors allowed), once */
static void Threads(py::object threads)
{
    static bool set = false; /* under the interpreter's lock */
    int n = 0;
    if (threads.is_none()) {
        if (!set)
            n = ThreadCount("", std::getenv("KAVOR_THREADS"));
    } else {
        long k = WholeOf(threads, "threads", "a count of threads from 1 to 1024");
        if (k < 1 || k > 1024)
            throw py::value_error("threads is a count from 1 to 1024");
        if (!set || k != PoolThreads())
            n = (int)k;
    }
    set = true;
    if (n) { /* between the jobs of the runs of other threads */
        py::gil_scoped_release nogil;
        StartPool(n);
    }
}

/* the solver named by solver (a name of the solvers' table), else by
   KAVOR_SOLVER when that names one, else -1: chosen by size */
static int SolverAsked(py::object solver)
{
    if (solver.is_none())
        return SolverOf(std::getenv("KAVOR_SOLVER"));
    if (!py::isinstance<py::str>(solver))
        throw py::type_error(std::string("solver is one of ") + SolverNames() + ", a str, or None, not " +
                             TypeName(solver));
    std::string name = solver.cast<std::string>();
    int k = SolverOf(name.c_str());
    if (k < 0)
        throw py::value_error(std::string("solver is one of ") + SolverNames() + ", or None");
    return k;
}

static std::shared_ptr<Solution> Solve(const PyProblem &p, py::object threads, py::object solver)
{
    int asked = SolverAsked(solver);
    Threads(threads);
    auto s = std::make_shared<Solution>();
    s->R = NewRun();
    s->R->SolverAsked = asked;
    Problem P = p.View();
    Phases(s->R.get(), [&](Run *R) {
        LoadProblem(R, P);
        AssembleAndSolve(R);
        ReleaseSystem(R);
    });
    Run *R = s->R.get();
    py::ssize_t n = R->Nb;
    s->x = py::array_t<double>(n), s->y = py::array_t<double>(n), s->U = py::array_t<double>(n);
    s->dUdN = py::array_t<double>(n), s->dUdT = py::array_t<double>(n);
    s->boundary = py::array_t<int>(n), s->given = py::array_t<int>(n);
    auto x = s->x.mutable_unchecked<1>(), y = s->y.mutable_unchecked<1>(), U = s->U.mutable_unchecked<1>();
    auto q = s->dUdN.mutable_unchecked<1>(), t = s->dUdT.mutable_unchecked<1>();
    auto b = s->boundary.mutable_unchecked<1>(), g = s->given.mutable_unchecked<1>();
    for (py::ssize_t i = 0; i < n; i++) {
        int k = std::abs(R->Pnt[i]) - 1; /* the point read (i+1)-th, as the results table takes it */
        x(i) = R->Xb[k], y(i) = R->Yb[k], U(i) = R->Ub[k], q(i) = R->dUdN[k], t(i) = R->dUdT[k];
        b(i) = R->Bou[k], g(i) = R->Kind[k];
    }
    for (auto a : {&s->x, &s->y, &s->U, &s->dUdN, &s->dUdT})
        a->attr("flags").attr("writeable") = false;
    for (auto a : {&s->boundary, &s->given})
        a->attr("flags").attr("writeable") = false;
    return s;
}

/* U, dU/dx and dU/dy at the n points px, py */
static py::tuple Field(Solution &s, const std::vector<double> &px, const std::vector<double> &py_,
                       std::vector<py::ssize_t> shape)
{
    py::array_t<double> U(shape), Ux(shape), Uy(shape);
    double *u = U.mutable_data(), *ux = Ux.mutable_data(), *uy = Uy.mutable_data();
    std::lock_guard<std::mutex> lk(s.m);
    Phases(s.R.get(), [&](Run *R) { FieldPoints(R, (long)px.size(), px.data(), py_.data(), u, ux, uy); });
    return py::make_tuple(U, Ux, Uy);
}

static py::tuple FieldOf(Solution &s, py::object points)
{
    Reals q = Reals::ensure(points);
    if (!q || q.ndim() != 2 || q.shape(1) != 2)
        throw py::value_error("points are rows (x, y)");
    std::vector<double> px, py_;
    auto qv = q.unchecked<2>();
    for (py::ssize_t i = 0; i < q.shape(0); i++)
        px.push_back(qv(i, 0)), py_.push_back(qv(i, 1));
    return Field(s, px, py_, {q.shape(0)});
}

static py::tuple GridOf(Solution &s, py::object count)
{
    long n = WholeOf(count, "n", "the number of grid points wanted");
    if (n < 1 || n > 2147483647)
        throw py::value_error("n is the number of grid points wanted, 1 to 2147483647");
    std::vector<double> X, Y;
    {
        std::lock_guard<std::mutex> lk(s.m);
        Phases(s.R.get(), [&](Run *R) {
            MakeGrid(R, (int)n);
            X.assign(R->Xg, R->Xg + R->Nx), Y.assign(R->Yg, R->Yg + R->Ny);
            FreeArray(R, R->Xg), FreeArray(R, R->Yg), FreeArray(R, R->Ing), FreeArray(R, R->Ug);
            R->Xg = R->Yg = R->Ug = NULL, R->Ing = NULL;
            R->Nx = R->Ny = 0;
        });
    }
    std::vector<double> px, py_;
    for (double y : Y)
        for (double x : X)
            px.push_back(x), py_.push_back(y);
    py::tuple f = Field(s, px, py_, {(py::ssize_t)Y.size(), (py::ssize_t)X.size()});
    return py::make_tuple(py::array_t<double>(X.size(), X.data()), py::array_t<double>(Y.size(), Y.data()), f[0], f[1],
                          f[2]);
}

PYBIND11_MODULE(kavor, m)
{
    m.doc() = "KAVOR: two-dimensional potential problems (Laplace's equation) by linear boundary elements.\n\n"
              "read(path) or Problem(...) gives a problem, solve(problem) its solution on the boundary,\n"
              "whose field(points) and grid(n) give U and its gradient inside the region.  A numbered\n"
              "error of the program raises kavor.Error.  Runs on several Python threads may overlap:\n"
              "each is a run of its own, and they share the process's worker threads one job at a time.";
    m.attr("__version__") = KAVOR_VERSION;
    py::exec(R"(
class Error(Exception):
    """A numbered error of the program: .code is its number, .message (and str()) its message,
    as the command line program shows them after "Fatal Error Code:"."""
    def __init__(self, code, message):
        super().__init__(code, message)
        self.code = code
        self.message = message
    def __str__(self):
        return self.message
)",
             m.attr("__dict__"));
    ErrorClass = py::object(m.attr("Error")).release();

    py::class_<PyProblem>(m, "Problem",
                          "A potential problem: the boundary points in input order, each (x, y, kind, value), and\n"
                          "optionally internal points or a grid, as an input file gives them.  kind is the\n"
                          "boundary-condition type 0..5: 0 U given, 1 dU/dN given, 2 dU/dT given, plus 3 on the\n"
                          "last point of a boundary; or 6, a convective (Robin) wall dU/dN = h (Uref - U), a row\n"
                          "(x, y, 6, h, Uref) among rows of five, 9 on a boundary's last point.  sources, rows\n"
                          "(x, y, Q), are point sources (the Laplacian of U is -Q delta there; a well pumping Q out\n"
                          "is -Q), source_density a uniform f (the Laplacian of U is -f).  A problem with any of\n"
                          "these is written as an extended input file (its first line \"*KAVOR 2\").  The input\n"
                          "file's rules hold, with its numbered errors.")
        .def(py::init(&MakeProblem), py::arg("boundaries"), py::arg("points") = py::none(),
             py::arg("grid") = py::none(), py::arg("title") = "", py::arg("sources") = py::none(),
             py::arg("source_density") = py::none(),
             "Problem(boundaries, points=None, grid=None, title=\"\", sources=None, source_density=None):\n"
             "boundaries rows (x, y, kind, value), or (x, y, kind, value, Uref) with convective rows\n"
             "(x, y, 6, h, Uref); points rows (x, y) where the field is wanted, or grid the number of grid\n"
             "points wanted (about); title one line of at most 60 characters; sources rows (x, y, Q);\n"
             "source_density f.  Raises kavor.Error as the program would.")
        .def_property_readonly("title", [](const PyProblem &p) { return p.title; })
        .def_property_readonly(
            "boundaries",
            [](const PyProblem &p) {
                bool five = false;
                for (size_t i = 0; i < p.x.size(); i++)
                    five |= p.extended && p.Convective(i);
                py::array_t<double> a({(py::ssize_t)p.x.size(), (py::ssize_t)(five ? 5 : 4)});
                auto v = a.mutable_unchecked<2>();
                for (size_t i = 0; i < p.x.size(); i++) {
                    v(i, 0) = p.x[i], v(i, 1) = p.y[i], v(i, 2) = (double)p.type[i], v(i, 3) = p.u[i];
                    if (five)
                        v(i, 4) = p.u2[i];
                }
                return a;
            },
            "the boundary points, rows (x, y, kind, value) in input order; rows of five, (x, y, 6, h, Uref) at a\n"
            "convective point, when there is one")
        .def_property_readonly(
            "sources",
            [](const PyProblem &p) -> py::object {
                if (p.xs.empty())
                    return py::none();
                py::array_t<double> a({(py::ssize_t)p.xs.size(), (py::ssize_t)3});
                auto v = a.mutable_unchecked<2>();
                for (size_t i = 0; i < p.xs.size(); i++)
                    v(i, 0) = p.xs[i], v(i, 1) = p.ys[i], v(i, 2) = p.qs[i];
                return std::move(a);
            },
            "the point sources, rows (x, y, Q), or None")
        .def_property_readonly(
            "source_density",
            [](const PyProblem &p) -> py::object { return p.density ? py::object(py::float_(p.f)) : py::none(); },
            "the uniform source density f, or None")
        .def_property_readonly(
            "extended", [](const PyProblem &p) { return p.extended; },
            "whether the problem is written as an extended input file (its first line \"*KAVOR 2\")")
        .def_property_readonly(
            "points",
            [](const PyProblem &p) -> py::object {
                if (!p.points)
                    return py::none();
                py::array_t<double> a({(py::ssize_t)p.xi.size(), (py::ssize_t)2});
                auto v = a.mutable_unchecked<2>();
                for (size_t i = 0; i < p.xi.size(); i++)
                    v(i, 0) = p.xi[i], v(i, 1) = p.yi[i];
                return std::move(a);
            },
            "the internal points, rows (x, y), or None")
        .def_property_readonly(
            "grid", [](const PyProblem &p) -> py::object { return p.grid ? py::object(py::int_(p.grid)) : py::none(); },
            "the number of grid points wanted, or None")
        .def("__repr__", [](const PyProblem &p) {
            return "<kavor.Problem " + std::to_string(p.x.size()) + " boundary points>";
        });

    py::class_<Solution, std::shared_ptr<Solution>>(
        m, "Solution",
        "The boundary solution: arrays in input order of the boundary points, as KAVOR.CSV holds them:\n"
        "x, y, U, dUdN (outward from the region), dUdT (in input direction), boundary (0 the exterior)\n"
        "and given (0 U, 1 dU/dN, 2 dU/dT given, 3 a convective wall).")
        .def_readonly("x", &Solution::x)
        .def_readonly("y", &Solution::y)
        .def_readonly("U", &Solution::U)
        .def_readonly("dUdN", &Solution::dUdN)
        .def_readonly("dUdT", &Solution::dUdT)
        .def_readonly("boundary", &Solution::boundary)
        .def_readonly("given", &Solution::given)
        .def("field", &FieldOf, py::arg("points"),
             "field(points) -> (U, dUdx, dUdy): the potential and its gradient at the points, rows (x, y),\n"
             "the values KAVOR.V2D shows (it holds dUdy and -dUdx); NaN outside the region and at a node.")
        .def("grid", &GridOf, py::arg("n"),
             "grid(n) -> (X, Y, U, dUdx, dUdy): the program's grid of about n points over the boundaries'\n"
             "extents, X its columns, Y its rows, the others arrays of shape (len(Y), len(X)), NaN\n"
             "outside the region.")
        .def(
            "net_flux",
            [](Solution &s, int b) {
                if (b < 0 || b >= s.R->Nbnd)
                    throw py::index_error("no such boundary");
                return NetFlux(s.R.get(), b);
            },
            py::arg("b"),
            "net_flux(b): the flux out of the region through boundary b (0 the exterior), the integral\n"
            "of dU/dN along it")
        .def_property_readonly(
            "boundaries", [](const Solution &s) { return s.R->Nbnd; }, "the number of boundaries")
        .def_property_readonly(
            "balance",
            [](const Solution &s) -> py::object {
                const Run *R = s.R.get();
                if (!HasParticular(R))
                    return py::none();
                return py::make_tuple(R->FluxOut, R->FluxSources, R->FluxDensity,
                                      R->FluxOut + R->FluxSources + R->FluxDensity);
            },
            "with sources or a density: (net flux of dU/dN out through the boundaries, the sum of the\n"
            "strengths, f times the net area, their sum, which is zero to rounding); None otherwise");

    m.def("read", &Read, py::arg("path"),
          "read(path) -> Problem: reads an input file as the program does; raises kavor.Error with the\n"
          "program's code and message.");
    m.def("solve", &Solve, py::arg("problem"), py::arg("threads") = py::none(), py::arg("solver") = py::none(),
          "solve(problem, threads=None, solver=None) -> Solution: solves the problem on the boundary, with\n"
          "threads worker threads (default: KAVOR_THREADS or the processors allowed); the same bits at\n"
          "every count.  solver names the solver of the boundary system, one of kavor.SOLVERS (default:\n"
          "KAVOR_SOLVER, else the dense one up to the size the command line's --help gives, the\n"
          "hierarchical beyond).  The interpreter's lock is released while it computes; Ctrl-C stops it\n"
          "within a second or so at any size.");
    {
        py::tuple names((size_t)SolverKinds);
        for (int k = 0; k < SolverKinds; k++)
            names[k] = py::str(Solvers[k].name);
        m.attr("SOLVERS") = names;
    }
    m.def("write", &Write, py::arg("problem"), py::arg("path"),
          "write(problem, path): writes the problem as an input file for the command line program\n"
          "(reals in full, \"%.17G\"), whole or not at all.");
    py::module_::import("atexit").attr("register")(py::cpp_function([] { StopPool(); }));
}
