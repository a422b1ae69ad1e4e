/* memlimit.cpp: the cap on the memory a run may take.
 *
 * A run that needs more memory than it can have must end with the
 * allocation error of the first block that does not fit, not be killed by
 * the system half way.  The address space is therefore capped at the
 * smallest of the physical memory and the memory limit of the process's
 * control group (in a container often far below the machine's memory); a
 * lower limit the user has set stays.  The address space of a process is
 * never smaller than the memory it occupies, so within the cap the group
 * does not run out on the process's own account.
 */
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

#include "base/diag.h"

enum { LINE = 4096 };

/* the next line of f into buf, without its line end; 0 at the end of the
   file.  A line too long for buf is skipped, as no line of interest is. */
static int NextLine(FILE *f, char *buf)
{
    while (std::fgets(buf, LINE, f)) {
        size_t n = std::strlen(buf);
        if (n > 0 && buf[n - 1] == '\n') {
            buf[n - 1] = '\0';
            return 1;
        }
        if (std::feof(f))
            return 1;
        int c; /* too long: drop the rest */
        while ((c = std::getc(f)) != EOF && c != '\n')
            ;
    }
    return 0;
}

/* the text of root followed by a and b, or 0 when it does not fit */
static int Join(char *out, const char *root, const char *a, const char *b)
{
    return std::snprintf(out, LINE, "%s%s%s", root, a, b) < LINE;
}

/* the limit in the file, a decimal count of bytes; none (all ones) when
   the file is missing or says "max" */
static uint64_t ReadLimit(const char *path)
{
    uint64_t v = UINT64_MAX;
    if (FILE *f = std::fopen(path, "r")) {
        unsigned long long n;
        if (std::fscanf(f, "%llu", &n) == 1)
            v = n;
        std::fclose(f);
    }
    return v;
}

/* the smallest limit in the file name of the directory dir (under the
   hierarchy's mount point top) and of each of its ancestors up to top */
static uint64_t LimitUpwards(char *dir, size_t top, const char *name)
{
    uint64_t v = UINT64_MAX;
    char path[LINE];
    for (;;) {
        if (Join(path, dir, "/", name)) {
            uint64_t w = ReadLimit(path);
            v = w < v ? w : v;
        }
        char *slash = std::strrchr(dir + top, '/');
        if (!slash)
            return v;
        *slash = '\0';
    }
}

/* undoes the octal escapes (\040 for a blank) of a mountinfo field */
static void Unescape(char *s)
{
    char *o = s;
    for (char *p = s; *p; o++)
        if (p[0] == '\\' && p[1] >= '0' && p[1] <= '7' && p[2] >= '0' && p[2] <= '7' && p[3] >= '0' && p[3] <= '7') {
            *o = (char)((p[1] - '0') * 64 + (p[2] - '0') * 8 + (p[3] - '0'));
            p += 4;
        } else
            *o = *p++;
    *o = '\0';
}

/* 1 when the comma-separated list holds the word */
static int HasWord(const char *list, const char *word)
{
    size_t n = std::strlen(word);
    for (const char *p = list; p; p = std::strchr(p, ',')) {
        p += *p == ',';
        if (std::strncmp(p, word, n) == 0 && (p[n] == ',' || p[n] == '\0'))
            return 1;
    }
    return 0;
}

uint64_t CgroupLimit(const char *root)
{
    /* the process's group in the version 2 hierarchy and in the version 1
       hierarchy of the memory controller */
    char path[LINE], line[LINE], group2[LINE] = "", group1[LINE] = "";
    int has2 = 0, has1 = 0;
    if (!Join(path, root, "/proc/self/cgroup", ""))
        return UINT64_MAX;
    if (FILE *f = std::fopen(path, "r")) {
        while (NextLine(f, line)) { /* id:controllers:path */
            char *c = std::strchr(line, ':'), *p = c ? std::strchr(c + 1, ':') : NULL;
            if (!p)
                continue;
            *c = *p++ = '\0';
            if (std::strcmp(line, "0") == 0 && c[1] == '\0')
                has2 = std::snprintf(group2, LINE, "%s", p) < LINE;
            else if (HasWord(c + 1, "memory"))
                has1 = std::snprintf(group1, LINE, "%s", p) < LINE;
        }
        std::fclose(f);
    }

    /* each mount of those hierarchies: the group's directory below it,
       and the limits on the way up */
    uint64_t v = UINT64_MAX;
    if (!Join(path, root, "/proc/self/mountinfo", ""))
        return v;
    FILE *f = std::fopen(path, "r");
    if (!f)
        return v;
    while (NextLine(f, line)) {
        /* id parent dev root mountpoint options [tags] - type source super */
        char *field[5], *save = NULL, *tok = strtok_r(line, " ", &save);
        int n = 0;
        for (; tok && n < 5; tok = strtok_r(NULL, " ", &save))
            field[n++] = tok;
        while (tok && std::strcmp(tok, "-") != 0)
            tok = strtok_r(NULL, " ", &save);
        char *type = strtok_r(NULL, " ", &save), *source = strtok_r(NULL, " ", &save);
        char *super = strtok_r(NULL, " ", &save);
        if (n < 5 || !type || !source || !super)
            continue;
        const char *group, *name;
        if (has2 && std::strcmp(type, "cgroup2") == 0)
            group = group2, name = "memory.max";
        else if (has1 && std::strcmp(type, "cgroup") == 0 && HasWord(super, "memory"))
            group = group1, name = "memory.limit_in_bytes";
        else
            continue;
        char *mroot = field[3], *mpoint = field[4];
        Unescape(mroot);
        Unescape(mpoint);
        /* the group's path relative to the mount's root; a group outside
           the mounted part (another namespace) is judged at the mount */
        size_t k = std::strlen(mroot);
        const char *rel = "";
        if (std::strcmp(mroot, "/") == 0)
            rel = group;
        else if (std::strncmp(group, mroot, k) == 0 && (group[k] == '/' || group[k] == '\0'))
            rel = group + k;
        char dir[LINE];
        if (std::snprintf(dir, LINE, "%s%s%s", root, mpoint, rel) >= LINE)
            continue;
        size_t top = std::strlen(root) + std::strlen(mpoint);
        while (std::strlen(dir) > top && dir[std::strlen(dir) - 1] == '/')
            dir[std::strlen(dir) - 1] = '\0';
        uint64_t w = LimitUpwards(dir, top, name);
        v = w < v ? w : v;
    }
    std::fclose(f);
    return v;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KAVOR_NO_LIMIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define KAVOR_NO_LIMIT 1
#endif
#endif

void LimitMemory(const char *root)
{
#ifndef KAVOR_NO_LIMIT /* the sanitizers reserve far more address space than they use */
    uint64_t cap = CgroupLimit(root);
    long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    if (pages > 0 && size > 0 && (uint64_t)pages * (uint64_t)size < cap)
        cap = (uint64_t)pages * (uint64_t)size;
    struct rlimit r;
    if (cap == UINT64_MAX || getrlimit(RLIMIT_AS, &r) != 0)
        return;
    if (r.rlim_cur == RLIM_INFINITY || r.rlim_cur > cap) { /* the user's own lower limit stays */
        r.rlim_cur = (rlim_t)cap;
        setrlimit(RLIMIT_AS, &r);
    }
#else
    (void)root;
#endif
}
