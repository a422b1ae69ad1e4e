/* main.cpp: kavor-mesh, a KAVOR input file from a Gmsh mesh.
 *
 * Reads the mesh (made by gmsh first from a .geo file) and the points
 * file, when one is named, whole, builds the boundaries, and only then
 * writes the input file, to standard output or to the file of -o: a failure
 * leaves nothing written.
 */
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "companion/files.h"
#include "mesh/mesh.h"

static const char *Usage =
    "usage: kavor-mesh [-o FILE] [--title TEXT] [--grid N | --points FILE] [--no-split] MESH.msh\n"
    "       kavor-mesh [options] [--setnumber NAME VALUE]... [--gmsh-timeout SECONDS] SHAPE.geo\n"
    "       kavor-mesh --help | --version\n"
    "Writes a KAVOR input file from an ASCII Gmsh mesh (format 2.2 or 4.1) of\n"
    "closed curves whose physical groups are named U=expr, dU/dN=expr or\n"
    "dU/dT=expr, to standard output or to FILE; a .geo file is meshed first\n"
    "by gmsh -1, with each --setnumber passed to it, and stopped after\n"
    "--gmsh-timeout SECONDS (600 by default). --grid N asks for a grid\n"
    "of about N points, --points FILE for the points listed in FILE (x y a\n"
    "line). --no-split keeps one node at each corner.\n";

struct Options {
    const char *out = nullptr, *title = nullptr, *points = nullptr, *mesh = nullptr;
    long grid = 0;
    long timeout = 600; /* seconds gmsh may take */
    int split = 1;
    std::vector<std::string> setnumber; /* gmsh's -setnumber arguments */
};

[[noreturn]] static void UsageFail(const char *what, const char *arg)
{
    std::fprintf(stderr, "kavor-mesh: %s%s\n", what, arg);
    std::fputs(Usage, stderr);
    std::exit(1);
}

/* 1 when the name ends in .geo */
static int IsGeometry(const char *name)
{
    size_t n = std::strlen(name);
    return n > 4 && !std::strcmp(name + n - 4, ".geo");
}

static Options Parse(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        int more = i + 1 < argc;
        if (!std::strcmp(a, "--help")) {
            std::fputs(Usage, stdout);
            std::exit(0);
        } else if (!std::strcmp(a, "--version")) {
            std::puts("kavor-mesh " KAVOR_VERSION);
            std::exit(0);
        } else if (!std::strcmp(a, "--no-split")) {
            o.split = 0;
        } else if (!std::strcmp(a, "--gmsh-timeout")) {
            if (!more)
                UsageFail("missing value after ", a);
            const char *v = argv[++i];
            if (!ToLong(v, &o.timeout) || o.timeout < 1 || o.timeout > 1000000)
                UsageFail("--gmsh-timeout needs a whole number of seconds from 1 to 1000000, not ", v);
        } else if (!std::strcmp(a, "--setnumber")) {
            if (i + 2 >= argc)
                UsageFail("--setnumber needs a name and a value", "");
            const char *name = argv[++i], *value = argv[++i];
            double v;
            if (!*name || std::isdigit((unsigned char)name[0]) ||
                std::strspn(name, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") != std::strlen(name))
                UsageFail("--setnumber needs the name of a Gmsh constant (letters, digits and _), not ", name);
            if (!ToReal(value, &v))
                UsageFail("--setnumber needs a number as its value, not ", value);
            o.setnumber.insert(o.setnumber.end(), {"-setnumber", name, value});
        } else if (!std::strcmp(a, "-o") || !std::strcmp(a, "--title") || !std::strcmp(a, "--grid") ||
                   !std::strcmp(a, "--points")) {
            if (!more)
                UsageFail("missing value after ", a);
            const char *v = argv[++i];
            if (a[1] == 'o')
                o.out = v;
            else if (a[2] == 't')
                o.title = v;
            else if (a[2] == 'p')
                o.points = v;
            else if (!ToLong(v, &o.grid) || o.grid < 1 || o.grid > INT_MAX)
                UsageFail("--grid needs a whole number from 1 to 2147483647, not ", v);
        } else if (a[0] == '-' && a[1]) {
            UsageFail("unknown option ", a);
        } else if (o.mesh) {
            UsageFail("more than one mesh file: ", a);
        } else {
            o.mesh = a;
        }
    }
    if (!o.mesh)
        UsageFail("no mesh file", "");
    if (o.grid && o.points)
        UsageFail("--grid and --points exclude each other", "");
    if (!o.setnumber.empty() && !IsGeometry(o.mesh))
        UsageFail("--setnumber sets a constant of a .geo file, which gmsh meshes; a mesh is already made: ", o.mesh);
    return o;
}

/* the title line: the given one, or the mesh file's name */
static std::string Title(const Options &o)
{
    if (o.title) {
        std::string t = o.title;
        if (t.empty() || t[0] == '*' || t.size() > 60 || t.find_first_of("\r\n") != std::string::npos)
            Fail("--title needs one line of 1 to 60 characters that does not begin with '*'");
        return t;
    }
    std::string t = o.mesh;
    size_t s = t.find_last_of('/');
    if (s != std::string::npos)
        t.erase(0, s + 1);
    if (t.empty() || t[0] == '*' || t.find_first_of("\r\n") != std::string::npos)
        t = "kavor-mesh";
    /* at most 60 bytes, cut before a character, not inside one */
    size_t n = t.size() > 60 ? 60 : t.size();
    while (n < t.size() && n > 0 && (t[n] & 0xc0) == 0x80)
        n--;
    return t.substr(0, n);
}

/* a number as KAVOR reads it back unchanged; a magnitude below its least,
   1E-100, is written as 0 */
static std::string Num(double v)
{
    char b[40];
    std::snprintf(b, sizeof b, "%.17g", std::fabs(v) < 1e-100 ? 0.0 : v);
    return b;
}

/* the listed points: "x y" a line, also kept in xy; empty lines and lines
   beginning with # are passed over */
static std::string Points(const char *name, long *count, std::vector<double> &xy)
{
    Lines f;
    LoadLines(f, name);
    std::string s;
    *count = 0;
    while (NextLine(f)) {
        std::vector<std::string> v = Fields(f.s);
        if (v.empty() || v[0][0] == '#')
            continue;
        double x, y;
        if (v.size() != 2 || !ToReal(v[0], &x) || !ToReal(v[1], &y))
            BadAt(f, f.line, "expected a point: x y");
        if (std::fabs(x) > 1e100 || std::fabs(y) > 1e100)
            BadAt(f, f.line, "a coordinate beyond 1E+100");
        if (*count == INT_MAX)
            BadAt(f, f.line, "more than 2147483647 points");
        s += Num(x) + " " + Num(y) + "\r\n";
        xy.push_back(x), xy.push_back(y);
        ++*count;
    }
    if (!*count)
        BadAt(f, f.line, "no points in the file");
    return s;
}

/* warns of the listed points that lie outside the region or on its
   boundary, which kavor passes over without a word */
static void WarnOutside(const std::vector<std::vector<Bnode>> &b, const std::vector<double> &xy)
{
    long n = 0;
    std::string first;
    for (size_t i = 0; i + 1 < xy.size(); i += 2) {
        if (WhereIs(b, xy[i], xy[i + 1]) > 0)
            continue;
        char c[80];
        std::snprintf(c, sizeof c, "%s(%.9g, %.9g)", n ? ", " : "", xy[i], xy[i + 1]);
        if (n < 5) /* a few to recognise them by */
            first += c;
        else if (n == 5)
            first += ", ...";
        n++;
    }
    if (n)
        std::fprintf(stderr, "kavor-mesh: warning: %ld of the %zu listed points %s outside the region or on its "
                     "boundary, where kavor gives no field: %s\n", n, xy.size() / 2, n == 1 ? "lies" : "lie",
                     first.c_str());
}

/* the path as the shell reads it: as it is when it holds no character
   the shell takes apart, otherwise in single quotes */
static std::string Quoted(const std::string &s)
{
    if (!s.empty() && s.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_./+-=:,@%") ==
                          std::string::npos)
        return s;
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

/* the gmsh run in progress, for the signal handlers: its process, the
   signal that came to kavor-mesh, and how often its time ran out */
static volatile pid_t Child = 0;
static volatile sig_atomic_t Caught = 0, Expired = 0;

/* which of the forwarded signals kavor-mesh was started ignoring: those
   stay ignored, for gmsh too */
static int Ignored[4];

/* a signal that ends kavor-mesh ends gmsh first */
static void OnSignal(int sig)
{
    Caught = sig;
    if (Child > 0)
        kill(Child, sig);
}

/* gmsh's time is up: asked to stop, and five seconds later stopped */
static void OnAlarm(int)
{
    Expired++;
    if (Child > 0)
        kill(Child, Expired == 1 ? SIGTERM : SIGKILL);
    alarm(5);
}

static const int Forwarded[] = {SIGTERM, SIGHUP, SIGINT, SIGALRM};

/* runs gmsh -1 on the geometry into the mesh file tmp, its messages on
   standard error, for at most limit seconds; a signal to kavor-mesh
   meanwhile goes to gmsh, and once gmsh has ended the file is removed and
   kavor-mesh dies of the same signal.  Returns gmsh's status, or -1 when
   it cannot be started */
static int RunGmsh(const char *geo, const std::vector<std::string> &setnumber, const char *tmp, long limit)
{
    std::string path = geo[0] == '-' ? std::string("./") + geo : std::string(geo); /* no option */
    std::vector<const char *> arg = {"gmsh", "-1", "-v", "2"};
    for (const std::string &s : setnumber)
        arg.push_back(s.c_str());
    for (const char *s : {"-format", "msh41", "-o", tmp, path.c_str()})
        arg.push_back(s);
    arg.push_back(nullptr);
    int st = 0;
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        /* the signals back to their defaults, then let through */
        for (int i = 0; i < 4; i++)
            signal(Forwarded[i], Ignored[i] ? SIG_IGN : SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        dup2(2, 1);
        execvp("gmsh", (char *const *)arg.data());
        _exit(127);
    }
    Child = pid;
    alarm((unsigned)limit);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR)
        ;
    alarm(0);
    Child = 0;
    return st;
}

/* meshes the geometry file by gmsh -1, with the given -setnumber
   arguments, and reads the mesh; gmsh's own messages go to standard error.
   A failing gmsh is a failure, whatever it wrote */
static void MeshGeometry(const char *geo, const std::vector<std::string> &setnumber, Mesh &m, long limit)
{
    if (std::system("command -v gmsh >/dev/null 2>&1") != 0)
        Fail("%s is a Gmsh geometry, and gmsh is not on the PATH: install Gmsh (on Debian: apt install gmsh), or "
             "mesh it yourself (gmsh -1 %s -format msh41 -o shape.msh) and give kavor-mesh the mesh",
             Quoted(geo).c_str(), Quoted(geo).c_str());
    /* the signals held until gmsh runs, so that none leaves the file */
    sigset_t hold, old;
    sigemptyset(&hold);
    for (int s : Forwarded)
        sigaddset(&hold, s);
    sigprocmask(SIG_BLOCK, &hold, &old);
    struct sigaction a = {}, was[4];
    a.sa_handler = OnSignal;
    sigemptyset(&a.sa_mask);
    for (int i = 0; i < 4; i++) {
        sigaction(Forwarded[i], nullptr, &was[i]);
        Ignored[i] = Forwarded[i] != SIGALRM && was[i].sa_handler == SIG_IGN;
        a.sa_handler = Forwarded[i] == SIGALRM ? OnAlarm : OnSignal;
        if (!Ignored[i])
            sigaction(Forwarded[i], &a, nullptr);
    }
    char tmp[] = "/tmp/kavor-mesh-XXXXXX";
    int fd = mkstemp(tmp);
    if (fd < 0)
        Fail("can't create a temporary file for gmsh's mesh: %s", std::strerror(errno));
    close(fd);
    int st = RunGmsh(geo, setnumber, tmp, limit), forkerr = errno;
    Lines &f = m.src;
    int ran = st != -1 && WIFEXITED(st) && WEXITSTATUS(st) == 0;
    if (ran && !Caught && !Expired)
        LoadLines(f, tmp);
    unlink(tmp);
    sigprocmask(SIG_BLOCK, &hold, nullptr);
    for (int i = 0; i < 4; i++)
        sigaction(Forwarded[i], &was[i], nullptr);
    if (Caught) { /* die of the signal that came */
        signal(Caught, SIG_DFL);
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, Caught);
        raise(Caught);
        sigprocmask(SIG_UNBLOCK, &one, nullptr);
        _exit(128 + Caught);
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
    if (Expired)
        Fail("gmsh did not mesh %s within %ld seconds and was stopped: give it longer with --gmsh-timeout SECONDS",
             Quoted(geo).c_str(), limit);
    if (st == -1)
        Fail("can't run gmsh: %s", std::strerror(forkerr));
    if (WIFEXITED(st) && WEXITSTATUS(st) == 127)
        Fail("can't run gmsh");
    if (!ran) {
        char how[40];
        if (WIFEXITED(st))
            std::snprintf(how, sizeof how, "exit status %d", WEXITSTATUS(st));
        else
            std::snprintf(how, sizeof how, "killed by signal %d", WTERMSIG(st));
        Fail("gmsh failed on %s (%s; its messages are above): nothing written", Quoted(geo).c_str(), how);
    }
    if (f.text.empty())
        Fail("gmsh wrote no mesh of %s (its messages are above)", Quoted(geo).c_str());
    f.name = std::string("gmsh's mesh of ") + geo;
    ParseMsh(m);
}

/* the comment lines that name the boundary groups: for every physical
   group of curves, in the order of their tags, each run of consecutive
   nodes at which an element of the group ends, as '* group "NAME": points
   A to B' with the nodes' numbers in the file (from 1); kavor-plot --input
   sums the flux through each group over those elements.  kavor reads no
   comment line longer than 126 characters whole, so a name too long for
   one is left out, with a warning. */
static std::string Groups(const Mesh &m, const std::vector<std::vector<Bnode>> &b)
{
    std::string s;
    for (const auto &g : m.cond) {
        std::string head = "* group \"" + g.second.name + "\": points ", lines;
        long n = 0;
        for (const auto &r : b) {
            for (size_t i = 0; i < r.size(); i++) {
                size_t j = i;
                while (j < r.size() && r[j].phys == g.first)
                    j++;
                if (j > i)
                    lines += head + std::to_string(n + i + 1) + " to " + std::to_string(n + j) + "\r\n";
                i = j;
            }
            n += (long)r.size();
        }
        if (head.size() + 2 * 10 + 4 > 126) {
            std::fprintf(stderr, "kavor-mesh: warning: the name of physical curve %ld is too long for a comment line "
                         "of the input file: its group is not listed\n", g.first);
            continue;
        }
        s += lines;
    }
    return s;
}

/* writes the whole text to the file, which appears whole or not at all;
   a failure leaves what was there */
static void Save(const char *name, const std::string &s)
{
    Out o;
    FILE *f = OpenOut(o, name);
    errno = 0;
    int ok = std::fwrite(s.data(), 1, s.size(), f) == s.size();
    if (!CloseOut(o, ok))
        Fail("can't write %s%s%s", name, errno ? ": " : "", errno ? std::strerror(errno) : "");
}

int main(int argc, char **argv)
{
    /* a file beyond ulimit -f fails its write, which is reported, rather
       than the signal ending the program with a temporary file left */
    std::signal(SIGXFSZ, SIG_IGN);
    Options o = Parse(argc, argv);
    std::string title = Title(o);
    Mesh m;
    if (IsGeometry(o.mesh))
        MeshGeometry(o.mesh, o.setnumber, m, o.timeout);
    else
        ReadMsh(o.mesh, m);
    int corners;
    std::vector<std::vector<Bnode>> b = MakeBoundaries(m, o.split, &corners);
    long ni = -o.grid;
    std::string pts;
    std::vector<double> xy;
    if (o.points) {
        pts = Points(o.points, &ni, xy);
        WarnOutside(b, xy);
    }

    long nb = 0;
    for (const auto &r : b)
        nb += (long)r.size();
    if (nb > INT_MAX)
        Fail("more than 2147483647 boundary points");
    /* the marker of an extended input file, only when a feature needs it:
       convective walls, point sources, a source density */
    bool extended = m.density || !m.source.empty();
    for (const auto &r : b)
        for (const Bnode &p : r)
            extended |= p.kind == KindR;
    for (const Source &q : m.source)
        if (WhereIs(b, q.x, q.y) != 1)
            Fail("%s line %ld: physical point \"%s\" at (%.9g, %.9g) is not inside the region: a point source lies "
                 "inside the exterior boundary, off the boundaries and outside the holes", m.src.name.c_str(), q.line,
                 q.name.c_str(), q.x, q.y);
    std::string s = (extended ? "*KAVOR 2\r\n" : "") + title + "\r\n" + std::to_string(nb) + " " +
                    std::to_string(ni) + "\r\n";
    s += Groups(m, b);
    for (size_t k = 0; k < b.size(); k++) {
        s += k ? "* hole " + std::to_string(k) + "\r\n" : std::string("* exterior boundary\r\n");
        for (size_t i = 0; i < b[k].size(); i++) {
            const Bnode &p = b[k][i];
            bool last = i + 1 == b[k].size();
            if (p.kind == KindR)
                s += Num(p.x) + " " + Num(p.y) + " " + (last ? "9 " : "6 ") + Num(p.v) + " " + Num(p.v2) + "\r\n";
            else
                s += Num(p.x) + " " + Num(p.y) + " " + std::to_string(p.kind + (last ? 3 : 0)) + " " + Num(p.v) +
                     "\r\n";
        }
    }
    s += pts;
    if (!m.source.empty()) {
        s += "SOURCES " + std::to_string(m.source.size()) + "\r\n";
        for (const Source &q : m.source)
            s += Num(q.x) + " " + Num(q.y) + " " + Num(q.q) + "\r\n";
    }
    if (m.density)
        s += "DENSITY " + Num(m.f) + "\r\n";

    if (!o.out) {
        if (std::fwrite(s.data(), 1, s.size(), stdout) != s.size() || std::fflush(stdout) != 0)
            Fail("can't write to standard output");
        return 0;
    }
    Save(o.out, s);
    std::printf("%s: %ld boundary points on %zu %s, %d %s split\n", o.out, nb, b.size(),
                b.size() == 1 ? "boundary" : "boundaries", corners, corners == 1 ? "corner" : "corners");
    return 0;
}
