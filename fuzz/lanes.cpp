/* lanes.cpp: kavor-lanes FILE, the differential target of the fuzzer: the
 * assembly and the field of the input at every lane width this processor
 * runs and at 2 to 7 threads, against the one-lane form on one thread; any
 * difference in a bit of G or H or in a byte of the velocity file aborts.
 * The thread count comes from the input's length, so that the fuzzer
 * varies it.  Inputs the program rejects end as they do in the program.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/diag.h"
#include "base/threads.h"
#include "field/field.h"
#include "input/input.h"
#include "model/model.h"
#include "solver/assemble.h"
#include "solver/system.h"
#include "solver/elements.h"
#include "solver/solve.h"
#include "tests/uselanes.h"

/* G and H row after row */
static std::vector<double> Influence(Run *R)
{
    std::vector<double> m;
    for (int i = 0; i < R->Nb; i++) {
        m.insert(m.end(), R->G[i], R->G[i] + R->Nb);
        m.insert(m.end(), R->H[i], R->H[i] + R->Nb);
        std::memset(R->G[i], 0, R->Nb * sizeof(double));
        std::memset(R->H[i], 0, R->Nb * sizeof(double));
    }
    return m;
}

static std::string Slurp(const char *name)
{
    std::string s;
    if (FILE *f = std::fopen(name, "rb")) {
        char b[65536];
        size_t n;
        while ((n = std::fread(b, 1, sizeof b, f)) > 0)
            s.append(b, n);
        std::fclose(f);
    }
    return s;
}

/* the influence matrices and the field at every lane width, at one thread
   and at threads, against one lane: abort at the first difference */
static void Compare(Run *R, const char *input, int threads)
{
    ReadInput(R, input);
    AllocSystem(R, true);
    System s;
    OpenSystem(R, &s);
    UseLaneWidth(1);
    AssembleInfluence(R, &s);
    std::vector<double> one = Influence(R);
    StartPool(threads);
    for (int W = 1; W <= 8; W *= 2)
        if (UseLaneWidth(W)) {
            AssembleInfluence(R, &s);
            if (std::memcmp(Influence(R).data(), one.data(), one.size() * sizeof(double)))
                std::abort();
        }
    UseLaneWidth(1);
    AssembleInfluence(R, &s);
    ArrangeSystem(R, &s);
    SolveLinear(R, R->Amat, R->Bvec, R->Svec, R->Neq);
    DistributeSolution(R, &s);
    FreeSystem(&s);
    StartPool(1);
    EvaluateField(R, "KAVOR.V2D");
    std::string v1 = Slurp("KAVOR.V2D");
    StartPool(threads);
    for (int W = 1; W <= 8; W *= 2)
        if (UseLaneWidth(W)) {
            EvaluateField(R, "KAVOR.V2D");
            if (Slurp("KAVOR.V2D") != v1)
                std::abort();
        }
}

int main(int argc, char **argv)
{
    if (argc != 2)
        return 1;
    LimitMemory("");
    int threads = 2 + (int)(Slurp(argv[1]).size() % 6);
    Run run, *R = &run;
    try {
        Compare(R, argv[1], threads);
    } catch (const Failure &e) { /* an input the program refuses */
        PrintFailure(stderr, e);
        return 1;
    }
    return 0;
}
