/* model.cpp: storage of the shared boundary model, linear system and grid */
#include "model/model.h"

#include <sys/resource.h>

int Nb, Ni, Nbnd, Ness, Nnor, Ntan;
double Xmin, Xmax, Ymin, Ymax, Anet;

char Title[61];
char Line[128];
long Nline;

double *Xb, *Yb;
int *Bc;
double *Ub, *dUdN, *dUdT, *Lb;
int *Bou, *Pnt;

int *Ibnd;
double *Abnd;

double *Xi, *Yi;

double **G, **H;

int SolverAsked, Fast;

void ChooseSolver(void)
{
    if (SolverAsked) {
        Fast = SolverAsked == 2;
        return;
    }
    /* G, H and the arranged matrix: three squares of reals */
    double need = 24.0 * Nb * (double)Nb;
    struct rlimit r;
    bool fits = getrlimit(RLIMIT_AS, &r) != 0 || r.rlim_cur == RLIM_INFINITY || need < 0.9 * (double)r.rlim_cur;
    Fast = Nb > DenseNodes || (Nb > DenseAlways && !fits);
}

int Neq;
int *Col;
double **Amat, *Bvec, *Svec;

int Nx, Ny;
double *Xg, *Yg, *Ug;
int *Ing;
