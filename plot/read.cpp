/* read.cpp: kavor-plot's failure messages that name the file and line, and
 * the numbers of a line.
 */
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "plot/plot.h"

void Fail(const char *fmt, ...)
{
    va_list a;
    va_start(a, fmt);
#ifdef KAVOR_FUZZ_PLOT
    /* the fuzzer's build: the failure ends the one input, not the process */
    char b[2048];
    std::vsnprintf(b, sizeof b, fmt, a);
    va_end(a);
    throw PlotFailure{};
#endif
    std::fputs("kavor-plot: ", stderr);
    std::vfprintf(stderr, fmt, a);
    std::fputs("\n", stderr);
    va_end(a);
    std::exit(1);
}

void Bad(const Lines &t, const char *what)
{
    Fail("%s line %ld: %s", t.name.c_str(), t.line, what);
}

void NeedLine(Lines &t)
{
    if (NextLine(t))
        return;
    t.line++;
    Bad(t, "unexpected end of file");
}

int Numbers(const std::string &s, double *v, int max)
{
    const char *p = s.c_str();
    int n = 0;
    for (;;) {
        while (*p == ' ' || *p == '\t')
            p++;
        if (!*p)
            return n;
        char *e;
        errno = 0;
        double x = std::strtod(p, &e);
        if (e == p || (*e && *e != ' ' && *e != '\t') || !std::isfinite(x) || n == max)
            return -1;
        v[n++] = x;
        p = e;
    }
}
