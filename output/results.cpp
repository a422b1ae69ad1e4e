/* results.cpp: the results table, its full-precision form and the boundary
 * outline */
#include <cstdlib>

#include "base/diag.h"
#include "base/files.h"
#include "model/kinds.h"
#include "model/model.h"
#include "output/output.h"

/* the sources, the density and the balance of the fluxes below the table
   of an extended run that has them */
static void WriteSources(Run *R, FILE *f)
{
    // Writes nothing unless HasParticular(R) holds, so a run without sources or a density gets
    // only the points table.
    if (!HasParticular(R))
        return;
    Fprint(f, "        POINT SOURCES (the Laplacian of U is -Q delta there)\n");
    Fprint(f, "src      X          Y           Q\n");
    for (int k = 0; k < R->Ns; k++)
        Fprint(f, "%3li %10.2lE %10.2lE %10.2lE\n", (long)(k + 1), R->Xs[k], R->Ys[k], R->Qs[k]);
    Fprint(f, "source density f %10.2lE about the centroid X %10.2lE Y %10.2lE\n", R->Fd, R->Xc, R->Yc);
    // The fourth figure is the sum of the three before it, so the balance of the fluxes can be
    // read from this line.
    Fprint(f, "net flux out %10.2lE, sources %10.2lE, f*area %10.2lE, sum %10.2lE\n", R->FluxOut, R->FluxSources,
           R->FluxDensity, R->FluxOut + R->FluxSources + R->FluxDensity);
}

void WriteResults(Run *R, const char *name)
{
    FILE *f = CreateOutput(R, "results output file", name, 711);
    Fprint(f, "        BOUNDARY POINTS (* indicates boundary condition)\n");
    Fprint(f, R->Extended ? "pnt bou      X          Y           U        dU/dN       dU/dT    kind\n"
                          : "pnt bou      X          Y           U        dU/dN       dU/dT\n");
    for (int i = 0; i < R->Nb; i++) {
        // Pnt holds 1-based point numbers that may carry a sign; abs and -1 turn one into an index
        // of the per-point arrays, e.g. Pnt[i] = -5 gives k = 4.
        int k = std::abs(R->Pnt[i]) - 1; /* the point read (i+1)-th */
        const KindInfo *kd = &Kinds[R->Kind[k]];
        // One slot per value column U, dU/dN, dU/dT; the kind's column puts '*' on the given
        // value, and a negative column leaves all three blank.
        char mark[3] = {' ', ' ', ' '};
        if (kd->column >= 0)
            mark[kd->column] = '*';
        // The extended row has no newline here, so the Robin values below can follow on the same
        // line.
        Fprint(f, R->Extended ? "%3li %3li %10.2lE %10.2lE %10.2lE%c %10.2lE%c %10.2lE%c %s"
                              : "%3li %3li %10.2lE %10.2lE %10.2lE%c %10.2lE%c %10.2lE%c\n",
               (long)(i + 1), (long)R->Bou[k], R->Xb[k], R->Yb[k], R->Ub[k], mark[0], R->dUdN[k], mark[1], R->dUdT[k],
               mark[2], kd->given);
        if (R->Kind[k] == KindR)
            Fprint(f, " h=%.2lE Uref=%.2lE", R->Hb[k], R->Ur[k]);
        // Ends the extended row after the optional h and Uref.
        if (R->Extended)
            Fprint(f, "\n");
    }
    WriteSources(R, f);
    CloseOutput(R, f, 711);
}

void WriteTable(Run *R, const char *name)
{
    FILE *f = CreateOutput(R, NULL, name, 724); /* no console line: the console stays as it was */
    Fprint(f, "point,boundary,x,y,U,dU/dN,dU/dT,given\n");
    for (int i = 0; i < R->Nb; i++) {
        int k = std::abs(R->Pnt[i]) - 1; /* the point read (i+1)-th */
        Fprint(f, "%li,%li,%.17lG,%.17lG,%.17lG,%.17lG,%.17lG,%s\n", (long)(i + 1), (long)R->Bou[k], R->Xb[k], R->Yb[k],
               R->Ub[k], R->dUdN[k], R->dUdT[k], Kinds[R->Kind[k]].given);
    }
    CloseOutput(R, f, 724);
}

void WriteSourceTable(Run *R, const char *name)
{
    if (!HasParticular(R))
        return;
    FILE *f = CreateOutput(R, NULL, name, 725); /* no console line, as KAVOR.CSV */
    Fprint(f, "kind,x,y,strength,total\n");
    for (int k = 0; k < R->Ns; k++)
        Fprint(f, "point,%.17lG,%.17lG,%.17lG,%.17lG\n", R->Xs[k], R->Ys[k], R->Qs[k], R->Qs[k]);
    // The density row depends on R->Density alone, so a run with sources but no density writes
    // only point rows.
    if (R->Density)
        Fprint(f, "density,%.17lG,%.17lG,%.17lG,%.17lG\n", R->Xc, R->Yc, R->Fd, R->FluxDensity);
    CloseOutput(R, f, 725);
}

void WriteBoundaries(Run *R, const char *name)
{
    FILE *f = CreateOutput(R, "boundary output file", name, 737);
    for (int b = 0; b < R->Nbnd; b++) {
        // Boundary b owns the points from Ibnd[b] up to but not including Ibnd[b+1], so Ibnd needs
        // Nbnd+1 entries.
        int s = R->Ibnd[b], e = R->Ibnd[b + 1];
        // The last point is written first so the polygon closes: points 4 to 7 come out as 7, 4,
        // 5, 6, 7.
        Fprint(f, "%.9lG %.9lG %li\n", R->Xb[e - 1], R->Yb[e - 1], (long)b);
        for (int p = s; p < e; p++)
            Fprint(f, "%.9lG %.9lG %li\n", R->Xb[p], R->Yb[p], (long)b);
    }
    CloseOutput(R, f, 737);
}
