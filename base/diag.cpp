/* diag.cpp: fatal errors, counted allocation, progress labels, open files */
#include "base/diag.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

uint64_t Nbytes = 0;

enum { MAXFILES = 8 };
static FILE *Open[MAXFILES]; /* files that ErrorExit must close */
static const char *NoteFmt, *NoteArg; /* the line after the message, if any */

void SetErrorNote(const char *fmt, const char *arg)
{
    NoteFmt = fmt;
    NoteArg = arg;
}

void ErrorExit(int code, const char *fmt, ...)
{
    std::fflush(stdout);
    Fprint(stderr, "\nFatal Error Code: %i\n", code);
    va_list ap;
    va_start(ap, fmt);
    Vfprint(stderr, fmt, ap);
    va_end(ap);
    Fprint(stderr, "\n");
    if (NoteFmt) {
        Fprint(stderr, NoteFmt, NoteArg);
        Fprint(stderr, "\n");
    }
    for (int i = 0; i < MAXFILES; i++)
        if (Open[i]) {
            std::fclose(Open[i]);
            Open[i] = NULL;
        }
    std::exit(1);
}

void *AllocArray(int code, size_t count, size_t size)
{
    size_t n = count * size; /* cannot wrap for the program's counts, < 2^31 */
    void *p = n ? std::calloc(count, size) : std::calloc(1, 1);
    if (!p)
        ErrorExit(code, "can't allocate memory [%lux%u=%lu]", (unsigned long)count, (unsigned)size,
                  (unsigned long)n);
    Nbytes += n;
    return p;
}

double **AllocSquare(int code, int rowcode, size_t n)
{
    double **a = (double **)AllocArray(code, n, sizeof(double *));
    for (size_t i = 0; i < n; i++)
        a[i] = (double *)AllocArray(rowcode, n, sizeof(double));
    return a;
}

void FreeArray(void *p)
{
    std::free(p);
}

void FreeScratch(void *p, size_t count, size_t size)
{
    Nbytes -= count * size;
    std::free(p);
}

void PrintLabel(FILE *f, const char *fmt, ...)
{
    static const char Dots[] = "................................................."; /* 49 */
    va_list ap;
    va_start(ap, fmt);
    size_t L = Vfprint(f, fmt, ap);
    va_end(ap);
    Fprint(f, " %s ", Dots + (L < 49 ? L : 49));
}

uint64_t KBytes(uint64_t n)
{
    return (n + 1023) / 1024;
}

void PrintMemory(void)
{
    Fprint(stdout, "%lu KB\n", (unsigned long)KBytes(Nbytes));
}

FILE *OpenFile(const char *name, const char *mode)
{
    FILE *f = std::fopen(name, mode);
    if (!f)
        return NULL;
    for (int i = 0; i < MAXFILES; i++)
        if (!Open[i]) {
            Open[i] = f;
            return f;
        }
    return f; /* the program never holds more than two files open */
}

void CloseFile(FILE *f)
{
    for (int i = 0; i < MAXFILES; i++)
        if (Open[i] == f)
            Open[i] = NULL;
    std::fclose(f);
}

FILE *CreateOutput(const char *label, const char *name, int code)
{
    if (label) {
        PrintLabel(stdout, "%s", label);
        Fprint(stdout, "%s\n", name);
    }
    FILE *f = OpenFile(name, "wb");
    if (!f)
        ErrorExit(code, "can't create output file");
    return f;
}

void CloseOutput(FILE *f, int code)
{
    bool bad = std::fflush(f) != 0 || std::ferror(f);
    for (int i = 0; i < MAXFILES; i++)
        if (Open[i] == f)
            Open[i] = NULL;
    if (std::fclose(f) != 0 || bad)
        ErrorExit(code, "can't write output file");
}

void OpenStandardStreams(void)
{
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        /* the lowest free descriptor: fd itself, as those below it are open */
        if (open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) != fd)
            std::exit(1); /* without a stand-in every result file is at risk */
    }
}
