/* particular.cpp: the particular part of U of the sources and the density */
#include "solver/particular.h"

#include "base/diag.h"
#include "base/hypot.h"
#include "input/input.h"
#include "model/kinds.h"
#include "model/model.h"
#include "solver/mathfn.h"

/* 1 / 4 pi and 1 / 2 pi */
static const double InvFourPi = 0.07957747154594767, InvTwoPi = 0.15915494309189535;

void ParticularAt(const Run *R, double x, double y, double *U, double *Ux, double *Uy)
{
    double rho = NodeResolution(R), rho2 = rho * rho;
    double u = 0, ux = 0, uy = 0;
    for (int k = 0; k < R->Ns; k++) {
        double dx = x - R->Xs[k], dy = y - R->Ys[k], r2 = dx * dx + dy * dy, q = R->Qs[k];
        if (r2 >= rho2) {
            u -= q * InvFourPi * Log1(r2);
            ux -= q * InvTwoPi * dx / r2, uy -= q * InvTwoPi * dy / r2;
        } else { /* the uniform disc of radius rho */
            u -= q * InvFourPi * (Log1(rho2) - 1 + r2 / rho2);
            ux -= q * InvTwoPi * dx / rho2, uy -= q * InvTwoPi * dy / rho2;
        }
    }
    if (R->Density) {
        double dx = x - R->Xc, dy = y - R->Yc;
        u -= 0.25 * R->Fd * (dx * dx + dy * dy);
        ux -= 0.5 * R->Fd * dx, uy -= 0.5 * R->Fd * dy;
    }
    *U = u, *Ux = ux, *Uy = uy;
}

void AddParticular(const Run *R, long n, const double *x, const double *y, double *U, double *Ux, double *Uy)
{
    for (long i = 0; i < n; i++) {
        double u, ux, uy;
        ParticularAt(R, x[i], y[i], &u, &ux, &uy);
        U[i] += u, Ux[i] += ux, Uy[i] += uy;
    }
}

/* the flux of U_p out of the region through the element from node j to
   node k, exactly: -Q / 2 pi times the angle it subtends at each source
   (counter-clockwise positive, the region on its left), and -f / 2 times
   twice the signed area of the triangle it makes with the centroid, since
   (x - c) . n is constant along it */
static double ElementFlux(const Run *R, int j, int k)
{
    typedef Lanes<1>::D V1;
    double x1 = R->Xb[j], y1 = R->Yb[j], x2 = R->Xb[k], y2 = R->Yb[k], f = 0;
    for (int s = 0; s < R->Ns; s++) {
        double ax = x1 - R->Xs[s], ay = y1 - R->Ys[s], bx = x2 - R->Xs[s], by = y2 - R->Ys[s];
        V1 cr = {ax * by - ay * bx}, dt = {ax * bx + ay * by};
        f -= R->Qs[s] * InvTwoPi * Atan2(cr, dt)[0];
    }
    if (R->Density)
        f -= 0.5 * R->Fd * ((x1 - R->Xc) * (y2 - y1) - (y1 - R->Yc) * (x2 - x1));
    return f;
}

/* U_p at every node, and dU_p/dN there as the exact flux through its two
   elements over half their lengths: so that the net flux of U_p summed
   over the linear elements, as the net flux of dU/dN is (NetFlux), is the
   exact one, -(the strengths inside) - f times the net area.  At a corner
   split into two nodes, a tiny step apart, each node takes its own side's. */
static void ParticularAtNodes(Run *R)
{
    R->Up = (double *)AllocArray(R, 221, (size_t)R->Nb, sizeof(double));
    R->Qp = (double *)AllocArray(R, 221, (size_t)R->Nb, sizeof(double));
    double *F = (double *)AllocArray(R, 221, (size_t)R->Nb, sizeof(double));
    for (int m = 0; m < R->Nb; m++) {
        double ux, uy;
        ParticularAt(R, R->Xb[m], R->Yb[m], &R->Up[m], &ux, &uy);
        F[m] = ElementFlux(R, m, NextNode(R, m));
    }
    for (int m = 0; m < R->Nb; m++) {
        int p = PrevOf(R->Ibnd, R->Bou, m), n = NextNode(R, m);
        double L1 = Hypot(R->Xb[m] - R->Xb[p], R->Yb[m] - R->Yb[p]), L2 = Hypot(R->Xb[n] - R->Xb[m], R->Yb[n] - R->Yb[m]);
        R->Qp[m] = (F[p] + F[m]) / (L1 + L2);
    }
    FreeArray(R, F);
}

void ParticularGivenValues(Run *R)
{
    bool part = HasParticular(R);
    if (!part && R->Nrob == 0)
        return;
    if (part)
        ParticularAtNodes(R);
    R->Vh = (double *)AllocArray(R, 221, (size_t)R->Nb, sizeof(double));
    for (int m = 0; m < R->Nb; m++) {
        double v = R->Ub[m], up = part ? R->Up[m] : 0, qp = part ? R->Qp[m] : 0;
        switch (R->Kind[m]) {
        case KindU: v = part ? v - up : v; break;
        case KindQ: v = part ? v - qp : v; break;
        case KindT: v = part ? v - (up - R->Up[InputPredecessor(R, m)]) / R->Lb[m] : v; break;
        default: v = part ? R->Hb[m] * (v - up) - qp : R->Hb[m] * v; break;
        }
        R->Vh[m] = v;
    }
}
