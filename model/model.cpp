/* model.cpp: a run's beginning; its end is in base/diag.cpp, which owns
   its blocks and files */
#include "model/model.h"

Run::Run()
    : Nb(0), Ni(0), Nbnd(0), Ness(0), Nnor(0), Ntan(0), Xmin(0), Xmax(0), Ymin(0), Ymax(0), Anet(0), Title(),
      Line(), Nline(0), Xb(), Yb(), Bc(), Kind(), Ub(), dUdN(), dUdT(), Lb(), Bou(), Pnt(), Ibnd(), Abnd(), Xi(), Yi(), G(),
      H(), Neq(0), Col(), Amat(), Bvec(), Svec(), Nx(0), Ny(0), Xg(), Yg(), Ug(), Ing(), Umin(0), Umax(0), Xpmin(0),
      Xpmax(0), Ypmin(0), Ypmax(0), Elements(), Shown(0)
{
}
