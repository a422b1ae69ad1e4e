/* usethreads.h: the thread counts the tests run at, and the pool at one of
 * them for a scope */
#ifndef KAVOR_TEST_USETHREADS_H
#define KAVOR_TEST_USETHREADS_H

#include "base/threads.h"

/* one thread, as many as this machine's cores and more than it has */
const int ThreadCounts[] = {1, 2, 3, 4, 7};

/* the pool at n threads for one scope, one thread after it; its workers
   start at once, so that their storage is counted before what a test
   counts */
struct Pooled {
    explicit Pooled(int n)
    {
        StartPool(n);
        RunChunks(2, [](void *, long, int) {}, nullptr);
    }
    ~Pooled() { StopPool(); }
};

#endif
