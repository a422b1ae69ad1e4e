/* rows.cpp: rows of reals in the velocity and triangle files */
#include "base/rows.h"

#include "base/check.h"
#include "base/format.h"

int FormatRow(char *p, const double *v, int n)
{
    KAVOR_CHECK(n >= 1 && n <= 16, "a row of 1 to 16 values");
    char *p0 = p; /* at most 16 characters a value, a blank or the line end after it */
    for (int i = 0; i < n; i++) {
        if (i)
            *p++ = ' ';
        p += FormatG9(p, v[i]);
    }
    *p++ = '\r';
    *p++ = '\n';
    return (int)(p - p0);
}

void WriteRow(FILE *f, const double *v, int n)
{
    char line[RowBytes(16)];
    std::fwrite(line, 1, (size_t)FormatRow(line, v, n), f);
}
