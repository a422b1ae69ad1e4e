/* lines.cpp: the companions' files read whole and taken line by line. */
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "companion/lines.h"

int LoadText(Lines &f, const char *name, int needed)
{
    f.name = name;
    f.text.clear();
    f.pos = 0;
    f.line = 0;
    f.err = 0;
    FILE *in = std::fopen(name, "rb");
    if (!in) {
        if (errno == ENOENT && !needed)
            return 0;
        Fail("can't open %s: %s", name, std::strerror(errno));
    }
    char b[65536];
    size_t n;
    while ((n = std::fread(b, 1, sizeof b, in)) > 0)
        f.text.append(b, n);
    f.err = std::ferror(in);
    std::fclose(in);
    return 1;
}

void CheckRead(const Lines &f)
{
    if (f.err)
        Fail("can't read %s", f.name.c_str());
}

int NextLine(Lines &f)
{
    size_t n = f.text.size();
    if (f.pos >= n)
        return 0;
    /* a line ends at LF, at CR LF or at a CR alone */
    size_t e = f.text.find_first_of("\r\n", f.pos);
    if (e == std::string::npos)
        e = n;
    f.s.assign(f.text, f.pos, e - f.pos);
    f.pos = e + (e + 1 < n && f.text[e] == '\r' && f.text[e + 1] == '\n' ? 2 : 1);
    f.line++;
    return 1;
}
