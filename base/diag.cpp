/* diag.cpp: a run's errors, counted allocation, progress labels, open files.
 *
 * Each counted block carries a header that links it into the run's list,
 * so that the run's end frees whatever an error left behind.
 */
#include "base/diag.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "base/check.h"
#include "base/files.h"
#include "base/threads.h"
#include "model/model.h"

/* the header before every counted block: 16 bytes, so that the block keeps
   the alignment calloc gives */
struct alignas(16) Block {
    Block *prev, *next;
};

/* the text of fmt and its arguments */
static std::string Text(const char *fmt, va_list ap)
{
    std::string s;
    Vformat([](void *ctx, const char *p, size_t n) { ((std::string *)ctx)->append(p, n); }, &s, fmt, ap);
    return s;
}

void Fail(const Run *R, int code, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    Failure e{code, Text(fmt, ap)};
    va_end(ap);
    if (R && !R->Note.empty())
        e.msg += "\n" + R->Note;
    throw e;
}

void PrintFailure(FILE *f, const Failure &e)
{
    Fprint(f, "\nFatal Error Code: %i\n%s\n", e.code, e.msg.c_str());
}

void SetErrorNote(Run *R, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    R->Note = Text(fmt, ap);
    va_end(ap);
}

void ClearErrorNote(Run *R)
{
    R->Note.clear();
}

bool PollStop(const Run *R)
{
    if (R->Halted.load(std::memory_order_relaxed))
        return true;
    if (R->Stop && R->Stop(R->StopCtx))
        R->Halted.store(true);
    return R->Halted.load(std::memory_order_relaxed);
}

void CheckStop(const Run *R)
{
    if (PollStop(R))
        throw Stopped();
}

void StopHere(void)
{
    if (const Run *R = (const Run *)WorkOwner())
        StopPoint(R);
}

void StopPoint(const Run *R)
{
    if (R->Halted.load(std::memory_order_relaxed))
        throw Stopped();
    if (R->Stop && (R->StopAnyThread || !OnWorker()) && PollStop(R))
        throw Stopped();
}

void *AllocArray(Run *R, int code, size_t count, size_t size)
{
    size_t n = count * size; /* cannot wrap for the program's counts, < 2^31 */
    Block *b = n <= SIZE_MAX - sizeof(Block) ? (Block *)std::calloc(1, sizeof(Block) + n) : NULL;
    if (!b)
        Fail(R, code, "can't allocate memory [%lux%u=%lu]", (unsigned long)count, (unsigned)size, (unsigned long)n);
    b->next = R->Blocks;
    if (R->Blocks)
        R->Blocks->prev = b;
    R->Blocks = b;
    R->Nbytes += n;
    return b + 1;
}

double **AllocSquare(Run *R, int code, int rowcode, size_t n)
{
    double **a = (double **)AllocArray(R, code, n, sizeof(double *));
    for (size_t i = 0; i < n; i++)
        a[i] = (double *)AllocArray(R, rowcode, n, sizeof(double));
    return a;
}

void FreeArray(Run *R, void *p)
{
    if (!p)
        return;
    Block *b = (Block *)p - 1;
    if (b->prev)
        b->prev->next = b->next;
    else {
        KAVOR_CHECK(R->Blocks == b, "a block of this run");
        R->Blocks = b->next;
    }
    if (b->next)
        b->next->prev = b->prev;
    std::free(b);
}

void FreeScratch(Run *R, void *p, size_t count, size_t size)
{
    KAVOR_CHECK(count * size <= R->Nbytes, "no more bytes given back than the run counts");
    R->Nbytes -= count * size;
    FreeArray(R, p);
}

void EndRun(Run *R)
{
    DropOutputs(R); /* a failed or stopped run's: their temporary files go */
    for (int i = 0; i < Run::MAXFILES; i++)
        if (R->Open[i]) {
            std::fclose(R->Open[i]);
            R->Open[i] = NULL;
        }
    while (Block *b = R->Blocks) {
        R->Blocks = b->next;
        std::free(b);
    }
}

Run::~Run()
{
    EndRun(this);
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

void PrintMemory(const Run *R)
{
    Fprint(R->Out, "%lu KB\n", (unsigned long)KBytes(R->Nbytes));
}

FILE *OpenFile(Run *R, const char *name, const char *mode)
{
    FILE *f = std::fopen(name, mode);
    if (!f)
        return NULL;
    for (int i = 0; i < Run::MAXFILES; i++)
        if (!R->Open[i]) {
            R->Open[i] = f;
            return f;
        }
    KAVOR_CHECK(!"too many", "no more files open than a run holds");
    return f;
}

/* takes f off the run's open files */
static void Forget(Run *R, FILE *f)
{
    for (int i = 0; i < Run::MAXFILES; i++)
        if (R->Open[i] == f)
            R->Open[i] = NULL;
}

void CloseFile(Run *R, FILE *f)
{
    Forget(R, f);
    std::fclose(f);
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
