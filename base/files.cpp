/* files.cpp: result files written under a temporary name and renamed into
 * place when complete.
 *
 * The names of a file being written (where it is written, where it goes,
 * what the messages call it) are one counted block held in the run's slot
 * of the file, given back when the file is complete or dropped.
 */
#include "base/files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/check.h"
#include "base/diag.h"
#include "model/model.h"

/* the block of a file's names: the temporary file (empty when written in
   place), the file it becomes, and its name as given, one after another */
struct Names {
    char *tmp, *path, *name;
};

static Names NamesOf(char *block)
{
    Names n;
    n.tmp = block;
    n.path = n.tmp + std::strlen(n.tmp) + 1;
    n.name = n.path + std::strlen(n.path) + 1;
    return n;
}

/* the run's slot of the output file f */
static int SlotOf(const Run *R, FILE *f)
{
    for (int i = 0; i < Run::MAXFILES; i++)
        if (R->Open[i] == f && R->Temp[i])
            return i;
    KAVOR_CHECK(!"not an output file", "an output file of this run");
    return -1;
}

/* a free slot of the run's files */
static int FreeSlot(const Run *R)
{
    for (int i = 0; i < Run::MAXFILES; i++)
        if (!R->Open[i])
            return i;
    KAVOR_CHECK(!"too many", "no more files open than a run holds");
    return -1;
}

/* the temporary file of p: ".BASE.PID-K" in p's directory, created
   exclusively with the mode a new file gets (0666 less the umask); its
   descriptor, the name written into t (room for size bytes) */
static int MakeTemp(const char *p, char *t, size_t size)
{
    const char *slash = std::strrchr(p, '/');
    int dir = slash ? (int)(slash - p + 1) : 0;
    for (unsigned k = 0;; k++) {
        std::snprintf(t, size, "%.*s.%s.%ld-%u", dir, p, p + dir, (long)getpid(), k);
        int fd = open(t, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST || k == 1000)
            return fd;
    }
}

/* the path of the result file name: in the run's folder when it has one */
static void PathOf(const Run *R, const char *name, char *out, size_t size)
{
    if (R->Dir)
        std::snprintf(out, size, "%s%s%s", R->Dir, R->Dir[std::strlen(R->Dir) - 1] == '/' ? "" : "/", name);
    else
        std::snprintf(out, size, "%s", name);
}

void MakeFolder(Run *R, const char *dir, int code)
{
    char p[PATH_MAX];
    if (std::snprintf(p, sizeof p, "%s", dir) >= (int)sizeof p || !*p)
        Fail(R, code, "can't create output folder %s: %s", dir, std::strerror(ENAMETOOLONG));
    /* each folder of the path in turn, the parents first */
    for (char *c = p + 1;; c++) {
        if (*c != '/' && *c)
            continue;
        char keep = *c;
        *c = 0;
        struct stat st;
        if (mkdir(p, 0777) != 0 && (errno != EEXIST || stat(p, &st) != 0 || !S_ISDIR(st.st_mode))) {
            int e = errno == EEXIST ? ENOTDIR : errno;
            Fail(R, code, "can't create output folder %s: %s", dir, std::strerror(e));
        }
        *c = keep;
        if (!keep)
            break;
    }
}

FILE *CreateOutput(Run *R, const char *label, const char *given, int code)
{
    char name[PATH_MAX];
    PathOf(R, given, name, sizeof name);
    if (label) {
        PrintLabel(R->Out, "%s", label);
        Fprint(R->Out, "%s\n", name);
    }
    int slot = FreeSlot(R);
    /* where the bytes go: the name, or the file a link leads to */
    char path[PATH_MAX];
    std::snprintf(path, sizeof path, "%s", name);
    struct stat st;
    bool there = lstat(name, &st) == 0;
    if (there && S_ISLNK(st.st_mode)) {
        /* a link that leads nowhere is written through, as fopen would */
        there = realpath(name, path) && stat(path, &st) == 0;
        if (!there)
            std::snprintf(path, sizeof path, "%s", name);
    }
    /* the names in a counted block: the temporary file's (empty when
       written in place), the path, the name */
    size_t p = std::strlen(path) + 1, n = std::strlen(name) + 1, t = p + 40;
    char *block = (char *)AllocArray(R, code, t + p + n, 1);
    FILE *f = NULL;
    if (there && S_ISDIR(st.st_mode)) {
        f = NULL;
    } else if (there && !S_ISREG(st.st_mode)) {
        f = std::fopen(path, "wb"); /* a device or a pipe: written in place */
    } else {
        int fd = MakeTemp(path, block, t);
        if (fd >= 0 && there)
            fchmod(fd, st.st_mode & 07777); /* the replaced file's mode */
        f = fd >= 0 ? fdopen(fd, "wb") : NULL;
        if (fd >= 0 && !f) {
            close(fd);
            unlink(block);
        }
    }
    if (!f) {
        FreeScratch(R, block, t + p + n, 1);
        Fail(R, code, "can't create output file");
    }
    t = std::strlen(block) + 1;
    std::memcpy(block + t, path, p);
    std::memcpy(block + t + p, name, n);
    R->Open[slot] = f;
    R->Temp[slot] = block;
    R->TempSize[slot] = p + 40 + p + n;
    return f;
}

/* the reason the writes to the file in slot i failed: the bytes still
   buffered flushed again, else a byte written again at its end meets what
   they met (the file is dropped after) */
static const char *WriteError(const Run *R, int i)
{
    FILE *f = R->Open[i];
    int fd = fileno(f);
    struct stat st;
    errno = 0;
    if (std::fflush(f) != 0 && errno)
        return std::strerror(errno);
    errno = 0;
    if (fstat(fd, &st) == 0 && pwrite(fd, "\n", 1, st.st_size) < 0 && errno == ESPIPE)
        errno = 0, write(fd, "\n", 1); /* a pipe or a device */
    return errno ? std::strerror(errno) : "write error";
}

/* gives up the output file in slot i: its stream closed (unless already
   gone), its temporary file removed, its names given back */
static void Drop(Run *R, int i)
{
    if (R->Open[i])
        std::fclose(R->Open[i]);
    R->Open[i] = NULL;
    Names n = NamesOf(R->Temp[i]);
    if (n.tmp[0])
        unlink(n.tmp);
    FreeScratch(R, R->Temp[i], R->TempSize[i], 1);
    R->Temp[i] = NULL;
}

/* ends the run for the output file in slot i, given up: the message names
   the file and the reason */
[[noreturn]] static void WriteFailed(Run *R, int i, int code, const char *why)
{
    char text[PATH_MAX + 200]; /* made before the names are given back */
    std::snprintf(text, sizeof text, "%s: %s", NamesOf(R->Temp[i]).name, why);
    Drop(R, i);
    Fail(R, code, "can't write output file %s", text);
}

void CheckOutput(Run *R, FILE *f, int code)
{
    if (std::ferror(f)) {
        int i = SlotOf(R, f);
        WriteFailed(R, i, code, WriteError(R, i));
    }
}

void CloseOutput(Run *R, FILE *f, int code)
{
    int i = SlotOf(R, f);
    CheckOutput(R, f, code);
    errno = 0;
    if (std::fflush(f) != 0)
        WriteFailed(R, i, code, errno ? std::strerror(errno) : "write error");
    R->Open[i] = NULL; /* closed here, whatever fclose says */
    errno = 0;
    if (std::fclose(f) != 0)
        WriteFailed(R, i, code, errno ? std::strerror(errno) : "write error");
    Names n = NamesOf(R->Temp[i]);
    if (n.tmp[0] && std::rename(n.tmp, n.path) != 0)
        WriteFailed(R, i, code, std::strerror(errno));
    n.tmp[0] = 0; /* renamed: nothing to remove */
    Drop(R, i);
}

void RemoveOutputs(Run *R, const char *const *names, int n)
{
    for (int k = 0; k < n; k++) {
        char p[PATH_MAX];
        PathOf(R, names[k], p, sizeof p);
        struct stat st;
        if (lstat(p, &st) == 0 && S_ISREG(st.st_mode))
            unlink(p);
    }
}

void DropOutputs(Run *R)
{
    for (int i = 0; i < Run::MAXFILES; i++)
        if (R->Open[i] && R->Temp[i])
            Drop(R, i);
}
