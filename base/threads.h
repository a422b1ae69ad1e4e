/* threads.h: the thread count of a run and a pool of worker threads.
 *
 * The count is KAVOR_THREADS when it is set to a whole number from 1 to
 * 1024, otherwise the processors the process may use: those of its
 * affinity mask, fewer when its control group's cpu.max quota (version 2)
 * or cpu.cfs_quota_us over cpu.cfs_period_us (version 1) allows fewer, a
 * quota rounded up.  Any other value of KAVOR_THREADS (empty, zero,
 * negative, not a number, trailing text, above 1024) counts as unset.
 *
 * The pool runs a routine over the chunks of a range, each chunk a fixed
 * stretch that does not depend on the thread count; its workers sleep on a
 * condition variable between jobs and never spin.  The caller takes part
 * in every job.  The workers start with the first job that has two chunks
 * or more, after the model's memory reports, which so stay the same at
 * every thread count; their table is static.  A chunk's working
 * storage belongs to the chunk, not to the thread that runs it.
 */
#ifndef KAVOR_THREADS_H
#define KAVOR_THREADS_H

#include <cstddef>

/* the thread count: KAVOR_THREADS when valid (see above), else the
   processors allowed; the group's files are read under root ("" for the
   running system), the variable's text is env (NULL when unset) */
int ThreadCount(const char *root, const char *env);

/* the quota of processors of the process's control group, rounded up;
   0 when there is none */
int CgroupCpus(const char *root);

/* the routine of a job: chunk k of the range, run by thread t */
typedef void (*ChunkFn)(void *ctx, long k, int t);

/* sets the pool to n threads, the caller counted: n - 1 workers, started
   by the first job that can use them; between the jobs of any run */
void StartPool(int n);

/* the pool's thread count, 1 before StartPool */
int PoolThreads(void);

/* runs fn(ctx, k, t) for every chunk k of 0..nchunk-1, t the thread that
   runs it; returns when every chunk is done.  A chunk that throws ends the
   job: no chunk starts after it, and once those started are done the error
   of the lowest chunk that threw is rethrown here, on the caller's thread.
   Callers on several threads take the pool one job at a time; fn must not
   call it. */
void RunChunks(long nchunk, ChunkFn fn, void *ctx);

/* the routine that takes the results of chunk k, on the caller's thread */
typedef void (*DoneFn)(void *ctx, long k);

/* runs fn over the chunks 0..nchunk-1 in waves of at most wave chunks;
   after each wave, done(ctx, k) for each chunk of the wave in order, on
   the caller's thread: where results are written or shown in order; an
   error of a chunk or of done ends it */
void RunWaves(long nchunk, long wave, ChunkFn fn, DoneFn done, void *ctx);

/* the chunks of a wave: 64, or 4 for each thread when that is more, so
   that the threads' last chunks end close together */
long WaveChunks(void);

/* ends the workers and waits for them */
void StopPool(void);

/* whether the calling thread is one of the pool's workers */
bool OnWorker(void);

/* the owner of the calling thread's work (a run), NULL none: a caller sets
   its own, and a job's chunks run with their caller's on every thread, so
   that a routine deep in a chunk finds the run it works for.  Returns the
   owner it replaces. */
const void *SetWorkOwner(const void *owner);
const void *WorkOwner(void);

/* the poll of the calling thread: while it waits for the workers of its
   job it calls fn(ctx) every 20 ms (a run's stop check that only this
   thread may make, which lets the workers stop at their next point);
   fn NULL none.  Returns the poll it replaces. */
struct WaitPoll {
    void (*fn)(void *ctx);
    void *ctx;
};
WaitPoll SetWaitPoll(WaitPoll p);

#endif
