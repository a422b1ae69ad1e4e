/* test_thread_runs.cpp: a whole run gives the same console, files and exit
 * code at every thread count: the examples, the fuzzer's seeds and
 * regressions, and inputs large enough that every shared phase cuts its
 * work into many chunks and waves (the field's points, the grid's cells,
 * the influence rows, the arranged rows and the block updates of the
 * solver's deferred steps)
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "harness.h"
#include "tests/usethreads.h"

/* everything a run leaves: exit code, console and each file's bytes */
static std::vector<std::string> Run(const std::string &input, int threads, const std::string &limits = "")
{
    Scratch d;
    Outcome o = d.KavorOn(input, limits + "KAVOR_THREADS=" + std::to_string(threads));
    std::vector<std::string> all = {std::to_string(o.rc), o.out, o.err};
    for (const std::string &f : d.Files())
        all.push_back(f + "\n" + d.Read(f));
    return all;
}

static void ExpectSameAtEveryCount(const std::string &name, const std::string &input)
{
    std::vector<std::string> want = Run(input, 1);
    for (int t : ThreadCounts)
        if (t > 1) {
            EXPECT_TRUE(Run(input, t) == want) << name << " at " << t << " threads";
        }
}

TEST(ThreadRuns, FilesOfTheProjectAsAtOneThread)
{
    for (const std::string &dir : {std::string(KAVOR_EXAMPLES), std::string(KAVOR_REGRESSIONS),
                                   std::string(KAVOR_REGRESSIONS) + "/../seeds"})
        for (const std::string &f : DirFiles(dir))
            if (f.size() > 4 && f.compare(f.size() - 4, 4, ".dat") == 0) {
                std::ifstream in(dir + "/" + f, std::ios::binary);
                ExpectSameAtEveryCount(f, std::string(std::istreambuf_iterator<char>(in), {}));
            }
}

TEST(ThreadRuns, ManyChunksAsAtOneThread)
{
    /* a fine grid over the holed square: some 200 chunks of points in four
       waves, and six waves of cells */
    ExpectSameAtEveryCount("fine grid", "holed square\n16 -200000\n" + std::string(HOLED_SQUARE));
    /* 3000 listed points, some outside, some on nodes */
    std::string pts;
    for (int i = 0; i < 3000; i++)
        pts += std::to_string(-0.5 + 5.0 * ((i * 37) % 3000) / 3000) + " " +
               std::to_string(-0.5 + 5.0 * ((i * 91) % 3001) / 3001) + "\n";
    pts += "1.5 1.5\n2 2.6\n";
    ExpectSameAtEveryCount("listed points", "holed square, points\n16 3002\n" + std::string(HOLED_SQUARE) + pts);
    /* 600 nodes of every class: a deferred solve of many blocks, rows of
       every kind to arrange, a grid */
    std::string ring = Ring(1, 600, false, [](int i, double x, double y) {
        return NodeBc{i % 3 == 2 && i % 9 != 8 ? 2 : i % 3, i % 3 == 1 ? 2 * (x * x - y * y) : x * x - y * y};
    });
    ExpectSameAtEveryCount("ring of 600", "ring\n600 -3000\n" + ring);
}

TEST(ThreadRuns, ThreadsThatCannotStartAreDoneWithout)
{
    SKIP_IF_SANITIZED();
    /* the address space holds some of the 1023 workers' stacks of 512 KB:
       the run goes on with the threads that started, silently; the stack
       size the shell gives (ulimit -s, the system's default for a thread)
       is not theirs, so a limit of 1 GB a stack starts three all the same */
    std::string in = "holed square\n16 -20000\n" + std::string(HOLED_SQUARE);
    std::vector<std::string> want = ::Run(in, 1);
    EXPECT_TRUE(::Run(in, 1024, "ulimit -s 8192; ulimit -v 400000; ") == want) << "some threads";
    EXPECT_TRUE(::Run(in, 3, "ulimit -s 1000000; ulimit -v 600000; ") == want) << "stacks of their own size";
}

TEST(ThreadRuns, AThousandThreadsUnderTwoGigabytesAsOne)
{
    SKIP_IF_SANITIZED();
    /* 1024 threads of the system's 8 MB stacks took the 2 GB of address
       space, the field's rows then failing with error 829; their own small
       stacks leave it to the run, which completes as at one thread */
    std::ifstream f(std::string(KAVOR_EXAMPLES) + "/cylinders.dat", std::ios::binary);
    std::string in((std::istreambuf_iterator<char>(f)), {});
    std::vector<std::string> want = ::Run(in, 1);
    EXPECT_TRUE(::Run(in, 1024, "ulimit -s 8192; ulimit -v 2000000; ") == want);
}
