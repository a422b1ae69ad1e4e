/* main.cpp: the run of one input file, phase after phase; a numbered
   error ends the run and comes back here to be shown */
#include "base/diag.h"
#include "base/files.h"
#include "base/signals.h"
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
    "usage: kavor [--field direct|fast] [--solver %s] [--dir DIR] INPUTFILE\n"
    "Solves the potential problem of INPUTFILE by boundary elements and writes\n"
    "KAVOR.OUT, KAVOR.CSV, KAVOR.P2D, KAVOR.QM4 and, when the input asks for\n"
    "points or a grid, KAVOR.V2D, KAVOR.TRI and KAV0R.QM4 into the current\n"
    "directory, or DIR.\n"
    "kavor-mesh makes INPUTFILE from a Gmsh mesh; kavor-plot draws the results.\n"
    "  --field direct|fast\n"
    "             sum the field at the points or the grid directly, or by the\n"
    "             fast multipole evaluation; without it (or KAVOR_FIELD) the\n"
    "             direct sums up to 1E8 point-element pairs, the fast beyond\n"
    "  --solver %s\n"
    "             solve the boundary system by dense elimination, or by the\n"
    "             hierarchical solver; without it (or KAVOR_SOLVER) the dense\n"
    "             one up to %i nodes, the hierarchical beyond\n"
    "  --dir DIR  write the result files into the directory DIR, made when\n"
    "             missing (with the directories above it); kavor-plot --dir\n"
    "             DIR reads them there\n"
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

/* the options of the command line, taken off the front of the
   arguments: --field NAME, --solver NAME and --dir DIR in any order (the
   last of one repeated wins); a lone option followed by nothing stays the
   name of an input file.  A method's or a solver's name that names none,
   or an empty folder, is a wrong argument. */
struct Options {
    int method; /* FieldAuto, FieldDirect, FieldFast */
    int solver; /* a row of the solvers' table, -1 unset */
    const char *dir; /* the folder of the results, NULL the current one */
    bool wrong;
};

static Options TakeOptions(int *argc, char ***argv)
{
    Options o = {-1, -1, NULL, false};
    bool field = false, solver = false;
    while (*argc >= 3) {
        const char *a = (*argv)[1], *v = (*argv)[2];
        if (!std::strcmp(a, "--field")) {
            o.method = FieldMethodOf(v);
            o.wrong |= o.method < 0;
            field = true;
        } else if (!std::strcmp(a, "--solver")) {
            o.solver = SolverOf(v);
            o.wrong |= o.solver < 0;
            solver = true;
        } else if (!std::strcmp(a, "--dir")) {
            o.dir = v;
            o.wrong |= !*v;
        } else
            break;
        *argc -= 2, *argv += 2;
    }
    /* without the option, the environment's choice when it names one */
    if (!field) {
        int m = FieldMethodOf(std::getenv("KAVOR_FIELD"));
        o.method = m < 0 ? FieldAuto : m;
    }
    if (!solver)
        o.solver = SolverOf(std::getenv("KAVOR_SOLVER"));
    return o;
}

/* the result files of a run, every one it may write */
static const char *const Results[] = {"KAVOR.OUT", "KAVOR.CSV", "KAVORSRC.CSV", "KAVOR.P2D", "KAVOR.V2D",
                                      "KAVOR.TRI", "KAV0R.QM4", "KAVOR.QM4"};

/* the phases of one run, the files named as the program always names them;
   as it starts writing, those of an earlier run go */
static void RunPhases(Run *R, const char *input, int method)
{
    ReadInput(R, input);
    AssembleAndSolve(R);
    RemoveOutputs(R, Results, (int)(sizeof Results / sizeof *Results));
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
    Options o = TakeOptions(&argc, &argv);
    CatchStopSignals();
    LimitMemory("");
    Fprint(stdout, "KAVOR/%s: Boundary Element Method for Potential Fields\n", Version);
    Fprint(stdout, "  written by the KAVOR developers\n");
    if (argc != 2 || o.wrong) {
        Fprint(stderr, "wrong number of parameters... try\nKAVOR d:\\path\\file.ext\n");
        return 1;
    }
    StartPool(ThreadCount("", std::getenv("KAVOR_THREADS")));
    bool grid;
    try {
        Run R;
        R.SolverAsked = o.solver;
        R.Stop = StopAsked;
        R.StopAnyThread = true; /* a flag the signal's handler sets */
        SetWorkOwner(&R);
        R.Dir = o.dir;
        if (o.dir) /* at once, not after a long solve */
            MakeFolder(&R, o.dir, 705);
        RunPhases(&R, argv[1], o.method);
        SetWorkOwner(NULL);
        grid = R.Nx != 0;
    } catch (const Failure &e) { /* the run has ended: its files are closed */
        std::fflush(stdout);
        PrintFailure(stderr, e);
        return 1;
    } catch (const Stopped &) { /* by a signal: the run's temporary file is gone */
        std::fflush(stdout);
        Fprint(stderr, "\nstopped by %s\n", SignalName(StopSignal()));
        EndBySignal(StopSignal());
    }
    /* the command files name their data files in their own folder */
    const char *in = o.dir ? " in " : "", *dir = o.dir ? o.dir : "";
    Fprint(stderr, "for velocity vectors run QM4 KAVOR.QM4%s%s\n", in, dir);
    if (grid)
        Fprint(stderr, "for potential contours run QM4 KAV0R.QM4%s%s\n", in, dir);
    StopPool();
    return 0;
}
