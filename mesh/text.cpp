/* text.cpp: kavor-mesh's failure messages that name the file and line, and
 * the fields and numbers of a line.
 */
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mesh/mesh.h"

void Fail(const char *fmt, ...)
{
    va_list a;
    va_start(a, fmt);
#ifdef KAVOR_FUZZ_MESH
    /* the fuzzer's build: the message is formatted and dropped, and the
       failure ends the one input, not the process */
    char b[2048];
    std::vsnprintf(b, sizeof b, fmt, a);
    va_end(a);
    throw MeshFailure{};
#else
    std::fputs("kavor-mesh: ", stderr);
    std::vfprintf(stderr, fmt, a);
    std::fputs("\n", stderr);
    va_end(a);
    std::exit(1);
#endif
}

void BadAt(const Lines &f, long line, const char *fmt, ...)
{
    char b[4096];
    va_list a;
    va_start(a, fmt);
    int n = std::vsnprintf(b, sizeof b, fmt, a);
    va_end(a);
    if (n >= (int)sizeof b) {
        /* a message cut short ends before a character, not inside one */
        size_t k = sizeof b - 4;
        while (k > 0 && ((unsigned char)b[k] & 0xc0) == 0x80)
            k--;
        std::strcpy(b + k, "...");
    }
    Fail("%s line %ld: %s", f.name.c_str(), line, b);
}

std::string Short(double v)
{
    char b[40];
    std::snprintf(b, sizeof b, "%.9g", v);
    return b;
}

void LoadLines(Lines &f, const char *name)
{
    LoadText(f, name, 1);
    CheckRead(f);
}

void NeedLine(Lines &f, const char *what)
{
    if (!NextLine(f))
        BadAt(f, f.line, "the file ends here: expected %s", what);
}

static int Blank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

std::vector<std::string> Fields(const std::string &s)
{
    std::vector<std::string> v;
    size_t i = 0, n = s.size();
    for (;;) {
        while (i < n && Blank(s[i]))
            i++;
        if (i == n)
            return v;
        size_t j = i;
        if (s[i] == '"') {
            j = s.find('"', i + 1);
            if (j == std::string::npos)
                j = n;
            v.push_back(s.substr(i + 1, j - i - 1));
            i = j < n ? j + 1 : n;
            continue;
        }
        while (j < n && !Blank(s[j]))
            j++;
        v.push_back(s.substr(i, j - i));
        i = j;
    }
}

int ToLong(const std::string &t, long *v)
{
    const char *p = t.c_str();
    size_t i = (p[0] == '-' || p[0] == '+') ? 1 : 0;
    if (i == t.size())
        return 0;
    for (size_t k = i; k < t.size(); k++)
        if (p[k] < '0' || p[k] > '9')
            return 0;
    errno = 0;
    char *e;
    long x = std::strtol(p, &e, 10);
    if (errno || *e)
        return 0;
    *v = x;
    return 1;
}

int ToReal(const std::string &t, double *v)
{
    /* decimal numbers only: digits, sign, point and exponent */
    if (t.empty() || t.find_first_not_of("0123456789+-.eE") != std::string::npos)
        return 0;
    errno = 0;
    char *e;
    double x = std::strtod(t.c_str(), &e);
    if (*e || e == t.c_str() || !std::isfinite(x))
        return 0;
    *v = x;
    return 1;
}
