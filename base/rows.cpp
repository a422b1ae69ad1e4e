/* rows.cpp: rows of reals in the velocity and triangle files */
#include "base/rows.h"

#include "base/format.h"

void WriteRow(FILE *f, const double *v, int n)
{
    char line[17 * 16 + 2], *p = line; /* at most 16 characters a value */
    for (int i = 0; i < n && i < 16; i++) {
        if (i)
            *p++ = ' ';
        p += FormatG9(p, v[i]);
    }
    *p++ = '\r';
    *p++ = '\n';
    std::fwrite(line, 1, (size_t)(p - line), f);
}
