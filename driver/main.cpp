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

#include <cstdlib>
#include <cstring>

static const char *Version = KAVOR_VERSION;

static const char *Usage =
    "usage: kavor [--solver dense|fast] INPUTFILE\n"
    "Solves the potential problem of INPUTFILE by boundary elements and writes\n"
    "KAVOR.OUT, KAVOR.CSV, KAVOR.P2D, KAVOR.QM4 and, when the input asks for\n"
    "points or a grid, KAVOR.V2D, KAVOR.TRI and KAV0R.QM4 into the current\n"
    "directory.\n"
    "kavor-mesh makes INPUTFILE from a Gmsh mesh; kavor-plot draws the results.\n"
    "  --solver S dense: Gaussian elimination (the default up to 8000 nodes);\n"
    "             fast: the hierarchical solver, for large boundaries; the\n"
    "             environment variable KAVOR_SOLVER chooses it too\n"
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
        Fprint(stdout, "%s", Usage);
        std::exit(std::fflush(stdout) ? 1 : 0);
    }
    if (!std::strcmp(argv[1], "--version")) {
        Fprint(stdout, "kavor %s\n", Version);
        std::exit(std::fflush(stdout) ? 1 : 0);
    }
}

/* the phases of one run, the files named as the program always names them */
static void RunPhases(Run *R, const char *input)
{
    ReadInput(R, input);
    AssembleAndSolve(R);
    WriteResults(R, "KAVOR.OUT");
    WriteTable(R, "KAVOR.CSV");
    WriteBoundaries(R, "KAVOR.P2D");
    EvaluateField(R, "KAVOR.V2D");
    if (R->Nx != 0)
        WriteContours(R, "KAVOR.TRI", "KAV0R.QM4");
    WriteVectorPlot(R, "KAVOR.QM4");
}

/* 1 for "dense", 2 for "fast", else 0 */
static int SolverName(const char *s)
{
    return !s ? 0 : !std::strcmp(s, "dense") ? 1 : !std::strcmp(s, "fast") ? 2 : 0;
}

int main(int argc, char **argv)
{
    OpenStandardStreams();
    AnswerOption(argc, argv);
    /* KAVOR_SOLVER of any other value counts as unset; the option holds
       over it, and an option of another value is a usage error */
    int solver = SolverName(std::getenv("KAVOR_SOLVER"));
    if (argc == 4 && !std::strcmp(argv[1], "--solver")) {
        solver = SolverName(argv[2]);
        if (!solver) {
            Fprint(stderr, "unknown solver %s: dense or fast\n", argv[2]);
            return 1;
        }
        argv[1] = argv[3];
        argc = 2;
    }
    LimitMemory("");
    Fprint(stdout, "KAVOR/%s: Boundary Element Method for Potential Fields\n", Version);
    Fprint(stdout, "  written by the KAVOR developers\n");
    if (argc != 2) {
        Fprint(stderr, "wrong number of parameters... try\nKAVOR d:\\path\\file.ext\n");
        return 1;
    }
    StartPool(ThreadCount("", std::getenv("KAVOR_THREADS")));
    bool grid;
    try {
        Run R;
        R.SolverAsked = solver;
        RunPhases(&R, argv[1]);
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
