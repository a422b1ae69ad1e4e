/* model.cpp: a run's beginning; its end is in base/diag.cpp, which owns
   its blocks and files */
#include "model/model.h"

#include <sys/resource.h>

Run::Run()
    : Nb(0), Ni(0), Nbnd(0), Ness(0), Nnor(0), Ntan(0), Xmin(0), Xmax(0), Ymin(0), Ymax(0), Anet(0), Title(),
      Line(), Nline(0), Xb(), Yb(), Bc(), Ub(), dUdN(), dUdT(), Lb(), Bou(), Pnt(), Ibnd(), Abnd(), Xi(), Yi(), G(),
      H(), Neq(0), Col(), Amat(), Bvec(), Svec(), Nx(0), Ny(0), Xg(), Yg(), Ug(), Ing(), Umin(0), Umax(0), Xpmin(0),
      Xpmax(0), Ypmin(0), Ypmax(0), Elements(), Shown(0)
{
}

void ChooseSolver(Run *R)
{
    if (R->SolverAsked) {
        R->Fast = R->SolverAsked == 2;
        return;
    }
    /* G, H and the arranged matrix: three squares of reals */
    double need = 24.0 * R->Nb * (double)R->Nb;
    struct rlimit r;
    bool fits = getrlimit(RLIMIT_AS, &r) != 0 || r.rlim_cur == RLIM_INFINITY || need < 0.9 * (double)r.rlim_cur;
    R->Fast = R->Nb > DenseNodes || !fits;
}
