/* test_startup.cpp: a run started with closed standard streams writes the
 * same result files as any other run; the memory cap and the control
 * group's limit it reads
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "base/diag.h"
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
    ASSERT_EQ(files.size(), 8u); /* in.dat and seven result files */
    for (const char *r : {"<&- >/dev/null 2>&1", ">&- 2>/dev/null", "2>&- >/dev/null", "<&- >&- 2>&-"}) {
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

TEST(Startup, NoStandInForAClosedStreamEndsTheRun)
{
    /* /dev/null hidden under an empty /dev in a namespace of the test's own */
    if (std::system("unshare -rm sh -c 'mount -t tmpfs none /dev' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no user and mount namespaces here";
    Scratch d;
    d.Write("in.dat", GridRun);
    std::string cmd = "unshare -rm sh -c 'mount -t tmpfs none /dev && cd \"" + d.dir + "\" && exec \"" KAVOR_EXE
                      "\" in.dat 2>&- >.stdout'";
    int st = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 1);
    EXPECT_EQ(d.Read(".stdout"), "");
    EXPECT_EQ(d.Files(), std::vector<std::string>{"in.dat"});
}

/* writes a file of a sample system tree, making its directories */
static void Put(const Scratch &d, const std::string &name, const std::string &text)
{
    for (size_t at = name.find('/'); at != std::string::npos; at = name.find('/', at + 1))
        mkdir(d.Path(name.substr(0, at)).c_str(), 0755);
    d.Write(name, text);
}

static const std::string V2Mount = "30 23 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw,nsdelegate\n";
static const std::string V1Mount = "36 32 0:33 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n";

/* a mount line of 4095 characters and more (an overlay's long option list)
   whose rest, were it read as a line of its own, would be a cgroup2 mount
   of the directory "other" */
static std::string LongMount()
{
    std::string head = "21 1 0:40 / / rw - overlay overlay rw,lowerdir=";
    return head + std::string(4095 - head.size(), 'x') + " 99 1 0:50 / /sys/fs/cgroup/other rw - cgroup2 cgroup2 rw\n";
}

TEST(MemoryCap, CgroupLimitOfSampleSystems)
{
    const uint64_t None = UINT64_MAX;
    struct {
        const char *name;
        std::vector<std::pair<std::string, std::string>> files;
        uint64_t limit;
    } cases[] = {
        {"no control groups", {}, None},
        {"v2, the container's own namespace",
         {{"proc/self/cgroup", "0::/\n"},
          {"proc/self/mountinfo", "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n" + V2Mount},
          {"sys/fs/cgroup/memory.max", "536870912\n"}},
         536870912},
        {"v2 without a limit",
         {{"proc/self/cgroup", "0::/\n"}, {"proc/self/mountinfo", V2Mount}, {"sys/fs/cgroup/memory.max", "max\n"}},
         None},
        /* a limit on an ancestor holds for the group below it */
        {"v2, a limit on the parent",
         {{"proc/self/cgroup", "0::/user.slice/run.scope\n"},
          {"proc/self/mountinfo", V2Mount},
          {"sys/fs/cgroup/user.slice/run.scope/memory.max", "max\n"},
          {"sys/fs/cgroup/user.slice/memory.max", "1073741824\n"}},
         1073741824},
        {"v2, the lower of group and parent",
         {{"proc/self/cgroup", "0::/a/b\n"},
          {"proc/self/mountinfo", V2Mount},
          {"sys/fs/cgroup/a/b/memory.max", "268435456\n"},
          {"sys/fs/cgroup/a/memory.max", "1073741824\n"}},
         268435456},
        /* the memory controller's own hierarchy; the root's "unlimited" is a
           large number */
        {"v1",
         {{"proc/self/cgroup", "5:cpu,cpuacct:/\n4:memory:/app\n1:name=systemd:/\n0::/\n"},
          {"proc/self/mountinfo", V1Mount},
          {"sys/fs/cgroup/memory/app/memory.limit_in_bytes", "2147483648\n"},
          {"sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"}},
         2147483648},
        /* a mount of the group itself (root /docker/c1), the point with a
           blank in its name */
        {"v1, the group mounted",
         {{"proc/self/cgroup", "4:memory:/docker/c1\n"},
          {"proc/self/mountinfo",
           "36 32 0:33 /docker/c1 /sys/fs/cgroup/mem\\040ory rw - cgroup cgroup rw,memory,hugetlb\n"},
          {"sys/fs/cgroup/mem ory/memory.limit_in_bytes", "104857600\n"}},
         104857600},
        /* a group that no longer has a directory: its ancestors are read */
        {"v1, the group's directory missing",
         {{"proc/self/cgroup", "4:memory:/jobs/77\n"},
          {"proc/self/mountinfo", V1Mount},
          {"sys/fs/cgroup/memory/jobs/memory.limit_in_bytes", "3221225472\n"}},
         3221225472},
        {"hybrid: the lower of v1 and v2",
         {{"proc/self/cgroup", "4:memory:/\n0::/\n"},
          {"proc/self/mountinfo", V1Mount + "42 32 0:39 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw\n"},
          {"sys/fs/cgroup/memory/memory.limit_in_bytes", "4294967296\n"},
          {"sys/fs/cgroup/unified/memory.max", "805306368\n"}},
         805306368},
        /* an overlong line skipped whole, lines that are not records, last
           lines without a line end */
        {"long, malformed and unterminated lines",
         {{"proc/self/cgroup", "garbage\n0::/"},
          {"proc/self/mountinfo", LongMount() + "junk\n" + V2Mount.substr(0, V2Mount.size() - 1)},
          {"sys/fs/cgroup/memory.max", "536870912\n"},
          {"sys/fs/cgroup/other/memory.max", "1048576\n"}},
         536870912},
        /* a cgroup2 mount whose limit belongs to no group of the process */
        {"v1 limit on another controller's mount",
         {{"proc/self/cgroup", "3:cpu:/\n"},
          {"proc/self/mountinfo", "33 32 0:30 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n"},
          {"sys/fs/cgroup/cpu/memory.limit_in_bytes", "1048576\n"}},
         None},
    };
    for (auto &c : cases) {
        Scratch d;
        for (auto &f : c.files)
            Put(d, f.first, f.second);
        EXPECT_EQ(CgroupLimit(d.dir.c_str()), c.limit) << c.name;
    }
}

/* the address-space limit after LimitMemory under the sample tree root,
   in a child that starts with the user's limit given (RLIM_INFINITY: none);
   the child's exit code tells whether it is want */
static void ExpectCap(const char *root, rlim_t user, rlim_t want)
{
    EXPECT_EXIT(
        {
            struct rlimit r;
            getrlimit(RLIMIT_AS, &r);
            r.rlim_cur = user;
            setrlimit(RLIMIT_AS, &r);
            LimitMemory(root);
            getrlimit(RLIMIT_AS, &r);
            std::exit(r.rlim_cur == want ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << "user " << user << " want " << want;
}

TEST(MemoryCapDeathTest, LimitIsTheSmallestOfMachineGroupAndUser)
{
    SKIP_IF_SANITIZED();
    const rlim_t phys = (rlim_t)sysconf(_SC_PHYS_PAGES) * (rlim_t)sysconf(_SC_PAGESIZE);
    const rlim_t group = 268435456, mb = 1048576;
    ASSERT_GT(phys, group);
    Scratch none, limited, above;
    Put(limited, "proc/self/cgroup", "0::/\n");
    Put(limited, "proc/self/mountinfo", V2Mount);
    Put(limited, "sys/fs/cgroup/memory.max", std::to_string(group) + "\n");
    Put(above, "proc/self/cgroup", "0::/\n");
    Put(above, "proc/self/mountinfo", V2Mount);
    Put(above, "sys/fs/cgroup/memory.max", std::to_string(2 * phys) + "\n");
    ExpectCap(none.dir.c_str(), RLIM_INFINITY, phys);
    ExpectCap(above.dir.c_str(), RLIM_INFINITY, phys);
    ExpectCap(limited.dir.c_str(), RLIM_INFINITY, group);
    ExpectCap(limited.dir.c_str(), group + mb, group);
    ExpectCap(limited.dir.c_str(), group - mb, group - mb); /* the user's own lower limit */
}
