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

#include "base/cgroup.h"
#include "base/diag.h"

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

/* lowers *ctx to the limit of the group directory dir */
static void DirLimit(const char *dir, int v2, void *ctx)
{
    uint64_t *v = (uint64_t *)ctx;
    char path[4096];
    if (std::snprintf(path, sizeof path, "%s/%s", dir, v2 ? "memory.max" : "memory.limit_in_bytes") >= (int)sizeof path)
        return;
    uint64_t w = ReadLimit(path);
    *v = w < *v ? w : *v;
}

uint64_t CgroupLimit(const char *root)
{
    uint64_t v = UINT64_MAX;
    VisitCgroup(root, "memory", DirLimit, &v);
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
