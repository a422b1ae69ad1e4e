/* results.cpp: the results table, its full-precision form and the boundary
 * outline */
#include <cstdlib>

#include "base/diag.h"
#include "base/files.h"
#include "model/kinds.h"
#include "model/model.h"
#include "output/output.h"

void WriteResults(Run *R, const char *name)
{
    FILE *f = CreateOutput(R, "results output file", name, 711);
    Fprint(f, "        BOUNDARY POINTS (* indicates boundary condition)\n");
    Fprint(f, "pnt bou      X          Y           U        dU/dN       dU/dT\n");
    for (int i = 0; i < R->Nb; i++) {
        int k = std::abs(R->Pnt[i]) - 1; /* the point read (i+1)-th */
        char mark[3] = {' ', ' ', ' '};
        mark[Kinds[R->Kind[k]].column] = '*';
        Fprint(f, "%3li %3li %10.2lE %10.2lE %10.2lE%c %10.2lE%c %10.2lE%c\n", (long)(i + 1), (long)R->Bou[k], R->Xb[k],
               R->Yb[k], R->Ub[k], mark[0], R->dUdN[k], mark[1], R->dUdT[k], mark[2]);
    }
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

void WriteBoundaries(Run *R, const char *name)
{
    FILE *f = CreateOutput(R, "boundary output file", name, 737);
    for (int b = 0; b < R->Nbnd; b++) {
        int s = R->Ibnd[b], e = R->Ibnd[b + 1];
        Fprint(f, "%.9lG %.9lG %li\n", R->Xb[e - 1], R->Yb[e - 1], (long)b);
        for (int p = s; p < e; p++)
            Fprint(f, "%.9lG %.9lG %li\n", R->Xb[p], R->Yb[p], (long)b);
    }
    CloseOutput(R, f, 737);
}
