/* plotbench.cpp: kavor_plot_bench, the time kavor-plot takes on a grid run
 * of many rows.
 *
 * It writes a square of side 1 with U = x given all round and a grid of
 * about --rows points, runs kavor on it once in a scratch directory, then
 * runs kavor-plot there --reps times and prints the median of its CPU
 * seconds (user and system, the operating system's own accounting of the
 * finished child), with the numbers of rows of KAVOR.V2D and KAVOR.TRI.
 *
 * kavor_plot_bench [--rows 1000000] [--reps 3] [--kavor PATH] [--plot PATH]
 *                  [--args "--vtk"] [--keep DIR]
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

/* the input: 40 points round the unit square, U = x, a grid of n points */
static std::string Input(long n)
{
    std::string s = "grid of " + std::to_string(n) + " points\n40 -" + std::to_string(n) + "\n";
    for (int k = 0; k < 40; k++) {
        int side = k / 10;
        double t = (k % 10) / 10.0;
        double x = side == 0 ? t : side == 1 ? 1 : side == 2 ? 1 - t : 0;
        double y = side == 0 ? 0 : side == 1 ? t : side == 2 ? 1 : 1 - t;
        char b[80];
        std::snprintf(b, sizeof b, "%.17g %.17g %d %.17g\n", x, y, k == 39 ? 3 : 0, x);
        s += b;
    }
    return s;
}

/* runs the shell command in dir; its CPU seconds, or -1 when it failed */
static double Run(const std::string &dir, const std::string &cmd)
{
    pid_t p = fork();
    if (p == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(127);
        execl("/bin/sh", "sh", "-c", (cmd + " >/dev/null 2>&1").c_str(), (char *)nullptr);
        _exit(127);
    }
    int st;
    struct rusage u;
    if (p < 0 || wait4(p, &st, 0, &u) != p || !WIFEXITED(st) || WEXITSTATUS(st) != 0)
        return -1;
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec * 1e-6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec * 1e-6;
}

/* the number of lines of a file */
static long Lines(const std::string &path)
{
    FILE *f = std::fopen(path.c_str(), "rb");
    long n = 0;
    for (int c; f && (c = std::getc(f)) != EOF;)
        n += c == '\n';
    if (f)
        std::fclose(f);
    return n;
}

int main(int argc, char **argv)
{
    long rows = 1000000;
    int reps = 3;
    std::string kavor = KAVOR_EXE, plot = KAVOR_PLOT_EXE, args, keep;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i], v = argv[i + 1];
        if (a == "--rows")
            rows = std::atol(v.c_str());
        else if (a == "--reps")
            reps = std::atoi(v.c_str());
        else if (a == "--kavor")
            kavor = v;
        else if (a == "--plot")
            plot = v;
        else if (a == "--args")
            args = v;
        else if (a == "--keep")
            keep = v;
    }
    if (argc % 2 == 0 || rows < 1 || reps < 1) {
        std::fprintf(stderr, "usage: kavor_plot_bench [--rows N] [--reps N] [--kavor PATH] [--plot PATH] "
                             "[--args ARGS] [--keep DIR]\n");
        return 1;
    }
    char tmpl[] = "/tmp/kavor-plot-bench-XXXXXX";
    std::string dir = keep.empty() ? mkdtemp(tmpl) : keep;
    FILE *f = std::fopen((dir + "/in.dat").c_str(), "w");
    if (!f)
        return 1;
    std::fputs(Input(rows).c_str(), f);
    std::fclose(f);
    if (Run(dir, "'" + kavor + "' in.dat") < 0) {
        std::fprintf(stderr, "kavor failed in %s\n", dir.c_str());
        return 1;
    }
    std::vector<double> t;
    for (int r = 0; r < reps; r++)
        t.push_back(Run(dir, "'" + plot + "' " + args));
    std::sort(t.begin(), t.end());
    std::printf("kavor-plot%s%s: %ld velocity rows, %ld triangles: median %.3f s CPU of %d runs (%.3f to %.3f)\n",
                args.empty() ? "" : " ", args.c_str(), Lines(dir + "/KAVOR.V2D"), Lines(dir + "/KAVOR.TRI") - 1, t[t.size() / 2], reps,
                t.front(), t.back());
    if (keep.empty())
        Run("/", "rm -rf '" + dir + "'");
    return t.front() < 0;
}
