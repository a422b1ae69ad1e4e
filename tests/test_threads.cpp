/* test_threads.cpp: the thread count from KAVOR_THREADS and from fake
 * control group trees, and the pool's chunked jobs at several counts
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <sched.h>
#include <string>
#include <thread>
#include <vector>

#include "base/diag.h"
#include "base/threads.h"
#include "model/model.h"
#include "harness.h"
#include "tests/usethreads.h"

/* the processors of this process's affinity mask */
static int Allowed(void)
{
    cpu_set_t set;
    EXPECT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    return CPU_COUNT(&set);
}

/* a fake tree: /proc/self/cgroup, the mounts (by default the version 2
   hierarchy on /sys/fs/cgroup and the cpu controller's version 1 hierarchy
   on /sys/fs/cgroup/cpu) and the group's files */
static const char *const Mounts = "30 23 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw,nsdelegate\n"
                                  "33 32 0:30 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu,cpuacct\n";

static void Tree(const Scratch &d, const std::string &cgroup, const std::vector<std::string> &files,
                 const char *mounts = Mounts)
{
    Shell(d, "mkdir -p proc/self sys/fs/cgroup/cpu/a/b sys/fs/cgroup/a/b 'sys/fs/cgroup/cpu,cpuacct/a/b' "
             "sys/fs/cgroup/unified/a/b");
    d.Write("proc/self/cgroup", cgroup);
    d.Write("proc/self/mountinfo", mounts);
    for (size_t i = 0; i + 1 < files.size(); i += 2)
        d.Write(files[i], files[i + 1]);
}

TEST(Threads, CountFromTheVariableAndTheGroup)
{
    int n = Allowed();
    struct {
        const char *name, *env, *cgroup;
        std::vector<std::string> files;
        int want; /* 0: the affinity mask's count */
        const char *mounts = Mounts;
    } cases[] = {
        {"no group, no variable", NULL, "", {}, 0},
        {"the variable", "3", "0::/a/b\n", {"sys/fs/cgroup/a/b/cpu.max", "100000 100000\n"}, 3},
        {"more threads than processors", "7", "", {}, 7},
        {"the largest", "1024", "", {}, 1024},
        {"above the largest: unset", "1025", "", {}, 0},
        {"zero: unset", "0", "", {}, 0},
        {"negative: unset", "-2", "", {}, 0},
        {"empty: unset", "", "", {}, 0},
        {"trailing text: unset", "2x", "", {}, 0},
        {"blank first: unset", " 2", "", {}, 0},
        {"not a number: unset", "all", "", {}, 0},
        {"huge: unset", "99999999999999999999", "", {}, 0},
        {"v2 quota of one", NULL, "0::/a/b\n", {"sys/fs/cgroup/a/b/cpu.max", "100000 100000\n"}, 1},
        {"v2 quota of 1.5 rounds up", NULL, "0::/a/b\n", {"sys/fs/cgroup/a/b/cpu.max", "150000 100000\n"}, 2},
        {"v2 no quota", NULL, "0::/a/b\n", {"sys/fs/cgroup/a/b/cpu.max", "max 100000\n"}, 0},
        {"v2 quota of a parent", NULL, "0::/a/b\n",
         {"sys/fs/cgroup/a/b/cpu.max", "max 100000\n", "sys/fs/cgroup/a/cpu.max", "50000 100000\n"}, 1},
        {"v2 quota above the mask", NULL, "0::/a/b\n", {"sys/fs/cgroup/a/b/cpu.max", "100000000 1000\n"}, 0},
        {"v2 garbage", NULL, "0::/a/b\n", {"sys/fs/cgroup/a/b/cpu.max", "x\n"}, 0},
        {"v1 quota", NULL, "4:cpu,cpuacct:/a/b\n3:memory:/a\n",
         {"sys/fs/cgroup/cpu/a/b/cpu.cfs_quota_us", "100000\n", "sys/fs/cgroup/cpu/a/b/cpu.cfs_period_us",
          "100000\n"},
         1},
        {"v1 no quota", NULL, "4:cpu,cpuacct:/a/b\n",
         {"sys/fs/cgroup/cpu/a/b/cpu.cfs_quota_us", "-1\n", "sys/fs/cgroup/cpu/a/b/cpu.cfs_period_us", "100000\n"},
         0},
        {"v1 cpuset alone is no cpu controller", NULL, "4:memory,cpuset:/a/b\n",
         {"sys/fs/cgroup/cpu/a/b/cpu.cfs_quota_us", "100000\n", "sys/fs/cgroup/cpu/a/b/cpu.cfs_period_us",
          "100000\n"},
         0},
        /* the mounts where mountinfo puts them: a hybrid system's version 2
           hierarchy on /sys/fs/cgroup/unified, a version 1 controller on
           a joint mount, and a group that is the root of its mount */
        {"v2 mounted elsewhere", NULL, "0::/a/b\n",
         {"sys/fs/cgroup/unified/a/b/cpu.max", "100000 100000\n", "sys/fs/cgroup/a/b/cpu.max", "max 100000\n"},
         1,
         "42 32 0:39 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw\n"},
        {"v1 on a joint mount", NULL, "4:cpu,cpuacct:/a/b\n",
         {"sys/fs/cgroup/cpu,cpuacct/a/cpu.cfs_quota_us", "100000\n", "sys/fs/cgroup/cpu,cpuacct/a/cpu.cfs_period_us",
          "100000\n"},
         1,
         "33 32 0:30 / /sys/fs/cgroup/cpu,cpuacct rw - cgroup cgroup rw,cpu,cpuacct\n"},
        {"v2, the group mounted as the root", NULL, "0::/a/b\n",
         {"sys/fs/cgroup/cpu.max", "200000 100000\n", "sys/fs/cgroup/a/b/cpu.max", "100000 100000\n"},
         2,
         "30 23 0:26 /a/b /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"},
        {"no mounts", NULL, "0::/a/b\n", {"sys/fs/cgroup/a/b/cpu.max", "100000 100000\n"}, 0, ""},
    };
    for (auto &c : cases) {
        Scratch d;
        Tree(d, c.cgroup, c.files, c.mounts);
        int want = c.want ? std::min(c.want, c.env ? 1024 : n) : n;
        EXPECT_EQ(ThreadCount(d.dir.c_str(), c.env), want) << c.name;
    }
}

/* a job: chunk k of 1000 values writes its own stretch and its own sum of
   squares, in a scratch block per thread */
struct Job {
    double *out, *sums;
    long n, chunk;
    char *scratch; /* per thread */
    int *used;     /* per thread: chunks run */
};

static void Square(void *ctx, long k, int t)
{
    Job *j = (Job *)ctx;
    double s = 0;
    for (long i = k * j->chunk; i < std::min(j->n, (k + 1) * j->chunk); i++) {
        j->out[i] = (double)i * i / 7.0;
        s += j->out[i];
    }
    j->sums[k] = s;
    j->scratch[t * 64] = 1;
    j->used[t]++;
}

TEST(Threads, PoolGivesTheSameResultsAtEveryCount)
{
    const long n = 100003, chunk = 997, nchunk = (n + chunk - 1) / chunk;
    std::vector<double> want;
    for (int threads : ThreadCounts) {
        StartPool(threads);
        ASSERT_EQ(PoolThreads(), threads);
        for (int rep = 0; rep < 20; rep++) {
            std::vector<double> out(n), sums(nchunk);
            std::vector<char> scratch(threads * 64);
            std::vector<int> used(threads);
            Job j{out.data(), sums.data(), n, chunk, scratch.data(), used.data()};
            RunChunks(nchunk, Square, &j);
            int total = 0;
            for (int t = 0; t < threads; t++)
                total += j.used[t];
            EXPECT_EQ(total, nchunk);
            out.insert(out.end(), sums.begin(), sums.end());
            if (want.empty())
                want = out;
            ASSERT_EQ(0, std::memcmp(out.data(), want.data(), want.size() * sizeof(double))) << threads;
        }
        RunChunks(0, Square, NULL); /* an empty job returns at once */
        StopPool();
        EXPECT_EQ(PoolThreads(), 1);
    }
}

/* a job in waves: every chunk writes its own slot of the wave, and the
   caller collects the slots in chunk order after each wave */
struct Waves {
    long wave;
    std::vector<long> slot, order;
};

static void Fill(void *ctx, long k, int)
{
    Waves *w = (Waves *)ctx;
    w->slot[k % w->wave] = k * k;
}

static void Collect(void *ctx, long k)
{
    Waves *w = (Waves *)ctx;
    w->order.push_back(w->slot[k % w->wave]);
}

TEST(Threads, WavesHandTheirChunksOverInOrder)
{
    for (int threads : {1, 2, 3, 7})
        for (long nchunk : {0L, 1L, 5L, 64L, 65L, 200L}) {
            StartPool(threads);
            Waves w{8, std::vector<long>(8), {}};
            RunWaves(nchunk, w.wave, Fill, Collect, &w);
            StopPool();
            ASSERT_EQ((long)w.order.size(), nchunk);
            for (long k = 0; k < nchunk; k++)
                EXPECT_EQ(w.order[k], k * k) << threads << " threads, chunk " << k << " of " << nchunk;
        }
}

/* chunks that fail: the caller gets the error of the lowest failing chunk,
   as one thread meets it first, whichever thread ran it, and the pool
   takes the next job whole */
TEST(Threads, AChunksErrorReachesTheCaller)
{
    struct Job {
        std::atomic<long> ran{0};
        long lo, hi; /* chunks lo and hi fail */
    };
    for (int n : ThreadCounts) {
        Pooled p(n);
        for (long lo : {0L, 5L, 37L}) {
            Job j;
            j.lo = lo, j.hi = lo + 3;
            Failure e{0, ""};
            try {
                RunChunks(
                    200,
                    [](void *ctx, long k, int) {
                        Job *j = (Job *)ctx;
                        j->ran++;
                        if (k == j->lo || k == j->hi)
                            throw Failure{(int)k, "chunk " + std::to_string(k)};
                    },
                    &j);
            } catch (const Failure &f) {
                e = f;
            }
            EXPECT_EQ(e.code, (int)lo) << n << " threads";
            EXPECT_EQ(e.msg, "chunk " + std::to_string(lo)) << n << " threads";
            EXPECT_GE(j.ran.load(), lo + 1) << n << " threads"; /* every chunk below it ran */
            Job all;
            all.lo = all.hi = -1;
            RunChunks(100, [](void *ctx, long, int) { ((Job *)ctx)->ran++; }, &all);
            EXPECT_EQ(all.ran.load(), 100) << n << " threads";
        }
    }
}

/* a run whose stop hook may be asked on its own thread alone (the
   interpreter's handlers): while the caller waits for a worker's long
   chunk it asks its poll, the hook says stop, and the worker stops at its
   next point; the job ends with Stopped instead of running on.  The same
   with the work's owner: a kernel that is not given the run stops too */
TEST(Threads, AWaitingCallerPollsAndTheWorkersStop)
{
    Pooled p(2);
    for (bool kernel : {false, true}) {
        SCOPED_TRACE(kernel ? "StopHere" : "StopPoint");
        struct Job {
            ::Run R;
            bool kernel;
            std::atomic<int> asked{0}, longRuns{0};
            std::atomic<bool> timedOut{false};
        } j;
        j.kernel = kernel;
        j.R.Out = j.R.Err = NULL;
        j.R.Stop = [](void *ctx) { return ++((Job *)ctx)->asked >= 3; };
        j.R.StopCtx = &j;
        const void *owner = SetWorkOwner(&j.R);
        WaitPoll before = SetWaitPoll({[](void *r) { PollStop((const ::Run *)r); }, &j.R});
        bool stopped = false;
        try {
            RunChunks(
                8,
                [](void *ctx, long, int t) {
                    Job *j = (Job *)ctx;
                    if (t == 0) { /* the caller's chunks are short: it soon waits */
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                        return;
                    }
                    j->longRuns++;
                    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                    while (std::chrono::steady_clock::now() < end) {
                        j->kernel ? StopHere() : StopPoint(&j->R);
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }
                    j->timedOut = true;
                },
                &j);
        } catch (const Stopped &) {
            stopped = true;
        }
        SetWaitPoll(before);
        SetWorkOwner(owner);
        EXPECT_GE(j.longRuns.load(), 1) << "no chunk ran on the worker";
        EXPECT_TRUE(stopped);
        EXPECT_FALSE(j.timedOut.load());
        EXPECT_GE(j.asked.load(), 3);
    }
}
