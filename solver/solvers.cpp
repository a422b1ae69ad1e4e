/* solvers.cpp: the table of the solvers and the choice among them */
#include "solver/solvers.h"

#include <cstring>
#include <sys/resource.h>

#include "base/diag.h"
#include "model/model.h"
#include "solver/assemble.h"
#include "solver/system.h"

const SolverInfo Solvers[SolverKinds] = {
    {"dense", true, SolveDense},
    {"fast", false, SolveHierarchical},
};

int SolverOf(const char *name)
{
    for (int k = 0; name && k < SolverKinds; k++)
        if (!std::strcmp(name, Solvers[k].name))
            return k;
    return -1;
}

const char *SolverNames(void)
{
    /* made once, in room of its own: no block of the heap */
    static const struct Names {
        char s[64];
        Names() : s()
        {
            for (int k = 0; k < SolverKinds; k++) {
                if (k)
                    std::strncat(s, "|", sizeof s - std::strlen(s) - 1);
                std::strncat(s, Solvers[k].name, sizeof s - std::strlen(s) - 1);
            }
        }
    } names;
    return names.s;
}

void AssembleAndSolve(Run *R)
{
    AllocSystem(R, Solvers[R->Solver].dense);
    System s;
    OpenSystem(R, &s);
    Solvers[R->Solver].solve(R, &s);
    DistributeSolution(R, &s);
    FreeSystem(&s);
}

/* the address-space limit in bytes, 0 when there is none */
static double SpaceLimit(void)
{
    struct rlimit r;
    return getrlimit(RLIMIT_AS, &r) != 0 || r.rlim_cur == RLIM_INFINITY ? 0 : (double)r.rlim_cur;
}

/* the storage of the hierarchical solver, a bound from its runs: some 5
   KB a node on curves, 35 KB on plates of a thousand holes */
static const double FastBytesPerNode = 40e3;

void NoteDenseNeed(Run *R, int n)
{
    double need = 24.0 * n * (double)n, fast = FastBytesPerNode * R->Nb, limit = SpaceLimit();
    if (limit > 0)
        SetErrorNote(R,
                     "the dense solver needs 24 Nb^2 bytes, %.3lG GB for %li nodes (the memory limit: %.3lG GB); the "
                     "hierarchical solver (--solver fast) needs some %.2lG GB%s",
                     need / 1e9, (long)n, limit / 1e9, fast / 1e9, fast < 0.9 * limit ? ", which fits" : "");
    else
        SetErrorNote(R,
                     "the dense solver needs 24 Nb^2 bytes, %.3lG GB for %li nodes; the hierarchical solver (--solver "
                     "fast) needs some %.2lG GB",
                     need / 1e9, (long)n, fast / 1e9);
}

void ChooseSolver(Run *R)
{
    if (R->SolverAsked >= 0) {
        R->Solver = R->SolverAsked;
        return;
    }
    /* G, H and the arranged matrix: three squares of reals */
    double need = 24.0 * R->Nb * (double)R->Nb, limit = SpaceLimit();
    bool fits = limit == 0 || need < 0.9 * limit;
    R->Solver = R->Nb <= DenseNodes && fits ? SolverDense : SolverFast;
}
