/* check.cpp: the end of a run whose routine was called against its checks */
#include "base/check.h"

#include <cstdio>
#include <cstdlib>

/* compiled whatever KAVOR_CHECKS says, so that code built with the checks
   links against a core built without them */
[[noreturn]] void CheckFailed(const char *file, int line, const char *cond, const char *what);

void CheckFailed(const char *file, int line, const char *cond, const char *what)
{
    /* on a line of its own, after any progress the console shows */
    std::fprintf(stderr, "\n%s:%d: check failed: %s: %s\n", file, line, cond, what);
    std::fflush(stderr);
    std::abort();
}
