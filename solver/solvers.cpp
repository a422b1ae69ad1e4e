/* solvers.cpp: the table of the solvers and the choice among them */
#include "solver/solvers.h"

#include <cstring>
#include <sys/resource.h>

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

void ChooseSolver(Run *R)
{
    if (R->SolverAsked >= 0) {
        R->Solver = R->SolverAsked;
        return;
    }
    /* G, H and the arranged matrix: three squares of reals */
    double need = 24.0 * R->Nb * (double)R->Nb;
    struct rlimit r;
    bool fits = getrlimit(RLIMIT_AS, &r) != 0 || r.rlim_cur == RLIM_INFINITY || need < 0.9 * (double)r.rlim_cur;
    R->Solver = R->Nb <= DenseNodes && fits ? SolverDense : SolverFast;
}
