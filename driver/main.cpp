/* main.cpp: the run of one input file, phase after phase; a numbered
   error ends the run and comes back here to be shown */
#include "base/diag.h"
#include "base/threads.h"
#include "field/field.h"
#include "input/input.h"
#include "model/model.h"
#include "output/output.h"
#include "output/plots.h"
#include "solver/assemble.h"
#include "solver/solvers.h"

#include <cstdlib>
#include <cstring>

static const char *Version = KAVOR_VERSION;

/* the usage, a format of the solvers' names (solver/solvers.h), twice, and
   the dense solver's limit (model/model.h) */
static const char *Usage =
    "usage: kavor [--field direct|fast] [--solver %s] INPUTFILE\n"
    "Solves the potential problem of INPUTFILE by boundary elements and writes\n"
    "KAVOR.OUT, KAVOR.CSV, KAVOR.P2D, KAVOR.QM4 and, when the input asks for\n"
    "points or a grid, KAVOR.V2D, KAVOR.TRI and KAV0R.QM4 into the current\n"
    "directory.\n"
    "kavor-mesh makes INPUTFILE from a Gmsh mesh; kavor-plot draws the results.\n"
    "  --field direct|fast\n"
    "             sum the field at the points or the grid directly, or by the\n"
    "             fast multipole evaluation; without it (or KAVOR_FIELD) the\n"
    "             direct sums up to 1E8 point-element pairs, the fast beyond\n"
    "  --solver %s\n"
    "             solve the boundary system by dense elimination, or by the\n"
    "             hierarchical solver; without it (or KAVOR_SOLVER) the dense\n"
    "             one up to %i nodes, the hierarchical beyond\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n";

/* the single arguments --help and --version, answered on standard output
   before any run (exit 1 if that output fails); every other argument is an
   input file, whatever its name */
static void AnswerOption(int argc, char **argv)
{
    if (argc != 2)
        return;
    if (!std::strcmp(argv[1], "--help")) {
        Fprint(stdout, Usage, SolverNames(), SolverNames(), (int)DenseNodes);
        std::exit(std::fflush(stdout) ? 1 : 0);
    }
    if (!std::strcmp(argv[1], "--version")) {
        Fprint(stdout, "kavor %s\n", Version);
        std::exit(std::fflush(stdout) ? 1 : 0);
    }
}

/* the field method of --field NAME at the front of the arguments, which
   it takes off, else of KAVOR_FIELD when that names one, else FieldAuto;
   --field followed by anything but a method's name is a wrong argument:
   -1 (a lone --field stays the name of an input file) */
static int TakeFieldOption(int *argc, char ***argv)
{
    if (*argc >= 3 && !std::strcmp((*argv)[1], "--field")) {
        int m = FieldMethodOf((*argv)[2]);
        *argc -= 2, *argv += 2;
        return m;
    }
    int m = FieldMethodOf(std::getenv("KAVOR_FIELD"));
    return m < 0 ? FieldAuto : m;
}

/* the solver asked by --solver NAME at the front of the arguments, which
   it takes off, else by KAVOR_SOLVER when that names one, else -1 (unset):
   a row of the solvers' table; --solver followed by anything but a
   solver's name is a wrong argument: -2 */
static int TakeSolverOption(int *argc, char ***argv)
{
    if (*argc >= 3 && !std::strcmp((*argv)[1], "--solver")) {
        int m = SolverOf((*argv)[2]);
        *argc -= 2, *argv += 2;
        return m >= 0 ? m : -2;
    }
    return SolverOf(std::getenv("KAVOR_SOLVER"));
}

/* the phases of one run, the files named as the program always names them */
static void RunPhases(Run *R, const char *input, int method)
{
    ReadInput(R, input);
    AssembleAndSolve(R);
    WriteResults(R, "KAVOR.OUT");
    WriteTable(R, "KAVOR.CSV");
    WriteSourceTable(R, "KAVORSRC.CSV");
    WriteBoundaries(R, "KAVOR.P2D");
    EvaluateField(R, "KAVOR.V2D", method);
    if (R->Nx != 0)
        WriteContours(R, "KAVOR.TRI", "KAV0R.QM4");
    WriteVectorPlot(R, "KAVOR.QM4");
}

int main(int argc, char **argv)
{
    OpenStandardStreams();
    AnswerOption(argc, argv);
    /* the two options in either order */
    int method = TakeFieldOption(&argc, &argv), solver = TakeSolverOption(&argc, &argv);
    if (argc >= 3 && !std::strcmp(argv[1], "--field")) /* --solver came first */
        method = TakeFieldOption(&argc, &argv);
    LimitMemory("");
    Fprint(stdout, "KAVOR/%s: Boundary Element Method for Potential Fields\n", Version);
    Fprint(stdout, "  written by the KAVOR developers\n");
    if (argc != 2 || method < 0 || solver < -1) {
        Fprint(stderr, "wrong number of parameters... try\nKAVOR d:\\path\\file.ext\n");
        return 1;
    }
    StartPool(ThreadCount("", std::getenv("KAVOR_THREADS")));
    bool grid;
    try {
        Run R;
        R.SolverAsked = solver;
        RunPhases(&R, argv[1], method);
        grid = R.Nx != 0;
    } catch (const Failure &e) { /* the run has ended: its files are closed */
        std::fflush(stdout);
        PrintFailure(stderr, e);
        return 1;
    }
    Fprint(stderr, "for velocity vectors run QM4 KAVOR.QM4\n");
    if (grid)
        Fprint(stderr, "for potential contours run QM4 KAV0R.QM4\n");
    StopPool();
    return 0;
}
