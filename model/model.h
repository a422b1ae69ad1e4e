/* model.h: the run, the one body of data that every phase of it shares.
 *
 * The boundary model (nodes, boundaries, internal points, influence
 * matrices), the linear system of the boundary solution and the evaluation
 * grid.  Positions are 0-based; numbers shown to the user are 1-based.
 * Every array is allocated zero-filled through AllocArray and lives until
 * the run ends.  A run is a value: a process may make many, one after the
 * other or side by side, each on the thread that runs it.
 */
#ifndef KAVOR_MODEL_H
#define KAVOR_MODEL_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

/* a table of element constants (made by solver/elements.h) */
struct ElementConst;
struct ElementTable {
    ElementConst *E; /* E[j]: the element from node j to NextNode(j) */
    int size;        /* the nodes it was made for */
};

struct Block; /* the header of a counted block (base/diag.cpp) */

/* the hook of a run that asks, on the caller's thread, whether to stop */
typedef bool (*StopFn)(void *ctx);

/* One run: every phase takes it and works on it alone.  Its counted
   blocks and its open files belong to it and are released when it ends. */
struct Run {
    /* counts */
    int Nb;   /* boundary nodes, at least 3 */
    int Ni;   /* >0 internal points, 0 none, <0 a grid of about -Ni points */
    int Nbnd; /* boundaries, the exterior one included */
    int Ness; /* class 0 (U given) nodes on the exterior boundary */
    int Nnor; /* class 1 (dU/dN given) nodes */
    int Ntan; /* class 2 (dU/dT given) nodes */

    /* extents of the boundary nodes and the net area of the region */
    double Xmin, Xmax, Ymin, Ymax, Anet;

    /* input text */
    char Title[61]; /* the title line, at most 60 characters */
    char Line[128]; /* the current data line, at most 127 characters */
    long Nline;     /* physical input lines read so far */

    /* per node, Nb entries */
    double *Xb, *Yb; /* coordinates */
    int *Bc;         /* boundary-condition type 0..5, as read */
    int *Kind;       /* the kind of each node (model/kinds.h), from the
                        arranged system on: what the later phases read */
    double *Ub;      /* given value until solved, then U */
    double *dUdN;    /* normal derivative, outward from the region */
    double *dUdT;    /* tangential derivative, in input direction */
    double *Lb;      /* length of the element from the input predecessor */
    int *Bou;        /* boundary index of the node */
    int *Pnt;        /* input number, negative on a reversed boundary */

    /* per boundary */
    int *Ibnd;    /* first position of boundary b; Ibnd[Nbnd] is Nb */
    double *Abnd; /* enclosed area of boundary b */

    /* internal points, Ni entries when Ni > 0 */
    double *Xi, *Yi;

    /* An extended input file, whose first line is the marker "*KAVOR 2"
       (input/input.h): convective (Robin) nodes, point sources and a
       uniform source density.  Without the marker none of these is read,
       allocated or shown. */
    bool Extended = false;
    int Nrob = 0;         /* convective nodes, all boundaries */
    double *Hb = nullptr; /* per node: the Robin coefficient h and Uref, 0 */
    double *Ur = nullptr; /* at the other kinds; Ub holds Uref as well until
                             the solution takes its place */
    int Ns = 0;           /* point sources */
    double *Xs = nullptr, *Ys = nullptr, *Qs = nullptr; /* where, and of what
                             strength Q: the Laplacian of U is -Q delta there */
    bool Density = false; /* a uniform source density Fd over the region: */
    double Fd = 0;        /* the Laplacian of U is -Fd */
    double Xc = 0, Yc = 0; /* the region's centroid, about which the
                              density's own potential is taken */
    /* U = the harmonic part + the particular part of the sources and the
       density (solver/particular.h); with either, per node: the particular
       part's U and dU/dN (Up, Qp), the given values as the boundary system
       takes them (Vh, also with convective nodes alone: their a = h Uref),
       and the harmonic part's U and dU/dN that the solve leaves, which the
       field sums (Uh, Qh); NULL otherwise */
    double *Up = nullptr, *Qp = nullptr, *Vh = nullptr, *Uh = nullptr, *Qh = nullptr;
    double *Fbnd = nullptr; /* per boundary, with a particular part: the net
                               flux out of the region that a hole of dU/dT all
                               round asks of the harmonic part */
    /* the balance of the fluxes: out through the boundaries, the strengths,
       the density times the net area (DistributeSolution) */
    double FluxOut = 0, FluxSources = 0, FluxDensity = 0;

    /* influence matrices, Nb separately allocated rows of Nb reals; not
       formed when the hierarchical solver runs */
    double **G, **H;

    /* the solver asked (a row of the solvers' table, solver/solvers.h, or
       -1 unset: kavor --solver, KAVOR_SOLVER) and the one that runs, which
       ChooseSolver sets once Nb is known */
    int SolverAsked = -1;
    int Solver = 0;

    /* the linear system Amat * Svec = Bvec of Neq = Nb + Ntan equations */
    int Neq;
    int *Col; /* column of the unknown U of a class 1 or 2 node in Amat */
    double **Amat, *Bvec, *Svec;

    /* evaluation grid: point k = r*Nx + c in column c, row r */
    int Nx, Ny;
    double *Xg, *Yg, *Ug;
    int *Ing; /* 1 where the grid point lies inside the region */

    /* smallest and largest potential, x and y of the triangle file */
    double Umin, Umax, Xpmin, Xpmax, Ypmin, Ypmax;

    /* the constants of every element, made once the nodes are final
       (RunElements, solver/elements.h), for the arranged system and the
       field's element loops alike */
    ElementTable Elements;
    long Shown; /* last percentage of the field shown */

    /* the folder of the result files, the current one when NULL */
    const char *Dir = nullptr;

    /* the console: progress and reports go to Out and Err, nowhere when
       NULL */
    FILE *Out = stdout, *Err = stderr;

    /* asked between rows and inside the long phases (base/diag.h,
       CheckStop and StopPoint); a true answer ends the run with Stopped.
       The hook is asked on the run's own thread only, or on the workers'
       too when StopAnyThread is set (a hook that reads a flag); once it
       has said stop, Halted tells every thread of the run to stop at its
       next point. */
    StopFn Stop = nullptr;
    void *StopCtx = nullptr;
    bool StopAnyThread = false;
    mutable std::atomic<bool> Halted{false};

    /* bytes obtained through counted allocations, the blocks held, the
       files open, and the line that follows the message of an error */
    uint64_t Nbytes = 0;
    Block *Blocks = nullptr;
    enum { MAXFILES = 8 };
    FILE *Open[MAXFILES] = {};
    /* of an output file open in the same slot, the counted block of its
       names and the block's size (base/files.h); NULL for an input file */
    char *Temp[MAXFILES] = {};
    size_t TempSize[MAXFILES] = {};
    std::string Note;

    Run();
    ~Run(); /* closes the files left open and frees every block */
    Run(const Run &) = delete;
    Run &operator=(const Run &) = delete;
};

/* Unset, the dense path runs up to DenseNodes nodes where its matrices fit
   the address-space limit, the hierarchical one beyond or where they would
   not fit (ChooseSolver, solver/solvers.h). */
enum { DenseNodes = 4000 };

/* 2^-52, the absolute floor of lengths and areas: the shortest element, the
   smallest boundary area, the closest distinct nodes of a small model */
const double Eps = 2.220446049250313e-16;

/* The neighbours of a node, over the boundaries' arrays (ibnd the first
   node of each boundary, bou the boundary of each node, pnt the input
   numbers, negative on a reversed boundary); every table of neighbours is
   made from these. */

/* the successor of node j in the stored order of its boundary */
inline int NextOf(const int *ibnd, const int *bou, int j)
{
    return j + 1 < ibnd[bou[j] + 1] ? j + 1 : ibnd[bou[j]];
}

/* the predecessor of node j in the stored order of its boundary */
inline int PrevOf(const int *ibnd, const int *bou, int j)
{
    return j > ibnd[bou[j]] ? j - 1 : ibnd[bou[j] + 1] - 1;
}

/* the node that precedes node m in the input order of its boundary */
inline int InputPredOf(const int *ibnd, const int *bou, const int *pnt, int m)
{
    int b = bou[m], s = ibnd[b], e = ibnd[b + 1] - 1;
    int n = pnt[m] >= 0 ? m - 1 : m + 1;
    return n < s ? e : n > e ? s : n;
}

/* the node that follows node m in the input order of its boundary */
inline int InputSuccOf(const int *ibnd, const int *bou, const int *pnt, int m)
{
    int b = bou[m], s = ibnd[b], e = ibnd[b + 1] - 1;
    int n = pnt[m] >= 0 ? m + 1 : m - 1;
    return n < s ? e : n > e ? s : n;
}

/* whether the run has a particular part: sources or a density */
inline bool HasParticular(const Run *R)
{
    return R->Ns > 0 || R->Density;
}

/* U and dU/dN of the harmonic part at the nodes, which the field sums: the
   solution itself without a particular part */
inline const double *HarmonicU(const Run *R)
{
    return R->Uh ? R->Uh : R->Ub;
}
inline const double *HarmonicQ(const Run *R)
{
    return R->Qh ? R->Qh : R->dUdN;
}

inline int NextNode(const Run *R, int j)
{
    return NextOf(R->Ibnd, R->Bou, j);
}

inline int InputPredecessor(const Run *R, int m)
{
    return InputPredOf(R->Ibnd, R->Bou, R->Pnt, m);
}

#endif
