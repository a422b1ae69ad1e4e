/* cgroup.cpp: the directories of the process's control group, for the
 * memory limit and the processor quota alike. */
#include "base/cgroup.h"

#include <cstdio>
#include <cstring>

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

/* fn for the directory dir and each above it up to the mount point, whose
   path ends at top */
static void Upwards(char *dir, size_t top, int v2, CgroupFn fn, void *ctx)
{
    while (std::strlen(dir) > top && dir[std::strlen(dir) - 1] == '/')
        dir[std::strlen(dir) - 1] = '\0';
    for (;;) {
        fn(dir, v2, ctx);
        char *slash = std::strrchr(dir + top, '/');
        if (!slash)
            return;
        *slash = '\0';
    }
}

void VisitCgroup(const char *root, const char *controller, CgroupFn fn, void *ctx)
{
    /* the process's group in the version 2 hierarchy and in the version 1
       hierarchy of the controller */
    char path[LINE], line[LINE], group2[LINE] = "", group1[LINE] = "";
    int has2 = 0, has1 = 0;
    if (std::snprintf(path, LINE, "%s/proc/self/cgroup", root) >= LINE)
        return;
    if (FILE *f = std::fopen(path, "r")) {
        while (NextLine(f, line)) { /* id:controllers:path */
            char *c = std::strchr(line, ':'), *p = c ? std::strchr(c + 1, ':') : NULL;
            if (!p)
                continue;
            *c = *p++ = '\0';
            if (std::strcmp(line, "0") == 0 && c[1] == '\0')
                has2 = std::snprintf(group2, LINE, "%s", p) < LINE;
            else if (HasWord(c + 1, controller))
                has1 = std::snprintf(group1, LINE, "%s", p) < LINE;
        }
        std::fclose(f);
    }

    /* each mount of those hierarchies: the group's directory below it */
    if (std::snprintf(path, LINE, "%s/proc/self/mountinfo", root) >= LINE)
        return;
    FILE *f = std::fopen(path, "r");
    if (!f)
        return;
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
        int v2;
        if (has2 && std::strcmp(type, "cgroup2") == 0)
            v2 = 1;
        else if (has1 && std::strcmp(type, "cgroup") == 0 && HasWord(super, controller))
            v2 = 0;
        else
            continue;
        const char *group = v2 ? group2 : group1;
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
        Upwards(dir, std::strlen(root) + std::strlen(mpoint), v2, fn, ctx);
    }
    std::fclose(f);
}
