/* test_startup.cpp: a run started with closed standard streams writes the
 * same result files as any other run
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>

#include "harness.h"

/* a square with a grid of about 30 points: every result file is written */
static const char *GridRun = "t\n4 -30\n0 0 0 0\n1 0 0 1\n1 1 0 1\n0 1 3 0\n";

/* a net area of 4% with 2147483647 grid points: error 820 while the grid is
   counted, with KAVOR.V2D created and empty */
static const char *TooFine = "dense\n8 -2147483647\n0 0 0 0\n10 0 0 0\n10 10 0 0\n0 10 3 0\n"
                             "0.1 0.1 1 0\n0.1 9.9 1 0\n9.9 9.9 1 0\n9.9 0.1 1 0\n";

/* runs the program on the input in d with the shell redirections given,
   such as "2>&-"; the exit code */
static int RunWith(const Scratch &d, const std::string &input, const std::string &redirect)
{
    d.Write("in.dat", input);
    std::string cmd = "cd '" + d.dir + "' && exec '" KAVOR_EXE "' in.dat " + redirect;
    int st = std::system(cmd.c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

TEST(Startup, ClosedStandardStreamsLeaveTheFilesAlone)
{
    Scratch ref;
    ASSERT_EQ(RunWith(ref, GridRun, ">/dev/null 2>&1"), 0);
    std::vector<std::string> files = ref.Files();
    ASSERT_EQ(files.size(), 7u); /* in.dat and six result files */
    for (const char *r : {"<&-", ">&- 2>/dev/null", "2>&- >/dev/null", "<&- >&- 2>&-"}) {
        Scratch d;
        EXPECT_EQ(RunWith(d, GridRun, r), 0) << r;
        EXPECT_EQ(d.Files(), files) << r;
        for (const auto &f : files)
            EXPECT_EQ(d.Read(f), ref.Read(f)) << r << ": " << f;
    }
    /* the fatal message of a run that fails while KAVOR.V2D is open */
    for (const char *r : {"2>&- >/dev/null", ">&- 2>/dev/null"}) {
        Scratch d;
        EXPECT_EQ(RunWith(d, TooFine, r), 1) << r;
        EXPECT_EQ(d.Read("KAVOR.V2D"), "") << r;
        EXPECT_EQ(d.Read("KAVOR.OUT").find("Fatal"), std::string::npos) << r;
    }
}
