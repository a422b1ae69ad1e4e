/* files.cpp: output files written under a temporary name and renamed into
 * place when complete.
 */
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "companion/files.h"
#include "companion/lines.h"

/* the directory part of a path, "." when it has none */
static std::string DirOf(const std::string &p)
{
    size_t s = p.find_last_of('/');
    return s == std::string::npos ? "." : s == 0 ? "/" : p.substr(0, s);
}

FILE *OpenOut(Out &o, const char *name)
{
    o.name = name;
    o.path = name;
    o.tmp.clear();
    struct stat st;
    int there = lstat(name, &st) == 0;
    if (there && S_ISLNK(st.st_mode)) {
        /* a link is followed: the file it leads to is replaced, the link
           kept; a link that leads nowhere is written through */
        char *r = realpath(name, nullptr);
        there = r && stat(r, &st) == 0;
        if (r)
            o.path = r;
        std::free(r);
    }
    if (there && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        Fail("can't create %s: %s", name, std::strerror(errno));
    }
    if (there && !S_ISREG(st.st_mode)) {
        o.f = std::fopen(o.path.c_str(), "wb");
        if (!o.f)
            Fail("can't create %s: %s", name, std::strerror(errno));
        return o.f;
    }
    std::string base = o.path.substr(o.path.find_last_of('/') + 1);
    std::string t = DirOf(o.path) + "/." + base + ".XXXXXX";
    int fd = mkstemp(&t[0]);
    if (fd < 0)
        Fail("can't create %s: %s", name, std::strerror(errno));
    o.tmp = t;
    /* the mode a new file would have, or the replaced file's */
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, there ? st.st_mode & 07777 : 0666 & ~mask);
    o.f = fdopen(fd, "wb");
    if (!o.f) {
        int e = errno;
        close(fd);
        unlink(o.tmp.c_str());
        Fail("can't create %s: %s", name, std::strerror(e));
    }
    return o.f;
}

int CloseOut(Out &o, int ok)
{
    ok &= std::fflush(o.f) == 0;
    int e = errno;
    ok &= !std::ferror(o.f);
    if (std::fclose(o.f) != 0 && ok) {
        ok = 0;
        e = errno;
    }
    o.f = nullptr;
    if (o.tmp.empty()) {
        errno = e;
        return ok;
    }
    if (ok && std::rename(o.tmp.c_str(), o.path.c_str()) != 0) {
        ok = 0;
        e = errno;
    }
    if (!ok)
        unlink(o.tmp.c_str());
    o.tmp.clear();
    errno = e;
    return ok;
}
