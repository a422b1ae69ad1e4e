/* threads.cpp: the thread count and the pool of workers.
 *
 * The pool is POSIX threads with stacks of their own size (the chunks
 * need little, and a thousand threads of the system's default 8 MB would
 * take the address space a run needs) around one mutex and two condition
 * variables: a job is published with a generation number, each worker
 * takes chunks by a shared counter under the mutex until none is left, and
 * the last to finish wakes the caller.  Which thread runs a chunk varies;
 * what a chunk computes does not, so results never depend on the count.
 *
 * A chunk that ends its run with an error hands it to the job: no chunk
 * starts after it, those already started finish, and the caller rethrows
 * the error of the lowest chunk that failed, which is the one a single
 * thread would have met first (chunks start in order, so every chunk below
 * a failed one has started).  The runs of a process share the pool, one
 * job at a time.
 */
#include "base/threads.h"
#include "base/check.h"

#include <atomic>
#include <cassert>
#include <cerrno>
#include <climits>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <sched.h>
#include <pthread.h>

#include "base/cgroup.h"
#include "base/diag.h"

enum { MAXTHREADS = 1024, LINE = 4096 };

/* the value of KAVOR_THREADS, 0 when it is not a whole number 1..1024 */
static int ParseThreads(const char *s)
{
    if (!s || *s < '0' || *s > '9')
        return 0;
    errno = 0;
    char *end;
    long v = std::strtol(s, &end, 10);
    return errno == 0 && *end == '\0' && v >= 1 && v <= MAXTHREADS ? (int)v : 0;
}

/* the processors of the affinity mask, at least 1 */
static int AffinityCpus(void)
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    int n = CPU_COUNT(&set);
    return n > 0 ? n : 1;
}

/* the processors a quota of q microseconds per period p allows, rounded up;
   0 for no quota */
static int QuotaCpus(long long q, long long p)
{
    if (q <= 0 || p <= 0)
        return 0;
    long long n = (q + p - 1) / p;
    return n > MAXTHREADS ? MAXTHREADS : (int)n;
}

/* lowers *ctx (0 while no quota is known) to the processors of the quota
   in the group directory dir: cpu.max ("max" or a quota, then a period) in
   version 2, cpu.cfs_quota_us over cpu.cfs_period_us in version 1 */
static void DirCpus(const char *dir, int v2, void *ctx)
{
    char path[LINE + 32], word[32];
    long long q = 0, p = 0;
    if (v2) {
        std::snprintf(path, sizeof path, "%s/cpu.max", dir);
        if (FILE *f = std::fopen(path, "r")) {
            if (std::fscanf(f, "%31s %lld", word, &p) == 2 && std::strcmp(word, "max") != 0)
                q = std::atoll(word);
            std::fclose(f);
        }
    } else {
        std::snprintf(path, sizeof path, "%s/cpu.cfs_quota_us", dir);
        if (FILE *f = std::fopen(path, "r")) {
            if (std::fscanf(f, "%lld", &q) != 1)
                q = 0;
            std::fclose(f);
        }
        std::snprintf(path, sizeof path, "%s/cpu.cfs_period_us", dir);
        if (FILE *f = std::fopen(path, "r")) {
            if (std::fscanf(f, "%lld", &p) != 1)
                p = 0;
            std::fclose(f);
        }
    }
    int *best = (int *)ctx, n = QuotaCpus(q, p);
    if (n > 0 && (*best == 0 || n < *best))
        *best = n;
}

int CgroupCpus(const char *root)
{
    /* the smallest quota of the process's group and the groups above it,
       in either hierarchy */
    int best = 0;
    VisitCgroup(root, "cpu", DirCpus, &best);
    return best;
}

int ThreadCount(const char *root, const char *env)
{
    int n = ParseThreads(env);
    if (n > 0)
        return n;
    n = AffinityCpus();
    int q = CgroupCpus(root);
    return q > 0 && q < n ? q : n;
}

/* the pool: its threads, the job in hand and the counts under the lock,
   and the lock of the callers, which take the pool one job at a time.  It
   lives in static storage that no destructor visits: a process that exits
   with its workers asleep on the condition variable must not destroy it
   under them. */
struct PoolState {
    std::mutex m, caller;
    std::condition_variable work, done;
    pthread_t worker[MAXTHREADS - 1]; /* n - 1 of them once started */
    std::atomic<int> n{1}; /* threads, the caller counted: set between jobs */
    int busy = 0;
    bool started = false, stop = false;
    long gen = 0, next = 0, nchunk = 0;
    ChunkFn fn = NULL;
    void *ctx = NULL;
    const void *owner = NULL;   /* the caller's owner of its work */
    long failed = -1;           /* the lowest chunk that failed, -1 none */
    std::exception_ptr error;   /* and its error */
};
alignas(PoolState) static unsigned char PoolBytes[sizeof(PoolState)];
static PoolState &Pool = *new (PoolBytes) PoolState;

/* takes chunks of the current job until none is left or one has failed;
   t the thread */
static void TakeChunks(std::unique_lock<std::mutex> &lk, int t)
{
    while (Pool.next < Pool.nchunk && Pool.failed < 0) {
        long k = Pool.next++;
        lk.unlock();
        std::exception_ptr e;
        try {
            Pool.fn(Pool.ctx, k, t);
        } catch (...) {
            e = std::current_exception();
        }
        lk.lock();
        if (e && (Pool.failed < 0 || k < Pool.failed))
            Pool.failed = k, Pool.error = e;
    }
}

/* set on the pool's workers; the calling thread's poll while it waits;
   the owner of its work */
static thread_local bool Worker = false;
static thread_local WaitPoll Poll = {NULL, NULL};
static thread_local const void *Owner = NULL;

const void *SetWorkOwner(const void *owner)
{
    const void *old = Owner;
    Owner = owner;
    return old;
}

const void *WorkOwner(void)
{
    return Owner;
}

bool OnWorker(void)
{
    return Worker;
}

WaitPoll SetWaitPoll(WaitPoll p)
{
    WaitPoll old = Poll;
    Poll = p;
    return old;
}

/* a worker: sleeps until a new job or the stop, and helps with each job */
static void Work(int t, long seen)
{
    Worker = true;
    std::unique_lock<std::mutex> lk(Pool.m);
    for (;;) {
        Pool.work.wait(lk, [&] { return Pool.stop || Pool.gen != seen; });
        if (Pool.stop)
            return;
        seen = Pool.gen;
        Pool.busy++;
        Owner = Pool.owner;
        TakeChunks(lk, t);
        Owner = NULL;
        if (--Pool.busy == 0)
            Pool.done.notify_all();
    }
}

/* ends the workers and waits for them; the caller holds the pool */
static void StopWorkers(void)
{
    if (!Pool.started)
        return;
    {
        std::lock_guard<std::mutex> lk(Pool.m);
        Pool.stop = true;
    }
    Pool.work.notify_all();
    for (int t = 1; t < Pool.n; t++)
        pthread_join(Pool.worker[t - 1], NULL);
    Pool.started = false;
}

void StartPool(int n)
{
    std::lock_guard<std::mutex> turn(Pool.caller);
    StopWorkers();
    Pool.n = n < 1 ? 1 : n > MAXTHREADS ? MAXTHREADS : n;
}

/* starts the n - 1 workers, each waiting for the job after the current one.
   A thread the system cannot give (its stack beyond a memory limit, too
   many processes) is no error: the pool goes on with those that started,
   the caller alone when none did, and as every count gives the same bytes
   nothing is said */
/* the stack of a worker: its chunks take some tens of KB at most, a
   sanitizer's some times more */
#if KAVOR_SANITIZE
static const size_t WorkerStack = (size_t)8 << 20;
#else
static const size_t WorkerStack = (size_t)512 << 10;
#endif

/* a worker's start: its number, and the generation it has seen */
struct WorkerStart {
    int t;
    long seen;
};
static WorkerStart Starts[MAXTHREADS];

static void *StartWorker(void *arg)
{
    const WorkerStart *w = (const WorkerStart *)arg;
    Work(w->t, w->seen);
    return NULL;
}

static void StartWorkers(void)
{
    Pool.stop = false;
    pthread_attr_t a;
    bool sized = pthread_attr_init(&a) == 0;
    if (sized && pthread_attr_setstacksize(&a, WorkerStack) != 0) {
        pthread_attr_destroy(&a);
        sized = false;
    }
    for (int t = 1; t < Pool.n; t++) {
        Starts[t] = WorkerStart{t, Pool.gen};
        if (pthread_create(&Pool.worker[t - 1], sized ? &a : NULL, StartWorker, &Starts[t]) != 0) {
            Pool.n = t;
            break;
        }
    }
    if (sized)
        pthread_attr_destroy(&a);
    Pool.started = true;
}

int PoolThreads(void)
{
    return Pool.n;
}

void RunChunks(long nchunk, ChunkFn fn, void *ctx)
{
    std::lock_guard<std::mutex> turn(Pool.caller);
    if (Pool.n == 1 || nchunk < 2) { /* nothing to share */
        for (long k = 0; k < nchunk; k++)
            fn(ctx, k, 0);
        return;
    }
    if (!Pool.started)
        StartWorkers();
    if (Pool.n == 1) { /* no worker could be started */
        for (long k = 0; k < nchunk; k++)
            fn(ctx, k, 0);
        return;
    }
    std::unique_lock<std::mutex> lk(Pool.m);
    assert(Pool.busy == 0 && (Pool.next >= Pool.nchunk || Pool.failed >= 0)); /* one job at a time */
    Pool.fn = fn, Pool.ctx = ctx, Pool.nchunk = nchunk, Pool.next = 0;
    Pool.failed = -1, Pool.error = nullptr;
    Pool.owner = Owner;
    Pool.gen++;
    Pool.busy++;
    lk.unlock();
    Pool.work.notify_all();
    lk.lock();
    TakeChunks(lk, 0);
    Pool.busy--;
    /* the caller's poll while the last chunks run on the workers */
    while (Poll.fn && !Pool.done.wait_for(lk, std::chrono::milliseconds(20), [] { return Pool.busy == 0; })) {
        lk.unlock();
        Poll.fn(Poll.ctx);
        lk.lock();
    }
    Pool.done.wait(lk, [] { return Pool.busy == 0; });
    if (Pool.failed >= 0) {
        std::exception_ptr e = Pool.error;
        Pool.error = nullptr;
        std::rethrow_exception(e);
    }
}

/* the chunks of one wave: the job's chunks from k0 on */
struct Wave {
    ChunkFn fn;
    void *ctx;
    long k0;
};

static void WaveChunk(void *ctx, long k, int t)
{
    Wave *w = (Wave *)ctx;
    w->fn(w->ctx, w->k0 + k, t);
}

void RunWaves(long nchunk, long wave, ChunkFn fn, DoneFn done, void *ctx)
{
    KAVOR_CHECK(wave >= 1 && nchunk >= 0, "a wave of one chunk or more");
    for (long k0 = 0; k0 < nchunk; k0 += wave) {
        long k1 = k0 + wave < nchunk ? k0 + wave : nchunk;
        Wave w = {fn, ctx, k0};
        RunChunks(k1 - k0, WaveChunk, &w);
        for (long k = k0; k < k1; k++)
            done(ctx, k);
    }
}

long WaveChunks(void)
{
    return Pool.n * 4L > 64 ? Pool.n * 4L : 64;
}

void StopPool(void)
{
    std::lock_guard<std::mutex> turn(Pool.caller);
    StopWorkers();
    Pool.n = 1;
}
